// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "PseudoRandom.h"
#include "Vec3.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <vector>

// Where a room camera hangs and where it looks. Yaw turns to the right, a negative pitch
// looks down; focal is in pixels of the rendered picture.
struct CameraPose {
    Vec3 position;
    double yawDegrees = 0;
    double pitchDegrees = 0;
    double focal = 600;
};

// A ceiling lamp or a window: light that falls off with distance.
struct Lamp {
    Vec3 position;
    double power = 1;
    double reach = 2.5;
};

// Paints flat-shaded rooms in perspective, far things first (the callers order them).
// Surfaces are split into small cells, each lit at its centre, so that the light of the
// lamps falls off smoothly across floors and walls. No anti-aliasing: the picture is
// rendered large and scaled down, which smooths the edges like a camera's lens does.
class Scene3D {
public:
    Scene3D(QSize size, CameraPose pose, std::uint32_t seed);

    void setAmbient(double level) { ambient = level; }
    void addLamp(Lamp lamp) { lamps.push_back(lamp); }

    // The parallelogram origin + s*u + t*v (s, t in [0, 1]), lit; variation gives each
    // cell a slightly different shade (carpet, concrete).
    void surface(Vec3 origin, Vec3 u, Vec3 v, QColor colour, double cellSize = 0.15,
                 double variation = 0.0);
    // Tiles of tileU x tileV metres with grout between them.
    void tiles(Vec3 origin, Vec3 u, Vec3 v, QColor tile, QColor grout, double tileU,
               double tileV, double variation = 0.0);
    // A surface that gives light rather than taking it (lamp panels, window glass, LEDs):
    // a vertical gradient from the colour at its top (origin + v side) to the bottom.
    void glowing(Vec3 origin, Vec3 u, Vec3 v, QColor top, QColor bottom);
    void glowing(Vec3 origin, Vec3 u, Vec3 v, QColor colour) { glowing(origin, u, v, colour, colour); }
    // An axis-aligned box; only the faces turned to the camera are drawn.
    void box(Vec3 low, Vec3 high, QColor colour, double cellSize = 0.15, double variation = 0.0);
    // Soft darkening of the floor around a footprint (what stands on it).
    void floorShadow(double x0, double z0, double x1, double z1, double spread, double strength);

    // Light level at a point of a surface with the given normal, 1 = fully lit.
    double lightAt(Vec3 point, Vec3 normal) const;
    QPointF project(Vec3 point) const;
    bool isFacingCamera(Vec3 point, Vec3 normal) const;

    // Ends painting; the scene is not drawn on afterwards.
    QImage finish();
    PseudoRandom &random() { return randomness; }

private:
    Vec3 toCamera(Vec3 point) const;
    void fillPolygon(const std::vector<Vec3> &corners, QColor colour);
    void fillPolygon(const std::vector<Vec3> &corners, const QBrush &brush);

    QImage image;
    QPainter painter;
    CameraPose pose;
    double cosYaw, sinYaw, cosPitch, sinPitch;
    double ambient = 0.35;
    std::vector<Lamp> lamps;
    PseudoRandom randomness;
};

QColor shaded(QColor colour, double light);
