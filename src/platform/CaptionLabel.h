#pragma once

#include <QString>

class QLabel;
class QWidget;

// Labels that size themselves to their text, as the layouts expect: the width
// of the caption in the label's font and the font's line height. An empty
// caption keeps a sliver of width so the label still has a place.
class CaptionLabel {
public:
    static void setCaption(QLabel *label, const QString &text);
    static void fit(QLabel *label);
    // Fits every text label below root (labels holding pictures keep their size).
    static void fitAll(QWidget *root);
};
