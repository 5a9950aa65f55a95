// Vector strokes in SVG with the pixel geometry of the canvas.
#pragma once

#include "pen.h"
#include "svgwriter.h"

#include <QPointF>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <string>
#include <vector>

namespace lokvar::output {

// How far from a pixel's corner a vector stroke of this width runs, so
// that a renderer's coverage matches the canvas pixel for pixel: 0.5 (the
// pixel centre) for odd widths and one-pixel lines, 0 for even widths.
double StrokeOffset(std::int32_t penWidth);

// The pen's moves and lines as vector paths drawn the way the canvas draws
// them: a path starts only where a line is drawn, and a one-pixel line to
// the pen's own pixel draws nothing (a round cap would make a dot of it).
// Points come offset by StrokeOffset.
class VectorStrokes : public PenTarget {
public:
    explicit VectorStrokes(std::int32_t penWidth);

    void BeginGlyph(std::size_t index, Code code) override;
    void MoveTo(Pixel to) override;
    void LineTo(Pixel to) override;

protected:
    std::int32_t width() const { return width_; }
    // A subpath begins at `at`; a line goes on to `at`.
    virtual void PathStart(QPointF at) = 0;
    virtual void PathLine(QPointF at) = 0;

private:
    QPointF Point(Pixel p) const { return {p.x + offset_, p.y + offset_}; }

    std::int32_t width_;
    double offset_;
    Pixel pen_{0, 0};
    bool penDrawnTo_ = false;  // the current path already ends at pen_
};

// Records the pen's moves and lines as SVG paths, one path per glyph (or per
// BeginGlyph call), for one pen colour and width. Glyphs that draw nothing
// leave no path.
class SvgStrokes : public VectorStrokes {
public:
    // `penWidth` as the canvas holds it, where 0 and 1 both mean a
    // one-pixel line.
    SvgStrokes(QRgb color, std::int32_t penWidth);

    void BeginGlyph(std::size_t index, Code code) override;

    // A <g> element with the pen's style and the paths.
    void Write(svg::Document& out) const;

protected:
    void PathStart(QPointF at) override;
    void PathLine(QPointF at) override;

private:
    QRgb color_;
    std::vector<svg::PathData> paths_;
    bool newPath_ = true;
};

// The root of an SVG document showing `area` of the pixel plane.
void BeginPixelSvg(svg::Document& out, const QRect& area);

// A whole SVG document showing `area` of the pixel plane, groups painted in
// the order given.
std::string SvgDocument(const QRect& area, const std::vector<const SvgStrokes*>& groups);

}  // namespace lokvar::output
