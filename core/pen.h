// Where the pen goes: pixels, the targets that take its moves and lines,
// and the mapping of a cell's glyph grid onto pixels.
#pragma once

#include "code.h"
#include "plane.h"

#include <cstddef>
#include <cstdint>

namespace lokvar {

// A pixel of the canvas's plane, Y down.
using Pixel = IntPoint;

// Where the pen's moves and lines go, in pixels: the canvas, or a recorder
// of vector strokes.
class PenTarget {
public:
    virtual ~PenTarget() = default;
    // A glyph starts; its first call is a move to its cell's origin.
    virtual void BeginGlyph(std::size_t /*index*/, Code /*code*/) {}
    virtual void MoveTo(Pixel to) = 0;
    virtual void LineTo(Pixel to) = 0;
    // Whether lines between columns `left` and `right` can leave a mark;
    // a glyph that cannot is skipped.
    virtual bool Reaches(std::int64_t /*left*/, std::int64_t /*right*/) const { return true; }
};

// Maps glyph-grid coordinates to pixels for the cell whose left edge is
// `basex`; grid row 0 lies on pixel row `height`, just below an image that
// tall. All arithmetic is 32-bit and wraps.
struct GlyphPen {
    PenTarget& target;
    std::int32_t height;
    std::int32_t basex;
    std::int32_t scx;
    std::int32_t scy;
};

// Where grid point (x, y) lies in pixels.
inline Pixel GlyphPixel(const GlyphPen& pen, int x, int y) {
    // y grows upward: grid row 0 lies on the pixel row just below the image.
    return {Wrap32(std::int64_t{pen.basex} + std::int64_t{x} * pen.scx),
            Wrap32(std::int64_t{pen.height} - std::int64_t{y} * pen.scy)};
}

inline void GlyphMoveTo(GlyphPen& pen, int x, int y) { pen.target.MoveTo(GlyphPixel(pen, x, y)); }
inline void GlyphLineTo(GlyphPen& pen, int x, int y) { pen.target.LineTo(GlyphPixel(pen, x, y)); }

}  // namespace lokvar
