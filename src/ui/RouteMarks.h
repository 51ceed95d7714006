// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/CheckFinding.h"
#include "platform/NodeTreeModel.h"

#include <QStringList>

#include <vector>

// The routes' state in the unit tree, from the route check's findings: a
// device whose routes are broken gets a mark, a suspect one a lighter mark,
// a unit the worst mark of its devices, a unit file that cannot be read a
// mark of its own, and the "Alarm Unit" node a mark where a finding of the
// priority or alarm target file is broken (a lighter one where it is
// suspect). Notes make no mark. A mark's note, for the tooltip, is the first
// finding of its kind. A finding is put on a device node only where the node
// still has the device's name: the tree is built once, at start-up.
class RouteMarks {
public:
    enum class Level { Broken, Suspect, Unreadable };
    static NodeTreeModel::Mark mark(Level level, const QString &note);

    // unitFiles: the listing entry of each unit node, by its row; the last
    // top-level node is "Alarm Unit".
    static void apply(NodeTreeModel *nodes, const QStringList &unitFiles, const std::vector<CheckFinding> &findings);
};
