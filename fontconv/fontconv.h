// Font conversion: drawings from elsewhere turned into glyphs of the stroke
// font. SVG path data is read and its curves flattened into polylines;
// KanjiVG kanji are read stroke by stroke; drawn strokes are placed on the
// glyph grid and fitted onto its points; and the fit is measured against
// the drawing. Whole fonts go both ways: our stroke fonts out as SVG fonts,
// and SVG fonts, Hershey fonts and folders of KanjiVG files in.
#pragma once

#include "code.h"
#include "polyline.h"
#include "strokes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::fontconv {

// A drawing's points and strokes, in the core's geometry.
using lokvar::Point;
using lokvar::Polyline;

// ---------------------------------------------------------------------------
// SVG path data

// Path data that breaks the grammar; the message tells what was expected.
class PathError : public std::runtime_error {
public:
    PathError(const std::string& what, std::size_t offset);
    // Where reading stopped: bytes from the start of the path data.
    std::size_t offset() const { return offset_; }

private:
    std::size_t offset_;
};

enum class SegmentKind { Line, Quadratic, Cubic, Arc };

// One drawing command in absolute coordinates, from where the one before it
// ended to `end`.
struct PathSegment {
    SegmentKind kind = SegmentKind::Line;
    Point c1;  // the control point of a quadratic curve, the first of a cubic
    Point c2;  // the second control point of a cubic curve
    Point end;
    // Arcs: the radii as written, the x-axis rotation in degrees, the flags.
    double rx = 0;
    double ry = 0;
    double rotation = 0;
    bool largeArc = false;
    bool sweep = false;
};

struct Subpath {
    Point start;
    std::vector<PathSegment> segments;
    bool closed = false;  // ended by Z, whose line back to the start is the last segment
};

// Reads the whole grammar: absolute and relative M L H V C S Q T A Z,
// repeated argument sets without repeating the letter (pairs after a move
// are lines), numbers such as "-1.5.5e-3" that run into each other, arc
// flags without separators. S and T mirror the previous curve's control
// point. Empty data is an empty path. Throws PathError, also for a number or
// coordinate beyond the range of double, and std::length_error once the
// subpaths and segments together outnumber `maxPoints` (each of them makes
// a point when flattened, so the path would make more than that).
std::vector<Subpath> ParsePath(std::string_view data, std::size_t maxPoints = SIZE_MAX);

// One polyline per subpath, without repeated points: lines as they are,
// curves cut so that no point of the curve lies farther than `tolerance`
// from the polyline (at most 1024 pieces per curve). Arcs follow SVG:
// negative radii count as positive, a zero radius makes a line, radii too
// small to reach the end point are scaled up until they do. Throws
// std::invalid_argument unless the tolerance is positive, and
// std::length_error, before making them, when the polylines would take more
// than `maxPoints` points: each subpath's start, each segment's end and each
// point a curve is cut at, counted before repeated points are dropped.
std::vector<Polyline> FlattenPath(std::span<const Subpath> path, double tolerance,
                                  std::size_t maxPoints = SIZE_MAX);

// ParsePath, then FlattenPath.
std::vector<Polyline> FlattenPath(std::string_view data, double tolerance, std::size_t maxPoints = SIZE_MAX);

// ---------------------------------------------------------------------------
// KanjiVG drawings

// A drawing that is not a KanjiVG kanji; the message names the stroke.
class KanjiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The strokes of a KanjiVG file (SVG on a 109 x 109 box, y downward): one
// polyline per <path> element, in document order, which is the order of
// writing; curves flattened within `tolerance`. Throws KanjiError for XML
// that does not read, nests deeper than kMaxXmlDepth or declares entities;
// a path whose data does not read, is empty or has more than one subpath;
// and a drawing of more than kMaxDrawingStrokes strokes, kMaxDrawingCorners
// corners or kMaxGlyphPoints points.
std::vector<Polyline> ReadKanjiVG(std::string_view svg, double tolerance);

// What a KanjiVG-style drawing may hold. The fitter's time grows steeply
// with the strokes and with the corners they turn (the points that stay
// when each stroke is simplified to within a unit of the 109-unit box):
// at these limits a drawing fits in a fraction of a second, where one of
// 800 parallel strokes took minutes. KanjiVG's own drawings have at most
// 30 strokes, 80 corners and 564 points.
inline constexpr std::size_t kMaxDrawingStrokes = 64;
inline constexpr std::size_t kMaxDrawingCorners = 256;

// How finely KanjiVG curves are flattened, in drawing units: far below a grid
// step (about 3.6 units). The bundled font's kanji are made with it.
inline constexpr double kKanjiTolerance = 0.05;

// ---------------------------------------------------------------------------
// Fitting strokes onto the glyph grid

// The part of the grid a kanji uses, corners included.
struct GridBox {
    int left = 2;
    int bottom = 3;
    int right = 27;
    int top = 28;
};

struct FitOptions {
    // The square of the drawing (y downward) that lands on the box. KanjiVG
    // kanji keep their strokes' centrelines within about 9-100 of 109.
    Point sourceMin{9, 9};
    Point sourceMax{100, 100};
    GridBox box;
    // How far, in grid units, the simplified stroke may stray from the
    // drawn one before a point is kept.
    double simplify = 0.35;
    // A bend shorter than `shortEnd` at either end of a stroke goes when
    // the rest stays within `trimmed` of the drawn stroke.
    double shortEnd = 2;
    double trimmed = 0.5;
    // A bend at either end turning back by more than 60 degrees and shorter
    // than this is cut off.
    double curl = 0.9;
    // The upright hand of a Gothic face. Nearly straight stretches of a
    // stroke (within `bulge` of their chord) that run along an axis, no
    // more than `straighten` degrees off it end to end and within a band
    // `band` grid units wide across it, become exactly horizontal or
    // vertical, and so do those that snapping leaves one step off an axis
    // they are drawn within `straighten` of. Strokes drawn at a greater
    // angle keep it, as the rising stroke of 厶 and the flat 丿 of 壬 must,
    // though they are only a little steeper. The sides of a box, straight
    // stroke parts that run from a horizontal at the top down to another at
    // the foot, stand upright when they lean no more than `frame` degrees,
    // as a brush's 口 does.
    double straighten = 10;
    double band = 2.5;
    double bulge = 0.6;
    double frame = 25;
    // A stroke drawn `stub` long or longer does not shrink to a single
    // step along a row or column.
    double stub = 1.5;
    // A horizontal and a vertical that end within `corner` of each other
    // and nearly meet in the drawing close the corner, both ending where
    // their lines cross as the corners of a Gothic box do, where the brush
    // ran the vertical down past the bottom of a box by no more than
    // `corner`, or one of them past the other by no more than `overhang`.
    double corner = 2.2;
    double overhang = 1.2;
    // A horizontal or vertical end that the drawing runs past a line across
    // it by no more than `touch`, or stops short of it by no more than
    // `touch` and `simplify`, ends exactly on that line.
    double touch = 0.75;
    // A stroke whose last stretch falls to the left (丿) stops at a stroke
    // the drawing takes it through no more than `sweep` before its end.
    double sweep = 2.5;
    // Strokes at least `contact` apart in the drawing keep `clear` apart,
    // far enough for a pen to draw them apart; those closer that do not
    // meet in the drawing do not cross or overlap: an end that would run
    // through another stroke stops at it.
    double contact = 1;
    double clear = 0.5;
    // Horizontal or vertical stretches of strokes whose sources lie at
    // least `apart` apart are not left on one grid line, nor end to end on
    // it, where a neighbouring line is free, nor those at least `spread`
    // apart on neighbouring lines where they can stand two apart.
    double apart = 0.3;
    double spread = 1.5;
    // How far, in grid units, parting strokes may move a point of a stroke
    // from where the drawing has it.
    double reach = 1.5;
};

// The drawing's strokes in grid coordinates (y upward, not yet snapped):
// the square of the options mapped onto the box, and a drawing that would
// still reach beyond the box shrunk about its centre until it fits.
std::vector<Polyline> PlaceOnGrid(std::span<const Polyline> drawing, const FitOptions& options = {});

// One grid polyline per placed stroke, in the same order, inside the box,
// of two points at least and without a point repeated in a row: a stroke
// too short to survive snapping becomes a line one grid step long, in the
// direction it was drawn (a diagonal step at least for one drawn `stub`
// long). The strokes are then fitted to each other as the options tell.
// Throws std::invalid_argument for a stroke without points.
std::vector<GridStroke> FitStrokes(std::span<const Polyline> placed, const FitOptions& options = {});

// How far fitted strokes lie from the placed strokes they were made from,
// in grid units, stroke against its own source: points every 0.2 along the
// source stroke measured to the fitted one, and points every 0.2 along the
// fitted stroke measured to the source one.
struct Deviation {
    double mean = 0;   // over all those points
    double worst = 0;  // the farthest of them
};
Deviation MeasureDeviation(std::span<const Polyline> placed, std::span<const GridStroke> fitted);

// Pairs of horizontal (or vertical) stretches of two fitted strokes that
// share a length of one grid line although their sources lie `apart` or
// more apart across that line: the sources' points nearest to the middle of
// the shared length, compared across the line.
std::size_t CountMergedLines(std::span<const Polyline> placed, std::span<const GridStroke> fitted,
                             double apart = 0.5);

// What a fit does wrong beside a Gothic face, found by comparing it with
// the placed drawing it was made from.
struct FitFaults {
    // Boxes of the drawing (口, the frame of 日 ...): a stroke down the left
    // side, a later one along the top that turns down the right side, and a
    // later one along the bottom from the left side to the right one, which
    // the left side reaches or passes by at most 3 units.
    std::size_t boxes = 0;
    std::size_t leftLeaning = 0;   // the fitted left side's points are not on one column
    std::size_t rightLeaning = 0;  // nor those of the turned part of the top stroke
    std::size_t poking = 0;        // the fitted left side reaches a row or more below the bottom
    std::size_t leaning = 0;       // boxes with a leaning or poking left side
    // Pairs of horizontal (or vertical) stretches of two strokes that lie
    // on one grid line end to end, touching or a single step apart, so
    // that they read as one line, although their drawings lie 0.5 or more
    // apart across it where they meet: 木's and 甘's horizontals in 柑.
    std::size_t joinedLines = 0;
    // Pairs of strokes that touch, cross or come closer than half a unit
    // (where a pen joins them) in the fit although their drawings lie at
    // least 1 unit apart, and those of them where one stroke falls to the
    // left (丿: down and to the left, 15 degrees or more off the vertical).
    std::size_t contacts = 0;
    std::size_t fallingContacts = 0;
    // Pairs of strokes that cross in the fit although in the drawing one
    // stops short of the other, less than 1 unit away: 亻's 丿 running
    // through the 口 beside it.
    std::size_t runIns = 0;
    // Strokes fitted as a single step along a row or column although drawn
    // 1.5 units long or longer: they read as a tick, not as the stroke.
    std::size_t stubs = 0;
    // Pairs of strokes that share a length of one grid step or more
    // although drawn half a unit apart or more.
    std::size_t overlaps = 0;

    // The counts of many glyphs together.
    FitFaults& operator+=(const FitFaults& o) {
        boxes += o.boxes, leftLeaning += o.leftLeaning, rightLeaning += o.rightLeaning, poking += o.poking;
        leaning += o.leaning, joinedLines += o.joinedLines, contacts += o.contacts;
        fallingContacts += o.fallingContacts, runIns += o.runIns, stubs += o.stubs, overlaps += o.overlaps;
        return *this;
    }
};
// Throws std::invalid_argument unless there is one fitted stroke per
// placed one, none of them empty.
FitFaults MeasureFaults(std::span<const Polyline> placed, std::span<const GridStroke> fitted);


// ---------------------------------------------------------------------------
// Characters and codes

// The core's TypedCode and CharacterOfCode (code.h) convert between them.

// "U+4E00 一", for messages.
std::string DescribeCharacter(char32_t c);

// The characters that stand for the same glyph as `c` (the one typed as a
// code) in the text of other programs: where other Shift_JIS converters
// and input methods give a character another code point than code page 932
// does (U+301C 〜 for U+FF5E ～, U+2212 − for U+FF0D －, ...), or where JIS
// X 0201 Roman's yen sign and overline stand for the full-width ones. An
// exported font draws each of them with the glyph, and an imported one
// takes a glyph drawn for one of them when there is none for `c`.
std::u32string OtherCharactersFor(char32_t c);

// The character typed as a code whose glyph `c` stands for; `c` itself when
// it is typed as a code or none stands for it.
char32_t TypedCharacterFor(char32_t c);

// ---------------------------------------------------------------------------
// Reading input

// Bad input. what() says what is wrong (English); line() is the line of the
// input it was found on, 0 when no line helps; file() the file within a
// folder given as the input, empty for the input itself.
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string& what, int line = 0, std::string file = {})
        : std::runtime_error(what), line_(line), file_(std::move(file)) {}
    int line() const { return line_; }
    const std::string& file() const { return file_; }

private:
    int line_;
    std::string file_;
};

// No font of these formats comes near this; a bigger file is a mistake and
// is refused before it is read (ReadWholeFile's limit).
inline constexpr std::uint64_t kMaxInputBytes = 64u << 20;

// Limits on what a file within kMaxInputBytes can make the readers build,
// so that a hostile file is refused quickly instead of taking minutes or
// gigabytes. Real fonts stay far below them. Each is named in the message
// of the InputError (or KanjiError) that refuses a file beyond it.
//
// Elements inside one another in an SVG document: fonts need five or six.
inline constexpr int kMaxXmlDepth = 256;
// Points of one glyph or drawing once flattened (as FlattenPath counts
// them): a real glyph has hundreds at most.
inline constexpr std::size_t kMaxGlyphPoints = 20000;
// Points of all glyphs of a font together.
inline constexpr std::size_t kMaxFontPoints = 4000000;
// Glyphs of one font: no font format holds more.
inline constexpr std::size_t kMaxGlyphs = 65535;
// ---------------------------------------------------------------------------
// Our stroke fonts

// What the lookup can reach of a stroke font file: the first record of each
// code, and the comment lines at its top.
struct StrokeFont {
    std::vector<std::string> header;      // UTF-8, without the "*" and one space after it
    std::map<Code, std::string> strokes;  // stroke data
    std::size_t unreachable = 0;          // records the lookup never finds
};

// Throws FileError when the file cannot be read (files.h).
StrokeFont ReadStrokeFont(const std::string& path);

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

// An SVG 1.1 font: the first <font> of the document. Throws InputError,
// also for a document beyond kMaxXmlDepth, kMaxGlyphs, kMaxGlyphPoints or
// kMaxFontPoints, and for one whose DTD declares entities: fonts need none,
// and a few small ones used many times expand into gigabytes.
SourceFont ReadSvgFont(std::string_view xml);

// Which characters the glyphs of a .jhf file stand for, where the file
// order does not tell: a glyph line's number in the file (the first line is
// 1) with a character it draws. A line may draw several characters; a
// character is drawn by one line.
struct HersheyMapEntry {
    int glyphLine = 0;
    char32_t character = 0;
    int mapLine = 0;  // where the map file gives it
};
using HersheyMap = std::vector<HersheyMapEntry>;

// A map file: UTF-8 lines "LINE CHARACTER", the character written as
// itself or as U+ and four to six hexadecimal digits (U+0020 for a space);
// empty lines and lines starting with "#" are skipped. Throws InputError
// naming the map's line.
HersheyMap ReadHersheyMap(std::string_view text);

// A Hershey .jhf file. Without a map its glyphs stand for the characters 32
// to 126 in file order, as the Latin fonts lay them out, and a file of
// other than 95 or 96 glyphs (the Latin layout, with or without a glyph
// past "~") is refused: its glyphs are laid out otherwise. With a map each
// glyph stands for the characters the map gives its line, and none for
// lines the map leaves out. Throws InputError, also for a map naming a line
// that holds no glyph and a file beyond kMaxGlyphs or kMaxFontPoints.
SourceFont ReadHersheyFont(std::string_view text, const HersheyMap* map = nullptr);

struct ImportedFont;

// A folder of KanjiVG-style SVG files, one per character, each named by its
// code point in hexadecimal ("04e00.svg"), fitted onto the grid as the
// bundled font's kanji are. A code whose character has no file takes the
// file of its character's canonical equivalent. Throws InputError, naming
// the file at fault, and FileError for a file that cannot be read.
ImportedFont ImportKanjiVgFolder(const std::string& path);

// A font ready to be written: grid glyphs by code, its source's notes, and
// what was left out.
struct ImportedFont {
    std::map<Code, std::vector<GridStroke>> glyphs;
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
};

// Gives each glyph the code its character is typed as and fits it into its
// cell by its ink. All glyphs share one vertical scale, which puts the em
// box onto the 32 grid rows, the bottom of the descent on row 0; should ink
// then reach row 0 (below the window's picture) or beyond row 31, the font
// moves as little as it takes, and is scaled to rows 1 to 31 if it is
// taller. Each glyph keeps its proportions, the same scale across, unless
// its ink is wider than its cell: then that glyph alone is narrowed to the
// cell's width. Each glyph's advance is centred in its cell, and the glyph
// moved across as little as it takes to keep its ink inside.
//
// Strokes reaching farther outside the rest of the font than the font is
// tall (beyond the em box and the middle glyph's ink, or beyond the glyph's
// advance across) are taken for strays: they are left out, named in a
// warning, and count for nothing in the scale. Glyphs whose character code
// page 932 cannot hold, glyphs for more than one character or none, and
// later glyphs for a code already taken are left out with a warning. Long
// lists in warnings name the first few and count the rest.
ImportedFont FitSourceFont(const SourceFont& font);

}  // namespace lokvar::fontconv
