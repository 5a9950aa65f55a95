// A font's records as pages of labelled glyph cells, for a font designer to
// look over.
#pragma once

#include "fontfile.h"
#include "pen.h"

#include <QRect>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <vector>

namespace lokvar::sheet {

// Cells sit sixteen to a grid row. A code page holds the codes of one high
// byte (a JIS row, or the half-width codes 00xx), each in the column of its
// low byte's last hexadecimal digit and the grid row of its first one, so
// that a missing glyph leaves a gap where it belongs; grid rows without a
// record are left out. Records the lookup never finds come last, in file
// order, on pages of their own.
inline constexpr int kSheetColumns = 16;
inline constexpr int kStrayRowsPerPage = 6;

struct SheetCell {
    std::size_t record;  // index into the font's records
    int column;
    int row;
};

struct SheetPage {
    bool codeBlock = true;  // false: records the lookup never finds
    std::uint8_t high = 0;  // of every code on a code page
    int rows = 0;
    std::vector<SheetCell> cells;
};

// Paper a sheet's PDF may be printed on: each page scaled to the paper's
// width within a margin, its grid rows split over as many sheets of paper
// as they need, whole rows on each.
struct Paper {
    enum class Size { A4, A3, Letter };
    Size size = Size::A4;
    bool landscape = false;
};

// The part of `page` that grid rows [first, first + count) hold, those rows
// renumbered from 0.
SheetPage RowsOf(const SheetPage& page, int first, int count);

// Label characters are 8 x 12 pixels, 12 pixels apart.
inline constexpr int kLabelAdvance = 12;
inline constexpr int kLabelHeight = 12;

// The pixel geometry of the cells; the same for every page.
struct SheetLayout {
    int cellWidth = 0;
    int cellHeight = 0;
    int pad = 0;  // between the cell's edges and the glyph grid
    std::int32_t scx = 1;
    std::int32_t scy = 1;

    int PageWidth() const { return kSheetColumns * cellWidth; }
    int PageHeight(const SheetPage& page) const { return page.rows * cellHeight; }
    // The pixel that grid point (0, 0) of `cell` maps to, on a page whose
    // top edge is pixel row `top`.
    Pixel GlyphOrigin(const SheetCell& cell, int top) const;
    // Top left of the cell's code.
    Pixel LabelOrigin(const SheetCell& cell, int top) const;
    // Where the cell's character goes, right of its code.
    QRect CharacterBox(const SheetCell& cell, int top) const;
};

// Scales and pen from 1 to 100.
SheetLayout LayOutSheet(std::int32_t scx, std::int32_t scy, std::int32_t penWidth);

// What a sheet draws with the pen, each with a pen of its own, in painting
// order.
enum class SheetLayer { Frames, Labels, UnreachableLabels, Glyphs };
inline constexpr SheetLayer kSheetLayers[] = {SheetLayer::Frames, SheetLayer::Labels, SheetLayer::UnreachableLabels,
                                              SheetLayer::Glyphs};

struct PenStyle {
    QRgb color;
    std::int32_t width;
};

inline constexpr QRgb kSheetLabelColor = qRgb(0, 0, 0);
inline constexpr QRgb kSheetUnreachableColor = qRgb(144, 144, 144);

// The character a cell's label shows beside `code`: the one typed as
// `code`, when it is printable; empty otherwise.
QString LabelCharacter(Code code);

class Sheet {
public:
    Sheet(std::vector<FontRecord> records, std::int32_t scx, std::int32_t scy, std::int32_t penWidth);

    const SheetLayout& layout() const { return layout_; }
    const std::vector<FontRecord>& records() const { return records_; }
    const std::vector<SheetPage>& pages() const { return pages_; }
    // Whether the lookup ever returns record `index`: its code is four
    // upper-case hexadecimal digits and no earlier record has it.
    bool reachable(std::size_t index) const { return reachable_[index]; }
    // The code record `index` is written with; 0 when that is not four
    // upper-case hexadecimal digits.
    Code CodeOf(std::size_t index) const;

    PenStyle StyleOf(SheetLayer layer) const;
    // The moves and lines of one layer of `page`, drawn with its top edge
    // at pixel row `top`; each frame, label and glyph starts with
    // BeginGlyph.
    void Trace(PenTarget& target, SheetLayer layer, const SheetPage& page, int top) const;

private:
    void TraceLabel(PenTarget& target, const SheetCell& cell, int top) const;

    std::vector<FontRecord> records_;
    std::vector<bool> reachable_;
    std::int32_t penWidth_;
    SheetLayout layout_;
    std::vector<SheetPage> pages_;
};

}  // namespace lokvar::sheet
