// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "Rooms.h"

#include "Scene3D.h"

#include <algorithm>

namespace {

// Paints the view along the aisle between two rows of server racks, from a camera just under the
// ceiling. renderServerRoom sets up camera and lamps, paints floor, ceiling and walls, and then
// has the helpers add the furniture to the same scene from back to front, because later paint
// covers earlier paint. The helpers share these measures in metres, so racks, trays and walls keep
// fitting together. The servers are drawn by lot from the scene's one random sequence, so an extra
// draw changes the ones that follow.
constexpr double width = 5.2;
constexpr double height = 2.8;
constexpr double depth = 8.0;
constexpr double rackWidth = 0.6;
constexpr double rackHeight = 2.0;
// With seven racks of 0.6 a row ends at 1.8 + 4.2 = 6.0, which leaves a gap before the cooling
// units at z = 7.1.
constexpr double rowStart = 1.8;
constexpr int racksPerRow = 7;
constexpr double rowAFront = 1.7; // racks of row A face +x
constexpr double rowBFront = 3.5; // racks of row B face -x
constexpr double rackDepth = 1.1;

// Servers on the front of one rack: panels of 1 to 4 units with LEDs, some slots blank.
void drawRackFront(Scene3D &scene, double frontX, double outward, double z0)
{
    // This must stay a reference: a copy would start every rack from the same state and repeat the
    // same servers.
    PseudoRandom &random = scene.random();
    const double unit = 0.0445;
    const double face = frontX + outward * 0.004;
    const QColor finishes[] = {QColor(62, 64, 70), QColor(150, 152, 158), QColor(40, 42, 46), QColor(92, 96, 104)};
    const QColor leds[] = {QColor(60, 255, 110), QColor(60, 255, 110), QColor(255, 180, 40), QColor(90, 160, 255)};
    double y = 0.12;
    // The loop stops 0.02 below the cap on top, so the last panel always has some height: at y =
    // 1.87 four units would reach 2.048 and are cut to 1.9.
    while (y < rackHeight - 0.12) {
        const int units = 1 + static_cast<int>(random.next() % 4);
        const double top = std::min(y + units * unit, rackHeight - 0.1);
        if (random.uniform() < 0.15) { // blank slot
            y = top;
            continue;
        }
        const QColor finish = finishes[random.next() % 4];
        scene.surface({face, y + 0.002, z0 + 0.04}, {0, 0, rackWidth - 0.08}, {0, top - y - 0.004, 0}, finish, 0.3);
        const int ledCount = 1 + static_cast<int>(random.next() % 3);
        for (int led = 0; led < ledCount; ++led) {
            const double z = z0 + 0.07 + led * 0.03;
            // Row B counts back from the far edge, which puts the LEDs on the left for someone
            // facing either row. With z0 = 1.8 the first two are at 1.87 and 1.90 in row A, but at
            // 2.33 and 2.30 in row B.
            const double zLed = outward > 0 ? z : z0 + rackWidth - 0.07 - led * 0.03;
            scene.glowing({face + outward * 0.001, y + 0.015, zLed}, {0, 0, 0.015}, {0, 0.012, 0},
                          leds[random.next() % 4]);
        }
        y = top;
    }
}

void drawRack(Scene3D &scene, double frontX, double outward, double z0)
{
    // outward is +1 or -1 along x: row A reaches back from 1.7 to 0.6, row B from 3.5 to 4.6. The
    // box needs its low corner first, hence the min and max.
    const double backX = frontX - outward * rackDepth;
    const QColor body(30, 32, 36);
    const double xLow = std::min(frontX, backX);
    const double xHigh = std::max(frontX, backX);
    scene.box({xLow, 0, z0}, {xHigh, rackHeight, z0 + rackWidth}, body, 0.2);
    drawRackFront(scene, frontX, outward, z0);
    // Posts of the frame in front of the servers.
    const double postX0 = outward > 0 ? frontX : frontX - 0.02;
    scene.box({postX0, 0, z0}, {postX0 + 0.02, rackHeight, z0 + 0.035}, body);
    scene.box({postX0, 0, z0 + rackWidth - 0.035}, {postX0 + 0.02, rackHeight, z0 + rackWidth}, body);
}

void drawCableTray(Scene3D &scene, double x0, double x1)
{
    const QColor yellow(228, 188, 40);
    scene.box({x0, 2.3, rowStart - 0.3}, {x1, 2.36, depth}, yellow, 0.3);
    // The margin of 0.05 keeps the last cable on the tray: from 0.75 to 1.45 there are seven, the
    // last one from 1.37 to 1.40.
    for (double x = x0 + 0.08; x < x1 - 0.05; x += 0.09)
        scene.box({x, 2.36, rowStart - 0.3}, {x + 0.03, 2.39, depth}, QColor(24, 24, 28), 0.3);
}

void drawCoolingUnit(Scene3D &scene, double x0, double x1)
{
    const double z0 = depth - 0.9, z1 = depth - 0.05;
    scene.box({x0, 0, z0}, {x1, 2.1, z1}, QColor(232, 232, 226), 0.12);
    for (double y = 0.3; y < 1.9; y += 0.06)
        scene.surface({x0 + 0.1, y, z0 - 0.003}, {x1 - x0 - 0.2, 0, 0}, {0, 0.025, 0}, QColor(150, 150, 148), 0.4);
    scene.glowing({x0 + 0.2, 1.95, z0 - 0.004}, {0.12, 0, 0}, {0, 0.05, 0}, QColor(80, 220, 255));
}

void drawDoor(Scene3D &scene)
{
    const double x0 = 2.1, x1 = 3.1, z = depth;
    scene.surface({x0, 0, z - 0.01}, {x1 - x0, 0, 0}, {0, 2.1, 0}, QColor(150, 156, 164), 0.12);
    scene.glowing({x0 + 0.35, 1.35, z - 0.012}, {0.3, 0, 0}, {0, 0.45, 0}, QColor(150, 160, 170), QColor(110, 118, 126));
    scene.box({x0 + 0.75, 1.0, z - 0.07}, {x0 + 0.9, 1.03, z - 0.012}, QColor(200, 200, 204));
    scene.box({x0 - 0.06, 0, z - 0.04}, {x0, 2.16, z}, QColor(110, 114, 120));
    scene.box({x1, 0, z - 0.04}, {x1 + 0.06, 2.16, z}, QColor(110, 114, 120));
    scene.box({x0 - 0.06, 2.1, z - 0.04}, {x1 + 0.06, 2.16, z}, QColor(110, 114, 120));
    scene.glowing({x0 + 0.3, 2.3, z - 0.01}, {0.4, 0, 0}, {0, 0.15, 0}, QColor(40, 200, 100));
    // Fire extinguisher beside the door.
    scene.box({x1 + 0.3, 0.1, z - 0.2}, {x1 + 0.45, 0.7, z - 0.05}, QColor(200, 30, 30));
    scene.box({x1 + 0.34, 0.7, z - 0.16}, {x1 + 0.41, 0.8, z - 0.09}, QColor(40, 40, 40));
}

} // namespace

QImage renderServerRoom(QSize size)
{
    // The focal length follows the width, so pictures of the same proportions show the same view;
    // 960 pixels give 556.8.
    Scene3D scene(size, {{2.7, 2.55, 0.3}, -8, -19, size.width() * 0.58}, 0x5e7e7u);
    scene.setAmbient(0.3);
    const double lampZ[] = {2.4, 4.8, 7.2};
    // The lamps must be in place before the first surface, which is lit as it is painted.
    for (const double z : lampZ)
        scene.addLamp({{2.6, height - 0.15, z}, 0.55, 2.3});

    scene.tiles({0, 0, 0}, {width, 0, 0}, {0, 0, depth}, QColor(196, 198, 202), QColor(124, 126, 130), 0.6, 0.6,
                0.02);
    scene.tiles({0, height, 0}, {width, 0, 0}, {0, 0, depth}, QColor(240, 240, 240), QColor(196, 196, 196), 0.6,
                0.6);
    scene.surface({0, 0, depth}, {width, 0, 0}, {0, height, 0}, QColor(226, 228, 228));
    scene.surface({width, 0, 0}, {0, 0, depth}, {0, height, 0}, QColor(222, 224, 226));
    scene.surface({0, 0, 0}, {0, 0, depth}, {0, height, 0}, QColor(222, 224, 226));
    for (const double z : lampZ)
        scene.glowing({2.5, height - 0.005, z - 0.7}, {0.2, 0, 0}, {0, 0, 1.4}, QColor(245, 250, 255));

    drawDoor(scene);
    drawCoolingUnit(scene, 0.2, 1.7);
    drawCoolingUnit(scene, 3.6, 5.0);
    // Counting down paints the rack at z = 5.4 first and the one at 1.8 last, so near racks cover
    // far ones.
    for (int rack = racksPerRow - 1; rack >= 0; --rack) {
        const double z0 = rowStart + rack * rackWidth;
        drawRack(scene, rowAFront, 1, z0);
        drawRack(scene, rowBFront, -1, z0);
    }
    // The camera at 2.55 looks down on the trays, so they cover the racks and have to come after
    // them.
    drawCableTray(scene, 0.75, 1.45);
    drawCableTray(scene, 3.75, 4.45);
    return scene.finish();
}
