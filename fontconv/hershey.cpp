#include "fontconv.h"

#include <charconv>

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

}  // namespace

SourceFont ReadHersheyFont(std::string_view text) {
    SourceFont font;
    // The glyphs are drawn on a body 32 units tall, from 16 above the middle
    // line to 16 below it.
    font.ascent = 16;
    font.descent = 16;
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
        SourceGlyph glyph = ReadGlyph(line, number);
        const auto c = static_cast<char32_t>(kFirstCharacter + font.glyphs.size());
        // Past "~" the file order gives no character; such glyphs are kept
        // without one so that they are reported rather than dropped unseen.
        if (c <= kLastCharacter) glyph.text = std::u32string(1, c);
        font.glyphs.push_back(std::move(glyph));
    }
    if (font.glyphs.empty()) throw InputError("no glyph lines");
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
