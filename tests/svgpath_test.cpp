// SVG path data: the grammar, where reading stops on a mistake, and how
// close the flattened polylines stay to the curves.
#include "geometry.h"
#include "svgpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using lokvar::fontconv::FlattenPath;
using lokvar::fontconv::ParsePath;
using lokvar::fontconv::PathError;
using lokvar::fontconv::PathSegment;
using lokvar::fontconv::Polyline;
using lokvar::fontconv::SegmentKind;
using lokvar::fontconv::Subpath;
using lokvar::fontconv::Point;
using lokvar::fontconv::geometry::DistanceToPolyline;

using Points = std::vector<std::vector<std::pair<double, double>>>;

Points AsPoints(const std::vector<Polyline>& lines) {
    Points out;
    for (const Polyline& line : lines) {
        out.emplace_back();
        for (const Point p : line) out.back().emplace_back(p.x, p.y);
    }
    return out;
}

std::string Describe(const std::vector<Subpath>& path) {
    std::string s;
    const auto num = [](double v) { return std::to_string(v); };
    const auto pt = [&](Point p) { return num(p.x) + "," + num(p.y) + " "; };
    for (const Subpath& sub : path) {
        s += "M" + pt(sub.start);
        for (const PathSegment& seg : sub.segments) {
            s += "LQCA"[static_cast<int>(seg.kind)];
            if (seg.kind == SegmentKind::Quadratic || seg.kind == SegmentKind::Cubic) s += pt(seg.c1);
            if (seg.kind == SegmentKind::Cubic) s += pt(seg.c2);
            if (seg.kind == SegmentKind::Arc)
                s += num(seg.rx) + " " + num(seg.ry) + " " + num(seg.rotation) + " " + "01"[seg.largeArc] +
                     "01"[seg.sweep] + " ";
            s += pt(seg.end);
        }
        if (sub.closed) s += "Z ";
    }
    return s;
}

TEST(SvgPath, ReadsLinesInEveryNotation) {
    const struct {
        const char* data;
        Points want;
    } cases[] = {
        {"M1 2L3 4", {{{1, 2}, {3, 4}}}},
        {"m1 2l3 4", {{{1, 2}, {4, 6}}}},
        {"M1 2 3 4 5 6", {{{1, 2}, {3, 4}, {5, 6}}}},
        {"m1 1 2 2", {{{1, 1}, {3, 3}}}},
        {"M1 1H5V7h-2v-3", {{{1, 1}, {5, 1}, {5, 7}, {3, 7}, {3, 4}}}},
        {"M0 0h1 1 1", {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}},
        {"M1.5.5L-1-2", {{{1.5, 0.5}, {-1, -2}}}},
        {"M1e1-1E-1L+.5,2.", {{{10, -0.1}, {0.5, 2}}}},
        {" \t\r\nM 1 , 2 \n L\t3,4 ", {{{1, 2}, {3, 4}}}},
        {"M1 1L5 1L5 5Z", {{{1, 1}, {5, 1}, {5, 5}, {1, 1}}}},
        {"M1 1L5 1ZL3 3", {{{1, 1}, {5, 1}, {1, 1}}, {{1, 1}, {3, 3}}}},
        {"M0 0l1 0zm2 2l1 0", {{{0, 0}, {1, 0}, {0, 0}}, {{2, 2}, {3, 2}}}},
        {"M0 0L1 1M5 5L6 6", {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}}},
        {"M0 0L0 0L2 0L2 0", {{{0, 0}, {2, 0}}}},
        {"M3 3", {{{3, 3}}}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(AsPoints(FlattenPath(c.data, 0.1)), c.want) << c.data;
}

TEST(SvgPath, ShorthandsMeanTheirLongForms) {
    const struct {
        const char* shorthand;
        const char* longhand;
    } cases[] = {
        {"m10 10c0 10 10 10 10 0", "M10 10C10 20 20 20 20 10"},
        {"M0 0C0 10 10 10 10 0S20-10 20 0", "M0 0C0 10 10 10 10 0C10-10 20-10 20 0"},
        {"M0 0C0 10 10 10 10 0s10-10 10 0", "M0 0C0 10 10 10 10 0C10-10 20-10 20 0"},
        {"M0 0S10 10 20 0", "M0 0C0 0 10 10 20 0"},
        {"M0 0L5 5S10 10 20 0", "M0 0L5 5C5 5 10 10 20 0"},
        {"M0 0Q5 10 10 0T20 0", "M0 0Q5 10 10 0Q15-10 20 0"},
        {"M0 0Q5 10 10 0t10 0t10 0", "M0 0Q5 10 10 0Q15-10 20 0Q25 10 30 0"},
        {"M0 0T20 0", "M0 0Q0 0 20 0"},
        {"M0 0C0 10 10 10 10 0T20 0", "M0 0C0 10 10 10 10 0Q10 0 20 0"},
        {"M0 0c1 1 2 2 3 3 4 4 5 5 6 6", "M0 0C1 1 2 2 3 3C7 7 8 8 9 9"},
        {"M0 0a10 10 0 1120 0", "M0 0A10 10 0 1 1 20 0"},
        {"M0 0a10,10,0,0,1,20,0 10 10 0 0 1 20 0", "M0 0A10 10 0 0 1 20 0A10 10 0 0 1 40 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(ParsePath(c.shorthand)), Describe(ParsePath(c.longhand))) << c.shorthand;
}

TEST(SvgPath, SaysWhereItStoppedReading) {
    const struct {
        const char* data;
        std::size_t offset;
        const char* says;
    } cases[] = {
        {"L1 2", 0, "starts with a move"},
        {"  5", 2, "starts with a move"},
        {"M1", 2, "expected a number"},
        {"M1 2 L", 6, "expected a number"},
        {"M1,,2", 3, "expected a number"},
        {"M1 2 L3 4,", 10, "expected a number"},
        {"M1 2X3", 4, "unknown command 'X'"},
        {"M1 2Z3 4", 5, "unknown command '3'"},
        {"M1 2e", 4, "unknown command 'e'"},
        {"M1e 2", 2, "expected a number"},
        {"M-.e1", 1, "expected a number"},
        {"M0 0A1 1 0 2 1 5 5", 11, "arc flag"},
        {"M0 0A1 1 0 1", 12, "arc flag"},
        {"M1e999 0", 1, "out of range"},
        {"M1e308 0l1e308 0", 16, "out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        try {
            ParsePath(c.data);
            ADD_FAILURE() << "no error";
        } catch (const PathError& e) {
            EXPECT_EQ(e.offset(), c.offset);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("at byte " + std::to_string(c.offset)), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(FlattenPath("M0 0L1 1", 0), std::invalid_argument);
    EXPECT_THROW(FlattenPath("M0 0L1 1", std::nan("")), std::invalid_argument);
}

// The analytic curve sampled densely never strays farther than the
// tolerance from the polyline, which starts and ends on the curve's ends.
TEST(SvgPath, FlattenedCurvesStayWithinTheTolerance) {
    using Curve = std::function<Point(double)>;
    const auto circle = [](Point c, double r, double from, double to) {
        return [=](double t) {
            const double a = from + (to - from) * t;
            return Point{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        };
    };
    constexpr double pi = std::numbers::pi;
    const struct {
        const char* data;
        Curve curve;
    } cases[] = {
        {"M0 0C0 40 40 40 40 0",
         [](double t) {
             const double u = 1 - t;
             return Point{3 * u * t * t * 40 + t * t * t * 40, 3 * u * u * t * 40 + 3 * u * t * t * 40};
         }},
        {"M0 0Q20 40 40 0", [](double t) { return Point{40 * t, 2 * (1 - t) * t * 40}; }},
        // Sweep 1 runs through increasing angles: through y = -10 here.
        {"M0 0A10 10 0 0 1 20 0", circle({10, 0}, 10, pi, 2 * pi)},
        {"M0 0A10 10 0 0 0 20 0", circle({10, 0}, 10, pi, 0)},
        {"M0 0A-10 -10 0 0 1 20 0", circle({10, 0}, 10, pi, 2 * pi)},
        // Radii too small to reach: scaled up to the half circle.
        {"M0 0A1 1 0 0 1 20 0", circle({10, 0}, 10, pi, 2 * pi)},
        // The large one of the four arcs through both points.
        {"M10 0A10 10 0 1 1 0 10", circle({10, 10}, 10, -0.5 * pi, pi)},
        {"M10 0A10 10 0 0 1 0 10", circle({0, 0}, 10, 0, 0.5 * pi)},
        {"M10 0A10 10 0 1 0 0 10", circle({0, 0}, 10, 0, -1.5 * pi)},
        // An ellipse turned a quarter: its long axis upright.
        {"M0 0A20 10 90 0 1 0 40", [](double t) { return Point{10 * std::sin(pi * t), 20 - 20 * std::cos(pi * t)}; }},
        {"M0 0A0 5 0 0 1 20 0", [](double t) { return Point{20 * t, 0}; }},
    };
    for (const double tolerance : {1.0, 0.1, 0.01}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.data) + " within " + std::to_string(tolerance));
            const std::vector<Polyline> lines = FlattenPath(c.data, tolerance);
            ASSERT_EQ(lines.size(), 1u);
            const Polyline& line = lines[0];
            ASSERT_GE(line.size(), 2u);
            const Point first = c.curve(0);
            const Point last = c.curve(1);
            EXPECT_NEAR(line.front().x, first.x, 1e-9);
            EXPECT_NEAR(line.front().y, first.y, 1e-9);
            EXPECT_NEAR(line.back().x, last.x, 1e-9);
            EXPECT_NEAR(line.back().y, last.y, 1e-9);
            double worst = 0;
            for (int i = 0; i <= 2000; ++i) worst = std::max(worst, DistanceToPolyline(c.curve(i / 2000.0), line));
            EXPECT_LE(worst, tolerance);
            // Points on the polyline lie on the curve too, not merely near it.
            for (const Point p : line) {
                double nearest = 1e9;
                for (int i = 0; i <= 4000; ++i) {
                    const Point q = c.curve(i / 4000.0);
                    nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
                }
                EXPECT_LE(nearest, 0.05);
            }
        }
    }
    // A finer tolerance takes more pieces, a coarse one few.
    EXPECT_LT(FlattenPath("M0 0C0 40 40 40 40 0", 1)[0].size(), 12u);
    EXPECT_GT(FlattenPath("M0 0C0 40 40 40 40 0", 0.01)[0].size(), 40u);
}

// A budget of points refuses a path exactly when flattening it would make
// more: what the unlimited flattening makes passes, one point less throws,
// and repeated points count though they are dropped.
TEST(SvgPath, PointBudgetRefusesExactlyThePathsBeyondIt) {
    const struct {
        const char* data;
        double tolerance;
        std::size_t dropped;  // repeated points, counted yet not kept
    } cases[] = {
        {"M0 0L1 1L1 1ZM5 5", 1, 1},               // two starts, three segments, one of them back to (0, 0)
        {"M0 0Q50 100 100 0", 0.01, 0},            // a curve cut into many pieces
        {"M0 0A10 10 0 0 1 20 0L20 5", 0.01, 0},   // an arc and a line
        {"M0 0C0 40 40 40 40 0M1 1A5 5 0 0 1 1 1", 0.1, 1},  // an arc going nowhere counts its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const std::vector<Polyline> all = FlattenPath(c.data, c.tolerance);
        std::size_t made = c.dropped;
        for (const Polyline& line : all) made += line.size();
        ASSERT_GT(made, 3u);
        EXPECT_EQ(AsPoints(FlattenPath(c.data, c.tolerance, made)), AsPoints(all));
        EXPECT_THROW(FlattenPath(c.data, c.tolerance, made - 1), std::length_error);
    }
    // Reading alone counts a point for each start and segment, before any
    // curve is cut, so that data too long for the budget takes no memory.
    EXPECT_EQ(ParsePath("M0 0L1 1L1 1ZM5 5", 5).size(), 2u);
    EXPECT_THROW(ParsePath("M0 0L1 1L1 1ZM5 5", 4), std::length_error);
    std::string hostile = "M0 0";
    for (int i = 0; i < 100000; ++i) hostile += "q9 9 9 0";
    EXPECT_THROW(FlattenPath(hostile, 1e-9, 20000), std::length_error);
    EXPECT_THROW(ParsePath(hostile, 20000), std::length_error);
}

}  // namespace
