// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "Emblem.h"

#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

namespace {

// Paints the icon with QPainter and turns it into palette indices. paintEmblem uses only colours
// of this palette, paletteIndex maps them back to their positions, and outlineEdges then blackens
// the rim, which it can find only once transparency is settled. EmblemPicture::toImage goes the
// other way, from indices to an ARGB image.
constexpr std::array<QRgb, 16> vgaPalette = {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

// The values are positions in vgaPalette, so the two must change together.
enum Colour { Black = 0, Olive = 3, Navy = 4, Silver = 7, Gray = 8, Yellow = 11, Blue = 12, White = 15 };

QColor colour(Colour index) { return QColor::fromRgb(vgaPalette[index]); }

// The inset moves the sides and top inwards and the bottom by one and a half times as much: an
// inset of 2 gives left 5.5, right 26.5, top 4.5 and bottom 27.
QPainterPath shield(double inset)
{
    const double left = 3.5 + inset, right = 28.5 - inset, top = 2.5 + inset;
    const double bottom = 30.0 - inset * 1.5;
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(right, top);
    path.lineTo(right, 15);
    path.cubicTo(right, 22, 20, 26.5, 16, bottom);
    path.cubicTo(12, 26.5, left, 22, left, 15);
    path.closeSubpath();
    return path;
}

QPainterPath bell()
{
    QPainterPath path;
    path.moveTo(9, 21.5);
    path.cubicTo(11, 20, 11, 17, 11, 14);
    path.cubicTo(11, 10, 13, 8.5, 16, 8.5);
    path.cubicTo(19, 8.5, 21, 10, 21, 14);
    path.cubicTo(21, 17, 21, 20, 23, 21.5);
    path.closeSubpath();
    return path;
}

QImage paintEmblem()
{
    QImage image(EmblemPicture::size, EmblemPicture::size, QImage::Format_ARGB32);
    // Whatever is not painted keeps alpha 0 and becomes transparent in drawEmblem.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Antialiasing would blend colours at the edges, and paletteIndex throws on a blend.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);

    // The black rim is added afterwards (outlineEdges): a filled path of its own leaves gaps
    // in the curve at this size.
    painter.setBrush(colour(White));
    // Stays visible as a white band around the two fields, which are clipped to the smaller
    // shield.
    painter.drawPath(shield(0));
    // Heraldic split: light blue on the left, navy on the right.
    painter.setClipPath(shield(2));
    painter.fillRect(0, 0, 16, 32, colour(Blue));
    painter.fillRect(16, 0, 16, 32, colour(Navy));
    painter.setClipping(false);

    painter.setBrush(colour(Yellow));
    painter.setPen(QPen(colour(Black), 1));
    painter.drawPath(bell());
    painter.setPen(Qt::NoPen);
    // Keeps the shading and the highlight inside the bell, since both are plain rectangles.
    painter.setClipPath(bell());
    painter.fillRect(18, 10, 6, 12, colour(Olive)); // shaded side
    painter.fillRect(13, 11, 1, 7, colour(White));  // highlight
    painter.setClipping(false);
    painter.setPen(QPen(colour(Black), 1));
    painter.drawLine(QPointF(9, 21.5), QPointF(23, 21.5));
    painter.setBrush(colour(Yellow));
    painter.drawRect(15, 6, 2, 2);   // crown
    painter.setBrush(colour(Silver));
    painter.drawRect(15, 22, 2, 2);  // clapper
    painter.end();
    return image;
}

int paletteIndex(QRgb rgb)
{
    for (int i = 0; i < 16; ++i) {
        // Alpha is left out of the comparison; the caller has already sorted out the transparent
        // pixels.
        if ((vgaPalette[i] & 0xffffff) == (rgb & 0xffffff))
            return i;
    }
    throw std::logic_error("emblem painted with a colour outside the palette");
}

// Opaque pixels next to a transparent one (or the border) turn black: a closed 1-pixel rim.
void outlineEdges(EmblemPicture &emblem)
{
    constexpr int size = EmblemPicture::size;
    const EmblemPicture painted = emblem;
    const auto isTransparent = [&](int x, int y) {
        // The range tests come first, so at() is not reached with a position outside the array.
        // Beyond the border counts as transparent, which closes the rim there too.
        return x < 0 || y < 0 || x >= size || y >= size || painted.at(x, y) == EmblemPicture::transparent;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Only the four direct neighbours count; a pixel that touches transparency just at a
            // corner keeps its colour.
            if (!isTransparent(x, y) && (isTransparent(x - 1, y) || isTransparent(x + 1, y) ||
                                         isTransparent(x, y - 1) || isTransparent(x, y + 1)))
                emblem.pixels[y * size + x] = Black;
        }
    }
}

} // namespace

EmblemPicture drawEmblem()
{
    const QImage painted = paintEmblem();
    EmblemPicture emblem;
    emblem.palette = vgaPalette;
    for (int y = 0; y < EmblemPicture::size; ++y) {
        for (int x = 0; x < EmblemPicture::size; ++x) {
            const QRgb pixel = painted.pixel(x, y);
            // Indices run row by row: pixel (3, 2) is 2 * 32 + 3 = 67.
            emblem.pixels[y * EmblemPicture::size + x] =
                qAlpha(pixel) < 128 ? EmblemPicture::transparent : paletteIndex(pixel);
        }
    }
    outlineEdges(emblem);
    return emblem;
}

QImage EmblemPicture::toImage() const
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        // Transparent is tested before the palette lookup because -1 is no valid position in it.
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, at(x, y) == transparent ? 0u : palette[at(x, y)]);
    }
    return image;
}
