// Font conversion: drawings from elsewhere turned into glyphs of the stroke
// font. SVG path data is read and its curves flattened into polylines;
// KanjiVG kanji are read stroke by stroke; drawn strokes are placed on the
// glyph grid and fitted onto its points; and the fit is measured against
// the drawing.
#pragma once

#include "render.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::fontconv {

struct Vec2 {
    double x = 0;
    double y = 0;
};

using Polyline = std::vector<Vec2>;

// ---------------------------------------------------------------------------
// SVG path data

// Path data that breaks the grammar; the message tells what was expected.
class PathError : public std::runtime_error {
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
    Vec2 c1;  // the control point of a quadratic curve, the first of a cubic
    Vec2 c2;  // the second control point of a cubic curve
    Vec2 end;
    // Arcs: the radii as written, the x-axis rotation in degrees, the flags.
    double rx = 0;
    double ry = 0;
    double rotation = 0;
    bool largeArc = false;
    bool sweep = false;
};

struct Subpath {
    Vec2 start;
    std::vector<PathSegment> segments;
    bool closed = false;  // ended by Z, whose line back to the start is the last segment
};

// Reads the whole grammar: absolute and relative M L H V C S Q T A Z,
// repeated argument sets without repeating the letter (pairs after a move
// are lines), numbers such as "-1.5.5e-3" that run into each other, arc
// flags without separators. S and T mirror the previous curve's control
// point. Empty data is an empty path. Throws PathError, also for a number or
// coordinate beyond the range of double.
std::vector<Subpath> ParsePath(std::string_view data);

// One polyline per subpath, without repeated points: lines as they are,
// curves cut so that no point of the curve lies farther than `tolerance`
// from the polyline (at most 1024 pieces per curve). Arcs follow SVG:
// negative radii count as positive, a zero radius makes a line, radii too
// small to reach the end point are scaled up until they do. Throws
// std::invalid_argument unless the tolerance is positive.
std::vector<Polyline> FlattenPath(std::span<const Subpath> path, double tolerance);

// ParsePath, then FlattenPath.
std::vector<Polyline> FlattenPath(std::string_view data, double tolerance);

// ---------------------------------------------------------------------------
// KanjiVG drawings

// A drawing that is not a KanjiVG kanji; the message names the stroke.
class KanjiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The strokes of a KanjiVG file (SVG on a 109 x 109 box, y downward): one
// polyline per <path> element, in document order, which is the order of
// writing; curves flattened within `tolerance`. Throws KanjiError for XML
// that does not read, a path whose data does not read, is empty or has more
// than one subpath.
std::vector<Polyline> ReadKanjiVG(std::string_view svg, double tolerance);

// ---------------------------------------------------------------------------
// Fitting strokes onto the glyph grid

// The part of the grid a kanji uses, corners included.
struct GridBox {
    int left = 2;
    int bottom = 3;
    int right = 27;
    int top = 28;
};

struct FitOptions {
    // The square of the drawing (y downward) that lands on the box. KanjiVG
    // kanji keep their strokes' centrelines within about 9-100 of 109.
    Vec2 sourceMin{9, 9};
    Vec2 sourceMax{100, 100};
    GridBox box;
    // How far, in grid units, the simplified stroke may stray from the
    // drawn one before a point is kept.
    double simplify = 0.35;
    // A bend shorter than `shortEnd` at either end of a stroke goes when
    // the rest stays within `trimmed` of the drawn stroke.
    double shortEnd = 2;
    double trimmed = 0.5;
    // A bend at either end turning back by more than 60 degrees and shorter
    // than this is cut off.
    double curl = 0.9;
    // Nearly straight stretches of a stroke (within `bulge` of their
    // chord) that run along an axis, no more than `straighten` degrees off
    // it end to end and within a band `band` grid units wide across it,
    // become exactly horizontal or vertical.
    double straighten = 10;
    double band = 2;
    double bulge = 0.6;
    // Horizontal or vertical stretches of strokes whose sources lie at
    // least this far apart are not left on one grid line where a
    // neighbouring line is free.
    double apart = 0.5;
};

// The drawing's strokes in grid coordinates (y upward, not yet snapped):
// the square of the options mapped onto the box, and a drawing that would
// still reach beyond the box shrunk about its centre until it fits.
std::vector<Polyline> PlaceOnGrid(std::span<const Polyline> drawing, const FitOptions& options = {});

// One grid polyline per placed stroke, in the same order, inside the box,
// of two points at least and without a point repeated in a row: a stroke
// too short to survive snapping becomes a line one grid step long, in the
// direction it was drawn. Throws std::invalid_argument for a stroke
// without points.
std::vector<GridStroke> FitStrokes(std::span<const Polyline> placed, const FitOptions& options = {});

// How far fitted strokes lie from the placed strokes they were made from,
// in grid units, stroke against its own source: points every 0.2 along the
// source stroke measured to the fitted one, and points every 0.2 along the
// fitted stroke measured to the source one.
struct Deviation {
    double mean = 0;   // over all those points
    double worst = 0;  // the farthest of them
};
Deviation MeasureDeviation(std::span<const Polyline> placed, std::span<const GridStroke> fitted);

// Pairs of horizontal (or vertical) stretches of two fitted strokes that
// share a length of one grid line although their sources lie `apart` or
// more apart across that line: the sources' points nearest to the middle of
// the shared length, compared across the line.
std::size_t CountMergedLines(std::span<const Polyline> placed, std::span<const GridStroke> fitted,
                             double apart = 0.5);

}  // namespace lokvar::fontconv
