// Plane geometry shared by the converter's parts (not part of its API).
#pragma once

#include "polyline.h"
#include "strokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace lokvar::fontconv::geometry {

inline Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline double Len(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

inline Point ToPoint(GridPoint p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

inline Polyline ToPolyline(const GridStroke& stroke) {
    Polyline line;
    for (const GridPoint p : stroke) line.push_back(ToPoint(p));
    return line;
}

inline double Length(const Polyline& line) {
    double len = 0;
    for (std::size_t i = 1; i < line.size(); ++i) len += Len(Sub(line[i], line[i - 1]));
    return len;
}

// A stroke of two grid points one step apart along an axis: what a stroke
// drawn longer must not shrink to, as it reads as a tick.
inline bool SingleStep(const GridStroke& at) {
    return at.size() == 2 && std::abs(at[1].x - at[0].x) + std::abs(at[1].y - at[0].y) == 1;
}

// The direction of 丿: down and to the left, at least 15 degrees off the
// vertical and 10 off the horizontal.
inline bool FallingLeft(Point d) {
    return d.x < 0 && d.y < 0 && -d.x >= std::tan(15 * std::numbers::pi / 180) * -d.y &&
           -d.y >= std::tan(10 * std::numbers::pi / 180) * -d.x;
}

inline double SquaredDistanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

inline double DistanceToSegment(Point p, Point a, Point b) { return std::sqrt(SquaredDistanceToSegment(p, a, b)); }

inline double DistanceToPolyline(Point p, const Polyline& line) {
    double best = SquaredDistanceToSegment(p, line[0], line[0]);
    for (std::size_t i = 1; i < line.size(); ++i)
        best = std::min(best, SquaredDistanceToSegment(p, line[i - 1], line[i]));
    return std::sqrt(best);
}

// The farthest any point of line[first..last] lies from the chord.
inline double Bulge(const Polyline& line, std::size_t first, std::size_t last) {
    double worst = 0;
    for (std::size_t i = first + 1; i < last; ++i)
        worst = std::max(worst, DistanceToSegment(line[i], line[first], line[last]));
    return worst;
}

inline double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Whether each segment has the ends of the other on both sides of it.
inline bool CrossProperly(Point a0, Point a1, Point b0, Point b1) {
    const double d1 = Cross(a0, a1, b0);
    const double d2 = Cross(a0, a1, b1);
    const double d3 = Cross(b0, b1, a0);
    const double d4 = Cross(b0, b1, a1);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether the polylines cross somewhere, not merely touch.
inline bool CrossProperly(const Polyline& a, const Polyline& b) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = 0; j + 1 < b.size(); ++j)
            if (CrossProperly(a[i], a[i + 1], b[j], b[j + 1])) return true;
    return false;
}

// 0 where the segments touch or cross.
inline double SegmentDistance(Point a0, Point a1, Point b0, Point b1) {
    if (CrossProperly(a0, a1, b0, b1)) return 0;
    return std::sqrt(std::min({SquaredDistanceToSegment(a0, b0, b1), SquaredDistanceToSegment(a1, b0, b1),
                               SquaredDistanceToSegment(b0, a0, a1), SquaredDistanceToSegment(b1, a0, a1)}));
}

// The least distance between two polylines, a single point being one too.
inline double PolylineDistance(const Polyline& a, const Polyline& b) {
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < std::max<std::size_t>(a.size(), 2); ++i) {
        const Point a0 = a[i];
        const Point a1 = a[std::min(i + 1, a.size() - 1)];
        for (std::size_t j = 0; j + 1 < std::max<std::size_t>(b.size(), 2); ++j)
            best = std::min(best, SegmentDistance(a0, a1, b[j], b[std::min(j + 1, b.size() - 1)]));
    }
    return best;
}

// The length two segments share when they lie on one line.
inline double SharedLength(Point a0, Point a1, Point b0, Point b1) {
    if (std::abs(Cross(a0, a1, b0)) > 1e-9 || std::abs(Cross(a0, a1, b1)) > 1e-9) return 0;
    const Point d = Sub(a1, a0);
    const double len = Len(d);
    if (len == 0) return 0;
    const auto along = [&](Point p) { return ((p.x - a0.x) * d.x + (p.y - a0.y) * d.y) / len; };
    const double from = std::max(0.0, std::min(along(b0), along(b1)));
    const double to = std::min(len, std::max(along(b0), along(b1)));
    return std::max(0.0, to - from);
}

// Douglas-Peucker: the indices of the points of `line` to keep so that
// every dropped point lies within `tolerance` of the polyline through the
// kept ones. Both ends are kept.
inline std::vector<std::size_t> Simplify(const Polyline& line, double tolerance) {
    if (line.size() < 3) {
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < line.size(); ++i) all.push_back(i);
        return all;
    }
    std::vector<char> keep(line.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
    const double limit = tolerance * tolerance;
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double worst = -1;
        std::size_t at = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = SquaredDistanceToSegment(line[i], line[first], line[last]);
            if (d > worst) worst = d, at = i;
        }
        if (worst > limit) {
            keep[at] = 1;
            spans.push_back({first, at});
            spans.push_back({at, last});
        }
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (keep[i]) kept.push_back(i);
    return kept;
}

// `line` with only the points that Simplify keeps.
inline Polyline Simplified(const Polyline& line, double tolerance) {
    Polyline simple;
    for (const std::size_t i : Simplify(line, tolerance)) simple.push_back(line[i]);
    return simple;
}

// How far apart each two strokes of a drawing lie. A drawn stroke carries
// many points that add nothing to such a distance; the simplified strokes
// leave them out.
struct StrokesApart {
    std::vector<Polyline> simple;
    std::vector<std::vector<double>> apart;

    explicit StrokesApart(std::span<const Polyline> strokes) {
        for (const Polyline& line : strokes) simple.push_back(Simplified(line, 0.01));
        apart.assign(simple.size(), std::vector<double>(simple.size(), 0));
        for (std::size_t i = 0; i < simple.size(); ++i)
            for (std::size_t j = i + 1; j < simple.size(); ++j)
                apart[i][j] = apart[j][i] = PolylineDistance(simple[i], simple[j]);
    }
};

}  // namespace lokvar::fontconv::geometry
