// SVG path data: read into subpaths of absolute drawing commands, and
// their curves flattened into polylines.
#pragma once

#include "error.h"

#include "polyline.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::fontconv {

// A drawing's points and strokes, in the core's geometry.
using lokvar::Point;
using lokvar::Polyline;

// Path data that breaks the grammar; the message tells what was expected.
class PathError : public Error {
public:
    PathError(const std::string& what, std::size_t offset);
    // Where reading stopped: bytes from the start of the path data.
    std::size_t offset() const { return offset_; }

private:
    std::size_t offset_;
};

enum class SegmentKind { Line, Quadratic, Cubic, Arc };

// One drawing command in absolute coordinates, from where the one before it
// ended to `end`.
struct PathSegment {
    SegmentKind kind = SegmentKind::Line;
    Point c1;  // the control point of a quadratic curve, the first of a cubic
    Point c2;  // the second control point of a cubic curve
    Point end;
    // Arcs: the radii as written, the x-axis rotation in degrees, the flags.
    double rx = 0;
    double ry = 0;
    double rotation = 0;
    bool largeArc = false;
    bool sweep = false;
};

struct Subpath {
    Point start;
    std::vector<PathSegment> segments;
    bool closed = false;  // ended by Z, whose line back to the start is the last segment
};

// Reads the whole grammar: absolute and relative M L H V C S Q T A Z,
// repeated argument sets without repeating the letter (pairs after a move
// are lines), numbers such as "-1.5.5e-3" that run into each other, arc
// flags without separators. S and T mirror the previous curve's control
// point. Empty data is an empty path. Throws PathError, also for a number or
// coordinate beyond the range of double, and std::length_error once the
// subpaths and segments together outnumber `maxPoints` (each of them makes
// a point when flattened, so the path would make more than that).
std::vector<Subpath> ParsePath(std::string_view data, std::size_t maxPoints = SIZE_MAX);

// One polyline per subpath, without repeated points: lines as they are,
// curves cut so that no point of the curve lies farther than `tolerance`
// from the polyline (at most 1024 pieces per curve). Arcs follow SVG:
// negative radii count as positive, a zero radius makes a line, radii too
// small to reach the end point are scaled up until they do. Throws
// std::invalid_argument unless the tolerance is positive, and
// std::length_error, before making them, when the polylines would take more
// than `maxPoints` points: each subpath's start, each segment's end and each
// point a curve is cut at, counted before repeated points are dropped.
std::vector<Polyline> FlattenPath(std::span<const Subpath> path, double tolerance,
                                  std::size_t maxPoints = SIZE_MAX);

// ParsePath, then FlattenPath.
std::vector<Polyline> FlattenPath(std::string_view data, double tolerance, std::size_t maxPoints = SIZE_MAX);

}  // namespace lokvar::fontconv
