// lokvar-render: the window's drawing from the command line, as a PNG image,
// as SVG strokes, or as a sheet of every glyph of a font.
#include "files.h"
#include "options.h"
#include "sheet.h"
#include "sheetfile.h"
#include "svg.h"

#include "cp932.h"
#include "render.h"

#include <algorithm>
#include <iostream>
#include <new>

namespace {

using namespace lokvar;
using namespace lokvar::cli;

constexpr char kProgram[] = "lokvar-render";
// As much room as the window leaves left of the first cell.
constexpr int kFitMargin = 10;

// Far more than a line of text can be; what is larger is a mistake, such
// as a device that never ends.
constexpr std::size_t kTextFileLimit = 16 * 1024 * 1024;
// Larger images are made only page by page, or not at all.
constexpr std::int64_t kImagePixelLimit = 48'000'000;

std::string ReadTextFile(const std::string& path) {
    QByteArray bytes = QByteArray::fromStdString(ReadWholeFile(path, "text file", kTextFileLimit));
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (bytes.endsWith("\r\n")) {
        bytes.chop(2);
    } else if (bytes.endsWith('\n') || bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    if (bytes.contains('\n') || bytes.contains('\r')) {
        throw RunError("the text file " + Shown(path) + " holds more than one line");
    }
    return bytes.toStdString();
}

// The text as the window would hold it: code page 932 bytes.
std::string Cp932Text(const Options& options) {
    const std::string utf8 = options.text ? *options.text : ReadTextFile(*options.textFile);
    bool lossless = true;
    std::string bytes = EncodeCp932(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), &lossless);
    if (!lossless) {
        std::cerr << kProgram << ": warning: code page 932 cannot hold every character of the text; "
                  << "those are drawn as \"?\"\n";
    }
    return bytes;
}

void WritePng(const std::string& path, const QImage& picture) {
    OutputFile file(path);
    file.Commit(picture.save(&file.device(), "PNG"));
}

void WriteText(const std::string& path, const std::string& text) {
    OutputFile file(path);
    file.Commit(file.device().write(text.data(), static_cast<qint64>(text.size())) ==
                static_cast<qint64>(text.size()));
}

void WriteSvg(const std::string& path, const QRect& area, const std::vector<const SvgStrokes*>& groups) {
    WriteText(path, SvgDocument(area, groups));
}

// The smallest rectangle that holds every pixel the pass drew; null when
// it drew none.
QRect InkBounds(const QImage& picture) {
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (line[x] == kBackground) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void RenderText(const Options& options) {
    const std::string text = Cp932Text(options);
    const std::vector<Code> codes = MakeCodeList(text, LeadByteSet::Cp932());
    FontPassReader glyphs(options.fontPath, codes);
    Canvas canvas;
    RenderPass(canvas, codes, glyphs, options.scx, options.scy, options.pen);

    QRect area = canvas.picture().rect();
    if (options.fit) {
        const QRect ink = InkBounds(canvas.picture());
        if (!ink.isNull()) area &= ink.adjusted(-kFitMargin, -kFitMargin, kFitMargin, kFitMargin);
    }
    if (options.format == Format::Png) {
        WritePng(options.output, canvas.picture().copy(area));
        return;
    }
    // The pass has looked up every code already, so the reader answers from
    // what it read: the strokes come from the same records as the pixels.
    SvgStrokes strokes(kStrokeColor, canvas.penWidth());
    TraceGlyphs(strokes, canvas.height(), codes, glyphs, options.scx, options.scy);
    WriteSvg(options.output, area, {&strokes});
}

void RenderSheet(const Options& options) {
    std::vector<FontRecord> records = ReadFontRecords(options.fontPath);
    if (records.empty()) {
        throw RunError("the font " + Shown(options.fontPath) + " holds no glyph records: there is no sheet to draw");
    }
    const Sheet sheet(std::move(records), options.scx, options.scy, options.pen);
    const std::size_t count = sheet.pages().size();
    if (options.listPages) {
        std::cout << PageList(sheet);
        return;
    }
    std::vector<std::size_t> pages;
    if (options.page) {
        if (static_cast<std::size_t>(*options.page) > count) {
            throw UsageError("--page " + std::to_string(*options.page) + ": the sheet of this font has " +
                             std::to_string(count) + (count == 1 ? " page" : " pages"));
        }
        pages.push_back(static_cast<std::size_t>(*options.page) - 1);
    } else {
        for (std::size_t k = 0; k < count; ++k) pages.push_back(k);
    }

    if (options.format == Format::Pdf) {
        const TextFonts fonts;
        OutputFile file(options.output);
        const std::string name = options.fontPath.substr(options.fontPath.rfind('/') + 1);  // npos + 1 is 0
        const QString title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        file.Commit(WriteSheetPdf(file.device(), sheet, pages, title));
        return;
    }
    const Extent extent = StackedExtent(sheet, pages);
    if (extent.pixels() > kImagePixelLimit) {
        const std::string size = std::to_string(extent.width) + " x " + std::to_string(extent.height);
        if (pages.size() > 1) {
            throw RunError("the sheet is too large for one image (" + std::to_string(count) + " pages, " + size +
                           " pixels): give --page N for one page (--pages lists them), or write a .pdf");
        }
        throw RunError("page " + std::to_string(pages.front() + 1) + " of the sheet is too large for an image (" +
                       size + " pixels): give smaller scales, or write a .pdf");
    }
    if (options.format == Format::Png) {
        const TextFonts fonts;
        WritePng(options.output, SheetImage(sheet, pages));
        return;
    }
    WriteText(options.output, SheetSvg(sheet, pages));
}

int Fail(const std::string& message) {
    std::cerr << kProgram << ": " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Command command;
    try {
        command = ParseArguments(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
        if (command.kind == Command::Kind::Help) {
            std::cout << kHelpText;
            return 0;
        }
        if (command.kind == Command::Kind::Version) {
            std::cout << kProgram << ' ' << LOKVAR_VERSION << '\n';
            return 0;
        }
        const Options& options = command.options;
        if (options.sheet) {
            RenderSheet(options);
        } else {
            RenderText(options);
        }
    } catch (const UsageError& e) {
        std::cerr << kProgram << ": " << e.what() << "\nTry '" << kProgram << " --help'.\n";
        return 2;
    } catch (const FontError& e) {
        // The core's words name the cause; the rest is ours.
        return Fail("cannot read the font " + Shown(command.options.fontPath) + ": \"" + e.what() + "\"");
    } catch (const RunError& e) {
        return Fail(e.what());
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        // The canvas, when its picture cannot be had.
        return Fail(std::string("cannot draw the image: \"") + e.what() + "\"");
    }
    return 0;
}
