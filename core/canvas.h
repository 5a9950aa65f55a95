// The picture the text is drawn on, and its pen.
#pragma once

#include "pen.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <memory>
#include <string_view>

namespace lokvar {

// The image the text is drawn on, with a pen that keeps its width and
// position between passes. Lines are not anti-aliased. A pen of width 0 or
// 1 draws a one-pixel line with its start pixel and without its end pixel;
// a wider pen fills every pixel whose centre lies within half the width of
// the segment (round ends and joins). Any 32-bit coordinates and widths are
// safe; what falls outside the image is clipped.
class Canvas final : public PenTarget {
public:
    static constexpr int kWidth = 6000;
    static constexpr int kHeight = 400;

    explicit Canvas(int width = kWidth, int height = kHeight);
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const;
    int height() const;

    // No picture until the first Clear().
    bool hasPicture() const { return !picture().isNull(); }
    const QImage& picture() const;
    // The rectangle that holds every pixel the last Clear() and the drawing
    // since have changed, with what the Clear()s right before it changed
    // where nothing was drawn between them (empty when none): after a pass,
    // a view of the picture need repaint no more than this.
    QRect lastChange() const;

    // Creates the picture on first use; throws std::runtime_error when it
    // cannot be had.
    void Clear(QRgb color);

    void SetPenColor(QRgb color);
    void SetPenWidth(std::int32_t width);  // a negative width is ignored
    std::int32_t penWidth() const;

    void MoveTo(Pixel to) override;
    void LineTo(Pixel to) override;
    // The moves and lines of a glyph's stroke data in the cell `cell`, as
    // InterpretStrokes with GlyphMoveTo and GlyphLineTo would make them, in
    // one go: what a lone LineTo checks first is checked once.
    void DrawStrokes(std::string_view glyphdata, const GlyphPen& cell);

    bool Reaches(std::int64_t left, std::int64_t right) const override;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace lokvar
