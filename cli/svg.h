// Vector strokes in SVG with the pixel geometry of the canvas.
#pragma once

#include "render.h"

#include <QRect>
#include <QRgb>

#include <cstdint>
#include <string>
#include <vector>

namespace lokvar::cli {

// How far from a pixel's corner a vector stroke of this width runs, so
// that a renderer's coverage matches the canvas pixel for pixel: 0.5 (the
// pixel centre) for odd widths and one-pixel lines, 0 for even widths.
double StrokeOffset(std::int32_t penWidth);

// Records the pen's moves and lines as SVG paths, one path per glyph (or per
// BeginGlyph call), for one pen colour and width. Glyphs that draw nothing
// leave no path.
class SvgStrokes : public PenTarget {
public:
    // `penWidth` as the canvas holds it, where 0 and 1 both mean a
    // one-pixel line.
    SvgStrokes(QRgb color, std::int32_t penWidth);

    void BeginGlyph(std::size_t index, Code code) override;
    void MoveTo(Pixel to) override;
    void LineTo(Pixel to) override;

    std::size_t pathCount() const;
    // A <g> element with the pen's style and the paths.
    std::string Group() const;

private:
    void Append(char command, Pixel at);

    std::string color_;
    std::int32_t width_;
    double offset_;
    std::vector<std::string> paths_;
    bool newPath_ = true;
    Pixel pen_{0, 0};
    bool penDrawnTo_ = false;  // the current path already ends at pen_
};

// A whole SVG document showing `area` of the pixel plane, groups painted in
// the order given, then `more` (further SVG elements) on top.
std::string SvgDocument(const QRect& area, const std::vector<const SvgStrokes*>& groups,
                        const std::string& more = {});

}  // namespace lokvar::cli
