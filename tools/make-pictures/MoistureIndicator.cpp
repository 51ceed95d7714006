// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "MoistureIndicator.h"

#include <QColor>

// Paints an opaque white image, then sets a three-column bar and dot pixel by pixel; row 11 stays
// white and separates the two.
QImage moistureIndicator()
{
    QImage image(575, 419, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb magenta = qRgb(255, 0, 128);
    for (int x = 8; x <= 10; ++x) {
        for (int y = 5; y <= 10; ++y)
            image.setPixel(x, y, magenta);
        for (int y = 12; y <= 14; ++y)
            image.setPixel(x, y, magenta);
    }
    return image;
}
