#include "fontconv.h"

#include "cp932.h"
#include "files.h"
#include "fontfile.h"

#include <QString>

#include <map>

namespace lokvar::fontconv {

StrokeFont ReadStrokeFont(const std::string& path) {
    const std::string bytes = ReadWholeFile(path, kMaxInputBytes);
    StrokeFont font;
    // The comment lines before the first record. As for the lookup, a line
    // ends at CR, and an LF right after it belongs to the line end.
    for (std::size_t pos = 0; pos < bytes.size() && bytes[pos] == '*';) {
        auto end = bytes.find('\r', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line = std::string_view(bytes).substr(pos + 1, end - pos - 1);
        if (line.starts_with(' ')) line.remove_prefix(1);
        font.header.push_back(DecodeCp932(line).toStdString());
        pos = end + 1;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    // From the bytes already read: a pipe cannot be read a second time.
    for (FontRecord& record : FontRecordsIn(bytes)) {
        const std::optional<Code> code = ParseCode(record.code);
        if (!code || !font.strokes.emplace(*code, std::move(record.strokes)).second) {
            ++font.unreachable;
        }
    }
    return font;
}

std::string WriteStrokeFont(const std::vector<std::string>& header,
                            const std::map<Code, std::vector<GridStroke>>& glyphs) {
    std::string out;
    for (const std::string& note : header) {
        // A line break would end the comment line early, a ^Z the whole
        // font; the other controls have no business there either.
        QString line = QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
        for (QChar& c : line) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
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
