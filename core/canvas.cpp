#include "canvas.h"

#include "internal/clearcost.h"
#include "internal/spanstores.h"
#include "strokes.h"

#include <QImage>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace lokvar {
namespace {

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

// A hash of a glyph's stroke data, which is looked up for every glyph drawn:
// a few dozen bytes, taken eight at a time.
std::uint64_t HashBytes(std::string_view bytes) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;
    const char* const p = bytes.data();
    const std::size_t n = bytes.size();
    std::uint64_t h = n * kOdd;
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * kOdd;
        h ^= h >> 29;
    };
    std::uint64_t word = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        std::memcpy(&word, p + n - 8, 8);  // the last bytes, overlapping the ones before
        mix(word);
    } else if (n >= 4) {
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        mix(std::uint64_t{head} << 32 | tail);
    } else if (n > 0) {
        mix(std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
            std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 | static_cast<unsigned char>(p[n - 1]));
    }
    return h ^ (h >> 32);
}

// What each byte of stroke data does as InterpretStrokes reads it, for a
// reading without a branch per byte: a glyph mixes moves, lines and settings
// in no order that a branch could learn. The reading keeps the pen's grid
// point and the current one in the bytes of one word, pen x and y in the low
// two, the point's x and y in the high two; a byte keeps some of those bits
// and sets others, and a move or a line then brings the pen to the point.
struct StrokeByte {
    std::uint32_t keep;
    std::uint32_t set;
    std::uint32_t pen;    // 0xFFFF where the pen goes to the point (moves and lines), else 0
    std::uint32_t draws;  // 1 for a line from the pen to the point
};

constexpr std::array<StrokeByte, 256> kStrokeBytes = [] {
    std::array<StrokeByte, 256> table{};
    for (StrokeByte& b : table) b = {~std::uint32_t{0}, 0, 0, 0};
    const auto x = [&table](int b, int value, bool moves, bool draws) {
        table[static_cast<std::size_t>(b)] = {0xFF00FFFF, static_cast<std::uint32_t>(value) << 16, moves ? 0xFFFFu : 0u,
                                              draws};
    };
    const auto y = [&table](int b, int value, bool draws) {
        table[static_cast<std::size_t>(b)] = {0x00FFFFFF, static_cast<std::uint32_t>(value) << 24, 0xFFFF, draws};
    };
    for (int b = 0x21; b <= 0x26; ++b) x(b, b - 0x21, true, false);
    for (int b = 0x28; b <= 0x3F; ++b) x(b, b - 0x22, true, false);
    for (int b = 0x40; b <= 0x5B; ++b) x(b, b - 0x40, true, true);
    for (int b = 0x5E; b <= 0x5F; ++b) x(b, b - 0x42, true, true);
    for (int b = 0x60; b <= 0x7D; ++b) x(b, b - 0x60, false, false);
    y(0x7E, 0, false);
    for (int b = 0xA1; b <= 0xBF; ++b) y(b, b - 0xA0, false);
    for (int b = 0xC0; b <= 0xDF; ++b) y(b, b - 0xC0, true);
    return table;
}();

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

using internal::ClearsSpans;
using internal::kFetchAhead;
using internal::SpanGroup;
using internal::StoreSmall;
using internal::StoreTiny;

Interval Intersect(Interval a, Interval b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// ceil() and floor() of a value first clamped to [lo, hi], a range that
// fits an integer: span ends can lie far outside the image.
std::int64_t CeilWithin(double v, double lo, double hi) {
    v = std::clamp(v, lo, hi);
    const auto i = static_cast<std::int64_t>(v);
    return i + (static_cast<double>(i) < v);  // no branch: which way it goes is the data's
}

std::int64_t FloorWithin(double v, double lo, double hi) {
    v = std::clamp(v, lo, hi);
    const auto i = static_cast<std::int64_t>(v);
    return i - (static_cast<double>(i) > v);
}

// Points of the row at height `y` within `r` of the disc centre (cx, cy).
Interval DiscRow(double cx, double cy, double r, double y) {
    const double dy = std::abs(y - cy);
    if (dy > r) return kNothing;
    const double half = std::sqrt((r - dy) * (r + dy));
    return {cx - half, cx + half};
}

}  // namespace

// The picture and the machinery that paints it quickly: spans, cached pen
// shapes and glyph rasters.
class Canvas::Engine {
public:
    Engine(int width, int height) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }

    const QImage& picture() const { return image_; }
    QRect lastChange() const { return cleared_.united(Dirty()); }

    void Clear(QRgb color);

    void SetPenColor(QRgb color);
    void SetPenWidth(std::int32_t width);  // a negative width is ignored
    std::int32_t penWidth() const { return penWidth_; }

    void MoveTo(Pixel to) { pen_ = to; }
    void LineTo(Pixel to);
    void DrawStrokes(std::string_view glyphdata, const GlyphPen& cell);

    bool Reaches(std::int64_t left, std::int64_t right) const {
        const std::int64_t reach = penWidth_ / 2 + 1;
        return right + reach >= 0 && left - reach < width_;
    }

private:
    // Whether there is a picture, and one that no copy shares any more.
    bool Writable();

    void Line(Pixel from, Pixel to);
    void ThinLine(Pixel from, Pixel to);
    void WideLine(Pixel from, Pixel to);
    void AxisLine(Pixel from, Pixel to);
    struct SegmentShape;
    void ShapedLine(Pixel from, const SegmentShape& shape);
    void SlantedLine(Pixel from, Pixel to);
    // Fills pixels left to right of `row`, clipped to the image.
    void Paint(int row, std::int64_t left, std::int64_t right) {
        left = std::max<std::int64_t>(left, 0);
        right = std::min<std::int64_t>(right, width_ - 1);
        if (left > right) return;
        Touch(row, row, static_cast<int>(left), static_cast<int>(right));
        if (right - left >= kShortSpan) {
            PaintLong(row, left, right);
            return;
        }
        FillShort(reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(row) * bytesPerLine_) + left,
                  static_cast<int>(right - left + 1));
    }
    // 1 to kShortSpan pixels from `p` on, four at a time where there are four.
    void FillShort(QRgb* p, int n) const { FillShort(p, n, penColor_); }
    static void FillShort(QRgb* p, int n, QRgb color) {
        if (n < 4) {
            p[0] = color;
            if (n > 1) p[1] = color;
            if (n > 2) p[2] = color;
            return;
        }
        const QRgb four[4] = {color, color, color, color};
        QRgb* const last = p + n - 4;  // the last store may overlap the one before
        for (; p < last; p += 4) std::memcpy(p, four, sizeof four);
        std::memcpy(last, four, sizeof four);
    }
    void PaintLong(int row, std::int64_t left, std::int64_t right);
    void ForgetPainted();
    // The box of what was painted since the last Clear().
    QRect Dirty() const {
        return dirtyTop_ < dirtyEnd_ && dirtyLeft_ < dirtyRight_
                   ? QRect(dirtyLeft_, dirtyTop_, dirtyRight_ - dirtyLeft_, dirtyEnd_ - dirtyTop_)
                   : QRect();
    }
    // Pixels of rows `top` to `bottom` and columns `left` to `right`, all
    // inside the image, are about to be painted.
    void Touch(int top, int bottom, int left, int right) {
        dirtyTop_ = std::min(dirtyTop_, top);
        dirtyEnd_ = std::max(dirtyEnd_, bottom + 1);
        dirtyLeft_ = std::min(dirtyLeft_, left);
        dirtyRight_ = std::max(dirtyRight_, right + 1);
    }

    struct Span {
        int lo;
        int hi;
    };
    // Pixel offsets the pen covers around a point, row by row.
    struct PenShape {
        std::int32_t width = -1;
        int firstRow = 0;       // offset of end[0] from the point's row
        std::vector<Span> end;  // the round end
        Span band{0, 0};        // across a vertical segment
        bool evenWidth = false;
    };
    static constexpr std::int32_t kMaxTabledWidth = 1024;
    static constexpr std::int64_t kShortSpan = 64;
    const PenShape& Shape() {
        if (shape_.width != penWidth_) MakeShape();
        return shape_;
    }
    void MakeShape();
    template <class Take>
    void AxisRows(Pixel from, Pixel to, std::int64_t rowLo, std::int64_t rowHi, Take&& take);
    template <class Emit>
    void SlantedRows(Pixel from, Pixel to, const PenShape* shape, std::int64_t top, std::int64_t bottom, double xLo,
                     double xHi, Emit&& take) const;

    // The row spans of a segment depend on its extent and the pen alone:
    // glyphs repeat the same few extents at a given scale, so each is worked
    // out once and then only moved into place.
    struct SegmentShape {
        std::int32_t dx;
        std::int32_t dy;
        std::int32_t top;   // first row, relative to the segment's start
        std::int32_t rows;
        std::size_t first;  // index of its first span in shapeSpans_
        std::int32_t left;  // the leftmost and rightmost column of all spans
        std::int32_t right;
        bool masked;        // no wider than 64 columns: its rows in shapeMasks_
    };
    static constexpr std::int64_t kMaxShapedExtent = 2047;
    static constexpr std::size_t kMinShapeSlots = 256;  // a power of two; doubled as it fills
    static constexpr std::size_t kMaxShapes = 4096;
    static constexpr std::size_t kMaxShapeSpans = std::size_t{1} << 19;
    std::size_t ShapeSlot(std::int32_t dx, std::int32_t dy) const;
    const SegmentShape& ShapeOf(std::int32_t dx, std::int32_t dy);
    const SegmentShape& AddShape(std::int32_t dx, std::int32_t dy);
    void ForgetShapes();

    int width_;
    int height_;
    QImage image_;
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    QRgb penColor_ = qRgb(0, 0, 0);
    std::int32_t penWidth_ = 1;
    Pixel pen_{0, 0};
    // Per row, pixels [0, paintedLeft_) and [paintedRight_, width) are known
    // to hold the pen colour; reset by Clear() and by a change of colour.
    std::vector<int> paintedLeft_;
    std::vector<int> paintedRight_;
    int fullRows_ = 0;
    // Only rows [dirtyTop_, dirtyEnd_) of columns [dirtyLeft_, dirtyRight_)
    // may differ from `clearColor_`, the colour of the last Clear(). The next
    // Clear() in that colour fills just those: from one pass to the next,
    // most of the picture stays background, and a short text leaves the
    // right of the picture alone.
    int dirtyTop_ = 0;
    int dirtyEnd_ = 0;
    int dirtyLeft_ = 0;
    int dirtyRight_ = 0;
    QRgb clearColor_ = 0;
    QRect cleared_;  // what the last Clear() changed, with the clears right before it
    PenShape shape_;
    // What a glyph's strokes paint depends on its stroke data, the scales and
    // the pen alone, and moves along with the cell: each glyph is worked out
    // once into row spans, overlaps merged, and then only copied into place.
    // Kept for as long as the scales and the pen stay the same.
    // Its spans are grouped by length, so that each group is painted with
    // the same stores and no branch on the length.
    struct GlyphRaster {
        std::size_t tiny;   // spans of 1 to 3 pixels from here in rasterSpans_,
        std::size_t small;  // 4 to 16 pixels from here,
        std::size_t large;  // longer ones from here,
        std::size_t end;    // up to here
        std::int32_t left;  // the leftmost and rightmost column, from the cell's left edge
        std::int32_t right;
        std::int32_t top;  // the first and last row painted; top > bottom when none is
        std::int32_t bottom;
        Pixel penEnd;       // where the strokes leave the pen, x from the cell's left edge
        std::size_t pixels;  // in all its spans
    };
    struct RowSpan {
        std::int32_t row;
        std::int32_t lo;
        std::int32_t hi;
    };
    // A raster's place in rasterSlots_, open addressing by a hash of its
    // stroke data, which rasterKeys_ holds: one string for all of them
    // rather than an allocation each.
    struct RasterSlot {
        std::uint64_t hash;
        std::size_t keyAt;  // in rasterKeys_
        std::size_t keySize;
        std::int32_t raster;  // index into rasters_, or -1 for an empty slot
    };
    static constexpr std::size_t kMinRasterSlots = 256;  // a power of two; doubled as it fills
    static constexpr std::size_t kMaxRasterKeyBytes = std::size_t{1} << 24;
    std::size_t RasterSlotOf(std::uint64_t hash, std::string_view glyphdata) const;
    static constexpr std::int64_t kMaxRasterScale = 64;  // 31 * 64 <= kMaxShapedExtent
    static constexpr std::size_t kMaxRasters = 1 << 14;
    static constexpr std::size_t kMaxRasterSpans = std::size_t{1} << 20;
    bool RasterFits(const GlyphPen& cell) const;
    std::size_t RasterOf(std::string_view glyphdata, const GlyphPen& cell);  // index into rasters_
    void ForgetRasters(const GlyphPen& cell);
    void PaintRaster(std::size_t index, std::int32_t basex);
    template <class FillLong>
    void FillRasterInside(const GlyphRaster& raster, std::int32_t basex, QRgb color, FillLong&& fillLong);
    void ClearInk(QRgb color);


    std::int32_t shapesWidth_ = -1;  // the pen width the segment shapes are for
    std::vector<std::int32_t> shapeSlots_;  // open addressing by extent: index into shapes_, or -1
    std::vector<SegmentShape> shapes_;
    std::vector<Span> shapeSpans_;
    // Beside each span of a narrow shape, its columns as bits from the
    // shape's left: a glyph's raster is made from these a row at a time.
    std::vector<std::uint64_t> shapeMasks_;
    std::uint64_t shapeGeneration_ = 0;  // counts the times the shapes were forgotten
    // How far any shape made for this pen width reaches beyond its
    // segment's ends, in columns or rows.
    std::int64_t shapeReach_ = 0;
    std::int32_t rasterScx_ = 0;  // the scales and pen width the rasters are for
    std::int32_t rasterScy_ = 0;
    std::int32_t rasterWidth_ = -1;
    std::vector<RasterSlot> rasterSlots_;
    std::string rasterKeys_;
    std::vector<GlyphRaster> rasters_;
    std::vector<RowSpan> rasterSpans_;
    // The grid of a cell whose left edge is column 0, at the rasters' scales.
    GridPixels rasterGrid_;
    // At the rasters' scales a segment's extent follows from its step on the
    // grid: the shape of each step, found once, is looked up directly rather
    // than by hashing its extent. Filled while the shapes of generation
    // stepGeneration_ are kept.
    static constexpr int kStepsAcross = 2 * 29 + 1;
    static constexpr int kStepsDown = 2 * 31 + 1;
    std::vector<std::int32_t> stepShapes_;  // (x step + 29) * kStepsDown + y step + 31 -> shapes_, or -1
    std::uint64_t stepGeneration_ = ~std::uint64_t{0};
    // A glyph's segments, its pixels and its spans while its raster is made.
    struct GlyphSegment {
        Pixel from;
        std::int32_t dx;
        std::int32_t dy;
        std::uint32_t shape;  // index into shapes_ while they are not forgotten
    };
    std::vector<GlyphSegment> segments_;
    std::vector<std::uint32_t> gridSteps_;  // as the stroke bytes' reading keeps them (kStrokeBytes)
    std::vector<std::uint64_t> bitmap_;
    // The rows of a narrow shape to set in the bitmap.
    struct MaskJob {
        std::uint64_t* line;          // the first row's word
        const std::uint64_t* masks;  // the first row's mask
        std::uint32_t rows;
        std::uint32_t shift;
    };
    static constexpr std::uint32_t kMaskJobBuckets = 31;
    static constexpr std::size_t kSortedJobs = 16;  // fewer jobs are taken as they come
    std::vector<MaskJob> maskJobs_;
    std::vector<MaskJob> sortedJobs_;
    std::array<std::vector<RowSpan>, 3> groupSpans_;  // tiny, small and large
    // The rasters painted since the last Clear(), where they were painted,
    // while nothing else was: the next Clear() may fill just their spans.
    // It does where their spans cost less than the box that holds them.
    struct InkedRaster {
        std::size_t raster;  // index into rasters_
        std::int32_t basex;
    };
    std::vector<InkedRaster> ink_;
    bool inkKept_ = true;  // ink_ holds all that was painted
    std::size_t inkSpans_ = 0;
    std::size_t inkPixels_ = 0;
};

void Canvas::Engine::Clear(QRgb color) {
    // What this clear changes; clears with no drawing between them add up.
    QRect change = Dirty();
    if (change.isEmpty()) change = cleared_;
    if (image_.isNull()) {
        // The screen's colour format: 32 bits a pixel, no palette.
        image_ = QImage(width_, height_, QImage::Format_RGB32);
        if (image_.isNull()) throw std::runtime_error("システム リソースが足りません");
        image_.fill(color);
        change = image_.rect();
    } else if (color != clearColor_) {
        image_.fill(color);
        change = image_.rect();
    } else if (dirtyTop_ < dirtyEnd_ && dirtyLeft_ < dirtyRight_ && inkKept_ &&
               ClearsSpans(inkSpans_, inkPixels_,
                           std::size_t(dirtyEnd_ - dirtyTop_) * std::size_t(dirtyRight_ - dirtyLeft_))) {
        // Strokes are thin beside their box at larger scales: painting their
        // spans over costs less than the box.
        ClearInk(color);
    } else if (dirtyTop_ < dirtyEnd_ && dirtyLeft_ < dirtyRight_) {
        // bits() first gives a copy of its own to someone who kept the picture.
        // The pixels are filled as fill() fills a picture, through a picture
        // that only borrows them.
        const qsizetype stride = image_.bytesPerLine();
        QImage rect(image_.bits() + dirtyTop_ * stride + dirtyLeft_ * qsizetype{sizeof(QRgb)}, dirtyRight_ - dirtyLeft_,
                    dirtyEnd_ - dirtyTop_, stride, image_.format());
        rect.fill(color);
    }
    bits_ = image_.bits();
    bytesPerLine_ = image_.bytesPerLine();
    cleared_ = change;
    clearColor_ = color;
    dirtyTop_ = height_;
    dirtyEnd_ = 0;
    dirtyLeft_ = width_;
    dirtyRight_ = 0;
    ink_.clear();
    inkKept_ = true;
    inkSpans_ = 0;
    inkPixels_ = 0;
    ForgetPainted();
}

// The spans of the rasters painted since the last clear, filled with the
// clear's colour: every pixel painted since lies in one of them.
void Canvas::Engine::ClearInk(QRgb color) {
    bits_ = image_.bits();  // a copy of its own first for someone who kept the picture
    for (const InkedRaster& inked : ink_) {
        const GlyphRaster& raster = rasters_[inked.raster];
        if (std::int64_t{inked.basex} + raster.left >= 0 && std::int64_t{inked.basex} + raster.right < width_) {
            FillRasterInside(raster, inked.basex, color, [&](int row, std::int64_t left, std::int64_t right) {
                QRgb* const line = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(row) * bytesPerLine_);
                std::fill(line + left, line + right + 1, color);
            });
            continue;
        }
        const RowSpan* const spans = rasterSpans_.data();
        for (std::size_t i = raster.tiny; i < raster.end; ++i) {
            const std::int64_t left = std::max<std::int64_t>(0, std::int64_t{inked.basex} + spans[i].lo);
            const std::int64_t right = std::min<std::int64_t>(width_ - 1, std::int64_t{inked.basex} + spans[i].hi);
            QRgb* const line = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(spans[i].row) * bytesPerLine_);
            if (left <= right) std::fill(line + left, line + right + 1, color);
        }
    }
}

void Canvas::Engine::SetPenColor(QRgb color) {
    if (color != penColor_) ForgetPainted();
    penColor_ = color;
}

void Canvas::Engine::SetPenWidth(std::int32_t width) {
    if (width >= 0) penWidth_ = width;
}

bool Canvas::Engine::Writable() {
    if (image_.isNull()) return false;
    // Someone kept a copy of the picture: it must not see what is drawn now.
    if (!image_.isDetached()) bits_ = image_.bits();
    return true;
}

inline void Canvas::Engine::Line(Pixel from, Pixel to) {
    inkKept_ = false;
    if (penWidth_ <= 1) {
        ThinLine(from, to);
        return;
    }
    if (fullRows_ == height_) return;  // nothing left to paint in this colour
    const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
    if (penWidth_ <= kMaxTabledWidth && std::abs(dx) <= kMaxShapedExtent && std::abs(dy) <= kMaxShapedExtent) {
        ShapedLine(from, ShapeOf(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)));
    } else {
        WideLine(from, to);
    }
}

void Canvas::Engine::LineTo(Pixel to) {
    const Pixel from = pen_;
    pen_ = to;
    if (Writable()) Line(from, to);
}

void Canvas::Engine::DrawStrokes(std::string_view glyphdata, const GlyphPen& cell) {
    const bool drawing = Writable();
    if (drawing && RasterFits(cell)) {
        const std::size_t index = RasterOf(glyphdata, cell);
        if (fullRows_ < height_) PaintRaster(index, cell.basex);
        pen_ = Pixel{cell.basex + rasters_[index].penEnd.x, rasters_[index].penEnd.y};
        return;
    }
    const GridPixels grid(cell);
    InterpretStrokes(
        glyphdata, [&](int x, int y) { pen_ = grid.at(x, y); },
        [&](int x, int y) {
            const Pixel from = pen_;
            pen_ = grid.at(x, y);
            if (drawing) Line(from, pen_);
        });
}

// Where a raster gives the very pixels that drawing the segments would: a
// pen that draws through segment shapes, every segment short enough to have
// one, and a cell whose columns do not wrap around, so that moving the
// strokes along moves their pixels.
bool Canvas::Engine::RasterFits(const GlyphPen& cell) const {
    if (penWidth_ < 2 || penWidth_ > kMaxTabledWidth) return false;
    if (std::abs(std::int64_t{cell.scx}) > kMaxRasterScale || std::abs(std::int64_t{cell.scy}) > kMaxRasterScale) {
        return false;
    }
    const std::int64_t last = std::int64_t{cell.basex} + 29 * std::int64_t{cell.scx};
    return last >= INT32_MIN && last <= INT32_MAX;
}

void Canvas::Engine::ForgetRasters(const GlyphPen& cell) {
    if (!ink_.empty()) inkKept_ = false;  // the rasters painted since the last clear are gone
    rasterScx_ = cell.scx;
    rasterScy_ = cell.scy;
    rasterWidth_ = penWidth_;
    rasterSlots_.assign(kMinRasterSlots, RasterSlot{0, 0, 0, -1});
    rasterKeys_.clear();
    rasters_.clear();
    rasterSpans_.clear();
    GlyphPen origin = cell;
    origin.basex = 0;
    rasterGrid_ = GridPixels(origin);
    stepGeneration_ = ~std::uint64_t{0};  // the steps had extents of other scales
}

std::size_t Canvas::Engine::RasterSlotOf(std::uint64_t hash, std::string_view glyphdata) const {
    const std::size_t mask = rasterSlots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const RasterSlot& known = rasterSlots_[slot];
        if (known.raster < 0) return slot;
        if (known.hash == hash && std::string_view(rasterKeys_).substr(known.keyAt, known.keySize) == glyphdata) {
            return slot;
        }
    }
}

std::size_t Canvas::Engine::RasterOf(std::string_view glyphdata, const GlyphPen& cell) {
    if (rasterScx_ != cell.scx || rasterScy_ != cell.scy || rasterWidth_ != penWidth_) ForgetRasters(cell);
    const std::uint64_t hash = HashBytes(glyphdata);
    if (const RasterSlot& known = rasterSlots_[RasterSlotOf(hash, glyphdata)]; known.raster >= 0) {
        return static_cast<std::size_t>(known.raster);
    }
    if (rasters_.size() >= kMaxRasters || rasterSpans_.size() >= kMaxRasterSpans ||
        rasterKeys_.size() >= kMaxRasterKeyBytes) {
        ForgetRasters(cell);
    }

    // The strokes of a cell whose left edge is column 0, each segment where
    // ShapedLine would paint it.
    if (shapesWidth_ != penWidth_) ForgetShapes();
    // The steps name shapes by their place, which holds another shape once
    // the shapes were made anew.
    const auto followShapes = [this] {
        if (stepGeneration_ == shapeGeneration_) return;
        stepShapes_.assign(std::size_t{kStepsAcross} * kStepsDown, -1);
        stepGeneration_ = shapeGeneration_;
    };
    followShapes();
    // The glyph's segments on the grid, as InterpretStrokes gives them: each
    // byte writes one from the pen to the point it names, which only a line
    // keeps.
    gridSteps_.resize(glyphdata.size() + 1);
    std::uint32_t* step = gridSteps_.data();
    std::uint32_t point = 0;
    for (const char byte : glyphdata) {
        const StrokeByte& does = kStrokeBytes[static_cast<unsigned char>(byte)];
        point = (point & does.keep) | does.set;
        *step = point;
        step += does.draws;
        point = (point & ~does.pen) | (point >> 16 & does.pen);
    }
    *step = point;  // where the pen ends, in its low bytes
    const GridPixels& grid = rasterGrid_;
    const std::uint64_t generation = shapeGeneration_;
    segments_.clear();
    for (const std::uint32_t* s = gridSteps_.data(); s < step; ++s) {
        const int fromX = static_cast<int>(*s & 0xFF), fromY = static_cast<int>(*s >> 8 & 0xFF);
        const int toX = static_cast<int>(*s >> 16 & 0xFF), toY = static_cast<int>(*s >> 24);
        const Pixel from = grid.at(fromX, fromY), to = grid.at(toX, toY);
        const auto index = static_cast<std::size_t>((toX - fromX + 29) * kStepsDown + (toY - fromY + 31));
        std::int32_t shape = stepShapes_[index];
        if (shape < 0) {
            shape = static_cast<std::int32_t>(&ShapeOf(to.x - from.x, to.y - from.y) - shapes_.data());
            followShapes();  // the shapes may have filled their table and been made anew
            stepShapes_[index] = shape;
        }
        segments_.push_back({from, to.x - from.x, to.y - from.y, static_cast<std::uint32_t>(shape)});
    }
    const Pixel penEnd = grid.at(static_cast<int>(*step & 0xFF), static_cast<int>(*step >> 8 & 0xFF));
    // Shapes that filled their table were forgotten on the way: those still
    // there are looked up again, and alike when made anew.
    const bool kept = generation == shapeGeneration_;

    // The box that holds the glyph's pixels: the segments' own where their
    // shapes are at hand, else the cell's, widened by as far as any shape
    // reaches beyond its segment's ends.
    std::int64_t left = INT64_MAX, right = INT64_MIN, top = INT64_MAX, bottom = INT64_MIN;
    if (kept) {
        for (const GlyphSegment& segment : segments_) {
            const SegmentShape& shape = shapes_[segment.shape];
            if (shape.left > shape.right) continue;
            left = std::min<std::int64_t>(left, std::int64_t{segment.from.x} + shape.left);
            right = std::max<std::int64_t>(right, std::int64_t{segment.from.x} + shape.right);
            top = std::min<std::int64_t>(top, std::int64_t{segment.from.y} + shape.top);
            bottom = std::max<std::int64_t>(bottom, std::int64_t{segment.from.y} + shape.top + shape.rows - 1);
        }
    } else if (!segments_.empty()) {
        const auto [leftColumn, rightColumn] = std::minmax(grid.columns[0], grid.columns[29]);
        const auto [topRow, bottomRow] = std::minmax(grid.rows[31], grid.rows[0]);
        left = std::int64_t{leftColumn} - shapeReach_;
        right = std::int64_t{rightColumn} + shapeReach_;
        top = std::int64_t{topRow} - shapeReach_;
        bottom = std::int64_t{bottomRow} + shapeReach_;
    }
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, height_ - 1);

    // Every segment's spans set in a bitmap of the glyph's rows, which merges
    // them; the runs of each row, left to right, are the raster's spans. A
    // zero bit at the end of every row ends its last run.
    GlyphRaster raster{0, 0, 0, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, penEnd, 0};
    if (left <= right && top <= bottom) {
        const auto words = static_cast<std::size_t>((right - left + 1 + 64) / 64);
        const auto rows = static_cast<std::size_t>(bottom - top + 1);
        // One word more: a mask's spill into the word after its last lands
        // there, or on the next row, and is all zeros.
        bitmap_.assign(rows * words + 1, 0);
        maskJobs_.clear();
        std::array<std::uint32_t, kMaskJobBuckets + 1> jobsOfRows{};
        for (const GlyphSegment& segment : segments_) {
            const SegmentShape& shape = kept ? shapes_[segment.shape] : ShapeOf(segment.dx, segment.dy);
            const std::int64_t row0 = std::int64_t{segment.from.y} + shape.top;
            const std::int64_t x0 = std::int64_t{segment.from.x} - left;
            const std::int64_t first = std::max<std::int64_t>(0, top - row0);
            const std::int64_t last = std::min<std::int64_t>(shape.rows - 1, bottom - row0);
            if (first > last || shape.left > shape.right) continue;
            std::uint64_t* line = bitmap_.data() + static_cast<std::size_t>(row0 + first - top) * words;
            if (shape.masked) {
                const auto offset = static_cast<std::size_t>(x0 + shape.left);
                const auto count = static_cast<std::uint32_t>(last - first + 1);
                maskJobs_.push_back({line + offset / 64, shapeMasks_.data() + shape.first + first, count,
                                     static_cast<std::uint32_t>(offset % 64)});
                ++jobsOfRows[std::min(count, kMaskJobBuckets)];
                continue;
            }
            const Span* const spans = shapeSpans_.data() + shape.first;
            for (std::int64_t k = first; k <= last; ++k, line += words) {
                if (spans[k].lo > spans[k].hi) continue;
                const auto a = static_cast<std::size_t>(x0 + spans[k].lo), b = static_cast<std::size_t>(x0 + spans[k].hi);
                const std::size_t wa = a / 64, wb = b / 64;
                const std::uint64_t head = ~std::uint64_t{0} << (a % 64), tail = ~std::uint64_t{0} >> (63 - b % 64);
                if (wa == wb) {
                    line[wa] |= head & tail;
                    continue;
                }
                line[wa] |= head;
                for (std::size_t w = wa + 1; w < wb; ++w) line[w] = ~std::uint64_t{0};
                line[wb] |= tail;
            }
        }
        // The masks of the narrow shapes, in order of their rows where there
        // are many: loops of one length in a row end where the branch expects.
        const std::vector<MaskJob>* jobs = &maskJobs_;
        if (maskJobs_.size() >= kSortedJobs) {
            std::uint32_t at = 0;
            for (std::uint32_t& n : jobsOfRows) at += std::exchange(n, at);
            sortedJobs_.resize(maskJobs_.size());
            for (const MaskJob& job : maskJobs_) sortedJobs_[jobsOfRows[std::min(job.rows, kMaskJobBuckets)]++] = job;
            jobs = &sortedJobs_;
        }
        if (words == 1) {  // small scales: every row in one word
            for (const MaskJob& job : *jobs) {
                for (std::uint32_t k = 0; k < job.rows; ++k) job.line[k] |= job.masks[k] << job.shift;
            }
        } else {
            // Both words, whether the mask reaches the second or not: cheaper
            // than a branch that goes either way.
            for (const MaskJob& job : *jobs) {
                std::uint64_t* line = job.line;
                for (std::uint32_t k = 0; k < job.rows; ++k, line += words) {
                    line[0] |= job.masks[k] << job.shift;
                    line[1] |= job.masks[k] >> 1 >> (63 - job.shift);
                }
            }
        }
        // The runs of each row, into their group by length without a branch
        // on it.
        std::vector<RowSpan>* const groups[3] = {&groupSpans_[0], &groupSpans_[1], &groupSpans_[2]};
        const auto take = [&](std::int32_t row, std::size_t begin, std::size_t end) __attribute__((always_inline)) {
            const std::size_t length = end - begin;
            groups[SpanGroup(length)]->push_back(
                {row, static_cast<std::int32_t>(left + static_cast<std::int64_t>(begin)),
                 static_cast<std::int32_t>(left + static_cast<std::int64_t>(end) - 1)});
            raster.pixels += length;
        };
        if (words == 1) {
            std::uint64_t columns = 0;
            for (std::size_t r = 0; r < rows; ++r) {
                std::uint64_t bits = bitmap_[r];
                if (bits == 0) continue;
                const auto row = static_cast<std::int32_t>(top + static_cast<std::int64_t>(r));
                raster.top = std::min(raster.top, row);
                raster.bottom = row;
                columns |= bits;
                do {
                    // Adding the lowest set bit carries through its run.
                    const std::uint64_t past = bits + (bits & (~bits + 1));
                    take(row, static_cast<std::size_t>(std::countr_zero(bits)), static_cast<std::size_t>(std::countr_zero(past)));
                    bits &= past;
                } while (bits != 0);
            }
            if (columns != 0) {
                raster.left = static_cast<std::int32_t>(left + std::countr_zero(columns));
                raster.right = static_cast<std::int32_t>(left + 63 - std::countl_zero(columns));
            }
        } else {
            for (std::size_t r = 0; r < rows; ++r) {
                const std::uint64_t* const line = bitmap_.data() + r * words;
                const auto row = static_cast<std::int32_t>(top + static_cast<std::int64_t>(r));
                std::size_t w = 0;
                std::uint64_t bits = line[0];
                for (;;) {
                    while (bits == 0 && ++w < words) bits = line[w];
                    if (bits == 0) break;
                    const std::size_t begin = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                    std::uint64_t clear = ~bits & (~std::uint64_t{0} << (begin % 64));
                    while (clear == 0) clear = ~line[++w];
                    const std::size_t end = w * 64 + static_cast<std::size_t>(std::countr_zero(clear));
                    bits = line[w] & (~std::uint64_t{0} << (end % 64));
                    take(row, begin, end);
                    raster.left = std::min(raster.left, static_cast<std::int32_t>(left + static_cast<std::int64_t>(begin)));
                    raster.right = std::max(raster.right, static_cast<std::int32_t>(left + static_cast<std::int64_t>(end) - 1));
                    raster.top = std::min(raster.top, row);
                    raster.bottom = row;
                }
            }
        }
    }
    // The spans in rasterSpans_ by length, each group in row order.
    raster.tiny = rasterSpans_.size();
    raster.small = raster.tiny + groupSpans_[0].size();
    raster.large = raster.small + groupSpans_[1].size();
    raster.end = raster.large + groupSpans_[2].size();
    for (std::vector<RowSpan>& group : groupSpans_) {
        rasterSpans_.insert(rasterSpans_.end(), group.begin(), group.end());
        group.clear();
    }

    if (2 * (rasters_.size() + 1) > rasterSlots_.size()) {
        // Half full at most, so that a look-up seldom tries more than a slot.
        std::vector<RasterSlot> before(2 * rasterSlots_.size(), RasterSlot{0, 0, 0, -1});
        std::swap(before, rasterSlots_);
        const std::string_view keys(rasterKeys_);
        for (const RasterSlot& known : before) {
            if (known.raster >= 0) rasterSlots_[RasterSlotOf(known.hash, keys.substr(known.keyAt, known.keySize))] = known;
        }
    }
    rasterSlots_[RasterSlotOf(hash, glyphdata)] =
        RasterSlot{hash, rasterKeys_.size(), glyphdata.size(), static_cast<std::int32_t>(rasters_.size())};
    rasterKeys_.append(glyphdata);
    rasters_.push_back(raster);
    return rasters_.size() - 1;
}

void Canvas::Engine::PaintRaster(std::size_t index, std::int32_t basex) {
    const GlyphRaster& raster = rasters_[index];
    if (inkKept_) {
        ink_.push_back({index, basex});
        inkSpans_ += raster.end - raster.tiny;
        inkPixels_ += raster.pixels;
        // Past this, clearing the whole picture costs less than the spans:
        // they need not be kept, however long the text.
        if (!ClearsSpans(inkSpans_, inkPixels_, std::size_t(width_) * std::size_t(height_))) {
            inkKept_ = false;
            ink_.clear();
        }
    }
    const RowSpan* const spans = rasterSpans_.data();
    if (std::int64_t{basex} + raster.left < 0 || std::int64_t{basex} + raster.right >= width_) {
        for (std::size_t i = raster.tiny; i < raster.end; ++i) {
            Paint(spans[i].row, std::int64_t{basex} + spans[i].lo, std::int64_t{basex} + spans[i].hi);
        }
        return;
    }
    if (raster.top <= raster.bottom) Touch(raster.top, raster.bottom, basex + raster.left, basex + raster.right);
    FillRasterInside(raster, basex, penColor_, [this](int row, std::int64_t left, std::int64_t right) {
        PaintLong(row, left, right);
    });
}

// The spans of a raster whose cell at `basex` lies wholly inside the image,
// filled with `color`, those longer than kShortSpan by `fillLong`. The rows
// seldom lie in the cache after the clear: the spans a little further on
// are fetched ahead (internal/spanstores.h).
template <class FillLong>
void Canvas::Engine::FillRasterInside(const GlyphRaster& raster, std::int32_t basex, QRgb color, FillLong&& fillLong) {
    const RowSpan* const spans = rasterSpans_.data();
    const auto at = [this, basex](const RowSpan& span) {
        return reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(span.row) * bytesPerLine_) + basex + span.lo;
    };
    const auto fetchAhead = [&](std::size_t i) {
        if (i + kFetchAhead < raster.end) __builtin_prefetch(at(spans[i + kFetchAhead]), 1);
    };
    for (std::size_t i = raster.tiny; i < raster.small; ++i) {
        fetchAhead(i);
        StoreTiny(at(spans[i]), spans[i].hi - spans[i].lo, color);
    }
    const QRgb four[4] = {color, color, color, color};
    for (std::size_t i = raster.small; i < raster.large; ++i) {
        fetchAhead(i);
        StoreSmall(at(spans[i]), spans[i].hi - spans[i].lo, four);
    }
    for (std::size_t i = raster.large; i < raster.end; ++i) {
        fetchAhead(i);
        const std::int64_t left = std::int64_t{basex} + spans[i].lo, right = std::int64_t{basex} + spans[i].hi;
        if (right - left >= kShortSpan) {
            fillLong(spans[i].row, left, right);
        } else {
            FillShort(at(spans[i]), static_cast<int>(right - left + 1), color);
        }
    }
}

// A one-pixel line: one pixel per step along the major axis, the start pixel
// drawn and the end pixel left out; the minor coordinate of step i is
// round(i * minor / major), halves rounded away from the start. Only the steps
// that land inside the image are walked, so a line of any length costs at most
// the image's width.
void Canvas::Engine::ThinLine(Pixel from, Pixel to) {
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
    // Every pixel written lies between the two ends' rows and columns.
    const auto row = [this](std::int64_t y) { return static_cast<int>(std::clamp<std::int64_t>(y, 0, height_ - 1)); };
    const auto column = [this](std::int64_t x) { return static_cast<int>(std::clamp<std::int64_t>(x, 0, width_ - 1)); };
    Touch(row(std::min(from.y, to.y)), row(std::max(from.y, to.y)), column(std::min(from.x, to.x)),
          column(std::max(from.x, to.x)));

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
void Canvas::Engine::WideLine(Pixel from, Pixel to) {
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
void Canvas::Engine::MakeShape() {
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

// Horizontal and vertical segments (and dots) of pens up to a sane width.
void Canvas::Engine::AxisLine(Pixel from, Pixel to) {
    AxisRows(from, to, 0, height_ - 1,
             [this](std::int64_t j, std::int64_t left, std::int64_t right) { Paint(static_cast<int>(j), left, right); });
}

// The rows from rowLo to rowHi of a horizontal or vertical segment, in
// integers: each row's span is the round end's span at that row, stretched
// along the segment. Rows come in order, each once.
template <class Take>
void Canvas::Engine::AxisRows(Pixel from, Pixel to, std::int64_t rowLo, std::int64_t rowHi, Take&& take) {
    const PenShape& shape = Shape();
    const int rows = static_cast<int>(shape.end.size());
    if (from.y == to.y) {
        const std::int64_t left = std::min(from.x, to.x), right = std::max(from.x, to.x);
        for (int k = 0; k < rows; ++k) {
            const std::int64_t j = std::int64_t{from.y} + shape.firstRow + k;
            if (j >= rowLo && j <= rowHi) take(j, left + shape.end[k].lo, right + shape.end[k].hi);
        }
        return;
    }
    const std::int64_t x = from.x;
    const std::int64_t top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
    // On an even width the segment runs along pixel corners: its last row
    // belongs to the round end.
    const std::int64_t bandBottom = shape.evenWidth ? bottom - 1 : bottom;
    const std::int64_t first = std::max<std::int64_t>(rowLo, top + shape.firstRow);
    const std::int64_t last = std::min<std::int64_t>(rowHi, bottom + shape.firstRow + rows - 1);
    const std::int64_t bandFirst = std::max(first, top), bandLast = std::min(last, bandBottom);
    for (std::int64_t j = first; j < bandFirst && j <= last; ++j) {
        const Span& span = shape.end[static_cast<std::size_t>(j - top - shape.firstRow)];
        take(j, x + span.lo, x + span.hi);
    }
    for (std::int64_t j = bandFirst; j <= bandLast; ++j) take(j, x + shape.band.lo, x + shape.band.hi);
    for (std::int64_t j = std::max(first, bandLast + 1); j <= last; ++j) {
        const Span& span = shape.end[static_cast<std::size_t>(j - bottom - shape.firstRow)];
        take(j, x + span.lo, x + span.hi);
    }
}

// A segment of a pen with a table, moved into place from its shape.
inline void Canvas::Engine::ShapedLine(Pixel from, const SegmentShape& shape) {
    const Span* const spans = shapeSpans_.data() + shape.first;
    const std::int64_t row0 = std::int64_t{from.y} + shape.top;
    if (row0 >= 0 && row0 + shape.rows <= height_ && std::int64_t{from.x} + shape.left >= 0 &&
        std::int64_t{from.x} + shape.right < width_) {
        // Wholly inside the image: nothing to clip.
        if (shape.rows > 0 && shape.left <= shape.right) {
            Touch(static_cast<int>(row0), static_cast<int>(row0 + shape.rows - 1), from.x + shape.left,
                  from.x + shape.right);
        }
        uchar* line = bits_ + row0 * bytesPerLine_;
        for (int k = 0; k < shape.rows; ++k, line += bytesPerLine_) {
            const int n = spans[k].hi - spans[k].lo + 1;
            if (n > kShortSpan) {
                PaintLong(static_cast<int>(row0 + k), from.x + spans[k].lo, from.x + spans[k].hi);
            } else if (n > 0) {
                FillShort(reinterpret_cast<QRgb*>(line) + from.x + spans[k].lo, n);
            }
        }
        return;
    }
    const std::int64_t last = std::min<std::int64_t>(shape.rows - 1, height_ - 1 - row0);
    for (std::int64_t k = std::max<std::int64_t>(0, -row0); k <= last; ++k) {
        Paint(static_cast<int>(row0 + k), from.x + std::int64_t{spans[k].lo}, from.x + std::int64_t{spans[k].hi});
    }
}

inline std::size_t Canvas::Engine::ShapeSlot(std::int32_t dx, std::int32_t dy) const {
    const std::uint32_t key = (static_cast<std::uint32_t>(dx) & 0xFFFF) | static_cast<std::uint32_t>(dy) << 16;
    const std::size_t mask = shapeSlots_.size() - 1;
    std::size_t slot = (key * 0x9E3779B1u) >> 16 & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::int32_t index = shapeSlots_[slot];
        if (index < 0) return slot;
        const SegmentShape& known = shapes_[static_cast<std::size_t>(index)];
        if (known.dx == dx && known.dy == dy) return slot;
    }
}

inline const Canvas::Engine::SegmentShape& Canvas::Engine::ShapeOf(std::int32_t dx, std::int32_t dy) {
    if (shapesWidth_ != penWidth_) ForgetShapes();
    const std::int32_t index = shapeSlots_[ShapeSlot(dx, dy)];
    return index >= 0 ? shapes_[static_cast<std::size_t>(index)] : AddShape(dx, dy);
}

void Canvas::Engine::ForgetShapes() {
    ++shapeGeneration_;
    if (shapesWidth_ != penWidth_) shapeReach_ = 0;
    shapesWidth_ = penWidth_;
    shapeSlots_.assign(kMinShapeSlots, -1);
    shapes_.clear();
    shapeSpans_.clear();
    shapeMasks_.clear();
}

const Canvas::Engine::SegmentShape& Canvas::Engine::AddShape(std::int32_t dx, std::int32_t dy) {
    if (shapes_.size() >= kMaxShapes || shapeSpans_.size() >= kMaxShapeSpans) ForgetShapes();
    if (2 * (shapes_.size() + 1) > shapeSlots_.size()) {
        // Half full at most, so that a look-up seldom tries more than a slot.
        shapeSlots_.assign(2 * shapeSlots_.size(), -1);
        for (std::size_t i = 0; i < shapes_.size(); ++i) {
            shapeSlots_[ShapeSlot(shapes_[i].dx, shapes_[i].dy)] = static_cast<std::int32_t>(i);
        }
    }
    // The segment from the origin, unclipped, by the same arithmetic as a
    // segment drawn directly. Its rows come in order, each once, into room
    // made for all of them beforehand.
    const PenShape& pen = Shape();
    const bool axis = dx == 0 || dy == 0;
    const double r = penWidth_ / 2.0;
    const double shift = penWidth_ % 2 == 0 ? -0.5 : 0.0;
    std::int64_t top = 0, bottom = 0;
    if (axis) {
        top = std::int64_t{std::min(0, dy)} + pen.firstRow;
        bottom = std::int64_t{std::max(0, dy)} + pen.firstRow + static_cast<std::int64_t>(pen.end.size()) - 1;
    } else {
        top = static_cast<std::int64_t>(std::ceil(std::min(0.0, static_cast<double>(dy)) + shift - r));
        bottom = static_cast<std::int64_t>(std::floor(std::max(0.0, static_cast<double>(dy)) + shift + r));
    }
    const std::size_t first = shapeSpans_.size();
    shapeSpans_.resize(first + static_cast<std::size_t>(std::max<std::int64_t>(0, bottom - top + 1)));
    Span* out = shapeSpans_.data() + first;
    int shapeLeft = INT32_MAX, shapeRight = INT32_MIN;  // of the rows that are not empty
    const auto keep = [&](std::int64_t, std::int64_t left, std::int64_t right) {
        const bool empty = left > right;
        const Span span = empty ? Span{1, 0} : Span{static_cast<int>(left), static_cast<int>(right)};
        *out++ = span;
        shapeLeft = std::min(shapeLeft, empty ? INT32_MAX : span.lo);
        shapeRight = std::max(shapeRight, empty ? INT32_MIN : span.hi);
    };
    if (axis) {
        AxisRows(Pixel{0, 0}, Pixel{dx, dy}, INT64_MIN, INT64_MAX, keep);
    } else {
        constexpr double kFar = 1 << 20;  // beyond any span of a shaped segment
        SlantedRows(Pixel{0, 0}, Pixel{dx, dy}, &pen, top, bottom, -kFar, kFar, keep);
    }
    SegmentShape shape{dx, dy, static_cast<std::int32_t>(top), static_cast<std::int32_t>(out - (shapeSpans_.data() + first)),
                       first, shapeLeft, shapeRight, false};
    shapeSpans_.resize(first + static_cast<std::size_t>(shape.rows));
    if (shape.left <= shape.right) {
        shapeReach_ = std::max({shapeReach_, std::int64_t{std::min(0, dx)} - shape.left,
                                std::int64_t{shape.right} - std::max(0, dx), std::int64_t{std::min(0, dy)} - shape.top,
                                std::int64_t{shape.top} + shape.rows - 1 - std::max(0, dy)});
    }
    shape.masked = shape.left <= shape.right && std::int64_t{shape.right} - shape.left < 64;
    shapeMasks_.resize(shapeSpans_.size());  // the new shape's masks zero
    if (shape.masked) {
        for (std::size_t i = first; i < shapeSpans_.size(); ++i) {
            const Span span = shapeSpans_[i];
            const std::uint64_t bits = ~std::uint64_t{0} >> ((63 - (span.hi - span.lo)) & 63) << ((span.lo - shape.left) & 63);
            shapeMasks_[i] = span.lo <= span.hi ? bits : 0;
        }
    }
    shapeSlots_[ShapeSlot(dx, dy)] = static_cast<std::int32_t>(shapes_.size());
    shapes_.push_back(shape);
    return shapes_.back();
}

// Any segment and any width, in floating point.
void Canvas::Engine::SlantedLine(Pixel from, Pixel to) {
    const double r = penWidth_ / 2.0;
    const double shift = penWidth_ % 2 == 0 ? -0.5 : 0.0;
    const double ay = from.y + shift, by = to.y + shift;
    const int top = static_cast<int>(std::max(0.0, std::ceil(std::min(ay, by) - r)));
    const int bottom = static_cast<int>(std::min(height_ - 1.0, std::floor(std::max(ay, by) + r)));
    SlantedRows(from, to, penWidth_ <= kMaxTabledWidth ? &Shape() : nullptr, top, bottom, -1, width_,
                [this](std::int64_t j, std::int64_t left, std::int64_t right) { Paint(static_cast<int>(j), left, right); });
}

// Across a row the band is the intersection of two strips whose ends move
// linearly from row to row: "along" keeps the foot of the perpendicular on
// the segment, "across" keeps the distance to the segment's line within r.
// The round ends add their discs on the rows they reach, from the pen's
// table where there is one. Span ends are clamped into [xLo, xHi].
template <class Emit>
void Canvas::Engine::SlantedRows(Pixel from, Pixel to, const PenShape* shape, std::int64_t top, std::int64_t bottom,
                         double xLo, double xHi, Emit&& take) const {
    const double r = penWidth_ / 2.0;
    const double shift = penWidth_ % 2 == 0 ? -0.5 : 0.0;
    const double ax = from.x + shift, ay = from.y + shift;
    const double bx = to.x + shift, by = to.y + shift;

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
    // Rows of the two round ends, where the pen has a table.
    const std::int64_t endRows = shape ? static_cast<std::int64_t>(shape->end.size()) : 0;
    const std::int64_t fromFirst = shape ? std::int64_t{from.y} + shape->firstRow : 0;
    const std::int64_t toFirst = shape ? std::int64_t{to.y} + shape->firstRow : 0;

    for (std::int64_t j = top; j <= bottom; ++j) {
        Interval span = kNothing;
        if (slanted) {
            const double t = static_cast<double>(j) - ay;
            const double along0 = ax - t * alongSlope;
            const double across0 = ax + t * acrossSlope;
            span = Intersect(Interval{along0 + alongLo, along0 + alongHi},
                             Interval{across0 - acrossHalf, across0 + acrossHalf});
        } else if (length > 0 && dy == 0) {
            span = Interval{leftX, rightX};
        } else if (length > 0 && static_cast<double>(j) >= topY && static_cast<double>(j) <= bottomY) {
            span = Interval{ax - r, ax + r};
        }
        std::int64_t left = INT64_MAX, right = INT64_MIN;
        if (!span.empty()) {
            left = CeilWithin(span.lo, xLo, xHi);
            right = FloorWithin(span.hi, xLo, xHi);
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
            for (const Interval disc : {DiscRow(ax, ay, r, static_cast<double>(j)), DiscRow(bx, by, r, static_cast<double>(j))}) {
                if (disc.empty()) continue;
                left = std::min(left, CeilWithin(disc.lo, xLo, xHi));
                right = std::max(right, FloorWithin(disc.hi, xLo, xHi));
            }
        }
        take(j, left, right);
    }
}

// Wide pens can paint the same long spans over and over (a pen wider than the
// image paints every row whole for every segment). Each row remembers how far
// it is already painted in the pen's colour from either end, so that only the
// new part of a long span is written.
void Canvas::Engine::PaintLong(int row, std::int64_t left, std::int64_t right) {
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

void Canvas::Engine::ForgetPainted() {
    paintedLeft_.assign(static_cast<std::size_t>(height_), 0);
    paintedRight_.assign(static_cast<std::size_t>(height_), width_);
    fullRows_ = 0;
}

Canvas::Canvas(int width, int height) : engine_(std::make_unique<Engine>(width, height)) {}
Canvas::~Canvas() = default;
int Canvas::width() const { return engine_->width(); }
int Canvas::height() const { return engine_->height(); }
const QImage& Canvas::picture() const { return engine_->picture(); }
QRect Canvas::lastChange() const { return engine_->lastChange(); }
void Canvas::Clear(QRgb color) { engine_->Clear(color); }
void Canvas::SetPenColor(QRgb color) { engine_->SetPenColor(color); }
void Canvas::SetPenWidth(std::int32_t width) { engine_->SetPenWidth(width); }
std::int32_t Canvas::penWidth() const { return engine_->penWidth(); }
void Canvas::MoveTo(Pixel to) { engine_->MoveTo(to); }
void Canvas::LineTo(Pixel to) { engine_->LineTo(to); }
void Canvas::DrawStrokes(std::string_view glyphdata, const GlyphPen& cell) { engine_->DrawStrokes(glyphdata, cell); }
bool Canvas::Reaches(std::int64_t left, std::int64_t right) const { return engine_->Reaches(left, right); }

}  // namespace lokvar
