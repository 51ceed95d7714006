// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/VisibleTabs.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

VisibleTabs::VisibleTabs(QTabWidget *pages) : QObject(pages), pages(pages), tabRow(pages->tabBar())
{
}

void VisibleTabs::apply(QTabWidget *pages)
{
    auto *filter = new VisibleTabs(pages);
    pages->installEventFilter(filter);
    filter->tabRow->installEventFilter(filter);
}

bool VisibleTabs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    const bool onTabRow = watched == tabRow;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int forwardKey = tabRow->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
        if (onTabRow && key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right))
            return moveBy(key->key() == forwardKey ? 1 : -1, false);
        // Ctrl+Tab reaches the tab widget from any control of its pages.
        if (!onTabRow && (key->modifiers() & Qt::ControlModifier)
            && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return moveBy(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1, true);
    }
    if (event->type() == QEvent::Wheel && onTabRow) {
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        const int turn = qAbs(delta.y()) >= qAbs(delta.x()) ? delta.y() : delta.x();
        return turn == 0 || moveBy(turn > 0 ? -1 : 1, false);
    }
    return QObject::eventFilter(watched, event);
}

bool VisibleTabs::moveBy(int step, bool wrap)
{
    const int count = pages->count();
    int index = pages->currentIndex();
    for (int tried = 1; tried < count; ++tried) {
        index += step;
        if (wrap)
            index = (index + count) % count;
        if (index < 0 || index >= count)
            break;
        if (pages->isTabVisible(index) && pages->isTabEnabled(index)) {
            pages->setCurrentIndex(index);
            break;
        }
    }
    return true;
}
