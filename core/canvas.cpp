#include "canvas.h"

#include "internal/clearcost.h"
#include "internal/glyphrasters.h"
#include "internal/segmentrows.h"
#include "internal/segmentshapes.h"
#include "internal/spanblitter.h"
#include "internal/spanstores.h"
#include "strokes.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace lokvar {
namespace {

using internal::ClearsSpans;
using internal::GlyphRaster;
using internal::GlyphRasters;
using internal::GridPixels;
using internal::kFetchAhead;
using internal::kMaxTabledWidth;
using internal::PenShape;
using internal::RowSpan;
using internal::SegmentShape;
using internal::SegmentShapes;
using internal::Span;
using internal::SpanBlitter;
using internal::StoreSmall;
using internal::StoreTiny;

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

// A one-pixel line as a walk along its major axis: the minor offset of step
// i is k(i) = floor((2 i ad + am) / (2 am)), and only steps lo to hi land
// inside the image (none when lo > hi).
struct ThinWalk {
    bool xMajor;
    std::int64_t major0;
    std::int64_t minor0;
    std::int64_t am;  // |major extent|
    std::int64_t ad;  // |minor extent|
    std::int64_t majorStep;
    std::int64_t minorStep;
    std::int64_t lo;
    std::int64_t hi;
};

// The walk from `from` to `to` (apart) within an image of `width` x `height`.
ThinWalk WalkOf(Pixel from, Pixel to, std::int64_t width, std::int64_t height) {
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const std::int64_t majorDelta = xMajor ? dx : dy;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    ThinWalk walk{xMajor, xMajor ? from.x : from.y, xMajor ? from.y : from.x, std::abs(majorDelta),
                  std::abs(minorDelta), majorDelta > 0 ? 1 : -1, minorDelta >= 0 ? 1 : -1, 0, 0};
    const std::int64_t majorLimit = xMajor ? width : height;
    const std::int64_t minorLimit = xMajor ? height : width;
    const std::int64_t am = walk.am, ad = walk.ad;

    // Steps whose major coordinate is inside the image.
    walk.hi = am - 1;
    if (walk.majorStep > 0) {
        walk.lo = std::max(walk.lo, -walk.major0);
        walk.hi = std::min(walk.hi, majorLimit - 1 - walk.major0);
    } else {
        walk.lo = std::max(walk.lo, walk.major0 - (majorLimit - 1));
        walk.hi = std::min(walk.hi, walk.major0);
    }
    if (walk.lo > walk.hi) return walk;

    // Steps whose minor offset keeps the minor coordinate inside the image.
    const std::int64_t kLo = walk.minorStep > 0 ? -walk.minor0 : walk.minor0 - (minorLimit - 1);
    const std::int64_t kHi = walk.minorStep > 0 ? minorLimit - 1 - walk.minor0 : walk.minor0;
    if (ad == 0) {
        if (kLo > 0 || kHi < 0) walk.hi = walk.lo - 1;
    } else {
        walk.lo = std::max(walk.lo, CeilDiv(i128{2} * am * kLo - am, i128{2} * ad));
        walk.hi = std::min(walk.hi, FloorDiv(i128{2} * am * (i128{kHi} + 1) - am - 1, i128{2} * ad));
    }
    return walk;
}

}  // namespace

// The picture and the machinery that paints it quickly: a span blitter,
// the shapes of the pen's segments and the glyphs' rasters.
class Canvas::Engine {
public:
    Engine(int width, int height) : width_(width), height_(height), blitter_(width, height), rasters_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }

    const QImage& picture() const { return image_; }
    QRect lastChange() const { return cleared_.united(blitter_.Touched()); }

    void Clear(QRgb color);

    void SetPenColor(QRgb color) { blitter_.SetColor(color); }
    void SetPenWidth(std::int32_t width) {
        if (width >= 0) penWidth_ = width;
    }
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
    const PenShape& Shape() {
        if (shape_.width != penWidth_) shape_ = internal::MakePenShape(penWidth_);
        return shape_;
    }

    void Line(Pixel from, Pixel to);
    void ThinLine(Pixel from, Pixel to);
    void WideLine(Pixel from, Pixel to);
    void AxisLine(Pixel from, Pixel to);
    void ShapedLine(Pixel from, const SegmentShape& shape);
    void SlantedLine(Pixel from, Pixel to);

    void PaintRaster(std::size_t index, std::int32_t basex);
    template <class FillLong>
    void FillRasterInside(const GlyphRaster& raster, std::int32_t basex, QRgb color, FillLong&& fillLong);
    void KeepInk(std::size_t index, std::int32_t basex);
    void ClearInk(QRgb color);

    int width_;
    int height_;
    QImage image_;
    std::int32_t penWidth_ = 1;
    Pixel pen_{0, 0};
    // What the blitter touched since the last Clear() may differ from
    // `clearColor_`, the colour of that Clear(). The next Clear() in that
    // colour fills just that: from one pass to the next, most of the picture
    // stays background, and a short text leaves the right of the picture
    // alone.
    SpanBlitter blitter_;
    QRgb clearColor_ = 0;
    QRect cleared_;  // what the last Clear() changed, with the clears right before it
    PenShape shape_;
    SegmentShapes shapes_;
    GlyphRasters rasters_;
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
    const QRect touched = blitter_.Touched();
    QRect change = touched.isEmpty() ? cleared_ : touched;
    if (image_.isNull()) {
        // The screen's colour format: 32 bits a pixel, no palette.
        image_ = QImage(width_, height_, QImage::Format_RGB32);
        if (image_.isNull()) throw std::runtime_error("システム リソースが足りません");
        image_.fill(color);
        change = image_.rect();
    } else if (color != clearColor_) {
        image_.fill(color);
        change = image_.rect();
    } else if (!touched.isEmpty() && inkKept_ &&
               ClearsSpans(inkSpans_, inkPixels_, std::size_t(touched.height()) * std::size_t(touched.width()))) {
        // Strokes are thin beside their box at larger scales: painting their
        // spans over costs less than the box.
        ClearInk(color);
    } else if (!touched.isEmpty()) {
        // bits() first gives a copy of its own to someone who kept the picture.
        // The pixels are filled as fill() fills a picture, through a picture
        // that only borrows them.
        const qsizetype stride = image_.bytesPerLine();
        QImage rect(image_.bits() + touched.top() * stride + touched.left() * qsizetype{sizeof(QRgb)}, touched.width(),
                    touched.height(), stride, image_.format());
        rect.fill(color);
    }
    blitter_.Attach(image_.bits(), image_.bytesPerLine());
    cleared_ = change;
    clearColor_ = color;
    blitter_.ForgetTouched();
    ink_.clear();
    inkKept_ = true;
    inkSpans_ = 0;
    inkPixels_ = 0;
    blitter_.ForgetPainted();
}

// The spans of the rasters painted since the last clear, filled with the
// clear's colour: every pixel painted since lies in one of them.
void Canvas::Engine::ClearInk(QRgb color) {
    blitter_.Attach(image_.bits(), image_.bytesPerLine());  // a copy of its own first for someone who kept the picture
    for (const InkedRaster& inked : ink_) {
        const GlyphRaster& raster = rasters_[inked.raster];
        if (std::int64_t{inked.basex} + raster.left >= 0 && std::int64_t{inked.basex} + raster.right < width_) {
            FillRasterInside(raster, inked.basex, color, [&](int row, std::int64_t left, std::int64_t right) {
                QRgb* const line = blitter_.Row(row);
                std::fill(line + left, line + right + 1, color);
            });
            continue;
        }
        const RowSpan* const spans = rasters_.spans();
        for (std::size_t i = raster.tiny; i < raster.end; ++i) {
            const std::int64_t left = std::max<std::int64_t>(0, std::int64_t{inked.basex} + spans[i].lo);
            const std::int64_t right = std::min<std::int64_t>(width_ - 1, std::int64_t{inked.basex} + spans[i].hi);
            QRgb* const line = blitter_.Row(spans[i].row);
            if (left <= right) std::fill(line + left, line + right + 1, color);
        }
    }
}

bool Canvas::Engine::Writable() {
    if (image_.isNull()) return false;
    // Someone kept a copy of the picture: it must not see what is drawn now.
    if (!image_.isDetached()) blitter_.Attach(image_.bits(), image_.bytesPerLine());
    return true;
}

inline void Canvas::Engine::Line(Pixel from, Pixel to) {
    inkKept_ = false;
    if (penWidth_ <= 1) {
        ThinLine(from, to);
        return;
    }
    if (blitter_.Full()) return;  // nothing left to paint in this colour
    const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
    if (penWidth_ <= kMaxTabledWidth && std::abs(dx) <= SegmentShapes::kMaxExtent &&
        std::abs(dy) <= SegmentShapes::kMaxExtent) {
        ShapedLine(from, shapes_.Of(Shape(), static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)));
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
    if (drawing && GlyphRasters::Fit(cell, penWidth_)) {
        const std::uint64_t generation = rasters_.generation();
        const std::size_t index = rasters_.Of(glyphdata, cell, Shape(), shapes_);
        // The rasters painted since the last clear went with the others.
        if (generation != rasters_.generation() && !ink_.empty()) inkKept_ = false;
        if (!blitter_.Full()) PaintRaster(index, cell.basex);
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

// Remembers a raster painted while all that was painted is remembered, for
// as long as clearing its spans would cost less than the whole picture.
void Canvas::Engine::KeepInk(std::size_t index, std::int32_t basex) {
    if (!inkKept_) return;
    const GlyphRaster& raster = rasters_[index];
    ink_.push_back({index, basex});
    inkSpans_ += raster.end - raster.tiny;
    inkPixels_ += raster.pixels;
    // Past this, clearing the whole picture costs less than the spans: they
    // need not be kept, however long the text.
    if (!ClearsSpans(inkSpans_, inkPixels_, std::size_t(width_) * std::size_t(height_))) {
        inkKept_ = false;
        ink_.clear();
    }
}

void Canvas::Engine::PaintRaster(std::size_t index, std::int32_t basex) {
    const GlyphRaster& raster = rasters_[index];
    KeepInk(index, basex);
    const RowSpan* const spans = rasters_.spans();
    if (std::int64_t{basex} + raster.left < 0 || std::int64_t{basex} + raster.right >= width_) {
        for (std::size_t i = raster.tiny; i < raster.end; ++i) {
            blitter_.Paint(spans[i].row, std::int64_t{basex} + spans[i].lo, std::int64_t{basex} + spans[i].hi);
        }
        return;
    }
    if (raster.top <= raster.bottom) blitter_.Touch(raster.top, raster.bottom, basex + raster.left, basex + raster.right);
    FillRasterInside(raster, basex, blitter_.color(), [this](int row, std::int64_t left, std::int64_t right) {
        blitter_.PaintLong(row, left, right);
    });
}

// The spans of a raster whose cell at `basex` lies wholly inside the image,
// filled with `color`, those longer than kShortSpan by `fillLong`. The rows
// seldom lie in the cache after the clear: the spans a little further on
// are fetched ahead (internal/spanstores.h).
template <class FillLong>
void Canvas::Engine::FillRasterInside(const GlyphRaster& raster, std::int32_t basex, QRgb color, FillLong&& fillLong) {
    const RowSpan* const spans = rasters_.spans();
    const auto at = [this, basex](const RowSpan& span) { return blitter_.Row(span.row) + basex + span.lo; };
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
        if (right - left >= SpanBlitter::kShortSpan) {
            fillLong(spans[i].row, left, right);
        } else {
            SpanBlitter::FillShort(at(spans[i]), static_cast<int>(right - left + 1), color);
        }
    }
}

// A one-pixel line: one pixel per step along the major axis, the start pixel
// drawn and the end pixel left out; the minor coordinate of step i is
// round(i * minor / major), halves rounded away from the start. Only the steps
// that land inside the image are walked, so a line of any length costs at most
// the image's width.
void Canvas::Engine::ThinLine(Pixel from, Pixel to) {
    if (from == to) return;
    const ThinWalk walk = WalkOf(from, to, width_, height_);
    if (walk.lo > walk.hi) return;
    // Every pixel written lies between the two ends' rows and columns.
    const auto row = [this](std::int64_t y) { return static_cast<int>(std::clamp<std::int64_t>(y, 0, height_ - 1)); };
    const auto column = [this](std::int64_t x) { return static_cast<int>(std::clamp<std::int64_t>(x, 0, width_ - 1)); };
    blitter_.Touch(row(std::min(from.y, to.y)), row(std::max(from.y, to.y)), column(std::min(from.x, to.x)),
                   column(std::max(from.x, to.x)));

    const std::int64_t am = walk.am, ad = walk.ad;
    const i128 start = i128{2} * walk.lo * ad + am;
    std::int64_t k = static_cast<std::int64_t>(start / (i128{2} * am));
    std::int64_t rem = static_cast<std::int64_t>(start % (i128{2} * am));
    QRgb* const bits = blitter_.Row(0);
    const std::int64_t stride = blitter_.bytesPerLine() / static_cast<std::int64_t>(sizeof(QRgb));
    const QRgb color = blitter_.color();
    for (std::int64_t i = walk.lo; i <= walk.hi; ++i) {
        const std::int64_t major = walk.major0 + walk.majorStep * i;
        const std::int64_t minor = walk.minor0 + walk.minorStep * k;
        const std::int64_t x = walk.xMajor ? major : minor;
        const std::int64_t y = walk.xMajor ? minor : major;
        bits[y * stride + x] = color;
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

// Horizontal and vertical segments (and dots) of pens up to a sane width.
void Canvas::Engine::AxisLine(Pixel from, Pixel to) {
    internal::AxisRows(Shape(), from, to, 0, height_ - 1, [this](std::int64_t j, std::int64_t left, std::int64_t right) {
        blitter_.Paint(static_cast<int>(j), left, right);
    });
}

// A segment of a pen with a table, moved into place from its shape.
inline void Canvas::Engine::ShapedLine(Pixel from, const SegmentShape& shape) {
    const Span* const spans = shapes_.SpansOf(shape);
    const std::int64_t row0 = std::int64_t{from.y} + shape.top;
    if (row0 >= 0 && row0 + shape.rows <= height_ && std::int64_t{from.x} + shape.left >= 0 &&
        std::int64_t{from.x} + shape.right < width_) {
        // Wholly inside the image: nothing to clip.
        if (shape.rows > 0 && shape.left <= shape.right) {
            blitter_.Touch(static_cast<int>(row0), static_cast<int>(row0 + shape.rows - 1), from.x + shape.left,
                           from.x + shape.right);
        }
        for (int k = 0; k < shape.rows; ++k) {
            const int n = spans[k].hi - spans[k].lo + 1;
            if (n > SpanBlitter::kShortSpan) {
                blitter_.PaintLong(static_cast<int>(row0 + k), from.x + spans[k].lo, from.x + spans[k].hi);
            } else if (n > 0) {
                blitter_.FillShort(blitter_.Row(row0 + k) + from.x + spans[k].lo, n);
            }
        }
        return;
    }
    const std::int64_t last = std::min<std::int64_t>(shape.rows - 1, height_ - 1 - row0);
    for (std::int64_t k = std::max<std::int64_t>(0, -row0); k <= last; ++k) {
        blitter_.Paint(static_cast<int>(row0 + k), from.x + std::int64_t{spans[k].lo}, from.x + std::int64_t{spans[k].hi});
    }
}

// Any segment and any width, in floating point.
void Canvas::Engine::SlantedLine(Pixel from, Pixel to) {
    const double r = penWidth_ / 2.0;
    const double shift = penWidth_ % 2 == 0 ? -0.5 : 0.0;
    const double ay = from.y + shift, by = to.y + shift;
    const int top = static_cast<int>(std::max(0.0, std::ceil(std::min(ay, by) - r)));
    const int bottom = static_cast<int>(std::min(height_ - 1.0, std::floor(std::max(ay, by) + r)));
    internal::SlantedRows(penWidth_, from, to, penWidth_ <= kMaxTabledWidth ? &Shape() : nullptr, top, bottom, -1,
                          width_, [this](std::int64_t j, std::int64_t left, std::int64_t right) {
                              blitter_.Paint(static_cast<int>(j), left, right);
                          });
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
