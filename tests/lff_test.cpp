// LFF fonts both ways: the bundled font out and back point for point,
// Debian's Latin and Greek LFF fonts in, the format's arcs and references,
// and what broken or hostile files get.
#include "lff.h"
#include "processutil.h"
#include "testutil.h"

#include "code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace lokvar::fontconv;
using namespace lokvar::test;
using lokvar::Code;
using lokvar::GridPoint;
using lokvar::GridStroke;
using lokvar::Polyline;
using lokvar::PolylinesOf;

Result Tool(const std::vector<std::string>& args) { return RunProgram(LOKVAR_FONT_TOOL, args); }

std::string FontFolder() { return LOKVAR_LFF_DIR; }

TEST(Lff, BundledFontComesBackPointForPoint) {
    const StrokeFont original = ReadStrokeFont(LOKVAR_FONT_FILE);
    const LffExport exported = ExportLffFont(original, LOKVAR_FONT_FILE);
    EXPECT_TRUE(exported.text.starts_with("# Format:             LibreCAD Font 1\n")) << exported.text.substr(0, 80);
    EXPECT_NE(exported.text.find("\n# Encoding:           UTF-8\n"), std::string::npos);
    // H stands on the baseline, 9 units tall.
    EXPECT_NE(exported.text.find("\n[0048] H\n"), std::string::npos);

    const ImportedFont back = ImportLffFont(exported.text);
    EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
    std::size_t compared = 0;
    for (const auto& [code, strokes] : original.strokes) {
        if (!lokvar::CharacterOfCode(code)) continue;  // no character to key it by
        SCOPED_TRACE(lokvar::FormatCode(code));
        const auto it = back.glyphs.find(code);
        ASSERT_NE(it, back.glyphs.end());
        EXPECT_EQ(it->second, PolylinesOf(strokes));
        ++compared;
    }
    EXPECT_EQ(back.glyphs.size(), compared);
    EXPECT_GT(compared, 6900u);
    // The notes (licence) travel along.
    ASSERT_FALSE(back.notes.empty());
    EXPECT_NE(std::find(back.notes.begin(), back.notes.end(), original.header.front()), back.notes.end());

    // Without the grid line the font is fitted like any other, and the
    // look-alike copies (〜 for ～) are no glyphs of their own.
    std::string plain = exported.text;
    plain.erase(plain.find("# Lokvar-Grid:"), plain.find('\n', plain.find("# Lokvar-Grid:")) + 1 -
                                                    plain.find("# Lokvar-Grid:"));
    const ImportedFont fitted = ImportLffFont(plain);
    EXPECT_EQ(fitted.glyphs.size(), back.glyphs.size());
}

// Hand-made glyphs of the format's features, read as another tool's font.
TEST(Lff, ArcsReferencesAndSpacing) {
    const SourceFont font = ReadLffFont(
        "# Format: LibreCAD Font 1\n# LetterSpacing: 2\n# WordSpacing: 5\n# License: test\n\n"
        "[004F] O\n"
        "3,0;3,6,A1;3,0,A1\n"  // a circle of radius 3 around (3, 3), counter-clockwise
        "\n[0051] Q\nC004F\n4,1;6,-1\n"
        "\n[0020]  \n"
        "\n[0041] A\n0,0;2,9A-.5\n");  // the comma before A left out
    ASSERT_EQ(font.glyphs.size(), 4u);
    const SourceGlyph& o = font.glyphs[0];
    ASSERT_EQ(o.strokes.size(), 1u);
    // Shifted right by half the letter spacing; advance = ink + spacing.
    EXPECT_DOUBLE_EQ(o.advance, 3 + 3 + 2);
    const Polyline& circle = o.strokes[0];
    EXPECT_GT(circle.size(), 20u);
    double worst = 0;
    for (const auto p : circle) worst = std::max(worst, std::abs(std::hypot(p.x - 4, p.y - 3) - 3));
    EXPECT_LT(worst, 1e-9);  // the points lie on the arc ...
    for (std::size_t i = 1; i < circle.size(); ++i) {
        // ... and the chords within the tolerance of it.
        const double mid = std::hypot((circle[i].x + circle[i - 1].x) / 2 - 4, (circle[i].y + circle[i - 1].y) / 2 - 3);
        EXPECT_LT(3 - mid, kLffTolerance + 1e-9);
    }
    // Counter-clockwise from the bottom: the first arc goes right of the centre.
    EXPECT_GT(circle[circle.size() / 4].x, 4);
    // A reference takes the other glyph's strokes, after its own.
    ASSERT_EQ(font.glyphs[1].strokes.size(), 2u);
    EXPECT_EQ(font.glyphs[1].strokes[0], circle);
    EXPECT_DOUBLE_EQ(font.glyphs[2].advance, 5);  // a space takes the word spacing
    EXPECT_EQ(font.glyphs[3].strokes[0].size() > 2, true);  // bent, without the comma
    EXPECT_EQ(font.notes.back(), "License: test");
}

TEST(Lff, BrokenAndHostileFilesAreRefusedNamingTheLine) {
    const std::string points = [] {
        std::string s = "[0041] A\n";
        for (int i = 0; i < 20001; ++i) s += std::to_string(i % 9) + ",0;";
        return s + "\n";
    }();
    const std::string arcs = [] {
        std::string s = "[0041] A\n0,0";
        for (int i = 0; i < 60; ++i) s += ";1000,0,A1;0,0,A1";  // 60 circles of some 500 pieces
        return s + "\n";
    }();
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < 12; ++i) s += "[" + std::to_string(41 + i) + "] x\nC" + std::to_string(42 + i) + "\n\n";
        return s + "[53] x\n0,0;1,1\n";
    }();
    const struct {
        std::string text;
        const char* message;
        int line;
    } cases[] = {
        {"[0041] A\n0,0;x,1\n", "the x \"x\" is not a number", 2},
        {"[0041] A\n0,0;1\n", "\"1\" is not a point x,y", 2},
        {"[0041] A\n0,0;1,1,B2\n", "is not an arc's bulge", 2},
        {"[0041] A\n0,0;1e300,1\n", "beyond ±1000000", 2},
        {"0,0;1,1\n", "is outside a glyph", 1},
        {"[zz] A\n", "does not start a glyph", 1},
        {"[110000] A\n", "does not start a glyph", 1},
        {"[0041] A\nC0042\n", "C0042 refers to no glyph", 2},
        {"[0041] A\nC0042\n\n[0042] B\nC0041\n", "refers to itself", 1},
        {deep, "references go deeper than 8", 28},
        {points, "more than 20000 points", 2},
        {arcs, "more than 20000 points", 2},
        {"# Lokvar-Grid: cap-rows=40 baseline-row=6\n[0041] A\n", "is not cap-rows=N baseline-row=N", 1},
        {"# Lokvar-Grid: cap-rows=21 baseline-row=6\n[0041] A\n0,0;99,0\n", "outside the grid", 2},
        {"# Lokvar-Grid: cap-rows=21 baseline-row=6\n[0041] A\n0,0;0.01,0\n", "needs two points apart", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ImportLffFont(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(e.line(), c.line);
        }
    }
}

// Debian's librecad-data: Latin and Greek fonts (its CJK ones stay out).
TEST(Lff, DebiansLatinAndGreekFontsFitTheirCells) {
    for (const char* name : {"iso.lff", "romant.lff", "greekc.lff"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFile(FontFolder() + "/" + name);
        ASSERT_FALSE(bytes.empty());
        const ImportedFont font = ImportLffFont(bytes);
        EXPECT_GT(font.glyphs.size(), 85u);
        for (const auto& [code, strokes] : font.glyphs) {
            for (const GridStroke& line : strokes) {
                for (const GridPoint p : line) {
                    ASSERT_GE(p.y, 1);
                    ASSERT_LE(p.y, lokvar::kLastRow);
                    ASSERT_LE(p.x, lokvar::LastColumn(lokvar::WidthClass(code)));
                }
            }
        }
        // Capitals stand about where ours do (H from row 6, 21 rows tall);
        // the fit moves and shrinks a font whose tallest ink would leave the
        // grid.
        const auto h = font.glyphs.find(0x0048);
        ASSERT_NE(h, font.glyphs.end());
        int low = 99, high = -1;
        for (const GridStroke& line : h->second) {
            for (const GridPoint p : line) low = std::min(low, p.y), high = std::max(high, p.y);
        }
        EXPECT_NEAR(low, 7, 2);
        EXPECT_GE(high - low, 17);
        EXPECT_LE(high - low, 22);
        EXPECT_FALSE(font.notes.empty());  // the licence line travels along
    }
}

TEST(Lff, LokvarFontExportsAndImportsIt) {
    TempFolder dir;
    const std::string lff = dir.path("g.lff");
    Result r = Tool({"export", LOKVAR_FONT_FILE, "-o", lff});  // told by the name
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(lff).starts_with("# Format:"));
    const std::string other = dir.path("g.out");
    r = Tool({"export", LOKVAR_FONT_FILE, "--format", "lff", "-o", other});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(other), ReadFile(lff));

    // Told by the content as well as by the name.
    const std::string back = dir.path("back.txt");
    r = Tool({"import", other, "-o", back});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const StrokeFont original = ReadStrokeFont(LOKVAR_FONT_FILE);
    const StrokeFont imported = ReadStrokeFont(back);
    std::size_t same = 0;
    for (const auto& [code, strokes] : imported.strokes) same += original.strokes.at(code) == strokes;
    EXPECT_EQ(same, imported.strokes.size());

    r = Tool({"import", FontFolder() + "/iso.lff", "-o", dir.path("iso.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Tool({"export", LOKVAR_FONT_FILE, "--format", "ttf", "-o", lff});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--format: 'ttf' is neither svg nor lff"), std::string::npos) << r.err;
    r = Tool({"export", LOKVAR_FONT_FILE, "--format", "lff", "--sample", "A", "-o", lff});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--format goes with a font export"), std::string::npos) << r.err;
    const std::string bad = dir.write("bad.lff", "[0041] A\n0,0;1,q\n");
    r = Tool({"import", bad, "-o", dir.path("bad.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.lff:2: the y \"q\" is not a number"), std::string::npos) << r.err;
}

}  // namespace
