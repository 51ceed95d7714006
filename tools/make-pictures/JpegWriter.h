// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QImage>
#include <QString>

// Writes a baseline JFIF 1.1 JPEG with the given density in dots per inch, at the quality
// whose file size comes closest to targetBytes.
void writeJfifJpeg(const QImage &image, const QString &path, int dotsPerInch, int targetBytes);
