// The plane's small types, in whatever unit their user works in:
// millimetres on a page, grid units of a glyph, pixels of the canvas, a
// drawing's own units.
#pragma once

#include <cstdint>

namespace lokvar {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A point of an integer plane: a pixel, or a point of the glyph grid.
struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const IntPoint&) const = default;
};

// The sides of an upright rectangle, Y up: the smallest box around a set
// of points, say.
struct Box {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};

struct Size {
    double width = 0;
    double height = 0;
};

// A size in whole pixels, wide enough that a product of two sides does not
// overflow.
struct IntSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t pixels() const { return width * height; }
};

}  // namespace lokvar
