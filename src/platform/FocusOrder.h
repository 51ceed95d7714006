// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QList>

class QWidget;

// The order in which Tab visits a window's controls. Qt orders a control that
// hands its focus to a child of its own (a tab widget, to its tab row) as one
// block with everything inside it, its pages' controls included, so that
// nothing could come between its tab row and the control after it. Here the
// next control follows the child that takes the focus: a page's controls
// follow the tab row, and the control after the tab widget follows them.
class FocusOrder {
public:
    static void apply(const QList<QWidget *> &controls);
};
