// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/NodeDelegate.h"

#include "platform/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

NodeDelegate::NodeDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), view(view)
{
}

void NodeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!view->hasFocus())
        option->state &= ~QStyle::State_Selected;
}

void NodeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row reaches the tree's right edge; the node is as wide as its text.
    QStyleOptionViewItem node = option;
    node.rect.setWidth(qMin(option.rect.width(), sizeHint(option, index).width()));
    QStyledItemDelegate::paint(painter, node, index);
}

QString NodeDelegate::toolTipOf(const QModelIndex &index, bool textCut)
{
    const QString note = index.data(Qt::ToolTipRole).toString();
    if (!textCut)
        return note;
    const QString text = index.data().toString();
    return note.isEmpty() ? text : text + u'\n' + note;
}

bool NodeDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The part of the node's row that can be seen: the tree's right edge cuts it.
    const QRect shown = option.rect.intersected(view->viewport()->rect());
    const QString text = toolTipOf(index, sizeHint(option, index).width() > shown.width());
    if (!text.isEmpty())
        QToolTip::showText(event->globalPos(), PlainText::toolTip(text), view->viewport(), shown);
    else
        QToolTip::hideText();
    return true;
}
