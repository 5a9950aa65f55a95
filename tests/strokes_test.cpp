/*
 * Checks stroke data in both directions: bytes into move and line calls, and polylines back into
 * bytes. The decoding tests come first and pin down what single bytes do, using a helper that
 * records the calls as one comparable list. Encoding is then judged by reading its output back and
 * by its exact length, and polylines that stroke data cannot express must throw.
 */
#include "strokes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Op {
    char kind;  // 'm' move, 'l' line
    int x, y;
    bool operator==(const Op&) const = default;
};

// Both callbacks append to one list, so the tests also check how moves and lines interleave.
std::vector<Op> Interpret(const std::string& data) {
    std::vector<Op> ops;
    lokvar::InterpretStrokes(
        data, [&](int x, int y) { ops.push_back({'m', x, y}); }, [&](int x, int y) { ops.push_back({'l', x, y}); });
    return ops;
}

TEST(InterpretStrokes, WorkedExamples) {
    using V = std::vector<Op>;
    EXPECT_EQ(Interpret("!\xA5_"), (V{{'m', 0, 0}, {'m', 0, 5}, {'l', 29, 5}}));        // horizontal at y = 5
    // A byte from ` to } only stores a column; the row byte after it acts. Here } stores 29, then
    // \xDF draws to (29, 31), changing both coordinates in one line.
    EXPECT_EQ(Interpret("`\xA1}\xDF"), (V{{'m', 0, 1}, {'l', 29, 31}}));               // diagonal
    EXPECT_EQ(Interpret("*\xBF\xC0"), (V{{'m', 8, 0}, {'m', 8, 31}, {'l', 8, 0}}));    // vertical at x = 8
}

TEST(InterpretStrokes, CommandRangesAndSkippedBytes) {
    using V = std::vector<Op>;
    // The first and last byte of every command range.
    EXPECT_EQ(Interpret("!&(?"), (V{{'m', 0, 0}, {'m', 5, 0}, {'m', 6, 0}, {'m', 29, 0}}));
    EXPECT_EQ(Interpret("@[^_"), (V{{'l', 0, 0}, {'l', 27, 0}, {'l', 28, 0}, {'l', 29, 0}}));
    // Row moves from \xA1 up start at row 1, so ~ supplies the move to row 0, keeping column 29.
    EXPECT_EQ(Interpret("}\xA1~\xBF"), (V{{'m', 29, 1}, {'m', 29, 0}, {'m', 29, 31}}));
    EXPECT_EQ(Interpret("e\xC0\xDF"), (V{{'l', 5, 0}, {'l', 5, 31}}));
    // Bytes without a meaning change nothing, not even the current point.
    std::string ignored;
    for (int b = 0; b < 256; ++b) {
        const bool command = (b >= 0x21 && b <= 0x26) || (b >= 0x28 && b <= 0x5B) || (b >= 0x5E && b <= 0x7E) ||
                             (b >= 0xA1 && b <= 0xDF);
        if (!command) ignored.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(ignored.size(), 256u - 6 - 52 - 33 - 63);
    // J sets only the column, so the 3 in the last op is the row from \xA3, carried across the
    // ignored bytes, a zero byte among them.
    EXPECT_EQ(Interpret("e\xA3" + ignored + "J"), (V{{'m', 5, 3}, {'l', 10, 3}}));
}

}  // namespace

namespace {

using lokvar::GridStroke;

TEST(EncodeStrokes, IsTheInverseOfInterpretStrokes) {
    const struct {
        const char* what;
        int widthclass;
        std::vector<GridStroke> strokes;
        // A step along one axis costs one byte, a diagonal two: the diagonal case takes 2 for its
        // move and 3 * 2 for its lines, 8 in all.
        std::size_t bytes;  // the shortest encoding
    } cases[] = {
        {"from the origin along both axes", 2, {{{0, 0}, {29, 0}, {29, 31}, {0, 31}, {0, 0}}}, 5},
        {"moves and lines on both sides of the skipped bytes", 2,
         {{{5, 3}, {6, 3}, {27, 3}, {28, 3}, {29, 3}}, {{6, 9}, {5, 9}}, {{28, 12}, {29, 12}}}, 12},
        {"move to row 0 from elsewhere", 2, {{{4, 20}, {4, 21}}, {{4, 0}, {9, 0}}, {{9, 0}, {9, 2}}}, 7},
        {"diagonal steps take two bytes", 2, {{{1, 2}, {3, 4}, {29, 31}, {0, 0}}}, 8},
        {"a stroke that starts where the last one ended stays apart", 2,
         {{{3, 3}, {10, 3}}, {{10, 3}, {10, 20}}, {{10, 20}, {3, 3}}}, 8},
        {"half-width up to column 14", 1, {{{0, 1}, {14, 31}}, {{14, 1}, {0, 31}}}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = lokvar::EncodeStrokes(c.strokes, c.widthclass);
        EXPECT_EQ(lokvar::PolylinesOf(data), c.strokes);
        // A wasteful encoding would also survive the round trip; only the length exposes it.
        EXPECT_EQ(data.size(), c.bytes);
    }
    EXPECT_EQ(lokvar::EncodeStrokes({}, 2), "");
}

TEST(EncodeStrokes, RejectsWhatNoStrokeDataCanSay) {
    const struct {
        const char* what;
        int widthclass;
        std::vector<GridStroke> strokes;
    } cases[] = {
        {"a single point", 2, {{{3, 3}}}},
        {"an empty polyline", 2, {{{1, 1}, {2, 2}}, {}}},
        {"the same point twice in a row", 2, {{{3, 3}, {4, 4}, {4, 4}}}},
        {"past column 29", 2, {{{3, 3}, {30, 3}}}},
        {"half-width past column 14", 1, {{{3, 3}, {15, 3}}}},
        {"left of column 0", 2, {{{-1, 3}, {3, 3}}}},
        {"below row 0", 2, {{{3, -1}, {3, 3}}}},
        {"above row 31", 2, {{{3, 3}, {3, 32}}}},
    };
    for (const auto& c : cases) EXPECT_THROW(lokvar::EncodeStrokes(c.strokes, c.widthclass), std::invalid_argument) << c.what;
}

}  // namespace
