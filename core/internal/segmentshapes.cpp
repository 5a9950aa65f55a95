#include "segmentshapes.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lokvar::internal {

PenShape MakePenShape(std::int32_t width) {
    const double r = width / 2.0;
    const double shift = width % 2 == 0 ? -0.5 : 0.0;
    PenShape shape;
    shape.width = width;
    shape.firstRow = static_cast<int>(std::ceil(shift - r));
    const int lastRow = static_cast<int>(std::floor(shift + r));
    for (int k = shape.firstRow; k <= lastRow; ++k) {
        const Interval row = DiscRow(shift, shift, r, k);
        shape.end.push_back({static_cast<int>(std::ceil(row.lo)), static_cast<int>(std::floor(row.hi))});
    }
    shape.band = {static_cast<int>(std::ceil(shift - r)), static_cast<int>(std::floor(shift + r))};
    shape.evenWidth = width % 2 == 0;
    return shape;
}

void SegmentShapes::Forget(std::int32_t width) {
    ++generation_;
    if (width_ != width) reach_ = 0;
    width_ = width;
    slots_.assign(kMinSlots, -1);
    shapes_.clear();
    spans_.clear();
    masks_.clear();
}

// Room for one shape more: all of them forgotten when full, the slots
// doubled when half full, so that a look-up seldom tries more than one.
void SegmentShapes::MakeRoom() {
    if (shapes_.size() >= kMaxShapes || spans_.size() >= kMaxSpans) Forget(width_);
    if (2 * (shapes_.size() + 1) > slots_.size()) {
        slots_.assign(2 * slots_.size(), -1);
        for (std::size_t i = 0; i < shapes_.size(); ++i) {
            slots_[Slot(shapes_[i].dx, shapes_[i].dy)] = static_cast<std::int32_t>(i);
        }
    }
}

const SegmentShape& SegmentShapes::Add(const PenShape& pen, std::int32_t dx, std::int32_t dy) {
    MakeRoom();
    // The segment from the origin, unclipped, by the same arithmetic as a
    // segment drawn directly. Its rows come in order, each once, into room
    // made for all of them beforehand.
    const bool axis = dx == 0 || dy == 0;
    const double r = pen.width / 2.0;
    const double shift = pen.width % 2 == 0 ? -0.5 : 0.0;
    std::int64_t top = 0, bottom = 0;
    if (axis) {
        top = std::int64_t{std::min(0, dy)} + pen.firstRow;
        bottom = std::int64_t{std::max(0, dy)} + pen.firstRow + static_cast<std::int64_t>(pen.end.size()) - 1;
    } else {
        top = static_cast<std::int64_t>(std::ceil(std::min(0.0, static_cast<double>(dy)) + shift - r));
        bottom = static_cast<std::int64_t>(std::floor(std::max(0.0, static_cast<double>(dy)) + shift + r));
    }
    const std::size_t first = spans_.size();
    spans_.resize(first + static_cast<std::size_t>(std::max<std::int64_t>(0, bottom - top + 1)));
    Span* out = spans_.data() + first;
    int shapeLeft = INT32_MAX, shapeRight = INT32_MIN;  // of the rows that are not empty
    const auto keep = [&](std::int64_t, std::int64_t left, std::int64_t right) {
        const bool empty = left > right;
        const Span span = empty ? Span{1, 0} : Span{static_cast<int>(left), static_cast<int>(right)};
        *out++ = span;
        shapeLeft = std::min(shapeLeft, empty ? INT32_MAX : span.lo);
        shapeRight = std::max(shapeRight, empty ? INT32_MIN : span.hi);
    };
    if (axis) {
        AxisRows(pen, Pixel{0, 0}, Pixel{dx, dy}, INT64_MIN, INT64_MAX, keep);
    } else {
        constexpr double kFar = 1 << 20;  // beyond any span of a shaped segment
        SlantedRows(pen.width, Pixel{0, 0}, Pixel{dx, dy}, &pen, top, bottom, -kFar, kFar, keep);
    }
    SegmentShape shape{dx, dy, static_cast<std::int32_t>(top), static_cast<std::int32_t>(out - (spans_.data() + first)),
                       first, shapeLeft, shapeRight, false};
    spans_.resize(first + static_cast<std::size_t>(shape.rows));
    KeepReach(shape);
    MakeMasks(shape);
    slots_[Slot(dx, dy)] = static_cast<std::int32_t>(shapes_.size());
    shapes_.push_back(shape);
    return shapes_.back();
}

void SegmentShapes::KeepReach(const SegmentShape& shape) {
    if (shape.left > shape.right) return;
    reach_ = std::max({reach_, std::int64_t{std::min(0, shape.dx)} - shape.left,
                       std::int64_t{shape.right} - std::max(0, shape.dx), std::int64_t{std::min(0, shape.dy)} - shape.top,
                       std::int64_t{shape.top} + shape.rows - 1 - std::max(0, shape.dy)});
}

// The new shape's masks, zero where it is too wide to have them.
void SegmentShapes::MakeMasks(SegmentShape& shape) {
    shape.masked = shape.left <= shape.right && std::int64_t{shape.right} - shape.left < 64;
    masks_.resize(spans_.size());
    if (!shape.masked) return;
    for (std::size_t i = shape.first; i < spans_.size(); ++i) {
        const Span span = spans_[i];
        const std::uint64_t bits = ~std::uint64_t{0} >> ((63 - (span.hi - span.lo)) & 63) << ((span.lo - shape.left) & 63);
        masks_[i] = span.lo <= span.hi ? bits : 0;
    }
}

}  // namespace lokvar::internal
