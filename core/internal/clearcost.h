// Not part of the core's API: how a canvas chooses between the two ways of
// clearing what it painted, so that the benchmark's floor clears as it does.
#pragma once

#include <cstddef>

namespace lokvar::internal {

// A clear fills the spans painted since the one before, when it knows them,
// rather than the box that holds them, where that costs less: each span
// costs about as much as this many pixels of a box, for the stores it
// starts and the lines it fetches.
inline constexpr std::size_t kClearSpanPixels = 16;

inline bool ClearsSpans(std::size_t spans, std::size_t pixels, std::size_t boxPixels) {
    return spans * kClearSpanPixels + pixels < boxPixels;
}

}  // namespace lokvar::internal
