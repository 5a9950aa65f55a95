// The bundled font: generated from its source, readable by the lookup,
// inside its cells, and covering what the first run and users type.
#include "cp932.h"
#include "fontsource.h"
#include "coresupport.h"
#include "geometry.h"
#include "kanjivg.h"
#include "render.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lokvar::Code;
using lokvar::fontgen::GenerateFont;
using lokvar::fontgen::SourceError;
namespace fontconv = lokvar::fontconv;

// Empty when the file cannot be read, which fails the test if `required`.
std::string ReadFile(const char* path, bool required = true) {
    std::ifstream in(path, std::ios::binary);
    if (required) {
        EXPECT_TRUE(in) << path;
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Segment {
    int x0, y0, x1, y1;
    bool operator==(const Segment&) const = default;
};

std::vector<Segment> Lines(std::string_view strokes) {
    std::vector<Segment> lines;
    int x = 0;
    int y = 0;
    lokvar::InterpretStrokes(
        strokes, [&](int nx, int ny) { x = nx, y = ny; },
        [&](int nx, int ny) {
            lines.push_back({x, y, nx, ny});
            x = nx, y = ny;
        });
    return lines;
}

// The stroke data of the single record a small source makes.
std::string OnlyRecord(const std::string& source) {
    const std::string font = GenerateFont(source);
    EXPECT_EQ(font.substr(4, 1), " ");
    EXPECT_EQ(font.find("\r\n"), font.size() - 2) << "one record expected";
    return font.substr(5, font.size() - 7);
}

bool MeaningfulStrokeByte(unsigned char b) {
    return (b >= 0x21 && b <= 0x26) || (b >= 0x28 && b <= 0x5B) || b == 0x5E || b == 0x5F ||
           (b >= 0x60 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

// ---------------------------------------------------------------------------
// The generator

TEST(FontGenerator, DrawsExactlyThePolylinesOfTheSource) {
    // Every kind of step: along each axis, diagonal, to the columns whose
    // bytes skip over 0x27 and 0x5C/0x5D, back to a point already visited.
    const std::string strokes = OnlyRecord(
        "glyph box 3021\n"
        "  0,1 5,1 6,1 27,1 28,1 29,1 29,31 0,31 0,1\n"
        "  6,20 28,2 28,20\n"
        "  5,5 6,6\n"
        "  29,31 1,2\n"
        "  6,2 6,9\n"
        "  2,9 2,20\n");
    const std::vector<Segment> want = {
        {0, 1, 5, 1},   {5, 1, 6, 1},   {6, 1, 27, 1}, {27, 1, 28, 1}, {28, 1, 29, 1},   {29, 1, 29, 31},
        {29, 31, 0, 31}, {0, 31, 0, 1}, {6, 20, 28, 2}, {28, 2, 28, 20}, {5, 5, 6, 6},    {29, 31, 1, 2},
        {6, 2, 6, 9},   {2, 9, 2, 20},
    };
    EXPECT_EQ(Lines(strokes), want);
    // Steps along an axis take one byte, others two; moves are free of lines.
    EXPECT_EQ(strokes.size(), 26u);
}

TEST(FontGenerator, SharedShapesAreTransformedAndShifted) {
    const std::string source =
        "transform wide x 3/2 7>15\n"
        "glyph bar 007C |\n"
        "  1,10 13,10\n"
        "  6,3 8,3\n"
        "glyph wide-bar 2143 ｜\n"
        "  use bar wide\n"
        "glyph moved 3021\n"
        "  use bar 2,-1\n";
    const std::string font = GenerateFont(source);
    std::map<std::string, std::vector<Segment>> glyphs;
    std::size_t at = 0;
    while (at < font.size()) {
        const auto end = font.find("\r\n", at);
        glyphs[font.substr(at, 4)] = Lines(font.substr(at + 5, end - at - 5));
        at = end + 2;
    }
    EXPECT_EQ(glyphs["007C"], (std::vector<Segment>{{1, 10, 13, 10}, {6, 3, 8, 3}}));
    // Halves round away from the centre, so the widened 6..8 stays centred on 15.
    EXPECT_EQ(glyphs["2143"], (std::vector<Segment>{{6, 10, 24, 10}, {13, 3, 17, 3}}));
    EXPECT_EQ(glyphs["3021"], (std::vector<Segment>{{3, 9, 15, 9}, {8, 2, 10, 2}}));
}

// Variant forms are built from the strokes of converted kanji.
TEST(FontGenerator, TakesStrokesOfConvertedKanji) {
    const lokvar::fontgen::GlyphStrokes kanji = {
        {0x3021, {{{2, 3}, {10, 3}}, {{5, 5}, {5, 10}}, {{7, 7}, {9, 9}}}},  // 亜
    };
    const std::string source =
        "transform half x 1/2 2>2\n"
        "glyph variant 3022\n"
        "  kanji 3021 strokes 1,3 half 0,1\n"
        "  1,2 3,4\n"
        "  kanji 亜 strokes 2-3 -1,0\n";
    const std::string font = GenerateFont(source, kanji);
    const std::string record = font.substr(font.find("3022 ") + 5);
    EXPECT_EQ(Lines(record.substr(0, record.find("\r\n"))),
              (std::vector<Segment>{{2, 4, 6, 4}, {5, 8, 6, 10}, {1, 2, 3, 4}, {4, 5, 4, 10}, {6, 7, 8, 9}}));

    const struct {
        const char* what;
        const char* line;
    } mistakes[] = {
        {"a kanji that was not converted", "  kanji 3022\n"},
        {"a character that is no kanji of the set", "  kanji 唖\n"},
        {"a stroke beyond the last", "  kanji 3021 strokes 4\n"},
        {"stroke 0", "  kanji 3021 strokes 0-2\n"},
        {"a range that runs backwards", "  kanji 3021 strokes 3-1\n"},
        {"a range that is no number", "  kanji 3021 strokes a\n"},
        {"strokes without a list", "  kanji 3021 strokes\n"},
        {"a stroke squeezed to a point", "  kanji 3021 strokes 1 flat\n"},
        {"an unknown transform", "  kanji 3021 wide\n"},
    };
    for (const auto& m : mistakes) {
        const std::string bad = std::string("transform flat x 0 2>2\nglyph v 3022\n") + m.line;
        EXPECT_THROW(GenerateFont(bad, kanji), SourceError) << m.what;
    }
    EXPECT_THROW(GenerateFont("glyph v 3022\n  kanji 3021\n"), SourceError) << "no converted kanji at all";
}

// Strokes a drawing runs against the direction of writing are turned round,
// in the kanji and in what the source builds from it.
TEST(FontGenerator, ReversesTheStrokesOfConvertedKanjiItIsToldTo) {
    const lokvar::fontgen::GlyphStrokes kanji = {
        {0x3021, {{{2, 3}, {10, 3}}, {{5, 5}, {5, 10}}, {{9, 7}, {7, 7}}}},  // 亜
    };
    const std::string source =
        "reverse 亜 1,3\n"
        "glyph variant 3022\n"
        "  kanji 3021 strokes 3\n";
    const std::string font = GenerateFont(source, kanji);
    const auto record = [&](const char* code) {
        const std::string rest = font.substr(font.find(code) + 5);
        return Lines(rest.substr(0, rest.find("\r\n")));
    };
    EXPECT_EQ(record("3021 "), (std::vector<Segment>{{10, 3, 2, 3}, {5, 5, 5, 10}, {7, 7, 9, 7}}));
    EXPECT_EQ(record("3022 "), (std::vector<Segment>{{7, 7, 9, 7}}));
    EXPECT_EQ(lokvar::fontgen::ReversedKanjiStrokes(source),
              (std::map<Code, std::vector<std::size_t>>{{0x3021, {1, 3}}}));
    for (const char* bad : {"reverse 3021 4\n", "reverse 3021 1\nreverse 3021 1-2\n", "reverse 3022 1\n",
                            "reverse 3021\n"}) {
        EXPECT_THROW(GenerateFont(bad, kanji), SourceError) << bad;
    }
}

TEST(FontGenerator, RejectsMistakesInTheSource) {
    const struct {
        const char* what;
        const char* source;
    } cases[] = {
        {"label typed as another code", "glyph a 0041 B\n  1,2 3,4\n"},
        {"label of a double-byte character", "glyph a 2422 い\n  1,2 3,4\n"},
        {"lower-case code", "glyph a 3a21\n  1,2 3,4\n"},
        {"code given twice", "glyph a 0041\n  1,2 3,4\nglyph b 0041\n  1,2 3,4\n"},
        {"name given twice", "glyph a 0041\n  1,2 3,4\nglyph a 0042\n  1,2 3,4\n"},
        {"half-width glyph past column 14", "glyph a 0041\n  1,2 15,2\n"},
        {"full-width glyph past column 29", "glyph a 3021\n  1,2 30,2\n"},
        {"point on the row below the picture", "glyph a 3021\n  1,0 5,2\n"},
        {"point above the grid", "glyph a 3021\n  1,2 5,32\n"},
        {"stroke of no length", "glyph a 3021\n  4,4 4,4\n"},
        {"stroke of one point", "glyph a 3021\n  4,4\n"},
        {"use of an unknown glyph", "glyph a 3021\n  use b\n"},
        {"unknown transform", "glyph a 3021\n  1,2 3,4\nrange 3022-3022 3021 tall\n"},
        {"range from a missing glyph", "transform t x 1 0>0\nrange 3022-3023 3021 t\n"},
        {"glyph without strokes", "glyph a 3021\n"},
        {"stroke before any glyph", "  1,2 3,4\n"},
        {"header that is not plain ASCII", "header 表\n"},
    };
    for (const auto& c : cases) EXPECT_THROW(GenerateFont(c.source), SourceError) << c.what;
}

// ---------------------------------------------------------------------------
// The committed font

class BundledFont : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        file_ = new std::string(ReadFile(LOKVAR_FONT_FILE));
        records_ = new std::vector<lokvar::FontRecord>(lokvar::ReadFontRecords(LOKVAR_FONT_FILE));
    }
    static void TearDownTestSuite() {
        delete file_;
        delete records_;
    }
    static std::map<Code, std::string> ByCode() {
        std::map<Code, std::string> glyphs;
        for (const auto& r : *records_) glyphs.emplace(static_cast<Code>(std::stoi(r.code, nullptr, 16)), r.strokes);
        return glyphs;
    }
    static const std::string& file() { return *file_; }
    static const std::vector<lokvar::FontRecord>& records() { return *records_; }

private:
    static inline std::string* file_ = nullptr;
    static inline std::vector<lokvar::FontRecord>* records_ = nullptr;
};

// The unpacked KanjiVG package the kanji are made from; tools/test fetches
// it before the tests run.
bool HaveKanjiVG() {
    if (std::filesystem::is_directory(LOKVAR_KANJIVG "/dist/main")) return true;
    ADD_FAILURE() << "the KanjiVG package is missing at " LOKVAR_KANJIVG
                     "; tools/fetch-kanjivg fetches it (tools/test does so before testing)";
    return false;
}

TEST_F(BundledFont, IsWhatTheGeneratorMakesFromTheSourceAndKanjiVG) {
    // A hand edit of the font, or a source edit without regenerating, shows
    // up here: cmake --build BUILD --target font
    if (!HaveKanjiVG()) return;
    const lokvar::fontgen::KanjiSet kanji = lokvar::fontgen::ConvertKanji(LOKVAR_KANJIVG);
    EXPECT_TRUE(GenerateFont(ReadFile(LOKVAR_FONT_SOURCE), kanji.glyphs) == file());
}

TEST_F(BundledFont, EveryLineIsACommentOrAWellFormedRecord) {
    const std::string& font = file();
    ASSERT_GE(font.size(), 2u);
    ASSERT_EQ(font.substr(font.size() - 2), "\r\n");
    ASSERT_EQ(font.rfind("* Lokvar Gothic", 0), 0u) << "name first";
    const std::string firstLine = font.substr(0, font.find("\r\n"));
    EXPECT_NE(firstLine.find("licence"), std::string::npos);
    EXPECT_NE(firstLine.find("the Lokvar developers"), std::string::npos);
    // Glyphs derived from KanjiVG make the file CC BY-SA; the header names
    // the licence, credits the source and says that it was changed.
    const std::string header = font.substr(0, font.find("\r\n0"));
    for (const char* credit : {"CC BY-SA 3.0", "KanjiVG", "Ulrich Apel", "modified"})
        EXPECT_NE(header.find(credit), std::string::npos) << credit;

    std::size_t lines = 0;
    std::size_t recordLines = 0;
    for (std::size_t at = 0; at < font.size(); ++lines) {
        const auto end = font.find("\r\n", at);
        const std::string line = font.substr(at, end - at);
        at = end + 2;
        SCOPED_TRACE("line " + std::to_string(lines + 1) + ": " + line.substr(0, 20));
        ASSERT_FALSE(line.empty()) << "an empty line ends the usable part of the file";
        EXPECT_EQ(line.find_first_of("\r\n\x1A"), std::string::npos) << "bare CR, LF or ^Z";
        if (line[0] == '*') {
            EXPECT_EQ(recordLines, 0u) << "comments belong to the header";
            continue;
        }
        ++recordLines;
        ASSERT_GE(line.size(), 5u);
        for (int i = 0; i < 4; ++i) EXPECT_NE(std::string("0123456789ABCDEF").find(line[i]), std::string::npos);
        EXPECT_EQ(line[4], ' ');
        for (std::size_t i = 5; i < line.size(); ++i)
            EXPECT_TRUE(MeaningfulStrokeByte(static_cast<unsigned char>(line[i]))) << "byte " << i + 1;
    }
    // The program's own lookup reaches every record the file holds.
    EXPECT_EQ(records().size(), recordLines);
}

TEST_F(BundledFont, EveryGlyphStaysInsideItsCell) {
    for (const auto& [code, strokes] : ByCode()) {
        SCOPED_TRACE(lokvar::FormatCode(code));
        const int maxX = lokvar::WidthClass(code) == 1 ? 14 : 29;
        const std::vector<Segment> lines = Lines(strokes);
        if (code != 0x0020 && code != 0x2121) {
            EXPECT_FALSE(lines.empty()) << "draws nothing";
        }
        for (const Segment& s : lines) {
            EXPECT_LE(std::max(s.x0, s.x1), maxX);
            EXPECT_GE(std::min(s.y0, s.y1), 1) << "row 0 lies below the picture";
        }
    }
}

TEST_F(BundledFont, CoversTheCharactersTextUses) {
    std::set<Code> want;
    const auto span = [&](Code first, Code last) {
        for (int c = first; c <= last; ++c) want.insert(static_cast<Code>(c));
    };
    span(0x21, 0x7E);      // ASCII
    span(0xA1, 0xDF);      // half-width katakana and their punctuation
    span(0x2330, 0x2339);  // full-width digits
    span(0x2341, 0x235A);  // full-width capitals
    span(0x2361, 0x237A);  // full-width small letters
    span(0x2421, 0x2473);  // hiragana
    span(0x2521, 0x2576);  // katakana
    for (const char* symbols : {"　、。，．・：；？！゛゜ー～「」（）『』［］【】〈〉＋－×＝／＼…‥‘’“”々"}) {
        for (Code c : lokvar::MakeCodeList(lokvar::EncodeCp932(QString::fromUtf8(symbols)),
                                           lokvar::LeadByteSet::Cp932()))
            want.insert(c);
    }

    std::set<std::string> seen;
    for (const auto& r : records()) EXPECT_TRUE(seen.insert(r.code).second) << "code twice: " << r.code;
    const std::map<Code, std::string> glyphs = ByCode();
    for (Code c : want) EXPECT_TRUE(glyphs.contains(c)) << lokvar::FormatCode(c) << " missing";
}

// Every character code page 932 can type, typed: the codes it reaches in
// the symbol, Latin, kana, Greek and Cyrillic rows must each have a glyph.
// The counts catch a part of a row falling out of reach as well as a glyph
// that goes missing.
TEST_F(BundledFont, DrawsEveryTypableCodeOfTheSymbolKanaAndAlphabetRows) {
    std::set<Code> typable;
    const lokvar::LeadByteSet leads = lokvar::LeadByteSet::Cp932();
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!leads.contains(static_cast<std::uint8_t>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
            const QString character = lokvar::DecodeCp932(std::string_view(pair, 2));
            if (character.size() != 1 || character[0] == QChar(0xFFFD)) continue;
            bool lossless = false;
            const std::string typed = lokvar::EncodeCp932(character, &lossless);
            if (!lossless) continue;
            for (Code c : lokvar::MakeCodeList(typed, leads))
                if (c >= 0x2121 && c <= 0x277E) typable.insert(c);
        }
    }

    const struct {
        const char* what;
        Code first;
        Code last;
        std::size_t typable;
    } rows[] = {
        {"row 1 symbols", 0x2121, 0x217E, 94},
        {"row 2 symbols", 0x2221, 0x227E, 14},
        {"full-width digits", 0x2330, 0x2339, 10},
        {"full-width capitals", 0x2341, 0x235A, 26},
        {"full-width small letters", 0x2361, 0x237A, 26},
        {"hiragana", 0x2421, 0x247E, 83},
        {"katakana", 0x2521, 0x257E, 86},
        {"Greek capitals", 0x2621, 0x2638, 24},
        {"Greek small letters", 0x2641, 0x2658, 24},
        {"Cyrillic capitals", 0x2721, 0x2741, 33},
        {"Cyrillic small letters", 0x2751, 0x2771, 33},
    };
    const std::map<Code, std::string> glyphs = ByCode();
    std::size_t inRows = 0;
    for (const auto& row : rows) {
        std::size_t count = 0;
        for (auto it = typable.lower_bound(row.first); it != typable.end() && *it <= row.last; ++it, ++count)
            EXPECT_TRUE(glyphs.contains(*it)) << row.what << ": " << lokvar::FormatCode(*it) << " missing";
        EXPECT_EQ(count, row.typable) << row.what;
        inRows += count;
    }
    EXPECT_EQ(inRows, typable.size()) << "a typable code outside the rows listed";
}

TEST_F(BundledFont, DrawsEveryCharacterOfTheDemoTexts) {
    const std::map<Code, std::string> glyphs = ByCode();
    for (const char* text : {"東京都の天気は晴れ、気温は十五度です。", "ストロークフォントで漢字を書く", "漢字文字列", "ストロークフォント表示",
                             "Lokvar Gothic 1.0", "ＬＯＫＶＡＲ　ｇｏｔｈｉｃ　０１２３"}) {
        const std::string bytes = lokvar::EncodeCp932(QString::fromUtf8(text));
        for (Code c : lokvar::MakeCodeList(bytes, lokvar::LeadByteSet::Cp932())) {
            EXPECT_TRUE(glyphs.contains(c)) << text << ": " << lokvar::FormatCode(c);
        }
    }
    // Drawn with the program's own render pass: ink in every cell.
    lokvar::Canvas canvas;
    const std::string demo = lokvar::EncodeCp932(QString::fromUtf8("ストロークフォントで漢字を書く"));
    const std::vector<Code> codes = lokvar::test::DrawText(canvas, demo, LOKVAR_FONT_FILE, 1, 1, 1);
    ASSERT_EQ(codes.size(), 15u);
    for (std::size_t cell = 0; cell < codes.size(); ++cell) {
        const int left = 10 + static_cast<int>(cell) * 40;
        int ink = 0;
        for (int y = 400 - 32; y < 400; ++y)
            for (int x = left; x < left + 30; ++x) ink += canvas.picture().pixel(x, y) == lokvar::kStrokeColor;
        EXPECT_GT(ink, 20) << "cell " << cell;
    }
}

// The gap between two segments of the grid, 0 where they cross or touch.
double Gap(const Segment& a, const Segment& b) {
    const auto point = [](int x, int y) { return lokvar::Point{static_cast<double>(x), static_cast<double>(y)}; };
    return fontconv::geometry::SegmentDistance(point(a.x0, a.y0), point(a.x1, a.y1), point(b.x0, b.y0),
                                               point(b.x1, b.y1));
}

std::vector<Segment> SegmentsOf(const std::vector<lokvar::GridStroke>& strokes) {
    std::vector<Segment> segments;
    for (const lokvar::GridStroke& s : strokes)
        for (std::size_t i = 1; i < s.size(); ++i) segments.push_back({s[i - 1].x, s[i - 1].y, s[i].x, s[i].y});
    return segments;
}

// Every kana with a voicing mark (the characters whose canonical
// decomposition ends in U+3099 or U+309A) draws the mark's own shape last,
// moved as a whole, no higher than the top of the kanji and at least two
// units clear of the kana, so that the two never run together at any size.
TEST_F(BundledFont, VoicingMarksStandClearOfTheirKana) {
    const std::map<Code, std::string> glyphs = ByCode();
    int voiced = 0;
    for (char16_t u = 0x3041; u <= 0x30FE; ++u) {
        const QString character(QChar{u});
        const QString parts = character.normalized(QString::NormalizationForm_D);
        if (parts.size() != 2 || (parts[1] != QChar(0x3099) && parts[1] != QChar(0x309A))) continue;
        const std::optional<Code> typed = lokvar::TypedCode(u);
        if (!typed) continue;
        const Code code = *typed;
        SCOPED_TRACE(character.toStdString() + " " + lokvar::FormatCode(code));
        ++voiced;
        ASSERT_TRUE(glyphs.contains(code));
        const Code markCode = parts[1] == QChar(0x3099) ? 0x212B : 0x212C;
        const std::vector<lokvar::GridStroke> mark = lokvar::PolylinesOf(glyphs.at(markCode));
        std::vector<lokvar::GridStroke> kana = lokvar::PolylinesOf(glyphs.at(code));
        ASSERT_GT(kana.size(), mark.size());
        const std::vector<lokvar::GridStroke> placed(kana.end() - static_cast<std::ptrdiff_t>(mark.size()),
                                                     kana.end());
        kana.resize(kana.size() - mark.size());
        const int dx = placed[0][0].x - mark[0][0].x;
        const int dy = placed[0][0].y - mark[0][0].y;
        for (std::size_t s = 0; s < mark.size(); ++s) {
            ASSERT_EQ(placed[s].size(), mark[s].size()) << "the mark is not drawn last";
            for (std::size_t i = 0; i < mark[s].size(); ++i) {
                ASSERT_EQ(placed[s][i], (lokvar::GridPoint{mark[s][i].x + dx, mark[s][i].y + dy})) << "mark reshaped";
                EXPECT_LE(placed[s][i].y, 28) << "above the kanji";
            }
        }
        double gap = 100;
        for (const Segment& a : SegmentsOf(kana))
            for (const Segment& b : SegmentsOf(placed)) gap = std::min(gap, Gap(a, b));
        EXPECT_GE(gap, 2.0);
    }
    // 25 hiragana, 26 katakana with ヴ, and ゞ ヾ.
    EXPECT_EQ(voiced, 53);
}

// The ink of a glyph: its strokes and their bounds.
struct Ink {
    std::vector<lokvar::GridStroke> strokes;
    int minX = 1000, minY = 1000, maxX = -1000, maxY = -1000;
};

Ink InkOf(const std::map<Code, std::string>& glyphs, char32_t c) {
    Ink ink;
    const std::optional<Code> code = lokvar::TypedCode(c);
    EXPECT_TRUE(code && glyphs.contains(*code)) << "no glyph";
    if (!code || !glyphs.contains(*code)) return ink;
    ink.strokes = lokvar::PolylinesOf(glyphs.at(*code));
    for (const lokvar::GridStroke& s : ink.strokes)
        for (const lokvar::GridPoint p : s) {
            ink.minX = std::min(ink.minX, p.x), ink.maxX = std::max(ink.maxX, p.x);
            ink.minY = std::min(ink.minY, p.y), ink.maxY = std::max(ink.maxY, p.y);
        }
    return ink;
}

// Dots drawn as ticks vanish under a pen one pixel wide at scale 2; a
// closed shape of 2 x 2 units or more stays a visible dot. A comma or a
// semicolon adds its tail as an open stroke after the closed head.
TEST_F(BundledFont, DotsAreClosedShapesThatAThinPenStillShows) {
    const std::map<Code, std::string> glyphs = ByCode();
    struct Case {
        char32_t c;
        std::size_t dots;
        std::size_t tails;
    };
    for (const Case& k : {Case{U'．', 1, 0}, Case{U'・', 1, 0}, Case{U'：', 2, 0}, Case{U'；', 2, 1},
                          Case{U'…', 3, 0}, Case{U'‥', 2, 0}, Case{U'∴', 3, 0}, Case{U'，', 1, 1},
                          Case{U',', 1, 1}, Case{U'.', 1, 0}, Case{U':', 2, 0}, Case{U';', 2, 1}, Case{U'･', 1, 0}}) {
        SCOPED_TRACE(QString::fromUcs4(&k.c, 1).toStdString());
        std::size_t dots = 0;
        std::size_t tails = 0;
        for (const lokvar::GridStroke& s : InkOf(glyphs, k.c).strokes) {
            ASSERT_GE(s.size(), 2u);
            int minX = 1000, minY = 1000, maxX = -1000, maxY = -1000;
            for (const lokvar::GridPoint p : s) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
            if (s.front() == s.back()) {
                EXPECT_GE(maxX - minX, 2) << "dot narrower than 2 units";
                EXPECT_GE(maxY - minY, 2) << "dot lower than 2 units";
                ++dots;
            } else {
                ++tails;
            }
        }
        EXPECT_EQ(dots, k.dots);
        EXPECT_EQ(tails, k.tails);
    }
}

// Japanese text and postal codes set an open zero; a slash, a dot or a
// stroke inside reads as a foreign letter.
TEST_F(BundledFont, ZeroIsOpenInBothWidths) {
    const std::map<Code, std::string> glyphs = ByCode();
    for (const char32_t c : {U'0', U'０'}) {
        SCOPED_TRACE(QString::fromUcs4(&c, 1).toStdString());
        const Ink ink = InkOf(glyphs, c);
        ASSERT_EQ(ink.strokes.size(), 1u) << "one closed outline, nothing inside";
        EXPECT_EQ(ink.strokes[0].front(), ink.strokes[0].back());
        for (const lokvar::GridPoint p : ink.strokes[0]) {
            const int fromEdge = std::min({p.x - ink.minX, ink.maxX - p.x, p.y - ink.minY, ink.maxY - p.y});
            EXPECT_LE(fromEdge, 2) << p.x << "," << p.y << " lies inside the outline";
        }
    }
}

// Full-width letters and digits are the half-width designs at full-width
// proportions: about two thirds of the cell, widened about its middle, so that ＡＢＣ sets
// as a word and not as letters in wide gaps.
TEST_F(BundledFont, FullWidthLettersAndDigitsHaveFullWidthProportions) {
    const std::map<Code, std::string> glyphs = ByCode();
    for (const auto& [first, count] : {std::pair{U'0', 10}, std::pair{U'A', 26}, std::pair{U'a', 26}}) {
        for (int i = 0; i < count; ++i) {
            const char32_t half = first + static_cast<char32_t>(i);
            const char32_t full = half + (U'Ａ' - U'A');
            SCOPED_TRACE(QString::fromUcs4(&full, 1).toStdString());
            const Ink h = InkOf(glyphs, half);
            const Ink f = InkOf(glyphs, full);
            EXPECT_GE(3 * (f.maxX - f.minX), 5 * (h.maxX - h.minX) - 6) << "narrower than 5/3 of the half-width one";
            EXPECT_NEAR(3 * (f.minX + f.maxX - 30), 5 * (h.minX + h.maxX - 14), 6) << "not widened about the middle";
            EXPECT_EQ(f.minY, h.minY);
            EXPECT_EQ(f.maxY, h.maxY);
        }
    }
    const Ink a = InkOf(glyphs, U'Ａ');
    EXPECT_GE(a.maxX - a.minX, 18);
    EXPECT_LE(a.maxX - a.minX, 22);
}

// ---------------------------------------------------------------------------
// The kanji

std::map<Code, std::vector<lokvar::GridStroke>> Decoded(const std::map<Code, std::string>& glyphs) {
    std::map<Code, std::vector<lokvar::GridStroke>> out;
    for (const auto& [code, data] : glyphs) out[code] = lokvar::PolylinesOf(data);
    return out;
}

TEST_F(BundledFont, DrawsEveryKanjiOfRows16To84) {
    // Every double-byte code typing can produce, through the program's own
    // conversion.
    const std::map<Code, std::string> glyphs = ByCode();
    std::set<Code> reached;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const std::vector<Code> codes = lokvar::MakeCodeList(bytes, lokvar::LeadByteSet::Cp932());
            if (codes.size() != 1) continue;
            const int row = (codes[0] >> 8) - 0x20;
            if (row >= 16 && row <= 84) reached.insert(codes[0]);
        }
    }
    EXPECT_EQ(reached.size(), 2965u + 3384u) << "level 1 and level 2 kanji";
    for (const Code c : reached) EXPECT_TRUE(glyphs.contains(c)) << lokvar::FormatCode(c) << " missing";
}

// Rows 89-92 by typing: the compatibility ideographs exist to carry forms
// of their own, which KanjiVG draws only as the ordinary kanji; they and
// the name characters KanjiVG lacks are built in the glyph source.
TEST_F(BundledFont, CompatibilityKanjiCarryTheirOwnForms) {
    const std::map<Code, std::string> glyphs = ByCode();
    int drawn = 0;
    for (const auto& [code, data] : glyphs) drawn += code >= 0x7921 && code <= 0x7C7E;
    int compatibility = 0;
    for (int lead : {0xED, 0xEE}) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const std::vector<Code> codes = lokvar::MakeCodeList(bytes, lokvar::LeadByteSet::Cp932());
            const QString typed = lokvar::DecodeCp932(bytes);
            if (codes.size() != 1 || codes[0] == 0 || typed.size() != 1) continue;
            const QString ordinary = typed.normalized(QString::NormalizationForm_C);
            if (ordinary == typed) continue;
            ++compatibility;
            SCOPED_TRACE(typed.toStdString() + " " + lokvar::FormatCode(codes[0]));
            ASSERT_TRUE(glyphs.contains(codes[0]));
            const std::optional<Code> ordinaryCode = lokvar::TypedCode(ordinary.toStdU32String().front());
            if (!ordinaryCode) continue;  // 凞 and 蘒 have no ordinary kanji that code page 932 holds
            EXPECT_NE(glyphs.at(codes[0]), glyphs.at(*ordinaryCode))
                << "drawn as the ordinary " << ordinary.toStdString();
        }
    }
    EXPECT_EQ(compatibility, 22);
    for (const char* name : {"髙", "﨑", "德", "靑", "淸", "增", "郞", "緖", "寬", "鄕", "桒"}) {
        const std::optional<Code> code = lokvar::TypedCode(QString::fromUtf8(name).toStdU32String().front());
        ASSERT_TRUE(code) << name;
        EXPECT_TRUE(glyphs.contains(*code)) << name;
    }
    // Those, and the 3 that KanjiVG has as they are (丨 匀 黑).
    EXPECT_EQ(drawn, 22 + 11 + 3);
}

// The committed kanji against the drawings: stroke for stroke in the order
// of writing, inside the kanji box.
TEST_F(BundledFont, EveryKanjiIsItsDrawingStrokeForStroke) {
    if (!HaveKanjiVG()) return;
    const std::map<Code, std::vector<lokvar::GridStroke>> decoded = Decoded(ByCode());
    // Strokes KanjiVG draws against the direction of writing start at the drawing's end.
    const auto reversed = lokvar::fontgen::ReversedKanjiStrokes(ReadFile(LOKVAR_FONT_SOURCE));
    int checked = 0;
    for (const lokvar::fontgen::KanjiCode& kanji : lokvar::fontgen::KanjiCodes()) {
        if (kanji.typed != kanji.drawing) continue;  // a variant form, drawn in the glyph source
        const std::string svg = ReadFile(lokvar::fontgen::KanjiFile(LOKVAR_KANJIVG, kanji.drawing).c_str(), false);
        if (svg.empty()) continue;
        const std::vector<fontconv::Polyline> drawing =
            fontconv::PlaceOnGrid(fontconv::ReadKanjiVG(svg, fontconv::kKanjiTolerance));
        SCOPED_TRACE(lokvar::FormatCode(kanji.code));
        ASSERT_TRUE(decoded.contains(kanji.code));
        const std::vector<lokvar::GridStroke>& strokes = decoded.at(kanji.code);
        ASSERT_EQ(strokes.size(), drawing.size());
        for (std::size_t s = 0; s < strokes.size(); ++s) {
            for (const lokvar::GridPoint p : strokes[s]) {
                ASSERT_TRUE(p.x >= 2 && p.x <= 27 && p.y >= 3 && p.y <= 28) << p.x << "," << p.y;
            }
            const bool turned = reversed.contains(kanji.code) && std::ranges::count(reversed.at(kanji.code), s + 1) > 0;
            const fontconv::Point from = turned ? drawing[s].back() : drawing[s].front();
            ASSERT_LE(std::hypot(strokes[s][0].x - from.x, strokes[s][0].y - from.y), 2.5) << "stroke " << s + 1;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 6349 + 3);
}

// The plain hiragana are KanjiVG's too, stroke by stroke in the order of
// writing.
TEST_F(BundledFont, EveryHiraganaIsItsDrawingStrokeForStroke) {
    if (!HaveKanjiVG()) return;
    const std::map<Code, std::vector<lokvar::GridStroke>> decoded = Decoded(ByCode());
    const std::vector<lokvar::fontgen::KanjiCode> kana = lokvar::fontgen::KanaCodes();
    EXPECT_EQ(kana.size(), 83u - 25u - 10u) << "row 4 less its voiced and small kana";
    for (const lokvar::fontgen::KanjiCode& k : kana) {
        const std::string svg = ReadFile(lokvar::fontgen::KanjiFile(LOKVAR_KANJIVG, k.drawing).c_str());
        const std::vector<fontconv::Polyline> drawing =
            fontconv::PlaceOnGrid(fontconv::ReadKanjiVG(svg, fontconv::kKanjiTolerance));
        SCOPED_TRACE(lokvar::FormatCode(k.code));
        ASSERT_TRUE(decoded.contains(k.code));
        const std::vector<lokvar::GridStroke>& strokes = decoded.at(k.code);
        ASSERT_EQ(strokes.size(), drawing.size());
        for (std::size_t s = 0; s < strokes.size(); ++s) {
            const fontconv::Point from = drawing[s].front();
            EXPECT_LE(std::hypot(strokes[s][0].x - from.x, strokes[s][0].y - from.y), 2.0) << "stroke " << s + 1;
        }
    }
}

// How far the fitted kanji lie from KanjiVG's centrelines, in grid units
// (fontconv::MeasureDeviation per glyph), whether snapping put strokes
// that lie apart onto one grid line, and what the fit does wrong beside a
// Gothic face (fontconv::MeasureFaults): the brush's hand once left most
// boxes leaning or poking, over a hundred pairs of strokes touching and a
// dozen strokes shrunk to ticks.
TEST(KanjiFit, StaysCloseToTheDrawingsInAnUprightHand) {
    if (!HaveKanjiVG()) return;
    const lokvar::fontgen::KanjiSet set = lokvar::fontgen::ConvertKanji(LOKVAR_KANJIVG, true);
    ASSERT_EQ(set.deviation.size(), 6349u + 3u);
    std::vector<double> means;
    for (const auto& [code, d] : set.deviation) means.push_back(d.mean);
    std::sort(means.begin(), means.end());
    double sum = 0;
    for (const double m : means) sum += m;
    EXPECT_LE(sum / static_cast<double>(means.size()), 0.35);
    EXPECT_LE(means[means.size() * 99 / 100], 0.45) << "99th percentile";
    EXPECT_LE(means.back(), 0.6) << "the worst glyph";
    std::size_t merged = 0;
    for (const auto& [code, n] : set.merged) merged += n;
    EXPECT_EQ(merged, 0u);

    fontconv::FitFaults total;
    for (const auto& [code, f] : set.faults) total += f;
    EXPECT_GT(total.boxes, 4000u);
    EXPECT_LT(total.leaning, total.boxes / 20) << "boxes with a leaning or poking left side";
    EXPECT_LT(total.rightLeaning, total.boxes / 20);
    EXPECT_LE(total.joinedLines, 10u);
    EXPECT_LE(total.contacts + total.runIns, 5u);
    EXPECT_EQ(total.stubs, 0u);
    EXPECT_EQ(total.overlaps, 0u);

    // The upright hand by lokvar::fontconv::MeasureUpright: stretches drawn
    // within 10 degrees of an axis lie on it, and horizontals the drawing
    // keeps apart are not joined on one row.
    lokvar::fontconv::Upright upright;
    for (const auto& [code, u] : set.upright) upright += u;
    EXPECT_GT(upright.vertical, 20000u);
    EXPECT_GT(upright.horizontal, 30000u);
    EXPECT_GE(1000 * upright.exactVertical, 985 * upright.vertical);
    EXPECT_GE(1000 * upright.exactHorizontal, 995 * upright.horizontal);
    EXPECT_LE(upright.joined, 1u) << "one pair is left, in 撲";
}

// The measure of the upright hand on small fits whose answer is plain.
TEST(KanjiFit, MeasuresUprightStretchesAndJoinedHorizontals) {
    using lokvar::fontconv::MeasureUpright;
    using P = lokvar::Point;
    using G = lokvar::GridPoint;
    struct Case {
        const char* what;
        std::vector<fontconv::Polyline> drawn;
        std::vector<lokvar::GridStroke> fitted;
        std::size_t vertical, exactVertical, horizontal, exactHorizontal, joined;
    };
    const std::vector<Case> cases = {
        {"a vertical drawn 5 degrees off, fitted upright", {{P{10, 25}, P{11, 10}}}, {{G{10, 25}, G{10, 10}}}, 1, 1, 0,
         0, 0},
        {"a vertical left leaning", {{P{10, 25}, P{11, 10}}}, {{G{10, 25}, G{11, 10}}}, 1, 0, 0, 0, 0},
        {"a slope of 20 degrees is neither", {{P{5, 5}, P{15, 8.6}}}, {{G{5, 5}, G{15, 9}}}, 0, 0, 0, 0, 0},
        {"a stroke shorter than 2 units is neither", {{P{5, 5}, P{6.5, 5}}}, {{G{5, 5}, G{6, 5}}}, 0, 0, 0, 0, 0},
        {"a turn: horizontal then vertical, the corner a unit off",
         {{P{5, 20}, P{15.6, 20.3}, P{15.4, 8}}},
         {{G{5, 20}, G{16, 20}, G{16, 8}}},
         1, 1, 1, 1, 0},
        {"a horizontal with a step in its middle",
         {{P{5, 20}, P{20, 20.4}}},
         {{G{5, 20}, G{12, 20}, G{12, 21}, G{20, 21}}},
         0, 0, 1, 0, 0},
        {"two horizontals a unit apart put on one row", {{P{5, 20.4}, P{20, 20.4}}, {P{6, 19.4}, P{19, 19.4}}},
         {{G{5, 20}, G{20, 20}}, {G{6, 20}, G{19, 20}}}, 0, 0, 2, 2, 1},
        {"two horizontals end to end, a unit apart where they meet", {{P{5, 20}, P{12, 20}}, {P{13, 21}, P{20, 21}}},
         {{G{5, 20}, G{12, 20}}, {G{13, 20}, G{20, 20}}}, 0, 0, 2, 2, 1},
        {"two horizontals end to end that the drawing joins too", {{P{5, 20}, P{12, 20.2}}, {P{13, 20.4}, P{20, 21}}},
         {{G{5, 20}, G{12, 20}}, {G{13, 20}, G{20, 21}}}, 0, 0, 2, 1, 0},
        {"two horizontals on rows of their own", {{P{5, 20.4}, P{20, 20.4}}, {P{6, 19.4}, P{19, 19.4}}},
         {{G{5, 21}, G{20, 21}}, {G{6, 19}, G{19, 19}}}, 0, 0, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const lokvar::fontconv::Upright u = MeasureUpright(c.drawn, c.fitted);
        EXPECT_EQ(u.vertical, c.vertical);
        EXPECT_EQ(u.exactVertical, c.exactVertical);
        EXPECT_EQ(u.horizontal, c.horizontal);
        EXPECT_EQ(u.exactHorizontal, c.exactHorizontal);
        EXPECT_EQ(u.joined, c.joined);
    }
    EXPECT_THROW(MeasureUpright(cases[0].drawn, {}), std::invalid_argument);
}

}  // namespace
