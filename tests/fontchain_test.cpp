// Several fonts as one: each glyph from the first font that has it, the
// rest read only as far as they are needed, and a failing font named.
#include "fontchain.h"
#include "layout.h"
#include "testutil.h"

#include "strokes.h"

#include <gtest/gtest.h>

namespace {

using namespace lokvar;
using lokvar::test::TempFolder;

std::string Record(const char* code, std::vector<GridStroke> strokes, int widthclass) {
    return std::string(code) + " " + EncodeStrokes(strokes, widthclass) + "\r\n";
}

TEST(FontChain, EachCodeFromTheFirstFontThatHasIt) {
    TempFolder dir;
    const std::string own = Record("0041", {{{1, 5}, {9, 5}}}, 1) + "0020 \r\n";
    const std::string other =
        Record("0041", {{{1, 20}, {9, 20}}}, 1) + Record("0042", {{{2, 2}, {2, 20}}}, 1) + Record("3441", {{{3, 3}, {25, 25}}}, 2);
    const std::string a = dir.write("a.txt", own);
    const std::string b = dir.write("b.txt", other);
    const std::vector<Code> codes{0x41, 0x42, 0x20, 0x43, 0x3441};
    layout::FontChain chain({a, b}, codes, kStreamFontRead);
    EXPECT_EQ(PolylinesOf(chain.Find(0x41)), (std::vector<GridStroke>{{{1, 5}, {9, 5}}}));
    EXPECT_EQ(PolylinesOf(chain.Find(0x42)), (std::vector<GridStroke>{{{2, 2}, {2, 20}}}));
    // A space of the first font is its own, though it draws nothing.
    EXPECT_TRUE(chain.Find(0x20).empty());
    EXPECT_TRUE(chain.Found(0x20));
    EXPECT_TRUE(chain.Find(0x43).empty());
    EXPECT_FALSE(chain.Found(0x43));
    EXPECT_EQ(PolylinesOf(chain.Find(0x3441)), (std::vector<GridStroke>{{{3, 3}, {25, 25}}}));

    // Laid out, a text takes each glyph from its font.
    layout::Page page;
    page.blocks.push_back({U"AB", std::nullopt, {0, 0}, {}});
    const layout::PageCodes typed = layout::TypePage(page);
    layout::FontChain fonts({a, b}, layout::CodesOf(page, typed), kStreamFontRead);
    const layout::PageLayout laid = layout::LayOutPage(page, typed, fonts);
    ASSERT_EQ(laid.glyphs.size(), 2u);
    const auto& first = laid.glyphs[0].polylines.at(0);
    const auto& second = laid.glyphs[1].polylines.at(0);
    EXPECT_DOUBLE_EQ(first.front().y, first.back().y);    // A: the own font's horizontal
    EXPECT_DOUBLE_EQ(second.front().x, second.back().x);  // B: the other font's vertical
}

TEST(FontChain, NamesTheFontThatCannotBeRead) {
    TempFolder dir;
    const std::string a = dir.write("a.txt", Record("0041", {{{1, 5}, {9, 5}}}, 1));
    const std::string missing = dir.path("missing.txt");
    const std::vector<Code> codes{0x41, 0x42};
    layout::FontChain chain({a, missing}, codes, kStreamFontRead);
    // What the first font has needs no other.
    EXPECT_FALSE(chain.Find(0x41).empty());
    EXPECT_THROW(chain.Find(0x42), FontError);
    EXPECT_EQ(chain.failedPath(), missing);
}

}  // namespace
