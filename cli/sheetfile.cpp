#include "sheetfile.h"

#include "render.h"

#include "svg.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace lokvar::cli {
namespace {

// The families the window's text uses, those at hand here first.
QFont LabelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(18);
    return font;
}

QColor LabelColor(const Sheet& sheet, std::size_t record) {
    return QColor(sheet.reachable(record) ? kSheetLabelColor : kSheetUnreachableColor);
}

void PaintCharacters(QPainter& painter, const Sheet& sheet, const SheetPage& page, int top) {
    painter.setFont(LabelFont());
    for (const SheetCell& cell : page.cells) {
        const QString character = LabelCharacter(sheet.CodeOf(cell.record));
        if (character.isEmpty()) continue;
        painter.setPen(LabelColor(sheet, cell.record));
        painter.drawText(sheet.layout().CharacterBox(cell, top), Qt::AlignCenter, character);
    }
}

// Strokes the pen's moves and lines with a QPainter, a path per glyph, on
// the same lines as the SVG output.
class PainterStrokes : public VectorStrokes {
public:
    PainterStrokes(QPainter& painter, const PenStyle& style) : VectorStrokes(style.width), painter_(painter) {
        painter_.setPen(QPen(QColor(style.color), width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter_.setBrush(Qt::NoBrush);
    }
    ~PainterStrokes() override { Flush(); }
    PainterStrokes(const PainterStrokes&) = delete;
    PainterStrokes& operator=(const PainterStrokes&) = delete;

    void BeginGlyph(std::size_t index, Code code) override {
        VectorStrokes::BeginGlyph(index, code);
        Flush();
    }

protected:
    void PathStart(QPointF at) override { path_.moveTo(at); }
    void PathLine(QPointF at) override { path_.lineTo(at); }

private:
    void Flush() {
        if (!path_.isEmpty()) painter_.drawPath(path_);
        path_.clear();
    }

    QPainter& painter_;
    QPainterPath path_;
};

std::vector<int> PageTops(const Sheet& sheet, std::span<const std::size_t> pages) {
    std::vector<int> tops;
    int top = 0;
    for (const std::size_t page : pages) {
        tops.push_back(top);
        top += sheet.layout().PageHeight(sheet.pages()[page]) + kPageGap;
    }
    return tops;
}

// The canvas's picture alone: once the canvas is gone, painting on the
// image does not copy it.
QImage CanvasPicture(const Sheet& sheet, std::span<const std::size_t> pages, const Extent& extent) {
    Canvas canvas(static_cast<int>(extent.width), static_cast<int>(extent.height));
    canvas.Clear(kBackground);
    const std::vector<int> tops = PageTops(sheet, pages);
    for (const SheetLayer layer : kSheetLayers) {
        const PenStyle style = sheet.StyleOf(layer);
        canvas.SetPenColor(style.color);
        canvas.SetPenWidth(style.width);
        for (std::size_t k = 0; k < pages.size(); ++k) sheet.Trace(canvas, layer, sheet.pages()[pages[k]], tops[k]);
    }
    return canvas.picture();
}

std::string Hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

}  // namespace

TextFonts::TextFonts() {
    // Qt's own notes (a missing runtime folder, say) are no business of a
    // command-line user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    static int argc = 3;
    static char program[] = "lokvar-render";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {program, option, platform, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
}

TextFonts::~TextFonts() = default;

Extent StackedExtent(const Sheet& sheet, std::span<const std::size_t> pages) {
    Extent extent{sheet.layout().PageWidth(), 0};
    for (const std::size_t page : pages) extent.height += sheet.layout().PageHeight(sheet.pages()[page]);
    extent.height += kPageGap * static_cast<std::int64_t>(pages.empty() ? 0 : pages.size() - 1);
    return extent;
}

QImage SheetImage(const Sheet& sheet, std::span<const std::size_t> pages) {
    QImage image = CanvasPicture(sheet, pages, StackedExtent(sheet, pages));
    QPainter painter(&image);
    const std::vector<int> tops = PageTops(sheet, pages);
    for (std::size_t k = 0; k < pages.size(); ++k) PaintCharacters(painter, sheet, sheet.pages()[pages[k]], tops[k]);
    return image;
}

std::string SheetSvg(const Sheet& sheet, std::span<const std::size_t> pages) {
    const std::vector<int> tops = PageTops(sheet, pages);
    const Extent extent = StackedExtent(sheet, pages);
    return svg::InMemory([&](svg::Document& out) {
        BeginPixelSvg(out, QRect(0, 0, static_cast<int>(extent.width), static_cast<int>(extent.height)));
        for (const SheetLayer layer : kSheetLayers) {
            const PenStyle style = sheet.StyleOf(layer);
            SvgStrokes strokes(style.color, style.width);
            for (std::size_t k = 0; k < pages.size(); ++k) {
                sheet.Trace(strokes, layer, sheet.pages()[pages[k]], tops[k]);
            }
            strokes.Write(out);
        }
        for (const bool reachable : {true, false}) {
            out.Begin("g");
            out.Attribute("font-family", "IPAGothic, 'Noto Sans CJK JP', sans-serif");
            out.Attribute("font-size", "18");
            out.Attribute("text-anchor", "middle");
            out.Attribute("fill", svg::Color(reachable ? kSheetLabelColor : kSheetUnreachableColor));
            for (std::size_t k = 0; k < pages.size(); ++k) {
                for (const SheetCell& cell : sheet.pages()[pages[k]].cells) {
                    const QString character = LabelCharacter(sheet.CodeOf(cell.record));
                    if (character.isEmpty() || sheet.reachable(cell.record) != reachable) continue;
                    const QRect box = sheet.layout().CharacterBox(cell, tops[k]);
                    // Where the PNG's text has its baseline: a Japanese font's
                    // ascent is about 0.88 em, and the line is centred in the box.
                    out.Text(std::to_string(box.x() + box.width() / 2), std::to_string(box.y() + 18),
                             character.toStdString());
                }
            }
            out.End();
        }
    });
}

bool WriteSheetPdf(QIODevice& device, const Sheet& sheet, std::span<const std::size_t> pages, const QString& title) {
    // Pages larger than a PDF page may be (200 inches) are scaled down.
    constexpr double kMaxPoints = 14400;
    QPdfWriter writer(&device);
    writer.setResolution(72);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("lokvar-render"));
    const auto pageSize = [&](const SheetPage& page, double* scale) {
        const QSizeF pixels(sheet.layout().PageWidth(), sheet.layout().PageHeight(page));
        *scale = std::min(1.0, kMaxPoints / std::max(pixels.width(), pixels.height()));
        return QPageSize(pixels * *scale, QPageSize::Point, QString(), QPageSize::ExactMatch);
    };
    double scale = 1;
    writer.setPageSize(pageSize(sheet.pages()[pages.front()], &scale));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const SheetPage& page = sheet.pages()[pages[k]];
        if (k > 0) {
            writer.setPageSize(pageSize(page, &scale));
            writer.newPage();
        }
        painter.resetTransform();
        painter.scale(scale, scale);
        for (const SheetLayer layer : kSheetLayers) {
            PainterStrokes strokes(painter, sheet.StyleOf(layer));
            sheet.Trace(strokes, layer, page, 0);
        }
        PaintCharacters(painter, sheet, page, 0);
    }
    return painter.end();
}

std::string PageList(const Sheet& sheet) {
    std::string out = "Page  Codes      Records\n";
    for (std::size_t k = 0; k < sheet.pages().size(); ++k) {
        const SheetPage& page = sheet.pages()[k];
        char number[32];
        std::snprintf(number, sizeof number, "%4zu  ", k + 1);
        char records[32];
        std::snprintf(records, sizeof records, "  %7zu  ", page.cells.size());
        out += number;
        if (!page.codeBlock) {
            out += std::string("other    ") + records + "never found by the lookup, in file order\n";
            continue;
        }
        out += Hex(page.high, 2) + "00-" + Hex(page.high, 2) + "FF" + records;
        if (page.high == 0) {
            out += "half-width\n";
        } else if (page.high >= 0x21 && page.high <= 0x7E) {
            out += "JIS row " + std::to_string(page.high - 0x20) + "\n";
        } else {
            out += "outside JIS X 0208\n";
        }
    }
    return out;
}

}  // namespace lokvar::cli
