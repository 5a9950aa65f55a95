// Polylines in the plane, in whatever unit their user works in:
// millimetres on a page, grid units of a glyph, a drawing's own units.
#pragma once

#include "plane.h"

#include <vector>

namespace lokvar {

// Pen-down lines from one point to the next.
using Polyline = std::vector<Point>;

}  // namespace lokvar
