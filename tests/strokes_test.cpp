#include "render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Op {
    char kind;  // 'm' move, 'l' line
    int x, y;
    bool operator==(const Op&) const = default;
};

std::vector<Op> Interpret(const std::string& data) {
    std::vector<Op> ops;
    lokvar::InterpretStrokes(
        data, [&](int x, int y) { ops.push_back({'m', x, y}); }, [&](int x, int y) { ops.push_back({'l', x, y}); });
    return ops;
}

TEST(InterpretStrokes, WorkedExamples) {
    using V = std::vector<Op>;
    EXPECT_EQ(Interpret("!\xA5_"), (V{{'m', 0, 0}, {'m', 0, 5}, {'l', 29, 5}}));        // horizontal at y = 5
    EXPECT_EQ(Interpret("`\xA1}\xDF"), (V{{'m', 0, 1}, {'l', 29, 31}}));               // diagonal
    EXPECT_EQ(Interpret("*\xBF\xC0"), (V{{'m', 8, 0}, {'m', 8, 31}, {'l', 8, 0}}));    // vertical at x = 8
}

TEST(InterpretStrokes, CommandRangesAndSkippedBytes) {
    using V = std::vector<Op>;
    // The first and last byte of every command range.
    EXPECT_EQ(Interpret("!&(?"), (V{{'m', 0, 0}, {'m', 5, 0}, {'m', 6, 0}, {'m', 29, 0}}));
    EXPECT_EQ(Interpret("@[^_"), (V{{'l', 0, 0}, {'l', 27, 0}, {'l', 28, 0}, {'l', 29, 0}}));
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
    EXPECT_EQ(Interpret("e\xA3" + ignored + "J"), (V{{'m', 5, 3}, {'l', 10, 3}}));
}

}  // namespace
