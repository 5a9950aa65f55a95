/*
 * Turns a font file's text into a map from code to stroke data and turns decoded glyphs back into
 * such text. Reading leaves the strokes encoded, and they are decoded only when a glyph's row
 * extent is asked for. Writing starts from decoded polylines instead, so a font that was read must
 * go through PolylinesOf before it can be written.
 */
#include "strokefont.h"
#include "inputlimits.h"
#include "listing.h"

#include "cp932.h"
#include "files.h"
#include "fontfile.h"

#include <QString>

#include <algorithm>
#include <map>

namespace lokvar::fontconv {

StrokeFont ReadStrokeFont(const std::string& path) {
    const std::string bytes = ReadWholeFile(path, kMaxInputBytes);
    StrokeFont font;
    bool beforeRecords = true;
    // From the bytes already read: a pipe cannot be read a second time.
    for (const FontLine& line : SplitFontText(bytes).lines) {
        if (line.comment) {
            // The comment lines before the first record are the header.
            if (!beforeRecords) continue;
            std::string_view note = line.strokes;
            // Just one blank goes, matching the one WriteStrokeFont puts after the star, so deeper
            // indentation survives a round trip.
            if (note.starts_with(' ')) note.remove_prefix(1);
            font.header.push_back(DecodeCp932(note).toStdString());
            continue;
        }
        beforeRecords = false;
        const std::optional<Code> code = ParseCode(line.code);
        // emplace leaves an existing entry alone, so the first record of a code wins; later
        // duplicates and codes that do not parse are only counted.
        if (!code || !font.strokes.emplace(*code, std::string(line.strokes)).second) ++font.unreachable;
    }
    return font;
}

namespace {

// Empty both for a missing record and for one without points, so GlyphRows turns to the fallback
// in either case.
std::optional<std::pair<int, int>> RowsOf(const StrokeFont& font, Code code) {
    const auto it = font.strokes.find(code);
    if (it == font.strokes.end()) return std::nullopt;
    std::optional<std::pair<int, int>> rows;
    for (const GridStroke& line : PolylinesOf(it->second)) {
        for (const GridPoint p : line) {
            if (!rows) rows = std::pair{p.y, p.y};
            rows->first = std::min(rows->first, p.y);
            rows->second = std::max(rows->second, p.y);
        }
    }
    return rows;
}

}  // namespace

std::optional<std::pair<int, int>> GlyphRows(const StrokeFont& font, Code code, Code fallback) {
    const auto rows = RowsOf(font, code);
    return rows ? rows : RowsOf(font, fallback);
}

std::string WriteStrokeFont(const std::vector<std::string>& header,
                            const std::map<Code, std::vector<GridStroke>>& glyphs) {
    std::string out;
    for (const std::string& note : header) {
        QString line = QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
        for (QChar& c : line) {
            if (BlankedInNotes(c.unicode())) c = QLatin1Char(' ');
        }
        out += line.isEmpty() ? "*" : "* " + EncodeCp932(line);
        out += "\r\n";
    }
    for (const auto& [code, strokes] : glyphs) {
        out += FormatCode(code) + " " + EncodeStrokes(strokes, WidthClass(code)) + "\r\n";
    }
    return out;
}

}  // namespace lokvar::fontconv
