// Not part of the core's API: how the canvas fills row spans of its
// picture's pixels in the pen's colour.
#pragma once

#include <QRect>
#include <QRgb>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lokvar::internal {

// Fills spans of rows in one colour, clipped to the picture, and keeps the
// box of all it filled. The pixels are borrowed: whoever owns them attaches
// them again whenever they may have moved.
class SpanBlitter {
public:
    static constexpr std::int64_t kShortSpan = 64;

    SpanBlitter(int width, int height) : width_(width), height_(height) {}

    void Attach(uchar* bits, qsizetype bytesPerLine) {
        bits_ = bits;
        bytesPerLine_ = bytesPerLine;
    }
    QRgb* Row(std::int64_t row) const {
        return reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(row) * bytesPerLine_);
    }
    qsizetype bytesPerLine() const { return bytesPerLine_; }

    QRgb color() const { return color_; }
    void SetColor(QRgb color) {
        if (color != color_) ForgetPainted();
        color_ = color;
    }
    // Every row is painted whole in the colour: nothing is left to paint.
    bool Full() const { return fullRows_ == height_; }
    // The picture is another colour: no row is known to be painted.
    void ForgetPainted();

    // Fills pixels left to right of `row`, clipped to the picture.
    void Paint(int row, std::int64_t left, std::int64_t right) {
        left = std::max<std::int64_t>(left, 0);
        right = std::min<std::int64_t>(right, width_ - 1);
        if (left > right) return;
        Touch(row, row, static_cast<int>(left), static_cast<int>(right));
        if (right - left >= kShortSpan) {
            PaintLong(row, left, right);
            return;
        }
        FillShort(Row(row) + left, static_cast<int>(right - left + 1));
    }
    // 1 to kShortSpan pixels from `p` on, four at a time where there are four.
    void FillShort(QRgb* p, int n) const { FillShort(p, n, color_); }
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
    // A span of `row` inside the picture, of any length, of which only what
    // is not yet known to be painted is written.
    void PaintLong(int row, std::int64_t left, std::int64_t right);

    // Pixels of rows `top` to `bottom` and columns `left` to `right`, all
    // inside the picture, are about to be painted.
    void Touch(int top, int bottom, int left, int right) {
        dirtyTop_ = std::min(dirtyTop_, top);
        dirtyEnd_ = std::max(dirtyEnd_, bottom + 1);
        dirtyLeft_ = std::min(dirtyLeft_, left);
        dirtyRight_ = std::max(dirtyRight_, right + 1);
    }
    // The box of what was painted since the last ForgetTouched(); outside it
    // the picture is as it was then.
    QRect Touched() const {
        return dirtyTop_ < dirtyEnd_ && dirtyLeft_ < dirtyRight_
                   ? QRect(dirtyLeft_, dirtyTop_, dirtyRight_ - dirtyLeft_, dirtyEnd_ - dirtyTop_)
                   : QRect();
    }
    void ForgetTouched() {
        dirtyTop_ = height_;
        dirtyEnd_ = 0;
        dirtyLeft_ = width_;
        dirtyRight_ = 0;
    }

private:
    int width_;
    int height_;
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    QRgb color_ = qRgb(0, 0, 0);
    // Per row, pixels [0, paintedLeft_) and [paintedRight_, width) are known
    // to hold the colour; reset by ForgetPainted() and by a change of colour.
    std::vector<int> paintedLeft_;
    std::vector<int> paintedRight_;
    int fullRows_ = 0;
    // Only rows [dirtyTop_, dirtyEnd_) of columns [dirtyLeft_, dirtyRight_)
    // were painted.
    int dirtyTop_ = 0;
    int dirtyEnd_ = 0;
    int dirtyLeft_ = 0;
    int dirtyRight_ = 0;
};

// Wide pens can paint the same long spans over and over (a pen wider than the
// picture paints every row whole for every segment). Each row remembers how
// far it is already painted in the colour from either end, so that only the
// new part of a long span is written.
inline void SpanBlitter::PaintLong(int row, std::int64_t left, std::int64_t right) {
    QRgb* const line = Row(row);
    int& paintedLeft = paintedLeft_[static_cast<std::size_t>(row)];
    int& paintedRight = paintedRight_[static_cast<std::size_t>(row)];
    if (paintedLeft >= paintedRight) return;
    const std::int64_t from = std::max<std::int64_t>(left, paintedLeft);
    const std::int64_t to = std::min<std::int64_t>(right, paintedRight - 1);
    if (from <= to) std::fill(line + from, line + to + 1, color_);
    if (left <= paintedLeft) paintedLeft = static_cast<int>(std::max<std::int64_t>(paintedLeft, right + 1));
    if (right >= paintedRight - 1) paintedRight = static_cast<int>(std::min<std::int64_t>(paintedRight, left));
    if (paintedLeft >= paintedRight) ++fullRows_;
}

inline void SpanBlitter::ForgetPainted() {
    paintedLeft_.assign(static_cast<std::size_t>(height_), 0);
    paintedRight_.assign(static_cast<std::size_t>(height_), width_);
    fullRows_ = 0;
}

}  // namespace lokvar::internal
