// A sheet's pages as files: a PNG or SVG image of one page or of several
// stacked, or a PDF document with a page for each.
#pragma once

#include "sheet.h"

#include "plane.h"

#include <QGuiApplication>
#include <QImage>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace lokvar::sheet {

// The characters of the labels are drawn with a text font, and Qt has
// fonts only inside a GUI application; this one needs no display. Keep
// one alive while making a PNG or PDF sheet.
class TextFonts {
public:
    TextFonts();
    ~TextFonts();
    TextFonts(const TextFonts&) = delete;
    TextFonts& operator=(const TextFonts&) = delete;

private:
    std::unique_ptr<QGuiApplication> app_;
};

// Stacked pages lie this many pixels apart.
inline constexpr int kPageGap = 16;

// `pages` (indices into sheet.pages()) stacked top to bottom.
IntSize StackedExtent(const Sheet& sheet, std::span<const std::size_t> pages);

// The stacked pages drawn with the canvas, characters added with a text
// font. The extent must fit an image.
QImage SheetImage(const Sheet& sheet, std::span<const std::size_t> pages);

// The same as SVG: strokes as paths, characters as text.
std::string SheetSvg(const Sheet& sheet, std::span<const std::size_t> pages);

// One PDF page per sheet page, strokes as vector paths with the canvas's
// geometry (a pixel is a point), characters as text. False when the device
// failed.
// On `paper`, each page scaled to the paper's width and split into whole
// rows of cells, with its name and part at the top.
bool WriteSheetPdf(QIODevice& device, const Sheet& sheet, std::span<const std::size_t> pages, const QString& title,
                   const std::optional<Paper>& paper = std::nullopt);

// "JIS row 16", "half-width", "never found by the lookup" ...
std::string PageName(const SheetPage& page);

// A line for each page: its number, codes, records and what they are.
std::string PageList(const Sheet& sheet);

}  // namespace lokvar::sheet
