// A font's records as a table of glyphs, for a font designer to look over.
#pragma once

#include "render.h"

#include <QRgb>

#include <cstdint>
#include <vector>

namespace lokvar::cli {

// Cells of equal size, sixteen to a row, in file order. Each cell holds the
// record's code as a label at its top and below it the glyph grid, framed,
// with room for the pen around it.
struct SheetLayout {
    int columns = 1;
    int rows = 1;
    int cellWidth = 0;
    int cellHeight = 0;
    int width = 0;
    int height = 0;
    int pad = 0;  // between the cell's edges and the glyph grid
    std::int32_t scx = 1;
    std::int32_t scy = 1;

    // The pixel that grid point (0, 0) of cell `index` maps to.
    Pixel GlyphOrigin(std::size_t index) const;
    // Top left of the label of cell `index`.
    Pixel LabelOrigin(std::size_t index) const;
};

// Scales and pen from 1 to 100. Throws std::runtime_error with the window's
// out-of-resources text when the sheet is too large for a 32-bit image.
SheetLayout LayOutSheet(std::size_t records, std::int32_t scx, std::int32_t scy, std::int32_t pen);

// What a sheet draws, each with a pen of its own, in painting order.
enum class SheetLayer { Frames, Labels, UnreachableLabels, Glyphs };
inline constexpr SheetLayer kSheetLayers[] = {SheetLayer::Frames, SheetLayer::Labels, SheetLayer::UnreachableLabels,
                                              SheetLayer::Glyphs};

struct PenStyle {
    QRgb color;
    std::int32_t width;
};

// Label characters are 8 x 12 pixels, 12 pixels apart.
inline constexpr int kLabelAdvance = 12;
inline constexpr int kLabelHeight = 12;

class Sheet {
public:
    Sheet(std::vector<FontRecord> records, std::int32_t scx, std::int32_t scy, std::int32_t pen);

    const SheetLayout& layout() const { return layout_; }
    const std::vector<FontRecord>& records() const { return records_; }
    // Whether the lookup ever returns record `index`: its code is four
    // upper-case hexadecimal digits and no earlier record has it.
    bool reachable(std::size_t index) const { return reachable_[index]; }

    PenStyle StyleOf(SheetLayer layer) const;
    // The moves and lines of one layer; each frame, label and glyph starts
    // with BeginGlyph.
    void Trace(PenTarget& target, SheetLayer layer) const;

private:
    void TraceLabel(PenTarget& target, std::size_t index) const;

    std::vector<FontRecord> records_;
    std::vector<bool> reachable_;
    std::int32_t pen_;
    SheetLayout layout_;
};

}  // namespace lokvar::cli
