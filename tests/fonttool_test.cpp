// lokvar-font run as a user runs it: our font out as an SVG font and back,
// its sample against lokvar-render's picture, a real Hershey font and a
// hand-made SVG font in, and what bad input gets.
#include "pictureutil.h"
#include "processutil.h"
#include "strokefont.h"
#include "svgexport.h"
#include "testutil.h"

#include "cp932.h"
#include "fontsource.h"
#include "render.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace lokvar::test;
using lokvar::Code;
using lokvar::GridPoint;
using lokvar::GridStroke;
using lokvar::TypedCode;
using lokvar::PolylinesOf;
using lokvar::fontconv::ReadStrokeFont;
using Strokes = std::vector<GridStroke>;

Result Tool(const std::vector<std::string>& args) { return RunProgram(LOKVAR_FONT_TOOL, args); }

std::string Record(const std::string& code, const Strokes& strokes, int widthclass) {
    return code + " " + lokvar::EncodeStrokes(strokes, widthclass) + "\r\n";
}

std::string Describe(const Strokes& strokes) {
    std::string s;
    for (const GridStroke& line : strokes) {
        s += s.empty() ? "[" : " [";
        for (const GridPoint p : line) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        s += " ]";
    }
    return s;
}

// --- Export

TEST(ExportSvgFont, PutsTheGridIntoFontUnits) {
    TempFolder dir;
    // H stands on row 6 and reaches row 27, x reaches row 20; 漢 is a
    // full-width cell. ① (row 13) has no character; a repeated code and a
    // lower-case one are never reached.
    const std::string font = dir.write(
        "tiny.txt",
        "* Tiny & <small> font\r\n" + Record("0048", {{{2, 27}, {2, 6}}, {{12, 27}, {12, 6}}, {{2, 17}, {12, 17}}}, 1) +
            Record("0078", {{{2, 20}, {12, 6}}}, 1) + Record("0022", {{{4, 27}, {4, 21}}}, 1) +
            Record("3441", {{{4, 27}, {7, 25}}, {{0, 0}, {29, 31}}}, 2) + Record("2D21", {{{0, 1}, {5, 1}}}, 2) +
            Record("3441", {{{1, 1}, {2, 2}}}, 2) + Record("3a21", {{{1, 1}, {2, 2}}}, 2) + "0020 \r\n");
    const std::string out = dir.path("tiny.svg");
    const Result r = Tool({"export", font, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: left out 2 records that the lookup never reaches"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warning: left out 1 code that no character is typed as: 2D21"), std::string::npos) << r.err;

    // 32 units to a step; the baseline (H's foot, row 6) at y = 0; the
    // half-width columns one step, the full-width ones a step and a half
    // into their advance.
    const std::string svg = ReadFile(out);
    for (const char* part : {
             "<metadata>\nSingle-line font exported by lokvar-font from tiny.txt.\nTiny &amp; &lt;small&gt; "
             "font\n</metadata>",
             "<font id=\"tiny\" horiz-adv-x=\"1024\">",
             "<font-face font-family=\"tiny\" units-per-em=\"1024\" ascent=\"832\" descent=\"-192\" cap-height=\"672\" "
             "x-height=\"448\"/>",
             "<glyph unicode=\" \" glyph-name=\"uni0020\" horiz-adv-x=\"512\"/>",
             "<glyph unicode=\"&quot;\" glyph-name=\"uni0022\" horiz-adv-x=\"512\" d=\"M160 672L160 480\"/>",
             "<glyph unicode=\"H\" glyph-name=\"uni0048\" horiz-adv-x=\"512\" "
             "d=\"M96 672L96 0M416 672L416 0M96 352L416 352\"/>",
             "<glyph unicode=\"漢\" glyph-name=\"uni6F22\" horiz-adv-x=\"1024\" d=\"M176 672L272 608M48 -192L976 "
             "800\"/>",
         }) {
        EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
    }
    EXPECT_EQ(Occurrences(svg, "<glyph "), 5);
}

// The bundled font out as an SVG font and back: every record the same.
TEST(ExportSvgFont, RoundTripOfTheBundledFontKeepsEveryStroke) {
    TempFolder dir;
    const std::string svg = dir.path("lokvar-gothic.svg");
    const std::string back = dir.path("back.txt");
    Result r = Tool({"export", LOKVAR_FONT_FILE, "-o", svg});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = Tool({"import", svg, "-o", back});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const auto original = ReadStrokeFont(LOKVAR_FONT_FILE);
    const auto imported = ReadStrokeFont(back);
    ASSERT_GT(original.strokes.size(), 400u);
    ASSERT_EQ(imported.strokes.size(), original.strokes.size());
    int drawn = 0;
    for (const auto& [code, strokes] : original.strokes) {
        SCOPED_TRACE(lokvar::FormatCode(code));
        const auto it = imported.strokes.find(code);
        ASSERT_NE(it, imported.strokes.end());
        EXPECT_EQ(Describe(PolylinesOf(it->second)), Describe(PolylinesOf(strokes)));
        drawn += !strokes.empty();
    }
    EXPECT_GT(drawn, 400);
    // The source and its licence travel along.
    ASSERT_GE(imported.header.size(), 3u);
    EXPECT_EQ(imported.header[0], "Converted by lokvar-font from lokvar-gothic.svg.");
    EXPECT_EQ(imported.header[1], "Single-line font exported by lokvar-font from lokvar-gothic.txt.");
    EXPECT_EQ(std::vector(imported.header.begin() + 2, imported.header.end()), original.header);

    // A font read from a pipe, which can be read only once, gives every glyph too.
    const std::string piped = dir.path("piped.svg");
    r = RunBash("\"$0\" export <(cat \"$1\") -o \"$2\"", {LOKVAR_FONT_TOOL, LOKVAR_FONT_FILE, piped});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Occurrences(ReadFile(piped), "<glyph "), Occurrences(ReadFile(svg), "<glyph "));
}

// Text from other programs holds other code points for some characters of
// code page 932 (〜 for ～, ¥ for ￥ ...): the exported font draws them with
// the same glyph, and reads back as one glyph each.
TEST(ExportSvgFont, CharactersOtherProgramsTypeOtherwiseShareTheGlyph) {
    TempFolder dir;
    const std::string font = dir.write("alike.txt", Record("2141", {{{4, 16}, {25, 16}}}, 2) +
                                                        Record("216F", {{{15, 5}, {15, 25}}}, 2));
    const std::string svg = dir.path("alike.svg");
    Result r = Tool({"export", font, "-o", svg});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = ReadFile(svg);
    for (const auto& [typed, other] : {std::pair{"～", "〜"}, {"￥", "¥"}}) {
        const auto path = [&](const std::string& c) {
            const auto at = out.find("<glyph unicode=\"" + c + "\"");
            EXPECT_NE(at, std::string::npos) << c;
            const auto d = out.find(" d=\"", at);
            return out.substr(d, out.find('"', d + 4) - d);
        };
        EXPECT_EQ(path(typed), path(other));
    }
    r = Tool({"import", svg, "-o", dir.path("back.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadStrokeFont(dir.path("back.txt")).strokes.size(), 2u);
}

// Whatever a font's name and comments hold, its export is XML that reads,
// so that it comes back in.
TEST(ExportSvgFont, OddNamesAndCommentsStillGiveAFontThatImports) {
    TempFolder dir;
    const std::string font = dir.write("odd\xFF\x01.txt", "* tab\there ctrl\x01 & <x>\r\n" +
                                                            Record("0048", {{{2, 27}, {2, 6}}}, 1));
    const std::string svg = dir.path("odd.svg");
    Result r = Tool({"export", font, "-o", svg});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Tool({"import", svg, "-o", dir.path("back.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto back = ReadStrokeFont(dir.path("back.txt"));
    ASSERT_EQ(back.header.size(), 3u);
    EXPECT_EQ(back.header[2], "tab here ctrl  & <x>");
    EXPECT_EQ(back.strokes.size(), 1u);
}

// --- Sample

// The sample is drawn from the exported glyphs, yet must look like the
// window's picture of the same text: rendered by rsvg-convert, its ink lies
// within a pixel of lokvar-render's PNG, and the PNG's within a pixel of it.
TEST(Sample, AgreesWithTheWindowsPicture) {
    TempFolder dir;
    const std::string text = "Hershey 漢字、かなカナ。ｶﾅ";
    const struct {
        const char* scx;
        const char* scy;
        const char* pen;
    } cases[] = {{"5", "5", "3"}, {"2", "3", "1"}, {"3", "7", "4"}, {"9", "2", "6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scx) + " " + c.scy + " " + c.pen);
        const std::string svg = dir.path("sample.svg");
        const std::string png = dir.path("window.png");
        const std::vector<std::string> values{"--scale-x", c.scx, "--scale-y", c.scy, "--pen", c.pen};
        const Result r = Tool(Args({"export", LOKVAR_FONT_FILE, "--sample", text, "-o", svg}, values));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(RunProgram(LOKVAR_RENDER, Args({"--font", LOKVAR_FONT_FILE, "--text", text, "-o", png}, values)).status, 0);
        const QImage sample = RenderSvg(dir, svg);

        // The sample shows part of the window's pixel plane: its viewBox
        // says which.
        const std::string doc = ReadFile(svg);
        const auto at = doc.find("viewBox=\"");
        ASSERT_NE(at, std::string::npos);
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(doc.c_str() + at, "viewBox=\"%d %d %d %d\"", &left, &top, &width, &height), 4);
        ASSERT_EQ(sample.size(), QSize(width, height));
        // Row 400 on lies below the window's picture; the sample goes on.
        const QRect shared = QRect(left, top, width, height) & QRect(0, 0, 6000, 400);
        ASSERT_EQ(shared.top(), top);
        const QImage ours = LoadPicture(png).copy(shared);
        const QImage theirs = sample.copy(shared.translated(-left, -top));
        ASSERT_GT(InkCount(ours, Ink::Red), 1000);
        EXPECT_EQ(Unmatched(ours, theirs, Ink::Red), 0) << "window ink the sample lacks";
        EXPECT_EQ(Unmatched(theirs, ours, Ink::Red), 0) << "sample ink the window lacks";
        // None of the picture's ink lies outside the sample.
        EXPECT_EQ(InkCount(ours, Ink::Red), InkCount(LoadPicture(png), Ink::Red));
    }
}

// --- Import

TEST(ImportHershey, HersheyComesOutWhereTheJhfPutsIt) {
    TempFolder dir;
    const std::string font = dir.path("futural.txt");
    const Result r = Tool({"import", std::string(LOKVAR_HERSHEY_DIR) + "/futural.jhf", "-o", font});
    ASSERT_EQ(r.status, 0) << r.err;
    // The 96th glyph (a filled box in the place of DEL) has no character.
    EXPECT_NE(r.err.find("warning: 1 glyph left out, standing for no character: line 96"), std::string::npos) << r.err;

    // The body, 16 units above and below the middle line, fills rows 1 to
    // 31: a unit is 15/16 of a row, and y = 0 is row 16. Across, a unit is
    // 15/16 of a column too, each glyph's middle on the half-width cell's
    // middle column 7, as long as its ink fits the cell's 15 columns.
    const auto read = ReadStrokeFont(font);
    EXPECT_EQ(read.strokes.size(), 95u);
    // H: "G]KFK[ RYFY[ RKPYP", its stems at x = -7 and 7 from y = -12 to 9.
    EXPECT_EQ(Describe(PolylinesOf(read.strokes.at(0x0048))), "[ 0,27 0,8 ] [ 14,27 14,8 ] [ 0,18 14,18 ]");

    // Each glyph keeps the proportions it is drawn with, where the cell lets
    // it: the ink of O, from x = -8 to 8 and y = -12 to 9, is 16/21 = 0.76 as
    // wide as tall; a glyph too wide for its cell, such as m or W, is
    // narrowed alone, to the cell's width.
    const auto ink = [&](Code code) {
        std::array<int, 4> box{99, -1, 99, -1};  // left, right, bottom, top
        for (const GridStroke& line : PolylinesOf(read.strokes.at(code))) {
            for (const GridPoint p : line) {
                box = {std::min(box[0], p.x), std::max(box[1], p.x), std::min(box[2], p.y), std::max(box[3], p.y)};
            }
        }
        return box;
    };
    const std::array<int, 4> o = ink(0x004F);
    EXPECT_NEAR((o[1] - o[0]) / double(o[3] - o[2]), 16.0 / 21, 0.05);
    for (const Code code : {Code{0x006D}, Code{0x0057}}) {
        EXPECT_EQ(ink(code)[0], 0) << code;
        EXPECT_EQ(ink(code)[1], 14) << code;
    }

    // Drawn: points of the letters of "Hershey", read off their glyph lines
    // (letters counted from R), and points inside their bowls and counters
    // that stay blank.
    const QImage picture = CorePicture(font, "Hershey", 5, 5, 3);
    const struct {
        int letter;      // in "Hershey"
        const char* at;  // x and y as the .jhf writes them
        GridPoint grid;
        bool ink;
    } points[] = {
        {0, "KF", {0, 27}, true},  {0, "Y[", {14, 8}, true}, {0, "KP", {0, 18}, true}, {0, "RI", {7, 24}, false},
        {1, "LS", {1, 15}, true},  {1, "TM", {9, 21}, true},  {1, "Q[", {6, 8}, true}, {1, "RP", {7, 18}, false},
        {2, "OM", {5, 21}, true},  {2, "O[", {5, 8}, true},   {2, "RN", {7, 20}, true}, {2, "TV", {9, 12}, false},
        {3, "WN", {11, 20}, true}, {3, "UT", {9, 14}, true},  {3, "NZ", {3, 9}, true},  {3, "SX", {7, 10}, false},
        {4, "PN", {5, 20}, true},  {4, "WN", {11, 20}, true}, {4, "UM", {9, 21}, true}, {4, "RV", {7, 12}, false},
        {6, "LM", {1, 21}, true},  {6, "R[", {7, 8}, true},   {6, "Na", {3, 2}, true},  {6, "RQ", {7, 17}, false},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::string(1, "Hershey"[p.letter]) + " " + p.at);
        // The .jhf point on the grid, by the rule above; these letters all
        // have their middle at x = 0, apart from r (-0.5), s and h (0.5).
        const double middle = p.letter == 2 ? -0.5 : p.letter == 3 || p.letter == 4 ? 0.5 : 0;
        const int x = p.at[0] - 'R';
        const int y = p.at[1] - 'R';
        EXPECT_EQ(std::lround(7 + (x - middle) * 15 / 16), p.grid.x);
        EXPECT_EQ(std::lround(16 - y * 15.0 / 16), p.grid.y);
        // Half-width cells: 15 x 5 + 5 pixels apart, from column 10.
        const int px = 10 + 80 * p.letter + 5 * p.grid.x;
        const int py = 400 - 5 * p.grid.y;
        EXPECT_EQ(picture.pixel(px, py) == lokvar::kStrokeColor, p.ink) << px << "," << py;
    }

    // The use notice goes with the font data, as it asks.
    const std::string text = ReadFile(font);
    EXPECT_TRUE(
        text.starts_with("* Converted by lokvar-font from futural.jhf.\r\n"
                         "* This distribution of the Hershey Fonts may be used by anyone for\r\n"));
    for (const char* part : {"*         - The Hershey Fonts were originally created by Dr.\r\n",
                             "*             A. V. Hershey while working at the U. S.\r\n",
                             "*                 James Hurt\r\n", "format... each point is described\r\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // Records in code order, CR LF.
    EXPECT_NE(text.find("\r\n0020 \r\n0021 "), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

// japanese.jhf lays out kanji, kana and marks in an order of its own, 193
// glyphs: read as the Latin layout, "ABC" would draw あいう. It is refused
// unless a map tells which line draws which character, and then each
// character is drawn by its line.
TEST(ImportHershey, JapaneseTakesAMapOfLinesToCharacters) {
    TempFolder dir;
    const std::string jhf = std::string(LOKVAR_HERSHEY_DIR) + "/japanese.jhf";
    const std::string font = dir.write("japanese.txt", "earlier");
    Result r = Tool({"import", jhf, "-o", font});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("japanese.jhf: 193 glyph lines, where the Latin layout (the characters 32 to 126 in file "
                         "order) has 95 or 96: the glyphs are laid out otherwise, so give a map of lines to characters "
                         "(lokvar-font import --map FILE)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(font), "earlier");

    const struct {
        int line;
        char32_t character;
    } mapped[] = {{4, U'日'}, {34, U'あ'}, {35, U'い'}, {36, U'う'}, {114, U'ア'}};
    const std::string map =
        dir.write("kana.map", "# japanese.jhf: kana and a kanji\n34 あ\n35 い\n  36\tう\n\n4 日\n114 U+30A2\n");
    r = Tool({"import", jhf, "--map", map, "-o", font});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: 188 glyphs left out, standing for no character: line 1, line 2, line 3, line 5, "
                         "line 6, line 7, line 8, line 9 and 180 more\n"),
              std::string::npos)
        << r.err;
    const auto read = ReadStrokeFont(font);
    EXPECT_EQ(read.strokes.size(), 5u);
    // Each character has the strokes of its line, one for each run of the
    // pen between lifts (" R"), and these lines' neighbours have other
    // counts; all of them in full-width cells.
    const std::string source = ReadFile(jhf);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < source.size();) {
        const auto end = source.find('\n', at);
        lines.push_back(source.substr(at, end - at));
        at = end + 1;
    }
    for (const auto& m : mapped) {
        SCOPED_TRACE(m.line);
        std::size_t runs = 0;
        const std::string data = lines[m.line - 1].substr(10);
        for (std::size_t at = 0; at <= data.size();) {
            const auto lift = std::min(data.find(" R", at), data.size());
            runs += lift - at >= 4;  // two points at least
            at = lift + 2;
        }
        const std::optional<Code> code = TypedCode(m.character);
        ASSERT_TRUE(code && *code > 0xFF);
        ASSERT_TRUE(read.strokes.contains(*code));
        const Strokes strokes = PolylinesOf(read.strokes.at(*code));
        EXPECT_EQ(strokes.size(), runs);
        int right = 0;
        for (const GridStroke& line : strokes) {
            for (const GridPoint p : line) right = std::max(right, p.x);
        }
        EXPECT_GT(right, 20);
    }
}

// A hand-made font: relative commands, a quadratic curve continued by T,
// arcs, a dot, a space, and glyphs that cannot be taken.
constexpr char kHandMadeFont[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Hand-made test font; public domain. -->
<svg xmlns="http://www.w3.org/2000/svg" version="1.1">
<defs>
<font id="hand" horiz-adv-x="1000">
  <font-face font-family="Hand" units-per-em="1000" ascent="800" descent="-200"/>
  <missing-glyph d="M0 0h1000v800h-1000z"/>
  <glyph unicode=" " horiz-adv-x="400"/>
  <glyph unicode="A" glyph-name="A" horiz-adv-x="400" d="m 100 0 l 150 600 l 150 -600 m -250 250 h 200"/>
  <glyph unicode="." horiz-adv-x="400" d="M 200 50 Z"/>
  <glyph unicode="o" horiz-adv-x="400" d="M80 250a120 120 0 1 0 240 0a120 120 0 1 0-240 0z"/>
  <glyph unicode="&#xFF5E;" d="M100 300q200 200 400 0t400 0"/>
  <glyph unicode="&#x301C;" d="M100 300H900"/>
  <glyph unicode="€" d="M0 0L100 100"/>
  <glyph unicode="ff" glyph-name="f_f" d="M0 0L100 100"/>
</font>
</defs>
</svg>
)";

TEST(ImportSvgFont, HandMadeFontWithCurvesAndRelativeCommands) {
    TempFolder dir;
    const std::string svg = dir.write("hand.svg", kHandMadeFont);
    const std::string font = dir.path("hand.txt");
    const Result r = Tool({"import", svg, "-o", font});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* warning : {
             "warning: 1 glyph left out, each for more than one character: \"ff\" (line 15)",
             "warning: 1 glyph left out, for characters that code page 932 cannot hold: U+20AC €",
             "warning: 1 glyph left out, typed as the same code as an earlier glyph: U+301C 〜 (line 13) as U+FF5E ～",
         }) {
        EXPECT_NE(r.err.find(warning), std::string::npos) << warning << "\n" << r.err;
    }
    const auto read = ReadStrokeFont(font);
    EXPECT_EQ(read.header, (std::vector<std::string>{"Converted by lokvar-font from hand.svg.",
                                                     "Hand-made test font; public domain."}));
    ASSERT_EQ(read.strokes.size(), 5u);

    // 1000 units to the em, 32 rows to the em: 0.032 of a row to the unit,
    // the descent's bottom (y = -200) on row 0. No glyph needs less across.
    // Half-width glyphs have their middle (x = 200) on column 7; full-width
    // ones (x = 500) on column 14.5.
    EXPECT_EQ(read.strokes.at(0x0020), "");
    // m 100 0 (3.8, 6.4), then 150 up and right ... ; m -250 250 (5.4, 14.4) h 200.
    EXPECT_EQ(Describe(PolylinesOf(read.strokes.at(0x0041))), "[ 4,6 9,26 13,6 ] [ 5,14 12,14 ]");
    // A dot stays a dot: the shortest line there is.
    EXPECT_EQ(Describe(PolylinesOf(read.strokes.at(0x002E))), "[ 7,8 8,8 ]");

    // Two arcs make a circle of radius 3.84 about (7, 14.4), flattened into
    // many points, closed.
    const Strokes o = PolylinesOf(read.strokes.at(0x006F));
    ASSERT_EQ(o.size(), 1u);
    EXPECT_GE(o[0].size(), 12u);
    EXPECT_EQ(o[0].front(), o[0].back());
    int left = 99, right = -1, bottom = 99, top = -1;
    for (const GridPoint p : o[0]) {
        EXPECT_NEAR(std::hypot(p.x - 7, p.y - 14.4), 3.84, 0.72) << p.x << "," << p.y;
        left = std::min(left, p.x), right = std::max(right, p.x);
        bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    EXPECT_EQ((std::vector{left, right, bottom, top}), (std::vector{3, 11, 11, 18}));

    // The wave: up through (300, 400) to the middle, then T mirrors the
    // control point, so the second half dips through (700, 200).
    const Strokes wave = PolylinesOf(read.strokes.at(0x2141));
    ASSERT_EQ(wave.size(), 1u);
    EXPECT_GE(wave[0].size(), 8u);
    EXPECT_EQ(wave[0].front(), (GridPoint{2, 16}));
    EXPECT_EQ(wave[0].back(), (GridPoint{27, 16}));
    int lowest = 99, highest = -1;
    for (const GridPoint p : wave[0]) lowest = std::min(lowest, p.y), highest = std::max(highest, p.y);
    EXPECT_EQ(highest, 19);
    EXPECT_EQ(lowest, 13);
    for (const GridPoint p : wave[0]) {
        if (p.y == highest) {
            EXPECT_LT(p.x, 14) << "the crest lies in the first half";
        }
        if (p.y == lowest) {
            EXPECT_GT(p.x, 15) << "the trough lies in the second half";
        }
    }
}

// The full-font converter behind the folder import: the KanjiVG package
// (tools/test fetches it) gives the bundled font's very kanji, all but the
// variant forms of rows 89-92 that the glyph source draws.
TEST(ImportKanjiVg, PackageFolderGivesTheBundledFontsKanji) {
    const std::string folder = std::string(LOKVAR_KANJIVG) + "/dist/main";
    ASSERT_TRUE(std::filesystem::is_directory(folder))
        << "the KanjiVG package is missing at " LOKVAR_KANJIVG "; tools/fetch-kanjivg fetches it";
    TempFolder dir;
    const std::string font = dir.path("kanjivg.txt");
    const Result r = Tool({"import", folder, "-o", font});
    ASSERT_EQ(r.status, 0) << r.err;
    // Radicals, extension kanji and the like have no code.
    EXPECT_NE(r.err.find("files left out, for characters that code page 932 cannot hold: U+2E8C ⺌"), std::string::npos)
        << r.err;

    const auto imported = ReadStrokeFont(font);
    const auto bundled = ReadStrokeFont(LOKVAR_FONT_FILE);
    const auto reversed = lokvar::fontgen::ReversedKanjiStrokes(ReadFile(LOKVAR_FONT_SOURCE));
    ASSERT_FALSE(imported.header.empty());
    EXPECT_EQ(imported.header[0], "Converted by lokvar-font from the files in main/.");
    ASSERT_EQ(imported.header.size(), 2u);
    for (const char* credit : {"KanjiVG", "Ulrich Apel", "CC BY-SA 3.0", "modified"}) {
        EXPECT_NE(imported.header[1].find(credit), std::string::npos) << credit;
    }
    int kanji = 0;
    for (const auto& [code, strokes] : bundled.strokes) {
        const int row = (code >> 8) - 0x20;
        if (!((row >= 16 && row <= 84) || (row >= 89 && row <= 92))) continue;
        if (row >= 89) {
            // The glyph source draws the compatibility ideographs, and the
            // name characters KanjiVG lacks.
            const char32_t c = lokvar::CharacterOfCode(code).value();
            const QString typed = QString::fromUcs4(&c, 1);
            if (!imported.strokes.contains(code) || typed.normalized(QString::NormalizationForm_C) != typed) continue;
        }
        SCOPED_TRACE(lokvar::FormatCode(code));
        ASSERT_TRUE(imported.strokes.contains(code));
        // The glyph source turns round the strokes KanjiVG draws against
        // the direction of writing.
        std::vector<lokvar::GridStroke> drawn = PolylinesOf(imported.strokes.at(code));
        if (const auto turned = reversed.find(code); turned != reversed.end()) {
            for (const std::size_t s : turned->second) std::reverse(drawn.at(s - 1).begin(), drawn.at(s - 1).end());
        }
        EXPECT_EQ(Describe(drawn), Describe(PolylinesOf(strokes)));
        ++kanji;
    }
    EXPECT_EQ(kanji, 6349 + 3);
    // Kana and symbols come along, in their own cells: KanjiVG's "!" is
    // half-width.
    EXPECT_TRUE(imported.strokes.contains(0x2422));  // あ
    ASSERT_TRUE(imported.strokes.contains(0x0021));
    for (const GridStroke& line : PolylinesOf(imported.strokes.at(0x0021))) {
        for (const GridPoint p : line) EXPECT_LE(p.x, 14);
    }
}

// KanjiVG-style files of our own: which file draws which code, and a file
// at fault named.
TEST(ImportKanjiVg, FilesByCodePoint) {
    TempFolder dir;
    const std::string folder = dir.path("drawings");
    std::filesystem::create_directory(folder);
    const auto drawing = [&](const std::string& name, const std::string& paths) {
        dir.write("drawings/" + name,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 109 109\">" + paths + "</svg>\n");
    };
    const std::string across = "<path d=\"M9,45H100\"/>";
    const std::string down = "<path d=\"M54.5,9V100\"/>";
    drawing("04e00.svg", across);                   // 一, five digits
    drawing("4e8c.svg", across + across);           // 二, four digits
    drawing("00041.svg", down);                     // A: half-width
    drawing("20b9f.svg", down);                     // 𠮟: no code
    drawing("04e00-Kaisho\x1B[1m.svg", down);      // a variant, its name shown escaped
    drawing("06717.svg", across);                   // 朗, also drawing its compatibility form U+F929
    dir.write("drawings/04e00.json", "{}");         // not a drawing

    const std::string font = dir.path("font.txt");
    Result r = Tool({"import", folder, "-o", font});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: 1 file left out, not named by a code point: 04e00-Kaisho\\x1B[1m.svg"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("warning: 1 file left out, for characters that code page 932 cannot hold: U+20B9F 𠮟"),
              std::string::npos)
        << r.err;
    const auto read = ReadStrokeFont(font);
    // The drawing's square 9-100 onto the kanji box, x 2-27 and y 28-3:
    // y = 45 is row 18.1. The half-width A goes down its narrower box.
    EXPECT_EQ(Describe(PolylinesOf(read.strokes.at(0x306C))), "[ 2,18 27,18 ]");                 // 一
    EXPECT_EQ(Describe(PolylinesOf(read.strokes.at(0x4673))), "[ 2,18 27,18 ] [ 2,18 27,18 ]");  // 二
    EXPECT_EQ(Describe(PolylinesOf(read.strokes.at(0x0041))), "[ 7,28 7,3 ]");
    const std::optional<Code> compatibility = TypedCode(U'\uF929');
    ASSERT_TRUE(compatibility && *compatibility >= 0x7921) << "typed in rows 89-92";
    for (const Code code : {Code{0x4F2F}, *compatibility}) {
        ASSERT_TRUE(read.strokes.contains(code)) << lokvar::FormatCode(code);
        EXPECT_EQ(Describe(PolylinesOf(read.strokes.at(code))), "[ 2,18 27,18 ]");
    }
    EXPECT_EQ(read.strokes.size(), 5u);

    // A drawing that does not read stops the import, naming its file.
    const std::string out = dir.write("out.txt", "earlier");
    drawing("04e01.svg", "<path d=\"M1,1L\"/>");
    r = Tool({"import", folder, "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("lokvar-font: " + folder + "/04e01.svg: stroke 1: "), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), "earlier");

    // A folder without drawings.
    std::filesystem::create_directory(dir.path("empty"));
    r = Tool({"import", dir.path("empty"), "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.path("empty") + ": no KanjiVG files in the folder"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), "earlier");
}

// --- Errors

TEST(LokvarFont, BadInputExitsWith1AndWritesNothing) {
    TempFolder dir;
    const std::string out = dir.write("out.txt", "earlier");
    const std::string svgOut = dir.write("out.svg", "earlier");
    std::filesystem::create_directory(dir.path("folder"));
    const struct {
        const char* name;
        std::string content;
    } inputs[] = {
        {"malformed.svg", "<svg>\n<font>\n<glyph unicode=\"A\" d=\"M0 0L1 1\">\n</font>\n</svg>\n"},
        {"path.svg",
         "<svg>\n<font>\n<font-face units-per-em=\"1000\"/>\n<glyph unicode=\"A\" glyph-name=\"A\" "
         "d=\"M0 0L100\"/>\n</font>\n</svg>\n"},
        {"nounicode.svg",
         "<svg><font>\n<glyph unicode=\"B\" d=\"M0 0L1 1\"/>\n<glyph glyph-name=\"x\" d=\"M0 0L1 1\"/>\n"
         "</font></svg>\n"},
        {"number.svg", "<svg><font>\n<font-face units-per-em=\"1000px\"/>\n</font></svg>\n"},
        {"nofont.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0L1 1\"/></svg>\n"},
        {"euro.svg", "<svg><font><glyph unicode=\"€\" d=\"M0 0L1 1\"/></font></svg>\n"},
        {"cut.jhf", "12345  1JZ\n12345  9MWRFRT RRYQZR\n12345  6JZNFNM RVFVM\n"},
        {"long.jhf", "12345  1JZ\n12345  2JZNFNMRV\n"},
        {"count.jhf", "12345  1JZ\n12345 x9MWRFRT RRYQZRY\n"},
        {"bytes.jhf", "12345  1JZ\n12345  3JZN\tNM\n"},
        {"few.jhf", "12345  1JZ\n12345  6JZNFNM RVFVM\n"},
        {"two.map", "1 A\n2 A\n"},
        {"wide.map", "1 AB\n"},
        {"line.map", "one A\n"},
        {"far.map", "# lines past the end\n\n500 A\n"},
        {"notes.txt", "Not a font at all.\n"},
        {"font.txt", "0041 !\xA5_\r\n"},
    };
    std::set<std::string> names{"folder", "out.txt", "good.jhf"};
    for (const auto& input : inputs) {
        dir.write(input.name, input.content);
        names.insert(input.name);
    }
    // The Latin layout's 95 glyphs, all blank.
    std::string blank;
    for (int i = 0; i < 95; ++i) blank += "12345  1JZ\n";
    dir.write("good.jhf", blank);
    // A file far larger than any font, made without writing 100 MB.
    {
        std::ofstream(dir.path("huge.svg")) << "<svg>";
        std::filesystem::resize_file(dir.path("huge.svg"), 100u << 20);
        names.insert("huge.svg");
        std::ofstream(dir.path("huge.txt")) << "0041 !\r\n";
        std::filesystem::resize_file(dir.path("huge.txt"), 100u << 20);
        names.insert("huge.txt");
    }
    const std::string d = dir.path("");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"import", d + "malformed.svg", "-o", out}, d + "malformed.svg:4: malformed XML: "},
        {{"import", d + "path.svg", "-o", out},
         d + "path.svg:4: the path of glyph 'A' does not parse: expected a number at byte 8"},
        {{"import", d + "nounicode.svg", "-o", out}, d + "nounicode.svg:3: glyph 'x' has no unicode attribute"},
        {{"import", d + "number.svg", "-o", out}, d + "number.svg:2: units-per-em is not a number: '1000px'"},
        {{"import", d + "nofont.svg", "-o", out}, d + "nofont.svg: no SVG font in it"},
        {{"import", d + "euro.svg", "-o", out}, d + "euro.svg: no glyph is left to write"},
        {{"import", d + "cut.jhf", "-o", out},
         d + "cut.jhf:2: the line is cut short: 9 coordinate pairs announced, 6 found"},
        {{"import", d + "long.jhf", "-o", out}, d + "long.jhf:2: the line runs on past its 2 coordinate pairs"},
        {{"import", d + "count.jhf", "-o", out}, d + "count.jhf:2: columns 6 to 8 hold no pair count: ' x9'"},
        {{"import", d + "bytes.jhf", "-o", out}, d + "bytes.jhf:2: a coordinate is not a printable character"},
        {{"import", d + "few.jhf", "-o", out}, d + "few.jhf: 2 glyph lines, where the Latin layout"},
        {{"import", d + "good.jhf", "--map", d + "two.map", "-o", out},
         d + "two.map:2: U+0041 A is given to a line already, on map line 1"},
        {{"import", d + "good.jhf", "--map", d + "wide.map", "-o", out},
         d + "wide.map:1: 'AB' is not one character; a map line is \"LINE CHARACTER\""},
        {{"import", d + "good.jhf", "--map", d + "line.map", "-o", out}, d + "line.map:1: 'one' is no line number"},
        {{"import", d + "good.jhf", "--map", d + "far.map", "-o", out},
         d + "good.jhf: line 500 holds no glyph, yet the map gives it a character (map line 3)"},
        {{"import", d + "good.jhf", "--map", d + "missing.map", "-o", out}, "cannot read '" + d + "missing.map': No such file"},
        {{"import", d + "notes.txt", "-o", out}, d + "notes.txt: neither an SVG font, a Hershey .jhf file nor an LFF font"},
        {{"import", d + "huge.svg", "-o", out}, "cannot read '" + d + "huge.svg': larger than 64 MB"},
        {{"import", d + "missing.jhf", "-o", out}, "cannot read '" + d + "missing.jhf': No such file or directory"},
        {{"import", d + "good.jhf", "-o", d + "folder"}, "cannot write '" + d + "folder': Is a directory"},
        {{"export", d + "missing.txt", "-o", svgOut}, "cannot read '" + d + "missing.txt': No such file or directory"},
        {{"export", d + "folder", "-o", svgOut}, "cannot read '" + d + "folder': Is a directory"},
        {{"export", d + "huge.txt", "-o", svgOut}, "cannot read '" + d + "huge.txt': larger than 64 MB"},
        {{"export", d + "font.txt", "-o", d + "none/font.svg"},
         "cannot write '" + d + "none/font.svg': No such file or directory"},
        {{"export", d + "font.txt", "--sample", "A", "-o", d + "folder"},
         "cannot write '" + d + "folder': Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("lokvar-font: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(out), "earlier");
        ExpectOutputUntouched(dir, svgOut, names);
    }
}

// Files made to take minutes or gigabytes, each just beyond a limit, are
// refused at once, naming the limit. Unbounded, the like of these crashed
// (elements nested 100,000 deep), took gigabytes (tiny units-per-em turning
// each curve into 1024 points; entities used 10,000 times) or minutes (a
// drawing of 800 parallel strokes, 27 KB, took 3.5 minutes to fit).
TEST(LokvarFont, RefusesFilesBeyondItsLimitsQuickly) {
    TempFolder dir;
    const std::string out = dir.write("out.txt", "earlier");
    const auto repeat = [](const std::string& part, int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += part;
        return all;
    };
    const auto svgFont = [](const std::string& face, const std::string& glyphs, const std::string& metadata = "",
                            const std::string& before = "") {
        return before + "<svg xmlns=\"http://www.w3.org/2000/svg\">\n<metadata>Test font" + metadata +
               "</metadata>\n<defs><font>\n<font-face units-per-em=\"" + face +
               "\" ascent=\"800\" descent=\"-200\"/>\n" + glyphs + "</font></defs></svg>\n";
    };
    const auto drawing = [&](const std::string& folder, const std::string& inside) {
        std::filesystem::create_directory(dir.path(folder));
        dir.write(folder + "/04e00.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 109 109\">\n" +
                                              inside + "</svg>\n");
        return dir.path(folder);
    };
    const auto attributes = [](int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += " a" + std::to_string(i) + "=\"\"";
        return all;
    };
    // A glyph of 19 curves each cut into 1024 pieces: 19457 points.
    const std::string curves = "M0 0" + repeat("q9 9 9 0", 19);
    // A glyph line of 999 points.
    const std::string hersheyLine = "12345999JZ" + repeat("AB", 998) + "\n";
    std::string zigzags;
    for (int s = 0; s < 10; ++s) {
        zigzags += "<path d=\"M10," + std::to_string(10 + 9 * s);
        for (int i = 0; i < 30; ++i) zigzags += "L" + std::to_string(12 + 3 * i) + "," + (i % 2 ? "14" : "10");
        zigzags += "\"/>\n";
    }
    // 64 strokes of 312 points, each a zigzag too fine to have corners,
    // which took seconds to fit.
    std::string parallel;
    for (int s = 0; s < 64; ++s) {
        parallel += "<path d=\"M10," + std::to_string(20 + s) + repeat("l0.3,0.2l0.3,-0.2", 155) + "l0.3,0.2\"/>\n";
    }
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {dir.write("deep.svg", svgFont("1000", "", repeat("<a>", 257) + repeat("</a>", 257), "<!-- deep -->\n")),
         "deep.svg:3: elements are nested more than 256 deep, the limit"},
        {dir.write("entities.svg", svgFont("1000", "<glyph unicode=\"A\" d=\"M0 0L1 1\"/>\n", repeat("&e;", 100),
                                           "<!DOCTYPE svg [\n<!ENTITY e \"" + std::string(400, 'x') + "\">\n]>\n")),
         "entities.svg:3: the DTD declares entities, which are not accepted"},
        {dir.write("glyph.svg", svgFont("0.000001", "<glyph unicode=\"A\" glyph-name=\"A\" d=\"" + curves +
                                                        "q9 9 9 0\"/>\n")),
         "glyph.svg:5: glyph 'A' makes more than 20000 points when curves are flattened to within 9.76562e-10 "
         "(units-per-em / 1024), the limit for a glyph"},
        {dir.write("font.svg", svgFont("0.000001", repeat("<glyph unicode=\"A\" d=\"" + curves + "\"/>\n", 206))),
         "font.svg:210: the glyphs so far make more than 4000000 points"},
        {dir.write("glyphs.svg", svgFont("1000", repeat("<glyph unicode=\"A\"/>", 65536))),
         "glyphs.svg:5: more than 65535 glyphs, the limit for a font"},
        {dir.write("points.jhf", repeat(hersheyLine, 4009)), "points.jhf:4009: the glyphs so far have more than "
                                                             "4000000 points, the limit for a font"},
        {dir.write("glyphs.jhf", repeat("12345  1JZ\n", 65536)), "glyphs.jhf:65536: more than 65535 glyphs"},
        {drawing("strokes", repeat("<path d=\"M10,50H90\"/>\n", 65)),
         "strokes/04e00.svg: more than 64 strokes, the limit for a drawing"},
        {drawing("corners", zigzags), "corners/04e00.svg: stroke 9: the drawing's strokes have more than 256 corners"},
        {drawing("points", "<path d=\"M10,50" + repeat("h0.001", 4096) + "\"/>\n"),
         "points/04e00.svg: stroke 1: the drawing's strokes make more than 4096 points, the limit for a drawing"},
        {drawing("pairs", parallel),
         "pairs/04e00.svg: stroke 14: the drawing's strokes make more than 4096 points, the limit for a drawing"},
        {dir.write("attributes.svg", svgFont("1000", "<glyph unicode=\"A\" d=\"M0 0L1 1\"" +
                                                          attributes(50000) + "/>\n")),
         "attributes.svg:5: an element has more than 256 attributes, the limit"},
        {drawing("attributes", "<path d=\"M10,50H90\"" + attributes(50000) + "/>\n"),
         "attributes/04e00.svg: an element has more than 256 attributes, the limit (fonts need a few dozen at most) "
         "(line 2)"},
        {drawing("nested", repeat("<g>", 257) + repeat("</g>", 257)),
         "nested/04e00.svg: elements are nested more than 256 deep, the limit (fonts need a few) (line 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto start = std::chrono::steady_clock::now();
        const Result r = Tool({"import", c.input, "-o", out});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("lokvar-font: " + dir.path(c.message)), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(out), "earlier");
        EXPECT_LT(seconds, 10);
    }
}

TEST(LokvarFont, UsageErrorsExitWith2) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", "0041 !\xA5_\r\n");
    const std::string svg = dir.write("font.svg", "<svg><font><glyph unicode=\"A\" d=\"M0 0L1 1\"/></font></svg>");
    const std::string out = dir.write("out.svg", "earlier");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no command: give export or import"},
        {{"convert", font, "-o", out}, "unknown command 'convert'"},
        {{"import", "-o", out}, "no input: give import IN"},
        {{"export", font}, "no output file"},
        {{"export", font, "-o", out, "extra"}, "unexpected argument 'extra'"},
        {{"export", font, "-o", out, "--bold"}, "unknown option '--bold' for export"},
        {{"import", font, "--sample", "A", "-o", out}, "unknown option '--sample' for import"},
        {{"export", font, "--map", font, "-o", out}, "unknown option '--map' for export"},
        {{"import", svg, "--map", font, "-o", out}, "--map goes with a Hershey .jhf file"},
        {{"import", dir.path(""), "--map", font, "-o", out}, "--map goes with a Hershey .jhf file"},
        {{"export", font, "-o", out, "--output", out}, "--output given twice"},
        {{"export", font, "-o"}, "--output needs a value"},
        {{"export", font, "--pen", "2", "-o", out}, "--scale-x, --scale-y and --pen go with --sample"},
        {{"export", font, "--sample", "A", "--pen", "0", "-o", out}, "--pen: '0' is not a number from 1 to 100"},
        {{"export", font, "--sample", "A", "--scale-x=101", "-o", out},
         "--scale-x: '101' is not a number from 1 to 100"},
        {{"export", font, "--sample", "A", "--scale-y", "x", "-o", out}, "--scale-y: 'x' is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'lokvar-font --help'"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        ExpectOutputUntouched(dir, out, {"font.txt", "font.svg"});
    }
}

TEST(LokvarFont, HelpAndVersion) {
    const Result help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"export [FONT] -o OUT.svg", "--fonts", "--sample TEXT", "import IN -o FONT.txt", "--scale-x", "--pen",
                             ".jhf", "--map FILE", "KanjiVG", "Exit status: 0 done, 1 input or output error, 2 usage error"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(Tool({"import", "-h"}).out, help.out);
    const Result version = Tool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("lokvar-font ") + LOKVAR_VERSION + "\n");
}

}  // namespace
