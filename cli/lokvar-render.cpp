// lokvar-render: the window's drawing from the command line, as a PNG image,
// as SVG strokes, or as a sheet of every glyph of a font.
// For plotters and machines, lines of text in millimetres as HPGL, G-code
// or SVG.
#include "options.h"
#include "plot.h"
#include "sheet.h"
#include "sheetfile.h"
#include "svg.h"

#include "cp932.h"
#include "files.h"
#include "render.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <new>

namespace {

using namespace lokvar;
using namespace lokvar::cli;

constexpr char kProgram[] = "lokvar-render";

// What a run cannot do with what it was given (a sheet too large for an
// image, say): exit status 1. what() is the whole message, in English.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Far more than a line of text can be; what is larger is a mistake, such
// as a device that never ends.
constexpr std::size_t kTextFileLimit = 16 * 1024 * 1024;
// Larger images are made only page by page, or not at all.
constexpr std::int64_t kImagePixelLimit = 48'000'000;

std::string ReadTextFile(const std::string& path) {
    QByteArray bytes = QByteArray::fromStdString(ReadWholeFile(path, kTextFileLimit));
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (bytes.endsWith("\r\n")) {
        bytes.chop(2);
    } else if (bytes.endsWith('\n') || bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    return bytes.toStdString();
}

// The text as the window would hold it: code page 932 bytes, where line
// breaks keep their bytes.
std::string Cp932Text(const Options& options) {
    const std::string utf8 = options.text ? UnescapeText(*options.text) : ReadTextFile(*options.textFile);
    bool lossless = true;
    std::string bytes = EncodeCp932(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), &lossless);
    if (!lossless) {
        std::cerr << kProgram << ": warning: code page 932 cannot hold every character of the text; "
                  << "those are drawn as \"?\"\n";
    }
    return bytes;
}

void WriteOutput(const std::string& path, const std::function<bool(QIODevice&)>& write) {
    OutputFile file(path);
    file.Commit(write(file.device()));
}

void WritePng(const std::string& path, const QImage& picture) {
    WriteOutput(path, [&picture](QIODevice& device) { return picture.save(&device, "PNG"); });
}

void WriteText(const std::string& path, const std::string& text) {
    WriteOutput(path, [&text](QIODevice& device) {
        return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    });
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

std::vector<std::string> GcodeComment(const Options& options, const std::vector<std::string>& lines) {
    std::vector<std::string> comment{std::string(kProgram) + " " + LOKVAR_VERSION};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        comment.push_back("line " + std::to_string(i + 1) + ": " + DecodeCp932(lines[i]).toStdString());
    }
    comment.push_back("font: " + options.fontPath);
    comment.push_back("height " + FormatMm(*options.heightMm) + " mm, line pitch " + FormatMm(*options.linePitchMm) +
                      " mm, scale x " + std::to_string(options.scx) + ", scale y " + std::to_string(options.scy));
    comment.push_back("feed " + FormatMm(options.feed) + " mm/min, pen up: " + options.penUp +
                      ", pen down: " + options.penDown);
    return comment;
}

// Every line, in millimetres, for a plotter or a machine.
void RenderPlot(const Options& options, const std::vector<std::string>& lines) {
    std::vector<std::vector<Code>> codes;
    std::vector<Code> allCodes;
    for (const std::string& line : lines) {
        codes.push_back(MakeCodeList(line, LeadByteSet::Cp932()));
        allCodes.insert(allCodes.end(), codes.back().begin(), codes.back().end());
    }
    FontPassReader glyphs(options.fontPath, allCodes, kStreamFontRead);
    const Plot plot =
        TracePlot(codes, glyphs, options.scx, options.scy, PlotSize{*options.heightMm, *options.linePitchMm});
    std::string document;
    if (options.format == Format::Hpgl) {
        try {
            document = HpglDocument(plot);
        } catch (const std::range_error& e) {
            throw UsageError(e.what());
        }
    } else if (options.format == Format::Gcode) {
        const GcodeSettings settings{options.feed, options.penUp, options.penDown};
        document = GcodeDocument(plot, settings, GcodeComment(options, lines));
    } else {
        document = PlotSvgDocument(plot, options.pen, options.fit);
    }
    WriteText(options.output, document);
}

void RenderText(const Options& options) {
    const std::vector<std::string> lines = SplitLines(Cp932Text(options));
    if (InMillimetres(options)) {
        RenderPlot(options, lines);
        return;
    }
    if (lines.size() > 1) {
        throw UsageError(options.format == Format::Png
                             ? "the text holds more than one line, but a PNG shows the window's single line; "
                               "several lines go to HPGL, G-code or an SVG with --height-mm"
                             : "the text holds more than one line: an SVG of several lines is laid out in "
                               "millimetres, give --height-mm");
    }
    const std::string& text = lines.front();
    const std::vector<Code> codes = MakeCodeList(text, LeadByteSet::Cp932());
    FontPassReader glyphs(options.fontPath, codes, kStreamFontRead);
    Canvas canvas;
    RenderPass(canvas, codes, glyphs, options.scx, options.scy, options.pen);

    QRect area = canvas.picture().rect();
    if (options.fit) {
        const QRect ink = InkBounds(canvas.picture());
        // As much room around the ink as the window leaves left of the first cell.
        if (!ink.isNull()) area &= ink.adjusted(-kFirstCellX, -kFirstCellX, kFirstCellX, kFirstCellX);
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
    std::vector<FontRecord> records = ReadFontRecords(options.fontPath, kStreamFontRead);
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
        const std::string name = options.fontPath.substr(options.fontPath.rfind('/') + 1);  // npos + 1 is 0
        const QString title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        WriteOutput(options.output,
                    [&](QIODevice& device) { return WriteSheetPdf(device, sheet, pages, title); });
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

// Checked before anything is read or written: the run would destroy its
// own input.
void RefuseOutputOverInput(const Options& options) {
    if (options.listPages) return;
    for (const std::optional<std::string>& input : {std::optional(options.fontPath), options.textFile}) {
        if (input && SameFile(options.output, *input)) {
            throw UsageError("the output " + Shown(options.output) + " is the same file as the input " + Shown(*input));
        }
    }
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
        RefuseOutputOverInput(options);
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
    } catch (const FileError& e) {
        return Fail(e.what());
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        // The canvas, when its picture cannot be had.
        return Fail(std::string("cannot draw the image: \"") + e.what() + "\"");
    }
    return 0;
}
