// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

// The blocky 5 x 7 pixel font of a camera's date and name overlay. Drawn pixel by pixel,
// so the overlay does not depend on the fonts installed where the generator runs.
namespace OverlayFont {

constexpr int glyphWidth = 5;
constexpr int glyphHeight = 7;
constexpr int advance = 6;

// Draws upper-case letters, digits, ' ', ':', '-', '.' and '/' at topLeft, each lit pixel
// with a dark outline below and to the right so that it reads on bright walls too.
void draw(QImage &image, QPoint topLeft, const QString &text, QColor colour);

} // namespace OverlayFont
