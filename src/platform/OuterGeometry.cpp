// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/OuterGeometry.h"

#include <QEvent>
#include <QWidget>

OuterGeometry::OuterGeometry(QWidget *window, const QRect &outer) : QObject(window), window(window), outer(outer)
{
}

void OuterGeometry::apply(QWidget *window, const QRect &outer)
{
    window->move(outer.topLeft());
    window->resize(outer.size());
    window->installEventFilter(new OuterGeometry(window, outer));
}

bool OuterGeometry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            // The window manager's framing shows as a move of the window.
            if (window->isVisible())
                correctOnceFramed();
            break;
        case QEvent::Hide:
            finish();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OuterGeometry::correctOnceFramed()
{
    const QSize margins = window->frameGeometry().size() - window->geometry().size();
    if (margins.isNull())
        return; // no frame known yet: the client rectangle is the outer one
    finish(); // before the changes below, whose events come back here
    window->resize(outer.size() - margins);
    window->move(outer.topLeft());
}

void OuterGeometry::finish()
{
    window->removeEventFilter(this);
    deleteLater();
}
