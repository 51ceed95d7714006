// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/NavigatorBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
// Glyphs drawn on a 16 x 16 grid: bars and triangles for moving, a cross for cancel.
QIcon glyph(NavigatorBar::Button which)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    auto triangle = [&](qreal tipX, bool pointsLeft) {
        QPainterPath path;
        const qreal baseX = pointsLeft ? tipX + 6 : tipX - 6;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 3);
        path.lineTo(baseX, 13);
        path.closeSubpath();
        painter.drawPath(path);
    };
    switch (which) {
    case NavigatorBar::First:
        painter.drawRect(QRectF(4, 3, 2, 10));
        triangle(6, true);
        break;
    case NavigatorBar::Prior:
        triangle(5, true);
        break;
    case NavigatorBar::Next:
        triangle(11, false);
        break;
    case NavigatorBar::Last:
        painter.drawRect(QRectF(10, 3, 2, 10));
        triangle(10, false);
        break;
    case NavigatorBar::Cancel:
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    return QIcon(pixmap);
}

const char *const toolTips[NavigatorBar::ButtonCount] = {"First record", "Prior record", "Next record",
                                                          "Last record", "Cancel edit"};
}

NavigatorBar::NavigatorBar(QWidget *parent) : QWidget(parent)
{
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        const auto which = static_cast<Button>(i);
        button->setObjectName(QStringLiteral("NavigatorButton%1").arg(i));
        button->setIcon(glyph(which));
        button->setToolTip(QString::fromLatin1(toolTips[i]));
        button->setEnabled(false);
        buttons[i] = button;
    }
}

QToolButton *NavigatorBar::button(Button which) const
{
    return buttons[which];
}

void NavigatorBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = this->width() / ButtonCount;
    for (int i = 0; i < ButtonCount; ++i)
        buttons[i]->setGeometry(i * width, 0, width, height());
}
