// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "CameraLook.h"

#include "OverlayFont.h"
#include "PseudoRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a clean rendering into a camera still. The picture is scaled first; then each pixel is
// desaturated, its blacks lifted, and white balance, corner darkening and noise applied. The
// overlay texts come last, so that none of this touches them. Results can leave the 8-bit range on
// the way and are rounded and clamped only at the end.
int toChannel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

} // namespace

QImage developStill(const QImage &rendering, QSize size, const CameraLook &look)
{
    QImage still = rendering.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    PseudoRandom random(look.seed);
    const double halfWidth = size.width() / 2.0;
    const double halfHeight = size.height() / 2.0;
    for (int y = 0; y < still.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(still.scanLine(y));
        for (int x = 0; x < still.width(); ++x) {
            // Position of the pixel's centre relative to the picture's, from about -1 to 1 on both
            // axes.
            const double dx = (x + 0.5 - halfWidth) / halfWidth;
            const double dy = (y + 0.5 - halfHeight) / halfHeight;
            // The squares add up to nearly 2 in a corner, so vignetting 0.35 leaves 0.65 of the
            // light there and about 0.825 at the middle of an edge.
            const double falloff = 1.0 - look.vignetting * (dx * dx + dy * dy) / 2.0;
            double r = qRed(line[x]);
            double g = qGreen(line[x]);
            double b = qBlue(line[x]);
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            // Scales the distance from grey: 1 keeps the colour, 0 leaves only the luma.
            r = luma + look.saturation * (r - luma);
            g = luma + look.saturation * (g - luma);
            b = luma + look.saturation * (b - luma);
            // Drawn once per pixel and shared by the channels, so it changes brightness; the
            // weaker chroma noise is drawn per channel and shifts the colour.
            const double grain = look.noise * random.gaussian();
            const auto develop = [&](double channel, double gain) {
                const double chroma = 0.4 * look.noise * random.gaussian();
                // With blackLevel 10, 0 becomes 10 while 255 stays 255.
                const double lifted = look.blackLevel + channel * (255.0 - look.blackLevel) / 255.0;
                return toChannel(lifted * gain * falloff + grain + chroma);
            };
            line[x] = qRgb(develop(r, look.red), develop(g, look.green), develop(b, look.blue));
        }
    }
    const QColor overlay(236, 236, 236);
    if (!look.dateLine.isEmpty())
        OverlayFont::draw(still, {4, 4}, look.dateLine, overlay);
    if (!look.nameLine.isEmpty())
        OverlayFont::draw(still, {4, size.height() - 4 - OverlayFont::glyphHeight}, look.nameLine, overlay);
    return still;
}
