// lokvar-render: the window's drawing from the command line, as a PNG image,
// as SVG strokes, or as a sheet of every glyph of a font.
#include "options.h"
#include "sheet.h"
#include "svg.h"

#include "cp932.h"
#include "render.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>

namespace {

using namespace lokvar;
using namespace lokvar::cli;

constexpr char kProgram[] = "lokvar-render";
// As much room as the window leaves left of the first cell.
constexpr int kFitMargin = 10;

// The output file could not be written; what() is the window's text for it.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string& path) : std::runtime_error(path + " に書き込めません") {}
};

std::string ReadTextFile(const std::string& path) {
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        throw UsageError("cannot read the text file '" + path + "': " + file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw UsageError("cannot read the text file '" + path + "': " + file.errorString().toStdString());
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (bytes.endsWith("\r\n")) {
        bytes.chop(2);
    } else if (bytes.endsWith('\n') || bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    if (bytes.contains('\n') || bytes.contains('\r')) {
        throw UsageError("the text file '" + path + "' holds more than one line");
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

// Written to a temporary file beside the target and renamed over it, so
// that the target holds either its old content or the whole new one.
void WriteOutput(const std::string& path, const std::function<bool(QIODevice&)>& write) {
    QSaveFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) throw OutputError(path);
}

void WritePng(const std::string& path, const QImage& picture) {
    WriteOutput(path, [&picture](QIODevice& file) { return picture.save(&file, "PNG"); });
}

void WriteSvg(const std::string& path, const QRect& area, const std::vector<const SvgStrokes*>& groups) {
    const std::string svg = SvgDocument(area, groups);
    WriteOutput(path, [&svg](QIODevice& file) {
        return file.write(svg.data(), static_cast<qint64>(svg.size())) == static_cast<qint64>(svg.size());
    });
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
    FontPassReader glyphs(options.fontPath, codes, kStreamFontRead);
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
    const Sheet sheet(ReadFontRecords(options.fontPath, kStreamFontRead), options.scx, options.scy, options.pen);
    const SheetLayout& layout = sheet.layout();
    if (options.format == Format::Png) {
        Canvas canvas(layout.width, layout.height);
        canvas.Clear(kBackground);
        for (const SheetLayer layer : kSheetLayers) {
            const PenStyle style = sheet.StyleOf(layer);
            canvas.SetPenColor(style.color);
            canvas.SetPenWidth(style.width);
            sheet.Trace(canvas, layer);
        }
        WritePng(options.output, canvas.picture());
        return;
    }
    std::vector<SvgStrokes> layers;
    layers.reserve(std::size(kSheetLayers));
    std::vector<const SvgStrokes*> groups;
    for (const SheetLayer layer : kSheetLayers) {
        const PenStyle style = sheet.StyleOf(layer);
        sheet.Trace(layers.emplace_back(style.color, style.width), layer);
        groups.push_back(&layers.back());
    }
    WriteSvg(options.output, QRect(0, 0, layout.width, layout.height), groups);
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
        const std::string& path = command.options.fontPath;
        return Fail(path.empty() ? e.what() : path + ": " + e.what());
    } catch (const std::bad_alloc&) {
        return Fail("システム リソースが足りません");
    } catch (const std::exception& e) {
        // The canvas's and the output's errors, in the window's words.
        return Fail(e.what());
    }
    return 0;
}
