// Points and polylines in the plane, in whatever unit their user works in:
// millimetres on a page, grid units of a glyph, a drawing's own units.
#pragma once

#include <vector>

namespace lokvar {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// Pen-down lines from one point to the next.
using Polyline = std::vector<Point>;

}  // namespace lokvar
