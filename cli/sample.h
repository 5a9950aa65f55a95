// A picture of text set in an exported SVG font, for lokvar-font's --sample.
#pragma once

#include "inputlimits.h"
#include "svgexport.h"

namespace lokvar::fontconv {

// An ordinary SVG drawing `cp932Text` with the exported glyphs, laid out as
// the window lays out its cells at these scales: red strokes of the pen's
// width on the window's pixel plane, with round caps and joins. It shows
// the cells' full height and a margin of 10 pixels beyond the pen, and,
// unlike the window, cuts nothing off. Throws InputError for a text too
// long to lay out.
std::string SampleSvg(const SvgFontExport& font, std::string_view cp932Text, std::int32_t scx, std::int32_t scy,
                      std::int32_t penWidth);

}  // namespace lokvar::fontconv
