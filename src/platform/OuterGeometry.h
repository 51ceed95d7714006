// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Places a top-level window so that its outer rectangle, frame and title bar
// included, is the one the layout gives. The frame's size is known only once
// the window manager has framed the shown window, which may be some events
// after it was shown; the window is corrected then, once. A window whose
// first showing ends without a frame (no window manager) keeps its place, and
// later moves, resizes and showings are the operator's and are left alone.
class OuterGeometry : public QObject {
    Q_OBJECT
public:
    static void apply(QWidget *window, const QRect &outer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OuterGeometry(QWidget *window, const QRect &outer);
    void correctOnceFramed();
    void finish();

    QWidget *window;
    QRect outer;
};
