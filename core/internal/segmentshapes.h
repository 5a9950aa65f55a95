// Not part of the core's API: the row spans of a wide pen's segments, kept
// by the segment's extent.
#pragma once

#include "segmentrows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lokvar::internal {

// The row spans of a segment depend on its extent and the pen alone: glyphs
// repeat the same few extents at a given scale, so each is worked out once
// and then only moved into place.
struct SegmentShape {
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t top;  // first row, relative to the segment's start
    std::int32_t rows;
    std::size_t first;  // index of its first span and mask
    std::int32_t left;  // the leftmost and rightmost column of all spans
    std::int32_t right;
    bool masked;  // no wider than 64 columns: its rows have masks
};

// The shapes of one pen width at a time, for segments whose extent is at
// most kMaxExtent either way.
class SegmentShapes {
public:
    static constexpr std::int64_t kMaxExtent = 2047;

    // The shape of the segment (dx, dy) of `pen`: the shapes of any other
    // width are forgotten first, and all of them when they fill their room.
    const SegmentShape& Of(const PenShape& pen, std::int32_t dx, std::int32_t dy) {
        Follow(pen.width);
        const std::int32_t index = slots_[Slot(dx, dy)];
        return index >= 0 ? shapes_[static_cast<std::size_t>(index)] : Add(pen, dx, dy);
    }
    // Forgets the shapes of any other width than `width`.
    void Follow(std::int32_t width) {
        if (width_ != width) Forget(width);
    }

    const SegmentShape& operator[](std::size_t index) const { return shapes_[index]; }
    std::size_t IndexOf(const SegmentShape& shape) const { return static_cast<std::size_t>(&shape - shapes_.data()); }
    const Span* SpansOf(const SegmentShape& shape) const { return spans_.data() + shape.first; }
    // Beside each span of a narrow shape, its columns as bits from the
    // shape's left: a glyph's raster is made from these a row at a time.
    const std::uint64_t* MasksOf(const SegmentShape& shape) const { return masks_.data() + shape.first; }
    // Counts the times the shapes were forgotten: an index into them holds
    // for as long as this stays the same.
    std::uint64_t generation() const { return generation_; }
    // How far any shape made for this width reaches beyond its segment's
    // ends, in columns or rows.
    std::int64_t reach() const { return reach_; }

private:
    static constexpr std::size_t kMinSlots = 256;  // a power of two; doubled as it fills
    static constexpr std::size_t kMaxShapes = 4096;
    static constexpr std::size_t kMaxSpans = std::size_t{1} << 19;

    std::size_t Slot(std::int32_t dx, std::int32_t dy) const {
        const std::uint32_t key = (static_cast<std::uint32_t>(dx) & 0xFFFF) | static_cast<std::uint32_t>(dy) << 16;
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = (key * 0x9E3779B1u) >> 16 & mask;
        for (;; slot = (slot + 1) & mask) {
            const std::int32_t index = slots_[slot];
            if (index < 0) return slot;
            const SegmentShape& known = shapes_[static_cast<std::size_t>(index)];
            if (known.dx == dx && known.dy == dy) return slot;
        }
    }
    const SegmentShape& Add(const PenShape& pen, std::int32_t dx, std::int32_t dy);
    void Forget(std::int32_t width);
    void MakeRoom();
    void KeepReach(const SegmentShape& shape);
    void MakeMasks(SegmentShape& shape);

    std::int32_t width_ = -1;  // the pen width the shapes are for
    std::vector<std::int32_t> slots_;  // open addressing by extent: index into shapes_, or -1
    std::vector<SegmentShape> shapes_;
    std::vector<Span> spans_;
    std::vector<std::uint64_t> masks_;
    std::uint64_t generation_ = 0;
    std::int64_t reach_ = 0;
};

}  // namespace lokvar::internal
