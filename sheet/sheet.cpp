#include "sheet.h"

#include "render.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace lokvar::sheet {
namespace {

constexpr int kMargin = 6;
constexpr int kLabelUnit = 2;  // pixels per step of the label grid
constexpr int kLabelWidth = 3 * kLabelAdvance + 4 * kLabelUnit;  // four characters
// The character beside the code is drawn larger, so that a kanji can be
// told from its neighbours; the code sits at the middle of its height.
constexpr int kCharacterSize = 20;
constexpr int kLabelRow = std::max(kLabelHeight, kCharacterSize);

constexpr QRgb kFrameColor = qRgb(208, 208, 208);

// Label characters as polylines on a grid 4 wide and 6 tall, y downward:
// points "x,y" apart by blanks, polylines apart by "|". The codes are drawn
// with the pen, like everything else, so a plotter can draw them too.
constexpr std::pair<char, std::string_view> kLabelGlyphs[] = {
    {'0', "0,0 4,0 4,6 0,6 0,0|4,0 0,6"},
    {'1', "1,1 2,0 2,6|1,6 3,6"},
    {'2', "0,0 4,0 4,3 0,3 0,6 4,6"},
    {'3', "0,0 4,0 4,6 0,6|0,3 4,3"},
    {'4', "3,6 3,0 0,4 4,4"},
    {'5', "4,0 0,0 0,3 4,3 4,6 0,6"},
    {'6', "4,0 0,0 0,6 4,6 4,3 0,3"},
    {'7', "0,0 4,0 1,6"},
    {'8', "0,0 4,0 4,6 0,6 0,0|0,3 4,3"},
    {'9', "4,3 0,3 0,0 4,0 4,6 0,6"},
    {'A', "0,6 2,0 4,6|1,3 3,3"},
    {'B', "0,0 3,0 4,1 4,2 3,3 0,3|3,3 4,4 4,5 3,6 0,6 0,0"},
    {'C', "4,0 0,0 0,6 4,6"},
    {'D', "0,0 3,0 4,1 4,5 3,6 0,6 0,0"},
    {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
    {'F', "4,0 0,0 0,6|0,3 3,3"},
    {'a', "0,2 4,2 4,6 0,6 0,4 4,4"},
    {'b', "0,0 0,6 4,6 4,2 0,2"},
    {'c', "4,2 0,2 0,6 4,6"},
    {'d', "4,0 4,6 0,6 0,2 4,2"},
    {'e', "0,4 4,4 4,2 0,2 0,6 4,6"},
    {'f', "4,0 2,0 1,1 1,6|0,3 3,3"},
};
constexpr std::string_view kUnknownGlyph = "0,1 1,0 3,0 4,1 4,2 2,3 2,4|2,5 2,6";  // "?"

std::string_view LabelGlyph(char c) {
    for (const auto& [ch, strokes] : kLabelGlyphs) {
        if (ch == c) return strokes;
    }
    return kUnknownGlyph;
}

void TracePolylines(PenTarget& target, Pixel origin, std::string_view strokes) {
    bool first = true;
    for (std::size_t i = 0; i + 2 < strokes.size(); i += 4) {
        const Pixel at{origin.x + (strokes[i] - '0') * kLabelUnit, origin.y + (strokes[i + 2] - '0') * kLabelUnit};
        if (first) {
            target.MoveTo(at);
        } else {
            target.LineTo(at);
        }
        first = i + 3 < strokes.size() && strokes[i + 3] == '|';
    }
}

std::vector<SheetPage> Paginate(const std::vector<FontRecord>& records, const std::vector<bool>& reachable) {
    std::map<std::uint8_t, std::vector<std::pair<Code, std::size_t>>> blocks;
    std::vector<std::size_t> strays;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (reachable[i]) {
            const Code code = *ParseCode(records[i].code);
            blocks[static_cast<std::uint8_t>(code >> 8)].emplace_back(code, i);
        } else {
            strays.push_back(i);
        }
    }
    std::vector<SheetPage> pages;
    for (auto& [high, members] : blocks) {
        std::sort(members.begin(), members.end());
        SheetPage& page = pages.emplace_back();
        page.high = high;
        int lastRow = -1;
        for (const auto& [code, record] : members) {
            const int row = (code & 0xFF) >> 4;
            if (row != lastRow) ++page.rows;
            lastRow = row;
            page.cells.push_back({record, code & 0x0F, page.rows - 1});
        }
    }
    constexpr std::size_t kPerPage = std::size_t{kSheetColumns} * kStrayRowsPerPage;
    for (std::size_t first = 0; first < strays.size(); first += kPerPage) {
        SheetPage& page = pages.emplace_back();
        page.codeBlock = false;
        const std::size_t count = std::min(kPerPage, strays.size() - first);
        page.rows = static_cast<int>((count + kSheetColumns - 1) / kSheetColumns);
        for (std::size_t k = 0; k < count; ++k) {
            page.cells.push_back(
                {strays[first + k], static_cast<int>(k % kSheetColumns), static_cast<int>(k / kSheetColumns)});
        }
    }
    return pages;
}

}  // namespace

QString LabelCharacter(Code code) {
    // Of the single bytes, only the printable ones: the rest are control
    // codes or bytes that open a double-byte character.
    if (code < 0x100 && !((code > 0x20 && code < 0x7F) || (code >= 0xA1 && code <= 0xDF))) return {};
    const std::optional<char32_t> c = CharacterOfCode(code);
    if (!c) return {};
    const QString character = QString::fromUcs4(&*c, 1);
    const bool printable = !character.at(0).isSpace() && character.at(0).category() != QChar::Other_Control;
    return printable ? character : QString();
}

Pixel SheetLayout::GlyphOrigin(const SheetCell& cell, int top) const {
    return {cell.column * cellWidth + pad, top + cell.row * cellHeight + kMargin + kLabelRow + pad + kLastRow * scy};
}

Pixel SheetLayout::LabelOrigin(const SheetCell& cell, int top) const {
    return {cell.column * cellWidth + pad, top + cell.row * cellHeight + kMargin + (kLabelRow - kLabelHeight) / 2};
}

QRect SheetLayout::CharacterBox(const SheetCell& cell, int top) const {
    return {cell.column * cellWidth + pad + kLabelWidth + kMargin, top + cell.row * cellHeight + kMargin,
            kCharacterSize, kCharacterSize};
}

SheetLayout LayOutSheet(std::int32_t scx, std::int32_t scy, std::int32_t penWidth) {
    SheetLayout layout;
    layout.scx = scx;
    layout.scy = scy;
    // A wide pen reaches half its width past the grid.
    layout.pad = (penWidth + 1) / 2 + kMargin;
    layout.cellWidth =
        std::max(2 * layout.pad + LastColumn(2) * scx + 1, layout.pad + kLabelWidth + 2 * kMargin + kCharacterSize);
    layout.cellHeight = kMargin + kLabelRow + 2 * layout.pad + kLastRow * scy + 1;
    return layout;
}

Sheet::Sheet(std::vector<FontRecord> records, std::int32_t scx, std::int32_t scy, std::int32_t penWidth)
    : records_(std::move(records)), penWidth_(penWidth), layout_(LayOutSheet(scx, scy, penWidth)) {
    std::set<std::string> seen;
    reachable_.reserve(records_.size());
    for (const FontRecord& record : records_) {
        reachable_.push_back(ParseCode(record.code) && seen.insert(record.code).second);
    }
    pages_ = Paginate(records_, reachable_);
}

Code Sheet::CodeOf(std::size_t index) const {
    return ParseCode(records_[index].code).value_or(0);
}

PenStyle Sheet::StyleOf(SheetLayer layer) const {
    switch (layer) {
        case SheetLayer::Frames:
            return {kFrameColor, 1};
        case SheetLayer::Labels:
            return {kSheetLabelColor, 1};
        case SheetLayer::UnreachableLabels:
            return {kSheetUnreachableColor, 1};
        case SheetLayer::Glyphs:
            break;
    }
    return {kStrokeColor, penWidth_};
}

void Sheet::Trace(PenTarget& target, SheetLayer layer, const SheetPage& page, int top) const {
    for (const SheetCell& cell : page.cells) {
        const std::size_t i = cell.record;
        const Code code = CodeOf(i);
        const Pixel origin = layout_.GlyphOrigin(cell, top);
        switch (layer) {
            case SheetLayer::Frames: {
                const std::int32_t right = origin.x + LastColumn(2) * layout_.scx;
                const std::int32_t gridTop = origin.y - kLastRow * layout_.scy;
                target.BeginGlyph(i, code);
                target.MoveTo(origin);
                for (const Pixel corner :
                     {Pixel{right, origin.y}, Pixel{right, gridTop}, Pixel{origin.x, gridTop}, origin}) {
                    target.LineTo(corner);
                }
                break;
            }
            case SheetLayer::Labels:
            case SheetLayer::UnreachableLabels:
                if (reachable_[i] == (layer == SheetLayer::Labels)) {
                    target.BeginGlyph(i, code);
                    TraceLabel(target, cell, top);
                }
                break;
            case SheetLayer::Glyphs: {
                // The window's own mapping from the glyph grid to pixels, with
                // the cell's frame in place of the image's bottom edge.
                GlyphPen pen{target, origin.y, origin.x, layout_.scx, layout_.scy};
                target.BeginGlyph(i, code);
                DrawGlyph(pen, records_[i].strokes, WidthClass(code));
                break;
            }
        }
    }
}

SheetPage RowsOf(const SheetPage& page, int first, int count) {
    SheetPage part = page;
    part.cells.clear();
    part.rows = std::max(0, std::min(count, page.rows - first));
    for (SheetCell cell : page.cells) {
        if (cell.row < first || cell.row >= first + count) continue;
        cell.row -= first;
        part.cells.push_back(cell);
    }
    return part;
}

void Sheet::TraceLabel(PenTarget& target, const SheetCell& cell, int top) const {
    const std::string& code = records_[cell.record].code;
    Pixel at = layout_.LabelOrigin(cell, top);
    for (std::size_t i = 0; i < code.size() && i < 4; ++i) {
        TracePolylines(target, at, LabelGlyph(code[i]));
        at.x += kLabelAdvance;
    }
}

}  // namespace lokvar::sheet
