// lokvar-font run as a user runs it: our font out as an SVG font and back,
// its sample against lokvar-render's picture, a real Hershey font and a
// hand-made SVG font in, and what bad input gets.
#include "fontio.h"
#include "testutil.h"

#include "cp932.h"
#include "jistosjisu.h"
#include "render.h"

#include <QImage>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace {

using lokvar::Code;
using lokvar::GridPoint;
using lokvar::GridStroke;
using lokvar::fontconv::CharacterOf;
using lokvar::fontconv::PolylinesOf;
using lokvar::fontconv::ReadStrokeFont;
using lokvar::fontconv::TypedCode;
using lokvar::test::TempFolder;
using Strokes = std::vector<GridStroke>;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `program` (looked up in PATH when it has no "/") with its output
// caught in files of a folder of its own.
Result RunProgram(const std::string& program, const std::vector<std::string>& args) {
    static TempFolder logs;
    static int runs = 0;
    const std::string outPath = logs.path("out" + std::to_string(runs));
    const std::string errPath = logs.path("err" + std::to_string(runs++));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result result;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        result.err = "cannot start " + program;
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

Result Tool(const std::vector<std::string>& args) { return RunProgram(LOKVAR_FONT_TOOL, args); }

std::set<std::string> FolderContents(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

long Occurrences(const std::string& text, const std::string& part) {
    long n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string Record(const std::string& code, const Strokes& strokes, int widthclass) {
    return code + " " + lokvar::EncodeStrokes(strokes, widthclass) + "\r\n";
}

std::string Describe(const Strokes& strokes) {
    std::string s;
    for (const GridStroke& line : strokes) {
        s += "[";
        for (const GridPoint p : line) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        s += " ]";
    }
    return s;
}

// --- Characters and codes

TEST(CharacterCodes, BackwardsAsTheWindowTypesThem) {
    const struct {
        Code code;
        std::optional<char32_t> character;
    } cases[] = {
        {0x0041, U'A'},
        {0x0020, U' '},
        {0x00B1, U'ｱ'},             // half-width katakana
        {0x00A0, U'\uF8F0'},        // a single byte only Windows maps
        {0x2422, U'あ'},
        {0x3441, U'漢'},
        {0x2141, U'～'},            // not the wave dash: ～ is what typing gives 2141
        {0x7921, U'纊'},            // row 89: the NEC-selected bytes, not the IBM ones
        {0x7C7E, U'＂'},            // the last code of row 92
        {0x2D21, std::nullopt},     // row 13 is not among the codes typing gives
        {0x0081, std::nullopt},     // a lead byte alone
        {0x2221 + 0x0E, std::nullopt},  // a gap in row 2
        {0x0000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lokvar::FormatCode(c.code));
        EXPECT_EQ(CharacterOf(c.code), c.character);
        if (c.character) {
            EXPECT_EQ(TypedCode(*c.character), c.code);
        }
    }
    EXPECT_EQ(TypedCode(U'€'), std::nullopt);
    EXPECT_EQ(TypedCode(U'\u301C'), 0x2141);  // the wave dash is typed as ～ too

    // Of all the codes the conversion gives, only one has no character of
    // its own: row 92's ￢, which typing writes with row 2's bytes, and
    // those the conversion gives no code.
    std::vector<Code> without;
    for (const lokvar::SjisJisRow& row : lokvar::SjisJisTable) {
        for (int i = 0; i < row.count; ++i) {
            const auto code = static_cast<Code>(row.jisStart + i);
            if (!CharacterOf(code)) without.push_back(code);
        }
    }
    EXPECT_EQ(without, std::vector<Code>{0x7C7B});
    EXPECT_EQ(TypedCode(U'￢'), std::nullopt);
    // Single bytes: all but 00 and the 60 lead bytes.
    int singles = 0;
    for (int b = 0; b < 0x100; ++b) singles += CharacterOf(static_cast<Code>(b)).has_value();
    EXPECT_EQ(singles, 256 - 61);
}

// --- Export

TEST(ExportSvgFont, PutsTheGridIntoFontUnits) {
    TempFolder dir;
    // H stands on row 6 and reaches row 27, x reaches row 20; 漢 is a
    // full-width cell. ① (row 13) has no character; a repeated code and a
    // lower-case one are never reached.
    const std::string font = dir.write(
        "tiny.txt", "* Tiny & <small> font\r\n" +
                        Record("0048", {{{2, 27}, {2, 6}}, {{12, 27}, {12, 6}}, {{2, 17}, {12, 17}}}, 1) +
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
             "<metadata>\nSingle-line font exported by lokvar-font from tiny.txt.\nTiny &amp; &lt;small&gt; font\n</metadata>",
             "<font id=\"tiny\" horiz-adv-x=\"1024\">",
             "<font-face font-family=\"tiny\" units-per-em=\"1024\" ascent=\"832\" descent=\"-192\" cap-height=\"672\" "
             "x-height=\"448\"/>",
             "<glyph unicode=\" \" glyph-name=\"uni0020\" horiz-adv-x=\"512\"/>",
             "<glyph unicode=\"&quot;\" glyph-name=\"uni0022\" horiz-adv-x=\"512\" d=\"M160 672L160 480\"/>",
             "<glyph unicode=\"H\" glyph-name=\"uni0048\" horiz-adv-x=\"512\" "
             "d=\"M96 672L96 0M416 672L416 0M96 352L416 352\"/>",
             "<glyph unicode=\"漢\" glyph-name=\"uni6F22\" horiz-adv-x=\"1024\" d=\"M176 672L272 608M48 -192L976 800\"/>",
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
}

// --- Sample

// Which pixels carry red ink: at least about a third covered.
std::vector<bool> RedMap(const QImage& image) {
    std::vector<bool> map(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            map[static_cast<std::size_t>(y) * image.width() + x] = qRed(p) - qGreen(p) > 80;
        }
    }
    return map;
}

// Pixels of `a` with no pixel of `b` in their 3 x 3 neighbourhood.
long Unmatched(const std::vector<bool>& a, const std::vector<bool>& b, int width, int height) {
    long n = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!a[static_cast<std::size_t>(y) * width + x]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < width && ny < height &&
                           b[static_cast<std::size_t>(ny) * width + nx];
                }
            }
            n += !near;
        }
    }
    return n;
}

QImage LoadPicture(const std::string& path) {
    QImage image(QString::fromStdString(path));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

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
        const std::string rendered = dir.path("sample.png");
        const std::vector<std::string> values{"--scale-x", c.scx, "--scale-y", c.scy, "--pen", c.pen};
        std::vector<std::string> args{"export", LOKVAR_FONT_FILE, "--sample", text, "-o", svg};
        args.insert(args.end(), values.begin(), values.end());
        Result r = Tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        args = {"--font", LOKVAR_FONT_FILE, "--text", text, "-o", png};
        args.insert(args.end(), values.begin(), values.end());
        ASSERT_EQ(RunProgram(LOKVAR_RENDER, args).status, 0);
        r = RunProgram("rsvg-convert", {"--background-color=white", "-o", rendered, svg});
        ASSERT_EQ(r.status, 0) << "rsvg-convert (librsvg2-bin, installed by tools/setup): " << r.err;

        // The sample shows part of the window's pixel plane: its viewBox
        // says which.
        const std::string doc = ReadFile(svg);
        const auto at = doc.find("viewBox=\"");
        ASSERT_NE(at, std::string::npos);
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(doc.c_str() + at, "viewBox=\"%d %d %d %d\"", &left, &top, &width, &height), 4);
        const QImage sample = LoadPicture(rendered);
        ASSERT_EQ(sample.size(), QSize(width, height));
        // Row 400 on lies below the window's picture; the sample goes on.
        const QRect shared = QRect(left, top, width, height) & QRect(0, 0, 6000, 400);
        ASSERT_EQ(shared.top(), top);
        const auto ours = RedMap(LoadPicture(png).copy(shared));
        const auto theirs = RedMap(sample.copy(shared.translated(-left, -top)));
        ASSERT_GT(std::count(ours.begin(), ours.end(), true), 1000);
        EXPECT_EQ(Unmatched(ours, theirs, shared.width(), shared.height()), 0) << "window ink the sample lacks";
        EXPECT_EQ(Unmatched(theirs, ours, shared.width(), shared.height()), 0) << "sample ink the window lacks";
        // None of the picture's ink lies outside the sample.
        const auto whole = RedMap(LoadPicture(png));
        EXPECT_EQ(std::count(ours.begin(), ours.end(), true), std::count(whole.begin(), whole.end(), true));
    }
}

}  // namespace
