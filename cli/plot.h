// Text for pen plotters, engravers and CNC machines: the window's strokes in
// millimetres, several lines of them, as HPGL, G-code or SVG.
//
// The geometry is the window's own: the strokes come from TraceGlyphs in
// pixels and are scaled to millimetres with a single factor, so that the
// X/Y scale ratio and the gaps between cells are those the window draws.
#pragma once

#include "fontfile.h"
#include "pen.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::cli {

// ---------------------------------------------------------------------------
// Lines of text

// A text as typed on the command line, where a line break cannot be typed:
// "\n" (backslash, n) breaks the line and "\\" is one backslash; any other
// backslash stands for itself, so that "C:\x" needs no doubling.
std::string UnescapeText(std::string_view text);

// The lines of `text`, apart at LF, CR LF or CR. An empty text is one empty
// line; a break at the end leaves an empty last line.
std::vector<std::string> SplitLines(std::string_view text);

// ---------------------------------------------------------------------------
// Layout in millimetres

// Grid row 0 to grid row 31 of a line measures heightMm, so a stroke from
// the bottom row to the top row is exactly that long. One pixel of the
// window's plane is heightMm / (31 * |scale-y|) millimetres, horizontally as
// vertically: a full-width cell then advances (30 * scale-x + 10) pixels'
// worth, as in the window.
struct PlotSize {
    double heightMm;
    double pitchMm;  // from one line's grid row 0 to the next line's
};

inline constexpr double kDefaultHeightMm = 10;
// Half a grid height of space between lines.
inline constexpr double kDefaultPitchPerHeight = 1.5;
// Far beyond any machine; keeps every coordinate a plain finite number.
inline constexpr double kMaxLengthMm = 100000;

struct PointMm {
    double x;
    double y;
    bool operator==(const PointMm&) const = default;
};

struct BoxMm {
    double left;
    double bottom;
    double right;
    double top;
};

// Pen-down moves without a lift between them.
struct Polyline {
    std::size_t line;   // of the text, from 0
    std::size_t glyph;  // within its line, from 0
    std::vector<PointMm> points;  // at least two; two equal ones make a dot
};

// X grows to the right from the left edge of the first cell, Y upward from
// grid row 0 of the first line; later lines lie below it, at negative Y.
struct Plot {
    std::vector<Polyline> polylines;  // in the order the font draws them
    BoxMm cells;                      // every cell's grid and every stroke
    BoxMm strokes;                    // the strokes alone; meaningless without any
    double mmPerPixel;
};

// Records the pen's lines as polylines in pixels, one glyph at a time. A
// line that starts where the previous one ended continues its polyline; a
// move elsewhere, or a new glyph, starts another.
class PolylineRecorder : public PenTarget {
public:
    struct Stroke {
        std::size_t glyph;
        std::vector<Pixel> points;
    };

    void BeginGlyph(std::size_t index, Code code) override;
    void MoveTo(Pixel to) override;
    void LineTo(Pixel to) override;

    const std::vector<Stroke>& strokes() const { return strokes_; }
    // Where each glyph's cell starts: the move that opens it.
    const std::vector<Pixel>& cellOrigins() const { return origins_; }

private:
    std::vector<Stroke> strokes_;
    std::vector<Pixel> origins_;
    std::size_t glyph_ = 0;
    Pixel pen_{0, 0};
    bool opening_ = false;   // the next move is the cell's origin
    bool drawing_ = false;   // the last stroke is this glyph's and may go on
};

// Lays the lines out top to bottom and traces every glyph, line after line.
// `size` must have a positive height and scy must not be 0. A FontError
// from `glyphs` ends it.
Plot TracePlot(std::span<const std::vector<Code>> lines, GlyphSource& glyphs, std::int32_t scx, std::int32_t scy,
               const PlotSize& size);

// ---------------------------------------------------------------------------
// Machine files

// HPGL: absolute plotter units of 1/40 mm, pen 1, pen up at the end.
// Throws std::range_error when a point lies beyond 2^30 units of the origin.
std::string HpglDocument(const Plot& plot);

struct GcodeSettings {
    double feed;          // mm/min, for the lines drawn
    std::string penUp;    // lines apart by "\n" (escaped or real)
    std::string penDown;
};

// G-code in millimetres: the comment lines first, then travel as G0 with the
// pen up and drawing as G1; at the end the pen goes up and back to the
// origin.
std::string GcodeDocument(const Plot& plot, const GcodeSettings& settings, std::span<const std::string> comment);

// The plot as SVG, its user unit the millimetre and Y downward, one path per
// glyph in the window's colour. The page holds the cells, or with `fit`
// only the strokes, and a margin as wide as the window's left of the first
// cell; `penWidth` is in the window's pixels.
std::string PlotSvgDocument(const Plot& plot, std::int32_t penWidth, bool fit);

// A coordinate as the files write it: at most three decimals (a micrometre),
// no trailing zeros, no "-0".
std::string FormatMm(double mm);

}  // namespace lokvar::cli
