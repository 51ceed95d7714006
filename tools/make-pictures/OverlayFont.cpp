// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "OverlayFont.h"

#include <array>
#include <stdexcept>

namespace {

// Draws text into an image from a built-in table of dot patterns. draw() looks up a character with
// glyphFor(), walks the rows and columns of its pattern and passes the lit dots to setPixel(),
// which drops those outside the image. The text is gone through twice, dark outline first and
// colour second. A character missing from the table ends the call with an exception, and outlines
// drawn until then stay in the image.
struct Glyph {
    char character;
    // Top row first, '#' for a lit dot. draw() reads five characters from each of the seven
    // strings without checking, so an entry needs all its rows at full width; a row left out would
    // be a null pointer.
    std::array<const char *, OverlayFont::glyphHeight> rows;
};

// Searched from the start by character, so the order of entries doesn't matter to the result.
constexpr Glyph glyphs[] = {
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
};

// The returned reference points into the static table and stays valid for the whole run.
const Glyph &glyphFor(QChar character)
{
    for (const Glyph &glyph : glyphs) {
        // A character outside Latin-1 converts to 0, which matches no entry, so it reaches the
        // exception just as a lower-case letter does.
        if (glyph.character == character.toLatin1())
            return glyph;
    }
    throw std::invalid_argument("overlay font has no glyph for this character");
}

void setPixel(QImage &image, int x, int y, QColor colour)
{
    // Text that runs over an edge is cut off there, including negative positions.
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        image.setPixelColor(x, y, colour);
}

} // namespace

void OverlayFont::draw(QImage &image, QPoint topLeft, const QString &text, QColor colour)
{
    const QColor outline(16, 16, 16);
    // The colour pass must come second, since outline dots also land on lit ones. In the middle
    // row of '-', columns 1 to 3 are lit and the outline darkens 2 to 4; the second pass restores
    // 2 and 3, and 4 stays dark.
    for (int pass = 0; pass < 2; ++pass) {
        int x = topLeft.x();
        for (const QChar character : text) {
            const Glyph &glyph = glyphFor(character);
            for (int row = 0; row < glyphHeight; ++row) {
                for (int column = 0; column < glyphWidth; ++column) {
                    // Unlit dots are skipped, so the picture shows through between the strokes.
                    if (glyph.rows[row][column] != '#')
                        continue;
                    const int px = x + column;
                    const int py = topLeft.y() + row;
                    if (pass == 0) {
                        setPixel(image, px + 1, py, outline);
                        setPixel(image, px, py + 1, outline);
                        setPixel(image, px + 1, py + 1, outline);
                    } else {
                        setPixel(image, px, py, colour);
                    }
                }
            }
            // Five columns plus one of spacing; the outline of the last column falls into that
            // spare one and doesn't touch the next character.
            x += advance;
        }
    }
}
