// Stroke fonts to and from the single-line font formats of other tools:
// SVG 1.1 fonts one way and the other, Hershey .jhf files and folders of
// KanjiVG-style SVG files into our format.
#pragma once

#include "fontconv.h"
#include "render.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::fontconv {

// ---------------------------------------------------------------------------
// Characters and codes

// The code the lookup gets when `c` is typed: nothing when code page 932
// cannot hold `c` or the conversion gives it no code.
std::optional<Code> TypedCode(char32_t c);

// The character that is typed as `code`, the conversion run backwards (JIS
// to Shift_JIS to Unicode); nothing when no character types as `code`.
std::optional<char32_t> CharacterOf(Code code);

// "U+4E00 一", for messages.
std::string DescribeCharacter(char32_t c);

// ---------------------------------------------------------------------------
// Reading input

// Bad input. what() says what is wrong (English); line() is the line of the
// input it was found on, 0 when no line helps.
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string& what, int line = 0) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// No font of these formats comes near this; a bigger file is a mistake and
// is refused before it is read.
inline constexpr std::uint64_t kMaxInputBytes = 64u << 20;

// The whole file. Throws InputError for a file that cannot be read, a
// folder, or one over kMaxInputBytes.
std::string ReadInputFile(const std::string& path);

// ---------------------------------------------------------------------------
// Our stroke fonts

// What the lookup can reach of a stroke font file: the first record of each
// code, and the comment lines at its top.
struct StrokeFont {
    std::vector<std::string> header;      // UTF-8, without the "*" and one space after it
    std::map<Code, std::string> strokes;  // stroke data
    std::size_t unreachable = 0;          // records the lookup never finds
};

// Throws InputError.
StrokeFont ReadStrokeFont(const std::string& path);

// The polylines stroke data draws, as the window draws them: a move starts
// a polyline, each line extends it, a move without lines draws nothing.
std::vector<GridStroke> PolylinesOf(std::string_view strokes);

// A complete font file (code page 932, CR LF): the header as comment lines,
// then one record per code in code order. Polylines must suit
// EncodeStrokes.
std::string WriteStrokeFont(const std::vector<std::string>& header,
                            const std::map<Code, std::vector<GridStroke>>& glyphs);

// ---------------------------------------------------------------------------
// SVG fonts out

// The SVG font's layout of the glyph grid: 32 units to a grid step, the em
// (1024 units) 32 rows tall, full-width glyphs one em wide and half-width
// ones half an em, as the window's cells at its default scale. The grid's
// columns sit in the middle of the advance, so that the side bearings are
// equal. The baseline is the bottom of "H" (grid row 0 when the font has no
// H).
struct SvgFontLayout {
    static constexpr int kUnitsPerStep = 32;
    static constexpr int kUnitsPerEm = 32 * kUnitsPerStep;
    int baseline = 0;  // grid row

    static int Advance(int widthclass) { return widthclass == 2 ? kUnitsPerEm : kUnitsPerEm / 2; }
    // Left side bearing: (advance - columns + 1) / 2 steps.
    static int Bearing(int widthclass) { return widthclass == 2 ? 3 * kUnitsPerStep / 2 : kUnitsPerStep; }
    int X(int gridX, int widthclass) const { return gridX * kUnitsPerStep + Bearing(widthclass); }
    int Y(int gridY) const { return (gridY - baseline) * kUnitsPerStep; }
};

// A glyph of an exported font: its strokes in font units, y up.
struct SvgFontGlyph {
    Code code;
    char32_t character;
    struct Point {
        int x;
        int y;
    };
    std::vector<std::vector<Point>> strokes;
};

struct SvgFontExport {
    SvgFontLayout layout;
    std::vector<SvgFontGlyph> glyphs;   // in code order
    std::vector<Code> withoutCharacter;  // codes no character types as, left out
    std::string svg;
};

// The font as an SVG 1.1 font of open polylines; `source` names it in the
// metadata and, without its folder and extension, gives the family name.
SvgFontExport ExportSvgFont(const StrokeFont& font, const std::string& source);

// ---------------------------------------------------------------------------
// Other fonts in

struct SourceGlyph {
    std::u32string text;  // the characters the glyph stands for
    int line = 0;         // where the glyph was found
    double advance = 0;   // the advance box runs from x = 0 to here
    // Each polyline draws; one of a single point draws a dot. Y grows upward.
    std::vector<Polyline> strokes;
};

// A font of another tool, as read.
struct SourceFont {
    std::vector<std::string> notes;  // its licence or metadata, UTF-8 lines
    // The em box: from `descent` below the baseline to `ascent` above it.
    double ascent = 0;
    double descent = 0;
    std::vector<SourceGlyph> glyphs;
};

// An SVG 1.1 font: the first <font> of the document. Throws InputError.
SourceFont ReadSvgFont(std::string_view xml);

// A Hershey .jhf file, its glyphs standing for the characters 32 to 126 in
// file order (as the Latin fonts lay them out). Throws InputError.
SourceFont ReadHersheyFont(std::string_view text);

// The use notice that goes with every Hershey font.
extern const char kHersheyNotice[];

// A font ready to be written: grid glyphs by code, its source's notes, and
// what was left out.
struct ImportedFont {
    std::map<Code, std::vector<GridStroke>> glyphs;
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
};

// Gives each glyph the code its character is typed as and fits it into its
// cell. All glyphs share one vertical scale, which puts the em box onto the
// 32 grid rows, the bottom of the descent on row 0; should ink then reach
// row 0 (below the window's picture) or beyond row 31, the font moves as
// little as it takes, and is scaled to rows 1 to 31 if it is taller. The
// horizontal scale is the same, unless a width class's glyphs need a
// narrower one to stay within their columns, with each glyph's advance
// centred in its cell. Glyphs whose character code page 932 cannot hold,
// glyphs for more than one character or none, and later glyphs for a code
// already taken are left out with a warning.
ImportedFont FitSourceFont(const SourceFont& font);

}  // namespace lokvar::fontconv
