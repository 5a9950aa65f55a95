// Our stroke fonts written out as SVG fonts.
#pragma once

#include "code.h"
#include "strokefont.h"

#include <string>
#include <vector>

namespace lokvar::fontconv {

// The SVG font's layout of the glyph grid: 32 units to a grid step, the em
// (1024 units) 32 rows tall, full-width glyphs one em wide and half-width
// ones half an em, as the window's cells at its default scale. The grid's
// columns sit in the middle of the advance, so that the side bearings are
// equal. The baseline is the bottom of "H" (grid row 0 when the font has no
// H).
struct SvgFontLayout {
    static constexpr int kUnitsPerStep = 32;
    static constexpr int kUnitsPerEm = 32 * kUnitsPerStep;
    int baseline = 0;  // grid row

    static int Advance(int widthclass) { return widthclass == 2 ? kUnitsPerEm : kUnitsPerEm / 2; }
    // Left side bearing: (advance - columns + 1) / 2 steps.
    static int Bearing(int widthclass) { return widthclass == 2 ? 3 * kUnitsPerStep / 2 : kUnitsPerStep; }
    int X(int gridX, int widthclass) const { return gridX * kUnitsPerStep + Bearing(widthclass); }
    int Y(int gridY) const { return (gridY - baseline) * kUnitsPerStep; }
};

// A glyph of an exported font: its strokes in font units, y up.
struct SvgFontGlyph {
    Code code;
    char32_t character;
    struct Point {
        int x;
        int y;
    };
    std::vector<std::vector<Point>> strokes;
};

struct SvgFontExport {
    SvgFontLayout layout;
    std::vector<SvgFontGlyph> glyphs;   // in code order
    std::vector<Code> withoutCharacter;  // codes no character types as, left out
    std::string svg;
};

// The font as an SVG 1.1 font of open polylines; `source` names it in the
// metadata and, without its folder and extension, gives the family name.
SvgFontExport ExportSvgFont(const StrokeFont& font, const std::string& source);

}  // namespace lokvar::fontconv
