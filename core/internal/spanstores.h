// Not part of the core's API: how a canvas fills the short spans of a glyph,
// so that the benchmark's floor fills them as it does.
#pragma once

#include <QRgb>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace lokvar::internal {

// Spans are filled in groups by length, each group with the same stores, so
// that no branch on the length goes the wrong way: up to kTinySpan pixels,
// up to kSmallSpan, and longer.
inline constexpr std::size_t kTinySpan = 3;
inline constexpr std::size_t kSmallSpan = 16;

// 0, 1 or 2: the group of a span of `length` pixels, found without a branch.
inline std::size_t SpanGroup(std::size_t length) { return (length > kTinySpan) + (length > kSmallSpan); }

// The rows seldom lie in the cache: a fill fetches the row of the span this
// many spans further on, so that many fetches are under way at once.
inline constexpr std::size_t kFetchAhead = 16;

// Pixels 0 to `last` from `p`, a tiny span: three stores, some of them on
// the same pixel, cost less than a branch on the length.
inline void StoreTiny(QRgb* p, int last, QRgb color) {
    p[0] = color;
    p[std::min(1, last)] = color;
    p[last] = color;
}

// Pixels 0 to `last` from `p`, a small span: four stores of `four`, the
// colour four times, that overlap where the span is shorter than 16.
inline void StoreSmall(QRgb* p, int last, const QRgb (&four)[4]) {
    const int lastFour = last - 3;
    std::memcpy(p, four, sizeof four);
    std::memcpy(p + std::min(4, lastFour), four, sizeof four);
    std::memcpy(p + std::min(8, lastFour), four, sizeof four);
    std::memcpy(p + lastFour, four, sizeof four);
}

}  // namespace lokvar::internal
