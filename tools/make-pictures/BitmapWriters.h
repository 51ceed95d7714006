// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "Emblem.h"

#include <QImage>
#include <QString>

// Qt writes BMP only in 24 and 32 bits and no 4-bit icons, so these write the headers and
// the pixel rows themselves. All rows are stored bottom-up and padded to 4 bytes.

// 16 bits per pixel, 5-5-5 (red in bits 10-14, green 5-9, blue 0-4, bit 15 clear).
void writeBmp16(const QImage &image, const QString &path);
// 24 bits per pixel, stored blue, green, red.
void writeBmp24(const QImage &image, const QString &path);
// A one-image icon file: 4 bits per pixel with the palette, then the AND mask.
void writeIco4(const EmblemPicture &emblem, const QString &path);
