// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "BitmapWriters.h"

#include <QFile>
#include <algorithm>
#include <QtEndian>
#include <stdexcept>

namespace {

// Builds bitmap and icon files byte by byte in memory, then writes them out in one go. The two BMP
// writers share writeBitmapFile, which lays out headers and rows and calls back for the encoding
// of a single pixel. The icon writer lays out its own directory, palette and two blocks of rows,
// but shares the info header. Bytes are only appended, in file order, so sizes and offsets are
// calculated before the data they describe. A file that cannot be opened or fully written ends in
// std::runtime_error.
constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
// 72 dots per inch / 0.0254 m = 2834.6, rounded up.
constexpr qint32 pixelsPerMetreAt72Dpi = 2835;

class LittleEndianBytes {
public:
    void u8(quint8 value) { bytes.append(static_cast<char>(value)); }
    void u16(quint16 value) { append(qToLittleEndian(value)); }
    void u32(quint32 value) { append(qToLittleEndian(value)); }
    void s32(qint32 value) { append(qToLittleEndian(value)); }
    qsizetype size() const { return bytes.size(); }
    // Rows are padded to 4 bytes counted from the row's own start: the headers before
    // the first row are not a multiple of 4 long.
    void padRowFrom(qsizetype rowStart)
    {
        // A BMP's first row starts at byte 54, so testing the total size alone would pad wrongly.
        // A row of 9 bytes gets 3 zeros.
        while ((bytes.size() - rowStart) % 4 != 0)
            u8(0);
    }
    const QByteArray &data() const { return bytes; }

private:
    // Copies the value's memory as it stands, so callers convert to little-endian first. T sets
    // the field's width in the file.
    template <typename T> void append(T value)
    {
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    QByteArray bytes;
};

// Rounds the row's bits up to whole 32-bit words: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12
// bytes. The sizes in the headers come from here, so this must agree with what padRowFrom
// produces.
int rowStride(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

void writeInfoHeader(LittleEndianBytes &out, int width, int height, int bitsPerPixel, quint32 imageBytes)
{
    out.u32(infoHeaderSize);
    out.s32(width);
    out.s32(height); // positive: rows bottom-up
    out.u16(1);      // planes
    out.u16(bitsPerPixel);
    out.u32(0);      // BI_RGB, uncompressed
    out.u32(imageBytes);
    out.s32(pixelsPerMetreAt72Dpi);
    out.s32(pixelsPerMetreAt72Dpi);
    out.u32(0); // colours used: all of the palette, if any
    out.u32(0); // colours important: all
}

void writeBitmapFile(const QImage &source, const QString &path, int bitsPerPixel,
                     void (*writePixel)(LittleEndianBytes &, QRgb))
{
    // With 32 bits per pixel a scan line can be read as an array of QRgb, which the cast below
    // relies on.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const quint32 imageBytes = rowStride(image.width(), bitsPerPixel) * image.height();
    LittleEndianBytes out;
    out.u8('B');
    out.u8('M');
    out.u32(fileHeaderSize + infoHeaderSize + imageBytes);
    out.u32(0); // reserved
    out.u32(fileHeaderSize + infoHeaderSize);
    writeInfoHeader(out, image.width(), image.height(), bitsPerPixel, imageBytes);
    for (int y = image.height() - 1; y >= 0; --y) {
        const qsizetype rowStart = out.size();
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            writePixel(out, line[x]);
        out.padRowFrom(rowStart);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.data()) != out.data().size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

void writeBmp16(const QImage &image, const QString &path)
{
    writeBitmapFile(image, path, 16, [](LittleEndianBytes &out, QRgb pixel) {
        // Dropping the low three bits leaves 0-31 per channel: (255, 128, 0) becomes 31, 16, 0,
        // stored as 0x7E00. The lambda must not capture anything, or it no longer converts to the
        // function pointer.
        out.u16(static_cast<quint16>((qRed(pixel) >> 3) << 10 | (qGreen(pixel) >> 3) << 5 | qBlue(pixel) >> 3));
    });
}

void writeBmp24(const QImage &image, const QString &path)
{
    writeBitmapFile(image, path, 24, [](LittleEndianBytes &out, QRgb pixel) {
        out.u8(qBlue(pixel));
        out.u8(qGreen(pixel));
        out.u8(qRed(pixel));
    });
}

void writeIco4(const EmblemPicture &emblem, const QString &path)
{
    constexpr int size = EmblemPicture::size;
    // A 6-byte header and one 16-byte entry; the payload therefore starts at byte 22.
    constexpr int directorySize = 6 + 16;
    const quint32 colourBytes = rowStride(size, 4) * size;
    const quint32 maskBytes = rowStride(size, 1) * size;
    // For 32 x 32 pixels: 40 + 64 + 512 + 128 = 744 bytes.
    const quint32 payloadBytes = infoHeaderSize + 16 * 4 + colourBytes + maskBytes;

    LittleEndianBytes out;
    out.u16(0); // reserved
    out.u16(1); // an icon, not a cursor
    out.u16(1); // one image
    out.u8(size);
    out.u8(size);
    out.u8(16); // colours
    out.u8(0);  // reserved
    out.u16(1); // planes
    out.u16(4); // bits per pixel
    out.u32(payloadBytes);
    out.u32(directorySize);

    // The payload is a bitmap of twice the height: the colour rows, then the mask rows.
    writeInfoHeader(out, size, size * 2, 4, colourBytes + maskBytes);
    for (QRgb colour : emblem.palette) {
        out.u8(qBlue(colour));
        out.u8(qGreen(colour));
        out.u8(qRed(colour));
        // The fourth byte of a palette entry is reserved.
        out.u8(0);
    }
    for (int y = size - 1; y >= 0; --y) {
        const qsizetype rowStart = out.size();
        for (int x = 0; x < size; x += 2) {
            // Transparent is -1, which would spoil both halves of the byte, so it is stored as
            // index 0; the mask below marks these pixels.
            const auto index = [&](int column) { return std::max(emblem.at(column, y), 0); };
            // The left pixel takes the high half: indices 12 and 4 give 0xC4.
            out.u8(static_cast<quint8>(index(x) << 4 | index(x + 1)));
        }
        out.padRowFrom(rowStart);
    }
    for (int y = size - 1; y >= 0; --y) {
        const qsizetype rowStart = out.size();
        for (int x = 0; x < size; x += 8) {
            quint8 bits = 0;
            // The leftmost of eight pixels is the top bit. A set bit lets the background show
            // through.
            for (int bit = 0; bit < 8; ++bit) {
                if (emblem.at(x + bit, y) == EmblemPicture::transparent)
                    bits |= 0x80 >> bit;
            }
            out.u8(bits);
        }
        out.padRowFrom(rowStart);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.data()) != out.data().size())
        throw std::runtime_error("cannot write " + path.toStdString());
}
