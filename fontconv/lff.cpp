/*
 * Reads LFF stroke fonts and writes a StrokeFont out as one. Parse turns the text into a RawFont
 * of strokes and unresolved references, and a Resolver then replaces the references with the
 * strokes they name. From there the paths part: a font whose header records a grid goes through
 * OnGrid, which restores its whole-number points, while others go through ToSource and are fitted
 * by FitSourceFont. ExportLffFont writes that grid record, so its header, scale and baseline have
 * to stay in step with ReadHeaderLine and OnGrid. Errors carry the input line they were found on.
 */
#include "lff.h"
#include "listing.h"

#include "numbers.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <map>
#include <optional>

namespace lokvar::fontconv {
namespace {

// The two codes under which the export looks for a capital H, whose rows give the height of the
// capitals.
constexpr Code kCapitalH = 0x0048;
constexpr Code kWideCapitalH = 0x2348;

// Lokvar Gothic's capitals stand on row 6 and are 21 rows tall: a font from
// elsewhere is set to match them.
constexpr int kOurBaselineRow = 6;
constexpr int kOurCapRows = 21;

// LibreCAD's own defaults, for a header that leaves them out.
constexpr double kDefaultLetterSpacing = 3;
constexpr double kDefaultWordSpacing = 6.75;

// Beyond any drawing: keeps the arc arithmetic finite.
constexpr double kMaxCoordinate = 1e6;
// An arc is cut into no more pieces than a curve of an SVG path.
constexpr int kMaxArcPieces = 1024;

// Written by ExportLffFont and recognised by ReadHeaderLine; both have to use the same key, or
// exported fonts would be fitted anew instead of restored.
constexpr char kGridKey[] = "Lokvar-Grid";

// The grid an exported font records: where its capitals stand, which gives
// the size of a grid step in LFF units.
struct Grid {
    int capRows = kOurCapRows;
    int baselineRow = kOurBaselineRow;
    // LFF units in one grid step. The export multiplies by it and OnGrid divides by it, so both
    // need the same capRows.
    double Unit() const { return kLffCapHeight / capRows; }
};

// Kept by character rather than by index, because a glyph may refer to one that comes later in the
// file; the line is that of the reference, for messages.
struct Reference {
    char32_t target;
    int line;
};

// A line of a glyph: a stroke, or another glyph's strokes.
struct GlyphLine {
    // Holds one or the other: with a reference set, the stroke is empty.
    Polyline stroke;
    std::optional<Reference> reference;
};

struct RawGlyph {
    char32_t character = 0;
    int line = 0;
    std::vector<GlyphLine> lines;
};

struct RawFont {
    std::vector<std::string> notes;
    double letterSpacing = kDefaultLetterSpacing;
    double wordSpacing = kDefaultWordSpacing;
    // Empty unless the header records a grid; ImportLffFont chooses its path by this.
    std::optional<Grid> grid;
    std::vector<RawGlyph> glyphs;
};

// The carriage return is among the trimmed characters, so files with either line ending read
// alike. Text of nothing but blanks gives an empty view.
std::string_view Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

InputError ErrorAt(int line, const std::string& what) { return InputError(what, line); }

// The whole of the trimmed text has to be one number: "12x" and an empty field are refused. `what`
// names the field in the message.
double NumberAt(std::string_view text, int line, const char* what) {
    text = Trimmed(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw ErrorAt(line, std::string(what) + " \"" + std::string(text) + "\" is not a number");
    }
    // from_chars also reads "inf" and "nan", which have to be stopped here, before they reach the
    // arc arithmetic.
    if (!std::isfinite(value) || std::abs(value) > kMaxCoordinate) {
        throw ErrorAt(line, std::string(what) + " \"" + std::string(text) + "\" is beyond ±1000000");
    }
    return value;
}

// Takes one to six hexadecimal digits and nothing else: "0x41" fails because reading stops at the
// "x". Surrogates and values past 10FFFF give nullopt, and the caller words the error.
std::optional<char32_t> CodePoint(std::string_view hex) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (ec != std::errc() || end != hex.data() + hex.size() || hex.empty() || hex.size() > 6) return std::nullopt;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// Counts the points a font makes against the limits, as it is read.
class PointBudget {
public:
    // Keeps nothing: the caller passes the glyph's total so far, including the points about to be
    // added.
    void Glyph(std::size_t points, int line) {
        if (points > kMaxGlyphPoints) {
            throw ErrorAt(line, "the glyph makes more than " + std::to_string(kMaxGlyphPoints) + " points");
        }
    }
    // Unlike Glyph, this adds up: pass only the points that are new, or they count twice.
    void Font(std::size_t points, int line) {
        font_ += points;
        if (font_ > kMaxFontPoints) {
            throw ErrorAt(line, "the font makes more than " + std::to_string(kMaxFontPoints) + " points");
        }
    }

private:
    std::size_t font_ = 0;
};

// The arc of bulge `bulge` from `from` to `to`, without its start, ending
// exactly on `to`.
void AppendArc(Polyline& line, Point from, Point to, double bulge, std::size_t pointsBefore, int lineNumber,
               PointBudget& budget) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double chord = std::hypot(dx, dy);
    // A bulge is the tangent of a quarter of the arc's angle, positive for counter-clockwise. A
    // bulge of 1 gives half a turn: from (0,0) to (2,0) the radius is 1 and the arc passes through
    // (1,-1).
    const double angle = 4 * std::atan(bulge);  // signed, within (-2 pi, 2 pi)
    int pieces = 1;
    if (chord > 0 && std::abs(bulge) > 1e-12) {
        const double radius = chord / (2 * std::sin(std::abs(angle) / 2));
        // A piece spanning the angle `step` strays from the arc by radius * (1 - cos(step / 2)),
        // which is set equal to the tolerance here. A radius above the tolerance keeps the
        // argument of acos between 0 and 1; a smaller arc stays a single straight piece.
        if (radius > kLffTolerance) {
            const double step = 2 * std::acos(1 - kLffTolerance / radius);
            pieces = static_cast<int>(std::clamp(std::ceil(std::abs(angle) / step), 1.0, double{kMaxArcPieces}));
        }
    }
    // Checked before the points are made, so a refused arc costs nothing.
    budget.Glyph(pointsBefore + static_cast<std::size_t>(pieces), lineNumber);
    if (pieces > 1) {
        // The centre lies to the left of the chord for a counter-clockwise
        // arc of less than half a turn.
        const double offset = (1 - bulge * bulge) / (4 * bulge);
        const Point centre{(from.x + to.x) / 2 - dy * offset, (from.y + to.y) / 2 + dx * offset};
        const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
        const double start = std::atan2(from.y - centre.y, from.x - centre.x);
        // Starts at 1 because the line already ends on `from`, and stops short of `to`.
        for (int i = 1; i < pieces; ++i) {
            const double a = start + angle * i / pieces;
            line.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
        }
    }
    // The given point is added rather than a computed one, so rounding cannot open a gap before
    // the next segment.
    line.push_back(to);
}

// "x,y;x,y,Ab;..."
Polyline ParsePolyline(std::string_view text, int lineNumber, std::size_t pointsBefore, PointBudget& budget) {
    Polyline line;
    while (!text.empty()) {
        const auto semicolon = text.find(';');
        const std::string_view vertex = text.substr(0, semicolon);
        text = semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
        // Lets a line end in a semicolon or hold doubled ones.
        if (Trimmed(vertex).empty()) continue;
        const auto comma = vertex.find(',');
        if (comma == std::string_view::npos) {
            throw ErrorAt(lineNumber, "\"" + std::string(Trimmed(vertex)) + "\" is not a point x,y");
        }
        // Some fonts leave out the comma before an arc's "A".
        auto second = vertex.find_first_of(",A", comma + 1);
        const bool bare = second != std::string_view::npos && vertex[second] == 'A';
        // With no second separator, `second` is npos and the count runs past the vertex, so substr
        // takes the rest of it as the y.
        const Point p{NumberAt(vertex.substr(0, comma), lineNumber, "the x"),
                      NumberAt(vertex.substr(comma + 1, second - comma - 1), lineNumber, "the y")};
        std::optional<double> bulge;
        if (second != std::string_view::npos) {
            // Both spellings come out the same: "1,2,A0.5" is cut after the comma and "1,2A0.5" at
            // the "A", and each leaves "A0.5".
            const std::string_view extra = Trimmed(vertex.substr(bare ? second : second + 1));
            if (!extra.starts_with('A')) {
                throw ErrorAt(lineNumber, "\"" + std::string(extra) + "\" is not an arc's bulge A<number>");
            }
            bulge = NumberAt(extra.substr(1), lineNumber, "the bulge");
        }
        // A bulge on the first point has no segment to bend.
        if (bulge && !line.empty()) {
            // The bulge stands with the point its segment ends on, so the arc runs from the last
            // point held to this one.
            AppendArc(line, line.back(), p, *bulge, pointsBefore + line.size(), lineNumber, budget);
        } else {
            budget.Glyph(pointsBefore + line.size() + 1, lineNumber);
            line.push_back(p);
        }
    }
    return line;
}

// Picks out the settings the reader needs and keeps the comment as a note. The spacing lines do
// both; the grid record returns early, so it is not carried along as a note.
void ReadHeaderLine(std::string_view comment, RawFont& font, int lineNumber) {
    const std::string_view text = Trimmed(comment);
    if (text.empty()) return;
    const auto colon = text.find(':');
    const std::string_view key = colon == std::string_view::npos ? std::string_view{} : Trimmed(text.substr(0, colon));
    const std::string_view value = colon == std::string_view::npos ? text : Trimmed(text.substr(colon + 1));
    if (key == "LetterSpacing") {
        font.letterSpacing = NumberAt(value, lineNumber, "the letter spacing");
    } else if (key == "WordSpacing") {
        font.wordSpacing = NumberAt(value, lineNumber, "the word spacing");
    } else if (key == kGridKey) {
        Grid grid;
        char tail = 0;
        // sscanf needs a terminated string, which a string_view does not promise.
        const std::string v(value);
        // The third conversion catches trailing text: it has to stay unfilled, so the result must
        // be exactly 2. Capitals of 21 rows on row 6 reach row 27, which fits the grid.
        if (std::sscanf(v.c_str(), "cap-rows=%d baseline-row=%d%c", &grid.capRows, &grid.baselineRow, &tail) != 2 ||
            grid.capRows < 1 || grid.capRows > kLastRow || grid.baselineRow < 0 ||
            grid.baselineRow + grid.capRows > kLastRow) {
            throw ErrorAt(lineNumber, "the grid \"" + v + "\" is not cap-rows=N baseline-row=N on 32 rows");
        }
        font.grid = grid;
        return;
    }
    // The trip through QString replaces bytes that are not UTF-8, so notes are valid UTF-8 from
    // here on.
    font.notes.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString());
}

// Reads line by line, with `glyph` as the state: null outside a glyph, set by a "[XXXX]" line and
// cleared by an empty one. References are only recorded here, since their targets may not have
// been read yet.
RawFont Parse(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    RawFont font;
    PointBudget budget;
    // Points into font.glyphs, which may move as it grows; it is set anew at each addition, so it
    // never outlives a move.
    RawGlyph* glyph = nullptr;
    std::size_t glyphPoints = 0;
    bool inHeader = true;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::string_view line = Trimmed(raw);
        // A comment does not end a glyph, and after the first "[" line comments are dropped.
        if (line.starts_with('#')) {
            if (inHeader) ReadHeaderLine(line.substr(1), font, lineNumber);
            continue;
        }
        if (line.empty()) {
            glyph = nullptr;
            continue;
        }
        if (line.starts_with('[')) {
            inHeader = false;
            const auto close = line.find(']');
            const std::optional<char32_t> c =
                close == std::string_view::npos ? std::nullopt : CodePoint(line.substr(1, close - 1));
            if (!c) throw ErrorAt(lineNumber, "\"" + std::string(line) + "\" does not start a glyph [XXXX]");
            if (font.glyphs.size() == kMaxGlyphs) {
                throw ErrorAt(lineNumber, "the font has more than " + std::to_string(kMaxGlyphs) + " glyphs");
            }
            glyph = &font.glyphs.emplace_back(RawGlyph{*c, lineNumber, {}});
            glyphPoints = 0;
            continue;
        }
        if (!glyph) throw ErrorAt(lineNumber, "\"" + std::string(line.substr(0, 40)) + "\" is outside a glyph");
        // A stroke starts with a number, so a leading "C" cannot be mistaken for one.
        if (line.starts_with('C')) {
            const std::optional<char32_t> target = CodePoint(Trimmed(line.substr(1)));
            if (!target) throw ErrorAt(lineNumber, "\"" + std::string(line) + "\" is not a reference CXXXX");
            glyph->lines.push_back({{}, Reference{*target, lineNumber}});
            continue;
        }
        Polyline stroke = ParsePolyline(line, lineNumber, glyphPoints, budget);
        // Covers the glyph's own strokes only; the points that references bring in are counted by
        // the Resolver.
        glyphPoints += stroke.size();
        budget.Font(stroke.size(), lineNumber);
        if (!stroke.empty()) glyph->lines.push_back({std::move(stroke), std::nullopt});
    }
    return font;
}

std::string Hex(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "%04X", static_cast<unsigned>(c));
    return name;
}

// Each glyph's strokes with its references' strokes after them.
class Resolver {
public:
    // Holds a reference to the font, which must outlive the resolver. Where a character has
    // several glyphs, emplace keeps the first, and references lead to that one.
    explicit Resolver(const RawFont& font) : font_(font), state_(font.glyphs.size(), State::Open) {
        for (std::size_t i = 0; i < font.glyphs.size(); ++i) byCharacter_.emplace(font.glyphs[i].character, i);
        // Sized once and never grown, so the references handed out by Strokes stay valid while
        // others are resolved.
        resolved_.resize(font.glyphs.size());
    }

    const std::vector<Polyline>& Strokes(std::size_t index) { return Resolve(index, 0); }

private:
    // Busy marks a glyph whose references are being followed; meeting it again means a circle.
    enum class State { Open, Busy, Done };

    // Goes depth first and keeps each result, so a glyph used by many others is worked out once.
    // Strokes come in the order of the glyph's lines, with a reference's strokes in its place.
    const std::vector<Polyline>& Resolve(std::size_t index, int depth) {
        const RawGlyph& glyph = font_.glyphs[index];
        if (state_[index] == State::Done) return resolved_[index];
        if (state_[index] == State::Busy) throw ErrorAt(glyph.line, "the glyph refers to itself");
        // Bounds the recursion for long chains that form no circle.
        if (depth > kMaxLffReferenceDepth) {
            throw ErrorAt(glyph.line, "references go deeper than " + std::to_string(kMaxLffReferenceDepth));
        }
        state_[index] = State::Busy;
        std::vector<Polyline> strokes;
        std::size_t points = 0;
        // Only copied strokes are charged to the budget, as Parse has already checked the glyph's
        // own. Chains of references that double their target would otherwise grow without limit
        // from a short file.
        const auto take = [&](const Polyline& line, int lineNumber) {
            points += line.size();
            budget_.Glyph(points, lineNumber);
            budget_.Font(line.size(), lineNumber);
            strokes.push_back(line);
        };
        for (const GlyphLine& line : glyph.lines) {
            if (!line.reference) {
                strokes.push_back(line.stroke);
                // Own points still count towards the glyph's total, so that a later reference is
                // measured against all of it.
                points += line.stroke.size();
                continue;
            }
            const Reference& ref = *line.reference;
            const auto target = byCharacter_.find(ref.target);
            if (target == byCharacter_.end()) {
                throw ErrorAt(ref.line, "C" + Hex(ref.target) + " refers to no glyph");
            }
            for (const Polyline& more : Resolve(target->second, depth + 1)) take(more, ref.line);
        }
        resolved_[index] = std::move(strokes);
        state_[index] = State::Done;
        return resolved_[index];
    }

    const RawFont& font_;
    std::map<char32_t, std::size_t> byCharacter_;  // the first glyph of each
    std::vector<State> state_;
    std::vector<std::vector<Polyline>> resolved_;
    PointBudget budget_;
};

// Four decimals, no trailing zeros, no "-0".
std::string Coordinate(double value) { return FormatFixed(value, 4); }

std::string Utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

// Text a header comment line can hold: no line breaks.
std::string OneLine(std::string note) {
    std::replace_if(
        note.begin(), note.end(), [](char c) { return BlankedInNotes(static_cast<unsigned char>(c)); }, ' ');
    return note;
}

// A font we wrote: its records back on their grid.
ImportedFont OnGrid(const RawFont& font, const Grid& grid) {
    ImportedFont out;
    out.notes = font.notes;
    Resolver resolver(font);
    const double unit = grid.Unit();
    std::vector<std::string> unholdable;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const char32_t c = font.glyphs[i].character;
        // The look-alikes other programs type are copies of a glyph.
        if (TypedCharacterFor(c) != c) continue;
        const std::optional<Code> code = TypedCode(c);
        if (!code) {
            unholdable.push_back(DescribeCharacter(c));
            continue;
        }
        std::vector<GridStroke> strokes;
        for (const Polyline& line : resolver.Strokes(i)) {
            GridStroke& stroke = strokes.emplace_back();
            for (const Point p : line) {
                // Rounding absorbs the four decimals the export writes. With the baseline on row
                // 6, a y of two units becomes row 8.
                const int x = static_cast<int>(std::lround(p.x / unit));
                const int y = static_cast<int>(std::lround(p.y / unit)) + grid.baselineRow;
                if (x < 0 || x > LastColumn(WidthClass(*code)) || y < 0 || y > kLastRow) {
                    throw ErrorAt(font.glyphs[i].line, "a point lies outside the grid the font records");
                }
                // Neighbouring points that round to the same cell are merged; a stroke left with a
                // single point is refused below.
                if (stroke.empty() || stroke.back() != GridPoint{x, y}) stroke.push_back({x, y});
            }
            if (stroke.size() < 2) {
                throw ErrorAt(font.glyphs[i].line, "a stroke on the grid the font records needs two points apart");
            }
        }
        out.glyphs.emplace(*code, std::move(strokes));
    }
    if (!unholdable.empty()) {
        out.warnings.push_back(std::to_string(unholdable.size()) +
                               " glyphs left out, for characters that code page 932 cannot hold: " +
                               Listed(unholdable));
    }
    return out;
}

}  // namespace

// Writes the header first, as ReadHeaderLine is used only before the first glyph, then each glyph
// followed by the look-alikes that refer to it. Codes without a character are returned in
// withoutCharacter instead of written.
LffExport ExportLffFont(const StrokeFont& font, const std::string& source) {
    LffExport out;
    const auto capRows = GlyphRows(font, kCapitalH, kWideCapitalH);
    Grid grid;
    // An H on rows 6 to 27 gives a baseline of 6 and 21 rows. Without an H, or with a flat one,
    // the defaults stay, which also keeps Unit from dividing by zero.
    if (capRows && capRows->second > capRows->first) {
        grid.baselineRow = capRows->first;
        grid.capRows = capRows->second - capRows->first;
    }
    const double unit = grid.Unit();
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole name is kept.
    // "fonts/gothic.txt" gives "gothic"; a name whose only dot comes first keeps it.
    std::string family = source.substr(source.rfind('/') + 1);
    if (const auto dot = family.rfind('.'); dot != std::string::npos && dot > 0) family.erase(dot);

    std::string& text = out.text;
    // Pads so that values line up: "Format" gets 13 blanks. The subtraction is unsigned, so keys
    // have to stay within 19 characters.
    const auto header = [&text](const std::string& key, const std::string& value) {
        text += "# " + key + ":" + std::string(std::max<std::size_t>(1, 19 - key.size()), ' ') + value + "\n";
    };
    header("Format", "LibreCAD Font 1");
    header("Creator", "lokvar-font");
    header("Name", OneLine(family.empty() ? "stroke font" : family));
    header("Encoding", "UTF-8");
    // A kanji's ink ends on column 27 of the 32 its cell advances.
    header("LetterSpacing", Coordinate(unit * (32 - GridBox{}.right)));
    // A space advances a half-width cell.
    header("WordSpacing", Coordinate(unit * 16));
    header("LineSpacingFactor", "1");
    header(kGridKey, "cap-rows=" + std::to_string(grid.capRows) + " baseline-row=" + std::to_string(grid.baselineRow));
    text += "# Exported by lokvar-font from " + OneLine(source.substr(source.rfind('/') + 1)) + ".\n";
    for (const std::string& note : font.header) text += "# " + OneLine(note) + "\n";

    for (const auto& [code, strokes] : font.strokes) {
        const std::optional<char32_t> c = CharacterOfCode(code);
        if (!c) {
            out.withoutCharacter.push_back(code);
            continue;
        }
        // The character after the code point is only a label; a control
        // would break the line.
        const bool shown = *c >= 0x20 && *c != 0x7F;
        // The empty line in front closes the glyph before, as Parse needs.
        text += "\n[" + Hex(*c) + "]" + (shown ? " " + Utf8(*c) : "") + "\n";
        for (const GridStroke& line : PolylinesOf(strokes)) {
            for (std::size_t i = 0; i < line.size(); ++i) {
                // Rows are counted from the baseline in the file, so a descender's y is negative:
                // row 3 over a baseline of 6 is -3 units.
                text += (i == 0 ? "" : ";") + Coordinate(line[i].x * unit) + "," +
                        Coordinate((line[i].y - grid.baselineRow) * unit);
            }
            text += "\n";
        }
        // These hold only a reference, so the outline is stored once; OnGrid passes them over on
        // the way back.
        for (const char32_t other : OtherCharactersFor(*c)) {
            text += "\n[" + Hex(other) + "] " + Utf8(other) + "\nC" + Hex(*c) + "\n";
        }
    }
    return out;
}

namespace {

// Gives the glyphs an em box and advances, which LFF does not state, so that FitSourceFont can
// place them. Any grid record is ignored here.
SourceFont ToSource(const RawFont& raw) {
    SourceFont font;
    font.notes = raw.notes;
    // Descent takes 6 and ascent 26 of 32 rows, in steps of which the capitals measure 21. The em
    // box thus spans the whole grid and sets foreign capitals at our height.
    font.descent = kLffCapHeight * kOurBaselineRow / kOurCapRows;
    font.ascent = kLffCapHeight * (kLastRow + 1) / kOurCapRows - font.descent;
    Resolver resolver(raw);
    for (std::size_t i = 0; i < raw.glyphs.size(); ++i) {
        SourceGlyph glyph;
        glyph.text = std::u32string(1, raw.glyphs[i].character);
        glyph.line = raw.glyphs[i].line;
        // A copy, because the shift below must not reach the resolver's kept strokes, which other
        // glyphs may still refer to.
        glyph.strokes = resolver.Strokes(i);
        std::optional<double> right;
        for (const Polyline& line : glyph.strokes) {
            // Starts from the first point rather than 0, so ink wholly left of the origin is
            // measured rightly.
            for (const Point p : line) right = std::max(right.value_or(p.x), p.x);
        }
        if (raw.glyphs[i].character == U' ') {
            glyph.advance = raw.wordSpacing;
        } else {
            // The reader leaves the spacing after the ink; a cell has it on
            // both sides.
            const double shift = raw.letterSpacing / 2;
            for (Polyline& line : glyph.strokes) {
                for (Point& p : line) p.x += shift;
            }
            // A glyph without ink is as wide as the letter spacing; ink far left of the origin
            // cannot make the advance negative.
            glyph.advance = std::max(0.0, right.value_or(0) + raw.letterSpacing);
        }
        font.glyphs.push_back(std::move(glyph));
    }
    return font;
}

}  // namespace

SourceFont ReadLffFont(std::string_view text) { return ToSource(Parse(text)); }

ImportedFont ImportLffFont(std::string_view text) {
    const RawFont raw = Parse(text);
    return raw.grid ? OnGrid(raw, *raw.grid) : FitSourceFont(ToSource(raw));
}

}  // namespace lokvar::fontconv
