// lokvar-render run as a user runs it: a real process, real files, and an
// SVG renderer nobody here wrote to check the vector output against the
// pixels.
#include "pictureutil.h"
#include "processutil.h"
#include "render.h"
#include "sheet.h"
#include "testutil.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace lokvar::test;
using lokvar::Canvas;
using lokvar::Pixel;

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);

Result Render(const std::vector<std::string>& args) { return RunProgram(LOKVAR_RENDER, args); }

long DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

// The small font and E, a shallow diagonal.
std::string TestFont() { return SmallTestFont() + "0045 `" + Bytes({0xA1}) + "}" + Bytes({0xC5}) + "\r\n"; }

// Renders the SVG with rsvg-convert and checks it against our picture: the
// same size, and each picture's ink within a pixel of the other's.
void ExpectSvgMatchesPicture(const TempFolder& dir, const std::string& svg, const QImage& ours,
                             std::initializer_list<Ink> inks) {
    const QImage theirs = RenderSvg(dir, svg);
    ASSERT_FALSE(ours.isNull());
    ASSERT_EQ(theirs.size(), ours.size());
    for (const Ink ink : inks) {
        ASSERT_GT(InkCount(ours, ink), 0);
        EXPECT_EQ(Unmatched(ours, theirs, ink), 0) << "PNG ink the SVG lacks";
        EXPECT_EQ(Unmatched(theirs, ours, ink), 0) << "SVG ink the PNG lacks";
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
        const Result r = Render(Args({"--font", font, "--text", c.text, "-o", out}, c.numbers));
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

    // Nothing drawn (a glyph without strokes): nothing to crop to, the
    // whole image stays.
    const std::string blank = dir.write("blank.txt", "005A \r\n");
    ASSERT_EQ(Render({"--font", blank, "--text", "Z", "--fit", "-o", png}).status, 0);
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
            const Result r = Render(Args({"--font", font, "--text", "ABCDE漢", "-o", out}, c.options));
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const std::string text = ReadFile(svg);
        // One path per glyph that draws: "D" draws too, below the image.
        EXPECT_EQ(Occurrences(text, "<path d=\"M"), 6);
        EXPECT_EQ(Occurrences(text, "<path"), 6);
        EXPECT_NE(text.find(std::string("<g fill=\"none\" stroke=\"#ff0000\" stroke-width=\"") + c.strokeWidth +
                            "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"),
                  std::string::npos);
        ExpectSvgMatchesPicture(dir, svg, LoadPicture(png), {Ink::Red});

        // A wide pen fills the pixels whose centres its band covers, which
        // is what a renderer without anti-aliasing does: then only pixels
        // on the band's very edge may differ (a path half a pixel off
        // differs in about a fifth of them).
        if (std::string(c.strokeWidth) == "1") continue;
        std::string crisp = text;
        crisp.replace(crisp.find("<g "), 3, "<g shape-rendering=\"crispEdges\" ");
        const std::string crispSvg = dir.write("crisp.svg", crisp);
        const QImage ours = LoadPicture(png);
        const long ink = InkCount(ours, Ink::Red);
        EXPECT_LE(DifferingPixels(RenderSvg(dir, crispSvg), ours), ink / 100) << "of " << ink;
    }
}

// --- Sheet

// A font for sheets: each record of its own shape (a vertical at x = i and
// a horizontal at y = i + 1), on code pages of several kinds, and records
// the lookup never finds.
struct SheetRecord {
    std::string code;
    const char* character;  // what the label shows beside the code
    int page;               // from 0
    int column, row;        // where on the page
};

const std::vector<SheetRecord>& SheetRecords() {
    static const std::vector<SheetRecord> records{
        {"0041", "A", 0, 1, 1},   {"0000", "", 0, 0, 0},     {"00B1", "ｱ", 0, 1, 2},
        {"2473", "ん", 2, 3, 1},  {"2422", "あ", 2, 2, 0},   {"0100", "", 1, 0, 0},
        {"302F", "渥", 3, 15, 0}, {"3021", "亜", 3, 1, 0},
        {"3a21", "", 4, 0, 0},    {"3021", "亜", 4, 1, 0},   {"00", "", 4, 2, 0},  // never found
    };
    return records;
}
constexpr int kSheetPageCount = 5;

// A line shorter than a code holds no strokes.
std::string SheetStrokes(std::size_t i) {
    if (SheetRecords()[i].code.size() < 4) return "";
    const char x = static_cast<char>(i < 6 ? 0x21 + i : 0x22 + i);
    return std::string{x} + Bytes({0xBF, 0xC0, 0xA1 + static_cast<int>(i)}) + "_";
}

std::string SheetFont() {
    std::string font = "* a comment line is no record\r\n";
    for (std::size_t i = 0; i < SheetRecords().size(); ++i) {
        const std::string& code = SheetRecords()[i].code;
        font += code + (code.size() == 4 ? " " : "") + SheetStrokes(i) + "\r\n";
    }
    return font + "\r\n0043 !" + Bytes({0xA5}) + "_\r\n";  // after the empty line: out of the lookup's reach
}

bool SheetReachable(std::size_t i) { return SheetRecords()[i].page != 4; }

int SheetPageRows(int page) {
    int rows = 0;
    for (const SheetRecord& r : SheetRecords()) {
        if (r.page == page) rows = std::max(rows, r.row + 1);
    }
    return rows;
}

// Every pixel of `box` white or `ink`, and some of them `ink`.
::testing::AssertionResult PenDrawn(const QImage& image, const QRect& box, QRgb ink) {
    std::set<QRgb> colours;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) colours.insert(image.pixel(x, y));
    }
    if (colours == std::set<QRgb>{kWhite, ink}) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << colours.size() << " colours";
}

// The darkest grey level in `box`: 255 when it is blank.
int Darkest(const QImage& image, const QRect& box) {
    int darkest = 255;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

TEST(RenderCli, SheetPagesListTheCodeBlocks) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", SheetFont());
    Result r = Render({"--font", font, "--sheet", "--pages"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Page  Codes      Records\n"
              "   1  0000-00FF        3  half-width\n"
              "   2  0100-01FF        1  outside JIS X 0208\n"
              "   3  2400-24FF        2  JIS row 4\n"
              "   4  3000-30FF        2  JIS row 16\n"
              "   5  other            3  never found by the lookup, in file order\n");
    EXPECT_EQ(FolderContents(dir.path("")), std::set<std::string>{"font.txt"});

    // Those the lookup never finds go 96 to a page.
    std::string strays;
    for (int i = 0; i < 100; ++i) strays += "3a" + std::to_string(10 + i % 90) + " !\r\n";
    r = Render({"--font", dir.write("strays.txt", strays), "--sheet", "--pages"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Page  Codes      Records\n"
              "   1  other           96  never found by the lookup, in file order\n"
              "   2  other            4  never found by the lookup, in file order\n");
}

// A label shows the character typed as the code, and only one that prints.
TEST(RenderCli, SheetLabelsShowPrintableTypedCharacters) {
    const struct {
        lokvar::Code code;
        const char* label;
    } cases[] = {
        {0x0041, "A"}, {0x00B1, "ｱ"}, {0x3441, "漢"}, {0x7921, "纊"},
        {0x0020, ""},  // white space
        {0x007F, ""},  // a control code
        {0x00A0, ""},  // typed as a private-use character
        {0x0081, ""},  // a lead byte alone
        {0x7C7B, ""},  // ￢, which typing writes with row 2's bytes instead
        {0x2D21, ""},  // row 13: no character is typed as it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lokvar::sheet::LabelCharacter(c.code).toStdString(), c.label) << lokvar::FormatCode(c.code);
    }
}

TEST(RenderCli, SheetPagePutsEveryGlyphInItsCodesCell) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", SheetFont());
    const int scx = 3, scy = 3, pen = 2;
    const lokvar::sheet::SheetLayout layout = lokvar::sheet::LayOutSheet(scx, scy, pen);
    std::vector<QImage> pages;
    std::map<std::string, QImage> labels;
    std::map<std::string, QImage> characters;
    for (int page = 0; page < kSheetPageCount; ++page) {
        SCOPED_TRACE(page + 1);
        const std::string png = dir.path("page.png");
        const Result r = Render({"--font", font, "--sheet", "--page", std::to_string(page + 1), "--scale-x", "3",
                                 "--scale-y", "3", "--pen", "2", "-o", png});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const QImage sheet = LoadPicture(png);
        ASSERT_EQ(sheet.size(), QSize(16 * layout.cellWidth, SheetPageRows(page) * layout.cellHeight));
        pages.push_back(sheet);

        // The red pixels are the page's glyphs as the core draws them, each
        // in the cell of its code, and nothing else.
        Canvas expected(sheet.width(), sheet.height());
        expected.Clear(kWhite);
        expected.SetPenColor(kRed);
        expected.SetPenWidth(pen);
        for (std::size_t i = 0; i < SheetRecords().size(); ++i) {
            const SheetRecord& record = SheetRecords()[i];
            if (record.page != page) continue;
            const Pixel origin = layout.GlyphOrigin({i, record.column, record.row}, 0);
            lokvar::GlyphPen glyphPen{expected, origin.y, origin.x, scx, scy};
            lokvar::DrawGlyph(glyphPen, SheetStrokes(i), record.code < "0100" ? 1 : 2);
        }
        long wrong = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < sheet.width(); ++x) {
                wrong += (sheet.pixel(x, y) == kRed) != (expected.picture().pixel(x, y) == kRed);
            }
        }
        EXPECT_EQ(wrong, 0);

        // Each cell is labelled with its code, drawn with the pen: black when
        // the lookup finds the record, grey when it never does; and with its
        // character, if it has one, in a text font.
        for (std::size_t i = 0; i < SheetRecords().size(); ++i) {
            const SheetRecord& record = SheetRecords()[i];
            if (record.page != page) continue;
            SCOPED_TRACE(record.code);
            const lokvar::sheet::SheetCell cell{i, record.column, record.row};
            const Pixel at = layout.LabelOrigin(cell, 0);
            const QRect labelBox(at.x, at.y, 4 * lokvar::sheet::kLabelAdvance, lokvar::sheet::kLabelHeight + 1);
            EXPECT_TRUE(PenDrawn(sheet, labelBox, SheetReachable(i) ? qRgb(0, 0, 0) : qRgb(144, 144, 144)));
            const QImage label = sheet.copy(labelBox);
            const QRect characterBox = layout.CharacterBox(cell, 0);
            const int darkest = Darkest(sheet, characterBox);
            if (std::string(record.character).empty()) {
                EXPECT_EQ(darkest, 255);
            } else if (SheetReachable(i)) {
                EXPECT_LT(darkest, 64);
                characters.emplace(record.character, sheet.copy(characterBox));
            } else {
                EXPECT_GE(darkest, 140);
                EXPECT_LT(darkest, 200);
            }
            if (!SheetReachable(i)) continue;
            const auto [seen, added] = labels.emplace(record.code, label);
            EXPECT_TRUE(added);
        }
    }
    // Different codes and characters look different.
    for (const auto* set : {&labels, &characters}) {
        for (auto a = set->begin(); a != set->end(); ++a) {
            for (auto b = std::next(a); b != set->end(); ++b) EXPECT_FALSE(a->second == b->second) << a->first << " " << b->first;
        }
    }

    // Without --page, the pages one below the other, 16 pixels apart.
    const std::string all = dir.path("all.png");
    ASSERT_EQ(Render({"--font", font, "--sheet", "--scale-x", "3", "--scale-y", "3", "--pen", "2", "-o", all}).status, 0);
    const QImage stacked = LoadPicture(all);
    int top = 0;
    for (const QImage& page : pages) {
        EXPECT_TRUE(stacked.copy(0, top, page.width(), page.height()) == page) << top;
        top += page.height();
        if (top < stacked.height()) {
            EXPECT_EQ(Darkest(stacked, QRect(0, top, page.width(), 16)), 255);
        }
        top += 16;
    }
    EXPECT_EQ(stacked.size(), QSize(pages[0].width(), top - 16));
}

// The characters a PDF page holds as text, in code point order.
std::vector<char32_t> PdfCharacters(const TempFolder& dir, const std::string& pdf, int page) {
    const Result r = RunProgram("pdftotext", {"-f", std::to_string(page), "-l", std::to_string(page), pdf, dir.path("page.txt")});
    EXPECT_EQ(r.status, 0) << "pdftotext (poppler-utils, installed by tools/setup): " << r.err;
    std::vector<char32_t> characters;
    for (const char32_t c : QString::fromStdString(ReadFile(dir.path("page.txt"))).toStdU32String()) {
        if (c > U' ' && c != U'\f') characters.push_back(c);
    }
    std::sort(characters.begin(), characters.end());
    return characters;
}

TEST(RenderCli, SheetPdfHasEveryPageAsTheSheetPngs) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", SheetFont());
    for (const char* scale : {"1", "4"}) {
        SCOPED_TRACE(scale);
        const std::string pdf = dir.path("sheet.pdf");
        const Result r = Render({"--font", font, "--sheet", "--scale-x", scale, "--scale-y", scale, "-o", pdf});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Result info = RunProgram("pdfinfo", {pdf});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("Pages:           " + std::to_string(kSheetPageCount) + "\n"), std::string::npos)
            << info.out;

        for (int page = 0; page < kSheetPageCount; ++page) {
            SCOPED_TRACE(page + 1);
            // The labels' characters are text in the PDF: each on its page.
            std::vector<char32_t> expected;
            for (const SheetRecord& record : SheetRecords()) {
                if (record.page != page) continue;
                for (const char32_t c : QString::fromUtf8(record.character).toStdU32String()) expected.push_back(c);
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(PdfCharacters(dir, pdf, page + 1), expected);

            // A point is a pixel: drawn at 72 dots per inch, the page is the
            // PNG page, within a pixel.
            const std::string png = dir.path("page.png");
            ASSERT_EQ(Render({"--font", font, "--sheet", "--page", std::to_string(page + 1), "--scale-x", scale,
                              "--scale-y", scale, "-o", png})
                          .status,
                      0);
            const Result ppm = RunProgram("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", std::to_string(page + 1),
                                                "-l", std::to_string(page + 1), pdf, dir.path("pdfpage")});
            ASSERT_EQ(ppm.status, 0) << ppm.err;
            const QImage ours = LoadPicture(png);
            const QImage theirs = LoadPicture(dir.path("pdfpage.png"));
            ASSERT_EQ(theirs.size(), ours.size());
            for (const Ink ink : {Ink::Red, Ink::Any}) {
                EXPECT_EQ(Unmatched(ours, theirs, ink), 0) << "PNG ink the PDF lacks";
                EXPECT_EQ(Unmatched(theirs, ours, ink), 0) << "PDF ink the PNG lacks";
            }
        }
    }
}

// On paper, a page too tall for one sheet goes on in whole rows on the next,
// every label once, each sheet the paper's size.
TEST(RenderCli, SheetOnPaperSplitsTallPagesIntoWholeRows) {
    TempFolder dir;
    // 256 half-width codes: sixteen rows of cells on one page of the sheet.
    std::string font;
    std::vector<char32_t> expected;
    for (int code = 0x21; code <= 0x7E; ++code) {
        char line[16];
        std::snprintf(line, sizeof line, "%04X !", code);
        font += line + Bytes({0xA5}) + "_\r\n";
        expected.push_back(static_cast<char32_t>(code));
    }
    const std::string path = dir.write("font.txt", font);
    for (const auto& [paper, size, sheets] :
         {std::tuple{"A4", "595 x 842 pts (A4)", 1}, {"A3-landscape", "1191 x 842 pts (A3)", 1}}) {
        SCOPED_TRACE(paper);
        const std::string pdf = dir.path("paper.pdf");
        const Result r = Render({"--font", path, "--sheet", "--paper", paper, "--scale-x", "1", "--scale-y", "100", "-o", pdf});
        ASSERT_EQ(r.status, 0) << r.err;
        const Result info = RunProgram("pdfinfo", {pdf});
        EXPECT_NE(info.out.find(std::string("Page size:       ") + size), std::string::npos) << info.out;
        // Cells a hundred times the grid tall: a row or two to a sheet.
        const auto pagesAt = info.out.find("Pages:");
        const int pages = std::stoi(info.out.substr(pagesAt + 6));
        EXPECT_GT(pages, sheets);
        std::multiset<char32_t> labels;
        for (int page = 1; page <= pages; ++page) {
            for (const char32_t c : PdfCharacters(dir, pdf, page)) labels.insert(c);
        }
        // Each label once; the lines naming the pages are in ASCII too, so
        // the characters they use are left out of the count.
        const std::u32string named = U"Page 0123456789: 0000-00FF, half-width, part of";
        for (const char32_t c : expected) {
            if (named.find(c) == std::u32string::npos) {
                EXPECT_EQ(labels.count(c), 1u) << static_cast<char>(c);
            }
        }
    }
    for (const auto& [args, message] :
         {std::pair{std::vector<std::string>{"--sheet", "--paper", "A5", "-o", dir.path("x.pdf")}, "is not A4, A3 or letter"},
          {{"--sheet", "--paper", "A4", "-o", dir.path("x.png")}, "--paper lays out a --sheet's PDF"}}) {
        const Result r = Render(Args({"--font", path}, args));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

// Japanese text fonts draw some characters with one glyph for two (U+FFE5
// and U+00A5, U+2015 and U+2014 ...), and a PDF's text then reads as the
// other one: each label is set in a font whose glyph is its character's own.
TEST(RenderCli, SheetPdfTextIsEachCodesOwnCharacter) {
    TempFolder dir;
    const char* const codes[] = {"2126", "2131", "213D", "213F", "2146", "2152", "216F", "2171", "2172"};
    std::string font;
    for (const char* code : codes) font += std::string(code) + " !" + Bytes({0xA5}) + "_\r\n";
    const std::string pdf = dir.path("sheet.pdf");
    const Result r = Render({"--font", dir.write("font.txt", font), "--sheet", "-o", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<char32_t> expected(U"・￣―／‘〈￥￠￡", U"・￣―／‘〈￥￠￡" + 9);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PdfCharacters(dir, pdf, 1), expected);
}

TEST(RenderCli, SheetSvgAgreesWithTheSheetPng) {
    TempFolder dir;
    // Three pages of one grid row each: 0041-0045, 3441, and 3a21.
    const std::string font = dir.write("font.txt", TestFont() + "3a21 *" + Bytes({0xBF, 0xC0}) + "\r\n");
    for (const char* pen : {"1", "4"}) {
        SCOPED_TRACE(pen);
        const std::string png = dir.path("sheet.png");
        const std::string svg = dir.path("sheet.svg");
        for (const std::string& out : {png, svg}) {
            const Result r = Render({"--font", font, "--sheet", "--pen", pen, "-o", out});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        // The characters are text, which each renderer draws with fonts of
        // its own choice: they are checked apart, and the strokes compared.
        std::string text = ReadFile(svg);
        for (const char* character : {">A</text>", ">E</text>", ">漢</text>"}) {
            EXPECT_EQ(Occurrences(text, character), 1) << character;
        }
        EXPECT_EQ(Occurrences(text, "<text"), 6);
        const auto first = text.find("<g font-family");
        ASSERT_NE(first, std::string::npos);
        text.erase(first, text.rfind("</g>\n") + 5 - first);
        ASSERT_EQ(Occurrences(text, "<text"), 0);

        const lokvar::sheet::SheetLayout layout = lokvar::sheet::LayOutSheet(5, 5, std::stoi(pen));
        QImage ours = LoadPicture(png);
        for (int page = 0; page < 3; ++page) {
            for (int column = 0; column < 16; ++column) {
                const QRect box = layout.CharacterBox({0, column, 0}, page * (layout.cellHeight + 16));
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    for (int x = box.left(); x <= box.right(); ++x) ours.setPixel(x, y, kWhite);
                }
            }
        }
        ExpectSvgMatchesPicture(dir, dir.write("strokes.svg", text), ours, {Ink::Red, Ink::Any});
    }
}

// --- Errors

TEST(RenderCli, UsageErrorsExitWith2) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string out = dir.write("out.png", "earlier");
    const std::set<std::string> inputs{"font.txt"};
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        // Without --font the bundled font is taken (fontchoice_test.cpp).
        {{}, "give exactly one of --text, --text-file, --layout and --sheet"},
        {{"--fonts=all"}, "--fonts takes no value"},
        {{"--font", font, "--text", "A"}, "no output file: give -o OUT, ending in .png, .svg, .pdf, .hpgl or .plt (HPGL), .gcode or .nc (G-code), or .dxf"},
        {{"--font", font, "-o", out}, "exactly one of --text, --text-file, --layout and --sheet"},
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
        {{"--font", font, "--text", "A", "--fit=yes", "-o", out}, "--fit takes no value, or \"shrink\": 'yes'"},
        {{"--font", font, "--text", "A", "-o", dir.path("out.jpg")}, "must end in .png, .svg, .pdf"},
        {{"--font", font, "--sheet", "--fit", "-o", out}, "--fit does not apply to --sheet"},
        {{"--font", font, "--sheet", "--scale-x", "0", "-o", out}, "--scale-x must be 1 to 100 for --sheet"},
        {{"--font", font, "--sheet", "--pen", "101", "-o", out}, "--pen must be 1 to 100 for --sheet"},
        {{"--font", font, "--text", "A", "--page", "1", "-o", out}, "--page and --pages belong to --sheet"},
        {{"--font", font, "--text", "A", "--pages"}, "--page and --pages belong to --sheet"},
        {{"--font", font, "--sheet", "--pages", "-o", out}, "--pages lists the pages of the sheet and writes no file"},
        {{"--font", font, "--sheet", "--pages", "--page", "1"}, "give --page or --pages, not both"},
        {{"--font", font, "--sheet", "--page", "0", "-o", out}, "--page counts from 1"},
        {{"--font", font, "--sheet", "--page", "x", "-o", out}, "--page: 'x' is not a 32-bit integer"},
        // The font has two code pages, half-width and 34xx.
        {{"--font", font, "--sheet", "--page", "3", "-o", out}, "--page 3: the sheet of this font has 2 pages"},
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
        ExpectOutputUntouched(dir, out, inputs);
    }
}

TEST(RenderCli, InputAndOutputErrorsExitWith1InEnglish) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string noRecords = dir.write("comments.txt", "*only a comment\r\n\r\n0041 !" + Bytes({0xA5}) + "_\r\n");
    const std::string empty = dir.write("empty.txt", "");
    const std::string out = dir.write("out.png", "earlier");
    std::filesystem::create_directory(dir.path("folder.png"));
    const std::set<std::string> inputs{"font.txt", "comments.txt", "empty.txt", "folder.png"};
    const std::string missing = dir.path("missing.txt");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--font", missing, "--text", "A", "-o", out}, "cannot read the font '" + missing + "': No such file or directory\n"},
        {{"--font", missing, "--text", "A", "-o", dir.path("out.svg")}, "': No such file or directory\n"},
        {{"--font", missing, "--sheet", "-o", out}, "cannot read the font '" + missing + "'"},
        // The window says "invalid file name" for a missing folder.
        {{"--font", dir.path("none/font.txt"), "--text", "A", "-o", out},
         "cannot read the font '" + dir.path("none/font.txt") + "': No such file or directory\n"},
        {{"--font", dir.path("none/font.txt"), "--sheet", "-o", out}, "': No such file or directory\n"},
        {{"--font", font + "/font.txt", "--text", "A", "-o", out}, "': Not a directory\n"},
        {{"--font", dir.path("folder.png"), "--text", "A", "-o", out},
         "cannot read the font '" + dir.path("folder.png") + "': Is a directory"},
        {{"--font", "", "--text", "A", "-o", out}, "cannot read the font '': the file name is empty\n"},
        {{"--font", font, "--text", "A", "-o", dir.path("none/out.png")}, "cannot write '" + dir.path("none/out.png") + "': "},
        {{"--font", font, "--text", "A", "-o", dir.path("folder.png")},
         "cannot write '" + dir.path("folder.png") + "': Is a directory"},
        {{"--font", font, "--sheet", "-o", dir.path("none/out.svg")}, "cannot write '" + dir.path("none/out.svg") + "': "},
        {{"--font", font, "--text-file", dir.path("none.txt"), "-o", out},
         "cannot read '" + dir.path("none.txt") + "': No such file or directory"},
        {{"--font", font, "--text-file", dir.path("folder.png"), "-o", out},
         "cannot read '" + dir.path("folder.png") + "': Is a directory"},
        {{"--font", noRecords, "--sheet", "-o", out}, "the font '" + noRecords + "' holds no glyph records"},
        {{"--font", empty, "--sheet", "-o", out}, "the font '" + empty + "' holds no glyph records"},
        // No stroke font at all, or one without a record for the text:
        // nothing to draw, in the window's line and in millimetres alike.
        {{"--font", noRecords, "--text", "AB", "-o", out}, "has no glyph for any character of the text"},
        {{"--font", LOKVAR_HERSHEY_FUTURAL, "--text", "Hershey", "-o", out}, "is it a stroke font?"},
        {{"--font", font, "--text", "xyz", "--height-mm", "5", "-o", out},
         "nothing to draw: the font '" + font + "' has no glyph for x (U+0078), y (U+0079), z (U+007A)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = Render(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("lokvar-render: ")) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // English, whatever the window says.
        EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(), [](char ch) { return ch > 0; })) << r.err;
        ExpectOutputUntouched(dir, out, inputs);
    }
}

// Characters that draw nothing are named, whichever way they miss: no
// code for the lookup (♪ ①, which the code table leaves out), or no record
// in the font; a blank, which draws nothing anyway, is not.
TEST(RenderCli, CharactersWithoutAGlyphAreNamed) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--height-mm", "5"}}) {
        const Result r = Render(Args({"--font", font, "--text", "A♪B① C字ｱA♪", "-o", dir.path("out.svg")}, more));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err,
                  "lokvar-render: warning: no code to look up in a font, so nothing drawn, for ♪ (U+266A), ① (U+2460)\n"
                  "lokvar-render: warning: no glyph in the font for 字 (U+5B57), ｱ (U+FF71)\n");
    }
}

// --font given again borrows what the first font lacks: the picture is the
// one a single font holding both would give, only characters no font draws
// are named, and a font that cannot be read is named itself.
TEST(RenderCli, LaterFontsStandInForWhatTheFirstLacks) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    // 字 (JIS 3B7A) in a font of its own, and once more with another A the
    // first font's A must win over.
    const std::string kanji = "3B7A !" + Bytes({0xA2}) + "]" + Bytes({0xDC}) + "\r\n";
    const std::string other = dir.write("other.txt", "0041 &" + Bytes({0xA1}) + "]" + Bytes({0xDC}) + "\r\n" + kanji);
    const std::string both = dir.write("both.txt", TestFont() + kanji);
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--height-mm", "5"}}) {
        SCOPED_TRACE(more.empty() ? "the window's picture" : "in millimetres");
        const Result chained =
            Render(Args({"--font", font, "--font", other, "--text", "A字♪", "-o", dir.path("chained.svg")}, more));
        ASSERT_EQ(chained.status, 0) << chained.err;
        EXPECT_EQ(chained.err, "lokvar-render: warning: no code to look up in a font, so nothing drawn, for ♪ (U+266A)\n");
        const Result single = Render(Args({"--font", both, "--text", "A字♪", "-o", dir.path("single.svg")}, more));
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(ReadFile(dir.path("chained.svg")), ReadFile(dir.path("single.svg")));
    }
    const Result missing = Render({"--font", font, "--font", dir.path("none.txt"), "--text", "字", "-o", dir.path("x.png")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "lokvar-render: cannot read the font '" + dir.path("none.txt") + "': No such file or directory\n");
    const Result sheet = Render({"--font", font, "--font", other, "--sheet", "-o", dir.path("sheet.pdf")});
    EXPECT_EQ(sheet.status, 2);
    EXPECT_NE(sheet.err.find("a --sheet shows one font: give --font once"), std::string::npos) << sheet.err;

    // A page file's block takes its own "fonts" (beside the page file) first,
    // then the run's: the same as naming them first on the command line; a
    // block without them keeps the run's.
    const auto page = [&](const std::string& name, const std::string& fonts) {
        return dir.write(name, R"({"width": 60, "height": 30, "blocks": [{"x": 2, "y": 2, "box": [50, 12],)" + fonts +
                                   R"( "height-mm": 8, "text": "A字"}, {"x": 2, "y": 16, "box": [50, 12], "height-mm": 8, "text": "A"}]})");
    };
    const Result own = Render({"--font", font, "--layout", page("own.json", R"( "fonts": ["other.txt"],)"), "-o",
                               dir.path("own.svg")});
    ASSERT_EQ(own.status, 0) << own.err;
    const Result named = Render({"--font", other, "--font", font, "--layout", page("plain.json", ""), "-o",
                                 dir.path("named.svg")});
    ASSERT_EQ(named.status, 0) << named.err;
    const Result firstOnly = Render({"--font", font, "--layout", page("plain2.json", ""), "-o", dir.path("first.svg")});
    ASSERT_EQ(firstOnly.status, 0) << firstOnly.err;
    const std::string ownSvg = ReadFile(dir.path("own.svg"));
    // Block 1 as the chain draws it, block 2 as the run's font alone does.
    const auto group = [](const std::string& svg, int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) at = svg.find("<g", at + 1);
        return svg.substr(at, svg.find("</g>", at) - at);
    };
    EXPECT_EQ(group(ownSvg, 1), group(ReadFile(dir.path("named.svg")), 1));
    EXPECT_EQ(group(ownSvg, 2), group(ReadFile(dir.path("first.svg")), 2));
    EXPECT_NE(group(ownSvg, 1), group(ReadFile(dir.path("first.svg")), 1));
    const Result notAList = Render({"--font", font, "--layout", page("bad.json", R"( "fonts": "other.txt",)"), "-o",
                                    dir.path("bad.svg")});
    EXPECT_EQ(notAList.status, 1);
    EXPECT_NE(notAList.err.find("\"fonts\" must be a list of font files"), std::string::npos) << notAList.err;
    const Result gone = Render({"--font", font, "--layout", page("gone.json", R"( "fonts": ["gone.txt"],)"), "-o",
                                dir.path("gone.svg")});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "lokvar-render: cannot read the font '" + dir.path("gone.txt") + "': No such file or directory\n");
}

// A stroke font that lacks every character asked for is told which; only
// a file without records is asked whether it is a stroke font, and a pipe,
// which cannot be read again to tell, gets both.
TEST(RenderCli, NothingToDrawNamesWhatIsMissing) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string noRecords = dir.write("comments.txt", "*only a comment\r\n");
    struct Case {
        std::string font;
        std::vector<std::string> more;
        std::string text;
        std::string message;  // the whole of standard error
    };
    const std::string nothing = "lokvar-render: nothing to draw: the font '" + font + "' has no glyph for ";
    const Case cases[] = {
        {font, {}, "鍈", nothing + "鍈 (U+9348)\n"},
        {font, {"--height-mm", "5"}, "鍈", nothing + "鍈 (U+9348)\n"},
        {font, {}, "鍈♪", nothing + "鍈 (U+9348); no code to look up in a font for ♪ (U+266A)\n"},
        {font, {}, "♪", "lokvar-render: nothing to draw: no code to look up in a font for ♪ (U+266A)\n"},
        {noRecords, {}, "A",
         "lokvar-render: the font '" + noRecords + "' has no glyph for any character of the text: is it a stroke font?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result r = Render(Args({"--font", c.font, "--text", c.text, "-o", dir.path("out.png")}, c.more));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
    }
    const Result piped = RunBash("\"$0\" --font <(cat \"$1\") --text 鍈 -o \"$2\"", {LOKVAR_RENDER, font, dir.path("out.png")});
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("has no glyph for 鍈 (U+9348): is it a stroke font?\n"), std::string::npos) << piped.err;
}

TEST(RenderCli, SheetTooLargeForAnImageAsksForAPageOrAPdf) {
    TempFolder dir;
    // Six grid rows of half-width codes and three of JIS row 1: at scale 20
    // each page makes an image, both together do not.
    std::string twoPages;
    for (const char* code : {"0021", "0031", "0041", "0051", "0061", "0071", "2121", "2131", "2141"}) {
        twoPages += std::string(code) + " !" + Bytes({0xA5}) + "_\r\n";
    }
    const std::string big = dir.write("big.txt", twoPages);
    const std::string one = dir.write("one.txt", "3441 *" + Bytes({0xBF, 0xC0}) + "\r\n");
    const std::string out = dir.write("out.png", "earlier");
    const std::set<std::string> inputs{"big.txt", "one.txt"};
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--font", big, "--sheet", "--scale-x", "20", "--scale-y", "20", "-o", out},
         "the sheet is too large for one image (2 pages, 9552 x 5983 pixels): give --page N"},
        {{"--font", big, "--sheet", "--scale-x", "20", "--scale-y", "20", "-o", dir.path("out.svg")},
         "the sheet is too large for one image"},
        {{"--font", one, "--sheet", "--scale-x", "60", "--scale-y", "60", "--page", "1", "-o", out},
         "page 1 of the sheet is too large for an image (28112 x 1903 pixels): give smaller scales, or write a .pdf"},
        {{"--font", one, "--sheet", "--scale-x", "60", "--scale-y", "60", "-o", out}, "page 1 of the sheet is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = Render(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        ExpectOutputUntouched(dir, out, inputs);
    }

    // A PDF has no pixels to hold; a page wider than a PDF page may be is
    // scaled down to fit.
    const std::string pdf = dir.path("one.pdf");
    const Result r = Render({"--font", one, "--sheet", "--scale-x", "60", "--scale-y", "60", "-o", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    const Result info = RunProgram("pdfinfo", {pdf});
    EXPECT_NE(info.out.find("Page size:       14400 x 975 pts"), std::string::npos) << info.out;
}

// A name is the bytes given, whether or not they are UTF-8.
TEST(RenderCli, FileNamesAreTheBytesGiven) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string textName = "text-\xFF.txt";
    const std::string text = dir.write(textName, "BA\n");
    struct Case {
        std::string name;
        std::vector<std::string> source;
    };
    const Case cases[] = {
        {"out-\xFF.png", {"--text-file", text}},
        {"out-\xC3\x28.svg", {"--text", "BA"}},
        {"sheet-\x80.png", {"--sheet"}},
        {"sheet-\xE3\x81.pdf", {"--sheet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.path(c.name);
        const Result r = Render(Args({"--font", font, "-o", out}, c.source));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(FolderContents(dir.path("")), (std::set<std::string>{"font.txt", textName, c.name}));
        if (c.source[0] == "--text-file") {
            EXPECT_EQ(DifferingPixels(LoadPicture(out), CorePicture(font, "BA", 5, 5, 3)), 0);
        } else {
            EXPECT_GT(ReadFile(out).size(), 100u);
        }
        std::filesystem::remove(out);
    }
}

TEST(RenderCli, HelpAndVersion) {
    const Result help = Render({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"--font FONT", "--fonts", "--text-file", "--sheet", "--page N", "--pages", "--fit", "--scale-x",
                             "--pen", "--output", "--version", "Exit status"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    // An example of each output.
    const auto examples = help.out.find("Examples");
    ASSERT_NE(examples, std::string::npos);
    for (const char* part : {" --text ", ".png\n", ".svg\n", " --sheet ", ".pdf\n", "--page 2 "}) {
        EXPECT_NE(help.out.find(part, examples), std::string::npos) << part;
    }
    EXPECT_EQ(Render({"-h"}).out, help.out);

    const Result version = Render({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("lokvar-render ") + LOKVAR_VERSION + "\n");
}

}  // namespace

namespace {

// `--font <(...)`: a pipe whose writer pauses mid-record is read to its end,
// for the text and for the sheet alike.
TEST(RenderCli, ReadsTheFontFromAPipe) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", TestFont());
    const std::string script = "\"$0\" --font <(head -c 20 \"$1\"; sleep 0.2; tail -c +21 \"$1\") $3 -o \"$2\"";
    const Result text = RunBash(script, {LOKVAR_RENDER, font, dir.path("text.png"), "--text AB漢"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(DifferingPixels(LoadPicture(dir.path("text.png")), CorePicture(font, "AB漢", 5, 5, 3)), 0);
    const Result sheet = RunBash(script, {LOKVAR_RENDER, font, dir.path("sheet.png"), "--sheet"});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    ASSERT_EQ(Render({"--font", font, "--sheet", "-o", dir.path("direct.png")}).status, 0);
    EXPECT_EQ(DifferingPixels(LoadPicture(dir.path("sheet.png")), LoadPicture(dir.path("direct.png"))), 0);
}

}  // namespace
