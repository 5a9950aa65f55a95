// Fitting drawn strokes onto the glyph grid: each stroke simplified to the
// few points that carry its shape, snapped to grid points, with strokes
// meant to run along an axis kept exactly on one grid line, and parallel
// strokes that the snapping put onto the same grid line moved apart again.
#include "fontconv.h"
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lokvar::fontconv {
namespace {

using namespace geometry;

enum class Axis { None, X, Y };  // X: runs along x (horizontal), Y: along y

// The length-weighted mean of one coordinate over line[first..last]: where
// an axis-parallel grid line best stands in for that stretch of the stroke.
double MeanLevel(const Polyline& line, std::size_t first, std::size_t last, Axis axis) {
    double sum = 0;
    double weight = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double len = Len(Sub(line[i + 1], line[i]));
        const double mid = axis == Axis::X ? (line[i].y + line[i + 1].y) / 2 : (line[i].x + line[i + 1].x) / 2;
        sum += len * mid;
        weight += len;
    }
    if (weight == 0) return axis == Axis::X ? line[first].y : line[first].x;
    return sum / weight;
}

struct Segment {
    Axis axis = Axis::None;
    double level = 0;  // source's mean y (horizontal) or x (vertical)
};

struct StrokeFit {
    std::vector<Vec2> source;  // the kept points, unsnapped
    std::vector<GridPoint> at;
    std::vector<Segment> segments;  // segments[k] joins at[k] and at[k + 1]
};

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Whether line[first..last] stands for a horizontal or vertical line: it
// is nearly straight, runs one way along the axis within a few degrees of
// it end to end, and keeps within a narrow band across it, so that putting
// it on one grid line moves no part of it far. A curve that only starts
// out along an axis is left alone.
Axis AxisOf(const Polyline& line, std::size_t first, std::size_t last, const FitOptions& options) {
    const Vec2 d = Sub(line[last], line[first]);
    const double slope = std::tan(options.straighten * std::numbers::pi / 180);
    Axis axis = Axis::None;
    if (std::abs(d.y) <= slope * std::abs(d.x)) axis = Axis::X;
    else if (std::abs(d.x) <= slope * std::abs(d.y)) axis = Axis::Y;
    if (axis == Axis::None) return axis;
    const bool alongX = axis == Axis::X;
    const double way = alongX ? d.x : d.y;
    double lo = 1e300;
    double hi = -1e300;
    for (std::size_t i = first; i <= last; ++i) {
        const double across = alongX ? line[i].y : line[i].x;
        lo = std::min(lo, across);
        hi = std::max(hi, across);
        // Backwards by more than a little is a hook, not a straight line.
        if (i > first && (alongX ? line[i].x - line[i - 1].x : line[i].y - line[i - 1].y) * way < -1e-9 &&
            std::abs(alongX ? line[i].x - line[first].x : line[i].y - line[first].y) < std::abs(way) * 0.999)
            return Axis::None;
    }
    if (hi - lo > options.band || Bulge(line, first, last) > options.bulge) return Axis::None;
    return axis;
}

// A brush's entry or a dot's curl is a bend shorter than a grid step at
// either end of a stroke; snapped, it would grow into a hook of a whole
// step. Such a bend goes when the stroke without it stays close.
void TrimEnds(const Polyline& line, std::vector<std::size_t>& kept, const FitOptions& options) {
    // A curl turning sharply back off the end of a stroke, shorter than a
    // hook, is cut off: on the grid it would read as a hook.
    const auto curl = [&](std::size_t end, std::size_t corner, std::size_t before) {
        const Vec2 tail = Sub(line[kept[end]], line[kept[corner]]);
        const Vec2 body = Sub(line[kept[corner]], line[kept[before]]);
        const double turn = (tail.x * body.x + tail.y * body.y) / (Len(tail) * Len(body));
        return Len(tail) < options.curl && turn < 0.5;
    };
    if (kept.size() >= 3 && curl(0, 1, 2)) kept.erase(kept.begin());
    if (kept.size() >= 3 && curl(kept.size() - 1, kept.size() - 2, kept.size() - 3)) kept.pop_back();
    while (kept.size() >= 3 && Len(Sub(line[kept[1]], line[kept[0]])) < options.shortEnd &&
           Bulge(line, kept[0], kept[2]) <= options.trimmed)
        kept.erase(kept.begin() + 1);
    for (std::size_t n = kept.size(); n >= 3 && Len(Sub(line[kept[n - 1]], line[kept[n - 2]])) < options.shortEnd &&
                                      Bulge(line, kept[n - 3], kept[n - 1]) <= options.trimmed;
         n = kept.size())
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(n - 2));
}

StrokeFit FitOne(const Polyline& line, const FitOptions& options) {
    StrokeFit fit;
    std::vector<std::size_t> kept = Simplify(line, options.simplify);
    TrimEnds(line, kept, options);
    // The longest run of kept points from each point on that stands for a
    // horizontal or vertical line becomes one stroke part, so that it snaps
    // onto one grid line; the points inside it go.
    std::vector<std::size_t> points{kept.front()};
    std::vector<Axis> axes;
    for (std::size_t k = 0; k + 1 < kept.size();) {
        std::size_t end = k + 1;
        Axis axis = AxisOf(line, kept[k], kept[k + 1], options);
        for (std::size_t j = k + 2; j < kept.size(); ++j) {
            const Axis longer = AxisOf(line, kept[k], kept[j], options);
            if (longer != Axis::None) end = j, axis = longer;
        }
        points.push_back(kept[end]);
        axes.push_back(axis);
        k = end;
    }
    const GridBox& box = options.box;
    for (const std::size_t i : points) {
        fit.source.push_back(line[i]);
        fit.at.push_back({std::clamp(Round(line[i].x), box.left, box.right),
                          std::clamp(Round(line[i].y), box.bottom, box.top)});
    }
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        Segment s{axes[k], 0};
        if (s.axis != Axis::None) s.level = MeanLevel(line, points[k], points[k + 1], s.axis);
        fit.segments.push_back(s);
    }
    for (std::size_t k = 0; k < fit.segments.size(); ++k) {
        const Segment& s = fit.segments[k];
        if (s.axis == Axis::X) fit.at[k].y = fit.at[k + 1].y = std::clamp(Round(s.level), box.bottom, box.top);
        if (s.axis == Axis::Y) fit.at[k].x = fit.at[k + 1].x = std::clamp(Round(s.level), box.left, box.right);
    }
    return fit;
}

// A stretch of a fitted stroke along one grid line.
struct GridLine {
    std::size_t stroke;
    std::size_t k;      // the segment: points k and k + 1
    Axis axis;          // X: on row `at`, from x `from` to `to`
    int at;
    int from;
    int to;
    double level;       // where the source stretch lies across the line
};

std::vector<GridLine> GridLines(const std::vector<StrokeFit>& fits) {
    std::vector<GridLine> lines;
    for (std::size_t s = 0; s < fits.size(); ++s) {
        const StrokeFit& f = fits[s];
        for (std::size_t k = 0; k + 1 < f.at.size(); ++k) {
            const GridPoint a = f.at[k];
            const GridPoint b = f.at[k + 1];
            const Segment& seg = f.segments[k];
            if (a.y == b.y && a.x != b.x) {
                const double level = seg.axis == Axis::X ? seg.level : (f.source[k].y + f.source[k + 1].y) / 2;
                lines.push_back({s, k, Axis::X, a.y, std::min(a.x, b.x), std::max(a.x, b.x), level});
            } else if (a.x == b.x && a.y != b.y) {
                const double level = seg.axis == Axis::Y ? seg.level : (f.source[k].x + f.source[k + 1].x) / 2;
                lines.push_back({s, k, Axis::Y, a.x, std::min(a.y, b.y), std::max(a.y, b.y), level});
            }
        }
    }
    return lines;
}

// Two stretches on one grid line that share a length of it although their
// sources lie apart.
bool Merged(const GridLine& a, const GridLine& b, double apart) {
    if (a.axis != b.axis || a.at != b.at) return false;
    if (a.stroke == b.stroke && (a.k + 1 == b.k || b.k + 1 == a.k)) return false;
    return std::min(a.to, b.to) - std::max(a.from, b.from) >= 1 && std::abs(a.level - b.level) >= apart;
}

// Two stretches on neighbouring grid lines, side by side for a length,
// whose sources lie far enough apart to stand a line further apart.
bool Crowded(const GridLine& a, const GridLine& b, double spread) {
    if (a.axis != b.axis || std::abs(a.at - b.at) != 1 || a.stroke == b.stroke) return false;
    return std::min(a.to, b.to) - std::max(a.from, b.from) >= 1 && std::abs(a.level - b.level) >= spread &&
           (a.at < b.at) == (a.level < b.level);
}

// Merged pairs weigh far more than crowded ones: a move may crowd two lines
// to part two merged ones, never the other way round.
std::size_t Penalty(const std::vector<GridLine>& lines, const FitOptions& options) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            n += Merged(lines[i], lines[j], options.apart) ? 1000 : Crowded(lines[i], lines[j], options.spread);
        }
    }
    return n;
}

// Moves one stretch to the neighbouring grid line `to`, when that keeps the
// stroke's points apart and inside the box. Returns whether it moved.
bool MoveLine(std::vector<StrokeFit>& fits, const GridLine& line, int to, const GridBox& box) {
    StrokeFit& f = fits[line.stroke];
    const bool row = line.axis == Axis::X;
    if (row ? (to < box.bottom || to > box.top) : (to < box.left || to > box.right)) return false;
    std::vector<GridPoint> at = f.at;
    for (const std::size_t i : {line.k, line.k + 1}) (row ? at[i].y : at[i].x) = to;
    for (std::size_t i = 1; i < at.size(); ++i)
        if (at[i] == at[i - 1]) return false;
    f.at = std::move(at);
    return true;
}

// Pulls apart stretches that snapping put onto one grid line although their
// sources lie apart, and then those it put onto neighbouring lines although
// their sources lie as far apart as two: the one whose source lies towards
// a neighbouring line moves there, the cheaper move first, as long as every
// move leaves less of both than before and no stretch lies farther than a
// grid step from its source.
void SeparateLines(std::vector<StrokeFit>& fits, const FitOptions& options) {
    for (int round = 0; round < 64; ++round) {
        const std::vector<GridLine> lines = GridLines(fits);
        const std::size_t penalty = Penalty(lines, options);
        if (penalty == 0) return;
        struct Move {
            GridLine line;
            int to;
            double cost;
        };
        std::vector<Move> moves;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (!Merged(lines[i], lines[j], options.apart) && !Crowded(lines[i], lines[j], options.spread))
                    continue;
                const GridLine& low = lines[i].level < lines[j].level ? lines[i] : lines[j];
                const GridLine& high = lines[i].level < lines[j].level ? lines[j] : lines[i];
                for (const auto& [line, to] : {std::pair{low, low.at - 1}, std::pair{high, high.at + 1}}) {
                    if (std::abs(to - line.level) > 1) continue;
                    const double cost = std::abs(to - line.level) - std::abs(line.at - line.level);
                    moves.push_back({line, to, cost});
                }
            }
        }
        std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.cost < b.cost; });
        bool moved = false;
        for (const Move& m : moves) {
            const StrokeFit before = fits[m.line.stroke];
            if (!MoveLine(fits, m.line, m.to, options.box)) continue;
            if (Penalty(GridLines(fits), options) < penalty) {
                moved = true;
                break;
            }
            fits[m.line.stroke] = before;
        }
        if (!moved) return;
    }
}

}  // namespace

std::vector<Polyline> PlaceOnGrid(std::span<const Polyline> drawing, const FitOptions& options) {
    const GridBox& box = options.box;
    const double sx = (box.right - box.left) / (options.sourceMax.x - options.sourceMin.x);
    const double sy = (box.top - box.bottom) / (options.sourceMax.y - options.sourceMin.y);
    std::vector<Polyline> placed;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const Polyline& line : drawing) {
        placed.emplace_back();
        for (const Vec2 p : line) {
            const Vec2 q{box.left + (p.x - options.sourceMin.x) * sx, box.top - (p.y - options.sourceMin.y) * sy};
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
            placed.back().push_back(q);
        }
    }
    if (minX > maxX) return placed;
    // A drawing that reaches beyond the box moves in as little as it can;
    // only one too big for the box also shrinks, keeping its proportions.
    const double shrink = std::max({1.0, (maxX - minX) / (box.right - box.left), (maxY - minY) / (box.top - box.bottom)});
    const double cx = (minX + maxX) / 2;
    const double cy = (minY + maxY) / 2;
    const auto shift = [](double lo, double hi, double boxLo, double boxHi) {
        return lo < boxLo ? boxLo - lo : hi > boxHi ? boxHi - hi : 0.0;
    };
    const double halfX = (maxX - minX) / 2 / shrink;
    const double halfY = (maxY - minY) / 2 / shrink;
    const double dx = shift(cx - halfX, cx + halfX, box.left, box.right);
    const double dy = shift(cy - halfY, cy + halfY, box.bottom, box.top);
    if (shrink == 1 && dx == 0 && dy == 0) return placed;
    for (Polyline& line : placed)
        for (Vec2& p : line) p = {cx + dx + (p.x - cx) / shrink, cy + dy + (p.y - cy) / shrink};
    return placed;
}

std::vector<GridStroke> FitStrokes(std::span<const Polyline> placed, const FitOptions& options) {
    std::vector<StrokeFit> fits;
    for (const Polyline& line : placed) {
        if (line.empty()) throw std::invalid_argument("a stroke without points");
        fits.push_back(FitOne(line, options));
    }
    SeparateLines(fits, options);
    std::vector<GridStroke> strokes;
    for (std::size_t s = 0; s < fits.size(); ++s) {
        GridStroke out;
        for (const GridPoint p : fits[s].at)
            if (out.empty() || !(out.back() == p)) out.push_back(p);
        if (out.size() == 1) {
            // A dot stays a visible short line, pointing the way it was drawn.
            const Vec2 d = Sub(placed[s].back(), placed[s].front());
            const double len = Len(d);
            int dx = 1;
            int dy = -1;
            if (len > 0) {
                dx = std::abs(d.x) >= 0.4 * len ? (d.x > 0 ? 1 : -1) : 0;
                dy = std::abs(d.y) >= 0.4 * len ? (d.y > 0 ? 1 : -1) : 0;
            }
            GridPoint a = out.front();
            GridPoint b{a.x + dx, a.y + dy};
            const auto inside = [&](GridPoint p) {
                return p.x >= options.box.left && p.x <= options.box.right && p.y >= options.box.bottom &&
                       p.y <= options.box.top;
            };
            if (!inside(b)) b = a, a = {a.x - dx, a.y - dy};
            out = {a, b};
        }
        strokes.push_back(std::move(out));
    }
    return strokes;
}

}  // namespace lokvar::fontconv
