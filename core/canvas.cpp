#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

struct Interval {
    double lo;
    double hi;
    bool empty() const { return !(lo <= hi); }
};

constexpr Interval kNothing{HUGE_VAL, -HUGE_VAL};

Interval Intersect(Interval a, Interval b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// ceil() and floor() of a value first clamped to [lo, hi], a range that
// fits an integer: span ends can lie far outside the image.
std::int64_t CeilWithin(double v, double lo, double hi) {
    v = std::clamp(v, lo, hi);
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) < v ? i + 1 : i;
}

std::int64_t FloorWithin(double v, double lo, double hi) {
    v = std::clamp(v, lo, hi);
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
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
    bits_ = image_.bits();
    bytesPerLine_ = image_.bytesPerLine();
    ForgetPainted();
}

void Canvas::SetPenColor(QRgb color) {
    if (color != penColor_) ForgetPainted();
    penColor_ = color;
}

void Canvas::SetPenWidth(std::int32_t width) {
    if (width >= 0) penWidth_ = width;
}

void Canvas::LineTo(Pixel to) {
    const Pixel from = pen_;
    pen_ = to;
    if (image_.isNull()) return;
    // Someone kept a copy of the picture: it must not see this line.
    if (!image_.isDetached()) bits_ = image_.bits();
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
    QRgb* const bits = reinterpret_cast<QRgb*>(bits_);
    const std::int64_t stride = bytesPerLine_ / static_cast<std::int64_t>(sizeof(QRgb));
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
    if (fullRows_ == height_) return;  // nothing left to paint in this colour
    const std::int64_t reach = penWidth_ / 2 + 1;
    if (std::max(from.x, to.x) + reach < 0 || std::min(from.x, to.x) - reach >= width_ ||
        std::max(from.y, to.y) + reach < 0 || std::min(from.y, to.y) - reach >= height_) {
        return;
    }
    if ((from.x == to.x || from.y == to.y) && penWidth_ <= kMaxTabledWidth) {
        AxisLine(from, to);
    } else {
        SlantedLine(from, to);
    }
}

// Half-width of the pen's round end on every row it touches, worked out once
// per width with the same arithmetic as SlantedLine, so that both paths agree.
void Canvas::MakeShape() {
    const double r = penWidth_ / 2.0;
    const double shift = penWidth_ % 2 == 0 ? -0.5 : 0.0;
    shape_.width = penWidth_;
    shape_.firstRow = static_cast<int>(std::ceil(shift - r));
    const int lastRow = static_cast<int>(std::floor(shift + r));
    shape_.end.clear();
    for (int k = shape_.firstRow; k <= lastRow; ++k) {
        const Interval row = DiscRow(shift, shift, r, k);
        shape_.end.push_back({static_cast<int>(std::ceil(row.lo)), static_cast<int>(std::floor(row.hi))});
    }
    shape_.band = {static_cast<int>(std::ceil(shift - r)), static_cast<int>(std::floor(shift + r))};
    shape_.evenWidth = penWidth_ % 2 == 0;
}

// Horizontal and vertical segments (and dots) of pens up to a sane width, in
// integers: each row's span is the round end's span at that row, stretched
// along the segment.
void Canvas::AxisLine(Pixel from, Pixel to) {
    const PenShape& shape = Shape();
    const int rows = static_cast<int>(shape.end.size());
    if (from.y == to.y) {
        const std::int64_t left = std::min(from.x, to.x), right = std::max(from.x, to.x);
        for (int k = 0; k < rows; ++k) {
            const std::int64_t j = std::int64_t{from.y} + shape.firstRow + k;
            if (j >= 0 && j < height_) Paint(static_cast<int>(j), left + shape.end[k].lo, right + shape.end[k].hi);
        }
        return;
    }
    const std::int64_t x = from.x;
    const std::int64_t top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
    // On an even width the segment runs along pixel corners: its last row
    // belongs to the round end.
    const std::int64_t bandBottom = shape.evenWidth ? bottom - 1 : bottom;
    const std::int64_t first = std::max<std::int64_t>(0, top + shape.firstRow);
    const std::int64_t last = std::min<std::int64_t>(height_ - 1, bottom + shape.firstRow + rows - 1);
    const std::int64_t bandFirst = std::max(first, top), bandLast = std::min(last, bandBottom);
    for (std::int64_t j = first; j < bandFirst && j <= last; ++j) {
        const Span& span = shape.end[static_cast<std::size_t>(j - top - shape.firstRow)];
        Paint(static_cast<int>(j), x + span.lo, x + span.hi);
    }
    // The rows along the segment share one span: clip it once.
    const std::int64_t left = std::max<std::int64_t>(0, x + shape.band.lo);
    const std::int64_t right = std::min<std::int64_t>(width_ - 1, x + shape.band.hi);
    if (bandFirst > bandLast || left > right) {
        // no row of the band is inside the image
    } else if (right - left < kShortSpan) {
        uchar* line = bits_ + bandFirst * bytesPerLine_;
        for (std::int64_t j = bandFirst; j <= bandLast; ++j, line += bytesPerLine_) {
            std::fill(reinterpret_cast<QRgb*>(line) + left, reinterpret_cast<QRgb*>(line) + right + 1, penColor_);
        }
    } else {
        for (std::int64_t j = bandFirst; j <= bandLast; ++j) PaintLong(static_cast<int>(j), left, right);
    }
    for (std::int64_t j = std::max(first, bandLast + 1); j <= last; ++j) {
        const Span& span = shape.end[static_cast<std::size_t>(j - bottom - shape.firstRow)];
        Paint(static_cast<int>(j), x + span.lo, x + span.hi);
    }
}

// Any segment and any width, in floating point. Across a row the band is the
// intersection of two strips whose ends move linearly from row to row:
// "along" keeps the foot of the perpendicular on the segment, "across" keeps
// the distance to the segment's line within r. The round ends add their
// discs on the rows they reach, from the pen's table where there is one.
void Canvas::SlantedLine(Pixel from, Pixel to) {
    const double r = penWidth_ / 2.0;
    const double shift = penWidth_ % 2 == 0 ? -0.5 : 0.0;
    const double ax = from.x + shift, ay = from.y + shift;
    const double bx = to.x + shift, by = to.y + shift;
    const int top = static_cast<int>(std::max(0.0, std::ceil(std::min(ay, by) - r)));
    const int bottom = static_cast<int>(std::min(height_ - 1.0, std::floor(std::max(ay, by) + r)));

    const double dx = bx - ax, dy = by - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = length > 0 ? dx / length : 0.0;
    const double uy = length > 0 ? dy / length : 0.0;
    const bool slanted = ux != 0 && uy != 0;
    const double alongSlope = slanted ? uy / ux : 0.0;
    const double alongLo = slanted ? std::min(0.0, length / ux) : 0.0;
    const double alongHi = slanted ? std::max(0.0, length / ux) : 0.0;
    const double acrossSlope = slanted ? ux / uy : 0.0;
    const double acrossHalf = slanted ? std::abs(r / uy) : 0.0;
    const double leftX = std::min(ax, bx), rightX = std::max(ax, bx);
    const double topY = std::min(ay, by), bottomY = std::max(ay, by);
    const PenShape* shape = penWidth_ <= kMaxTabledWidth ? &Shape() : nullptr;
    const double xLimit = width_;
    // Rows of the two round ends, where the pen has a table.
    const std::int64_t endRows = shape ? static_cast<std::int64_t>(shape->end.size()) : 0;
    const std::int64_t fromFirst = shape ? std::int64_t{from.y} + shape->firstRow : 0;
    const std::int64_t toFirst = shape ? std::int64_t{to.y} + shape->firstRow : 0;

    for (int j = top; j <= bottom; ++j) {
        Interval span = kNothing;
        if (slanted) {
            const double t = j - ay;
            const double along0 = ax - t * alongSlope;
            const double across0 = ax + t * acrossSlope;
            span = Intersect(Interval{along0 + alongLo, along0 + alongHi},
                             Interval{across0 - acrossHalf, across0 + acrossHalf});
        } else if (length > 0 && dy == 0) {
            span = Interval{leftX, rightX};
        } else if (length > 0 && j >= topY && j <= bottomY) {
            span = Interval{ax - r, ax + r};
        }
        std::int64_t left = INT64_MAX, right = INT64_MIN;
        if (!span.empty()) {
            left = CeilWithin(span.lo, -1, xLimit);
            right = FloorWithin(span.hi, -1, xLimit);
        }
        if (shape) {
            if (const std::int64_t k = j - fromFirst; k >= 0 && k < endRows) {
                left = std::min(left, from.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].lo});
                right = std::max(right, from.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].hi});
            }
            if (const std::int64_t k = j - toFirst; k >= 0 && k < endRows) {
                left = std::min(left, to.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].lo});
                right = std::max(right, to.x + std::int64_t{shape->end[static_cast<std::size_t>(k)].hi});
            }
        } else {
            for (const Interval disc : {DiscRow(ax, ay, r, j), DiscRow(bx, by, r, j)}) {
                if (disc.empty()) continue;
                left = std::min(left, CeilWithin(disc.lo, -1, xLimit));
                right = std::max(right, FloorWithin(disc.hi, -1, xLimit));
            }
        }
        Paint(j, left, right);
    }
}

// Wide pens can paint the same long spans over and over (a pen wider than the
// image paints every row whole for every segment). Each row remembers how far
// it is already painted in the pen's colour from either end, so that only the
// new part of a long span is written.
void Canvas::PaintLong(int row, std::int64_t left, std::int64_t right) {
    QRgb* const line = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(row) * bytesPerLine_);
    int& paintedLeft = paintedLeft_[static_cast<std::size_t>(row)];
    int& paintedRight = paintedRight_[static_cast<std::size_t>(row)];
    if (paintedLeft >= paintedRight) return;
    const std::int64_t from = std::max<std::int64_t>(left, paintedLeft);
    const std::int64_t to = std::min<std::int64_t>(right, paintedRight - 1);
    if (from <= to) std::fill(line + from, line + to + 1, penColor_);
    if (left <= paintedLeft) paintedLeft = static_cast<int>(std::max<std::int64_t>(paintedLeft, right + 1));
    if (right >= paintedRight - 1) paintedRight = static_cast<int>(std::min<std::int64_t>(paintedRight, left));
    if (paintedLeft >= paintedRight) ++fullRows_;
}

void Canvas::ForgetPainted() {
    paintedLeft_.assign(static_cast<std::size_t>(height_), 0);
    paintedRight_.assign(static_cast<std::size_t>(height_), width_);
    fullRows_ = 0;
}

}  // namespace lokvar
