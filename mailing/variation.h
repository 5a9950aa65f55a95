// A written look: each glyph of a laid-out page varied a little, so that no
// two cards and no two of the same character are alike.
#pragma once

#include "layout.h"

#include <cstdint>

namespace lokvar::mailing {

struct Variation {
    // 0 leaves the page as it is; 1, the most, makes a glyph up to 8%
    // smaller, slants it by up to about 4.5 degrees and moves its points by
    // up to 1.5% of its size.
    double strength = 0;
    std::uint64_t seed = 0;
};

// Varies every glyph of `page` in size, position, slant and a small smooth
// wobble of its points, from `variation.seed` and the glyph's place in the
// page, so that one seed gives the same page each time. A glyph stays
// inside the box of its strokes as laid out, and so inside its cell; its
// strokes keep their order, their direction and their points (a stroke
// that continued another still does). Throws std::invalid_argument for a
// strength outside 0 to 1.
void Vary(layout::PageLayout& page, const Variation& variation);

}  // namespace lokvar::mailing
