// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/DesignFonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace {
constexpr double designDotsPerInch = 96.0;

QStringList withFallback(const QString &family)
{
    if (family == QLatin1String("Arial Black"))
        return {family, QStringLiteral("DejaVu Sans")};
    if (family == QLatin1String("MS Sans Serif") || family == QLatin1String("Arial"))
        return {family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
    return {family};
}

void convert(QWidget *widget)
{
    QFont font = widget->font();
    if (font.pointSizeF() > 0)
        font.setPixelSize(int(std::lround(font.pointSizeF() * designDotsPerInch / 72.0)));
    const QString family = font.families().value(0, font.family());
    font.setFamilies(withFallback(family));
    if (family == QLatin1String("Arial Black"))
        font.setWeight(QFont::Black);
    widget->setFont(font);
}
}

int DesignFonts::lineHeight(const QFont &font)
{
    // The line heights that the layouts' label sizes were measured in. The
    // stand-in families are two or three pixels shorter.
    struct Design {
        QLatin1String family;
        int pixelSize;
        int lineHeight;
    };
    static const Design designs[] = {
        {QLatin1String("Arial Black"), 13, 18},
        {QLatin1String("Arial"), 13, 16},
        {QLatin1String("Arial"), 11, 14},
        {QLatin1String("MS Sans Serif"), 11, 13},
    };
    const QString family = font.families().value(0, font.family());
    for (const Design &design : designs)
        if (family == design.family && font.pixelSize() == design.pixelSize)
            return design.lineHeight;
    return QFontMetrics(font).height();
}

void DesignFonts::apply(QWidget *root)
{
    convert(root);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children)
        if (child->testAttribute(Qt::WA_SetFont))
            convert(child);
}
