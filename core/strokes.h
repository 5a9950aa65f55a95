// A glyph's stroke data: the bytes of a font record after its code, pen
// moves and lines on a grid 30 wide and 32 high, y counting upward.
#pragma once

#include "plane.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar {

// Interprets stroke data on the glyph grid (x 0-29 left to right, y 0-31
// bottom to top), starting at (0, 0). Each byte is one command; bytes
// without a meaning are skipped.
template <class MoveTo, class LineTo>
void InterpretStrokes(std::string_view data, MoveTo&& moveTo, LineTo&& lineTo) {
    int x = 0;
    int y = 0;
    for (const char ch : data) {
        const int b = static_cast<unsigned char>(ch);
        if (b >= 0x21 && b <= 0x26) {
            x = b - 0x21;
            moveTo(x, y);
        } else if (b >= 0x28 && b <= 0x3F) {  // 0x27 is skipped: "(" is x = 6
            x = b - 0x22;
            moveTo(x, y);
        } else if (b >= 0x40 && b <= 0x5B) {
            x = b - 0x40;
            lineTo(x, y);
        } else if (b == 0x5E || b == 0x5F) {  // 0x5C and 0x5D are skipped
            x = b - 0x42;
            lineTo(x, y);
        } else if (b >= 0x60 && b <= 0x7D) {
            x = b - 0x60;
        } else if (b == 0x7E) {  // 0xA0 is skipped: "~" stands for y = 0
            y = 0;
            moveTo(x, y);
        } else if (b >= 0xA1 && b <= 0xBF) {
            y = b - 0xA0;
            moveTo(x, y);
        } else if (b >= 0xC0 && b <= 0xDF) {
            y = b - 0xC0;
            lineTo(x, y);
        }
    }
}

// A point of the glyph grid, Y up.
using GridPoint = IntPoint;

// One pen-down polyline on the glyph grid.
using GridStroke = std::vector<GridPoint>;

// The shortest stroke data that InterpretStrokes turns back into exactly
// these polylines: every polyline starts with a move (even to where the pen
// already is, so that two strokes never fuse into one), then one line per
// point. A step along an axis takes one byte, any other step two. Throws
// std::invalid_argument for a polyline of fewer than two points, for two
// equal points in a row, or for a point off the grid (x 0-29, or 0-14 when
// `widthclass` is 1; y 0-31).
std::string EncodeStrokes(std::span<const GridStroke> strokes, int widthclass);

// The polylines stroke data draws, as the window draws them: a move starts
// a polyline, each line extends it, a move without lines draws nothing.
// EncodeStrokes turns them back into stroke data.
std::vector<GridStroke> PolylinesOf(std::string_view strokes);

}  // namespace lokvar
