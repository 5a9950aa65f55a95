#include "options.h"

#include "files.h"
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

namespace lokvar::cli {

const char kHelpText[] = R"(Usage: lokvar-render --font FILE --text TEXT [options] -o OUT
       lokvar-render --font FILE --text-file FILE [options] -o OUT
       lokvar-render --font FILE --sheet [--page N] [options] -o OUT
       lokvar-render --font FILE --sheet --pages

Draws a line of text with a stroke font, exactly as the Lokvar window draws
it (a 6000 x 400 image, strokes in red on white), into a PNG image or into an
SVG file of vector strokes for plotters, engravers and cutters.

  --font FILE         the stroke font file
  --text TEXT         the text to draw (UTF-8)
  --text-file FILE    read the text from FILE (UTF-8, one line)
  --sheet             draw every record of the font instead, on pages of
                      labelled cells (see Sheets below)
  --page N            only page N of the sheet
  --pages             list the pages of the sheet and write nothing
  --scale-x N         horizontal scale (default 5)
  --scale-y N         vertical scale (default 5)
  --pen N             pen width in pixels (default 3; 0 draws like 1, and a
                      negative width leaves the pen of a fresh window, 1)
  --fit               crop to the drawn strokes and a 10-pixel margin, within
                      the image; nothing drawn leaves the whole image
  -o, --output OUT    the file to write; OUT.png, OUT.svg or OUT.pdf (sheets
                      only) picks the format
  -h, --help          show this help
      --version       show the version

N is a 32-bit integer as the window's number fields read it: decimal with an
optional sign, or hexadecimal after $, x or 0x (0x0A is 10). Any value is
drawn as the window would draw it; a sheet takes 1 to 100 for all three.
Text that code page 932 cannot hold is drawn as "?", with a warning.

The SVG holds the same strokes as the PNG: one path per glyph, red, round
caps and joins, stroke-width the pen width. An output file is written whole
or not at all.

Sheets: a page for each high byte of the codes (the half-width codes 00xx,
then each JIS row), sixteen cells to a line, each code in the column of its
last hexadecimal digit, so that a missing glyph leaves a gap; then the
records the lookup never finds (not four upper-case hexadecimal digits, or a
repeat), in file order, labelled in grey. Each cell shows the code, the
character it stands for, and the glyph in its frame. With --page N the file
holds page N; else a PDF holds every page, and a PNG or SVG every page one
below the other when that makes at most 48 million pixels.

Exit status: 0 done, 1 input or output error (font, text file, output file,
a sheet too large for one image), 2 usage error.

Examples, with the bundled font:
  lokvar-render --font fonts/lokvar-gothic.txt --text 漢字かな -o kanji.png
  lokvar-render --font fonts/lokvar-gothic.txt --text ABC --fit -o abc.svg
  lokvar-render --font fonts/lokvar-gothic.txt --sheet -o sheet.pdf
  lokvar-render --font fonts/lokvar-gothic.txt --sheet --page 2 -o page2.png
)";

namespace {

constexpr std::string_view kOptions[] = {"--font",    "--text",    "--text-file", "--sheet", "--fit",
                                         "--scale-x", "--scale-y", "--pen",       "--output", "--page",
                                         "--pages"};

std::string Quoted(std::string_view s) { return Shown(std::string(s)); }

std::optional<Format> FormatOf(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "png") return Format::Png;
    if (ext == "svg") return Format::Svg;
    if (ext == "pdf") return Format::Pdf;
    return std::nullopt;
}

void Validate(const Options& o) {
    const int sources = int{o.text.has_value()} + int{o.textFile.has_value()} + int{o.sheet};
    if (sources != 1) throw UsageError("give exactly one of --text, --text-file and --sheet");
    if ((o.page || o.listPages) && !o.sheet) throw UsageError("--page and --pages belong to --sheet");
    if (o.listPages) {
        if (!o.output.empty()) throw UsageError("--pages lists the pages of the sheet and writes no file: leave out -o");
        if (o.page) throw UsageError("give --page or --pages, not both");
    } else if (o.output.empty()) {
        throw UsageError("no output file: give -o OUT.png or -o OUT.svg");
    }
    if (o.format == Format::Pdf && !o.sheet) throw UsageError("a PDF is made of --sheet only: give -o OUT.png or -o OUT.svg");
    if (o.sheet && o.fit) throw UsageError("--fit does not apply to --sheet, whose cells fit already");
    if (o.sheet) {
        for (const auto& [name, value] : {std::pair{"--scale-x", o.scx}, {"--scale-y", o.scy}, {"--pen", o.pen}}) {
            if (value < kSheetMin || value > kSheetMax) {
                throw UsageError(std::string(name) + " must be " + std::to_string(kSheetMin) + " to " +
                                 std::to_string(kSheetMax) + " for --sheet");
            }
        }
    }
}

}  // namespace

Command ParseArguments(std::span<const char* const> args) {
    Command command;
    Options& o = command.options;
    std::set<std::string> seen;
    bool fontGiven = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string_view> attached;
        if (arg.starts_with("--")) {
            const auto eq = arg.find('=');
            if (eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                attached = arg.substr(eq + 1);
            }
        }
        if (name == "-o") name = "--output";

        const auto flag = [&] {
            if (attached) throw UsageError(std::string(name) + " takes no value");
        };
        // The text, a path or a number may itself begin with "-", so the
        // next argument is taken whatever it looks like.
        const auto value = [&]() -> std::string {
            if (attached) return std::string(*attached);
            if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
            return args[++i];
        };
        const auto number = [&]() -> std::int32_t {
            const std::string text = value();
            // As the window's number fields read their text; what the window
            // would quietly read as 1 is no number here.
            const std::optional<std::int32_t> n = ParseProfileInt(text);
            if (!n) throw UsageError(std::string(name) + ": " + Quoted(text) + " is not a 32-bit integer");
            return *n;
        };

        if (name == "-h" || name == "--help") {
            flag();
            command.kind = Command::Kind::Help;
            return command;
        }
        if (name == "--version") {
            flag();
            command.kind = Command::Kind::Version;
            return command;
        }
        if (!name.starts_with("-") || name == "-") throw UsageError("unexpected argument " + Quoted(arg));
        if (std::find(std::begin(kOptions), std::end(kOptions), name) == std::end(kOptions)) {
            throw UsageError("unknown option " + Quoted(name));
        }
        if (!seen.insert(std::string(name)).second) throw UsageError(std::string(name) + " given twice");

        if (name == "--font") {
            o.fontPath = value();
            fontGiven = true;
        } else if (name == "--text") {
            o.text = value();
        } else if (name == "--text-file") {
            o.textFile = value();
        } else if (name == "--sheet") {
            flag();
            o.sheet = true;
        } else if (name == "--fit") {
            flag();
            o.fit = true;
        } else if (name == "--scale-x") {
            o.scx = number();
        } else if (name == "--scale-y") {
            o.scy = number();
        } else if (name == "--pen") {
            o.pen = number();
        } else if (name == "--page") {
            o.page = number();
            if (*o.page < 1) throw UsageError("--page counts from 1: " + Quoted(std::to_string(*o.page)));
        } else if (name == "--pages") {
            flag();
            o.listPages = true;
        } else if (name == "--output") {
            o.output = value();
            const std::optional<Format> format = FormatOf(o.output);
            if (!format) throw UsageError("the output file must end in .png, .svg or .pdf: " + Quoted(o.output));
            o.format = *format;
        }
    }
    if (!fontGiven) throw UsageError("no font: give --font FILE");
    Validate(o);
    return command;
}

}  // namespace lokvar::cli
