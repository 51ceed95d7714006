// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/BranchLineStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace {
constexpr int buttonSize = 9;

// One pixel on, one off, on even coordinates, so that the dots of
// neighbouring rows and levels line up.
void verticalDots(QPainter *painter, int x, int top, int bottom)
{
    for (int y = top + (top & 1); y <= bottom; y += 2)
        painter->drawPoint(x, y);
}

void horizontalDots(QPainter *painter, int y, int left, int right)
{
    for (int x = left + (left & 1); x <= right; x += 2)
        painter->drawPoint(x, y);
}
}

void BranchLineStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (element != PE_IndicatorBranch) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QRect area = option->rect;
    const QPoint middle = area.center();
    painter->save();
    painter->setPen(option->palette.color(QPalette::Dark));
    // Up to the node before, on to the node after, across to this node.
    if (option->state & (State_Item | State_Sibling))
        verticalDots(painter, middle.x(), area.top(), middle.y());
    if (option->state & State_Sibling)
        verticalDots(painter, middle.x(), middle.y(), area.bottom());
    if (option->state & State_Item)
        horizontalDots(painter, middle.y(), middle.x(), area.right());
    if (option->state & State_Children) {
        const QRect button(middle.x() - buttonSize / 2, middle.y() - buttonSize / 2, buttonSize, buttonSize);
        painter->fillRect(button, option->palette.color(QPalette::Base));
        painter->drawRect(button.adjusted(0, 0, -1, -1));
        painter->setPen(option->palette.color(QPalette::Text));
        painter->drawLine(button.left() + 2, middle.y(), button.right() - 2, middle.y());
        if (!(option->state & State_Open))
            painter->drawLine(middle.x(), button.top() + 2, middle.x(), button.bottom() - 2);
    }
    painter->restore();
}

int BranchLineStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                               QStyleHintReturn *returnData) const
{
    if (hint == SH_ItemView_ShowDecorationSelected)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
