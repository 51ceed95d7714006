// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "Rooms.h"

#include "Scene3D.h"

#include <algorithm>
#include <vector>

namespace {

// Models an entrance hall 7 wide, 3.2 high and 9 deep and renders it through Scene3D, with x
// across, y up and z towards the back wall. renderHall sets the light, adds the shell of the room
// and the ceiling panels, and then calls the draw functions, which add their objects to the same
// scene. They run roughly from the back wall forwards, with the pillar last. Many parts lie a few
// thousandths to a few hundredths in front of the surface they belong to, so that they do not
// share its plane.
constexpr double width = 7.0;
constexpr double height = 3.2;
constexpr double depth = 9.0;

void drawEntrance(Scene3D &scene)
{
    const double x0 = 2.4, x1 = 5.6, top = 2.6, z = depth;
    const QColor aluminium(96, 98, 104);
    // Daylight outside: sky over a hedge and the pavement.
    scene.glowing({x0, 0.9, z - 0.01}, {x1 - x0, 0, 0}, {0, top - 0.9, 0}, QColor(214, 228, 240),
                  QColor(236, 238, 232));
    // The three bands meet without gaps: pavement up to 0.35, hedge up to 0.9, sky up to 2.6.
    scene.glowing({x0, 0.35, z - 0.01}, {x1 - x0, 0, 0}, {0, 0.55, 0}, QColor(110, 140, 96),
                  QColor(90, 118, 80));
    scene.glowing({x0, 0, z - 0.01}, {x1 - x0, 0, 0}, {0, 0.35, 0}, QColor(176, 174, 168));
    // Five posts 0.8 apart make four leaves.
    for (const double x : {x0, 3.2, 4.0, 4.8, x1})
        scene.box({x - 0.05, 0, z - 0.1}, {x + 0.05, top, z}, aluminium);
    // Reaches 0.05 past the outer posts' centres, so its ends are flush with their outer sides.
    scene.box({x0 - 0.05, top, z - 0.1}, {x1 + 0.05, top + 0.12, z}, aluminium);
    scene.box({x0, 0, z - 0.1}, {x1, 0.1, z}, aluminium);
    // Door handles: long vertical bars on the two middle leaves.
    scene.box({3.85, 0.8, z - 0.16}, {3.89, 1.6, z - 0.12}, QColor(200, 200, 206));
    // Mirrors the other handle about the middle post at x = 4.0: both begin 0.11 from its centre.
    scene.box({4.11, 0.8, z - 0.16}, {4.15, 1.6, z - 0.12}, QColor(200, 200, 206));
    // Exit sign above the door.
    scene.box({3.7, top + 0.22, z - 0.06}, {4.3, top + 0.42, z}, QColor(230, 230, 230));
    // Lies 0.001 in front of the sign's box and leaves a margin of 0.02 around it.
    scene.glowing({3.72, top + 0.24, z - 0.061}, {0.56, 0, 0}, {0, 0.16, 0}, QColor(40, 200, 100));
}

void drawWallDecorations(Scene3D &scene)
{
    // A framed picture over the reception desk: a landscape.
    const double x = width - 0.01;
    scene.box({x - 0.03, 1.55, 4.6}, {x, 2.45, 6.0}, QColor(50, 40, 30));
    // Sky and meadow meet at y = 2.0 and lie 0.005 in front of the frame's box.
    scene.surface({x - 0.035, 2.0, 4.66}, {0, 0, 1.28}, {0, 0.39, 0}, QColor(130, 170, 210), 0.1);
    scene.surface({x - 0.035, 1.61, 4.66}, {0, 0, 1.28}, {0, 0.39, 0}, QColor(90, 130, 70), 0.1, 0.05);
    // Company name on the back wall, left of the entrance.
    scene.box({0.6, 1.9, depth - 0.03}, {2.0, 2.1, depth}, QColor(40, 70, 140));
    // Doormat.
    scene.surface({2.7, 0.004, depth - 1.6}, {2.6, 0, 0}, {0, 0, 1.45}, QColor(58, 58, 60), 0.08, 0.08);
}

// x and z are the centre of the pot, which is 0.44 wide. The leaves are scattered at random, then
// sorted and drawn as small flat boxes.
void drawPlant(Scene3D &scene, double x, double z)
{
    scene.floorShadow(x - 0.22, z - 0.22, x + 0.22, z + 0.22, 0.12, 0.35);
    scene.box({x - 0.22, 0, z - 0.22}, {x + 0.22, 0.55, z + 0.22}, QColor(170, 92, 62));
    struct Leaf {
        Vec3 centre;
        double size;
        QColor colour;
    };
    std::vector<Leaf> leaves;
    // A reference, so the draws advance the scene's own generator rather than a copy.
    PseudoRandom &random = scene.random();
    const QColor greens[] = {QColor(50, 110, 50), QColor(70, 140, 60), QColor(40, 90, 40), QColor(90, 150, 70)};
    for (int i = 0; i < 90; ++i) {
        // Hides the room's height constant inside this loop. Leaves start at 0.6, just above the
        // pot's rim at 0.55.
        const double height = random.between(0.6, 1.6);
        // The plant widens upwards: 0.1 at height 0.6, 0.4 at 1.6.
        const double spread = 0.1 + 0.3 * (height - 0.6);
        leaves.push_back({{x + spread * random.gaussian() * 0.6, height, z + spread * random.gaussian() * 0.6},
                          random.between(0.05, 0.1), greens[random.next() % 4]});
    }
    // Far leaves first.
    std::sort(leaves.begin(), leaves.end(), [](const Leaf &a, const Leaf &b) {
        // A larger z or x counts as farther, a larger y as nearer. With equal x and z, a leaf at
        // height 1.5 is therefore drawn after one at 1.0.
        return a.centre.z + a.centre.x * 0.5 - a.centre.y * 0.3 > b.centre.z + b.centre.x * 0.5 - b.centre.y * 0.3;
    });
    for (const Leaf &leaf : leaves) {
        // Half the extents: a leaf of size 0.1 is 0.2 wide and deep but 0.1 high.
        const Vec3 half{leaf.size, leaf.size * 0.5, leaf.size};
        scene.box(leaf.centre - half, leaf.centre + half, leaf.colour, 0.2);
    }
}

void drawBench(Scene3D &scene)
{
    const double x0 = 0.5, x1 = 2.1, z0 = depth - 0.55, z1 = depth - 0.1;
    const QColor steel(70, 70, 74);
    const QColor wood(176, 128, 80);
    scene.floorShadow(x0, z0, x1, z1, 0.15, 0.3);
    for (const double x : {x0 + 0.1, x1 - 0.15})
        scene.box({x, 0, z0 + 0.05}, {x + 0.05, 0.42, z1 - 0.05}, steel);
    for (int slat = 0; slat < 4; ++slat) {
        // Slats 0.095 deep at steps of 0.115 leave gaps of 0.02; the last ends 0.44 from z0,
        // within the bench's depth of 0.45.
        const double z = z0 + slat * 0.115;
        scene.box({x0, 0.42, z}, {x1, 0.46, z + 0.095}, wood);
    }
}

// An L-shaped desk: one arm runs along z at x0, the other along x at z0, and they share the
// corner.
void drawReception(Scene3D &scene)
{
    const double x0 = 4.7, x1 = width - 0.9, z0 = 3.3, z1 = 5.4;
    const QColor front(150, 104, 66);
    const QColor counter(226, 224, 218);
    scene.floorShadow(x0, z0, x1, z1, 0.2, 0.35);
    // Work surface behind the raised counter, a monitor seen from behind, a chair back.
    scene.box({x0 + 0.3, 0.72, z0}, {x1, 0.76, z1}, counter);
    // Stands on the work surface, whose top is at 0.76.
    scene.box({x0 + 0.7, 0.76, 4.1}, {x0 + 0.75, 1.25, 4.6}, QColor(40, 40, 44));
    scene.box({x1 - 0.35, 0.45, 4.0}, {x1 - 0.3, 1.3, 4.5}, QColor(50, 50, 56));
    scene.box({x0, 0, z0}, {x0 + 0.3, 1.05, z1}, front, 0.1, 0.015);
    scene.box({x0, 0, z0}, {x1, 1.05, z0 + 0.3}, front, 0.1, 0.015);
    // The counter tops overhang the outer faces by 0.08. This one ends at x0 + 0.38, where the
    // next begins, so they meet without overlapping.
    scene.box({x0 - 0.08, 1.05, z0 - 0.08}, {x0 + 0.38, 1.1, z1}, counter);
    scene.box({x0 + 0.38, 1.05, z0 - 0.08}, {x1, 1.1, z0 + 0.38}, counter);
    // Visitor book and a bell on the counter.
    scene.box({x0 + 0.05, 1.1, 3.9}, {x0 + 0.3, 1.12, 4.25}, QColor(120, 30, 30));
    // The open page lies 0.001 above the book's cover.
    scene.surface({x0 + 0.05, 1.121, 3.92}, {0.25, 0, 0}, {0, 0, 0.16}, QColor(240, 238, 230), 0.1);
}

void drawPillar(Scene3D &scene)
{
    scene.floorShadow(3.0, 4.6, 3.45, 5.05, 0.15, 0.25);
    scene.box({3.0, 0, 4.6}, {3.45, height, 5.05}, QColor(214, 212, 206), 0.12);
    // The base stands out 0.01 from the pillar on all four sides.
    scene.box({2.99, 0, 4.59}, {3.46, 0.1, 5.06}, QColor(120, 116, 110));
}

} // namespace

QImage renderHall(QSize size)
{
    Scene3D scene(size, {{0.35, 2.9, 0.3}, 30, -22, size.width() * 0.58}, 0x4a11u);
    scene.setAmbient(0.34);
    // Shared by the light sources, set 0.1 below these points, and the glowing ceiling panels
    // centred on them, so moving an entry moves both.
    const Vec3 lamps[] = {{1.8, height, 2.5}, {5.0, height, 2.5}, {1.8, height, 6.0}, {5.0, height, 6.0}};
    for (const Vec3 &lamp : lamps)
        scene.addLamp({lamp - Vec3{0, 0.1, 0}, 0.45, 2.4});
    scene.addLamp({{4.0, 1.6, depth - 0.4}, 0.55, 2.2}); // daylight through the entrance

    const QColor wall(208, 208, 202);
    scene.tiles({0, 0, 0}, {width, 0, 0}, {0, 0, depth}, QColor(198, 190, 176), QColor(150, 144, 134), 0.6,
                0.6, 0.03);
    scene.tiles({0, height, 0}, {width, 0, 0}, {0, 0, depth}, QColor(238, 238, 234), QColor(190, 190, 186),
                0.6, 0.6);
    scene.surface({0, 0, depth}, {width, 0, 0}, {0, height, 0}, wall);
    scene.surface({width, 0, 0}, {0, 0, depth}, {0, height, 0}, wall.darker(103));
    scene.surface({0, 0, 0}, {0, 0, depth}, {0, height, 0}, wall);
    for (const Vec3 &lamp : lamps)
        scene.glowing({lamp.x - 0.12, height - 0.005, lamp.z - 0.12}, {0.24, 0, 0}, {0, 0, 0.24},
                      QColor(255, 250, 236));
    // Skirting boards, 0.015 thick, along the back and right walls.
    scene.box({0, 0, depth - 0.015}, {width, 0.1, depth}, QColor(120, 116, 110));
    scene.box({width - 0.015, 0, 0}, {width, 0.1, depth}, QColor(120, 116, 110));

    drawEntrance(scene);
    drawWallDecorations(scene);
    drawPlant(scene, 0.45, depth - 0.9);
    drawBench(scene);
    drawReception(scene);
    drawPillar(scene);
    return scene.finish();
}
