// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QWidget>

class QToolButton;

// A record navigator bar bound to no data: first, prior, next, last and
// cancel, side by side, each disabled since there is no record to move to.
class NavigatorBar : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Cancel };
    static constexpr int ButtonCount = 5;

    explicit NavigatorBar(QWidget *parent = nullptr);
    QToolButton *button(Button which) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *buttons[ButtonCount] = {};
};
