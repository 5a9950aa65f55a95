// Not part of the core's API: the rows a wide pen covers along a segment,
// as spans of pixel columns, shared by the canvas's direct drawing and the
// shapes it keeps, so that both paint the very same pixels.
#pragma once

#include "../pen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lokvar::internal {

// Pens up to this width have a table of their round end.
inline constexpr std::int32_t kMaxTabledWidth = 1024;

struct Span {
    int lo;
    int hi;
};

struct Interval {
    double lo;
    double hi;
    bool empty() const { return !(lo <= hi); }
};

inline constexpr Interval kNothing{HUGE_VAL, -HUGE_VAL};

inline Interval Intersect(Interval a, Interval b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// ceil() and floor() of a value first clamped to [lo, hi], a range that
// fits an integer: span ends can lie far outside the image.
inline std::int64_t CeilWithin(double v, double lo, double hi) {
    v = std::clamp(v, lo, hi);
    const auto i = static_cast<std::int64_t>(v);
    return i + (static_cast<double>(i) < v);  // no branch: which way it goes is the data's
}

inline std::int64_t FloorWithin(double v, double lo, double hi) {
    v = std::clamp(v, lo, hi);
    const auto i = static_cast<std::int64_t>(v);
    return i - (static_cast<double>(i) > v);
}

// Points of the row at height `y` within `r` of the disc centre (cx, cy).
inline Interval DiscRow(double cx, double cy, double r, double y) {
    const double dy = std::abs(y - cy);
    if (dy > r) return kNothing;
    const double half = std::sqrt((r - dy) * (r + dy));
    return {cx - half, cx + half};
}

// Pixel offsets the pen covers around a point, row by row.
struct PenShape {
    std::int32_t width = -1;
    int firstRow = 0;       // offset of end[0] from the point's row
    std::vector<Span> end;  // the round end
    Span band{0, 0};        // across a vertical segment
    bool evenWidth = false;
};

// The round end of a pen of `width` (0 to kMaxTabledWidth), by the same
// arithmetic as SlantedRows, so that both agree.
PenShape MakePenShape(std::int32_t width);

// The rows from rowLo to rowHi of a horizontal or vertical segment, in
// integers: each row's span is the round end's span at that row, stretched
// along the segment. Rows come in order, each once.
template <class Take>
void AxisRows(const PenShape& shape, Pixel from, Pixel to, std::int64_t rowLo, std::int64_t rowHi, Take&& take) {
    const int rows = static_cast<int>(shape.end.size());
    if (from.y == to.y) {
        const std::int64_t left = std::min(from.x, to.x), right = std::max(from.x, to.x);
        for (int k = 0; k < rows; ++k) {
            const std::int64_t j = std::int64_t{from.y} + shape.firstRow + k;
            if (j >= rowLo && j <= rowHi) take(j, left + shape.end[k].lo, right + shape.end[k].hi);
        }
        return;
    }
    const std::int64_t x = from.x;
    const std::int64_t top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
    // On an even width the segment runs along pixel corners: its last row
    // belongs to the round end.
    const std::int64_t bandBottom = shape.evenWidth ? bottom - 1 : bottom;
    const std::int64_t first = std::max<std::int64_t>(rowLo, top + shape.firstRow);
    const std::int64_t last = std::min<std::int64_t>(rowHi, bottom + shape.firstRow + rows - 1);
    const std::int64_t bandFirst = std::max(first, top), bandLast = std::min(last, bandBottom);
    for (std::int64_t j = first; j < bandFirst && j <= last; ++j) {
        const Span& span = shape.end[static_cast<std::size_t>(j - top - shape.firstRow)];
        take(j, x + span.lo, x + span.hi);
    }
    for (std::int64_t j = bandFirst; j <= bandLast; ++j) take(j, x + shape.band.lo, x + shape.band.hi);
    for (std::int64_t j = std::max(first, bandLast + 1); j <= last; ++j) {
        const Span& span = shape.end[static_cast<std::size_t>(j - bottom - shape.firstRow)];
        take(j, x + span.lo, x + span.hi);
    }
}

// The rows from top to bottom of a segment of a pen of `width`, any segment
// and any width, in floating point. Across a row the band is the
// intersection of two strips whose ends move linearly from row to row:
// "along" keeps the foot of the perpendicular on the segment, "across" keeps
// the distance to the segment's line within r. The round ends add their
// discs on the rows they reach, from the pen's table `shape` where there is
// one (else null). Span ends are clamped into [xLo, xHi]; a row with nothing
// has left > right.
template <class Take>
void SlantedRows(std::int32_t width, Pixel from, Pixel to, const PenShape* shape, std::int64_t top,
                 std::int64_t bottom, double xLo, double xHi, Take&& take) {
    const double r = width / 2.0;
    const double shift = width % 2 == 0 ? -0.5 : 0.0;
    const double ax = from.x + shift, ay = from.y + shift;
    const double bx = to.x + shift, by = to.y + shift;

    const double dx = bx - ax, dy = by - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = length > 0 ? dx / length : 0.0;
    const double uy = length > 0 ? dy / length : 0.0;
    const bool slanted = ux != 0 && uy != 0;
    const double alongSlope = slanted ? uy / ux : 0.0;
    const double alongLo = slanted ? std::min(0.0, length / ux) : 0.0;
    const double alongHi = slanted ? std::max(0.0, length / ux) : 0.0;
    const double acrossSlope = slanted ? ux / uy : 0.0;
    const double acrossHalf = slanted ? std::abs(r / uy) : 0.0;
    const double leftX = std::min(ax, bx), rightX = std::max(ax, bx);
    const double topY = std::min(ay, by), bottomY = std::max(ay, by);
    // Rows of the two round ends, where the pen has a table.
    const std::int64_t endRows = shape ? static_cast<std::int64_t>(shape->end.size()) : 0;
    const std::int64_t fromFirst = shape ? std::int64_t{from.y} + shape->firstRow : 0;
    const std::int64_t toFirst = shape ? std::int64_t{to.y} + shape->firstRow : 0;

    for (std::int64_t j = top; j <= bottom; ++j) {
        Interval span = kNothing;
        if (slanted) {
            const double t = static_cast<double>(j) - ay;
            const double along0 = ax - t * alongSlope;
            const double across0 = ax + t * acrossSlope;
            span = Intersect(Interval{along0 + alongLo, along0 + alongHi},
                             Interval{across0 - acrossHalf, across0 + acrossHalf});
        } else if (length > 0 && dy == 0) {
            span = Interval{leftX, rightX};
        } else if (length > 0 && static_cast<double>(j) >= topY && static_cast<double>(j) <= bottomY) {
            span = Interval{ax - r, ax + r};
        }
        std::int64_t left = INT64_MAX, right = INT64_MIN;
        if (!span.empty()) {
            left = CeilWithin(span.lo, xLo, xHi);
            right = FloorWithin(span.hi, xLo, xHi);
        }
        if (shape) {
            if (const std::int64_t k = j - fromFirst; k >= 0 && k < endRows) {
                left = std::min(left, from.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].lo});
                right = std::max(right, from.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].hi});
            }
            if (const std::int64_t k = j - toFirst; k >= 0 && k < endRows) {
                left = std::min(left, to.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].lo});
                right = std::max(right, to.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].hi});
            }
        } else {
            for (const Interval disc :
                 {DiscRow(ax, ay, r, static_cast<double>(j)), DiscRow(bx, by, r, static_cast<double>(j))}) {
                if (disc.empty()) continue;
                left = std::min(left, CeilWithin(disc.lo, xLo, xHi));
                right = std::max(right, FloorWithin(disc.hi, xLo, xHi));
            }
        }
        take(j, left, right);
    }
}

}  // namespace lokvar::internal
