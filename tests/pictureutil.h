// Pictures compared: the core's own, and what other renderers make of our
// output, which they draw with soft edges where the canvas draws hard ones.
#pragma once

#include "processutil.h"
#include "coresupport.h"
#include "render.h"
#include "testutil.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lokvar::test {

// Read as bytes: a file name need not be UTF-8. A null image when the file
// holds no picture.
inline QImage LoadPicture(const std::string& path) {
    QImage image;
    image.loadFromData(QByteArray::fromStdString(ReadFile(path)));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The window's picture for these values, straight from the core.
inline QImage CorePicture(const std::string& font, const std::string& utf8, int scx, int scy, int pen) {
    Canvas canvas;
    DrawText(canvas, EncodeCp932(QString::fromUtf8(utf8.c_str())), font, scx, scy, pen);
    return canvas.picture();
}

// The SVG as rsvg-convert draws it on white; a null image when it cannot.
inline QImage RenderSvg(const TempFolder& dir, const std::string& svg) {
    const std::string rendered = dir.path("rendered.png");
    const Result r = RunProgram("rsvg-convert", {"--background-color=white", "-o", rendered, svg});
    EXPECT_EQ(r.status, 0) << "rsvg-convert (librsvg2-bin, installed by tools/setup): " << r.err;
    QImage image = LoadPicture(rendered);
    std::filesystem::remove(rendered);
    return image;
}

// Which pixels carry ink.
enum class Ink {
    Red,   // the strokes: red at least about a third covered
    Any,   // the strokes, and grey labels with no more than a tinge of red from an anti-aliased edge nearby
    Dark,  // a black drawing: darker than mid-grey
};

inline bool IsInk(QRgb p, Ink ink) {
    const bool red = qRed(p) - qGreen(p) > 80;
    switch (ink) {
        case Ink::Red:
            return red;
        case Ink::Any:
            return red || (std::abs(qRed(p) - qGreen(p)) <= 12 && qGreen(p) < 230);
        case Ink::Dark:
            return qGray(p) < 128;
    }
    return false;
}

inline long InkCount(const QImage& image, Ink ink) {
    long n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += IsInk(image.pixel(x, y), ink);
    }
    return n;
}

// Ink pixels of `a` with no ink pixel of `b` in their 3 x 3 neighbourhood,
// the two pictures laid on each other at their top left corners.
inline long Unmatched(const QImage& a, const QImage& b, Ink ink) {
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * b.width() + x; };
    std::vector<bool> inB(static_cast<std::size_t>(b.width()) * b.height());
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) inB[at(x, y)] = IsInk(b.pixel(x, y), ink);
    }
    long n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!IsInk(a.pixel(x, y), ink)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() && inB[at(nx, ny)];
                }
            }
            n += !near;
        }
    }
    return n;
}

}  // namespace lokvar::test
