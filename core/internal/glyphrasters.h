// Not part of the core's API: the row spans each glyph's strokes paint,
// kept by the canvas so that a glyph drawn again is only copied into place.
#pragma once

#include "../pen.h"
#include "segmentshapes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::internal {

// A cell's grid columns and rows in pixels, worked out once for a glyph
// rather than for every point.
struct GridPixels {
    std::array<std::int32_t, 30> columns{};
    std::array<std::int32_t, 32> rows{};

    GridPixels() = default;
    explicit GridPixels(const GlyphPen& cell) {
        for (int x = 0; x < 30; ++x) columns[static_cast<std::size_t>(x)] = GlyphPixel(cell, x, 0).x;
        for (int y = 0; y < 32; ++y) rows[static_cast<std::size_t>(y)] = GlyphPixel(cell, 0, y).y;
    }
    Pixel at(int x, int y) const { return {columns[static_cast<std::size_t>(x)], rows[static_cast<std::size_t>(y)]}; }
};

struct RowSpan {
    std::int32_t row;
    std::int32_t lo;
    std::int32_t hi;
};

// A glyph's pixels as row spans, overlaps merged, for a cell whose left edge
// is column 0. Its spans are grouped by length (internal/spanstores.h), so
// that each group is painted with the same stores and no branch on the
// length.
struct GlyphRaster {
    std::size_t tiny;   // spans of 1 to 3 pixels from here,
    std::size_t small;  // 4 to 16 pixels from here,
    std::size_t large;  // longer ones from here,
    std::size_t end;    // up to here
    std::int32_t left;  // the leftmost and rightmost column
    std::int32_t right;
    std::int32_t top;  // the first and last row painted; top > bottom when none is
    std::int32_t bottom;
    Pixel penEnd;        // where the strokes leave the pen, x from the cell's left edge
    std::size_t pixels;  // in all its spans
};

// What a glyph's strokes paint depends on its stroke data, the scales and
// the pen alone, and moves along with the cell: each glyph is worked out
// once and kept for as long as the scales and the pen stay the same.
class GlyphRasters {
public:
    static constexpr std::int64_t kMaxScale = 64;  // 31 * 64 <= SegmentShapes::kMaxExtent

    // For a picture `height` rows high: rows outside it are left out.
    explicit GlyphRasters(int height) : height_(height) {}

    // Whether a raster gives the very pixels that drawing the segments
    // would: a pen that draws through segment shapes, every segment short
    // enough to have one, and a cell whose columns do not wrap around, so
    // that moving the strokes along moves their pixels.
    static bool Fit(const GlyphPen& cell, std::int32_t penWidth);

    // The index of the raster of `glyphdata` in cells of `cell`'s scales,
    // painted with `pen` through `shapes`; made if need be. Where it fits.
    std::size_t Of(std::string_view glyphdata, const GlyphPen& cell, const PenShape& pen, SegmentShapes& shapes);

    const GlyphRaster& operator[](std::size_t index) const { return rasters_[index]; }
    const RowSpan* spans() const { return spans_.data(); }
    // Counts the times the rasters were forgotten: an index into them holds
    // for as long as this stays the same.
    std::uint64_t generation() const { return generation_; }

private:
    // A raster's place in slots_, open addressing by a hash of its stroke
    // data, which keys_ holds: one string for all of them rather than an
    // allocation each.
    struct Slot {
        std::uint64_t hash;
        std::size_t keyAt;  // in keys_
        std::size_t keySize;
        std::int32_t raster;  // index into rasters_, or -1 for an empty slot
    };
    // A glyph's segment while its raster is made.
    struct Segment {
        Pixel from;
        std::int32_t dx;
        std::int32_t dy;
        std::uint32_t shape;  // index into the shapes while they are not forgotten
    };
    // The rows of a narrow shape to set in the bitmap.
    struct MaskJob {
        std::uint64_t* line;         // the first row's word
        const std::uint64_t* masks;  // the first row's mask
        std::uint32_t rows;
        std::uint32_t shift;
    };
    // Columns and rows of the glyph's pixels, in the cell.
    struct Box {
        std::int64_t left;
        std::int64_t right;
        std::int64_t top;
        std::int64_t bottom;
    };
    static constexpr std::size_t kMinSlots = 256;  // a power of two; doubled as it fills
    static constexpr std::size_t kMaxKeyBytes = std::size_t{1} << 24;
    static constexpr std::size_t kMaxRasters = 1 << 14;
    static constexpr std::size_t kMaxSpans = std::size_t{1} << 20;
    static constexpr std::uint32_t kMaskJobBuckets = 31;
    static constexpr std::size_t kSortedJobs = 16;  // fewer jobs are taken as they come
    static constexpr int kStepsAcross = 2 * 29 + 1;
    static constexpr int kStepsDown = 2 * 31 + 1;
    using JobCounts = std::array<std::uint32_t, kMaskJobBuckets + 1>;

    void Forget(const GlyphPen& cell, std::int32_t penWidth);
    std::size_t SlotOf(std::uint64_t hash, std::string_view glyphdata) const;
    GlyphRaster Make(std::string_view glyphdata, const PenShape& pen, SegmentShapes& shapes);
    void FollowShapes(const SegmentShapes& shapes);
    Pixel ReadSegments(std::string_view glyphdata, const PenShape& pen, SegmentShapes& shapes);
    Box BoxOf(const SegmentShapes& shapes, bool kept) const;
    void SetSpans(const PenShape& pen, SegmentShapes& shapes, bool kept, const Box& box, std::size_t words,
                  JobCounts& jobsOfRows);
    void SetMasks(std::size_t words, JobCounts& jobsOfRows);
    void TakeRun(GlyphRaster& raster, std::int64_t left, std::int32_t row, std::size_t begin, std::size_t end);
    void TakeRuns(GlyphRaster& into, const Box& box, std::size_t rows);
    void TakeRuns(GlyphRaster& into, const Box& box, std::size_t rows, std::size_t words);
    std::size_t Keep(std::uint64_t hash, std::string_view glyphdata, GlyphRaster raster);

    int height_;
    std::int32_t scx_ = 0;  // the scales and pen width the rasters are for
    std::int32_t scy_ = 0;
    std::int32_t width_ = -1;
    std::uint64_t generation_ = 0;
    std::vector<Slot> slots_;
    std::string keys_;
    std::vector<GlyphRaster> rasters_;
    std::vector<RowSpan> spans_;
    // The grid of a cell whose left edge is column 0, at the rasters' scales.
    GridPixels grid_;
    // At the rasters' scales a segment's extent follows from its step on the
    // grid: the shape of each step, found once, is looked up directly rather
    // than by hashing its extent. Filled while the shapes of generation
    // stepGeneration_ are kept.
    std::vector<std::int32_t> stepShapes_;  // (x step + 29) * kStepsDown + y step + 31 -> shape, or -1
    std::uint64_t stepGeneration_ = ~std::uint64_t{0};
    // A glyph's segments, its steps on the grid, its pixels and its spans
    // while its raster is made.
    std::vector<Segment> segments_;
    std::vector<std::uint32_t> gridSteps_;
    std::vector<std::uint64_t> bitmap_;
    std::vector<MaskJob> maskJobs_;
    std::vector<MaskJob> sortedJobs_;
    std::array<std::vector<RowSpan>, 3> groupSpans_;  // tiny, small and large
};

}  // namespace lokvar::internal
