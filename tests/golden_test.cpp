// Every output format, byte for byte as the programs have always written
// it: moving code between folders and libraries must change none of them.
// A change that means to alter an output runs the suite once with
// LOKVAR_UPDATE_GOLDEN=1, which rewrites the expected files, and the diff
// then shows what it altered.
#include "processutil.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lokvar::test;

// A few glyphs of every kind the formats treat apart: half-width and
// full-width cells, a dot, a polyline that turns, strokes that touch so the
// pen stays down, and a glyph on the bottom row.
std::string GoldenFont() {
    return SmallTestFont() +
           "0030 $" + Bytes({0xA4}) + "*" + Bytes({0xDA}) + "$" + Bytes({0xC4}) + "\r\n" +  // 0: a box
           "002E &" + Bytes({0xA6}) + "F\r\n" +                                            // .: a short dot
           "2422 $" + Bytes({0xB4}) + "Y" + Bytes({0xB4}) + "k" + Bytes({0xDA, 0xC4}) + "\r\n" +  // あ: a cross
           "2421 &" + Bytes({0xA6}) + "T6" + Bytes({0xD4}) + "\r\n";                          // ぁ: strokes that touch
}

struct Case {
    const char* name;  // the expected file, in tests/golden/
    std::vector<std::string> args;
    bool fontTool = false;
};

// The font file stands in as @FONT, the Hershey font as @HERSHEY, the
// output as @OUT.
const std::vector<Case> kCases = {
    {"text.png", {"--font", "@FONT", "--text", "AB0.漢", "-o", "@OUT"}},
    {"text-scaled.png", {"--font", "@FONT", "--text", "CDあぁ", "--scale-x", "2", "--scale-y", "9", "--pen", "4",
                         "--fit", "-o", "@OUT"}},
    {"text.svg", {"--font", "@FONT", "--text", "AB0.漢あ", "--pen", "2", "-o", "@OUT"}},
    {"text-fit.svg", {"--font", "@FONT", "--text", "CDぁ", "--scale-x", "3", "--scale-y", "1", "--pen", "1", "--fit",
                      "-o", "@OUT"}},
    {"text-mm.svg", {"--font", "@FONT", "--text", "AB\\n0.漢", "--height-mm", "20", "-o", "@OUT"}},
    {"plate.hpgl", {"--font", "@FONT", "--text", "ABC\\nあぁ0.", "--height-mm", "8", "-o", "@OUT"}},
    {"label.gcode", {"--font", "@FONT", "--text", "漢0.\\nぁD", "--height-mm", "5", "--feed", "600", "--pen-up",
                     "M5", "--pen-down", "M3 S1000\\nG4 P0.2", "--scale-x", "7", "-o", "@OUT"}},
    {"vertical.hpgl", {"--font", "@FONT", "--text", "あぁ0.A\\nA00.", "--direction", "vertical", "--box", "30x40",
                       "--height-mm", "8", "--tate-chu-yoko", "2", "--align", "center", "-o", "@OUT"}},
    {"sheet.svg", {"--font", "@FONT", "--sheet", "--scale-x", "2", "--scale-y", "2", "--pen", "1", "-o", "@OUT"}},
    {"font.svg", {"export", "@FONT", "-o", "@OUT"}, true},
    {"sample.svg", {"export", "@FONT", "--sample", "AB0漢あ", "-o", "@OUT"}, true},
    {"futural.txt", {"import", "@HERSHEY", "-o", "@OUT"}, true},
};

TEST(Golden, EveryFormatKeepsItsBytes) {
    TempFolder dir;
    dir.write("golden.txt", GoldenFont());
    const bool update = std::getenv("LOKVAR_UPDATE_GOLDEN") != nullptr;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Run in the folder with names relative to it, as the G-code header
        // names the font.
        std::vector<std::string> args{dir.path(""), c.fontTool ? LOKVAR_FONT_TOOL : LOKVAR_RENDER};
        for (const std::string& a : c.args) {
            args.push_back(a == "@FONT" ? "golden.txt" : a == "@OUT" ? c.name : a == "@HERSHEY" ? LOKVAR_HERSHEY_FUTURAL : a);
        }
        const Result r = RunBash("cd \"$0\" && exec \"$@\"", args);
        const std::string out = dir.path(c.name);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string expectedPath = std::string(LOKVAR_GOLDEN_DIR) + "/" + c.name;
        const std::string produced = ReadFile(out);
        ASSERT_FALSE(produced.empty());
        if (update) {
            std::ofstream(expectedPath, std::ios::binary) << produced;
            continue;
        }
        const std::string expected = ReadFile(expectedPath);
        ASSERT_FALSE(expected.empty()) << "no expected file " << expectedPath;
        EXPECT_TRUE(produced == expected) << "the output differs from " << expectedPath;
    }
}

}  // namespace
