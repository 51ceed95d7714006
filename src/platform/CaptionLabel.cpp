// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/CaptionLabel.h"

#include "platform/DesignFonts.h"

#include <QFontMetrics>
#include <QLabel>

void CaptionLabel::setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    fit(label);
}

void CaptionLabel::fit(QLabel *label)
{
    const QFontMetrics metrics(label->font());
    const int width = label->text().isEmpty() ? 3 : metrics.horizontalAdvance(label->text());
    label->resize(width, DesignFonts::lineHeight(label->font()));
}

void CaptionLabel::fitAll(QWidget *root)
{
    const auto labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->pixmap().isNull())
            fit(label);
}
