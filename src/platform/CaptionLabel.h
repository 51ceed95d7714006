// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

class QLabel;
class QWidget;

// Labels that size themselves to their text, as the layouts expect: the width
// of the caption in the label's font and the line height of the layout's font
// (the glyphs of a stand-in family may be a little smaller). An empty
// caption keeps a sliver of width so the label still has a place.
class CaptionLabel {
public:
    static void setCaption(QLabel *label, const QString &text);
    static void fit(QLabel *label);
    // Fits every text label below root (labels holding pictures keep their size).
    static void fitAll(QWidget *root);
};
