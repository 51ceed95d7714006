// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "JpegWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <cstdlib>
#include <stdexcept>

namespace {

QByteArray encode(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(false); // baseline
    writer.setOptimizedWrite(false);
    if (!writer.write(image))
        throw std::runtime_error("JPEG encoding failed: " + writer.errorString().toStdString());
    return bytes;
}

// The JFIF header that follows SOI: FF E0, length, "JFIF\0", version major and minor,
// density units, X density, Y density (both big-endian).
constexpr int versionMajorAt = 11;
constexpr int versionMinorAt = 12;
constexpr int unitsAt = 13;
constexpr int xDensityAt = 14;
constexpr int yDensityAt = 16;

void pinJfifHeader(QByteArray &jpeg, int dotsPerInch)
{
    if (jpeg.size() < 20 || !jpeg.startsWith("\xFF\xD8\xFF\xE0") || jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
        throw std::runtime_error("the JPEG encoder wrote no JFIF header");
    // Encoders differ in the version they announce (libjpeg builds say 1.01 or 1.02). The
    // picture needs version 1.1, stored as major 1, minor 1, and its density in dots per
    // inch; patching the header leaves the compressed data as it is.
    jpeg[versionMajorAt] = 1;
    jpeg[versionMinorAt] = 1;
    jpeg[unitsAt] = 1;
    jpeg[xDensityAt] = static_cast<char>(dotsPerInch >> 8);
    jpeg[xDensityAt + 1] = static_cast<char>(dotsPerInch & 0xff);
    jpeg[yDensityAt] = static_cast<char>(dotsPerInch >> 8);
    jpeg[yDensityAt + 1] = static_cast<char>(dotsPerInch & 0xff);
}

} // namespace

void writeJfifJpeg(const QImage &source, const QString &path, int dotsPerInch, int targetBytes)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);

    QByteArray best;
    for (int quality = 20; quality <= 100; ++quality) {
        QByteArray candidate = encode(image, quality);
        if (best.isEmpty() || std::abs(candidate.size() - targetBytes) < std::abs(best.size() - targetBytes))
            best = std::move(candidate);
    }
    pinJfifHeader(best, dotsPerInch);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(best) != best.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}
