// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QObject>

class QTabBar;
class QTabWidget;

// Keeps the keyboard and the mouse wheel on the tabs that are shown: the
// arrow keys and the wheel on the tab row, and Ctrl+Tab in the pages, move to
// the next shown tab. Qt 6.4 moves onto hidden tabs as well, which would
// display a page whose tab the window has taken away.
class VisibleTabs : public QObject {
    Q_OBJECT
public:
    static void apply(QTabWidget *pages);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit VisibleTabs(QTabWidget *pages);
    // Moves by step to the next tab that is shown and enabled; returns true.
    bool moveBy(int step, bool wrap);

    QTabWidget *pages;
    // Kept from the start: the filter also sees the events of the tab
    // widget's own destruction, when its members may no longer be called.
    QTabBar *tabRow;
};
