// Text for pen plotters, engravers and CNC machines: a page laid out in
// millimetres (layout.h) as HPGL, G-code or SVG.
#pragma once

#include "layout.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::cli {

// ---------------------------------------------------------------------------
// Lines of text

// A text as typed on the command line, where a line break cannot be typed:
// "\n" (backslash, n) breaks the line and "\\" is one backslash; any other
// backslash stands for itself, so that "C:\x" needs no doubling.
std::string UnescapeText(std::string_view text);

// The lines of `text`, apart at LF, CR LF or CR. An empty text is one empty
// line; a break at the end leaves an empty last line.
std::vector<std::string> SplitLines(std::string_view text);

// ---------------------------------------------------------------------------
// Machine files

// HPGL: absolute plotter units of 1/40 mm, pen 1, pen up at the end.
// Throws std::range_error when a point lies beyond 2^30 units of the origin.
std::string HpglDocument(const layout::PageLayout& page);

struct GcodeSettings {
    double feed;          // mm/min, for the lines drawn
    std::string penUp;    // lines apart by "\n" (escaped or real)
    std::string penDown;
};

// G-code in millimetres: the comment lines first, then travel as G0 with the
// pen up and drawing as G1; at the end the pen goes up and back to the
// origin.
std::string GcodeDocument(const layout::PageLayout& page, const GcodeSettings& settings,
                          std::span<const std::string> comment);

// What a picture of the page shows, in page millimetres: the page itself,
// or without a page file the box and a margin as wide as the window's left
// of the first cell and half the pen, so that no stroke is cut.
struct PageView {
    double left;
    double bottom;
    double width;
    double height;
};
PageView ViewOf(const layout::PageLayout& page, bool pageFile, std::int32_t penWidth);

// The pen of block `block` in mm: `penWidth` pixels of the window, at least one.
double PenMm(const layout::PageLayout& page, std::size_t block, std::int32_t penWidth);

// The page as SVG, its user unit the millimetre and Y downward, one path per
// glyph in the window's colour, a group per block with its pen.
std::string PlotSvgDocument(const layout::PageLayout& page, const PageView& view, std::int32_t penWidth);

using layout::FormatMm;

}  // namespace lokvar::cli
