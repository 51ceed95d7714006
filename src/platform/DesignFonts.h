// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

class QFont;
class QWidget;

// The layouts are drawn at 96 pixels per inch with fonts that a Linux desktop
// may not have. This turns every font that a layout sets into the pixel size it
// has at that resolution, whatever the screen's, and names installed families
// of similar metrics behind the layout's own: "MS Sans Serif" and "Arial" fall
// back to Liberation Sans, "Arial Black" to DejaVu Sans in its black weight.
class DesignFonts {
public:
    static void apply(QWidget *root);
    // The height of a line of text in the layout's own font, which a label's
    // box takes whatever the stand-in family measures; other fonts give their
    // own line height.
    static int lineHeight(const QFont &font);
};
