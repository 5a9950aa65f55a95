#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lokvar {
namespace {

using i128 = __int128;

std::int64_t FloorDiv(i128 num, i128 den) {  // den > 0
    i128 q = num / den;
    if (num % den != 0 && num < 0) --q;
    return static_cast<std::int64_t>(q);
}

std::int64_t CeilDiv(i128 num, i128 den) {  // den > 0
    i128 q = num / den;
    if (num % den != 0 && num > 0) ++q;
    return static_cast<std::int64_t>(q);
}

// Values of x for which `slope * x + offset` lies in [lo, hi].
struct Interval {
    double lo;
    double hi;
    bool empty() const { return !(lo <= hi); }
};

constexpr Interval kEverything{-HUGE_VAL, HUGE_VAL};
constexpr Interval kNothing{HUGE_VAL, -HUGE_VAL};

Interval SolveLinear(double slope, double offset, double lo, double hi) {
    if (slope == 0) return offset >= lo && offset <= hi ? kEverything : kNothing;
    const double a = (lo - offset) / slope;
    const double b = (hi - offset) / slope;
    return slope > 0 ? Interval{a, b} : Interval{b, a};
}

Interval Intersect(Interval a, Interval b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

Interval Hull(Interval a, Interval b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// Points of the row at height `y` within `r` of the disc centre (cx, cy).
Interval DiscRow(double cx, double cy, double r, double y) {
    const double dy = std::abs(y - cy);
    if (dy > r) return kNothing;
    const double half = std::sqrt((r - dy) * (r + dy));
    return {cx - half, cx + half};
}

}  // namespace

void Canvas::Clear(QRgb color) {
    if (image_.isNull()) {
        // The screen's colour format: 32 bits a pixel, no palette.
        image_ = QImage(width_, height_, QImage::Format_RGB32);
        if (image_.isNull()) throw std::runtime_error("システム リソースが足りません");
    }
    image_.fill(color);
}

void Canvas::SetPenWidth(std::int32_t width) {
    if (width >= 0) penWidth_ = width;
}

void Canvas::LineTo(Pixel to) {
    const Pixel from = pen_;
    pen_ = to;
    if (image_.isNull()) return;
    if (penWidth_ <= 1) {
        ThinLine(from, to);
    } else {
        WideLine(from, to);
    }
}

// A one-pixel line: one pixel per step along the major axis, the start pixel
// drawn and the end pixel left out; the minor coordinate of step i is
// round(i * minor / major), halves rounded away from the start. Only the steps
// that land inside the image are walked, so a line of any length costs at most
// the image's width.
void Canvas::ThinLine(Pixel from, Pixel to) {
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const std::int64_t major0 = xMajor ? from.x : from.y;
    const std::int64_t minor0 = xMajor ? from.y : from.x;
    const std::int64_t majorDelta = xMajor ? dx : dy;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t am = std::abs(majorDelta);
    const std::int64_t ad = std::abs(minorDelta);
    const std::int64_t majorStep = majorDelta > 0 ? 1 : -1;
    const std::int64_t minorStep = minorDelta >= 0 ? 1 : -1;
    const std::int64_t majorLimit = xMajor ? width_ : height_;
    const std::int64_t minorLimit = xMajor ? height_ : width_;

    // Steps whose major coordinate is inside the image.
    std::int64_t lo = 0;
    std::int64_t hi = am - 1;
    if (majorStep > 0) {
        lo = std::max(lo, -major0);
        hi = std::min(hi, majorLimit - 1 - major0);
    } else {
        lo = std::max(lo, major0 - (majorLimit - 1));
        hi = std::min(hi, major0);
    }
    if (lo > hi) return;

    // Steps whose minor offset k(i) = floor((2 i ad + am) / (2 am)) keeps the
    // minor coordinate inside the image.
    const std::int64_t kLo = minorStep > 0 ? -minor0 : minor0 - (minorLimit - 1);
    const std::int64_t kHi = minorStep > 0 ? minorLimit - 1 - minor0 : minor0;
    if (ad == 0) {
        if (kLo > 0 || kHi < 0) return;
    } else {
        lo = std::max(lo, CeilDiv(i128{2} * am * kLo - am, i128{2} * ad));
        hi = std::min(hi, FloorDiv(i128{2} * am * (i128{kHi} + 1) - am - 1, i128{2} * ad));
    }
    if (lo > hi) return;

    const i128 start = i128{2} * lo * ad + am;
    std::int64_t k = static_cast<std::int64_t>(start / (i128{2} * am));
    std::int64_t rem = static_cast<std::int64_t>(start % (i128{2} * am));
    QRgb* const bits = reinterpret_cast<QRgb*>(image_.bits());
    const std::int64_t stride = image_.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb));
    for (std::int64_t i = lo; i <= hi; ++i) {
        const std::int64_t major = major0 + majorStep * i;
        const std::int64_t minor = minor0 + minorStep * k;
        const std::int64_t x = xMajor ? major : minor;
        const std::int64_t y = xMajor ? minor : major;
        bits[y * stride + x] = penColor_;
        rem += 2 * ad;
        if (rem >= 2 * am) {
            rem -= 2 * am;
            ++k;
        }
    }
}

// A band of the pen's width around the segment with round ends: every pixel
// whose centre lies within half the width of the segment. Pixel (i, j) has its
// centre at (i, j); an even width puts the segment on the pixel corners so
// that the band is exactly that many pixels across. Rows are filled as spans,
// so the cost follows the rows inside the image, not the segment's length.
void Canvas::WideLine(Pixel from, Pixel to) {
    const double r = penWidth_ / 2.0;
    const double shift = penWidth_ % 2 == 0 ? -0.5 : 0.0;
    const double ax = from.x + shift, ay = from.y + shift;
    const double bx = to.x + shift, by = to.y + shift;
    if (std::max(ax, bx) + r < 0 || std::min(ax, bx) - r > width_ - 1) return;
    const double top = std::max(0.0, std::ceil(std::min(ay, by) - r));
    const double bottom = std::min(height_ - 1.0, std::floor(std::max(ay, by) + r));
    if (top > bottom) return;

    const double dx = bx - ax, dy = by - ay;
    const double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 0.0;
    const double uy = length > 0 ? dy / length : 0.0;
    QRgb* const bits = reinterpret_cast<QRgb*>(image_.bits());
    const std::int64_t stride = image_.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb));
    for (int j = static_cast<int>(top); j <= static_cast<int>(bottom); ++j) {
        Interval span = Hull(DiscRow(ax, ay, r, j), DiscRow(bx, by, r, j));
        if (length > 0) {
            // Along the segment: 0 <= (P - A).u <= length; across it: |(P - A) x u| <= r.
            const Interval along = SolveLinear(ux, (j - ay) * uy - ax * ux, 0, length);
            const Interval across = SolveLinear(uy, -(j - ay) * ux - ax * uy, -r, r);
            span = Hull(span, Intersect(along, across));
        }
        if (span.empty()) continue;
        const double left = std::max(0.0, std::ceil(span.lo));
        const double right = std::min(width_ - 1.0, std::floor(span.hi));
        if (left > right) continue;
        QRgb* row = bits + j * stride;
        std::fill(row + static_cast<std::int64_t>(left), row + static_cast<std::int64_t>(right) + 1, penColor_);
    }
}

}  // namespace lokvar
