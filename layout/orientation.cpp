#include "orientation.h"

#include <algorithm>
#include <iterator>

namespace lokvar::layout {
namespace {

struct OrientationRange {
    char32_t first;
    char32_t last;
    VerticalOrientation orientation;
};

#include "verticalorientation_table.inc"

}  // namespace

VerticalOrientation VerticalOrientationOf(char32_t c) {
    const auto* range = std::upper_bound(std::begin(kOrientationRanges), std::end(kOrientationRanges), c,
                                         [](char32_t value, const OrientationRange& r) { return value < r.first; });
    if (range == std::begin(kOrientationRanges)) return VerticalOrientation::R;
    --range;
    return c <= range->last ? range->orientation : VerticalOrientation::R;
}

}  // namespace lokvar::layout
