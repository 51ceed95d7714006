// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

// What a cheap room camera does to the light: soft optics, a white balance that is a
// little off, darker corners, sensor noise, a grey-ish dynamic range and its overlay.
struct CameraLook {
    double red = 1.0;        // white balance gains
    double green = 1.0;
    double blue = 1.0;
    double saturation = 0.85;
    double vignetting = 0.35; // darkening in the corners, 0 = none
    double noise = 4.0;       // sensor noise, standard deviation in 8-bit steps
    double blackLevel = 10;   // blacks are never quite black
    std::uint32_t seed = 1;
    QString dateLine;         // overlay at the top left, empty for none
    QString nameLine;         // overlay at the bottom left, empty for none
};

// Scales the rendering down to the camera's resolution and applies the look.
QImage developStill(const QImage &rendering, QSize size, const CameraLook &look);
