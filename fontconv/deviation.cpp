// How far fitted strokes lie from the strokes they were made from.
#include "fontconv.h"
#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace lokvar::fontconv {
namespace {

using namespace geometry;

// Points every `step` along the polyline, both ends included.
Polyline Samples(const Polyline& line, double step) {
    Polyline out{line.front()};
    double carried = 0;  // length walked since the last sample
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vec2 a = line[i - 1];
        const Vec2 b = line[i];
        const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        double at = step - carried;
        while (at < len) {
            out.push_back({a.x + (b.x - a.x) * at / len, a.y + (b.y - a.y) * at / len});
            at += step;
        }
        carried = len - (at - step);
    }
    if (line.size() > 1) out.push_back(line.back());
    return out;
}

// A polyline prepared for many distance queries.
class Segments {
public:
    explicit Segments(const Polyline& line) {
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Vec2 d = Sub(line[i], line[i - 1]);
            const double len2 = d.x * d.x + d.y * d.y;
            parts_.push_back({line[i - 1], d, len2 > 0 ? 1 / len2 : 0});
        }
        if (parts_.empty()) parts_.push_back({line[0], {0, 0}, 0});
    }

    double DistanceTo(Vec2 p) const {
        double best = 1e300;
        for (const Part& s : parts_) {
            const double t = std::clamp(((p.x - s.a.x) * s.d.x + (p.y - s.a.y) * s.d.y) * s.inverse, 0.0, 1.0);
            const double ex = p.x - (s.a.x + t * s.d.x);
            const double ey = p.y - (s.a.y + t * s.d.y);
            best = std::min(best, ex * ex + ey * ey);
        }
        return std::sqrt(best);
    }

private:
    struct Part {
        Vec2 a;
        Vec2 d;
        double inverse;  // 1 / |d|^2, 0 for a point
    };
    std::vector<Part> parts_;
};

}  // namespace

Deviation MeasureDeviation(std::span<const Polyline> placed, std::span<const GridStroke> fitted) {
    if (placed.size() != fitted.size()) throw std::invalid_argument("one fitted stroke per source stroke");
    constexpr double kStep = 0.2;
    Deviation result;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t s = 0; s < placed.size(); ++s) {
        if (placed[s].empty() || fitted[s].empty()) throw std::invalid_argument("a stroke without points");
        Polyline grid;
        for (const GridPoint p : fitted[s]) grid.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
        // Points of the source closer than this to the line through their
        // neighbours change no figure that matters; leaving them out makes
        // the measure several times faster.
        Polyline source;
        for (const std::size_t i : Simplify(placed[s], 0.002)) source.push_back(placed[s][i]);
        const Segments sourceSegments(source);
        const Segments gridSegments(grid);
        for (const auto& [from, to] : {std::pair{&source, &gridSegments}, std::pair{&grid, &sourceSegments}}) {
            for (const Vec2 p : Samples(*from, kStep)) {
                const double d = to->DistanceTo(p);
                sum += d;
                ++count;
                result.worst = std::max(result.worst, d);
            }
        }
    }
    result.mean = count ? sum / static_cast<double>(count) : 0;
    return result;
}

namespace {

// The point of `line` nearest to `p`.
Vec2 Nearest(Vec2 p, const Polyline& line) {
    Vec2 best = line[0];
    double bestD = 1e300;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Vec2 a = line[i];
        const Vec2 b = i + 1 < line.size() ? line[i + 1] : line[i];
        const Vec2 d = Sub(b, a);
        const double len2 = d.x * d.x + d.y * d.y;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0) : 0;
        const Vec2 q{a.x + t * d.x, a.y + t * d.y};
        const double dq = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (dq < bestD) bestD = dq, best = q;
    }
    return best;
}

struct Stretch {
    std::size_t stroke;
    bool row;  // along a row (else a column)
    int at;
    int from;
    int to;
};

}  // namespace

std::size_t CountMergedLines(std::span<const Polyline> placed, std::span<const GridStroke> fitted, double apart) {
    if (placed.size() != fitted.size()) throw std::invalid_argument("one fitted stroke per source stroke");
    std::vector<Stretch> stretches;
    for (std::size_t s = 0; s < fitted.size(); ++s) {
        for (std::size_t k = 0; k + 1 < fitted[s].size(); ++k) {
            const GridPoint a = fitted[s][k];
            const GridPoint b = fitted[s][k + 1];
            if (a.y == b.y) stretches.push_back({s, true, a.y, std::min(a.x, b.x), std::max(a.x, b.x)});
            if (a.x == b.x) stretches.push_back({s, false, a.x, std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    }
    std::size_t merged = 0;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        for (std::size_t j = i + 1; j < stretches.size(); ++j) {
            const Stretch& a = stretches[i];
            const Stretch& b = stretches[j];
            if (a.row != b.row || a.at != b.at) continue;
            if (a.stroke == b.stroke) continue;
            const int from = std::max(a.from, b.from);
            const int to = std::min(a.to, b.to);
            if (to - from < 1) continue;
            const double mid = (from + to) / 2.0;
            const Vec2 m = a.row ? Vec2{mid, static_cast<double>(a.at)} : Vec2{static_cast<double>(a.at), mid};
            const Vec2 pa = Nearest(m, placed[a.stroke]);
            const Vec2 pb = Nearest(m, placed[b.stroke]);
            merged += std::abs(a.row ? pa.y - pb.y : pa.x - pb.x) >= apart;
        }
    }
    return merged;
}

}  // namespace lokvar::fontconv
