/*
 * Turns a line-based glyph source, and strokes fitted to KanjiVG drawings, into the text of a font
 * file. ConvertKanji reads, places and fits one drawing per code. GenerateFont then feeds the
 * source line by line to a Parser, which keeps the transforms, the glyphs and its own copy of the
 * converted strokes. A line sees only what earlier lines defined, so the order of the source
 * matters. After the last line the converted glyphs join the parsed ones, and all are encoded in
 * order of code.
 */
#include "fontsource.h"

#include "files.h"
#include "inputlimits.h"
#include "jistosjisu.h"
#include "kanjivg.h"
#include "code.h"
#include "fontfile.h"
#include "strokes.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string_view>
#include <vector>

namespace lokvar::fontgen {
namespace {

// The name serves use lines and error messages; the code files the glyph in the font and also
// selects its width class when it is encoded.
struct Glyph {
    std::string name;
    Code code = 0;
    std::vector<GridStroke> strokes;
};

// Scales one axis about a fixed point and puts that point somewhere else.
struct AxisMap {
    // The defaults map each value to itself, so an axis a transform doesn't mention stays
    // unchanged.
    int num = 1;
    int den = 1;
    int from = 0;
    int to = 0;
    int operator()(int v) const {
        // Halves round away from the fixed point, so that a shape symmetric
        // about it stays symmetric.
        const long long scaled = 2LL * (v - from) * num;
        // Both sides are doubled so that half of the divisor is den itself, a whole number even
        // when den is odd.
        const long long twice = 2LL * den;
        // Integer division cuts towards zero, so a negative value is rounded as its positive
        // mirror and negated. At 3/2 about 0, 1 gives (6 + 2) / 4 = 2 and -1 gives -2. The result
        // is right only for a positive den, which ParseRatio ensures.
        const long long q = scaled >= 0 ? (scaled + den) / twice : -((-scaled + den) / twice);
        return to + static_cast<int>(q);
    }
};

struct Transform {
    AxisMap x;
    AxisMap y;
};

// The line number leads the message because main prints the source path and a colon before it.
// Callers rely on this never returning: they use the checked value straight afterwards.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw SourceError(std::to_string(line) + ": " + what);
}

std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// from_chars takes no leading plus, hence its removal. The whole text must be the number: 12a
// fails, as does a value too large for int. On failure value may already have been set.
bool ParseInt(std::string_view s, int& value) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Splits at the first separator, and both halves must be whole numbers, so 1,2,3 is refused. A
// false result can leave a or b changed; a caller that goes on to another form must set them
// again.
bool ParsePair(std::string_view s, char sep, int& a, int& b) {
    const auto at = s.find(sep);
    return at != std::string_view::npos && ParseInt(s.substr(0, at), a) && ParseInt(s.substr(at + 1), b);
}

// Four upper-case hexadecimal digits, spelt as in the font file, so that
// what the source names is what the lookup finds.
Code ParseCode(int line, std::string_view s) {
    // The qualified name is needed: this function hides the lokvar one of the same name and would
    // otherwise be looked up first.
    const std::optional<Code> code = lokvar::ParseCode(s);
    if (!code) Fail(line, "a code is four upper-case hexadecimal digits: " + std::string(s));
    return *code;
}

// "3/2" or "1"
void ParseRatio(int line, std::string_view s, AxisMap& axis) {
    // The denominator must be positive for the rounding in AxisMap. The numerator may be negative,
    // which mirrors: a scale of -1 with fixed point 8>8 takes 5 to 11.
    if (s.find('/') == std::string_view::npos) {
        axis.den = 1;
        if (!ParseInt(s, axis.num)) Fail(line, "bad scale: " + std::string(s));
    } else if (!ParsePair(s, '/', axis.num, axis.den) || axis.den <= 0) {
        Fail(line, "bad scale: " + std::string(s));
    }
}

// The code a label character gets when it is typed: the same conversion
// the program applies, so that a glyph is reachable under the code it is
// filed under.
Code CodeOfLabel(int line, const std::string& label) {
    // Counting in UTF-32 makes the size the number of code points, so a letter followed by a
    // separate combining mark is refused as two.
    const std::u32string text = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())).toStdU32String();
    const std::optional<Code> code = text.size() == 1 ? TypedCode(text.front()) : std::nullopt;
    if (!code) Fail(line, "label is not one character of code page 932: " + label);
    return *code;
}

// Takes the lines in order through Line, then one call of Finish; header, byCode and kanji() are
// complete only after that. Any mistake throws, and the parser is not meant to go on afterwards.
class Parser {
public:
    // Works on its own copy of the converted strokes, so that reverse lines leave the caller's set
    // untouched.
    explicit Parser(const GlyphStrokes& kanji) : kanji_(kanji) {}

    std::string header;
    // A map rather than a vector for two reasons: its nodes keep their address as glyphs are
    // added, which current_ and byName_ depend on, and it hands the glyphs to GenerateFont in
    // order of code.
    std::map<Code, Glyph> byCode;
    // The converted kanji with the strokes `reverse` names turned round.
    const GlyphStrokes& kanji() const { return kanji_; }

    void Line(int number, std::string_view text) {
        line_ = number;
        const auto first = text.find_first_not_of(" \t");
        // Blank lines and comments return before current_ is cleared, so they may stand between
        // the strokes of a glyph.
        if (first == std::string_view::npos || text[first] == '#') return;
        // Indentation alone decides whether a line adds to the open glyph or starts something new.
        const bool indented = first > 0;
        const std::vector<std::string> words = Split(text);
        if (indented) {
            if (!current_) Fail(line_, "stroke outside a glyph");
            if (words.front() == "use") {
                Use(words);
            } else if (words.front() == "kanji") {
                Kanji(words);
            } else {
                Stroke(words);
            }
            return;
        }
        // Any unindented line closes the open glyph. Only DefineGlyph opens another, so strokes
        // after a transform, range, reverse or header line are refused.
        current_ = nullptr;
        const std::string& keyword = words.front();
        if (keyword == "header") {
            // Cut from the raw text, not joined from the words, so that runs of spaces inside the
            // comment survive. The 6 is the length of the keyword.
            const std::string rest(text.substr(text.find("header") + 6));
            const auto start = rest.find_first_not_of(' ');
            const std::string comment = start == std::string::npos ? "" : rest.substr(start);
            // Refuses tabs, control characters and bytes of 0x80 and up, whether char is signed or
            // not.
            if (!std::all_of(comment.begin(), comment.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
                Fail(line_, "a header line is plain ASCII");
            // Header lines gather here in source order and end up ahead of all glyphs, wherever
            // they stood in the source.
            header += "* " + comment + "\r\n";
        } else if (keyword == "transform") {
            DefineTransform(words);
        } else if (keyword == "glyph") {
            DefineGlyph(words);
        } else if (keyword == "range") {
            Range(words);
        } else if (keyword == "reverse") {
            Reverse(words);
        } else {
            Fail(line_, "unknown keyword: " + keyword);
        }
    }

    void Finish() {
        current_ = nullptr;
        // Only at the end is it known that a glyph stayed empty, so the message gives its name and
        // no line. Codes 0x20 and 0x2121 alone may have no strokes.
        for (const auto& [code, glyph] : byCode) {
            if (glyph.strokes.empty() && code != 0x20 && code != 0x2121)
                throw SourceError("glyph " + glyph.name + " has no strokes");
        }
    }

private:
    void DefineTransform(const std::vector<std::string>& words) {
        // transform NAME (x|y) N/D FROM>TO ...
        if (words.size() < 2 || (words.size() - 2) % 3 != 0) Fail(line_, "transform NAME (x|y) N/D FROM>TO ...");
        Transform t;
        // Each triple sets all four values of its axis, so the last one for an axis counts. With x
        // 1/2 0>4, the point 6,3 becomes 7,3: half of 6, counted from 4, while y is untouched.
        for (std::size_t i = 2; i < words.size(); i += 3) {
            AxisMap* axis = words[i] == "x" ? &t.x : words[i] == "y" ? &t.y : nullptr;
            if (!axis) Fail(line_, "axis is x or y");
            ParseRatio(line_, words[i + 1], *axis);
            if (!ParsePair(words[i + 2], '>', axis->from, axis->to)) Fail(line_, "fixed point is FROM>TO");
        }
        if (!transforms_.emplace(words[1], t).second) Fail(line_, "transform defined twice: " + words[1]);
    }

    void DefineGlyph(const std::vector<std::string>& words) {
        // glyph NAME CODE [LABEL]
        if (words.size() < 3 || words.size() > 4) Fail(line_, "glyph NAME CODE [LABEL]");
        Glyph glyph;
        glyph.name = words[1];
        glyph.code = ParseCode(line_, words[2]);
        if (words.size() == 4) {
            // The label is only a check that the code matches the character; it isn't kept.
            const Code typed = CodeOfLabel(line_, words[3]);
            if (typed != glyph.code)
                Fail(line_, "label " + words[3] + " is typed as " + FormatCode(typed) + ", not " + words[2]);
        }
        current_ = &Add(std::move(glyph));
    }

    Glyph& Add(Glyph glyph) {
        if (byName_.contains(glyph.name)) Fail(line_, "glyph name used twice: " + glyph.name);
        const Code code = glyph.code;
        // The name is copied because the glyph is moved into the map before the name is filed.
        const std::string name = glyph.name;
        const auto [it, added] = byCode.emplace(code, std::move(glyph));
        if (!added) Fail(line_, "code " + FormatCode(code) + " given twice");
        // Safe to keep, as nodes of byCode don't move and none is erased during parsing.
        byName_.emplace(name, &it->second);
        return it->second;
    }

    const Transform* FindTransform(const std::string& name) const {
        const auto it = transforms_.find(name);
        return it == transforms_.end() ? nullptr : &it->second;
    }

    // [TRANSFORM] [DX,DY] from words[first] on: a shift moves where the
    // transform puts its fixed points.
    Transform Placement(const std::vector<std::string>& words, std::size_t first) const {
        Transform t;
        int shiftX = 0;
        int shiftY = 0;
        // A word is tried as a transform name first and as a shift only then. Shifts add up, while
        // a second transform replaces the first instead of combining with it.
        for (std::size_t i = first; i < words.size(); ++i) {
            int dx = 0;
            int dy = 0;
            if (const Transform* named = FindTransform(words[i])) {
                t = *named;
            } else if (ParsePair(words[i], ',', dx, dy)) {
                shiftX += dx;
                shiftY += dy;
            } else {
                Fail(line_, "neither a transform nor a shift: " + words[i]);
            }
        }
        // Added after the loop, so transform and shift may come in either order and the shift
        // itself is not scaled: x 1/2 0>4 with a shift of 3,0 takes 6 to 10.
        t.x.to += shiftX;
        t.y.to += shiftY;
        return t;
    }

    // use NAME [TRANSFORM] [DX,DY]
    void Use(const std::vector<std::string>& words) {
        if (words.size() < 2 || words.size() > 4) Fail(line_, "use NAME [TRANSFORM] [DX,DY]");
        const auto source = byName_.find(words[1]);
        if (source == byName_.end()) Fail(line_, "no glyph named " + words[1] + " before this line");
        // Takes the strokes the named glyph has at this line; strokes it gains later don't follow.
        Append(*current_, source->second->strokes, Placement(words, 2));
    }

    // reverse KANJI N-M,K...: strokes a KanjiVG drawing runs against the
    // direction of writing, turned round in the kanji and wherever the
    // source takes them up after this line.
    void Reverse(const std::vector<std::string>& words) {
        if (words.size() != 3) Fail(line_, "reverse KANJI N-M,K...");
        const Code code = KanjiCode(words[1]);
        // KanjiCode has refused unknown codes, so at() finds an entry, and StrokeNumbers keeps
        // every s between 1 and the number of strokes.
        std::vector<GridStroke>& strokes = kanji_.at(code);
        for (const std::size_t s : StrokeNumbers(words[2], strokes.size())) {
            // A second turn would silently undo the first. The set spans the whole source and also
            // catches an overlap within one list, such as 1-3,2.
            if (!reversed_.insert({code, s}).second) Fail(line_, "stroke " + std::to_string(s) + " reversed twice");
            std::reverse(strokes[s - 1].begin(), strokes[s - 1].end());
        }
    }

    // A converted kanji given by its code or as the character.
    Code KanjiCode(const std::string& word) const {
        // Four upper-case hexadecimal digits count as a code; anything else must be a single
        // character that can be typed.
        const std::optional<Code> given = lokvar::ParseCode(word);
        const Code code = given ? *given : CodeOfLabel(line_, word);
        if (!kanji_.contains(code)) Fail(line_, "no converted kanji " + FormatCode(code) + " (" + word + ")");
        return code;
    }

    // kanji KANJI [strokes N-M,K...] [TRANSFORM] [DX,DY]: strokes of a kanji
    // converted from KanjiVG, given by its code or as the character, so
    // that a variant form is built from the very strokes of the kanji it
    // varies.
    void Kanji(const std::vector<std::string>& words) {
        if (words.size() < 2 || words.size() > 6) Fail(line_, "kanji KANJI [strokes N-M,...] [TRANSFORM] [DX,DY]");
        const std::vector<GridStroke>& all = kanji_.at(KanjiCode(words[1]));
        std::vector<GridStroke> strokes = all;
        std::size_t next = 2;
        // In this place the word strokes introduces the list, even if a transform has the same
        // name.
        if (words.size() > 2 && words[2] == "strokes") {
            if (words.size() < 4) Fail(line_, "strokes N-M,K... (counted from 1)");
            strokes.clear();
            // Strokes come in the order listed, and one listed twice is copied twice: 3,1 puts the
            // third stroke first.
            for (const std::size_t s : StrokeNumbers(words[3], all.size())) strokes.push_back(all[s - 1]);
            next = 4;
        }
        Append(*current_, strokes, Placement(words, next));
    }

    // "1-3,5" of a kanji of `count` strokes.
    std::vector<std::size_t> StrokeNumbers(const std::string& list, std::size_t count) const {
        std::vector<std::size_t> numbers;
        std::istringstream in(list);
        for (std::string part; std::getline(in, part, ',');) {
            int first = 0;
            int last = 0;
            // A part without a hyphen fails as a pair and is then read as a single number, a range
            // of one.
            if (!ParsePair(part, '-', first, last)) {
                if (!ParseInt(part, first)) Fail(line_, "a stroke range is N or N-M: " + part);
                last = first;
            }
            // Makes each number usable as an index less one. Since first is at least 1 and last no
            // smaller, the cast can't wrap. With 6 strokes 1-3,5 gives 1, 2, 3 and 5; with 4
            // strokes the 5 is refused.
            if (first < 1 || last < first || static_cast<std::size_t>(last) > count)
                Fail(line_, "strokes " + part + " of a kanji of " + std::to_string(count) + " strokes");
            for (int n = first; n <= last; ++n) numbers.push_back(static_cast<std::size_t>(n));
        }
        if (numbers.empty()) Fail(line_, "no strokes listed");
        return numbers;
    }

    // Copies the strokes, so that a glyph may go on to use itself later
    // without growing while it is read. A transform that squeezes a stroke
    // may put two of its points on one grid point; one of them goes, and a
    // stroke squeezed to a single point is a mistake.
    void Append(Glyph& into, std::vector<GridStroke> copied, const Transform& t) const {
        for (GridStroke& line : copied) {
            GridStroke moved;
            for (const GridPoint p : line) {
                const GridPoint q{t.x(p.x), t.y(p.y)};
                // Compares with the last point kept, so only neighbours merge and a stroke may
                // still return to an earlier point. At x 1/4 0>0, the points 4,1 and 5,1 both land
                // on 1,1 and one is dropped.
                if (moved.empty() || !(moved.back() == q)) moved.push_back(q);
            }
            if (moved.size() < 2) Fail(line_, "a stroke shrinks to a point");
            line = std::move(moved);
        }
        // Reached only when every stroke has passed, and added at the end, so writing order
        // follows the order of the lines.
        into.strokes.insert(into.strokes.end(), copied.begin(), copied.end());
    }

    void Stroke(const std::vector<std::string>& words) {
        GridStroke line;
        for (const std::string& w : words) {
            GridPoint p{};
            if (!ParsePair(w, ',', p.x, p.y)) Fail(line_, "a point is X,Y: " + w);
            // A repeated point written by hand is taken as a slip and refused, unlike one that
            // arises from a transform in Append.
            if (!line.empty() && line.back() == p) Fail(line_, "the same point twice in a row: " + w);
            line.push_back(p);
        }
        if (line.size() < 2) Fail(line_, "a stroke needs two points at least");
        current_->strokes.push_back(std::move(line));
    }

    // range FIRST-LAST SOURCEFIRST TRANSFORM
    void Range(const std::vector<std::string>& words) {
        // Nine characters are two codes of four digits with the hyphen at index 4, as in
        // 2330-2339.
        if (words.size() != 4 || words[1].size() != 9 || words[1][4] != '-')
            Fail(line_, "range FIRST-LAST SOURCEFIRST TRANSFORM");
        const Code first = ParseCode(line_, std::string_view(words[1]).substr(0, 4));
        const Code last = ParseCode(line_, std::string_view(words[1]).substr(5));
        const Code sourceFirst = ParseCode(line_, words[2]);
        const Transform* t = FindTransform(words[3]);
        if (!t) Fail(line_, "no transform named " + words[3]);
        if (last < first) Fail(line_, "range runs backwards");
        // Counts in int, so that stepping past the last code can't wrap round and loop for ever.
        for (int code = first; code <= last; ++code) {
            // The source code advances in step: for 2330-2339 from 0030, code 2335 is built from
            // 0035. The glyph must already stand in byCode, so a range follows the glyphs it
            // copies.
            const auto source = byCode.find(static_cast<Code>(sourceFirst + (code - first)));
            if (source == byCode.end())
                Fail(line_, "no glyph with code " + FormatCode(static_cast<Code>(sourceFirst + (code - first))));
            Glyph glyph;
            // The added code keeps names unique when several ranges copy one glyph, and a later
            // use line can refer to the copy by it.
            glyph.name = source->second.name + "@" + FormatCode(static_cast<Code>(code));
            glyph.code = static_cast<Code>(code);
            Append(glyph, source->second.strokes, *t);
            Add(std::move(glyph));
        }
    }

    GlyphStrokes kanji_;
    // Pairs of a kanji's code and a stroke number counted from 1.
    std::set<std::pair<Code, std::size_t>> reversed_;
    int line_ = 0;
    // The glyph that indented lines add to, inside byCode; null when none is open.
    Glyph* current_ = nullptr;
    std::map<std::string, const Glyph*> byName_;
    std::map<std::string, Transform> transforms_;
};

// The source keeps every point on a row of the picture; the grid itself
// would also take row 0, which lies just below it.
std::string Encode(const Glyph& glyph) {
    for (const GridStroke& line : glyph.strokes)
        for (const GridPoint p : line)
            if (p.y < 1)
                throw SourceError("glyph " + glyph.name + " leaves its cell at " + std::to_string(p.x) + "," +
                                  std::to_string(p.y));
    try {
        // The encoder knows neither name nor line, so its complaint is passed on with the glyph's
        // name in front.
        return EncodeStrokes(glyph.strokes, WidthClass(glyph.code));
    } catch (const std::invalid_argument& e) {
        throw SourceError("glyph " + glyph.name + ": " + e.what());
    }
}

}  // namespace

std::string GenerateFont(std::string_view source, const GlyphStrokes& extra) {
    Parser parser(extra);
    int number = 0;
    // Running up to and including size() handles a last line without a line break: for a, line
    // break, b the starts are 0 and 2, and then 4 ends the loop. A source ending in a line break
    // gives one more empty line, which Line skips.
    for (std::size_t pos = 0; pos <= source.size();) {
        auto end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        // Left in place, the carriage return would make an empty line count as text and fail the
        // ASCII test of a header.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        parser.Line(++number, line);
        pos = end + 1;
    }
    parser.Finish();
    // Joined only after parsing, so use lines can't name these glyphs; the source reaches them
    // through kanji lines. The strokes come from the parser's copy, with the reversals applied.
    for (const auto& [code, strokes] : parser.kanji()) {
        Glyph glyph{"extra-" + FormatCode(code), code, strokes};
        // Neither side takes precedence: a code drawn in the source and also converted stops the
        // run.
        if (!parser.byCode.emplace(code, std::move(glyph)).second)
            throw SourceError("code " + FormatCode(code) + " is both in the source and among the converted glyphs");
    }
    std::string font = parser.header;
    for (const auto& [code, glyph] : parser.byCode) font += FormatCode(code) + " " + Encode(glyph) + "\r\n";
    return font;
}

// Reads the reverse lines on their own, without converted kanji to check against. So neither the
// existence of a kanji nor its number of strokes is tested here, and strokes named twice merge
// instead of failing as they do in the parser.
std::map<Code, std::vector<std::size_t>> ReversedKanjiStrokes(std::string_view source) {
    std::map<Code, std::set<std::size_t>> reversed;
    int number = 0;
    for (std::size_t pos = 0; pos <= source.size();) {
        auto end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.starts_with("reverse ")) continue;
        const std::vector<std::string> words = Split(line);
        if (words.size() != 3) Fail(number, "reverse KANJI N-M,K...");
        const std::optional<Code> given = lokvar::ParseCode(words[1]);
        const Code code = given ? *given : CodeOfLabel(number, words[1]);
        std::istringstream in(words[2]);
        for (std::string part; std::getline(in, part, ',');) {
            int first = 0;
            int last = 0;
            if (!ParsePair(part, '-', first, last)) {
                if (!ParseInt(part, first)) Fail(number, "a stroke range is N or N-M: " + part);
                last = first;
            }
            // Numbers below 1 are passed over, and a range that runs backwards adds nothing.
            for (int n = std::max(first, 1); n <= last; ++n) reversed[code].insert(static_cast<std::size_t>(n));
        }
    }
    std::map<Code, std::vector<std::size_t>> listed;
    // The sets hand over each kanji's numbers in ascending order, each once.
    for (const auto& [code, numbers] : reversed) listed.emplace(code, std::vector<std::size_t>(numbers.begin(), numbers.end()));
    return listed;
}

std::vector<KanjiCode> KanjiCodes() {
    std::vector<KanjiCode> codes;
    for (const SjisJisRow& row : SjisJisTable) {
        for (int i = 0; i < row.count; ++i) {
            // A table entry is a run in which the JIS and Shift JIS codes rise together, so one
            // offset serves both.
            const int jis = row.jisStart + i;
            const int rowNumber = (jis >> 8) - 0x20;
            if (!((rowNumber >= 16 && rowNumber <= 84) || (rowNumber >= 89 && rowNumber <= 92))) continue;
            const int sjis = row.sjisStart + i;
            const char bytes[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
            const QString typed = DecodeCp932(std::string_view(bytes, 2));
            // Composition replaces a compatibility ideograph by its canonical equivalent, for
            // instance U+F929 by U+6717. Where typed and drawing differ, ConvertKanji knows it has
            // a variant form.
            const QString drawing = typed.normalized(QString::NormalizationForm_C);
            // Sizes are in UTF-16 units, so a character outside the basic plane is refused too.
            // That would be a mistake in the table rather than in the user's input, hence the
            // logic_error.
            if (typed.size() != 1 || drawing.size() != 1 || typed == QString(QChar::ReplacementCharacter))
                throw std::logic_error("code " + FormatCode(static_cast<Code>(jis)) + " is not one character");
            codes.push_back({static_cast<Code>(jis), typed[0].unicode(), drawing[0].unicode()});
        }
    }
    std::sort(codes.begin(), codes.end(), [](const KanjiCode& a, const KanjiCode& b) { return a.code < b.code; });
    return codes;
}

std::string KanjiFile(const std::string& package, char32_t drawing) {
    char name[16];
    // Five lower-case digits, padded with zeros: U+4E00 gives 04e00.svg. Even eight digits with
    // the ending fit in the buffer.
    std::snprintf(name, sizeof name, "%05x.svg", static_cast<unsigned>(drawing));
    return package + "/dist/main/" + name;
}

std::vector<KanjiCode> KanaCodes() {
    std::vector<KanjiCode> codes;
    for (char16_t u = 0x3041; u <= 0x3093; ++u) {
        // Decomposed, a voiced or half-voiced kana is its plain kana and a mark, two units, and is
        // left out.
        if (QString(QChar{u}).normalized(QString::NormalizationForm_D).size() != 1) continue;  // voiced
        // The source shrinks the plain ones into the small ones.
        if (std::u16string_view(u"ぁぃぅぇぉっゃゅょゎ").find(u) != std::u16string_view::npos) continue;
        if (const std::optional<Code> code = TypedCode(u)) codes.push_back({*code, u, u});
    }
    return codes;
}

namespace {

fontconv::FitOptions KanaFitOptions() {
    // A kana is a few curves, which the kanji's upright hand would square
    // into boxes (the loops of あ す よ): only strokes drawn all but
    // straight lie on an axis, no corner is squared, and more points keep
    // each curve round.
    fontconv::FitOptions options;
    options.simplify = 0.25;
    options.straighten = 3;
    options.bulge = 0.25;
    options.frame = 0;
    options.corner = 0;
    options.overhang = 0;
    return options;
}

}  // namespace

KanjiSet ConvertKanji(const std::string& package, bool measure, const fontconv::FitOptions& options) {
    // Checked first, because with a wrong path each kanji would merely look like one KanjiVG
    // lacks.
    if (!std::filesystem::is_directory(package + "/dist/main"))
        throw SourceError(package + ": no KanjiVG package here (dist/main/ is missing)");
    KanjiSet set;
    for (const KanjiCode& kanji : KanjiCodes()) {
        // A compatibility ideograph exists only to carry its own form, which
        // its canonical equivalent's drawing lacks.
        if (kanji.typed != kanji.drawing) {
            // Recorded for the report but given no strokes, so such a form reaches the font only
            // if the glyph source draws it.
            set.variants.push_back(kanji);
            continue;
        }
        const std::string path = KanjiFile(package, kanji.drawing);
        std::string svg;
        try {
            svg = ReadWholeFile(path, fontconv::kMaxInputBytes);
        } catch (const FileError& e) {
            // Only an absent file counts as a gap in KanjiVG. Any other failure to read stops the
            // conversion, since going on would quietly drop a kanji.
            if (e.code() != ENOENT) throw SourceError(e.what());
            set.missing.push_back(kanji);
            continue;
        }
        try {
            const std::vector<fontconv::Polyline> drawing = fontconv::ReadKanjiVG(svg, fontconv::kKanjiTolerance);
            const std::vector<fontconv::Polyline> placed = fontconv::PlaceOnGrid(drawing, options);
            std::vector<GridStroke> strokes = fontconv::FitStrokes(placed, options);
            // The fit is compared with the drawing as placed on the grid, so both are in the same
            // units. All four maps gain the same codes, and this must come before the strokes are
            // moved away below.
            if (measure) {
                set.deviation.emplace(kanji.code, fontconv::MeasureDeviation(placed, strokes));
                set.merged.emplace(kanji.code, fontconv::CountMergedLines(placed, strokes, options.apart));
                set.faults.emplace(kanji.code, fontconv::MeasureFaults(placed, strokes));
                set.upright.emplace(kanji.code, fontconv::MeasureUpright(placed, strokes));
            }
            set.glyphs.emplace(kanji.code, std::move(strokes));
        } catch (const std::exception& e) {
            throw SourceError(path + ": " + e.what());
        }
    }
    // Kana keep these options whatever the caller passed, which governs the kanji alone. They are
    // not measured either, so the report's fit figures leave them out.
    const fontconv::FitOptions kana = KanaFitOptions();
    for (const KanjiCode& k : KanaCodes()) {
        const std::string path = KanjiFile(package, k.drawing);
        try {
            const std::string svg = ReadWholeFile(path, fontconv::kMaxInputBytes);
            const std::vector<fontconv::Polyline> drawing = fontconv::ReadKanjiVG(svg, fontconv::kKanjiTolerance);
            set.glyphs.emplace(k.code, fontconv::FitStrokes(fontconv::PlaceOnGrid(drawing, kana), kana));
        } catch (const FileError& e) {
            // Unlike a kanji, a kana without a drawing is an error, not an entry in missing.
            throw SourceError(e.what());
        } catch (const std::exception& e) {
            throw SourceError(path + ": " + e.what());
        }
    }
    return set;
}

}  // namespace lokvar::fontgen
