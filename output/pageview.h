// What every picture of a laid-out page shows, and with which pen: the PDF
// page, the PNG preview, the SVG in millimetres and a window's page view
// frame the page alike.
#pragma once

#include "layout.h"

#include <cstddef>
#include <cstdint>

namespace lokvar::output {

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

}  // namespace lokvar::output
