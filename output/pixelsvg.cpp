#include "pixelsvg.h"

#include "numbers.h"

#include <algorithm>

namespace lokvar::output {

// In SVG pixel (i, j) is the square from (i, j) to (i + 1, j + 1). The canvas
// fills the pixels whose centres lie within half the pen width of a segment
// through pixel centres, or, for even widths, through pixel corners (the
// segment moved up and left by half a pixel). So the stroke runs through
// i + 0.5 for odd widths and one-pixel lines, and through i for even widths,
// and a renderer's coverage then matches the canvas pixel for pixel.
double StrokeOffset(std::int32_t penWidth) { return std::max(penWidth, 1) % 2 == 0 ? 0.0 : 0.5; }

VectorStrokes::VectorStrokes(std::int32_t penWidth)
    : width_(std::max(penWidth, 1)), offset_(StrokeOffset(penWidth)) {}

void VectorStrokes::BeginGlyph(std::size_t, Code) { penDrawnTo_ = false; }

void VectorStrokes::MoveTo(Pixel to) {
    pen_ = to;
    penDrawnTo_ = false;
}

void VectorStrokes::LineTo(Pixel to) {
    // A one-pixel line leaves out its end pixel, so a line to the pen's own
    // pixel draws nothing on the canvas; a round cap would draw a dot.
    if (width_ == 1 && to == pen_) return;
    if (!penDrawnTo_) PathStart(Point(pen_));
    PathLine(Point(to));
    pen_ = to;
    penDrawnTo_ = true;
}

SvgStrokes::SvgStrokes(QRgb color, std::int32_t penWidth) : VectorStrokes(penWidth), color_(color) {}

void SvgStrokes::BeginGlyph(std::size_t index, Code code) {
    VectorStrokes::BeginGlyph(index, code);
    newPath_ = true;
}

void SvgStrokes::PathStart(QPointF at) {
    if (newPath_) {
        paths_.emplace_back();
        newPath_ = false;
    }
    paths_.back().MoveTo(at.x(), at.y());
}

void SvgStrokes::PathLine(QPointF at) { paths_.back().LineTo(at.x(), at.y()); }

void SvgStrokes::Write(svg::Document& out) const {
    out.BeginStrokes(color_, FormatShortest(std::int64_t{width()}));
    for (const svg::PathData& d : paths_) out.Path(d);
    out.End();
}

void BeginPixelSvg(svg::Document& out, const QRect& area) {
    const auto number = [](int value) { return FormatShortest(std::int64_t{value}); };
    out.BeginPicture(number(area.width()), number(area.height()),
                     {number(area.x()), number(area.y()), number(area.width()), number(area.height())});
}

std::string SvgDocument(const QRect& area, const std::vector<const SvgStrokes*>& groups) {
    return svg::InMemory([&](svg::Document& out) {
        BeginPixelSvg(out, area);
        for (const SvgStrokes* group : groups) group->Write(out);
    });
}

}  // namespace lokvar::output
