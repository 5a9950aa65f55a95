#include "svg.h"

#include <QColor>

#include <algorithm>
#include <charconv>

namespace lokvar::cli {
namespace {

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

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

SvgStrokes::SvgStrokes(QRgb color, std::int32_t penWidth)
    : VectorStrokes(penWidth), color_(QColor(color).name().toStdString()) {}

void SvgStrokes::BeginGlyph(std::size_t index, Code code) {
    VectorStrokes::BeginGlyph(index, code);
    newPath_ = true;
}

void SvgStrokes::PathStart(QPointF at) {
    if (newPath_) {
        paths_.emplace_back();
        newPath_ = false;
    }
    Append('M', at);
}

void SvgStrokes::PathLine(QPointF at) { Append('L', at); }

void SvgStrokes::Append(char command, QPointF at) {
    std::string& d = paths_.back();
    d.push_back(command);
    AppendNumber(d, at.x());
    d.push_back(' ');
    AppendNumber(d, at.y());
}

std::size_t SvgStrokes::pathCount() const { return paths_.size(); }

std::string SvgStrokes::Group() const {
    std::string out = "<g fill=\"none\" stroke=\"" + color_ + "\" stroke-width=\"";
    AppendNumber(out, std::int64_t{width()});
    out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const std::string& d : paths_) out += "<path d=\"" + d + "\"/>\n";
    out += "</g>\n";
    return out;
}

std::string SvgDocument(const QRect& area, const std::vector<const SvgStrokes*>& groups, const std::string& more) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    const auto attribute = [&out](const char* name, std::int64_t value) {
        out += ' ';
        out += name;
        out += "=\"";
        AppendNumber(out, value);
        out += '"';
    };
    attribute("width", area.width());
    attribute("height", area.height());
    out += " viewBox=\"";
    for (const std::int64_t v : {std::int64_t{area.x()}, std::int64_t{area.y()}, std::int64_t{area.width()},
                                 std::int64_t{area.height()}}) {
        AppendNumber(out, v);
        out += ' ';
    }
    out.back() = '"';
    out += ">\n";
    for (const SvgStrokes* group : groups) out += group->Group();
    out += more;
    out += "</svg>\n";
    return out;
}

}  // namespace lokvar::cli
