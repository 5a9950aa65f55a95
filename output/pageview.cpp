#include "pageview.h"

#include "render.h"

#include <algorithm>

namespace lokvar::output {

double PenMm(const layout::PageLayout& page, std::size_t block, std::int32_t penWidth) {
    return std::max(penWidth, 1) * page.blocks[block].mmPerPixel;
}

PageView ViewOf(const layout::PageLayout& page, bool pageFile, std::int32_t penWidth) {
    if (pageFile || page.blocks.empty()) return {0, 0, page.size.width, page.size.height};
    const double margin = kFirstCellX * page.blocks.front().mmPerPixel + PenMm(page, 0, penWidth) / 2;
    return {-margin, -margin, page.size.width + 2 * margin, page.size.height + 2 * margin};
}

}  // namespace lokvar::output
