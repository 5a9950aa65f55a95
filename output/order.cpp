#include "order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace lokvar::output {
namespace {

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Improvements smaller than this are rounding, not travel.
constexpr double kEpsilonMm = 1e-7;
// Pages up to this many glyphs are improved as one path; larger ones a
// window of this many glyphs of writing order at a time.
constexpr std::size_t kWindow = 500;
// Rounds of 2-opt and Or-opt; each round that changes nothing ends it.
constexpr int kMaxRounds = 40;
// Or-opt moves runs of up to this many glyphs: longer runs find the gaps
// between lines and blocks, at a cost that grows with the length.
constexpr std::size_t kOrLength = 6;

struct Ends {
    Point first;
    Point last;
};

// The open path from a fixed start through some glyphs, as positions into
// `ends`. Going from glyph a to glyph b costs the way from a's last point to
// b's first; -1 is the start.
class PathProblem {
public:
    // Every cost is worked out once: the searches below ask for each many
    // times over.
    PathProblem(const std::vector<Ends>& ends, Point start) : n_(ends.size()), costs_((n_ + 1) * n_) {
        for (std::size_t from = 0; from <= n_; ++from) {
            const Point at = from == 0 ? start : ends[from - 1].last;
            for (std::size_t to = 0; to < n_; ++to) costs_[from * n_ + to] = Distance(at, ends[to].first);
        }
    }

    std::size_t size() const { return n_; }

    double Cost(std::ptrdiff_t from, std::size_t to) const {
        return costs_[static_cast<std::size_t>(from + 1) * n_ + to];
    }

    double Length(const std::vector<std::size_t>& seq) const {
        double total = 0;
        for (std::size_t k = 0; k < seq.size(); ++k) total += Cost(k == 0 ? -1 : Signed(seq[k - 1]), seq[k]);
        return total;
    }

    void Improve(std::vector<std::size_t>& seq) const {
        for (int round = 0; round < kMaxRounds; ++round) {
            const bool turned = TwoOpt(seq);
            const bool moved = OrOpt(seq);
            if (!turned && !moved) break;
        }
    }

private:
    static std::ptrdiff_t Signed(std::size_t i) { return static_cast<std::ptrdiff_t>(i); }

    // Turns runs seq[i..j] round. Inside the run every step now goes the
    // other way, whose cost the prefix sums give at once.
    bool TwoOpt(std::vector<std::size_t>& seq) const {
        const std::size_t m = seq.size();
        if (m < 2) return false;
        std::vector<double> forward(m, 0), backward(m, 0);
        const auto sums = [&] {
            for (std::size_t k = 1; k < m; ++k) {
                forward[k] = forward[k - 1] + Cost(Signed(seq[k - 1]), seq[k]);
                backward[k] = backward[k - 1] + Cost(Signed(seq[k]), seq[k - 1]);
            }
        };
        sums();
        bool improved = false;
        for (std::size_t i = 0; i + 1 < m; ++i) {
            const std::ptrdiff_t before = i == 0 ? -1 : Signed(seq[i - 1]);
            for (std::size_t j = i + 1; j < m; ++j) {
                const bool tail = j + 1 < m;
                const double old = Cost(before, seq[i]) + (tail ? Cost(Signed(seq[j]), seq[j + 1]) : 0) +
                                   (forward[j] - forward[i]);
                const double turned = Cost(before, seq[j]) + (tail ? Cost(Signed(seq[i]), seq[j + 1]) : 0) +
                                      (backward[j] - backward[i]);
                if (turned < old - kEpsilonMm) {
                    std::reverse(seq.begin() + Signed(i), seq.begin() + Signed(j) + 1);
                    sums();
                    improved = true;
                }
            }
        }
        return improved;
    }

    // Moves runs of one to kOrLength glyphs, as they are, to another place.
    bool OrOpt(std::vector<std::size_t>& seq) const {
        const std::size_t m = seq.size();
        bool improved = false;
        for (std::size_t length = 1; length <= kOrLength; ++length) {
            for (std::size_t i = 0; i + length <= m; ++i) {
                const std::size_t e = i + length - 1;
                const std::ptrdiff_t a = i == 0 ? -1 : Signed(seq[i - 1]);
                const bool hasB = e + 1 < m;
                const double gain = Cost(a, seq[i]) + (hasB ? Cost(Signed(seq[e]), seq[e + 1]) - Cost(a, seq[e + 1]) : 0);
                std::optional<std::ptrdiff_t> bestAt;
                double bestAdd = gain - kEpsilonMm;
                // After position p (-1: before the first glyph), away from the run.
                for (std::ptrdiff_t p = -1; p < Signed(m); ++p) {
                    if (p >= Signed(i) - 1 && p <= Signed(e)) continue;
                    const std::ptrdiff_t u = p < 0 ? -1 : Signed(seq[static_cast<std::size_t>(p)]);
                    const std::size_t next = static_cast<std::size_t>(p + 1);
                    const bool hasV = next < m;
                    const double add = Cost(u, seq[i]) +
                                       (hasV ? Cost(Signed(seq[e]), seq[next]) - Cost(u, seq[next]) : 0);
                    if (add < bestAdd) {
                        bestAdd = add;
                        bestAt = p;
                    }
                }
                if (!bestAt) continue;
                std::vector<std::size_t> run(seq.begin() + Signed(i), seq.begin() + Signed(e) + 1);
                seq.erase(seq.begin() + Signed(i), seq.begin() + Signed(e) + 1);
                const std::ptrdiff_t p = *bestAt;
                const std::ptrdiff_t at = p < Signed(i) ? p + 1 : p + 1 - Signed(length);
                seq.insert(seq.begin() + at, run.begin(), run.end());
                improved = true;
            }
        }
        return improved;
    }

    std::size_t n_;
    std::vector<double> costs_;  // row 0 from the start, row k + 1 from glyph k
};

// Positions into `ends`, always on to the nearest first point.
std::vector<std::size_t> Greedy(const std::vector<Ends>& ends, Point start) {
    std::vector<std::size_t> seq;
    std::vector<bool> done(ends.size(), false);
    Point at = start;
    for (std::size_t step = 0; step < ends.size(); ++step) {
        std::size_t best = 0;
        double bestCost = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < ends.size(); ++j) {
            if (done[j]) continue;
            const double c = Distance(at, ends[j].first);
            if (c < bestCost) {
                bestCost = c;
                best = j;
            }
        }
        done[best] = true;
        seq.push_back(best);
        at = ends[best].last;
    }
    return seq;
}

bool Draws(const layout::PlacedGlyph& g) { return !g.polylines.empty(); }

Ends EndsOf(const layout::PlacedGlyph& g) { return {g.polylines.front().front(), g.polylines.back().back()}; }

// `indices` (in writing order) with every other line backwards.
GlyphOrder Serpentine(const std::vector<layout::PlacedGlyph>& glyphs, const GlyphOrder& indices) {
    GlyphOrder out;
    std::size_t line = 0;
    for (std::size_t k = 0; k < indices.size();) {
        std::size_t end = k;
        const layout::PlacedGlyph& g = glyphs[indices[k]];
        while (end < indices.size() && glyphs[indices[end]].block == g.block && glyphs[indices[end]].line == g.line) {
            ++end;
        }
        const auto from = indices.begin() + static_cast<std::ptrdiff_t>(k);
        const auto to = indices.begin() + static_cast<std::ptrdiff_t>(end);
        if (line % 2 == 0) {
            out.insert(out.end(), from, to);
        } else {
            out.insert(out.end(), std::make_reverse_iterator(to), std::make_reverse_iterator(from));
        }
        ++line;
        k = end;
    }
    return out;
}

}  // namespace

GlyphOrder WrittenOrder(const std::vector<layout::PlacedGlyph>& glyphs) {
    GlyphOrder order;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (Draws(glyphs[i])) order.push_back(i);
    }
    return order;
}

GlyphOrder GreedyOrder(const std::vector<layout::PlacedGlyph>& glyphs, Point start) {
    const GlyphOrder written = WrittenOrder(glyphs);
    std::vector<Ends> ends;
    for (const std::size_t i : written) ends.push_back(EndsOf(glyphs[i]));
    GlyphOrder order;
    for (const std::size_t k : Greedy(ends, start)) order.push_back(written[k]);
    return order;
}

GlyphOrder SerpentineOrder(const std::vector<layout::PlacedGlyph>& glyphs) {
    return Serpentine(glyphs, WrittenOrder(glyphs));
}

GlyphOrder OptimisedOrder(const std::vector<layout::PlacedGlyph>& glyphs, Point start) {
    const GlyphOrder written = WrittenOrder(glyphs);
    GlyphOrder order;
    Point at = start;
    // Positions into the window, for the glyphs in it; entries left from
    // earlier windows are never read.
    std::vector<std::size_t> position(glyphs.size());
    for (std::size_t from = 0; from < written.size(); from += kWindow) {
        const GlyphOrder window(written.begin() + static_cast<std::ptrdiff_t>(from),
                                written.begin() + static_cast<std::ptrdiff_t>(std::min(from + kWindow, written.size())));
        std::vector<Ends> ends;
        for (std::size_t k = 0; k < window.size(); ++k) {
            ends.push_back(EndsOf(glyphs[window[k]]));
            position[window[k]] = k;
        }
        const PathProblem problem(ends, at);
        std::vector<std::size_t> inWriting(window.size());
        for (std::size_t k = 0; k < window.size(); ++k) inWriting[k] = k;
        std::vector<std::size_t> serpentine;
        for (const std::size_t i : Serpentine(glyphs, window)) serpentine.push_back(position[i]);

        std::vector<std::size_t> best;
        double bestLength = std::numeric_limits<double>::infinity();
        for (std::vector<std::size_t> candidate : {inWriting, Greedy(ends, at), serpentine}) {
            problem.Improve(candidate);
            const double length = problem.Length(candidate);
            if (length < bestLength) {
                bestLength = length;
                best = std::move(candidate);
            }
        }
        for (const std::size_t k : best) order.push_back(window[k]);
        at = glyphs[order.back()].polylines.back().back();
    }
    return order;
}

double TravelBetween(const std::vector<layout::PlacedGlyph>& glyphs, const GlyphOrder& order, Point start) {
    double total = 0;
    Point at = start;
    for (const std::size_t i : order) {
        total += Distance(at, glyphs[i].polylines.front().front());
        at = glyphs[i].polylines.back().back();
    }
    return total;
}

void ForEachStroke(const std::vector<layout::PlacedGlyph>& glyphs, const GlyphOrder& order, int passes,
                   const std::function<void(const Stroke&)>& visit) {
    std::optional<Point> pen;
    int lastPass = -1;
    for (const std::size_t g : order) {
        for (int pass = 0; pass < passes; ++pass) {
            for (const Polyline& points : glyphs[g].polylines) {
                const bool joined = pen && pass == lastPass && points.front() == *pen;
                visit({&points, g, pass, joined});
                pen = points.back();
                lastPass = pass;
            }
        }
    }
}

PlotStats Measure(const std::vector<layout::PlacedGlyph>& glyphs, const GlyphOrder& order, int passes, Point start) {
    PlotStats stats;
    stats.glyphs = order.size();
    Point pen = start;
    std::optional<std::size_t> glyph;
    ForEachStroke(glyphs, order, passes, [&](const Stroke& s) {
        const Polyline& points = *s.points;
        if (!s.joined) {
            const double travel = Distance(pen, points.front());
            (glyph == s.glyph ? stats.travelInsideMm : stats.travelBetweenMm) += travel;
            ++stats.lifts;
        }
        for (std::size_t k = 1; k < points.size(); ++k) stats.penDownMm += Distance(points[k - 1], points[k]);
        pen = points.back();
        glyph = s.glyph;
    });
    return stats;
}

double EstimatedSeconds(const PlotStats& stats, const Speeds& speeds) {
    return 60 * stats.penDownMm / speeds.feedMmPerMin +
           60 * (stats.travelBetweenMm + stats.travelInsideMm) / speeds.travelMmPerMin +
           static_cast<double>(stats.lifts) * speeds.secondsPerLift;
}

}  // namespace lokvar::output
