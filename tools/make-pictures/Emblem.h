// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QImage>
#include <QRgb>
#include <array>

// The program icon: a bell on a shield, 32 x 32 pixels in the 16 colours of the classic
// VGA palette. Each pixel is a palette index, or transparent.
struct EmblemPicture {
    static constexpr int size = 32;
    static constexpr int transparent = -1;
    std::array<QRgb, 16> palette{};
    std::array<int, size * size> pixels{}; // row by row from the top

    int at(int x, int y) const { return pixels[y * size + x]; }
    QImage toImage() const; // ARGB32, transparent where the icon is
};

EmblemPicture drawEmblem();
