// How far fitted strokes lie from the strokes they were made from.
#include "deviation.h"
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace lokvar::fontconv {
namespace {

using namespace geometry;

// Points every `step` along the polyline, both ends included.
Polyline Samples(const Polyline& line, double step) {
    Polyline out{line.front()};
    double carried = 0;  // length walked since the last sample
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a = line[i - 1];
        const Point b = line[i];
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
            const Point d = Sub(line[i], line[i - 1]);
            const double len2 = d.x * d.x + d.y * d.y;
            parts_.push_back({line[i - 1], d, len2 > 0 ? 1 / len2 : 0});
        }
        if (parts_.empty()) parts_.push_back({line[0], {0, 0}, 0});
    }

    double DistanceTo(Point p) const {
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
        Point a;
        Point d;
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
        const Polyline grid = ToPolyline(fitted[s]);
        // Points of the source closer than this to the line through their
        // neighbours change no figure that matters; leaving them out makes
        // the measure several times faster.
        const Polyline source = Simplified(placed[s], 0.002);
        const Segments sourceSegments(source);
        const Segments gridSegments(grid);
        for (const auto& [from, to] : {std::pair{&source, &gridSegments}, std::pair{&grid, &sourceSegments}}) {
            for (const Point p : Samples(*from, kStep)) {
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
Point Nearest(Point p, const Polyline& line) {
    Point best = line[0];
    double bestD = 1e300;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Point a = line[i];
        const Point b = i + 1 < line.size() ? line[i + 1] : line[i];
        const Point d = Sub(b, a);
        const double len2 = d.x * d.x + d.y * d.y;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0) : 0;
        const Point q{a.x + t * d.x, a.y + t * d.y};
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

std::vector<Stretch> Stretches(std::span<const GridStroke> fitted) {
    std::vector<Stretch> stretches;
    for (std::size_t s = 0; s < fitted.size(); ++s) {
        for (std::size_t k = 0; k + 1 < fitted[s].size(); ++k) {
            const GridPoint a = fitted[s][k];
            const GridPoint b = fitted[s][k + 1];
            if (a.y == b.y) stretches.push_back({s, true, a.y, std::min(a.x, b.x), std::max(a.x, b.x)});
            if (a.x == b.x) stretches.push_back({s, false, a.x, std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    }
    return stretches;
}

// Each pair of stretches of two strokes on one grid line, the one that
// starts first as `a`, with how far apart across that line their sources
// lie: the sources' points nearest to the line at alongA and at alongB.
template <class Visit>
void ForPairsOnOneLine(std::span<const Polyline> placed, std::span<const GridStroke> fitted, Visit visit) {
    const std::vector<Stretch> stretches = Stretches(fitted);
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        for (std::size_t j = i + 1; j < stretches.size(); ++j) {
            const Stretch& a = stretches[i].from <= stretches[j].from ? stretches[i] : stretches[j];
            const Stretch& b = stretches[i].from <= stretches[j].from ? stretches[j] : stretches[i];
            if (a.row != b.row || a.at != b.at || a.stroke == b.stroke) continue;
            const auto apart = [&](double alongA, double alongB) {
                const auto on = [&](double along) {
                    return a.row ? Point{along, static_cast<double>(a.at)} : Point{static_cast<double>(a.at), along};
                };
                const Point pa = Nearest(on(alongA), placed[a.stroke]);
                const Point pb = Nearest(on(alongB), placed[b.stroke]);
                return std::abs(a.row ? pa.y - pb.y : pa.x - pb.x);
            };
            visit(a, b, apart);
        }
    }
}

}  // namespace

std::size_t CountMergedLines(std::span<const Polyline> placed, std::span<const GridStroke> fitted, double apart) {
    if (placed.size() != fitted.size()) throw std::invalid_argument("one fitted stroke per source stroke");
    std::size_t merged = 0;
    ForPairsOnOneLine(placed, fitted, [&](const Stretch& a, const Stretch& b, const auto& sourcesApart) {
        const int from = std::max(a.from, b.from);
        const int to = std::min(a.to, b.to);
        if (to - from < 1) return;
        const double mid = (from + to) / 2.0;
        merged += sourcesApart(mid, mid) >= apart;
    });
    return merged;
}

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// From `a` down to `b` (y up), within `degrees` of the vertical.
bool Downward(Point a, Point b, double degrees) {
    const Point d = Sub(b, a);
    return d.y < 0 && std::abs(d.x) <= std::tan(degrees * kDegree) * -d.y;
}

// From `a` right to `b`, within `degrees` of the horizontal.
bool Rightward(Point a, Point b, double degrees) {
    const Point d = Sub(b, a);
    return d.x > 0 && std::abs(d.y) <= std::tan(degrees * kDegree) * d.x;
}

// 丿, drawn longer than a dot.
bool FallsLeft(const Polyline& line) {
    const Point d = Sub(line.back(), line.front());
    return FallingLeft(d) && Len(d) >= 1.5;
}

// The strokes of an enclosure (口), by index: its left side, its top that
// turns down into the right side, and its bottom.
struct BoxStrokes {
    std::size_t left;
    std::size_t top;
    std::size_t corner;  // the top stroke's point where it turns down
    std::size_t bottom;
};

// The corner of a stroke that runs right and then down: its point farthest
// from the chord, and the lowest point after it.
bool TopAndRightSide(const Polyline& line, std::size_t& corner, std::size_t& end) {
    if (line.size() < 3) return false;
    double far = -1;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const double d = DistanceToSegment(line[i], line.front(), line.back());
        if (d > far) far = d, corner = i;
    }
    end = corner;
    for (std::size_t i = corner; i < line.size(); ++i)
        if (line[i].y < line[end].y) end = i;
    const Point c = line[corner];
    return Rightward(line.front(), c, 25) && c.x - line.front().x >= 2 && Downward(c, line[end], 25) &&
           c.y - line[end].y >= 2;
}

std::vector<BoxStrokes> FindBoxes(std::span<const Polyline> placed) {
    std::vector<BoxStrokes> boxes;
    for (std::size_t l = 0; l < placed.size(); ++l) {
        const Polyline& left = placed[l];
        if (!Downward(left.front(), left.back(), 25) || left.front().y - left.back().y < 2 ||
            Bulge(left, 0, left.size() - 1) > 1)
            continue;
        for (std::size_t t = l + 1; t < placed.size(); ++t) {
            const Polyline& top = placed[t];
            std::size_t corner = 0;
            std::size_t end = 0;
            if (Len(Sub(top.front(), left.front())) > 1.5 || !TopAndRightSide(top, corner, end)) continue;
            const Polyline right(top.begin() + static_cast<std::ptrdiff_t>(corner),
                                 top.begin() + static_cast<std::ptrdiff_t>(end) + 1);
            std::optional<std::size_t> bottom;
            for (std::size_t b = t + 1; b < placed.size(); ++b) {
                const Polyline& line = placed[b];
                if (!Rightward(line.front(), line.back(), 25) || line.back().x - line.front().x < 2 ||
                    Bulge(line, 0, line.size() - 1) > 1 || DistanceToPolyline(line.front(), left) > 1.5 ||
                    DistanceToPolyline(line.back(), right) > 1.5)
                    continue;
                const double below = line.front().y - left.back().y;  // how far the left side passes it
                if (below > 3 || below < -1.5) continue;
                if (!bottom || line.front().y < placed[*bottom].front().y) bottom = b;
            }
            if (bottom) {
                boxes.push_back({l, t, corner, *bottom});
                break;
            }
        }
    }
    return boxes;
}


}  // namespace

FitFaults MeasureFaults(std::span<const Polyline> placed, std::span<const GridStroke> fitted) {
    if (placed.size() != fitted.size()) throw std::invalid_argument("one fitted stroke per source stroke");
    for (std::size_t s = 0; s < placed.size(); ++s)
        if (placed[s].empty() || fitted[s].empty()) throw std::invalid_argument("a stroke without points");
    FitFaults faults;
    std::vector<Polyline> fittedLines;
    for (const GridStroke& stroke : fitted) fittedLines.push_back(ToPolyline(stroke));

    for (const BoxStrokes& box : FindBoxes(placed)) {
        ++faults.boxes;
        const GridStroke& left = fitted[box.left];
        const GridStroke& top = fitted[box.top];
        const bool leftLeans = std::any_of(left.begin(), left.end(), [&](GridPoint p) { return p.x != left[0].x; });
        // The fitted corner is the point nearest to the drawn one; the right
        // side is the part after it (a hook at its foot is no lean).
        const Point drawnCorner = placed[box.top][box.corner];
        std::size_t corner = 0;
        for (std::size_t i = 1; i < top.size(); ++i)
            if (Len(Sub(fittedLines[box.top][i], drawnCorner)) < Len(Sub(fittedLines[box.top][corner], drawnCorner)))
                corner = i;
        const bool rightLeans = corner + 1 == top.size() || top[corner + 1].x != top[corner].x;
        int lowest = left.front().y;
        for (const GridPoint p : left) lowest = std::min(lowest, p.y);
        const bool pokes = lowest < fitted[box.bottom].front().y;
        faults.leftLeaning += leftLeans;
        faults.rightLeaning += rightLeans;
        faults.poking += pokes;
        faults.leaning += leftLeans || pokes;
    }

    // Stretches on one grid line that meet end to end, or leave a single
    // step between them, read as one line.
    ForPairsOnOneLine(placed, fitted, [&](const Stretch& a, const Stretch& b, const auto& sourcesApart) {
        const int gap = b.from - a.to;
        if (gap < 0 || gap > 1) return;
        faults.joinedLines += sourcesApart(a.to, b.from) >= 0.5;
    });

    const StrokesApart sources(placed);
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        const GridStroke& f = fitted[i];
        if (SingleStep(f) && Length(placed[i]) >= 1.5) ++faults.stubs;
        for (std::size_t j = i + 1; j < fitted.size(); ++j) {
            const double drawn = sources.apart[i][j];
            if (drawn >= 1 && PolylineDistance(fittedLines[i], fittedLines[j]) < 0.5) {
                ++faults.contacts;
                faults.fallingContacts += FallsLeft(placed[i]) || FallsLeft(placed[j]);
            }
            faults.runIns += drawn > 0 && drawn < 1 && CrossProperly(fittedLines[i], fittedLines[j]);
            double shared = 0;
            for (std::size_t a = 0; a + 1 < fitted[i].size(); ++a)
                for (std::size_t b = 0; b + 1 < fitted[j].size(); ++b)
                    shared += SharedLength(fittedLines[i][a], fittedLines[i][a + 1], fittedLines[j][b],
                                           fittedLines[j][b + 1]);
            faults.overlaps += shared >= 1 && drawn >= 0.5;
        }
    }
    return faults;
}

namespace {

double Apart(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point of `line` nearest to `p`.
Point NearestOn(const Polyline& line, Point p) {
    Point best = line.front();
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a = line[i - 1];
        const Point b = line[i];
        const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        const double along = (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y);
        const double t = len2 > 0 ? std::clamp(along / len2, 0.0, 1.0) : 0;
        const Point q{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        if (Apart(p, q) < Apart(p, best)) best = q;
    }
    return best;
}

// The arc length along `line` of the point nearest to `p`, at `from` or later.
double NearestArc(const GridStroke& line, Point p, double from) {
    double best = std::numeric_limits<double>::max();
    double bestArc = from;
    double arc = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a{static_cast<double>(line[i - 1].x), static_cast<double>(line[i - 1].y)};
        const Point b{static_cast<double>(line[i].x), static_cast<double>(line[i].y)};
        const double len = Apart(a, b);
        if (arc + len < from) {
            arc += len;
            continue;
        }
        double t = len > 0 ? ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (len * len) : 0;
        t = std::clamp(t, len > 0 ? std::max(0.0, (from - arc) / len) : 0.0, 1.0);
        const double d = Apart(p, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        if (d < best) best = d, bestArc = arc + t * len;
        arc += len;
    }
    return bestArc;
}

// Whether the part of `stroke` between arc lengths `from` and `to` lies on
// one row (or column).
bool OnOneLine(const GridStroke& stroke, double from, double to, bool horizontal) {
    std::optional<int> line;
    double arc = 0;
    for (std::size_t i = 1; i < stroke.size(); ++i) {
        const GridPoint a = stroke[i - 1];
        const GridPoint b = stroke[i];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double s0 = std::max(from, arc);
        const double s1 = std::min(to, arc + len);
        if (s1 > s0 || (s1 == s0 && from == to)) {
            const int at = horizontal ? a.y : a.x;
            if ((horizontal ? a.y != b.y : a.x != b.x) || (line && *line != at)) return false;
            line = at;
        }
        arc += len;
    }
    return line.has_value();
}

// Douglas-Peucker over `line`: the indices kept within `tolerance`.
std::vector<std::size_t> KeptPoints(const std::vector<Point>& line, double tolerance) {
    std::vector<char> keep(line.size(), 0);
    if (line.empty()) return {};
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double worst = tolerance;
        std::size_t at = first;
        const Point a = line[first];
        const Point b = line[last];
        const double len = Apart(a, b);
        for (std::size_t i = first + 1; i < last; ++i) {
            const Point p = line[i];
            const double d = len > 0 ? std::abs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / len
                                     : Apart(a, p);
            if (d > worst) worst = d, at = i;
        }
        if (at != first) {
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

}  // namespace

Upright MeasureUpright(std::span<const Polyline> placed, std::span<const GridStroke> fitted, double near) {
    if (placed.size() != fitted.size()) throw std::invalid_argument("one fitted stroke per placed one expected");
    const double slope = std::tan(near * std::numbers::pi / 180);
    Upright u;
    for (std::size_t s = 0; s < placed.size(); ++s) {
        const Polyline& drawn = placed[s];
        const std::vector<std::size_t> kept = KeptPoints(drawn, 0.5);
        double arc = 0;
        for (std::size_t k = 1; k < kept.size(); ++k) {
            const Point a = drawn[kept[k - 1]];
            const Point b = drawn[kept[k]];
            const double dx = std::abs(b.x - a.x);
            const double dy = std::abs(b.y - a.y);
            const double s0 = NearestArc(fitted[s], a, arc);
            const double s1 = NearestArc(fitted[s], b, s0);
            arc = s0;
            if (Apart(a, b) < 2) continue;
            const bool horizontal = dy <= dx * slope;
            if (!horizontal && dx > dy * slope) continue;
            // The fit turns its corners up to a unit from where the drawing
            // does; the rest of the piece shows whether it stands upright.
            const double trim = std::min(1.0, (s1 - s0) / 2);
            const bool exact = OnOneLine(fitted[s], s0 + trim, s1 - trim, horizontal);
            (horizontal ? u.horizontal : u.vertical) += 1;
            (horizontal ? u.exactHorizontal : u.exactVertical) += exact;
        }
    }
    // Horizontal segments of the fit, compared where they share a row: in
    // the middle of the length they share, or where they meet end to end.
    struct Row {
        std::size_t stroke;
        int y, from, to;
    };
    std::vector<Row> rows;
    for (std::size_t s = 0; s < fitted.size(); ++s)
        for (std::size_t i = 1; i < fitted[s].size(); ++i)
            if (fitted[s][i].y == fitted[s][i - 1].y && fitted[s][i].x != fitted[s][i - 1].x)
                rows.push_back({s, fitted[s][i].y, std::min(fitted[s][i].x, fitted[s][i - 1].x),
                                std::max(fitted[s][i].x, fitted[s][i - 1].x)});
    const auto drawnY = [&](std::size_t stroke, double x, int y) {
        return NearestOn(placed[stroke], {x, static_cast<double>(y)}).y;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            const Row& a = rows[i].from <= rows[j].from ? rows[i] : rows[j];
            const Row& b = rows[i].from <= rows[j].from ? rows[j] : rows[i];
            if (a.y != b.y || a.stroke == b.stroke) continue;
            const int shared = std::min(a.to, b.to) - b.from;
            if (shared < -1) continue;
            const double at = (b.from + std::min(a.to, b.to)) / 2.0;
            const double apart = shared >= 1 ? std::abs(drawnY(a.stroke, at, a.y) - drawnY(b.stroke, at, a.y))
                                             : std::abs(drawnY(a.stroke, a.to, a.y) - drawnY(b.stroke, b.from, a.y));
            u.joined += apart >= 0.5;
        }
    }
    return u;
}

}  // namespace lokvar::fontconv
