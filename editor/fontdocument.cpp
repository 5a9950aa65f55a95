#include "fontdocument.h"

#include <algorithm>
#include <stdexcept>

namespace lokvar::editor {
namespace {

const Strokes kNoStrokes;

std::string WriteStrokes(Code code, const Strokes& strokes) {
    try {
        return EncodeStrokes(strokes, WidthClass(code));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(FormatCode(code) + ": " + e.what());
    }
}

// The glyph's strokes with what cannot be written taken out: points off the
// grid brought onto it, repeated points dropped, strokes of one point left
// out. What a preview draws for strokes still being edited.
Strokes WritableStrokes(const Strokes& strokes, int widthclass) {
    Strokes out;
    for (const GridStroke& stroke : strokes) {
        GridStroke kept;
        for (GridPoint p : stroke) {
            p.x = std::clamp(p.x, 0, LastColumn(widthclass));
            p.y = std::clamp(p.y, 0, kLastRow);
            if (kept.empty() || kept.back() != p) kept.push_back(p);
        }
        if (kept.size() >= 2) out.push_back(std::move(kept));
    }
    return out;
}

}  // namespace

FontDocument::FontDocument(std::string bytes)
    : bytes_(std::make_unique<const std::string>(std::move(bytes))), text_(SplitFontText(*bytes_)) {
    for (std::size_t i = 0; i < text_.lines.size(); ++i) {
        const FontLine& line = text_.lines[i];
        if (line.comment) continue;
        StoredRecord record{i, std::string(line.code), ParseCode(line.code), false};
        if (record.code && !glyphs_.contains(*record.code)) {
            record.reachable = true;
            glyphs_[*record.code] = Glyph{PolylinesOf(line.strokes), records_.size(), false, {}};
        }
        records_.push_back(std::move(record));
    }
}

std::vector<Code> FontDocument::Codes() const {
    std::vector<Code> codes;
    for (const auto& [code, glyph] : glyphs_) {
        if (Has(code)) codes.push_back(code);
    }
    return codes;
}

bool FontDocument::Has(Code code) const {
    const auto it = glyphs_.find(code);
    // A new glyph whose strokes were all taken away again is no glyph.
    return it != glyphs_.end() && (it->second.record || !it->second.strokes.empty());
}

const Strokes& FontDocument::StrokesOf(Code code) const {
    const auto it = glyphs_.find(code);
    return it == glyphs_.end() ? kNoStrokes : it->second.strokes;
}

Strokes FontDocument::StrokesOfRecord(std::size_t record) const {
    return PolylinesOf(text_.lines[records_[record].line].strokes);
}

void FontDocument::SetStrokes(Code code, Strokes strokes) {
    Glyph& glyph = glyphs_[code];
    glyph.strokes = std::move(strokes);
    glyph.edited = true;
    glyph.data = EncodeStrokes(WritableStrokes(glyph.strokes, WidthClass(code)), WidthClass(code));
}

bool FontDocument::Edited(Code code) const {
    const auto it = glyphs_.find(code);
    return it != glyphs_.end() && it->second.edited;
}

std::string_view FontDocument::DataOf(Code code) const {
    const auto it = glyphs_.find(code);
    if (it == glyphs_.end()) return {};
    const Glyph& glyph = it->second;
    if (glyph.edited) return glyph.data;
    return glyph.record ? text_.lines[records_[*glyph.record].line].strokes : std::string_view{};
}

std::string FontDocument::Save() const {
    // New glyphs go before the first record the lookup finds with a higher
    // code, or after the last record.
    std::size_t afterRecords = text_.lines.size();
    for (std::size_t i = text_.lines.size(); i-- > 0;) {
        if (!text_.lines[i].comment) {
            afterRecords = i + 1;
            break;
        }
    }
    std::map<std::size_t, std::vector<Code>> inserts;  // before line n
    for (const auto& [code, glyph] : glyphs_) {
        if (glyph.record || glyph.strokes.empty()) continue;
        std::size_t at = afterRecords;
        for (const StoredRecord& record : records_) {
            if (record.reachable && *record.code > code) {
                at = record.line;
                break;
            }
        }
        inserts[at].push_back(code);
    }
    // A new line ends as the line before it does, or as the file's first
    // line end does; a file without one gets CR LF.
    std::string_view fileEnd = "\r\n";
    for (const FontLine& line : text_.lines) {
        if (!line.end.empty()) {
            fileEnd = line.end;
            break;
        }
    }

    // The lines as edited; an edited line starts with its code, so an empty
    // one is a line left as it was.
    std::vector<std::string> edited(text_.lines.size());
    for (const auto& [code, glyph] : glyphs_) {
        if (!glyph.edited || !glyph.record) continue;
        const FontLine& line = text_.lines[records_[*glyph.record].line];
        // The code and its separator as they were; a bare code gets a blank.
        const std::string head = line.text.size() > 4 ? std::string(line.text.substr(0, 5)) : std::string(line.code) + " ";
        edited[records_[*glyph.record].line] = head + WriteStrokes(code, glyph.strokes);
    }

    std::string out;
    out.reserve(bytes_->size() + 64 * inserts.size());
    std::string_view lastEnd = fileEnd;
    bool openLine = false;  // the last line written has no line end
    const auto writeNew = [&](Code code) {
        if (openLine) out += fileEnd;
        out += FormatCode(code) + " " + WriteStrokes(code, glyphs_.at(code).strokes);
        out += lastEnd.empty() ? fileEnd : lastEnd;
        openLine = false;
    };
    for (std::size_t i = 0; i <= text_.lines.size(); ++i) {
        if (const auto it = inserts.find(i); it != inserts.end()) {
            for (const Code code : it->second) writeNew(code);
        }
        if (i == text_.lines.size()) break;
        const FontLine& line = text_.lines[i];
        out += edited[i].empty() ? line.text : std::string_view(edited[i]);
        out += line.end;
        openLine = line.end.empty();
        if (!line.end.empty()) lastEnd = line.end;
    }
    out += text_.rest;
    return out;
}

}  // namespace lokvar::editor
