// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "Rooms.h"

#include "Scene3D.h"

#include <algorithm>

namespace {

// Models a corridor 2.2 wide, 2.7 high and 16 deep and renders it through Scene3D, with x across,
// y up and z along its length. Light is set up first, then come the floor, ceiling and walls, the
// bright panels, the doors and a small red box on the right wall; finish() gives the image.
constexpr double width = 2.2;
constexpr double height = 2.7;
constexpr double depth = 16.0;

void drawDoor(Scene3D &scene, double wallX, double inward, double z0)
{
    const double z1 = z0 + 0.95;
    const double face = wallX + inward * 0.01;
    scene.surface({face, 0, z0}, {0, 0, z1 - z0}, {0, 2.05, 0}, QColor(150, 108, 70), 0.15, 0.02);
    const QColor frame(230, 230, 226);
    // Keeps x0 below x1 for either wall: the right one gives 2.15 and 2.2.
    const double x0 = std::min(wallX, wallX + inward * 0.05);
    const double x1 = std::max(wallX, wallX + inward * 0.05);
    scene.box({x0, 0, z0 - 0.06}, {x1, 2.11, z0}, frame);
    scene.box({x0, 0, z1}, {x1, 2.11, z1 + 0.06}, frame);
    scene.box({x0, 2.05, z0}, {x1, 2.11, z1}, frame);
}

} // namespace

QImage renderCorridor(QSize size)
{
    Scene3D scene(size, {{1.1, 2.35, 0.2}, 4, -14, size.width() * 0.85}, 0xc022u);
    scene.setAmbient(0.32);
    // Lamps at z = 2, 5, 8, 11 and 14. The loop for the ceiling panels takes the same steps, so
    // change both together.
    for (double z = 2.0; z < depth; z += 3.0)
        scene.addLamp({{1.1, height - 0.1, z}, 0.55, 1.8});
    scene.addLamp({{1.1, 1.6, depth - 0.3}, 0.4, 1.5});

    const QColor wall(224, 222, 212);
    scene.tiles({0, 0, 0}, {width, 0, 0}, {0, 0, depth}, QColor(176, 164, 142), QColor(140, 130, 112), 0.55,
                0.55, 0.04);
    scene.tiles({0, height, 0}, {width, 0, 0}, {0, 0, depth}, QColor(238, 238, 234), QColor(190, 190, 186), 0.6,
                0.6);
    scene.surface({0, 0, 0}, {0, 0, depth}, {0, height, 0}, wall);
    scene.surface({width, 0, 0}, {0, 0, depth}, {0, height, 0}, wall);
    scene.surface({0, 0, depth}, {width, 0, 0}, {0, height, 0}, wall);
    scene.glowing({0.5, 0.9, depth - 0.01}, {1.2, 0, 0}, {0, 1.3, 0}, QColor(206, 224, 240), QColor(236, 238, 232));
    for (double z = 2.0; z < depth; z += 3.0)
        scene.glowing({0.8, height - 0.005, z - 0.3}, {0.6, 0, 0}, {0, 0, 0.6}, QColor(255, 252, 240));
    // From far to near: left doors at z = 13, 10, 7 and 4, each followed by a right door 1.4
    // nearer, at 11.6 down to 2.6.
    for (double z = depth - 3.0; z > 1.0; z -= 3.0) {
        drawDoor(scene, 0, 1, z);
        drawDoor(scene, width, -1, z - 1.4);
    }
    // Fits between the right doors at 2.6 and 5.6.
    scene.box({width - 0.15, 0.2, 4.4}, {width - 0.02, 0.75, 4.55}, QColor(200, 30, 30));
    return scene.finish();
}
