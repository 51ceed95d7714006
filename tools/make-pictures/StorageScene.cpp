// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "Rooms.h"

#include "Scene3D.h"

#include <algorithm>

namespace {

// Paints a storage hall seen from a high corner: pallet racking on the right, a roller door and
// shelving at the far end, a loaded pallet and a pallet jack on the floor. renderStorage places
// the lamps, paints the bare room and then calls the helpers in an order that lets nearer things
// cover farther ones. Carton sizes, shades and labels come from the scene's single random
// sequence, so adding, removing or reordering draws changes the goods painted afterwards.
constexpr double width = 7.0;
constexpr double height = 4.0;
constexpr double depth = 10.0;
constexpr double rackFront = 5.8; // pallet racking along the right wall, facing -x
constexpr double rackBack = 6.9;
// Heights of the beams' upper edges, on which the pallets stand; each beam reaches 0.12 down from
// here, so the lowest one spans 0.03 to 0.15.
constexpr double beamLevels[] = {0.15, 1.45, 2.75};

QColor cardboard(PseudoRandom &random)
{
    const double shade = random.between(0.85, 1.1);
    return shaded(QColor(186, 142, 92), shade);
}

// Cartons stacked on a pallet whose front edge is at x, from z0 to z1, standing at y.
void drawPalletLoad(Scene3D &scene, double x, double y, double z0, double z1, double maxHeight)
{
    PseudoRandom &random = scene.random();
    scene.box({x, y, z0}, {x + 1.0, y + 0.14, z1}, QColor(170, 140, 100), 0.2);
    // Two or three columns share the width: a load 1.13 wide in two columns gives 0.565 each, and
    // 0.01 off both sides of a carton leaves gaps of 0.02 between neighbours.
    const int columns = 2 + static_cast<int>(random.next() % 2);
    const double columnWidth = (z1 - z0) / columns;
    for (int column = columns - 1; column >= 0; --column) {
        double top = y + 0.14;
        const double limit = y + 0.14 + random.between(0.3, maxHeight);
        // At least one carton is always placed, since the limit is 0.3 or more above the pallet. A
        // carton may end up to 0.2 above the limit: with a limit of 1.0, one starting at 0.75 and
        // 0.4 high ends at 1.15.
        while (top < limit - 0.2) {
            const double boxHeight = random.between(0.22, 0.4);
            const double za = z0 + column * columnWidth + 0.01;
            const double zb = za + columnWidth - 0.02;
            // Small offsets make the fronts uneven. The label is placed from xa too, so it stays
            // on its carton, and it fits the lowest one: 0.088 + 0.1 is less than 0.22.
            const double xa = x + random.between(0.0, 0.05);
            scene.box({xa, top, za}, {x + 0.98, top + boxHeight, zb}, cardboard(random), 0.2);
            // Shipping label on the front.
            if (random.uniform() < 0.5)
                scene.surface({xa - 0.002, top + boxHeight * 0.4, za + 0.08}, {0, 0, 0.14}, {0, 0.1, 0},
                              QColor(244, 244, 240), 0.2);
            top += boxHeight + 0.005;
        }
    }
}

void drawRackBay(Scene3D &scene, double z0, double z1)
{
    const QColor upright(40, 80, 160);
    const QColor beam(232, 112, 24);
    scene.box({rackBack - 0.08, 0, z0}, {rackBack, 3.9, z0 + 0.08}, upright);
    scene.box({rackBack - 0.08, 0, z1 - 0.08}, {rackBack, 3.9, z1}, upright);
    // Levels go from the bottom up because the camera hangs above them all, so upper loads may
    // hide lower ones. Each level holds two loads side by side: a bay from 1.6 to 4.2 has them at
    // 1.72 to 2.85 and 2.95 to 4.08.
    for (const double level : beamLevels) {
        scene.box({rackFront, level - 0.12, z0 + 0.08}, {rackFront + 0.06, level, z1 - 0.08}, beam);
        drawPalletLoad(scene, rackFront + 0.05, level, z0 + 0.12, z0 + (z1 - z0) / 2 - 0.05, 1.0);
        drawPalletLoad(scene, rackFront + 0.05, level, z0 + (z1 - z0) / 2 + 0.05, z1 - 0.12, 1.0);
    }
    scene.box({rackFront, 3.9 - 0.12, z0 + 0.08}, {rackFront + 0.06, 3.9, z1 - 0.08}, beam);
    // The front uprights come last because they stand before the beam ends and the goods.
    scene.box({rackFront, 0, z0}, {rackFront + 0.08, 3.9, z0 + 0.08}, upright);
    scene.box({rackFront, 0, z1 - 0.08}, {rackFront + 0.08, 3.9, z1}, upright);
}

void drawRollerDoor(Scene3D &scene)
{
    const double x0 = 1.6, x1 = 4.6, top = 3.2, z = depth;
    scene.surface({x0, 0, z - 0.02}, {x1 - x0, 0, 0}, {0, top, 0}, QColor(176, 180, 184), 0.2);
    for (double y = 0.1; y < top; y += 0.1)
        scene.surface({x0, y, z - 0.025}, {x1 - x0, 0, 0}, {0, 0.015, 0}, QColor(120, 124, 128), 0.5);
    scene.box({x0 - 0.15, top, z - 0.4}, {x1 + 0.15, top + 0.45, z}, QColor(150, 152, 156), 0.2);
    scene.box({x0 - 0.1, 0, z - 0.1}, {x0, top, z}, QColor(90, 92, 96));
    scene.box({x1, 0, z - 0.1}, {x1 + 0.1, top, z}, QColor(90, 92, 96));
    // Yellow and black warning stripe on the bottom rail.
    for (double x = x0; x < x1 - 0.05; x += 0.2) {
        scene.surface({x, 0.02, z - 0.03}, {0.1, 0, 0}, {0, 0.08, 0}, QColor(230, 200, 30), 0.5);
        scene.surface({x + 0.1, 0.02, z - 0.03}, {0.1, 0, 0}, {0, 0.08, 0}, QColor(30, 30, 30), 0.5);
    }
}

void drawFloorMarkings(Scene3D &scene)
{
    const QColor yellow(224, 190, 40);
    // Markings lie 0.003 above the floor and are painted before the furniture, which can then
    // cover them.
    scene.surface({rackFront - 0.25, 0.003, 0.5}, {0.1, 0, 0}, {0, 0, depth - 1.0}, yellow, 0.2);
    scene.surface({0.8, 0.003, depth - 1.4}, {4.6, 0, 0}, {0, 0, 0.1}, yellow, 0.2);
}

void drawShelving(Scene3D &scene)
{
    const double x0 = 0.15, x1 = 1.35, z0 = depth - 0.55, z1 = depth - 0.05;
    const QColor steel(150, 154, 160);
    PseudoRandom &random = scene.random();
    for (const double x : {x0, x1 - 0.04})
        scene.box({x, 0, z1 - 0.04}, {x + 0.04, 2.2, z1}, steel);
    for (int level = 0; level < 5; ++level) {
        const double y = 0.1 + level * 0.5;
        scene.box({x0, y, z0}, {x1, y + 0.03, z1}, steel);
        // The top shelf, at 2.1, stays empty.
        if (level == 4)
            break;
        double x = x0 + 0.03;
        // Goods start before 1.05 and are cut at 1.32, so even the last keeps a width of 0.2 or
        // more: one starting at 1.04 with w = 0.4 ends at 1.32 instead of 1.44.
        while (x < x1 - 0.3) {
            const double w = random.between(0.2, 0.4);
            scene.box({x, y + 0.03, z0 + 0.05}, {std::min(x + w, x1 - 0.03), y + 0.03 + random.between(0.15, 0.4),
                                                 z1 - 0.05},
                      random.uniform() < 0.3 ? QColor(60, 90, 160) : cardboard(random), 0.2);
            x += w + 0.02;
        }
    }
    // Front posts follow the goods they partly hide; the back posts were painted before them.
    for (const double x : {x0, x1 - 0.04})
        scene.box({x, 0, z0}, {x + 0.04, 2.2, z0 + 0.04}, steel);
}

void drawPalletJack(Scene3D &scene)
{
    const QColor orange(220, 96, 24);
    // Unlike box, floorShadow takes x and z in pairs: 2.3 to 2.9 across, 2.6 to 3.9 in depth. It
    // must precede the forks, or it would darken them. After that the parts come nearer to the
    // camera, from forks to handle.
    scene.floorShadow(2.3, 2.6, 2.9, 3.9, 0.08, 0.3);
    scene.box({2.35, 0.03, 2.6}, {2.5, 0.09, 3.9}, orange);
    scene.box({2.7, 0.03, 2.6}, {2.85, 0.09, 3.9}, orange);
    scene.box({2.35, 0.03, 2.45}, {2.85, 0.25, 2.62}, orange);
    scene.box({2.57, 0.25, 2.4}, {2.63, 1.1, 2.46}, QColor(40, 40, 40));
    scene.box({2.45, 1.1, 2.4}, {2.75, 1.14, 2.46}, QColor(40, 40, 40));
}

} // namespace

QImage renderStorage(QSize size)
{
    Scene3D scene(size, {{0.4, 3.5, 0.4}, 24, -27, size.width() * 0.55}, 0x570e4u);
    scene.setAmbient(0.3);
    // These points serve twice, as light sources and as the underside of the lamp housings, so
    // moving one moves both.
    const Vec3 lamps[] = {{2.5, height - 0.3, 2.5}, {2.5, height - 0.3, 6.5}, {5.0, height - 0.3, 4.5}};
    for (const Vec3 &lamp : lamps)
        scene.addLamp({lamp, 0.6, 3.0});

    scene.surface({0, 0, 0}, {width, 0, 0}, {0, 0, depth}, QColor(150, 150, 146), 0.12, 0.05);
    scene.surface({0, height, 0}, {width, 0, 0}, {0, 0, depth}, QColor(176, 178, 182), 0.3);
    const QColor blocks(202, 200, 190);
    const QColor mortar(172, 170, 162);
    scene.tiles({0, 0, depth}, {width, 0, 0}, {0, height, 0}, blocks, mortar, 0.4, 0.2, 0.02);
    scene.tiles({width, 0, 0}, {0, 0, depth}, {0, height, 0}, blocks, mortar, 0.4, 0.2, 0.02);
    scene.tiles({0, 0, 0}, {0, 0, depth}, {0, height, 0}, blocks, mortar, 0.4, 0.2, 0.02);
    for (const Vec3 &lamp : lamps) {
        scene.box({lamp.x - 0.7, lamp.y, lamp.z - 0.12}, {lamp.x + 0.7, lamp.y + 0.08, lamp.z + 0.12},
                  QColor(200, 200, 200));
        scene.glowing({lamp.x - 0.65, lamp.y - 0.001, lamp.z - 0.08}, {1.3, 0, 0}, {0, 0, 0.16},
                      QColor(255, 255, 246));
    }

    drawRollerDoor(scene);
    drawFloorMarkings(scene);
    drawShelving(scene);
    const double bays[] = {9.4, 6.8, 4.2, 1.6};
    // Neighbouring entries bound one bay, so four borders give three bays, the farthest (6.8 to
    // 9.4) first.
    for (std::size_t bay = 0; bay + 1 < std::size(bays); ++bay)
        drawRackBay(scene, bays[bay + 1], bays[bay]);
    scene.floorShadow(2.3, 5.0, 3.5, 6.1, 0.12, 0.35);
    // This load stands on the floor, nearer to the camera than the racking, and its shadow reaches
    // 0.1 beyond it on both sides in x.
    drawPalletLoad(scene, 2.4, 0.0, 5.0, 6.1, 1.4);
    drawPalletJack(scene);
    return scene.finish();
}
