// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QStringList>

class QMenuBar;

// Access keys chosen the way the menus of the original platform choose them:
// within one menu, item by item, the first letter or digit of the caption that
// no earlier item of that menu has taken (letter case aside).
class MenuAccessKeys {
public:
    static QStringList mark(const QStringList &captions);
    // Marks the menu bar's entries and the items of each of its menus.
    static void apply(QMenuBar *menuBar);
};
