// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "Rooms.h"

#include "Scene3D.h"

namespace {

// Builds a picture of an office from boxes and flat surfaces painted into a Scene3D, with x
// running across the room, y up and z away from the camera's end. Nothing here sorts by depth:
// what is painted later covers what came before. renderOffice() therefore sets up the lights,
// paints the room shell, and then calls the helpers from the far walls forward to the chair. The
// helpers share these room dimensions, and some repeat positions set in another helper, such as
// the height of the desk top.
constexpr double width = 4.0;
constexpr double height = 2.7;
constexpr double depth = 5.0;

// Goes from the pane to the blinds to the frame; the frame has to come last because its middle bar
// lies over the slats.
void drawWindowWithBlinds(Scene3D &scene)
{
    const QColor frame(236, 236, 232);
    // With these heights the slats start at y = 2.18 and stop above 1.35, which gives 16 of them.
    // Each drops 0.035 in a step of 0.055, leaving 0.02 of height open for daylight.
    const double x0 = 1.2, x1 = 3.2, y0 = 0.9, y1 = 2.2, z = depth;
    scene.glowing({x0, y0, z - 0.01}, {x1 - x0, 0, 0}, {0, y1 - y0, 0}, QColor(200, 222, 246),
                  QColor(238, 242, 240));
    // Half-lowered blinds: slats tilted towards the room, daylight between them.
    for (double y = y1 - 0.02; y > y0 + 0.45; y -= 0.055)
        scene.surface({x0, y, z - 0.04}, {x1 - x0, 0, 0}, {0, -0.035, -0.02}, QColor(228, 226, 218), 0.5);
    scene.box({x0 - 0.06, y1, z - 0.08}, {x1 + 0.06, y1 + 0.06, z}, frame);
    scene.box({x0 - 0.06, y0 - 0.05, z - 0.2}, {x1 + 0.06, y0, z}, frame);
    scene.box({x0 - 0.06, y0, z - 0.08}, {x0, y1, z}, frame);
    scene.box({x1, y0, z - 0.08}, {x1 + 0.06, y1, z}, frame);
    scene.box({2.18, y0, z - 0.06}, {2.22, y1, z}, frame);
    // Radiator below the window.
    scene.box({1.4, 0.15, z - 0.1}, {3.0, 0.7, z - 0.02}, QColor(230, 230, 226), 0.05);
}

void drawDoor(Scene3D &scene)
{
    const double x = width, z0 = 0.8, z1 = 1.7, top = 2.05;
    const QColor frame(210, 206, 198);
    // The skirting board runs along the whole right wall, so the door leaf must be painted after
    // it to cover that strip.
    scene.surface({x - 0.01, 0, z0}, {0, 0, z1 - z0}, {0, top, 0}, QColor(150, 108, 68), 0.12, 0.02);
    scene.box({x - 0.04, 0, z0 - 0.07}, {x, top + 0.07, z0}, frame);
    scene.box({x - 0.04, 0, z1}, {x, top + 0.07, z1 + 0.07}, frame);
    scene.box({x - 0.04, top, z0}, {x, top + 0.07, z1}, frame);
    scene.box({x - 0.08, 1.0, z1 - 0.17}, {x - 0.01, 1.03, z1 - 0.05}, QColor(190, 190, 196));
}

void drawNoticeBoard(Scene3D &scene)
{
    const double x = width - 0.01;
    scene.box({x - 0.02, 1.15, 2.3}, {x, 1.95, 3.6}, QColor(172, 132, 84), 0.1, 0.04);
    // Held by reference so that the draws below advance the scene's own generator instead of a
    // copy.
    PseudoRandom &random = scene.random();
    const QColor notes[] = {QColor(248, 248, 244), QColor(250, 240, 120), QColor(244, 244, 236),
                            QColor(180, 220, 250)};
    for (int i = 0; i < 9; ++i) {
        // The ranges keep a note on the board: z ends at 3.3 + 0.25 = 3.55 at most, inside 3.6,
        // and y at 1.65 + 0.28 = 1.93, inside 1.95. Separate statements also fix the order of the
        // draws, which decides the picture.
        const double z = random.between(2.35, 3.3);
        const double y = random.between(1.2, 1.65);
        const double w = random.between(0.12, 0.25);
        const double h = random.between(0.1, 0.28);
        scene.surface({x - 0.025, y, z}, {0, 0, w}, {0, h, 0}, notes[i % 4], 0.1);
    }
}

void drawBookshelf(Scene3D &scene)
{
    const double x0 = 0.08, x1 = 1.0, z0 = depth - 0.34, z1 = depth, top = 2.0;
    const QColor wood(196, 170, 128);
    scene.box({x0, 0, z1 - 0.02}, {x1, top, z1}, wood.darker(115));
    scene.box({x0, 0, z0}, {x0 + 0.02, top, z1}, wood);
    scene.box({x1 - 0.02, 0, z0}, {x1, top, z1}, wood);
    const QColor spines[] = {QColor(150, 30, 30), QColor(30, 60, 120),  QColor(40, 100, 50),
                             QColor(220, 200, 150), QColor(90, 60, 110), QColor(230, 230, 220),
                             QColor(200, 120, 40),  QColor(30, 30, 30)};
    PseudoRandom &random = scene.random();
    for (int level = 0; level < 5; ++level) {
        const double boardY = 0.05 + level * 0.38;
        scene.box({x0 + 0.02, boardY, z0}, {x1 - 0.02, boardY + 0.025, z1 - 0.02}, wood);
        // The fifth board, at 0.05 + 4 * 0.38 = 1.57, gets no books.
        if (level == 4)
            break;
        double x = x0 + 0.03;
        // The last book starts before 0.92 and is less than 0.055 wide, so it ends before 0.975
        // and clears the side panel at 0.98.
        while (x < x1 - 0.08) {
            const double bookWidth = random.between(0.02, 0.055);
            if (random.uniform() < 0.08) { // a gap now and then
                x += bookWidth * 2;
                continue;
            }
            // Boards are 0.38 apart and 0.025 thick, so 0.355 is free and a book of up to 0.32
            // fits below the next board.
            const double bookHeight = random.between(0.2, 0.32);
            const double bookDepth = random.between(0.18, 0.26);
            // The divisor must match the number of spine colours.
            const QColor colour = spines[random.next() % 8];
            scene.box({x, boardY + 0.025, z1 - 0.03 - bookDepth},
                      {x + bookWidth, boardY + 0.025 + bookHeight, z1 - 0.03}, colour, 0.1);
            x += bookWidth + 0.002;
        }
    }
    scene.box({x0, top, z0}, {x1, top + 0.025, z1}, wood);
    // Folders on top.
    scene.box({0.2, top + 0.025, z0 + 0.05}, {0.5, top + 0.3, z1 - 0.05}, QColor(40, 70, 140));
}

void drawDesk(Scene3D &scene)
{
    const double x0 = 1.7, x1 = 3.3, z0 = 2.75, z1 = 3.55, top = 0.74;
    const QColor laminate(222, 214, 196);
    const QColor metal(70, 72, 78);
    // The shadow goes down before the legs, or it would darken them.
    scene.floorShadow(x0, z0, x1, z1, 0.18, 0.35);
    scene.box({x0 + 0.03, 0, z1 - 0.06}, {x0 + 0.08, top, z1 - 0.01}, metal);
    scene.box({x1 - 0.08, 0, z1 - 0.06}, {x1 - 0.03, top, z1 - 0.01}, metal);
    scene.box({x0 + 0.1, 0.25, z1 - 0.04}, {x1 - 0.5, top - 0.03, z1 - 0.02}, laminate.darker(110));
    // There is one front leg, on the left; the pedestal takes the place of the other.
    scene.box({x0 + 0.03, 0, z0 + 0.02}, {x0 + 0.08, top, z0 + 0.07}, metal);
    // Drawer pedestal on the right.
    scene.box({x1 - 0.45, 0.02, z0 + 0.05}, {x1 - 0.03, top - 0.03, z1 - 0.08}, laminate.darker(105), 0.08);
    for (int drawer = 0; drawer < 3; ++drawer) {
        const double y = 0.12 + drawer * 0.2;
        // The handles end at z0 + 0.05, exactly on the pedestal's front face, so they stick out
        // towards the camera.
        scene.box({x1 - 0.3, y + 0.1, z0 + 0.035}, {x1 - 0.18, y + 0.12, z0 + 0.05}, metal);
    }
    scene.box({x0, top, z0}, {x1, top + 0.03, z1}, laminate, 0.1);
}

void drawDeskTop(Scene3D &scene)
{
    // Equals the desk's 0.74 plus its 0.03 slab in drawDesk(); change them together or the objects
    // float or sink.
    const double top = 0.77;
    const QColor plastic(38, 38, 42);
    // Monitor: foot, neck, housing, then the lit screen.
    scene.box({2.3, top, 3.25}, {2.55, top + 0.015, 3.42}, plastic);
    scene.box({2.4, top, 3.36}, {2.45, top + 0.2, 3.4}, plastic);
    scene.box({2.1, top + 0.1, 3.3}, {2.75, top + 0.48, 3.34}, plastic);
    scene.glowing({2.12, top + 0.12, 3.299}, {0.61, 0, 0}, {0, 0.34, 0}, QColor(150, 190, 225),
                  QColor(110, 150, 200));
    // A bright window on the screen, 0.001 nearer than the screen, which is itself 0.001 in front
    // of the housing.
    scene.glowing({2.16, top + 0.3, 3.298}, {0.3, 0, 0}, {0, 0.13, 0}, QColor(235, 238, 242));
    // Keyboard, mouse, papers, a mug.
    scene.box({2.18, top, 2.95}, {2.64, top + 0.02, 3.1}, QColor(200, 200, 204));
    scene.box({2.75, top, 2.98}, {2.81, top + 0.03, 3.08}, QColor(60, 60, 64));
    // The small z part of u and x part of v turn the sheet slightly, so it doesn't lie square to
    // the desk.
    scene.surface({1.85, top + 0.002, 2.85}, {0.21, 0, -0.03}, {0.03, 0, 0.3}, QColor(246, 246, 242), 0.1);
    scene.surface({1.9, top + 0.004, 3.2}, {0.21, 0, 0.02}, {-0.02, 0, 0.3}, QColor(242, 242, 236), 0.1);
    scene.box({3.0, top, 3.05}, {3.08, top + 0.1, 3.13}, QColor(180, 40, 40));
}

void drawChair(Scene3D &scene)
{
    const QColor fabric(48, 52, 62);
    const QColor frame(30, 30, 32);
    scene.floorShadow(2.2, 2.15, 2.7, 2.6, 0.12, 0.25);
    scene.box({2.1, 0.04, 2.37}, {2.8, 0.08, 2.41}, frame);
    scene.box({2.43, 0.04, 2.05}, {2.47, 0.08, 2.75}, frame);
    scene.box({2.42, 0.08, 2.36}, {2.48, 0.45, 2.42}, QColor(120, 120, 126));
    scene.box({2.2, 0.45, 2.15}, {2.7, 0.53, 2.62}, fabric, 0.08);
    scene.box({2.42, 0.5, 2.1}, {2.48, 0.6, 2.16}, frame);
    // The backrest is the part nearest the camera, so it is painted last, over the seat and its
    // support.
    scene.box({2.22, 0.6, 2.08}, {2.68, 1.1, 2.15}, fabric, 0.08);
}

void drawWasteBin(Scene3D &scene)
{
    // The bin stands beyond the desk's right end as seen from the camera, which is why it is drawn
    // before the desk.
    scene.floorShadow(3.45, 3.2, 3.7, 3.45, 0.06, 0.3);
    scene.box({3.45, 0, 3.2}, {3.7, 0.32, 3.45}, QColor(60, 60, 66));
}

} // namespace

QImage renderOffice(QSize size)
{
    // The focal length scales with the image width, so the framing across the picture is the same
    // at any size. The fixed seed makes repeated runs give the same noise and the same books.
    Scene3D scene(size, {{0.3, 2.45, 0.25}, 32, -27, size.width() * 0.6}, 0x0ff1ceu);
    scene.setAmbient(0.36);
    // The lamps have to be in place before the first surface, because light is computed while
    // painting. The first two hang just below the glowing ceiling panels drawn further down and
    // share their x and z; move both together.
    scene.addLamp({{1.4, height - 0.1, 1.9}, 0.6, 2.0});
    scene.addLamp({{2.8, height - 0.1, 3.7}, 0.6, 2.0});
    scene.addLamp({{2.2, 1.5, depth - 0.3}, 0.5, 1.6}); // daylight through the window

    const QColor wall(222, 214, 196);
    // Cells of 0.05 split the floor into 80 by 100 patches with their own random brightness, which
    // gives a carpet-like speckle.
    scene.surface({0, 0, 0}, {width, 0, 0}, {0, 0, depth}, QColor(94, 102, 118), 0.05, 0.06);
    scene.tiles({0, height, 0}, {width, 0, 0}, {0, 0, depth}, QColor(236, 236, 230), QColor(176, 176, 172),
                0.6, 0.6);
    scene.surface({0, 0, depth}, {width, 0, 0}, {0, height, 0}, wall);
    scene.surface({width, 0, 0}, {0, 0, depth}, {0, height, 0}, wall.darker(104));
    scene.surface({0, 0, 0}, {0, 0, depth}, {0, height, 0}, wall);
    for (const Vec3 lamp : {Vec3{1.4, height, 1.9}, Vec3{2.8, height, 3.7}})
        scene.glowing({lamp.x - 0.6, height - 0.005, lamp.z - 0.3}, {1.2, 0, 0}, {0, 0, 0.6},
                      QColor(255, 255, 250));
    scene.box({0, 0, depth - 0.015}, {width, 0.08, depth}, QColor(120, 110, 96));
    scene.box({width - 0.015, 0, 0}, {width, 0.08, depth}, QColor(120, 110, 96));

    drawWindowWithBlinds(scene);
    drawDoor(scene);
    drawNoticeBoard(scene);
    drawBookshelf(scene);
    drawWasteBin(scene);
    drawDesk(scene);
    drawDeskTop(scene);
    drawChair(scene);
    return scene.finish();
}
