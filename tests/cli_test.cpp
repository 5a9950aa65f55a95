// lokvar-render run as a user runs it: a real process, real files, and an
// SVG renderer nobody here wrote to check the vector output against the
// pixels.
#include "render.h"
#include "sheet.h"
#include "testutil.h"

#include <QImage>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

using lokvar::Canvas;
using lokvar::Pixel;
using lokvar::test::Bytes;
using lokvar::test::TempFolder;

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);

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
Result Run(const std::string& program, const std::vector<std::string>& args) {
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

Result Render(const std::vector<std::string>& args) { return Run(LOKVAR_RENDER, args); }

QImage LoadPicture(const std::string& path) {
    QImage image(QString::fromStdString(path));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The window's picture for these values, straight from the core.
QImage CorePicture(const std::string& font, const std::string& utf8, int scx, int scy, int pen) {
    Canvas canvas;
    lokvar::DrawText(canvas, lokvar::EncodeCp932(QString::fromUtf8(utf8.c_str())), font, scx, scy, pen);
    return canvas.picture();
}

long DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

std::set<std::string> FolderContents(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// A small font: a line across, diagonals steep and shallow, a polyline, a
// glyph whose strokes lie on the bottom grid row, and 漢 (JIS 3441).
std::string TestFont() {
    return "*test font\r\n"
           "0041 !" + Bytes({0xA5}) + "_\r\n" +
           "0042 `" + Bytes({0xA1}) + "}" + Bytes({0xDF}) + "\r\n" +
           "0043 (" + Bytes({0xA3, 0xD8}) + "X" + Bytes({0xC3}) + "Hf" + Bytes({0xD0}) + "\r\n" +
           "0044 !~_\r\n" +
           "0045 `" + Bytes({0xA1}) + "}" + Bytes({0xC5}) + "\r\n" +
           "3441 *" + Bytes({0xBF, 0xC0}) + "(" + Bytes({0xA8}) + "V\r\n";
}

// --- Which pixels carry ink, for comparing a renderer's anti-aliased output
// with the canvas's hard edges.

enum class Ink { Red, Any };

std::vector<bool> InkMap(const QImage& image, Ink ink) {
    std::vector<bool> map(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Red at least about a third covered; grey with no more than a
            // tinge of red from an anti-aliased edge nearby.
            const bool red = qRed(p) - qGreen(p) > 80;
            const bool grey = std::abs(qRed(p) - qGreen(p)) <= 12 && qGreen(p) < 230;
            map[static_cast<std::size_t>(y) * image.width() + x] = red || (ink == Ink::Any && grey);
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
                    near = nx >= 0 && ny >= 0 && nx < width && ny < height && b[static_cast<std::size_t>(ny) * width + nx];
                }
            }
            n += !near;
        }
    }
    return n;
}

long Occurrences(const std::string& text, const std::string& part) {
    long n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

long InkCount(const std::vector<bool>& map) { return std::count(map.begin(), map.end(), true); }

QImage RenderSvg(const TempFolder& dir, const std::string& svg) {
    const std::string rendered = dir.path("rendered.png");
    const Result r = Run("rsvg-convert", {"--background-color=white", "-o", rendered, svg});
    EXPECT_EQ(r.status, 0) << "rsvg-convert (librsvg2-bin, installed by tools/setup): " << r.err;
    QImage image = LoadPicture(rendered);
    std::filesystem::remove(rendered);
    return image;
}

// Renders the SVG with rsvg-convert and checks it against the PNG: the same
// size, and each picture's ink within a pixel of the other's.
void ExpectSvgMatchesPng(const TempFolder& dir, const std::string& svg, const std::string& png,
                         std::initializer_list<Ink> inks) {
    const QImage ours = LoadPicture(png);
    const QImage theirs = RenderSvg(dir, svg);
    ASSERT_FALSE(ours.isNull());
    ASSERT_EQ(theirs.size(), ours.size());
    for (const Ink ink : inks) {
        const auto a = InkMap(ours, ink);
        const auto b = InkMap(theirs, ink);
        ASSERT_GT(InkCount(a), 0);
        EXPECT_EQ(Unmatched(a, b, ours.width(), ours.height()), 0) << "PNG ink the SVG lacks";
        EXPECT_EQ(Unmatched(b, a, ours.width(), ours.height()), 0) << "SVG ink the PNG lacks";
    }
}

// --- Text to PNG

TEST(RenderCli, PngIsTheWindowsPicture) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> numbers;  // as typed
        int scx, scy, pen;                 // as the window reads them
    };
    const Case cases[] = {
        {"defaults", "ABC漢", {}, 5, 5, 3},
        {"pen 0 draws one-pixel lines", "ABE", {"--pen", "0"}, 5, 5, 0},
        {"even pen, uneven scales", "漢AC", {"--scale-x", "3", "--scale-y", "7", "--pen", "2"}, 3, 7, 2},
        {"negative pen keeps a fresh pen", "CDE", {"--pen", "-3"}, 5, 5, -3},
        {"wide cells cut at the right edge", "漢漢漢", {"--scale-x", "100", "--scale-y", "13", "--pen", "9"}, 100, 13, 9},
        {"hexadecimal and attached values", "BA", {"--scale-x=0x0A", "--scale-y=$4", "--pen=+4"}, 10, 4, 4},
        {"scale 0 puts every stroke on the cell's left column", "ACE", {"--scale-x", "0"}, 0, 5, 3},
        {"strokes on the bottom grid row", "D", {"--pen", "12"}, 5, 5, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.path("out.png");
        std::vector<std::string> args{"--font", font, "--text", c.text, "-o", out};
        args.insert(args.end(), c.numbers.begin(), c.numbers.end());
        const Result r = Render(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const QImage png = LoadPicture(out);
        EXPECT_EQ(png.size(), QSize(6000, 400));
        EXPECT_EQ(DifferingPixels(png, CorePicture(font, c.text, c.scx, c.scy, c.pen)), 0);
        EXPECT_EQ(FolderContents(dir.path("")), (std::set<std::string>{"font.txt", "out.png"}));
    }
}

TEST(RenderCli, TextGoesThroughTheWindowsConversion) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string out = dir.path("out.png");

    // A byte-order mark and the line end are not part of the text.
    const std::string file = dir.write("text.txt", "\xEF\xBB\xBF漢A\r\n");
    Result r = Render({"--font", font, "--text-file", file, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DifferingPixels(LoadPicture(out), CorePicture(font, "漢A", 5, 5, 3)), 0);

    // "€" is not in code page 932: "?" as in the window, and a warning.
    r = Render({"--font", font, "--text", "€B", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning"), std::string::npos);
    EXPECT_EQ(DifferingPixels(LoadPicture(out), CorePicture(font, "?B", 5, 5, 3)), 0);

    // An empty text draws nothing and, as in the window, opens no font.
    r = Render({"--font", dir.path("missing.txt"), "--text", "", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage white = LoadPicture(out);
    ASSERT_EQ(white.size(), QSize(6000, 400));
    EXPECT_EQ(DifferingPixels(white, CorePicture(font, "", 5, 5, 3)), 0);
}

TEST(RenderCli, FitCropsToTheStrokesAndAMargin) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string png = dir.path("fit.png");
    const std::string svg = dir.path("fit.svg");

    // "A" is one line from (10, 375) to (155, 375); a 3-pixel pen covers
    // columns 9 to 156 and rows 374 to 376, and the margin of 10 stops at
    // the image's left edge.
    ASSERT_EQ(Render({"--font", font, "--text", "A", "--fit", "-o", png}).status, 0);
    const QImage fit = LoadPicture(png);
    EXPECT_EQ(fit.size(), QSize(167, 23));
    EXPECT_EQ(DifferingPixels(fit, CorePicture(font, "A", 5, 5, 3).copy(0, 364, 167, 23)), 0);
    ASSERT_EQ(Render({"--font", font, "--text", "A", "--fit", "-o", svg}).status, 0);
    EXPECT_NE(ReadFile(svg).find("width=\"167\" height=\"23\" viewBox=\"0 364 167 23\""), std::string::npos);

    // 漢 reaches the bottom row: the crop stops at the image's bottom edge.
    // Its strokes cover columns 39 to 121 and rows 244 to 399.
    ASSERT_EQ(Render({"--font", font, "--text", "漢", "--fit", "-o", png}).status, 0);
    const QImage kanji = LoadPicture(png);
    const QRect expected(QPoint(29, 234), QPoint(131, 399));
    EXPECT_EQ(kanji.size(), expected.size());
    EXPECT_EQ(DifferingPixels(kanji, CorePicture(font, "漢", 5, 5, 3).copy(expected)), 0);

    // Nothing drawn: nothing to crop to, the whole image stays.
    ASSERT_EQ(Render({"--font", font, "--text", "Z", "--fit", "-o", png}).status, 0);
    EXPECT_EQ(LoadPicture(png).size(), QSize(6000, 400));
}

// --- SVG

TEST(RenderCli, SvgRenderedByRsvgAgreesWithThePng) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* strokeWidth;
    };
    const Case cases[] = {
        {"defaults", {}, "3"},
        {"pen 0", {"--pen", "0"}, "1"},
        {"pen 1, tall cells", {"--pen", "1", "--scale-x", "2", "--scale-y", "9"}, "1"},
        {"even pen", {"--pen", "2", "--scale-x", "3", "--scale-y", "7"}, "2"},
        {"wide even pen", {"--pen", "8", "--scale-x", "4", "--scale-y", "4"}, "8"},
        {"odd pen, cropped", {"--pen", "5", "--scale-x", "6", "--scale-y", "3", "--fit"}, "5"},
        {"negative pen", {"--pen", "-2"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string png = dir.path("out.png");
        const std::string svg = dir.path("out.svg");
        for (const std::string& out : {png, svg}) {
            std::vector<std::string> args{"--font", font, "--text", "ABCDE漢", "-o", out};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const Result r = Render(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const std::string text = ReadFile(svg);
        // One path per glyph that draws: "D" draws too, below the image.
        EXPECT_EQ(Occurrences(text, "<path d=\"M"), 6);
        EXPECT_EQ(Occurrences(text, "<path"), 6);
        EXPECT_NE(text.find(std::string("<g fill=\"none\" stroke=\"#ff0000\" stroke-width=\"") + c.strokeWidth +
                            "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"),
                  std::string::npos);
        ExpectSvgMatchesPng(dir, svg, png, {Ink::Red});

        // A wide pen fills the pixels whose centres its band covers, which
        // is what a renderer without anti-aliasing does: then only pixels
        // on the band's very edge may differ (a path half a pixel off
        // differs in about a fifth of them).
        if (std::string(c.strokeWidth) == "1") continue;
        std::string crisp = text;
        crisp.replace(crisp.find("<g "), 3, "<g shape-rendering=\"crispEdges\" ");
        const std::string crispSvg = dir.write("crisp.svg", crisp);
        const QImage ours = LoadPicture(png);
        const long ink = InkCount(InkMap(ours, Ink::Red));
        EXPECT_LE(DifferingPixels(RenderSvg(dir, crispSvg), ours), ink / 100) << "of " << ink;
    }
}

// --- Sheet

TEST(RenderCli, SheetShowsEveryRecordInFileOrder) {
    TempFolder dir;
    struct Record {
        std::string code;
        std::string strokes;
        bool reachable;
    };
    std::vector<Record> records;
    // Twenty glyphs, each of its own shape: a vertical at x = i and a
    // horizontal at y = i + 1.
    for (int i = 0; i < 20; ++i) {
        char code[5];
        std::snprintf(code, sizeof code, "%04X", 0x3021 + i);
        const char x = static_cast<char>(i < 6 ? 0x21 + i : 0x22 + i);
        records.push_back({code, std::string{x} + Bytes({0xBF, 0xC0, 0xA1 + i}) + "_", true});
    }
    records.push_back({"3a21", "*" + Bytes({0xBF, 0xC0}), false});    // lower case: never found
    records.push_back({"3021", "!" + Bytes({0xA5}) + "_", false});     // a repeat: the first one counts
    records.push_back({"00", "", false});                              // shorter than a code
    records.push_back({"0042", "", true});                             // found, draws nothing
    records.push_back({"0041", "`" + Bytes({0xA1}) + "}" + Bytes({0xDF}), true});

    std::string font = "* a comment line is no record\r\n";
    for (const Record& r : records) font += r.code + (r.code.size() == 4 ? " " : "") + r.strokes + "\r\n";
    font += "\r\n0043 !" + Bytes({0xA5}) + "_\r\n";  // after the empty line: out of the lookup's reach
    const std::string fontPath = dir.write("font.txt", font);

    const int scx = 3, scy = 3, pen = 2;
    const std::string png = dir.path("sheet.png");
    const Result r = Render({"--font", fontPath, "--sheet", "--scale-x", "3", "--scale-y", "3", "--pen", "2", "-o", png});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage sheet = LoadPicture(png);
    const lokvar::cli::SheetLayout layout = lokvar::cli::LayOutSheet(records.size(), scx, scy, pen);
    ASSERT_EQ(sheet.size(), QSize(layout.width, layout.height));
    EXPECT_EQ(layout.columns, 16);
    EXPECT_EQ(layout.rows, 2);

    // The red pixels are each record's glyph as the core draws it, record i
    // in cell i, and nothing else.
    Canvas expected(layout.width, layout.height);
    expected.Clear(kWhite);
    expected.SetPenColor(kRed);
    expected.SetPenWidth(pen);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Pixel origin = layout.GlyphOrigin(i);
        lokvar::GlyphPen glyphPen{expected, origin.y, origin.x, scx, scy};
        lokvar::DrawGlyph(glyphPen, records[i].strokes, 2);
    }
    long wrong = 0, strayed = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const bool red = sheet.pixel(x, y) == kRed;
            wrong += red != (expected.picture().pixel(x, y) == kRed);
            if (!red) continue;
            // Inside the cell of the record it belongs to.
            const std::size_t cell = static_cast<std::size_t>(y / layout.cellHeight) * layout.columns + x / layout.cellWidth;
            const Pixel origin = layout.GlyphOrigin(cell);
            strayed += cell >= records.size() || std::abs(x - origin.x) > 29 * scx + pen ||
                       std::abs(y - origin.y) > 31 * scy + pen;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(strayed, 0);

    // Each cell is labelled with its code: black when the lookup finds the
    // record, grey when it never does. Equal codes give equal labels,
    // different codes different ones.
    std::map<std::string, QImage> labels;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].code);
        const Pixel at = layout.LabelOrigin(i);
        const QRect box(at.x, at.y, 4 * lokvar::cli::kLabelAdvance, lokvar::cli::kLabelHeight + 1);
        QImage label = sheet.copy(box);
        std::set<QRgb> colours;
        for (int y = 0; y < label.height(); ++y) {
            for (int x = 0; x < label.width(); ++x) {
                colours.insert(label.pixel(x, y));
                label.setPixel(x, y, label.pixel(x, y) == kWhite ? kWhite : qRgb(0, 0, 0));
            }
        }
        const QRgb ink = records[i].reachable ? qRgb(0, 0, 0) : qRgb(144, 144, 144);
        EXPECT_EQ(colours, (std::set<QRgb>{kWhite, ink}));
        const auto [seen, added] = labels.emplace(records[i].code, label);
        if (!added) {
            EXPECT_TRUE(seen->second == label);
        }
    }
    for (auto a = labels.begin(); a != labels.end(); ++a) {
        for (auto b = std::next(a); b != labels.end(); ++b) EXPECT_FALSE(a->second == b->second) << a->first << " " << b->first;
    }
}

TEST(RenderCli, SheetSvgAgreesWithTheSheetPng) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont() + "3a21 *" + Bytes({0xBF, 0xC0}) + "\r\n");
    for (const char* pen : {"1", "4"}) {
        SCOPED_TRACE(pen);
        const std::string png = dir.path("sheet.png");
        const std::string svg = dir.path("sheet.svg");
        for (const std::string& out : {png, svg}) {
            const Result r = Render({"--font", font, "--sheet", "--pen", pen, "-o", out});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        ExpectSvgMatchesPng(dir, svg, png, {Ink::Red, Ink::Any});
    }
}

// --- Errors

// Every failure leaves the output as it was: here a file from an earlier
// run, with nothing beside it.
void ExpectOutputUntouched(const TempFolder& dir, const std::set<std::string>& inputs) {
    EXPECT_EQ(ReadFile(dir.path("out.png")), "earlier");
    std::set<std::string> expected = inputs;
    expected.insert("out.png");
    EXPECT_EQ(FolderContents(dir.path("")), expected);
}

TEST(RenderCli, UsageErrorsExitWith2) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string twoLines = dir.write("two.txt", "A\nB\n");
    const std::string out = dir.write("out.png", "earlier");
    const std::set<std::string> inputs{"font.txt", "two.txt"};
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "no font"},
        {{"--text", "A", "-o", out}, "no font"},
        {{"--font", font, "--text", "A"}, "no output file"},
        {{"--font", font, "-o", out}, "exactly one of --text, --text-file and --sheet"},
        {{"--font", font, "--text", "A", "--sheet", "-o", out}, "exactly one of"},
        {{"--font", font, "--text", "A", "--scale-x", "12abc", "-o", out}, "--scale-x: '12abc' is not a 32-bit integer"},
        {{"--font", font, "--text", "A", "--pen", "", "-o", out}, "--pen: '' is not a 32-bit integer"},
        {{"--font", font, "--text", "A", "--pen", "3 ", "-o", out}, "--pen: '3 ' is not"},
        {{"--font", font, "--text", "A", "--pen", "1.5", "-o", out}, "--pen: '1.5' is not"},
        {{"--font", font, "--text", "A", "--scale-y", "2147483648", "-o", out}, "'2147483648' is not"},
        {{"--font", font, "--text", "A", "--scale-y", "0x123456789", "-o", out}, "'0x123456789' is not"},
        {{"--font", font, "--text", "A", "-o", out, "--scale-x"}, "--scale-x needs a value"},
        {{"--font", font, "--text", "A", "--bold", "-o", out}, "unknown option '--bold'"},
        {{"--font", font, "--text", "A", "-o", out, "extra"}, "unexpected argument 'extra'"},
        {{"--font", font, "--text", "A", "--pen", "1", "--pen", "2", "-o", out}, "--pen given twice"},
        {{"--font", font, "--text", "A", "--fit=yes", "-o", out}, "--fit takes no value"},
        {{"--font", font, "--text", "A", "-o", dir.path("out.jpg")}, "must end in .png or .svg"},
        {{"--font", font, "--sheet", "--fit", "-o", out}, "--fit does not apply to --sheet"},
        {{"--font", font, "--sheet", "--scale-x", "0", "-o", out}, "--scale-x must be 1 to 100 for --sheet"},
        {{"--font", font, "--sheet", "--pen", "101", "-o", out}, "--pen must be 1 to 100 for --sheet"},
        {{"--font", font, "--text-file", dir.path("none.txt"), "-o", out}, "cannot read the text file"},
        {{"--font", font, "--text-file", twoLines, "-o", out}, "holds more than one line"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Result r = Render(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        ExpectOutputUntouched(dir, inputs);
    }
}

TEST(RenderCli, FontAndOutputErrorsExitWith1InTheWindowsWords) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string out = dir.write("out.png", "earlier");
    std::filesystem::create_directory(dir.path("folder.png"));
    const std::set<std::string> inputs{"font.txt", "folder.png"};
    const std::string missing = dir.path("missing.txt");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--font", missing, "--text", "A", "-o", out}, missing + ": ファイルが見つかりません"},
        {{"--font", missing, "--text", "A", "-o", dir.path("out.svg")}, "ファイルが見つかりません"},
        {{"--font", missing, "--sheet", "-o", out}, "ファイルが見つかりません"},
        {{"--font", dir.path("none/font.txt"), "--text", "A", "-o", out}, "不正なファイル名です"},
        {{"--font", dir.path("folder.png"), "--text", "A", "-o", out}, "ファイルへのアクセスが拒否されました"},
        {{"--font", "", "--text", "A", "-o", out}, "フォントファイル名が指定されていません"},
        {{"--font", font, "--text", "A", "-o", dir.path("none/out.png")}, dir.path("none/out.png") + " に書き込めません"},
        {{"--font", font, "--text", "A", "-o", dir.path("folder.png")}, dir.path("folder.png") + " に書き込めません"},
        {{"--font", font, "--sheet", "-o", dir.path("none/out.svg")}, " に書き込めません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = Render(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        ExpectOutputUntouched(dir, inputs);
    }
}

TEST(RenderCli, HelpAndVersion) {
    const Result help = Render({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"--font FILE", "--text-file", "--sheet", "--fit", "--scale-x", "--pen", "--output",
                             "--version", "Exit status"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    // An example of each output.
    const auto examples = help.out.find("Examples");
    ASSERT_NE(examples, std::string::npos);
    for (const char* part : {" --text ", ".png\n", ".svg\n", " --sheet "}) {
        EXPECT_NE(help.out.find(part, examples), std::string::npos) << part;
    }
    EXPECT_EQ(Render({"-h"}).out, help.out);

    const Result version = Render({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("lokvar-render ") + LOKVAR_VERSION + "\n");
}

}  // namespace

namespace {

Result Bash(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), args.begin(), args.end());
    return Run("bash", all);
}

// `--font <(...)`: a pipe whose writer pauses mid-record is read to its end,
// for the text and for the sheet alike.
TEST(RenderCli, ReadsTheFontFromAPipe) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string script = "\"$0\" --font <(head -c 20 \"$1\"; sleep 0.2; tail -c +21 \"$1\") $3 -o \"$2\"";
    const Result text = Bash(script, {LOKVAR_RENDER, font, dir.path("text.png"), "--text AB漢"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(DifferingPixels(LoadPicture(dir.path("text.png")), CorePicture(font, "AB漢", 5, 5, 3)), 0);
    const Result sheet = Bash(script, {LOKVAR_RENDER, font, dir.path("sheet.png"), "--sheet"});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    ASSERT_EQ(Render({"--font", font, "--sheet", "-o", dir.path("direct.png")}).status, 0);
    EXPECT_EQ(DifferingPixels(LoadPicture(dir.path("sheet.png")), LoadPicture(dir.path("direct.png"))), 0);
}

}  // namespace
