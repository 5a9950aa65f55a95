// Fitting drawn strokes onto the glyph grid in the upright hand of a Gothic
// face: each stroke simplified to the few points that carry its shape,
// snapped to grid points, with strokes drawn near an axis put exactly on one
// grid line; then the strokes are fitted to each other, so that ends that
// meet in the drawing meet on the grid, corners close, and strokes that the
// drawing keeps apart stay apart.
#include "fit.h"
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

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
    std::vector<Point> source;  // the kept points, unsnapped
    std::vector<GridPoint> at;
    std::vector<Segment> segments;  // segments[k] joins at[k] and at[k + 1]
};

int Round(double v) { return static_cast<int>(std::lround(v)); }

bool Inside(GridPoint p, const GridBox& box) {
    return p.x >= box.left && p.x <= box.right && p.y >= box.bottom && p.y <= box.top;
}

bool HasRepeats(const std::vector<GridPoint>& at) {
    for (std::size_t i = 1; i < at.size(); ++i)
        if (at[i] == at[i - 1]) return true;
    return false;
}

// Whether line[first..last] stands for a horizontal or vertical line: it
// is nearly straight, runs one way along the axis within a few degrees of
// it end to end, and keeps within a narrow band across it, so that putting
// it on one grid line moves no part of it far. A curve that only starts
// out along an axis is left alone.
Axis AxisOf(const Polyline& line, std::size_t first, std::size_t last, const FitOptions& options) {
    const Point d = Sub(line[last], line[first]);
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
        const Point tail = Sub(line[kept[end]], line[kept[corner]]);
        const Point body = Sub(line[kept[corner]], line[kept[before]]);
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

// A part drawn near an axis that snapping left a single step off it (a
// gentle bow kept it from being taken for a line) stands straight.
void OntoAxes(StrokeFit& fit, const FitOptions& options) {
    const GridBox& box = options.box;
    const double slope = std::tan(options.straighten * std::numbers::pi / 180);
    for (std::size_t k = 0; k < fit.segments.size(); ++k) {
        if (fit.segments[k].axis != Axis::None) continue;
        GridPoint& a = fit.at[k];
        GridPoint& b = fit.at[k + 1];
        const Point d = Sub(fit.source[k + 1], fit.source[k]);
        if (std::abs(a.x - b.x) == 1 && std::abs(a.y - b.y) >= 4 && std::abs(d.x) <= slope * std::abs(d.y)) {
            const double level = (fit.source[k].x + fit.source[k + 1].x) / 2;
            a.x = b.x = std::clamp(Round(level), box.left, box.right);
            fit.segments[k] = {Axis::Y, level};
        } else if (std::abs(a.y - b.y) == 1 && std::abs(a.x - b.x) >= 4 && std::abs(d.y) <= slope * std::abs(d.x)) {
            const double level = (fit.source[k].y + fit.source[k + 1].y) / 2;
            a.y = b.y = std::clamp(Round(level), box.bottom, box.top);
            fit.segments[k] = {Axis::X, level};
        }
    }
}

// Snapping can put neighbouring points on one grid point; the segment
// between them goes, and so does a point that only carries a straight
// line on in the same direction.
void DropRepeats(StrokeFit& f) {
    for (std::size_t k = 0; k + 1 < f.at.size();) {
        const bool repeat = f.at[k] == f.at[k + 1];
        bool straightOn = false;
        if (!repeat && k + 2 < f.at.size()) {
            const GridPoint a = f.at[k];
            const GridPoint b = f.at[k + 1];
            const GridPoint c = f.at[k + 2];
            const long cross = static_cast<long>(b.x - a.x) * (c.y - b.y) - static_cast<long>(b.y - a.y) * (c.x - b.x);
            const long dot = static_cast<long>(b.x - a.x) * (c.x - b.x) + static_cast<long>(b.y - a.y) * (c.y - b.y);
            straightOn = cross == 0 && dot > 0;
        }
        if (!repeat && !straightOn) {
            ++k;
            continue;
        }
        // A repeat keeps the drawn end's point at an end; of two segments
        // in a row, the one that runs along an axis stays, if either does.
        const std::size_t gone = repeat && k + 2 == f.at.size() ? k : k + 1;
        const std::size_t segment = repeat ? k : (f.segments[k].axis != Axis::None ? k + 1 : k);
        f.at.erase(f.at.begin() + static_cast<std::ptrdiff_t>(gone));
        f.source.erase(f.source.begin() + static_cast<std::ptrdiff_t>(gone));
        f.segments.erase(f.segments.begin() + static_cast<std::ptrdiff_t>(segment));
    }
}

// A brush rounds the corner where a horizontal turns down (or a vertical
// across); snapped, the rounding is a short slanted link between the two
// lines, a notch on the grid. A Gothic corner is square: the lines meet,
// or the line runs straight into the slanted part that follows it.
void SquareCorners(StrokeFit& f) {
    const auto turns = [&](std::size_t before, std::size_t after) {
        const GridPoint a = f.at[before];
        const GridPoint b = f.at[before + 1];
        const GridPoint c = f.at[after];
        const GridPoint d = f.at[after + 1];
        const double dot = static_cast<double>(b.x - a.x) * (d.x - c.x) + static_cast<double>(b.y - a.y) * (d.y - c.y);
        return dot <
               std::cos(std::numbers::pi / 4) * Len(Sub(ToPoint(b), ToPoint(a))) * Len(Sub(ToPoint(d), ToPoint(c)));
    };
    for (std::size_t k = 1; k + 1 < f.segments.size(); ++k) {
        const Axis before = f.segments[k - 1].axis;
        const Axis after = f.segments[k + 1].axis;
        const GridPoint a = f.at[k];
        const GridPoint b = f.at[k + 1];
        if (f.segments[k].axis != Axis::None || (before == Axis::None && after == Axis::None) ||
            std::abs(b.x - a.x) > 2 || std::abs(b.y - a.y) > 2 || !turns(k - 1, k + 1))
            continue;
        std::size_t gone = k + 1;  // the link's end, when the line before runs on into the part after
        std::size_t link = k;
        if (before != Axis::None && after != Axis::None && before != after) {
            f.at[k] = before == Axis::X ? GridPoint{b.x, a.y} : GridPoint{a.x, b.y};
        } else if (before == Axis::None) {
            gone = k;  // the slanted part before runs on into the line after
        } else if (before == after) {
            continue;
        }
        std::vector<GridPoint> at = f.at;
        at.erase(at.begin() + static_cast<std::ptrdiff_t>(gone));
        if (HasRepeats(at)) {
            f.at[k] = a;
            continue;
        }
        f.at = std::move(at);
        f.source.erase(f.source.begin() + static_cast<std::ptrdiff_t>(gone));
        f.segments.erase(f.segments.begin() + static_cast<std::ptrdiff_t>(link));
    }
}

// A stroke too short to survive snapping, or snapped to a single step
// along an axis although drawn longer, reads as a tick: it becomes the
// grid step nearest to its drawn chord, at least a diagonal one long when
// it was drawn as long as `stub`, pointing the way it was drawn.
void KeepLength(StrokeFit& f, const Polyline& line, const FitOptions& options) {
    const bool single = f.at.size() == 1;
    const bool tick = SingleStep(f.at);
    const bool drawnLong = Length(line) >= options.stub;
    if (!single && !(tick && drawnLong)) return;
    const Point d = Sub(line.back(), line.front());
    const double len = Len(d);
    GridPoint step{1, -1};
    if (drawnLong && len > 0) {
        // The chord of a curled dot is short; its direction still counts.
        const Point want = len < 1.45 ? Point{d.x * 1.45 / len, d.y * 1.45 / len} : d;
        double best = 1e300;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                if (std::abs(dx) + std::abs(dy) < 2 || (dx == 0 && std::abs(dy) < 2) || (dy == 0 && std::abs(dx) < 2))
                    continue;
                const double miss = Len(Sub({static_cast<double>(dx), static_cast<double>(dy)}, want));
                if (miss < best - 1e-9) best = miss, step = {dx, dy};
            }
        }
    } else if (len > 0) {
        const auto sign = [&](double v) { return std::abs(v) >= 0.4 * len ? (v > 0 ? 1 : -1) : 0; };
        step = {sign(d.x), sign(d.y)};
    }
    const GridBox& box = options.box;
    GridPoint a = f.at.front();
    a.x = std::clamp(a.x, box.left - std::min(step.x, 0), box.right - std::max(step.x, 0));
    a.y = std::clamp(a.y, box.bottom - std::min(step.y, 0), box.top - std::max(step.y, 0));
    f.at = {a, {a.x + step.x, a.y + step.y}};
    f.source = {line.front(), line.back()};
    Segment s;
    if (step.x == 0) s = {Axis::Y, MeanLevel(line, 0, line.size() - 1, Axis::Y)};
    if (step.y == 0) s = {Axis::X, MeanLevel(line, 0, line.size() - 1, Axis::X)};
    f.segments = {s};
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
    OntoAxes(fit, options);
    DropRepeats(fit);
    SquareCorners(fit);
    KeepLength(fit, line, options);
    return fit;
}

// What the fit of a glyph is checked against: the drawing, and how far
// apart each two of its strokes lie.
struct Drawing : StrokesApart {
    std::span<const Polyline> placed;
    std::vector<double> length;  // of each drawn stroke

    explicit Drawing(std::span<const Polyline> strokes) : StrokesApart(strokes), placed(strokes) {
        for (const Polyline& line : strokes) length.push_back(Length(line));
    }
};

// One end of a fitted stroke and the point before it.
struct End {
    GridPoint* at;
    GridPoint before;
    Point drawn;        // the drawn stroke's end
    Point drawnBefore;  // and where the drawing has the point before
    bool tickable;     // the stroke may shrink to a single step
    bool twoPoints;    // the stroke is a single segment
};

End EndOf(StrokeFit& f, const Drawing& drawing, std::size_t s, bool last, const FitOptions& options) {
    const Polyline& drawn = drawing.placed[s];
    const bool tickable = drawing.length[s] < options.stub;
    const bool two = f.at.size() == 2;
    const std::size_t n = f.at.size();
    if (last) return {&f.at.back(), f.at[n - 2], drawn.back(), f.source[n - 2], tickable, two};
    return {&f.at.front(), f.at[1], drawn.front(), f.source[1], tickable, two};
}

// Whether an end may go to `to`: along its last segment, without turning
// it round, making it vanish or shrinking the stroke to a tick, and not
// far.
bool MayMove(const End& e, GridPoint to, bool alongX) {
    const int was = alongX ? e.at->x - e.before.x : e.at->y - e.before.y;
    const int will = alongX ? to.x - e.before.x : to.y - e.before.y;
    if ((alongX ? to.y != e.at->y : to.x != e.at->x) || will * was <= 0 || std::abs(will - was) > 3) return false;
    return e.tickable || !e.twoPoints || std::abs(will) > 1;
}

// Where the line through a and b, which runs along x (or along y), lies
// across it at `along`.
double Across(Point a, Point b, double along, bool alongX) {
    const double u = alongX ? b.x - a.x : b.y - a.y;
    const double v = alongX ? b.y - a.y : b.x - a.x;
    if (u == 0) return alongX ? b.y : b.x;
    return (alongX ? a.y : a.x) + v * (along - (alongX ? a.x : a.y)) / u;
}

// Whether the horizontal end segment of stroke s at the end `last` is the
// edge of a box: at its other end the stroke turns to run along y, or
// another stroke that runs along y there ends within `corner`.
bool BoxEdge(const std::vector<StrokeFit>& fits, const Drawing& drawing, std::size_t s, bool last,
             const FitOptions& options) {
    const std::vector<GridPoint>& at = fits[s].at;
    const std::size_t far = last ? at.size() - 2 : 1;  // the segment's other point
    if (far != 0 && far + 1 != at.size()) return at[last ? far - 1 : far + 1].x == at[far].x;
    const Point drawnFar = last ? drawing.placed[s].front() : drawing.placed[s].back();
    for (std::size_t b = 0; b < fits.size(); ++b) {
        const std::vector<GridPoint>& other = fits[b].at;
        if (b == s) continue;
        const auto ends = [&](GridPoint end, GridPoint next, Point drawn) {
            return end.x == next.x && Len(Sub(drawn, drawnFar)) <= options.corner;
        };
        if (ends(other.front(), other[1], drawing.placed[b].front()) ||
            ends(other.back(), other[other.size() - 2], drawing.placed[b].back()))
            return true;
    }
    return false;
}

// Gothic boxes have closed corners: where a horizontal and a vertical end
// near each other (within `corner`) and nearly meet in the drawing, and
// the brush ran one of them, not both, past the other's line, a vertical
// down past a box's bottom edge by no more than `corner` (the foot of a
// brush's 口), or either by no more than `overhang`, both end on the point
// where their lines cross. Two strokes that both run on past each other
// cross (女's 丿 and horizontal), and one that runs on further overhangs
// (金's horizontal, 隹's foot).
void CloseCorners(std::vector<StrokeFit>& fits, const Drawing& drawing, const FitOptions& options) {
    for (std::size_t a = 0; a < fits.size(); ++a) {
        for (std::size_t b = 0; b < fits.size(); ++b) {
            if (a == b || drawing.apart[a][b] >= options.contact) continue;
            for (const bool lastA : {false, true}) {
                for (const bool lastB : {false, true}) {
                    End h = EndOf(fits[a], drawing, a, lastA, options);
                    End v = EndOf(fits[b], drawing, b, lastB, options);
                    if (h.at->y != h.before.y || v.at->x != v.before.x) continue;
                    if (Len(Sub(h.drawn, v.drawn)) > options.corner) continue;
                    // How far each end runs past the other stroke's line.
                    const double pastH =
                        (v.drawn.y - Across(h.drawnBefore, h.drawn, v.drawn.x, true)) * (v.at->y > v.before.y ? 1 : -1);
                    const double pastV =
                        (h.drawn.x - Across(v.drawnBefore, v.drawn, h.drawn.y, false)) * (h.at->x > h.before.x ? 1 : -1);
                    // A vertical's foot below a horizontal goes only where
                    // that horizontal is the edge of a box; a vertical
                    // running on above one, as a horizontal past a vertical,
                    // overhangs unless it does so by little.
                    const bool foot = v.at->y < v.before.y;
                    if (std::min(pastH, pastV) > options.touch || pastV > options.overhang ||
                        pastH > (foot ? options.corner : options.overhang))
                        continue;
                    if (foot && pastH > options.touch && !BoxEdge(fits, drawing, a, lastA, options)) continue;
                    const GridPoint corner{v.at->x, h.at->y};
                    if (corner == *h.at && corner == *v.at) continue;
                    if (!MayMove(h, corner, true) || !MayMove(v, corner, false)) continue;
                    *h.at = corner;
                    *v.at = corner;
                }
            }
        }
    }
}

// A horizontal or vertical end that the drawing runs no more than `touch`
// past another stroke's line, or stops a little short of it, ends exactly
// on it: the sides of a box take the lines across it, and no line stops a
// step short of the one it meets or pokes a step through it.
void AttachEnds(std::vector<StrokeFit>& fits, const Drawing& drawing, const FitOptions& options) {
    for (std::size_t a = 0; a < fits.size(); ++a) {
        for (const bool last : {false, true}) {
            End e = EndOf(fits[a], drawing, a, last, options);
            const bool alongX = e.at->y == e.before.y;
            if (!alongX && e.at->x != e.before.x) continue;
            std::optional<GridPoint> best;
            for (std::size_t b = 0; b < fits.size(); ++b) {
                if (a == b || drawing.apart[a][b] >= options.contact) continue;
                const std::vector<GridPoint>& other = fits[b].at;
                for (std::size_t k = 0; k + 1 < other.size(); ++k) {
                    const GridPoint p = other[k];
                    const GridPoint q = other[k + 1];
                    // A line across the end's: x fixed for an end along x.
                    if (alongX ? p.x != q.x : p.y != q.y) continue;
                    // Near the part of the drawing this segment stands for,
                    // short of it or past it by no more than `touch`.
                    const Point from = fits[b].source[k];
                    const Point till = fits[b].source[k + 1];
                    const double reachTo = alongX ? e.at->x - e.before.x : e.at->y - e.before.y;
                    const double past = ((alongX ? e.drawn.x : e.drawn.y) -
                                         Across(from, till, alongX ? e.drawn.y : e.drawn.x, !alongX)) *
                                        (reachTo > 0 ? 1 : -1);
                    if (past > options.touch || past < -(options.touch + options.simplify) ||
                        DistanceToSegment(e.drawn, from, till) > options.touch + options.simplify)
                        continue;
                    const int across = alongX ? e.at->y : e.at->x;
                    if (across < std::min(alongX ? p.y : p.x, alongX ? q.y : q.x) ||
                        across > std::max(alongX ? p.y : p.x, alongX ? q.y : q.x))
                        continue;
                    const GridPoint to = alongX ? GridPoint{p.x, e.at->y} : GridPoint{e.at->x, p.y};
                    if (!MayMove(e, to, alongX)) continue;
                    if (!best || std::abs(to.x - e.at->x) + std::abs(to.y - e.at->y) <
                                     std::abs(best->x - e.at->x) + std::abs(best->y - e.at->y))
                        best = to;
                }
            }
            if (best) *e.at = *best;
        }
    }
}

// The level of a horizontal of another stroke that the drawn point meets:
// within `corner` of that stroke's end where it runs along a row, or
// within `touch` of such a stretch anywhere along it.
std::optional<double> HorizontalAt(Point p, std::size_t self, const std::vector<StrokeFit>& fits,
                                   const FitOptions& options) {
    for (std::size_t b = 0; b < fits.size(); ++b) {
        if (b == self) continue;
        const StrokeFit& f = fits[b];
        for (std::size_t k = 0; k + 1 < f.at.size(); ++k) {
            if (f.segments[k].axis != Axis::X) continue;
            if (DistanceToSegment(p, f.source[k], f.source[k + 1]) <= options.touch ||
                (k == 0 && Len(Sub(p, f.source[0])) <= options.corner) ||
                (k + 2 == f.at.size() && Len(Sub(p, f.source[k + 1])) <= options.corner))
                return f.segments[k].level;
        }
    }
    return std::nullopt;
}

// The sides of a box stand upright in a Gothic face even where the brush
// leans them further than `straighten` allows: a straight stroke part
// within `frame` degrees of the vertical that runs from a horizontal at
// its top down to another at its foot, its own or another stroke's,
// becomes vertical.
void UprightFrames(std::vector<StrokeFit>& fits, const FitOptions& options) {
    const double slope = std::tan(options.frame * std::numbers::pi / 180);
    for (std::size_t s = 0; s < fits.size(); ++s) {
        StrokeFit& f = fits[s];
        for (std::size_t k = 0; k + 1 < f.at.size(); ++k) {
            if (f.segments[k].axis != Axis::None) continue;
            const Point a = f.source[k];
            const Point b = f.source[k + 1];
            const Point d = Sub(b, a);
            if (std::abs(d.y) < 2 || std::abs(d.x) > slope * std::abs(d.y)) continue;
            const auto horizontal = [&](std::size_t i) -> std::optional<double> {
                if (i > 0 && i - 1 != k && f.segments[i - 1].axis == Axis::X) return f.segments[i - 1].level;
                if (i < f.segments.size() && i != k && f.segments[i].axis == Axis::X) return f.segments[i].level;
                return HorizontalAt(f.source[i], s, fits, options);
            };
            const std::optional<double> top = horizontal(d.y < 0 ? k : k + 1);
            const std::optional<double> foot = horizontal(d.y < 0 ? k + 1 : k);
            if (!top || !foot || *top - *foot < 2) continue;
            const double level = (a.x + b.x) / 2;
            const int x = std::clamp(Round(level), options.box.left, options.box.right);
            std::vector<GridPoint> at = f.at;
            at[k].x = at[k + 1].x = x;
            if (HasRepeats(at)) continue;
            f.at = std::move(at);
            f.segments[k] = {Axis::Y, level};
        }
    }
}

// Inside the box, no point repeated in a row, and not shrunk to a tick.
bool Valid(const StrokeFit& f, double drawnLength, const FitOptions& options) {
    if (HasRepeats(f.at) || !std::all_of(f.at.begin(), f.at.end(), [&](GridPoint p) { return Inside(p, options.box); }))
        return false;
    return !(SingleStep(f.at) && drawnLength >= options.stub);
}

// Where the drawn stroke a, walking from its end back at most `within`,
// first crosses the drawn stroke b: the point, and how far back it lies.
std::optional<std::pair<Point, double>> CrossingNearEnd(const Polyline& a, const Polyline& b, double within) {
    double back = 0;
    for (std::size_t i = a.size() - 1; i > 0 && back <= within; --i) {
        const Point p = a[i];
        const Point q = a[i - 1];
        std::optional<std::pair<Point, double>> found;
        for (std::size_t j = 0; j + 1 < b.size(); ++j) {
            if (!CrossProperly(p, q, b[j], b[j + 1])) continue;
            const double from = Cross(b[j], b[j + 1], p);
            const double t = from / (from - Cross(b[j], b[j + 1], q));
            const Point x{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
            const double at = back + Len(Sub(x, p));
            if (at <= within && (!found || at < found->second)) found = {{x, at}};
        }
        if (found) return found;
        back += Len(Sub(q, p));
    }
    return std::nullopt;
}

// 丿 in a brush's hand often sweeps on through the stroke it meets at its
// foot (亻's into the 口 of 喉); in a Gothic face it stops there. A stroke
// whose last stretch falls to the left, and which the drawing takes
// through another stroke no more than `sweep` before its end, ends on that
// stroke.
void StopFalling(std::vector<StrokeFit>& fits, const Drawing& drawing, const FitOptions& options) {
    for (std::size_t a = 0; a < fits.size(); ++a) {
        const Polyline& line = drawing.simple[a];
        if (line.size() < 2) continue;
        // The direction of the last two units.
        Point from = line.front();
        double back = 0;
        for (std::size_t i = line.size() - 1; i > 0; --i) {
            back += Len(Sub(line[i], line[i - 1]));
            if (back >= 2) {
                from = line[i - 1];
                break;
            }
        }
        if (!FallingLeft(Sub(line.back(), from))) continue;
        std::optional<std::pair<Point, double>> stop;
        std::size_t at = 0;
        for (std::size_t b = 0; b < fits.size(); ++b) {
            if (b == a) continue;
            const auto x = CrossingNearEnd(line, drawing.simple[b], options.sweep);
            if (x && x->second >= 0.3 && (!stop || x->second > stop->second)) stop = x, at = b;
        }
        if (!stop) continue;
        // The grid point on the other stroke's fit nearest to where the
        // drawing crosses it; the fit runs to it from its last point
        // before the crossing.
        const Point x = stop->first;
        const Polyline other = ToPolyline(fits[at].at);
        std::optional<GridPoint> end;
        for (int dy = -1; dy <= 2; ++dy) {
            for (int dx = -1; dx <= 2; ++dx) {
                const GridPoint p{static_cast<int>(std::floor(x.x)) + dx, static_cast<int>(std::floor(x.y)) + dy};
                if (DistanceToPolyline(ToPoint(p), other) > 1e-9) continue;
                if (!end || Len(Sub(ToPoint(p), x)) < Len(Sub(ToPoint(*end), x))) end = p;
            }
        }
        if (!end || Len(Sub(ToPoint(*end), x)) > 1.5) continue;
        StrokeFit cut = fits[a];
        // Points of the fit that lie beyond the crossing go.
        while (cut.at.size() > 2 &&
               Len(Sub(cut.source[cut.at.size() - 2], line.back())) < Len(Sub(x, line.back())) + 0.5) {
            cut.at.pop_back();
            cut.source.pop_back();
            cut.segments.pop_back();
        }
        cut.at.back() = *end;
        cut.source.back() = x;
        const GridPoint before = cut.at[cut.at.size() - 2];
        if (before == *end || !(end->x < before.x && end->y < before.y) || !Valid(cut, drawing.length[a], options))
            continue;
        cut.segments.back() = {};
        fits[a] = std::move(cut);
    }
}

void Join(std::vector<StrokeFit>& fits, const Drawing& drawing, const FitOptions& options) {
    CloseCorners(fits, drawing, options);
    AttachEnds(fits, drawing, options);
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
    double fromLevel;   // where the source lies across the line at `from`
    double toLevel;     // and at `to`
};

std::vector<GridLine> GridLines(const std::vector<StrokeFit>& fits) {
    std::vector<GridLine> lines;
    for (std::size_t s = 0; s < fits.size(); ++s) {
        const StrokeFit& f = fits[s];
        for (std::size_t k = 0; k + 1 < f.at.size(); ++k) {
            const GridPoint a = f.at[k];
            const GridPoint b = f.at[k + 1];
            const Segment& seg = f.segments[k];
            const Point p = f.source[k];
            const Point q = f.source[k + 1];
            if (a.y == b.y && a.x != b.x) {
                const double level = seg.axis == Axis::X ? seg.level : (p.y + q.y) / 2;
                lines.push_back({s, k, Axis::X, a.y, std::min(a.x, b.x), std::max(a.x, b.x), level,
                                 a.x < b.x ? p.y : q.y, a.x < b.x ? q.y : p.y});
            } else if (a.x == b.x && a.y != b.y) {
                const double level = seg.axis == Axis::Y ? seg.level : (p.x + q.x) / 2;
                lines.push_back({s, k, Axis::Y, a.x, std::min(a.y, b.y), std::max(a.y, b.y), level,
                                 a.y < b.y ? p.x : q.x, a.y < b.y ? q.x : p.x});
            }
        }
    }
    return lines;
}

// Two stretches on one grid line that share a length of it although their
// sources lie apart, or that meet end to end there, touching or a step
// apart, so that they read as one line, although their sources lie apart
// where they meet.
bool Merged(const GridLine& a, const GridLine& b, double apart) {
    if (a.axis != b.axis || a.at != b.at || a.stroke == b.stroke) return false;
    const int shared = std::min(a.to, b.to) - std::max(a.from, b.from);
    if (shared >= 1) return std::abs(a.level - b.level) >= apart;
    const GridLine& first = a.from <= b.from ? a : b;
    const GridLine& second = a.from <= b.from ? b : a;
    return shared >= -1 && std::abs(first.toLevel - second.fromLevel) >= apart;
}

// Two stretches on neighbouring grid lines, side by side for a length,
// whose sources lie far enough apart to stand a line further apart.
bool Crowded(const GridLine& a, const GridLine& b, double spread) {
    if (a.axis != b.axis || std::abs(a.at - b.at) != 1 || a.stroke == b.stroke) return false;
    return std::min(a.to, b.to) - std::max(a.from, b.from) >= 1 && std::abs(a.level - b.level) >= spread &&
           (a.at < b.at) == (a.level < b.level);
}

// What is wrong between two strokes: they come within `clear` of each
// other although the drawing keeps them `contact` apart, one runs through
// the other although the drawing stops it short, or they share a length
// although drawn `apart` apart.
bool Clash(const Polyline& a, const Polyline& b, double apart, const FitOptions& options) {
    if (apart >= options.contact) return PolylineDistance(a, b) < options.clear;
    if (apart == 0) return false;
    if (CrossProperly(a, b)) return true;
    if (apart < options.apart) return false;
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = 0; j + 1 < b.size(); ++j)
            if (SharedLength(a[i], a[i + 1], b[j], b[j + 1]) > 0) return true;
    return false;
}

// The fitted strokes as the checks between them take them.
struct Fitted {
    std::vector<GridLine> lines;
    std::vector<Polyline> polylines;

    explicit Fitted(const std::vector<StrokeFit>& fits) : lines(GridLines(fits)) {
        for (const StrokeFit& f : fits) polylines.push_back(ToPolyline(f.at));
    }
};

// Merged lines and clashing strokes weigh far more than crowded lines: a
// move may crowd two lines to part two merged ones, never the other way
// round.
std::size_t Penalty(const Fitted& fitted, const Drawing& drawing, const FitOptions& options) {
    const std::vector<GridLine>& lines = fitted.lines;
    const std::vector<Polyline>& polylines = fitted.polylines;
    std::size_t n = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            n += Merged(lines[i], lines[j], options.apart) ? 1000 : Crowded(lines[i], lines[j], options.spread);
    }
    for (std::size_t i = 0; i < polylines.size(); ++i)
        for (std::size_t j = i + 1; j < polylines.size(); ++j)
            n += Clash(polylines[i], polylines[j], drawing.apart[i][j], options) ? 1000 : 0;
    return n;
}

// A change to one stroke that the search may try.
struct Move {
    std::size_t stroke;
    std::vector<GridPoint> at;
    double cost;  // how much farther from the drawing the stroke moves
};

// Moves one stretch to the neighbouring grid line `to`, when that keeps
// the stretch within a grid step of its source.
void LineMoves(const std::vector<StrokeFit>& fits, const GridLine& line, int to, std::vector<Move>& moves) {
    if (std::abs(to - line.level) > 1) return;
    std::vector<GridPoint> at = fits[line.stroke].at;
    for (const std::size_t i : {line.k, line.k + 1}) (line.axis == Axis::X ? at[i].y : at[i].x) = to;
    moves.push_back({line.stroke, std::move(at), std::abs(to - line.level) - std::abs(line.at - line.level)});
}

// Steps of the points of a stroke, each staying within `reach` of where
// the drawing has it. Points on a horizontal or vertical stretch move with
// the stretch as a line; only its ends may also step along it.
void PointMoves(const StrokeFit& f, std::size_t stroke, double reach, std::vector<Move>& moves) {
    for (std::size_t i = 0; i < f.at.size(); ++i) {
        const auto straight = [&](std::size_t j) { return f.at[j].x == f.at[i].x || f.at[j].y == f.at[i].y; };
        const bool before = i > 0 && straight(i - 1);
        const bool after = i + 1 < f.at.size() && straight(i + 1);
        const bool end = i == 0 || i + 1 == f.at.size();
        if ((before || after) && !end) continue;
        const GridPoint next = f.at[i == 0 ? 1 : i - 1];
        const bool alongX = end && next.y == f.at[i].y;
        const bool alongY = end && next.x == f.at[i].x;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || (alongX && dy != 0) || (alongY && dx != 0)) continue;
                const GridPoint p{f.at[i].x + dx, f.at[i].y + dy};
                const double moved = Len(Sub(ToPoint(p), f.source[i]));
                if (moved > reach) continue;
                std::vector<GridPoint> at = f.at;
                at[i] = p;
                moves.push_back({stroke, std::move(at), moved - Len(Sub(ToPoint(f.at[i]), f.source[i]))});
            }
        }
    }
}

// An end that runs through a stroke it stops short of in the drawing is cut
// back to where it meets that stroke, or a step before, staying within
// `reach` of the drawn end.
void CutBacks(const StrokeFit& f, std::size_t stroke, const Polyline& other, double reach, std::vector<Move>& moves) {
    for (const bool last : {false, true}) {
        const std::size_t e = last ? f.at.size() - 1 : 0;
        const std::size_t n = last ? e - 1 : 1;
        const Point from = ToPoint(f.at[n]);
        const Point to = ToPoint(f.at[e]);
        for (std::size_t j = 0; j + 1 < other.size(); ++j) {
            if (!CrossProperly(from, to, other[j], other[j + 1])) continue;
            const Point d = Sub(to, from);
            const double before = Cross(other[j], other[j + 1], from);
            const double t = before / (before - Cross(other[j], other[j + 1], to));
            const Point x{from.x + d.x * t, from.y + d.y * t};
            for (const double px : {std::floor(x.x), std::ceil(x.x)}) {
                for (const double py : {std::floor(x.y), std::ceil(x.y)}) {
                    const GridPoint p{static_cast<int>(px), static_cast<int>(py)};
                    if (Len(Sub(ToPoint(p), f.source[e])) > reach) continue;
                    std::vector<GridPoint> at = f.at;
                    at[e] = p;
                    const double cost = Len(Sub(ToPoint(p), f.source[e])) - Len(Sub(to, f.source[e]));
                    moves.push_back({stroke, std::move(at), cost});
                }
            }
        }
    }
}

// What one look at the fitted strokes costs: the pairs of strokes, of grid
// lines and of points it compares.
std::size_t Work(const Fitted& fitted) {
    std::size_t points = 0;
    for (const Polyline& line : fitted.polylines) points += line.size();
    const std::size_t strokes = fitted.polylines.size();
    const std::size_t lines = fitted.lines.size();
    return strokes * strokes + lines * lines + points * points;
}

// The most work the search below may do on a drawing, in Work's units. Its
// trials compare every two strokes, lines and points, and a drawing of many
// strokes close together can offer thousands of moves that each fail: 62
// parallel strokes took 0.15 s, and ten times that under the sanitizers.
// KanjiVG's drawings take at most 250,000.
constexpr std::size_t kSearchWork = std::size_t{1} << 20;

// Pulls apart what snapping joined although the drawing keeps it apart:
// stretches put onto one grid line, or end to end on it, or onto
// neighbouring lines although their sources lie as far apart as two;
// strokes that touch, cross or overlap. Each round tries the cheapest of
// the moves that could help first and takes the first that leaves less of
// all that than before, until none does or kSearchWork is spent.
void Separate(std::vector<StrokeFit>& fits, const Drawing& drawing, const FitOptions& options) {
    std::size_t work = 0;
    for (int round = 0; round < 64; ++round) {
        const Fitted now(fits);
        const std::size_t look = Work(now);
        if ((work += look) > kSearchWork) return;
        const std::size_t penalty = Penalty(now, drawing, options);
        if (penalty == 0) return;
        std::vector<Move> moves;
        const std::vector<GridLine>& lines = now.lines;
        const std::vector<Polyline>& polylines = now.polylines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (!Merged(lines[i], lines[j], options.apart) && !Crowded(lines[i], lines[j], options.spread))
                    continue;
                const GridLine& low = lines[i].level < lines[j].level ? lines[i] : lines[j];
                const GridLine& high = lines[i].level < lines[j].level ? lines[j] : lines[i];
                LineMoves(fits, low, low.at - 1, moves);
                LineMoves(fits, high, high.at + 1, moves);
            }
        }
        for (std::size_t i = 0; i < fits.size(); ++i) {
            for (std::size_t j = i + 1; j < fits.size(); ++j) {
                if (!Clash(polylines[i], polylines[j], drawing.apart[i][j], options)) continue;
                for (const auto& [s, other] : {std::pair{i, j}, std::pair{j, i}}) {
                    for (const GridLine& line : lines) {
                        if (line.stroke != s) continue;
                        LineMoves(fits, line, line.at - 1, moves);
                        LineMoves(fits, line, line.at + 1, moves);
                    }
                    PointMoves(fits[s], s, options.reach, moves);
                    CutBacks(fits[s], s, polylines[other], options.reach + 1, moves);
                }
            }
        }
        std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.cost < b.cost; });
        bool moved = false;
        for (const Move& m : moves) {
            if ((work += look) > kSearchWork) return;
            std::vector<StrokeFit> tried = fits;
            tried[m.stroke].at = m.at;
            if (!Valid(tried[m.stroke], drawing.length[m.stroke], options)) continue;
            Join(tried, drawing, options);
            if (Penalty(Fitted(tried), drawing, options) < penalty) {
                fits = std::move(tried);
                moved = true;
                break;
            }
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
        for (const Point p : line) {
            const Point q{box.left + (p.x - options.sourceMin.x) * sx, box.top - (p.y - options.sourceMin.y) * sy};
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
        for (Point& p : line) p = {cx + dx + (p.x - cx) / shrink, cy + dy + (p.y - cy) / shrink};
    return placed;
}

std::vector<GridStroke> FitStrokes(std::span<const Polyline> placed, const FitOptions& options) {
    std::vector<StrokeFit> fits;
    for (const Polyline& line : placed) {
        if (line.empty()) throw std::invalid_argument("a stroke without points");
        fits.push_back(FitOne(line, options));
    }
    const Drawing drawing(placed);
    UprightFrames(fits, options);
    Join(fits, drawing, options);
    StopFalling(fits, drawing, options);
    Separate(fits, drawing, options);
    std::vector<GridStroke> strokes;
    for (StrokeFit& f : fits) {
        DropRepeats(f);
        strokes.push_back(std::move(f.at));
    }
    return strokes;
}

}  // namespace lokvar::fontconv
