#include "hershey.h"
#include "charcode.h"
#include "fontlimits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <charconv>
#include <map>
#include <set>

namespace lokvar::fontconv {
namespace {

// The use notice that goes with every Hershey font.
const char kHersheyNotice[] =
    "This distribution of the Hershey Fonts may be used by anyone for\n"
    "any purpose, commercial or otherwise, providing that:\n"
    "    1. The following acknowledgements must be distributed with\n"
    "        the font data:\n"
    "        - The Hershey Fonts were originally created by Dr.\n"
    "            A. V. Hershey while working at the U. S.\n"
    "            National Bureau of Standards.\n"
    "        - The format of the Font data in this distribution\n"
    "            was originally created by\n"
    "                James Hurt\n"
    "                Cognition, Inc.\n"
    "                900 Technology Park Drive\n"
    "                Billerica, MA 01821\n"
    "                (mit-eddie!ci-dandelion!hurt)\n"
    "    2. The font data in this distribution may be converted into\n"
    "        any other format *EXCEPT* the format distributed by\n"
    "        the U.S. NTIS (which organization holds the rights\n"
    "        to the distribution and use of the font data in that\n"
    "        particular format). Not that anybody would really\n"
    "        *want* to use their format... each point is described\n"
    "        in eight bytes as \"xxx yyy:\", where xxx and yyy are\n"
    "        the coordinate values as ASCII numbers.";

}  // namespace

namespace {

constexpr char32_t kFirstCharacter = 32;
constexpr char32_t kLastCharacter = 126;

// A glyph line: the glyph's number in five columns, the number of
// coordinate pairs in three, then the pairs, each coordinate a letter
// counted from "R"; the first pair is the glyph's left and right edge, and
// " R" lifts the pen.
SourceGlyph ReadGlyph(std::string_view line, int number) {
    if (line.size() < 8) throw InputError("a glyph line is cut short before its pair count", number);
    std::string_view countField = line.substr(5, 3);
    while (!countField.empty() && countField.front() == ' ') countField.remove_prefix(1);
    int pairs = 0;
    const auto [end, ec] = std::from_chars(countField.data(), countField.data() + countField.size(), pairs);
    if (countField.empty() || ec != std::errc() || end != countField.data() + countField.size() || pairs < 1) {
        throw InputError("columns 6 to 8 hold no pair count: '" + std::string(line.substr(5, 3)) + "'", number);
    }
    const std::string_view data = line.substr(8);
    const std::size_t wanted = 2 * static_cast<std::size_t>(pairs);
    if (data.size() < wanted) {
        throw InputError("the line is cut short: " + std::to_string(pairs) + " coordinate pairs announced, " +
                             std::to_string(data.size() / 2) + " found",
                         number);
    }
    if (data.size() > wanted) {
        throw InputError("the line runs on past its " + std::to_string(pairs) + " coordinate pairs", number);
    }
    for (const char c : data) {
        if (c < ' ' || c > '~') throw InputError("a coordinate is not a printable character", number);
    }
    const auto value = [](char c) { return c - 'R'; };
    SourceGlyph glyph;
    glyph.line = number;
    const int left = value(data[0]);
    const int right = value(data[1]);
    glyph.advance = right - left;
    Polyline stroke;
    // A vertex alone between two pen lifts draws nothing.
    const auto finish = [&] {
        if (stroke.size() > 1) glyph.strokes.push_back(std::move(stroke));
        stroke.clear();
    };
    for (std::size_t i = 2; i < wanted; i += 2) {
        if (data[i] == ' ' && data[i + 1] == 'R') {
            finish();
            continue;
        }
        // Hershey's y grows downward.
        stroke.push_back({double(value(data[i]) - left), double(-value(data[i + 1]))});
    }
    finish();
    return glyph;
}

// The glyph lines of a file, in order, each with its line number.
struct GlyphLine {
    std::string_view text;
    int number;
};

std::vector<GlyphLine> GlyphLines(std::string_view text) {
    std::vector<GlyphLine> lines;
    std::string_view::size_type pos = 0;
    int number = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;
        if (lines.size() == kMaxGlyphs) {
            throw InputError(TooManyGlyphs(), number);
        }
        lines.push_back({line, number});
    }
    return lines;
}

// The Latin layout: a glyph for each of the characters 32 to 126; some files
// add one past them (a box in the place of DEL).
constexpr std::size_t kLatinGlyphs = kLastCharacter - kFirstCharacter + 1;

}  // namespace

HersheyMap ReadHersheyMap(std::string_view text) {
    HersheyMap map;
    std::map<char32_t, int> given;  // character, map line
    std::string_view::size_type pos = 0;
    int number = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const QString line = QString::fromUtf8(text.substr(pos, end - pos)).simplified();
        pos = end + 1;
        ++number;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        const auto fail = [number](const std::string& what) -> InputError {
            return InputError(what + "; a map line is \"LINE CHARACTER\", such as \"34 \u3042\" or \"10 U+0020\"",
                              number);
        };
        if (fields.size() != 2) throw fail("not two fields");
        bool ok = false;
        const int glyphLine = fields[0].toInt(&ok);
        if (!ok || glyphLine < 1) throw fail("'" + fields[0].toStdString() + "' is no line number");
        const QList<uint> written = fields[1].toUcs4();
        char32_t c = 0;
        if (written.size() == 1) {
            c = written.front();
        } else if (fields[1].startsWith(QLatin1String("U+")) && fields[1].size() >= 6 && fields[1].size() <= 8) {
            const uint code = fields[1].mid(2).toUInt(&ok, 16);
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
                throw fail("'" + fields[1].toStdString() + "' is no character");
            }
            c = code;
        } else {
            throw fail("'" + fields[1].toStdString() + "' is not one character");
        }
        const auto [at, added] = given.emplace(c, number);
        if (!added) {
            throw InputError(DescribeCharacter(c) + " is given to a line already, on map line " +
                                 std::to_string(at->second),
                             number);
        }
        map.push_back({glyphLine, c, number});
    }
    return map;
}

SourceFont ReadHersheyFont(std::string_view text, const HersheyMap* map) {
    SourceFont font;
    // The glyphs are drawn on a body 32 units tall, from 16 above the middle
    // line to 16 below it.
    font.ascent = 16;
    font.descent = 16;
    const std::vector<GlyphLine> lines = GlyphLines(text);
    if (lines.empty()) throw InputError("no glyph lines");
    std::map<int, std::vector<char32_t>> byLine;
    if (map) {
        std::set<int> glyphLines;
        for (const GlyphLine& line : lines) glyphLines.insert(line.number);
        for (const HersheyMapEntry& entry : *map) {
            if (!glyphLines.contains(entry.glyphLine)) {
                throw InputError("line " + std::to_string(entry.glyphLine) +
                                 " holds no glyph, yet the map gives it a character (map line " +
                                 std::to_string(entry.mapLine) + ")");
            }
            byLine[entry.glyphLine].push_back(entry.character);
        }
    }
    std::size_t points = 0;
    const auto add = [&](SourceGlyph glyph) {
        for (const Polyline& stroke : glyph.strokes) points += stroke.size();
        if (points > kMaxFontPoints) {
            throw InputError("the glyphs so far have more than " + std::to_string(kMaxFontPoints) +
                                 " points, the limit for a font",
                             glyph.line);
        }
        if (font.glyphs.size() == kMaxGlyphs) {
            throw InputError(TooManyGlyphs(), glyph.line);
        }
        font.glyphs.push_back(std::move(glyph));
    };
    for (const GlyphLine& line : lines) {
        SourceGlyph glyph = ReadGlyph(line.text, line.number);
        if (!map) {
            // Past "~" the file order gives no character; such glyphs are
            // kept without one so that they are reported rather than dropped
            // unseen.
            const auto c = static_cast<char32_t>(kFirstCharacter + font.glyphs.size());
            if (c <= kLastCharacter) glyph.text = std::u32string(1, c);
            add(std::move(glyph));
            continue;
        }
        // A line drawing several characters gives a glyph for each; one the
        // map leaves out is kept without a character, to be reported.
        const auto mapped = byLine.find(line.number);
        if (mapped == byLine.end()) {
            add(std::move(glyph));
            continue;
        }
        for (const char32_t c : mapped->second) {
            SourceGlyph copy = glyph;
            copy.text = std::u32string(1, c);
            add(std::move(copy));
        }
    }
    if (!map && lines.size() != kLatinGlyphs && lines.size() != kLatinGlyphs + 1) {
        throw InputError(std::to_string(lines.size()) + " glyph lines, where the Latin layout (the characters 32 to " +
                         "126 in file order) has 95 or 96: the glyphs are laid out otherwise, so give a map of " +
                         "lines to characters (lokvar-font import --map FILE)");
    }
    std::string notice = kHersheyNotice;
    for (std::size_t start = 0; start <= notice.size();) {
        auto end = notice.find('\n', start);
        if (end == std::string::npos) end = notice.size();
        font.notes.push_back(notice.substr(start, end - start));
        start = end + 1;
    }
    return font;
}

}  // namespace lokvar::fontconv
