#include "coresupport.h"
#include "render.h"
#include "strokes.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <set>

namespace {

using lokvar::Canvas;
using lokvar::Code;
using lokvar::Pixel;
using lokvar::test::TempFolder;

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);

std::set<std::pair<int, int>> RedPixels(const QImage& image) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kWhite) out.insert({x, y});
        }
    }
    return out;
}

std::set<int> RedColumns(const QImage& image) {
    std::set<int> out;
    for (const auto& [x, y] : RedPixels(image)) out.insert(x);
    return out;
}

// --- Reference rasterisers: slow and plain, one pixel of the image at a time.

// One-pixel line: step i of the major axis lands on minor round(i * minor / major),
// halves away from the start; the end pixel is left out.
void ReferenceThinLine(QImage& image, Pixel a, Pixel b) {
    const long double dx = static_cast<long double>(b.x) - a.x, dy = static_cast<long double>(b.y) - a.y;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const int limit = xMajor ? image.width() : image.height();
    for (int m = 0; m < limit; ++m) {  // every image column (or row) the line may visit
        const long double major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        const long double start = xMajor ? a.x : a.y, minorStart = xMajor ? a.y : a.x;
        const long double i = (m - start) * (major > 0 ? 1 : -1);
        if (i < 0 || i >= std::fabs(major)) continue;
        const long double k = std::floor((2 * i * std::fabs(minor) + std::fabs(major)) / (2 * std::fabs(major)));
        const long double n = minorStart + (minor >= 0 ? k : -k);
        const int x = xMajor ? m : static_cast<int>(std::max<long double>(-1, std::min<long double>(1e9, n)));
        const int y = xMajor ? static_cast<int>(std::max<long double>(-1, std::min<long double>(1e9, n))) : m;
        if (x >= 0 && x < image.width() && y >= 0 && y < image.height()) image.setPixel(x, y, kRed);
    }
}

long double DistanceToSegment(long double px, long double py, long double ax, long double ay, long double bx,
                              long double by) {
    const long double dx = bx - ax, dy = by - ay;
    const long double len2 = dx * dx + dy * dy;
    long double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::max<long double>(0, std::min<long double>(1, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Returns the pixels too close to the band's edge to call (rounding ties).
int ReferenceWideLine(QImage& image, Pixel a, Pixel b, long long width, std::set<std::pair<int, int>>* unsure) {
    const long double r = width / 2.0L;
    const long double shift = width % 2 == 0 ? -0.5L : 0.0L;
    int ties = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const long double d = DistanceToSegment(x, y, a.x + shift, a.y + shift, b.x + shift, b.y + shift);
            if (std::fabs(d - r) <= 1e-6L * std::max<long double>(1, r)) {
                unsure->insert({x, y});
                ++ties;
            } else if (d < r) {
                image.setPixel(x, y, kRed);
            }
        }
    }
    return ties;
}

QImage WhiteImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

// Pixels that differ, ignoring those in `unsure`.
int Differences(const QImage& a, const QImage& b, const std::set<std::pair<int, int>>& unsure = {}) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y) && !unsure.count({x, y})) ++n;
        }
    }
    return n;
}

TEST(Canvas, ThinLinesDrawTheStartPixelAndLeaveOutTheEnd) {
    Canvas canvas(8, 8);
    canvas.Clear(kWhite);
    canvas.SetPenColor(kRed);
    canvas.MoveTo({1, 1});
    canvas.LineTo({5, 1});
    canvas.LineTo({5, 1});  // zero length: nothing
    canvas.MoveTo({7, 7});
    canvas.LineTo({7, 3});
    EXPECT_EQ(RedPixels(canvas.picture()),
              (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {7, 7}, {7, 6}, {7, 5}, {7, 4}}));
    // The pen stays where the last line ended.
    canvas.LineTo({7, 1});
    EXPECT_EQ(RedPixels(canvas.picture()),
              (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {7, 7}, {7, 6}, {7, 5}, {7, 4}, {7, 3},
                                             {7, 2}}));
}

TEST(Canvas, ThinLinesMatchAStepByStepWalk) {
    std::mt19937 rng(7);
    const int spans[] = {10, 100, 5000, INT_MAX};
    for (int round = 0; round < 3000; ++round) {
        const int span = spans[round % std::size(spans)];
        std::uniform_int_distribution<std::int64_t> coord(-static_cast<std::int64_t>(span), span);
        const Pixel a{static_cast<std::int32_t>(coord(rng) / 2 + 20), static_cast<std::int32_t>(coord(rng) / 2 + 12)};
        const Pixel b{static_cast<std::int32_t>(coord(rng) / 2 + 20), static_cast<std::int32_t>(coord(rng) / 2 + 12)};
        Canvas canvas(40, 24);
        canvas.Clear(kWhite);
        canvas.SetPenColor(kRed);
        canvas.SetPenWidth(round % 2);  // 0 and 1 draw alike
        canvas.MoveTo(a);
        canvas.LineTo(b);
        QImage expected = WhiteImage(40, 24);
        ReferenceThinLine(expected, a, b);
        ASSERT_EQ(Differences(canvas.picture(), expected), 0)
            << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
}

TEST(Canvas, WidePensCoverEveryPixelWithinHalfTheWidth) {
    std::mt19937 rng(11);
    const std::int32_t widths[] = {2, 3, 4, 5, 8, 15, 1000, INT_MAX};
    const int spans[] = {10, 60, 100000, INT_MAX};
    int ties = 0;
    for (int round = 0; round < 800; ++round) {
        const std::int32_t width = widths[round % std::size(widths)];
        const int span = spans[(round / std::size(widths)) % std::size(spans)];
        std::uniform_int_distribution<std::int64_t> coord(-static_cast<std::int64_t>(span), span);
        const auto pick = [&](int centre) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(coord(rng) + centre, INT_MIN, INT_MAX));
        };
        const Pixel a{pick(20), pick(12)};
        const Pixel b = round % 10 == 0 ? a : Pixel{pick(20), pick(12)};
        Canvas canvas(40, 24);
        canvas.Clear(kWhite);
        canvas.SetPenColor(kRed);
        canvas.SetPenWidth(width);
        canvas.MoveTo(a);
        canvas.LineTo(b);
        QImage expected = WhiteImage(40, 24);
        std::set<std::pair<int, int>> unsure;
        ties += ReferenceWideLine(expected, a, b, width, &unsure);
        ASSERT_EQ(Differences(canvas.picture(), expected, unsure), 0)
            << "width " << width << ": " << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
    EXPECT_LT(ties, 2000);  // the tolerance must not hide the comparison
}

TEST(Canvas, PenWidthIsTheBandWidth) {
    for (int width = 2; width <= 7; ++width) {
        Canvas canvas(30, 30);
        canvas.Clear(kWhite);
        canvas.SetPenColor(kRed);
        canvas.SetPenWidth(width);
        canvas.MoveTo({5, 15});
        canvas.LineTo({25, 15});
        int rows = 0;
        for (int y = 0; y < 30; ++y) rows += canvas.picture().pixel(15, y) == kRed;
        EXPECT_EQ(rows, width);
    }
}

// One canvas for thousands of segments, more distinct extents than it keeps
// shapes for, and the pen width changing now and then: every segment must
// still draw what the one-pixel-at-a-time reference gives.
TEST(Canvas, KeptSegmentShapesDrawLikeTheReference) {
    std::mt19937 rng(23);
    const std::int32_t widths[] = {2, 3, 4, 9};
    std::uniform_int_distribution<int> extent(-45, 45);
    Canvas canvas(40, 24);
    canvas.SetPenColor(kRed);
    int ties = 0;
    for (int round = 0; round < 9000; ++round) {
        const std::int32_t width = widths[round / 3000 == 1 ? round % 4 : 1];
        const Pixel a{extent(rng) / 2 + 20, extent(rng) / 2 + 12};
        const Pixel b{a.x + extent(rng), a.y + (round % 7 == 0 ? 0 : extent(rng))};
        canvas.Clear(kWhite);
        canvas.SetPenWidth(width);
        canvas.MoveTo(a);
        canvas.LineTo(b);
        QImage expected = WhiteImage(40, 24);
        std::set<std::pair<int, int>> unsure;
        ties += ReferenceWideLine(expected, a, b, width, &unsure);
        ASSERT_EQ(Differences(canvas.picture(), expected, unsure), 0)
            << "round " << round << " width " << width << ": " << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
    EXPECT_LT(ties, 9000);
}

// A copy of the picture taken between two glyphs of a pass keeps the pixels
// it had: the canvas must not paint into a picture it shares.
TEST(Canvas, ACopyOfThePictureKeepsItsPixels) {
    Canvas canvas(200, 40);
    canvas.Clear(kWhite);
    canvas.SetPenColor(kRed);
    canvas.SetPenWidth(3);
    // Kept glyphs are painted straight into the pixels: each copy must be
    // left as it was when taken.
    lokvar::GlyphPen cell{canvas, canvas.height(), 10, 1, 1};
    std::vector<QImage> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(canvas.picture());
        canvas.DrawStrokes("!\xBF\xC0", cell);  // the cell's left edge, full height
        cell.basex += 40;
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(RedColumns(taken[i]).size(), 3 * i) << "before glyph " << i;
    }
    EXPECT_EQ(RedColumns(canvas.picture()).size(), 9u);
    const QImage before = canvas.picture();
    canvas.MoveTo({150, 0});
    canvas.LineTo({150, 39});
    EXPECT_EQ(RedColumns(before).size(), 9u);
    EXPECT_EQ(RedColumns(canvas.picture()).size(), 12u);
    const QImage beforeClear = canvas.picture();
    canvas.Clear(kWhite);
    EXPECT_EQ(RedColumns(beforeClear).size(), 12u);
    EXPECT_TRUE(RedColumns(canvas.picture()).empty());
}

// A clear after a pass fills only what that pass painted: every way of
// painting must own up to its pixels, or strokes outlive the clear.
TEST(Canvas, AClearRemovesWhateverWasDrawn) {
    const auto line = [](Pixel a, Pixel b) {
        return [a, b](Canvas& canvas) {
            canvas.MoveTo(a);
            canvas.LineTo(b);
        };
    };
    // A full-height stroke at the cell's left edge, or other strokes.
    const auto glyph = [](std::int32_t basex, std::int32_t scale, const char* strokes = "!\xBF\xC0") {
        return [basex, scale, strokes](Canvas& canvas) {
            canvas.DrawStrokes(strokes, lokvar::GlyphPen{canvas, canvas.height(), basex, scale, scale});
        };
    };
    const auto both = [](std::function<void(Canvas&)> first, std::function<void(Canvas&)> second) {
        return [first, second](Canvas& canvas) {
            first(canvas);
            second(canvas);
        };
    };
    struct Case {
        const char* name;
        std::int32_t pen;
        std::function<void(Canvas&)> draw;
    };
    const Case cases[] = {
        {"thin line through the top edge", 1, line({-5, -10}, {50, 20})},
        {"thin line along the bottom row", 1, line({0, 23}, {59, 23})},
        {"steep thin line out at the bottom", 0, line({10, 5}, {12, 500})},
        {"wide pen inside the picture", 3, line({10, 10}, {30, 14})},
        {"wide pen at the bottom edge", 3, line({5, 23}, {40, 22})},
        {"pen wider than the picture", 100, line({30, 12}, {31, 12})},
        {"long spans", 5, line({-1000, 2}, {1000, 3})},
        {"segment too long to keep its shape", 3, line({-3000, -2990}, {3000, 3010})},
        {"glyph cut off at the top", 3, glyph(10, 2)},
        {"glyph cut off at the left", 3, glyph(-1, 1)},
        {"glyph too large to keep", 3, glyph(20, 100)},
        // Glyphs far apart are cleared span by span; whatever else drew, or
        // a change of scale that drops the rasters they came from, takes the
        // clear back to their box.
        {"glyphs far apart", 3, both(glyph(2, 1), glyph(56, 1))},
        {"glyphs far apart, one cut off at the left", 3, both(glyph(-1, 1), glyph(50, 1))},
        {"a glyph and a line", 3, both(glyph(2, 1), line({50, 5}, {55, 5}))},
        {"glyphs at two scales", 3, both(glyph(0, 2, "!\xA5_"), glyph(50, 1))},
    };
    // The window repaints only the rectangle the canvas names as changed.
    const auto changedOutside = [](const QImage& before, const Canvas& canvas) {
        int n = 0;
        for (const auto& [x, y] : RedPixels(before)) n += !canvas.lastChange().contains(x, y);
        for (const auto& [x, y] : RedPixels(canvas.picture())) n += !canvas.lastChange().contains(x, y);
        return n;
    };
    for (const Case& c : cases) {
        Canvas canvas(60, 24);
        canvas.Clear(kWhite);
        canvas.Clear(kWhite);  // as a pass does after making the picture
        EXPECT_EQ(canvas.lastChange(), QRect(0, 0, 60, 24)) << c.name << ": a new picture changes whole";
        canvas.SetPenColor(kRed);
        canvas.SetPenWidth(c.pen);
        c.draw(canvas);
        ASSERT_FALSE(RedPixels(canvas.picture()).empty()) << c.name;
        const QImage drawn = canvas.picture();
        canvas.Clear(kWhite);
        EXPECT_TRUE(RedPixels(canvas.picture()).empty()) << c.name;
        EXPECT_EQ(changedOutside(drawn, canvas), 0) << c.name << ", cleared";
        c.draw(canvas);
        EXPECT_EQ(Differences(canvas.picture(), drawn), 0) << c.name << ", drawn again";
        EXPECT_EQ(changedOutside(drawn, canvas), 0) << c.name << ", cleared and drawn again";
        const QImage again = canvas.picture();
        canvas.Clear(kWhite);
        canvas.MoveTo({0, 0});
        canvas.LineTo({1, 0});
        EXPECT_EQ(changedOutside(again, canvas), 0) << c.name << ", cleared and another line drawn";
    }

    // Another colour takes the whole picture, and so does the way back.
    Canvas canvas(60, 24);
    canvas.Clear(kWhite);
    canvas.SetPenColor(kRed);
    canvas.MoveTo({0, 1});
    canvas.LineTo({59, 1});
    canvas.Clear(qRgb(0, 0, 255));
    QImage blue(60, 24, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    EXPECT_EQ(canvas.picture(), blue);
    canvas.Clear(kWhite);
    EXPECT_EQ(canvas.picture(), WhiteImage(60, 24));
}

TEST(Canvas, NegativeWidthsAreIgnored) {
    Canvas canvas;
    canvas.SetPenWidth(4);
    canvas.SetPenWidth(-3);
    EXPECT_EQ(canvas.penWidth(), 4);
    canvas.SetPenWidth(0);
    EXPECT_EQ(canvas.penWidth(), 0);
}

// --- Render pass

// A vertical stroke along the cell's left edge, full height: move to (0, 31),
// line to (0, 0).
const std::string kLeftEdge = "!\xBF\xC0";

class FakeGlyphs : public lokvar::GlyphSource {
public:
    std::map<Code, std::string> glyphs;
    int failAt = -1;  // lookup number that throws
    int lookups = 0;
    std::string_view Find(Code code) override {
        if (lookups++ == failAt) throw lokvar::FontError("ファイルが見つかりません");
        const auto it = glyphs.find(code);
        return it == glyphs.end() ? std::string_view() : std::string_view(it->second);
    }
};

TEST(RenderPass, PlacesCellsByWidthAndScale) {
    struct Case {
        std::vector<Code> codes;
        std::int32_t scx;
        std::set<int> columns;
    };
    const Case cases[] = {
        {{0x41, 0x42}, 5, {10, 90}},              // half-width cells: 15 * scx + 5
        {{0x3021, 0x41, 0x3021}, 5, {10, 170, 250}},
        {{0x3021, 0x3021, 0x3021}, 100, {10, 3020}},  // the third starts at 6030, outside
        {{0x3021, 0x41, 0x3021}, 0, {10, 20, 25}},
        {{0x0000, 0x41}, 5, {90}},                // no record: blank half-width cell
    };
    for (const Case& c : cases) {
        FakeGlyphs glyphs;
        glyphs.glyphs = {{0x41, kLeftEdge}, {0x42, kLeftEdge}, {0x3021, kLeftEdge}};
        Canvas canvas;
        lokvar::RenderPass(canvas, c.codes, glyphs, c.scx, 5, 1);
        EXPECT_EQ(RedColumns(canvas.picture()), c.columns) << "scx " << c.scx;
    }
}

TEST(RenderPass, MapsTheGridUpwardFromBelowTheImage) {
    FakeGlyphs glyphs;
    glyphs.glyphs = {{0x3021, kLeftEdge}, {0x3022, "!\xA1_"}};  // the second: horizontal line at y = 1
    for (const std::int32_t scy : {1, 5, 12, 13}) {
        Canvas canvas;
        const Code codes[] = {0x3021, 0x3022};
        lokvar::RenderPass(canvas, codes, glyphs, 5, scy, 1);
        std::set<int> rows;
        for (const auto& [x, y] : RedPixels(canvas.picture())) {
            if (x == 10) rows.insert(y);
        }
        // Rows 400 - 31 * scy up to 399; above row 0 is clipped.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(*rows.begin(), std::max(0, 400 - 31 * scy));
        EXPECT_EQ(*rows.rbegin(), 399);
        EXPECT_EQ(canvas.picture().pixel(170, 400 - scy), kRed);
        EXPECT_EQ(canvas.picture().pixel(170, 400 - scy), kRed);
        EXPECT_EQ(canvas.picture().pixel(170 + 29 * 5 - 1, 400 - scy), kRed);
        EXPECT_EQ(canvas.picture().pixel(170 + 29 * 5, 400 - scy), kWhite);  // end pixel left out
    }
}

TEST(RenderPass, PenWidthRules) {
    FakeGlyphs glyphs;
    glyphs.glyphs = {{0x3021, "!\xA5_"}};  // horizontal line at y = 5
    const Code codes[] = {0x3021};
    const auto thickness = [](const Canvas& c) {
        int n = 0;
        for (int y = 0; y < 400; ++y) n += c.picture().pixel(80, y) == kRed;
        return n;
    };
    Canvas canvas;
    lokvar::RenderPass(canvas, codes, glyphs, 5, 5, -3);  // a new pen is 1 wide
    EXPECT_EQ(thickness(canvas), 1);
    lokvar::RenderPass(canvas, codes, glyphs, 5, 5, 7);
    EXPECT_EQ(thickness(canvas), 7);
    lokvar::RenderPass(canvas, codes, glyphs, 5, 5, -3);  // keeps the last width
    EXPECT_EQ(thickness(canvas), 7);
    lokvar::RenderPass(canvas, codes, glyphs, 5, 5, 0);
    EXPECT_EQ(thickness(canvas), 1);
}

TEST(RenderPass, StrokesOnTheBottomRowShowOnlyWithWidePens) {
    FakeGlyphs glyphs;
    glyphs.glyphs = {{0x3021, "!~_"}};  // horizontal line at y = 0: pixel row 400
    const Code codes[] = {0x3021};
    for (const auto& [scy, pen, rows] : {std::tuple{5, 1, 0}, {5, 3, 1}, {5, 4, 2}, {0, 1, 0}, {-7, 5, 2}}) {
        glyphs.glyphs[0x3021] = scy == -7 ? "!\xA1_" : "!~_";  // y = 1 at scy -7 is row 407
        Canvas canvas;
        lokvar::RenderPass(canvas, codes, glyphs, 5, scy, pen);
        std::set<int> ys;
        for (const auto& [x, y] : RedPixels(canvas.picture())) ys.insert(y);
        EXPECT_EQ(static_cast<int>(ys.size()), scy == -7 ? 0 : rows) << scy << " " << pen;
    }
}

// A pass draws each glyph from a raster that the canvas keeps between
// passes; drawing the same segments one by one must give the same picture
// and leave the pen in the same place, whatever the canvas drew before:
// other scales and pens, glyphs half outside the image, glyphs seen before.
TEST(RenderPass, KeptGlyphsDrawWhatTheirSegmentsGive) {
    std::mt19937 rng(31);
    const std::int32_t scales[] = {-3, -1, 0, 1, 2, 3, 6, 64, 65};
    const std::int32_t pens[] = {0, 2, 3, 4, 5, 8, 1025};
    const Code alphabet[] = {0x41, 0x42, 0x3021, 0x3022, 0x3023};
    Canvas kept(160, 64);
    FakeGlyphs glyphs;
    for (int round = 0; round < 400; ++round) {
        if (round % 25 == 0) {
            for (const Code code : alphabet) {
                std::string strokes;
                for (int i = static_cast<int>(rng() % 24); i > 0; --i) strokes += static_cast<char>(0x20 + rng() % 0xC0);
                glyphs.glyphs[code] = strokes;
            }
            glyphs.glyphs[0x3023] = glyphs.glyphs[0x3021];  // the same strokes under another code
        }
        std::vector<Code> codes;
        for (int i = 1 + static_cast<int>(rng() % 10); i > 0; --i) codes.push_back(alphabet[rng() % std::size(alphabet)]);
        const std::int32_t scx = scales[rng() % std::size(scales)];
        const std::int32_t scy = scales[rng() % std::size(scales)] / 2;
        const std::int32_t pen = pens[round % 40 < 30 ? 1 + rng() % 5 : rng() % std::size(pens)];
        lokvar::RenderPass(kept, codes, glyphs, scx, scy, pen);

        Canvas fresh(160, 64);
        fresh.Clear(kWhite);
        fresh.SetPenColor(kRed);
        fresh.SetPenWidth(pen);
        lokvar::TraceGlyphs(fresh, 64, codes, glyphs, scx, scy);
        ASSERT_EQ(Differences(kept.picture(), fresh.picture()), 0)
            << "round " << round << " scx " << scx << " scy " << scy << " pen " << pen;
        // Both pens end where the last glyph left them: a line on from there
        // lands alike.
        kept.LineTo({80, 32});
        fresh.LineTo({80, 32});
        ASSERT_EQ(Differences(kept.picture(), fresh.picture()), 0) << "the pens differ, round " << round;
    }
}

// A glyph whose segments alone take more room than the canvas keeps for
// segment shapes (tall, narrow segments at a large scale) still draws what
// its segments give one by one.
TEST(Canvas, AGlyphThatOutgrowsTheKeptShapesDrawsItsSegments) {
    std::vector<lokvar::GridStroke> strokes;
    for (int x = 0; x < 30; ++x) {
        for (int y = 1; y < 32; ++y) strokes.push_back({{0, 0}, {x, y}});
    }
    const std::string data = lokvar::EncodeStrokes(strokes, 2);
    for (const std::int32_t pen : {2, 3, 7}) {
        Canvas kept(100, 200), fresh(100, 200);
        for (Canvas* canvas : {&kept, &fresh}) {
            canvas->Clear(kWhite);
            canvas->SetPenColor(kRed);
            canvas->SetPenWidth(pen);
        }
        lokvar::GlyphPen cell{kept, kept.height(), 10, 1, 64};
        kept.DrawStrokes(data, cell);
        lokvar::GlyphPen plain{fresh, fresh.height(), 10, 1, 64};
        lokvar::InterpretStrokes(
            data, [&](int x, int y) { lokvar::GlyphMoveTo(plain, x, y); },
            [&](int x, int y) { lokvar::GlyphLineTo(plain, x, y); });
        EXPECT_EQ(Differences(kept.picture(), fresh.picture()), 0) << "pen " << pen;
    }
}

TEST(RenderPass, AFailedLookupEndsThePassAndKeepsWhatWasDrawn) {
    FakeGlyphs glyphs;
    glyphs.glyphs = {{0x41, kLeftEdge}};
    glyphs.failAt = 2;
    const Code codes[] = {0x41, 0x41, 0x41, 0x41};
    Canvas canvas;
    EXPECT_THROW(lokvar::RenderPass(canvas, codes, glyphs, 5, 5, 1), lokvar::FontError);
    EXPECT_EQ(RedColumns(canvas.picture()), (std::set<int>{10, 90}));
    EXPECT_EQ(glyphs.lookups, 3);
}

TEST(DrawText, AnEmptyTextOpensNoFont) {
    Canvas canvas;
    EXPECT_TRUE(lokvar::test::DrawText(canvas, "", "", 5, 5, 3).empty());
    EXPECT_TRUE(RedPixels(canvas.picture()).empty());
    EXPECT_EQ(canvas.picture().size(), QSize(6000, 400));
}

TEST(DrawText, DrawsFromAFontFile) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", "*test font\r\n0041 !\xBF\xC0\r\n3441 (\xBF\xC0\r\n");
    Canvas canvas;
    const auto codes = lokvar::test::DrawText(canvas, "A\x8A\xBF" "A", font, 5, 5, 1);
    EXPECT_EQ(codes, (std::vector<Code>{0x41, 0x3441, 0x41}));
    EXPECT_EQ(RedColumns(canvas.picture()), (std::set<int>{10, 90 + 6 * 5, 250}));
    EXPECT_THROW(lokvar::test::DrawText(canvas, "A", dir.path("none.txt"), 5, 5, 1), lokvar::FontError);
    EXPECT_TRUE(RedPixels(canvas.picture()).empty());  // cleared before the first lookup failed
}

// Every combination of extreme scales and pen widths finishes promptly and
// draws exactly what the same segments give one pixel at a time. A small
// canvas keeps the pixel-by-pixel reference affordable; the grid mapping
// and 32-bit wrap-around are the same at any size.
TEST(RenderPass, ExtremeValuesDrawWhatTheWrappedSegmentsGive) {
    const std::int32_t values[] = {INT_MIN, -1, 0, 1, 5, 100, 101, INT_MAX};
    const std::string glyph = "!\xBF\xC0`\xA1}\xDF(\xA5_";  // vertical, diagonal, horizontal
    const Code codes[] = {0x3021, 0x41, 0x3021};
    const auto wrap = [](long long v) {
        const unsigned long long u = static_cast<unsigned long long>(v) % (1ULL << 32);
        return static_cast<std::int32_t>(u >= (1ULL << 31) ? static_cast<long long>(u) - (1LL << 32)
                                                            : static_cast<long long>(u));
    };
    for (const std::int32_t scx : values) {
        for (const std::int32_t scy : values) {
            for (const std::int32_t pen : values) {
                FakeGlyphs glyphs;
                glyphs.glyphs = {{0x3021, glyph}, {0x41, glyph}};
                Canvas canvas(48, 32);
                lokvar::RenderPass(canvas, codes, glyphs, scx, scy, pen);

                QImage expected = WhiteImage(48, 32);
                std::set<std::pair<int, int>> unsure;
                const long long width = pen < 0 ? 1 : pen;
                long long basex = 10;
                for (const Code code : codes) {
                    Pixel at{wrap(basex), 32};
                    const auto to = [&](int x, int y) { return Pixel{wrap(basex + 1LL * x * scx), wrap(32 - 1LL * y * scy)}; };
                    lokvar::InterpretStrokes(
                        glyph, [&](int x, int y) { at = to(x, y); },
                        [&](int x, int y) {
                            const Pixel next = to(x, y);
                            if (width <= 1) {
                                ReferenceThinLine(expected, at, next);
                            } else {
                                ReferenceWideLine(expected, at, next, width, &unsure);
                            }
                            at = next;
                        });
                    basex = wrap(basex + (code < 0x100 ? 15LL * scx + 5 : 30LL * scx + 10));
                }
                ASSERT_EQ(Differences(canvas.picture(), expected, unsure), 0)
                    << "scx " << scx << " scy " << scy << " pen " << pen;
            }
        }
    }
}

// A walk along lines far outside the image would keep this running for hours.
TEST(RenderPass, ExtremeValuesOnTheFullImageFinish) {
    const std::int32_t values[] = {INT_MIN, -1, 0, 1, 5, 100, 101, INT_MAX};
    FakeGlyphs glyphs;
    glyphs.glyphs = {{0x3021, "!\xBF\xC0`\xA1}\xDF(\xA5_"}};
    const std::vector<Code> codes(20, 0x3021);
    for (const std::int32_t scx : values) {
        for (const std::int32_t scy : values) {
            for (const std::int32_t pen : values) {
                Canvas canvas;
                lokvar::RenderPass(canvas, codes, glyphs, scx, scy, pen);
                // At scale 0 or -1 every row lies on or below the image's bottom edge
                // (larger negative scales wrap back into view).
                if ((scy == 0 || scy == -1) && pen <= 1) {
                    EXPECT_TRUE(RedPixels(canvas.picture()).empty());
                }
                if (pen == INT_MAX && scx == 5 && scy == 5) {
                    EXPECT_EQ(RedPixels(canvas.picture()).size(), 6000u * 400u);
                }
            }
        }
    }
}

}  // namespace
