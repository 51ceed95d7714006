// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "support/ConsoleHarness.h"

#include <QTest>

// The console harness for Qt Test: showing the window and clicking a node
// record a test failure where they cannot be done.
class ConsoleWindow : public ConsoleHarness {
public:
    void show()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // A left click on the node's text (see reveal()).
    void click(const QModelIndex &node) const
    {
        const std::optional<QPoint> place = reveal(node);
        QVERIFY2(place, "the node is out of sight");
        clickTreeAt(*place);
    }
};
