// KanjiVG drawings read stroke by stroke, strokes placed on the grid and
// fitted onto its points, the measures of how well they fit, and other
// tools' fonts fitted into the cells.
#include "deviation.h"
#include "fit.h"
#include "import.h"
#include "kanjivg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using lokvar::Code;
using lokvar::GridPoint;
using lokvar::GridStroke;
using namespace lokvar::fontconv;

using Strokes = std::vector<Polyline>;

Polyline Line(std::initializer_list<Point> points) { return Polyline(points); }

// A stroke sampled finely, as the reader hands it over.
Polyline Dense(Point a, Point b, int pieces = 20) {
    Polyline line;
    for (int i = 0; i <= pieces; ++i)
        line.push_back({a.x + (b.x - a.x) * i / pieces, a.y + (b.y - a.y) * i / pieces});
    return line;
}

Polyline Arc(Point centre, double r, double from, double to, int pieces = 40) {
    Polyline line;
    for (int i = 0; i <= pieces; ++i) {
        const double a = from + (to - from) * i / pieces;
        line.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return line;
}

double Length(const GridStroke& s) {
    double len = 0;
    for (std::size_t i = 1; i < s.size(); ++i) len += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
    return len;
}

// ---------------------------------------------------------------------------
// KanjiVG files

TEST(KanjiVG, OneStrokePerPathInDocumentOrder) {
    const std::string svg = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="109" height="109" viewBox="0 0 109 109">
<g id="kvg:StrokePaths"><g>
<path id="kvg:04e8c-s1" d="M30,30 L80,30"/>
</g>
<path id="kvg:04e8c-s2" d="m20,80c10,0 50,0 70,0"/></g>
<g id="kvg:StrokeNumbers"><text transform="matrix(1 0 0 1 25 25)">1</text></g>
</svg>)svg";
    const std::vector<Polyline> strokes = ReadKanjiVG(svg, 0.1);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].size(), 2u);
    EXPECT_DOUBLE_EQ(strokes[0].front().x, 30);
    EXPECT_DOUBLE_EQ(strokes[0].back().x, 80);
    EXPECT_DOUBLE_EQ(strokes[1].front().x, 20);
    EXPECT_DOUBLE_EQ(strokes[1].back().x, 90);
    EXPECT_DOUBLE_EQ(strokes[1].back().y, 80);
}

TEST(KanjiVG, RejectsWhatIsNoKanjiDrawing) {
    const struct {
        const char* what;
        const char* svg;
        const char* says;
    } cases[] = {
        {"path data that breaks off", R"(<svg><path id="kvg:s1" d="M1,1L2"/></svg>)", "kvg:s1: expected a number at byte 6"},
        {"a stroke of two subpaths", R"(<svg><path id="s2" d="M1,1L2,2M5,5L6,6"/></svg>)", "s2: a stroke is one subpath"},
        {"a stroke without data", R"(<svg><path d="M1 1L2 2"/><path d=""/></svg>)", "stroke 2: no path data"},
        {"XML that breaks off", R"(<svg><path d="M1,1L2,2"></svg>)", "XML"},
        {"another kind of document", R"(<html><path d="M1,1L2,2"/></html>)", "not an SVG drawing"},
        {"nothing", "", "XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadKanjiVG(c.svg, 0.1);
            ADD_FAILURE() << "no error";
        } catch (const KanjiError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// An element's attributes are counted in the text the XML reader reads, in
// whatever encoding the document has: in ISO-2022-JP a byte that is a quote
// in ASCII may be half of a kanji, and it must not hide the attributes
// after it. Up to the limit each document reads, its text decoded.
TEST(KanjiVG, CountsAttributesInTheTextTheReaderReads) {
    const auto attributes = [](int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += " a" + std::to_string(i) + "=''";
        return all;
    };
    const auto utf16 = [](const std::string& ascii) {
        std::string wide = "\xFF\xFE";
        for (const char c : ascii) wide += std::string{c, '\0'};
        return wide;
    };
    // 、 is ESC $ B 0x21 0x22 ESC ( B: its second byte is a quote in ASCII.
    const std::string jis =
        "<?xml version='1.0' encoding='ISO-2022-JP'?>\n<svg><path id='\x1b$B!\"\x1b(B' d='M1,1L2'";
    const std::string refused = "an element has more than 256 attributes, the limit";
    const struct {
        const char* what;
        std::string svg;
        std::string says;  // empty: one stroke is read
    } cases[] = {
        {"UTF-8", "<svg><path d='M1,1L2,2'" + attributes(255) + "/></svg>", ""},
        {"UTF-8, one too many", "<svg><path d='M1,1L2,2'" + attributes(256) + "/></svg>",
         refused + " (fonts need a few dozen at most) (line 1)"},
        {"ISO-2022-JP", jis + attributes(254) + "/></svg>", "\u3001: expected a number"},
        {"ISO-2022-JP, one too many", jis + attributes(255) + "/></svg>",
         refused + " (fonts need a few dozen at most) (line 2)"},
        {"UTF-16", utf16("<svg>\n<path d='M1,1L2,2'" + attributes(255) + "/></svg>"), ""},
        {"UTF-16, one too many", utf16("<svg>\n<path d='M1,1L2,2'" + attributes(256) + "/></svg>"), refused},
        {"an unknown encoding", "<?xml version='1.0' encoding='x-none'?><svg/>", "encoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const std::vector<Polyline> strokes = ReadKanjiVG(c.svg, 0.1);
            EXPECT_EQ(c.says, "");
            EXPECT_EQ(strokes.size(), 1u);
        } catch (const KanjiError& e) {
            EXPECT_NE(c.says, "");
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------------------
// Placing on the grid

TEST(PlaceOnGrid, MapsTheSourceSquareOntoTheBoxAndPullsStraysIn) {
    // The corners of the square land on the box's corners, y turned upward.
    const std::vector<Polyline> corners = PlaceOnGrid(Strokes{Line({{9, 9}, {100, 100}})});
    EXPECT_NEAR(corners[0][0].x, 2, 1e-9);
    EXPECT_NEAR(corners[0][0].y, 28, 1e-9);
    EXPECT_NEAR(corners[0][1].x, 27, 1e-9);
    EXPECT_NEAR(corners[0][1].y, 3, 1e-9);

    // Reaching out on the left only: moved in, not shrunk.
    const std::vector<Polyline> left = PlaceOnGrid(Strokes{Line({{5, 50}, {60, 50}})});
    EXPECT_NEAR(left[0][0].x, 2, 1e-9);
    EXPECT_NEAR(left[0][1].x - left[0][0].x, 55 * 25.0 / 91, 1e-9);

    // Wider than the box: shrunk to fit, proportions kept.
    const std::vector<Polyline> wide = PlaceOnGrid(Strokes{Line({{0, 40}, {109, 60}})});
    EXPECT_NEAR(wide[0][0].x, 2, 1e-9);
    EXPECT_NEAR(wide[0][1].x, 27, 1e-9);
    EXPECT_NEAR(wide[0][0].y - wide[0][1].y, 20 * 25.0 / 109, 1e-9);
}

// ---------------------------------------------------------------------------
// Fitting

TEST(FitStrokes, EveryStrokeStaysOnePolylineInOrderInsideTheBox) {
    const std::vector<Polyline> drawing = {
        Dense({3, 20}, {26, 21}),                  // a long horizontal
        Arc({14, 14}, 8, 3.0, 5.5),                // a curve
        Line({{14.2, 25.1}}),                      // a single point
        Line({{20.1, 9.1}, {20.3, 8.9}}),          // a dot shorter than a grid step
        Dense({-3, 5}, {40, 6}),                   // beyond the box
        Line({{6, 26}, {6, 6}, {4.5, 7.5}}),       // a vertical with a hook
        Line({{10, 10}, {10.1, 10.1}, {10, 10}}),  // a stroke that goes nowhere
    };
    const std::vector<GridStroke> fitted = FitStrokes(drawing);
    ASSERT_EQ(fitted.size(), drawing.size());
    for (std::size_t s = 0; s < fitted.size(); ++s) {
        SCOPED_TRACE("stroke " + std::to_string(s));
        const GridStroke& stroke = fitted[s];
        ASSERT_GE(stroke.size(), 2u);
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            EXPECT_GE(stroke[i].x, 2);
            EXPECT_LE(stroke[i].x, 27);
            EXPECT_GE(stroke[i].y, 3);
            EXPECT_LE(stroke[i].y, 28);
            if (i > 0) {
                EXPECT_FALSE(stroke[i] == stroke[i - 1]) << "point repeated";
            }
        }
        // Where each stroke starts tells the order: near its own source.
        const Point from = drawing[s].front();
        EXPECT_LE(std::hypot(std::clamp(from.x, 2.0, 27.0) - stroke[0].x, std::clamp(from.y, 3.0, 28.0) - stroke[0].y), 1.5);
    }
    // The hook survives; the dots are one grid step.
    EXPECT_EQ(fitted[5].size(), 3u);
    EXPECT_NEAR(Length(fitted[2]), 1, 0.5);
    EXPECT_NEAR(Length(fitted[3]), 1.5, 0.1);
    EXPECT_EQ(fitted[3][1].x - fitted[3][0].x, 1) << "the dot points the way it was drawn";
    EXPECT_EQ(fitted[3][1].y - fitted[3][0].y, -1);
    EXPECT_THROW(FitStrokes(std::vector<Polyline>{{}}), std::invalid_argument);
}

TEST(FitStrokes, StrokesAlongAnAxisStayExactlyOnOneGridLine) {
    const struct {
        const char* what;
        Polyline stroke;
        bool horizontal;  // else vertical
        int at;
    } cases[] = {
        {"horizontal between rows", Dense({3.2, 12.4}, {25.7, 12.4}), true, 12},
        {"rising by a row and a half, as brushes draw them", Dense({3, 12.2}, {26, 13.7}), true, 13},
        {"vertical", Dense({9.6, 26}, {9.6, 4.3}), false, 10},
        {"vertical leaning a little", Dense({9.2, 26}, {10.4, 4}), false, 10},
        {"horizontal with a bend at its start", Line({{3, 13}, {3.5, 12.6}, {4, 12.4}, {25, 12.4}}), true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GridStroke fitted = FitStrokes(Strokes{c.stroke})[0];
        ASSERT_EQ(fitted.size(), 2u);
        for (const GridPoint p : fitted) EXPECT_EQ(c.horizontal ? p.y : p.x, c.at);
    }
    // A steep diagonal and a curve keep their slant and bend.
    const GridStroke diagonal = FitStrokes(Strokes{Dense({4, 25}, {24, 5})})[0];
    EXPECT_EQ(diagonal, (GridStroke{{4, 25}, {24, 5}}));
    const GridStroke curve = FitStrokes(Strokes{Arc({15, 15}, 10, 3.3, 6.1)})[0];
    EXPECT_GE(curve.size(), 4u);
}

TEST(FitStrokes, ParallelStrokesApartInTheDrawingStayOnSeparateLines) {
    // Three horizontals closer than a grid step round onto two rows; the
    // grid has room to keep all three, in their order.
    const std::vector<Polyline> rows = {Dense({5, 10.0}, {20, 10.0}), Dense({5, 10.6}, {20, 10.6}),
                                        Dense({5, 11.2}, {20, 11.2})};
    const std::vector<GridStroke> fitted = FitStrokes(rows);
    EXPECT_LT(fitted[0][0].y, fitted[1][0].y);
    EXPECT_LT(fitted[1][0].y, fitted[2][0].y);
    EXPECT_EQ(CountMergedLines(rows, fitted), 0u);

    // The same for verticals, one of them part of a bent stroke.
    const std::vector<Polyline> columns = {Line({{8.2, 25}, {8.2, 6}, {20, 6}}), Dense({8.8, 24}, {8.8, 7}),
                                           Dense({9.4, 24}, {9.4, 7})};
    const std::vector<GridStroke> apart = FitStrokes(columns);
    EXPECT_LT(apart[0][0].x, apart[1][0].x);
    EXPECT_LT(apart[1][0].x, apart[2][0].x);
    EXPECT_EQ(apart[0][1].y, 6) << "the bent stroke's corner stays where it was";

    // Strokes on one line in the drawing may share it.
    const std::vector<Polyline> touching = {Dense({5, 10.2}, {15, 10.2}), Dense({12, 10.3}, {25, 10.3})};
    const std::vector<GridStroke> shared = FitStrokes(touching);
    EXPECT_EQ(shared[0][0].y, 10);
    EXPECT_EQ(shared[1][0].y, 10);

    // At the edge of the box there is room on one side only.
    const std::vector<Polyline> edge = {Dense({5, 28.6}, {20, 28.6}), Dense({5, 27.9}, {20, 27.9})};
    const std::vector<GridStroke> inside = FitStrokes(edge);
    EXPECT_EQ(inside[0][0].y, 28);
    EXPECT_EQ(inside[1][0].y, 27);
}

// The upright hand of a Gothic face, fitted from a brush's drawing.
// Strokes packed closer than the grid can part them offer the search for a
// better fit thousands of moves that each fail; its work is bounded, and
// the fit stays whole. Unbounded, this drawing of 64 strokes (1.7 KB as a
// KanjiVG file) took 0.9 s, and ten times as long under the sanitizers.
TEST(FitStrokes, StrokesPackedTooCloseToPartFitQuickly) {
    std::vector<Polyline> drawing;
    for (int i = 0; i < 61; ++i) drawing.push_back(Line({{9, 9 + 0.7 * i}, {100, 9 + 0.7 * i}}));
    drawing.push_back(Line({{9, 53.8}, {600, 53.8}}));  // far beyond the box: the drawing shrinks
    drawing.push_back(Line({{9, 90}, {90, 10}, {93, 14}, {96, 10}, {99, 14}}));
    drawing.push_back(Line({{10, 46}, {12, 10}, {15, 14}, {18, 10}, {21, 14}, {24, 100}, {100, 100}}));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<GridStroke> fitted = FitStrokes(PlaceOnGrid(drawing));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.4);
    ASSERT_EQ(fitted.size(), drawing.size());
    for (const GridStroke& stroke : fitted) {
        ASSERT_GE(stroke.size(), 2u);
        for (const GridPoint p : stroke) {
            EXPECT_TRUE(p.x >= 2 && p.x <= 27 && p.y >= 3 && p.y <= 28) << p.x << "," << p.y;
        }
    }
}

TEST(FitStrokes, StrokesMeetAndPartAsAGothicFaceHasThem) {
    const auto columns = [](const GridStroke& s) {
        std::set<int> x;
        for (const GridPoint p : s) x.insert(p.x);
        return x.size();
    };
    const auto lowest = [](const GridStroke& s) {
        int y = s[0].y;
        for (const GridPoint p : s) y = std::min(y, p.y);
        return y;
    };

    // 口 with sides leaning 11 degrees, the left one passing the bottom.
    const std::vector<GridStroke> box = FitStrokes(Strokes{
        Dense({6, 20}, {8.2, 9}), Line({{6.3, 20.2}, {21, 20.6}, {19, 10.2}}), Dense({8.4, 10.1}, {20, 10.3})});
    const GridStroke& left = box[0];
    const GridStroke& top = box[1];
    const GridStroke& bottom = box[2];
    EXPECT_EQ(columns(left), 1u) << "the left side stands upright";
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[1].x, top[2].x) << "so does the right side";
    EXPECT_EQ(lowest(left), bottom[0].y) << "the left side stops at the bottom";
    EXPECT_EQ(top[0], left[0]) << "closed top left corner";
    EXPECT_EQ(bottom.front(), left.back()) << "closed bottom left corner";
    EXPECT_EQ(bottom.back(), top.back()) << "closed bottom right corner";

    // 木's and 甘's horizontals in 柑 meet end to end, a row and a half
    // apart where they meet: they do not join into one line.
    const std::vector<GridStroke> rows =
        FitStrokes(Strokes{Dense({3, 20}, {11.8, 20.9}), Dense({11.9, 19.4}, {26.4, 20.2})});
    EXPECT_NE(rows[0].back().y, rows[1].front().y);

    // 女's 丿 crosses the horizontal near both their ends: no corner.
    const std::vector<GridStroke> woman = FitStrokes(
        Strokes{Line({{10.8, 20.2}, {10.6, 17.2}, {9.8, 14.5}, {4.5, 6.5}}), Dense({2.7, 16.9}, {12, 18.5})});
    EXPECT_GE(woman[0].front().y - woman[1].front().y, 2) << "the 丿 starts above the horizontal";
    EXPECT_GT(woman[1].back().x, woman[0].front().x) << "the horizontal runs on past it";

    // 隹's left side has a foot below its bottom horizontal, which is no
    // box's: it runs on past the right side.
    const std::vector<GridStroke> bird = FitStrokes(Strokes{Dense({12.5, 15}, {12.5, 3.1}), Dense({18.8, 15}, {18.8, 5.9}),
                                                            Dense({12.8, 5.4}, {26.5, 6.2})});
    EXPECT_LT(lowest(bird[0]), bird[2].front().y);

    // 亻's 丿 swept through the side of the 口 beside it (喉) stops there.
    const std::vector<GridStroke> swept = FitStrokes(Strokes{Dense({10, 4}, {10, 20}), Dense({16, 20}, {8.6, 11})});
    EXPECT_EQ(swept[1].back().x, 10);
    for (const GridPoint p : swept[1]) EXPECT_GE(p.x, 10);

    // A dot two units long (隹's in 奪) is not shrunk to a tick.
    const GridStroke dot = FitStrokes(Strokes{Dense({15.3, 21.4}, {14.5, 19.5})})[0];
    EXPECT_GT(Length(dot), 1.2);
}

// ---------------------------------------------------------------------------
// Measures

TEST(MeasureDeviation, MeanAndFarthestDistanceBothWays) {
    // A quarter of a unit off along its whole length.
    const Deviation flat = MeasureDeviation(Strokes{Dense({2, 10.25}, {12, 10.25})},
                                            std::vector<GridStroke>{{{2, 10}, {12, 10}}});
    EXPECT_NEAR(flat.mean, 0.25, 1e-9);
    EXPECT_NEAR(flat.worst, 0.25, 1e-9);

    // Too short by two units: only the fitted-to-source half is blind to it.
    const Deviation shorter = MeasureDeviation(Strokes{Dense({2, 10}, {12, 10})},
                                               std::vector<GridStroke>{{{2, 10}, {10, 10}}});
    EXPECT_NEAR(shorter.worst, 2, 1e-9);
    EXPECT_GT(shorter.mean, 0.1);
    EXPECT_LT(shorter.mean, 0.2);

    // Each stroke against its own source, not the nearest one.
    const Deviation swapped = MeasureDeviation(Strokes{Dense({2, 10}, {12, 10}), Dense({2, 20}, {12, 20})},
                                               std::vector<GridStroke>{{{2, 20}, {12, 20}}, {{2, 10}, {12, 10}}});
    EXPECT_NEAR(swapped.mean, 10, 1e-9);
    EXPECT_THROW(MeasureDeviation(Strokes{Dense({2, 10}, {12, 10})}, std::vector<GridStroke>{}),
                 std::invalid_argument);
}

TEST(CountMergedLines, CountsSharedGridLinesOfStrokesApartInTheDrawing) {
    const std::vector<GridStroke> onOneRow = {{{2, 10}, {12, 10}}, {{8, 10}, {20, 10}}};
    EXPECT_EQ(CountMergedLines(Strokes{Dense({2, 9.7}, {12, 9.7}), Dense({8, 10.4}, {20, 10.4})}, onOneRow), 1u);
    EXPECT_EQ(CountMergedLines(Strokes{Dense({2, 9.9}, {12, 9.9}), Dense({8, 10.2}, {20, 10.2})}, onOneRow), 0u);
    // Touching at a point is no shared length.
    const std::vector<GridStroke> endToEnd = {{{2, 10}, {8, 10}}, {{8, 10}, {20, 10}}};
    EXPECT_EQ(CountMergedLines(Strokes{Dense({2, 9.6}, {8, 9.6}), Dense({8, 10.4}, {20, 10.4})}, endToEnd), 0u);
    const std::vector<GridStroke> column = {{{5, 3}, {5, 20}}, {{5, 8}, {5, 25}}};
    EXPECT_EQ(CountMergedLines(Strokes{Dense({4.6, 3}, {4.6, 20}), Dense({5.4, 8}, {5.4, 25})}, column), 1u);
}

TEST(MeasureFaults, FindsBoxesAndTellsHowTheFitLeansOrPokes) {
    // 口 as brushes draw it: the left side leaning in and passing the bottom.
    const std::vector<Polyline> box = {Dense({5, 20}, {6.2, 9}), Line({{5.3, 19.8}, {15, 20}, {14.4, 10.3}}),
                                       Dense({5.8, 10.2}, {14.6, 10.4})};
    const struct {
        const char* what;
        std::vector<GridStroke> fitted;
        std::size_t leftLeaning, rightLeaning, poking;
    } cases[] = {
        {"square", {{{5, 20}, {5, 10}}, {{5, 20}, {15, 20}, {15, 10}}, {{5, 10}, {15, 10}}}, 0, 0, 0},
        {"as drawn", {{{5, 20}, {6, 9}}, {{5, 20}, {15, 20}, {14, 10}}, {{6, 10}, {15, 10}}}, 1, 1, 1},
        {"upright but passing the bottom", {{{5, 20}, {5, 9}}, {{5, 20}, {15, 20}, {15, 10}}, {{5, 10}, {15, 10}}}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FitFaults f = MeasureFaults(box, c.fitted);
        EXPECT_EQ(f.boxes, 1u);
        EXPECT_EQ(f.leftLeaning, c.leftLeaning);
        EXPECT_EQ(f.rightLeaning, c.rightLeaning);
        EXPECT_EQ(f.poking, c.poking);
        EXPECT_EQ(f.leaning, c.leftLeaning || c.poking ? 1u : 0u);
    }
    // A long left side is no box's: 門's runs far below the bottom.
    std::vector<Polyline> gate = box;
    gate[0] = Dense({5, 20}, {5, 3});
    EXPECT_EQ(MeasureFaults(gate, std::vector<GridStroke>{{{5, 20}, {5, 3}}, {{5, 20}, {15, 20}, {15, 10}},
                                                          {{5, 10}, {15, 10}}}).boxes, 0u);
}

TEST(MeasureFaults, CountsWhatTheFitJoinsAndShrinks) {
    const struct {
        const char* what;
        std::vector<Polyline> drawn;
        std::vector<GridStroke> fitted;
        FitFaults want;
    } cases[] = {
        {"horizontals 1.5 apart joined on one row",
         {Dense({2, 10}, {8, 10}), Dense({8.2, 11.5}, {14, 11.5})},
         {{{2, 10}, {8, 10}}, {{8, 10}, {14, 10}}},
         {.joinedLines = 1, .contacts = 1}},
        {"the same a step apart: no contact, still one line",
         {Dense({2, 10}, {7.6, 10}), Dense({8.4, 11.5}, {14, 11.5})},
         {{{2, 10}, {7, 10}}, {{8, 10}, {14, 10}}},
         {.joinedLines = 1}},
        {"rows apart as drawn", {Dense({2, 10}, {8, 10}), Dense({8.2, 11.5}, {14, 11.5})},
         {{{2, 10}, {8, 10}}, {{8, 12}, {14, 12}}}, {}},
        {"a left-falling stroke run into a vertical 2 units away",
         {Dense({10, 5}, {10, 20}), Dense({18, 18}, {12, 10})},
         {{{10, 5}, {10, 20}}, {{18, 18}, {10, 10}}},
         {.contacts = 1, .fallingContacts = 1}},
        {"a stroke stopping half a unit short, fitted through",
         {Dense({10, 5}, {10, 20}), Dense({16, 18}, {10.5, 12})},
         {{{10, 5}, {10, 20}}, {{16, 18}, {9, 11}}},
         {.runIns = 1}},
        {"the same fitted to stop on it", {Dense({10, 5}, {10, 20}), Dense({16, 18}, {10.5, 12})},
         {{{10, 5}, {10, 20}}, {{16, 18}, {10, 12}}}, {}},
        {"a stroke two units long fitted as one step", {Dense({5, 5}, {5.3, 7})}, {{{5, 5}, {5, 6}}},
         {.stubs = 1}},
        {"a dot fitted as a diagonal step", {Dense({5, 5}, {6.2, 6.3})}, {{{5, 5}, {6, 6}}}, {}},
        {"two strokes drawn over one length", {Dense({2, 2}, {10, 10}), Dense({6.5, 5.5}, {14, 13})},
         {{{2, 2}, {10, 10}}, {{6, 6}, {14, 14}}},
         {.overlaps = 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FitFaults f = MeasureFaults(c.drawn, c.fitted);
        EXPECT_EQ(f.joinedLines, c.want.joinedLines);
        EXPECT_EQ(f.contacts, c.want.contacts);
        EXPECT_EQ(f.fallingContacts, c.want.fallingContacts);
        EXPECT_EQ(f.runIns, c.want.runIns);
        EXPECT_EQ(f.stubs, c.want.stubs);
        EXPECT_EQ(f.overlaps, c.want.overlaps);
    }
    EXPECT_THROW(MeasureFaults(Strokes{Dense({2, 10}, {12, 10})}, std::vector<GridStroke>{}), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Other fonts into cells

// A font on a 1000-unit em, 800 above the baseline and 200 below: 0.032 of
// a row to the unit, the baseline on row 6.4.
SourceFont Font(std::vector<SourceGlyph> glyphs) {
    SourceFont font;
    font.ascent = 800;
    font.descent = 200;
    font.glyphs = std::move(glyphs);
    return font;
}

SourceGlyph Glyph(char32_t c, double advance, std::vector<Polyline> strokes, int line = 0) {
    return SourceGlyph{std::u32string(1, c), line, advance, std::move(strokes)};
}

struct InkBox {
    int left = 99, right = -1, bottom = 99, top = -1;
    bool operator==(const InkBox&) const = default;
};

InkBox InkOf(const std::vector<GridStroke>& strokes) {
    InkBox box;
    for (const GridStroke& line : strokes) {
        for (const GridPoint p : line) {
            box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
            box.bottom = std::min(box.bottom, p.y), box.top = std::max(box.top, p.y);
        }
    }
    return box;
}

std::ostream& operator<<(std::ostream& out, const InkBox& b) {
    return out << "x " << b.left << "-" << b.right << ", y " << b.bottom << "-" << b.top;
}

// O, 400 wide and 700 tall in an advance of 500; m, 600 wide, too wide for
// the 15 columns of a half-width cell at the font's scale; 漢, 900 wide,
// just within the 30 of a full-width one.
std::vector<SourceGlyph> LatinAndKanji() {
    return {Glyph(U'O', 500, {Line({{50, 0}, {450, 0}, {450, 700}, {50, 700}, {50, 0}})}),
            Glyph(U'm', 700, {Line({{50, 0}, {50, 500}, {650, 500}, {650, 0}})}),
            Glyph(U'漢', 1000, {Line({{50, -100}, {950, 700}})})};
}

TEST(FitSourceFont, GlyphsKeepTheirProportionsAndOnlyAGlyphTooWideIsNarrowed) {
    const ImportedFont fitted = FitSourceFont(Font(LatinAndKanji()));
    EXPECT_TRUE(fitted.warnings.empty());
    // O at the font's scale across too: 12.8 columns from 7 + (50 - 250) x
    // 0.032 = 0.6, 22.4 rows from 6.4. m's width cannot stay from narrowing
    // O as well.
    EXPECT_EQ(InkOf(fitted.glyphs.at(0x004F)), (InkBox{1, 13, 6, 29}));
    // m alone narrowed to fill its cell, as tall as drawn.
    EXPECT_EQ(InkOf(fitted.glyphs.at(0x006D)), (InkBox{0, 14, 6, 22}));
    // 漢: 28.8 columns from 14.5 + (50 - 500) x 0.032 = 0.1.
    const std::optional<Code> kan = lokvar::TypedCode(U'漢');
    ASSERT_TRUE(kan);
    EXPECT_EQ(InkOf(fitted.glyphs.at(*kan)), (InkBox{0, 29, 3, 29}));
}

// A stray stroke, however far off, neither moves nor shrinks the other
// glyphs; it is left out and named. An advance far off its glyph's ink is
// no stray: the glyph keeps its shape, moved into its cell.
TEST(FitSourceFont, StraysAreLeftOutAndNamedWithoutMovingTheRest) {
    const ImportedFont plain = FitSourceFont(Font(LatinAndKanji()));
    const struct {
        const char* what;
        SourceGlyph glyph;
        std::size_t strokes;  // kept
        InkBox ink;
        bool named;
    } cases[] = {
        {"a subpath far to the right",
         Glyph(U';', 500, {Line({{200, 100}, {200, 150}}), Line({{200, 300}, {200, 350}}), Line({{4000, 0}, {4010, 10}})}, 12),
         2, {5, 5, 10, 18}, true},
        {"a point far above", Glyph(U';', 500, {Line({{100, 0}, {400, 0}}), Line({{100, 0}, {400, 1e9}})}, 12), 1,
         {2, 12, 6, 6}, true},
        {"a point far below", Glyph(U';', 500, {Line({{100, 0}, {400, 0}}), Line({{100, 0}, {100, -5000}})}, 12), 1,
         {2, 12, 6, 6}, true},
        {"an advance far off", Glyph(U';', 1e300, {Line({{100, 0}, {400, 0}, {100, 700}})}, 12), 1, {0, 10, 6, 29},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SourceGlyph> glyphs = LatinAndKanji();
        glyphs.push_back(c.glyph);
        const ImportedFont fitted = FitSourceFont(Font(glyphs));
        for (const auto& [code, strokes] : plain.glyphs) EXPECT_EQ(fitted.glyphs.at(code), strokes) << code;
        ASSERT_TRUE(fitted.glyphs.contains(0x003B));
        EXPECT_EQ(fitted.glyphs.at(0x003B).size(), c.strokes);
        EXPECT_EQ(InkOf(fitted.glyphs.at(0x003B)), c.ink);
        if (c.named) {
            ASSERT_EQ(fitted.warnings.size(), 1u);
            EXPECT_EQ(fitted.warnings[0],
                      "1 glyph with strokes far outside the rest of the font, which are left out: U+003B ; (line 12)");
        } else {
            EXPECT_TRUE(fitted.warnings.empty());
        }
    }
}

TEST(FitSourceFont, LongWarningListsNameTheFirstFewAndCountTheRest) {
    std::vector<SourceGlyph> glyphs = LatinAndKanji();
    for (int line = 1; line <= 20; ++line) glyphs.push_back(SourceGlyph{{}, line, 500, {}});
    glyphs.push_back(Glyph(U'€', 500, {}));
    glyphs.push_back(Glyph(U'₭', 500, {}));
    const ImportedFont fitted = FitSourceFont(Font(glyphs));
    EXPECT_EQ(fitted.warnings, (std::vector<std::string>{
                                   "20 glyphs left out, standing for no character: line 1, line 2, line 3, line 4, "
                                   "line 5, line 6, line 7, line 8 and 12 more",
                                   "2 glyphs left out, for characters that code page 932 cannot hold: U+20AC €, "
                                   "U+20AD ₭",
                               }));
    EXPECT_EQ(fitted.glyphs.size(), 3u);
}

}  // namespace
