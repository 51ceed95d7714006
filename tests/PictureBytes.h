// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

// Reading the headers of picture files byte by byte, independent of Qt's image readers,
// so that the tests see what is really in the file.
namespace PictureBytes {

// Reads outside the file give 0, so a truncated file fails its checks instead of reading past the end.
template <typename T, bool bigEndian = false>
inline T readAt(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + qsizetype(sizeof(T)) > bytes.size())
        return T(0);
    uchar raw[sizeof(T)];
    for (qsizetype i = 0; i < qsizetype(sizeof(T)); ++i)
        raw[i] = static_cast<uchar>(bytes[at + i]);
    return bigEndian ? qFromBigEndian<T>(raw) : qFromLittleEndian<T>(raw);
}

inline quint8 u8(const QByteArray &bytes, qsizetype at) { return readAt<quint8>(bytes, at); }
inline quint16 u16le(const QByteArray &bytes, qsizetype at) { return readAt<quint16>(bytes, at); }
inline quint32 u32le(const QByteArray &bytes, qsizetype at) { return readAt<quint32>(bytes, at); }
inline qint32 s32le(const QByteArray &bytes, qsizetype at) { return readAt<qint32>(bytes, at); }
inline quint16 u16be(const QByteArray &bytes, qsizetype at) { return readAt<quint16, true>(bytes, at); }

// BITMAPFILEHEADER followed by BITMAPINFOHEADER; `at` is where the info header starts
// (14 in a .bmp file, the image's offset in an .ico file).
struct BitmapHeader {
    quint32 infoSize = 0;
    qint32 width = 0;
    qint32 height = 0; // positive: rows stored bottom-up
    quint16 planes = 0;
    quint16 bitsPerPixel = 0;
    quint32 compression = 0;
    quint32 imageSize = 0;
    quint32 coloursUsed = 0;

    qsizetype rowStride() const { return (qsizetype(width) * bitsPerPixel + 31) / 32 * 4; }
};

inline BitmapHeader readInfoHeader(const QByteArray &bytes, qsizetype at)
{
    BitmapHeader header;
    header.infoSize = u32le(bytes, at);
    header.width = s32le(bytes, at + 4);
    header.height = s32le(bytes, at + 8);
    header.planes = u16le(bytes, at + 12);
    header.bitsPerPixel = u16le(bytes, at + 14);
    header.compression = u32le(bytes, at + 16);
    header.imageSize = u32le(bytes, at + 20);
    header.coloursUsed = u32le(bytes, at + 32);
    return header;
}

struct BitmapFile {
    bool signature = false; // "BM"
    quint32 declaredFileSize = 0;
    quint32 reserved = 0;
    quint32 pixelOffset = 0;
    BitmapHeader info;
};

constexpr qsizetype bitmapFileHeaderSize = 14;
constexpr qsizetype bitmapInfoHeaderSize = 40;

inline BitmapFile readBitmapFile(const QByteArray &bytes)
{
    BitmapFile file;
    if (bytes.size() < bitmapFileHeaderSize + bitmapInfoHeaderSize)
        return file;
    file.signature = bytes.startsWith("BM");
    file.declaredFileSize = u32le(bytes, 2);
    file.reserved = u32le(bytes, 6);
    file.pixelOffset = u32le(bytes, 10);
    file.info = readInfoHeader(bytes, bitmapFileHeaderSize);
    return file;
}

// Offset of pixel x in row y counted from the top, in a bottom-up bitmap.
inline qsizetype pixelAt(const BitmapFile &file, int x, int yFromTop)
{
    const int storedRow = file.info.height - 1 - yFromTop;
    return file.pixelOffset + storedRow * file.info.rowStride() + qsizetype(x) * file.info.bitsPerPixel / 8;
}

} // namespace PictureBytes
