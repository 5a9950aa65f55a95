// A glyph's stroke data: the bytes of a font record after its code, pen
// moves and lines on a grid 30 wide and 32 high, y counting upward.
#pragma once

#include "plane.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar {

// What one byte of stroke data does: it sets the current grid point's x or
// y (or neither), then moves the pen to the point, draws a line to it, or
// leaves the pen where it is. A byte without a meaning sets nothing and
// leaves the pen.
struct StrokeCommand {
    enum class Sets : std::uint8_t { kNothing, kX, kY };
    enum class Pen : std::uint8_t { kStays, kMoves, kDraws };
    Sets sets = Sets::kNothing;
    Pen pen = Pen::kStays;
    std::uint8_t value = 0;  // the x or y it sets
};

// The command of every byte. A few bytes inside the ranges are skipped:
// 0x27, so that "(" is x = 6; 0x5C and 0x5D; 0xA0, since "~" stands for
// y = 0.
inline constexpr std::array<StrokeCommand, 256> kStrokeCommands = [] {
    using Sets = StrokeCommand::Sets;
    using Pen = StrokeCommand::Pen;
    std::array<StrokeCommand, 256> table{};
    const auto range = [&table](int first, int last, int value, Sets sets, Pen pen) {
        for (int b = first; b <= last; ++b) {
            table[static_cast<std::size_t>(b)] = {sets, pen, static_cast<std::uint8_t>(value + b - first)};
        }
    };
    range(0x21, 0x26, 0, Sets::kX, Pen::kMoves);
    range(0x28, 0x3F, 6, Sets::kX, Pen::kMoves);
    range(0x40, 0x5B, 0, Sets::kX, Pen::kDraws);
    range(0x5E, 0x5F, 28, Sets::kX, Pen::kDraws);
    range(0x60, 0x7D, 0, Sets::kX, Pen::kStays);
    range(0x7E, 0x7E, 0, Sets::kY, Pen::kMoves);
    range(0xA1, 0xBF, 1, Sets::kY, Pen::kMoves);
    range(0xC0, 0xDF, 0, Sets::kY, Pen::kDraws);
    return table;
}();

// Interprets stroke data on the glyph grid (x 0-29 left to right, y 0-31
// bottom to top), starting at (0, 0). Each byte is one command.
template <class MoveTo, class LineTo>
void InterpretStrokes(std::string_view data, MoveTo&& moveTo, LineTo&& lineTo) {
    int x = 0;
    int y = 0;
    for (const char ch : data) {
        const StrokeCommand command = kStrokeCommands[static_cast<unsigned char>(ch)];
        if (command.sets == StrokeCommand::Sets::kX) {
            x = command.value;
        } else if (command.sets == StrokeCommand::Sets::kY) {
            y = command.value;
        }
        if (command.pen == StrokeCommand::Pen::kMoves) {
            moveTo(x, y);
        } else if (command.pen == StrokeCommand::Pen::kDraws) {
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
