#include "sheetfile.h"

#include "render.h"

#include "pixelsvg.h"

#include <QFont>
#include <QRawFont>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace lokvar::sheet {
namespace {

// The text fonts of the labels, in the order they are asked. Japanese
// fonts often draw one glyph for two characters (U+FFE5 and U+00A5, U+2015
// and U+2014 ...), and a PDF's text then reads as the lower of the two,
// whichever was drawn. So each label takes the first font that draws its
// character with a glyph of the character's own. ASCII goes to a Latin
// font first: after JIS X 0201, Japanese fonts draw U+005C as a yen sign.
class LabelFonts {
public:
    LabelFonts() {
        struct Family {
            const char* name;
            bool latin;
        };
        for (const Family family : {Family{"DejaVu Sans", true}, Family{"IPAGothic", false},
                                    Family{"Noto Sans CJK JP", false}}) {
            QFont font(QString::fromLatin1(family.name));
            font.setPixelSize(18);
            QRawFont raw = QRawFont::fromFont(font);
            if (!raw.isValid() || raw.familyName() != font.family()) continue;
            faces_.push_back({font, raw, OwnerOfEachGlyph(raw), family.latin});
        }
        if (faces_.empty()) {
            QFont font;
            font.setPixelSize(18);
            faces_.push_back({font, QRawFont::fromFont(font), {}, false});
        }
    }

    const QFont& For(const QString& character) const {
        const char32_t c = character.toUcs4().value(0);
        const Face* drawing = nullptr;
        for (const Face& face : faces_) {
            if (!face.raw.supportsCharacter(c) || (face.latin && c > 0x7E)) continue;
            if (!drawing) drawing = &face;
            if (OwnGlyph(face, c)) return face.font;
        }
        return (drawing ? drawing : &faces_.front())->font;
    }

private:
    struct Face {
        QFont font;
        QRawFont raw;
        std::unordered_map<quint32, char32_t> owners;  // glyph: the lowest character drawn with it
        bool latin;                                    // for ASCII only
    };

    static quint32 GlyphOf(const QRawFont& raw, char32_t c) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        return glyphs.size() == 1 ? glyphs.front() : 0;
    }

    static bool OwnGlyph(const Face& face, char32_t c) {
        const quint32 glyph = GlyphOf(face.raw, c);
        const auto owner = face.owners.find(glyph);
        return glyph != 0 && owner != face.owners.end() && owner->second == c;
    }

    static std::unordered_map<quint32, char32_t> OwnerOfEachGlyph(const QRawFont& raw) {
        QString all;
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c)) all += QChar(static_cast<char16_t>(c));
        }
        const QList<quint32> glyphs = raw.glyphIndexesForString(all);
        std::unordered_map<quint32, char32_t> owners;
        for (qsizetype i = 0; i < glyphs.size() && i < all.size(); ++i) {
            if (glyphs[i] != 0) owners.emplace(glyphs[i], all[i].unicode());
        }
        return owners;
    }

    std::vector<Face> faces_;
};

QColor LabelColor(const Sheet& sheet, std::size_t record) {
    return QColor(sheet.reachable(record) ? kSheetLabelColor : kSheetUnreachableColor);
}

void PaintCharacters(QPainter& painter, const LabelFonts& fonts, const Sheet& sheet, const SheetPage& page, int top) {
    for (const SheetCell& cell : page.cells) {
        const QString character = LabelCharacter(sheet.CodeOf(cell.record));
        if (character.isEmpty()) continue;
        painter.setFont(fonts.For(character));
        painter.setPen(LabelColor(sheet, cell.record));
        painter.drawText(sheet.layout().CharacterBox(cell, top), Qt::AlignCenter, character);
    }
}

// Strokes the pen's moves and lines with a QPainter, a path per glyph, on
// the same lines as the SVG output.
class PainterStrokes : public output::VectorStrokes {
public:
    PainterStrokes(QPainter& painter, const PenStyle& style) : output::VectorStrokes(style.width), painter_(painter) {
        painter_.setPen(QPen(QColor(style.color), width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter_.setBrush(Qt::NoBrush);
    }
    ~PainterStrokes() override { Flush(); }
    PainterStrokes(const PainterStrokes&) = delete;
    PainterStrokes& operator=(const PainterStrokes&) = delete;

    void BeginGlyph(std::size_t index, Code code) override {
        output::VectorStrokes::BeginGlyph(index, code);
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
QImage CanvasPicture(const Sheet& sheet, std::span<const std::size_t> pages, const IntSize& extent) {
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

IntSize StackedExtent(const Sheet& sheet, std::span<const std::size_t> pages) {
    IntSize extent{sheet.layout().PageWidth(), 0};
    for (const std::size_t page : pages) extent.height += sheet.layout().PageHeight(sheet.pages()[page]);
    extent.height += kPageGap * static_cast<std::int64_t>(pages.empty() ? 0 : pages.size() - 1);
    return extent;
}

QImage SheetImage(const Sheet& sheet, std::span<const std::size_t> pages) {
    QImage image = CanvasPicture(sheet, pages, StackedExtent(sheet, pages));
    QPainter painter(&image);
    const std::vector<int> tops = PageTops(sheet, pages);
    const LabelFonts fonts;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        PaintCharacters(painter, fonts, sheet, sheet.pages()[pages[k]], tops[k]);
    }
    return image;
}

std::string SheetSvg(const Sheet& sheet, std::span<const std::size_t> pages) {
    const std::vector<int> tops = PageTops(sheet, pages);
    const IntSize extent = StackedExtent(sheet, pages);
    return svg::InMemory([&](svg::Document& out) {
        output::BeginPixelSvg(out, QRect(0, 0, static_cast<int>(extent.width), static_cast<int>(extent.height)));
        for (const SheetLayer layer : kSheetLayers) {
            const PenStyle style = sheet.StyleOf(layer);
            output::SvgStrokes strokes(style.color, style.width);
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
                    out.Begin("text");
                    out.Attribute("x", std::to_string(box.x() + box.width() / 2));
                    out.Attribute("y", std::to_string(box.y() + 18));
                    // As in the PNG: ASCII in a Latin font, which draws U+005C as
                    // a backslash where Japanese fonts draw a yen sign.
                    if (character.at(0).unicode() <= 0x7E) out.Attribute("font-family", "'DejaVu Sans', sans-serif");
                    out.Characters(character.toStdString());
                    out.End();
                }
            }
            out.End();
        }
    });
}

namespace {

constexpr double kPaperMarginMm = 10;
constexpr double kPointsPerMm = 72 / 25.4;
constexpr int kHeaderPoints = 9;  // the line naming a page on paper

QPageSize PaperSize(const Paper& paper) {
    switch (paper.size) {
        case Paper::Size::A3:
            return QPageSize(QPageSize::A3);
        case Paper::Size::Letter:
            return QPageSize(QPageSize::Letter);
        case Paper::Size::A4:
            break;
    }
    return QPageSize(QPageSize::A4);
}

// A page of the sheet drawn with its top edge at pixel row 0.
void PaintPage(QPainter& painter, const LabelFonts& fonts, const Sheet& sheet, const SheetPage& page) {
    for (const SheetLayer layer : kSheetLayers) {
        PainterStrokes strokes(painter, sheet.StyleOf(layer));
        sheet.Trace(strokes, layer, page, 0);
    }
    PaintCharacters(painter, fonts, sheet, page, 0);
}

// Each page at a point a pixel, on paper of its own size (scaled down
// where it would pass the 200 inches a PDF page may have).
bool WriteUnscaled(QPdfWriter& writer, const Sheet& sheet, std::span<const std::size_t> pages) {
    constexpr double kMaxPoints = 14400;
    const auto pageSize = [&](const SheetPage& page, double* scale) {
        const QSizeF pixels(sheet.layout().PageWidth(), sheet.layout().PageHeight(page));
        *scale = std::min(1.0, kMaxPoints / std::max(pixels.width(), pixels.height()));
        return QPageSize(pixels * *scale, QPageSize::Point, QString(), QPageSize::ExactMatch);
    };
    double scale = 1;
    writer.setPageSize(pageSize(sheet.pages()[pages.front()], &scale));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const LabelFonts fonts;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const SheetPage& page = sheet.pages()[pages[k]];
        if (k > 0) {
            writer.setPageSize(pageSize(page, &scale));
            writer.newPage();
        }
        painter.resetTransform();
        painter.scale(scale, scale);
        PaintPage(painter, fonts, sheet, page);
    }
    return painter.end();
}

bool WriteOnPaper(QPdfWriter& writer, const Sheet& sheet, std::span<const std::size_t> pages, const Paper& paper) {
    writer.setPageSize(PaperSize(paper));
    writer.setPageOrientation(paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QSizeF size = writer.pageLayout().fullRect(QPageLayout::Point).size();
    const double margin = kPaperMarginMm * kPointsPerMm;
    const double rowsTop = margin + 2 * kHeaderPoints;
    // The paper's width, unless a single row of cells would then be taller
    // than the paper.
    const double scale = std::min((size.width() - 2 * margin) / sheet.layout().PageWidth(),
                                  (size.height() - rowsTop - margin) / sheet.layout().cellHeight);
    const int rowsPerSheet =
        std::max(1, static_cast<int>((size.height() - rowsTop - margin) / (sheet.layout().cellHeight * scale)));
    QPainter painter(&writer);
    const LabelFonts fonts;
    QFont header = fonts.For(QStringLiteral("J"));
    header.setPixelSize(kHeaderPoints);
    bool first = true;
    for (const std::size_t index : pages) {
        const SheetPage& page = sheet.pages()[index];
        const int parts = std::max(1, (page.rows + rowsPerSheet - 1) / rowsPerSheet);
        for (int part = 0; part < parts; ++part) {
            if (!first) writer.newPage();
            first = false;
            painter.resetTransform();
            painter.setFont(header);
            painter.setPen(QColor(kSheetLabelColor));
            std::string name = "Page " + std::to_string(index + 1) + ": " + PageName(page);
            if (parts > 1) name += ", part " + std::to_string(part + 1) + " of " + std::to_string(parts);
            painter.drawText(QPointF(margin, margin + kHeaderPoints), QString::fromStdString(name));
            painter.translate(margin, rowsTop);
            painter.scale(scale, scale);
            PaintPage(painter, fonts, sheet, RowsOf(page, part * rowsPerSheet, rowsPerSheet));
        }
    }
    return painter.end();
}

}  // namespace

bool WriteSheetPdf(QIODevice& device, const Sheet& sheet, std::span<const std::size_t> pages, const QString& title,
                   const std::optional<Paper>& paper) {
    QPdfWriter writer(&device);
    writer.setResolution(72);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("lokvar-render"));
    return paper ? WriteOnPaper(writer, sheet, pages, *paper) : WriteUnscaled(writer, sheet, pages);
}

namespace {

// "8100-81FF": the codes of a page of a code block.
std::string PageCodes(const SheetPage& page) { return Hex(page.high, 2) + "00-" + Hex(page.high, 2) + "FF"; }

// What the page holds, as both the PDF's headers and the page list say it.
std::string PageKind(const SheetPage& page) {
    if (!page.codeBlock) return "never found by the lookup, in file order";
    if (page.high == 0) return "half-width";
    if (page.high >= 0x21 && page.high <= 0x7E) return "JIS row " + std::to_string(page.high - 0x20);
    return "outside JIS X 0208";
}

}  // namespace

std::string PageName(const SheetPage& page) {
    return page.codeBlock ? PageCodes(page) + ", " + PageKind(page) : PageKind(page);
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
        out += page.codeBlock ? PageCodes(page) : "other    ";
        out += records + PageKind(page) + "\n";
    }
    return out;
}

}  // namespace lokvar::sheet
