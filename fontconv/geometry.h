// Plane geometry shared by the converter's parts (not part of its API).
#pragma once

#include "fontconv.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace lokvar::fontconv::geometry {

inline Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline double Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

inline double SquaredDistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

inline double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) { return std::sqrt(SquaredDistanceToSegment(p, a, b)); }

inline double DistanceToPolyline(Vec2 p, const Polyline& line) {
    double best = SquaredDistanceToSegment(p, line[0], line[0]);
    for (std::size_t i = 1; i < line.size(); ++i)
        best = std::min(best, SquaredDistanceToSegment(p, line[i - 1], line[i]));
    return std::sqrt(best);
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

}  // namespace lokvar::fontconv::geometry
