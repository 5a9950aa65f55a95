#include "sheet.h"

#include <algorithm>
#include <climits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lokvar::cli {
namespace {

constexpr int kColumns = 16;  // codes that run in sequence line up in hex columns
constexpr int kMargin = 6;
constexpr int kLabelUnit = 2;  // pixels per step of the label grid

constexpr QRgb kFrameColor = qRgb(208, 208, 208);
constexpr QRgb kLabelColor = qRgb(0, 0, 0);
constexpr QRgb kUnreachableColor = qRgb(144, 144, 144);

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

bool UpperHex(std::string_view code) {
    return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

Code CodeOf(std::string_view hex) { return static_cast<Code>(std::stoi(std::string(hex), nullptr, 16)); }

int Checked(std::int64_t pixels) {
    if (pixels > INT_MAX) throw std::runtime_error("システム リソースが足りません");
    return static_cast<int>(pixels);
}

}  // namespace

Pixel SheetLayout::GlyphOrigin(std::size_t index) const {
    const auto column = static_cast<std::int32_t>(index % static_cast<std::size_t>(columns));
    const auto row = static_cast<std::int32_t>(index / static_cast<std::size_t>(columns));
    return {column * cellWidth + pad, row * cellHeight + kMargin + kLabelHeight + pad + 31 * scy};
}

Pixel SheetLayout::LabelOrigin(std::size_t index) const {
    const auto column = static_cast<std::int32_t>(index % static_cast<std::size_t>(columns));
    const auto row = static_cast<std::int32_t>(index / static_cast<std::size_t>(columns));
    return {column * cellWidth + pad, row * cellHeight + kMargin};
}

SheetLayout LayOutSheet(std::size_t records, std::int32_t scx, std::int32_t scy, std::int32_t pen) {
    SheetLayout layout;
    layout.scx = scx;
    layout.scy = scy;
    // A wide pen reaches half its width past the grid.
    layout.pad = (pen + 1) / 2 + kMargin;
    const int labelWidth = 3 * kLabelAdvance + 4 * kLabelUnit;  // four characters
    layout.cellWidth = std::max(2 * layout.pad + 29 * scx + 1, layout.pad + labelWidth + kMargin);
    layout.cellHeight = kMargin + kLabelHeight + 2 * layout.pad + 31 * scy + 1;
    layout.columns = static_cast<int>(std::clamp<std::size_t>(records, 1, kColumns));
    const std::size_t rows = std::max<std::size_t>(1, (records + kColumns - 1) / kColumns);
    if (rows > static_cast<std::size_t>(INT_MAX)) throw std::runtime_error("システム リソースが足りません");
    layout.rows = static_cast<int>(rows);
    layout.width = Checked(std::int64_t{layout.columns} * layout.cellWidth);
    layout.height = Checked(std::int64_t{layout.rows} * layout.cellHeight);
    return layout;
}

Sheet::Sheet(std::vector<FontRecord> records, std::int32_t scx, std::int32_t scy, std::int32_t pen)
    : records_(std::move(records)), pen_(pen), layout_(LayOutSheet(records_.size(), scx, scy, pen)) {
    std::set<std::string> seen;
    reachable_.reserve(records_.size());
    for (const FontRecord& record : records_) {
        reachable_.push_back(UpperHex(record.code) && seen.insert(record.code).second);
    }
}

PenStyle Sheet::StyleOf(SheetLayer layer) const {
    switch (layer) {
        case SheetLayer::Frames:
            return {kFrameColor, 1};
        case SheetLayer::Labels:
            return {kLabelColor, 1};
        case SheetLayer::UnreachableLabels:
            return {kUnreachableColor, 1};
        case SheetLayer::Glyphs:
            break;
    }
    return {kStrokeColor, pen_};
}

void Sheet::Trace(PenTarget& target, SheetLayer layer) const {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Code code = UpperHex(records_[i].code) ? CodeOf(records_[i].code) : 0;
        const Pixel origin = layout_.GlyphOrigin(i);
        switch (layer) {
            case SheetLayer::Frames: {
                const std::int32_t right = origin.x + 29 * layout_.scx;
                const std::int32_t top = origin.y - 31 * layout_.scy;
                target.BeginGlyph(i, code);
                target.MoveTo(origin);
                for (const Pixel corner : {Pixel{right, origin.y}, Pixel{right, top}, Pixel{origin.x, top}, origin}) {
                    target.LineTo(corner);
                }
                break;
            }
            case SheetLayer::Labels:
            case SheetLayer::UnreachableLabels:
                if (reachable_[i] == (layer == SheetLayer::Labels)) {
                    target.BeginGlyph(i, code);
                    TraceLabel(target, i);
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

void Sheet::TraceLabel(PenTarget& target, std::size_t index) const {
    const std::string& code = records_[index].code;
    Pixel at = layout_.LabelOrigin(index);
    for (std::size_t i = 0; i < code.size() && i < 4; ++i) {
        TracePolylines(target, at, LabelGlyph(code[i]));
        at.x += kLabelAdvance;
    }
}

}  // namespace lokvar::cli
