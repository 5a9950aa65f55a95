// lokvar-font: our stroke fonts as SVG fonts for other single-line tools,
// and their SVG fonts, Hershey fonts and KanjiVG files as our stroke fonts.
#include "fontconv.h"
#include "sample.h"

#include "arguments.h"
#include "cp932.h"
#include "files.h"
#include "settings.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <span>

namespace {

using namespace lokvar;
using namespace lokvar::fontconv;
using cli::ArgumentReader;
using cli::ThrowOutputOverInput;
using cli::UsageError;

constexpr char kProgram[] = "lokvar-font";

// The defaults 5, 5 and 3 and the range 1 to 100 are held by Command and by the number lambda in
// ParseArguments, so a change there needs one here. A closing parenthesis followed by a double
// quote would end this raw string.
constexpr char kHelpText[] = R"(Usage: lokvar-font export FONT -o OUT.svg
  or:  lokvar-font export FONT --sample TEXT [options] -o OUT.svg
  or:  lokvar-font import IN [--map FILE] -o FONT.txt

Converts single-line fonts between Lokvar's stroke font files and the
formats of other single-line tools (plotters, engravers, cutters).

export FONT -o OUT.svg
    Writes the stroke font FONT as an SVG 1.1 font: one glyph of open
    polylines per code the lookup reaches, 32 units to a grid step (1024 to
    the em), full-width glyphs one em wide and half-width ones half an em,
    the baseline at the bottom of "H". Each glyph's character is the one
    typed as its code; codes no character is typed as are reported and left
    out.

export FONT --sample TEXT -o OUT.svg
    Instead of the font, writes an ordinary SVG picture of TEXT (UTF-8) drawn
    with the exported glyphs, laid out as the window lays out its cells:
  --scale-x N       horizontal scale, 1 to 100 (default 5)
  --scale-y N       vertical scale, 1 to 100 (default 5)
  --pen N           pen width in pixels, 1 to 100 (default 3)

import IN -o FONT.txt
    Writes a stroke font from IN, whose format is told by its name or its
    content:
      an SVG 1.1 font (any path commands; curves are flattened);
      a Hershey .jhf file, its glyphs standing for the characters 32 to 126
        in file order, as the Latin fonts lay them out (a file of other than
        95 or 96 glyphs needs --map);
      a folder of KanjiVG-style SVG files, one per character, named by its
        code point in hexadecimal (4e00.svg or 04e00.svg).
    Each character gets the code it is typed as; characters that code page
    932 cannot hold are named in a warning and left out. The glyphs are
    fitted into their cells by their ink (half-width for single-byte codes),
    keeping their proportions unless a glyph is too wide for its cell;
    strokes far outside the rest of the font are left out with a warning.
    The records are written in code order, after comment lines naming the
    source and carrying its licence note. Files beyond what a font needs
    (XML nested over 256 deep or declaring entities, over 20000 points in a
    glyph or 4000000 in the font, over 65535 glyphs, KanjiVG drawings of
    over 64 strokes or 256 corners) are refused, naming the limit.

  --map FILE        for a .jhf file: the character each glyph line draws,
                    one "LINE CHARACTER" a line, LINE counted from 1 in the
                    .jhf file, CHARACTER itself or U+ and its hexadecimal
                    code (U+0020 for a space); "#" starts a comment line.
                    Lines the map leaves out are left out of the font.
  -o, --output OUT  the file to write, - for standard output
  -h, --help        show this help
      --version     show the version

IN and FONT may be - for standard input. A regular output file is written
whole or not at all: a run cut short leaves the old file and at most
.OUT.tmp beside it, which the next run removes. A link is followed, and the
file it names replaced. A device or a named pipe (/dev/null, a terminal) is
written into, not replaced, once the output is whole. An output that is the
input, under any name, is a usage error.

Exit status: 0 done, 1 input or output error, 2 usage error.

Examples:
  lokvar-font export fonts/lokvar-gothic.txt -o lokvar-gothic.svg
  lokvar-font export fonts/lokvar-gothic.txt --sample 漢字かな -o sample.svg
  lokvar-font import /usr/share/hershey-fonts/futural.jhf -o futural.txt
  lokvar-font import /usr/share/hershey-fonts/japanese.jhf --map kana.map -o kana.txt
  lokvar-font import my-font.svg -o my-font.txt
)";

// An input's error, with the input it belongs to.
struct Failure {
    std::string path;
    // Held by value, since the caught exception ends with its handler. Failure has no base class,
    // so handlers for InputError or std::exception let it pass and main needs one of its own.
    InputError error;
};

enum class Mode { Help, Version, Export, Sample, Import };

struct Command {
    Mode mode = Mode::Help;
    std::string input;
    std::string output;
    std::string sample;  // UTF-8
    std::string map;     // import: the .jhf file's map, or empty
    std::int32_t scx = 5;
    std::int32_t scy = 5;
    std::int32_t penWidth = 3;
};

// Throws UsageError at the first thing wrong, before main touches a file. A Command returned for
// an export or import has had its input argument given and has a non-empty output.
Command ParseArguments(std::span<const char* const> args) {
    Command command;
    if (args.empty()) throw UsageError("no command: give export or import");
    const std::string_view verb = args[0];
    if (verb == "-h" || verb == "--help") return command;
    if (verb == "--version") {
        command.mode = Mode::Version;
        return command;
    }
    if (verb == "export") {
        command.mode = Mode::Export;
    } else if (verb == "import") {
        command.mode = Mode::Import;
    } else {
        throw UsageError("unknown command " + Shown(std::string(verb)) + ": give export or import");
    }

    std::set<std::string> seen;
    // A flag of its own, since an empty argument counts as the input and leaves command.input
    // empty.
    bool inputGiven = false;
    bool sampleGiven = false;
    ArgumentReader reader(args.subspan(1));
    while (reader.Next()) {
        const std::string_view name = reader.name();
        if (name == "-h" || name == "--help") {
            command.mode = Mode::Help;
            return command;
        }
        if (!reader.IsOption()) {
            if (inputGiven) throw UsageError("unexpected argument " + Shown(std::string(reader.arg())));
            command.input = reader.arg();
            inputGiven = true;
            continue;
        }
        const bool sampleOption = name == "--sample" || name == "--scale-x" || name == "--scale-y" || name == "--pen";
        // The mode is still Export here even after --sample, so "--sample A --pen 2" and "--pen 2
        // --sample A" both pass. Setting Sample inside the loop would make the sample options that
        // follow unknown.
        const bool known = name == "--output" || (command.mode == Mode::Export && sampleOption) ||
                           (command.mode == Mode::Import && name == "--map");
        if (!known) throw UsageError("unknown option " + Shown(std::string(name)) + " for " + std::string(verb));
        // The reader has already turned "-o" into "--output", so "-o a --output b" counts as a
        // repeat.
        if (!seen.insert(std::string(name)).second) throw UsageError(std::string(name) + " given twice");
        // Reading waits until a branch calls this, because Value() may consume the next argument.
        // The bounds are inclusive: 0 and 101 are refused, 1 and 100 are not.
        const auto number = [&]() -> std::int32_t {
            const std::string text = reader.Value();
            const std::optional<std::int32_t> n = ParseProfileInt(text);
            if (!n || *n < 1 || *n > 100) {
                throw UsageError(std::string(name) + ": " + Shown(std::string(text)) + " is not a number from 1 to 100");
            }
            return *n;
        };
        if (name == "--output") {
            command.output = reader.Value();
            if (command.output.empty()) throw UsageError("the output file name is empty");
        } else if (name == "--map") {
            command.map = reader.Value();
            if (command.map.empty()) throw UsageError("the map file name is empty");
        } else if (name == "--sample") {
            command.sample = reader.Value();
            // "--sample=" gives an empty text, so the text alone cannot tell whether the option
            // was there.
            sampleGiven = true;
        } else if (name == "--scale-x") {
            command.scx = number();
        } else if (name == "--scale-y") {
            command.scy = number();
        } else if (name == "--pen") {
            command.penWidth = number();
        }
    }
    if (!inputGiven) {
        throw UsageError(command.mode == Mode::Export ? "no font: give export FONT" : "no input: give import IN");
    }
    if (command.output.empty()) throw UsageError("no output file: give -o OUT");
    // Settled after the loop, so the order of the options does not matter. Without --sample, a
    // scale or pen width would have no effect on the font.
    if (sampleGiven) {
        command.mode = Mode::Sample;
    } else if (seen.contains("--scale-x") || seen.contains("--scale-y") || seen.contains("--pen")) {
        throw UsageError("--scale-x, --scale-y and --pen go with --sample");
    }
    return command;
}

// Goes to standard error, which keeps warnings out of a font or picture written to standard
// output.
void Warn(const std::string& message) { std::cerr << kProgram << ": warning: " << message << '\n'; }

std::string Counted(std::size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string CodeList(const std::vector<Code>& codes) {
    std::string out;
    for (const Code code : codes) out += (out.empty() ? "" : " ") + FormatCode(code);
    return out;
}

// Serves both the Export and the Sample mode. Records and codes that are left out only bring a
// warning; the rest is still returned.
SvgFontExport Export(const Command& command) {
    StrokeFont font;
    try {
        font = ReadStrokeFont(command.input);
    } catch (const InputError& e) {
        throw Failure{command.input, e};
    }
    SvgFontExport exported = ExportSvgFont(font, command.input);
    if (font.unreachable > 0) {
        Warn("left out " + Counted(font.unreachable, "record") +
             " that the lookup never reaches (a code met before, or no code of four upper-case hexadecimal digits)");
    }
    if (!exported.withoutCharacter.empty()) {
        Warn("left out " + Counted(exported.withoutCharacter.size(), "code") +
             " that no character is typed as: " + CodeList(exported.withoutCharacter));
    }
    return exported;
}

// Drops trailing slashes first, so "svg/kanji/" gives "kanji". Without a slash, rfind returns
// npos, and adding 1 wraps it to 0, which keeps the whole name. The path "/" gives an empty
// string.
std::string BaseName(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name.substr(name.rfind('/') + 1);
}

// `suffix` must be in lower case, since only the copy of the name is lowered: "FONT.JHF" ends with
// ".jhf". The unsigned char keeps bytes above 127 from reaching tolower as negative numbers.
bool EndsWith(std::string name, std::string_view suffix) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.ends_with(suffix);
}

constexpr char kMapIsForHershey[] = "--map goes with a Hershey .jhf file";

// The name decides the format first, and the content only when the name ends in neither .jhf nor
// .svg, as with "-". A map given with an SVG font is therefore refused only after the input is
// read.
SourceFont ReadSource(const Command& command) {
    const std::string bytes = ReadWholeFile(command.input, kMaxInputBytes);
    const auto svg = [&] {
        if (!command.map.empty()) throw UsageError(kMapIsForHershey);
        return ReadSvgFont(bytes);
    };
    const auto hershey = [&] {
        if (command.map.empty()) return ReadHersheyFont(bytes);
        HersheyMap map;
        try {
            // A failure in the map is wrapped with the map's own path here; left as an InputError,
            // it would be caught in Import and reported under the font's path.
            map = ReadHersheyMap(ReadWholeFile(command.map, kMaxInputBytes));
        } catch (const InputError& e) {
            throw Failure{command.map, e};
        }
        return ReadHersheyFont(bytes, &map);
    };
    if (EndsWith(command.input, ".jhf")) return hershey();
    if (EndsWith(command.input, ".svg")) return svg();
    // Skips a UTF-8 byte order mark of three bytes, then white space, to find the "<" that opens
    // XML. Empty or blank input gives npos and goes on to the Hershey test.
    const auto start = bytes.find_first_not_of(" \t\r\n", bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (start != std::string::npos && bytes[start] == '<') return svg();
    // A glyph line opens with five columns of glyph number and three of
    // pair count.
    const std::string_view head = std::string_view(bytes).substr(0, 8);
    // The head "   12 34" passes as glyph number 12 and pair count 34. The eighth column must hold
    // a digit, so "   12 3 " fails, as do input under 8 bytes and a line break within the head.
    if (head.size() == 8 && head.find_first_not_of(" 0123456789") == std::string_view::npos && head.back() != ' ') {
        return hershey();
    }
    throw InputError("neither an SVG font nor a Hershey .jhf file, nor a folder of KanjiVG files");
}

std::string Import(const Command& command) {
    ImportedFont font;
    struct stat st {};
    // stat follows links, so a link to a folder counts as one. When stat fails, `folder` is false
    // and the input goes to ReadSource like a plain file.
    const bool folder = stat(command.input.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folder && !command.map.empty()) throw UsageError(kMapIsForHershey);
    try {
        if (folder) {
            font = ImportKanjiVgFolder(command.input);
        } else {
            font = FitSourceFont(ReadSource(command));
        }
    } catch (const InputError& e) {
        throw Failure{command.input, e};
    }
    // Printed before the check for an empty font, so a run that ends with no glyph still shows its
    // warnings.
    for (const std::string& warning : font.warnings) Warn(warning);
    if (font.glyphs.empty()) throw Failure{command.input, InputError("no glyph is left to write")};
    // Only the last part of the path goes into the font: "/tmp/a/futural.jhf" is named
    // "futural.jhf", and the folder "svg/kanji" becomes "the files in kanji/".
    const std::string source = command.input == "-" ? "standard input"
                               : folder             ? "the files in " + BaseName(command.input) + "/"
                                                    : BaseName(command.input);
    std::vector<std::string> header{"Converted by lokvar-font from " + source + "."};
    if (font.notes.empty()) {
        header.push_back("The source states no licence; check its terms before sharing this font.");
    } else {
        header.insert(header.end(), font.notes.begin(), font.notes.end());
    }
    return WriteStrokeFont(header, font.glyphs);
}

int Fail(const std::string& message) {
    std::cerr << kProgram << ": " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Command command =
            ParseArguments(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
        // Before anything is read or written: the run would destroy its input.
        if (command.mode != Mode::Help && command.mode != Mode::Version) {
            // The map counts as an input too. It is empty unless --map was given, and an empty
            // name is skipped.
            for (const std::string& input : {command.input, command.map}) {
                if (!input.empty() && SameFile(command.output, input)) ThrowOutputOverInput(command.output, input);
            }
        }
        switch (command.mode) {
            case Mode::Help:
                std::cout << kHelpText;
                break;
            case Mode::Version:
                std::cout << kProgram << ' ' << LOKVAR_VERSION << '\n';
                break;
            case Mode::Export:
                // The argument is worked out before WriteWholeFile is entered, so an exception
                // from Export means no write is begun. The Sample and Import cases rely on the
                // same order.
                WriteWholeFile(command.output, Export(command).svg);
                break;
            case Mode::Sample: {
                bool lossless = true;
                // Encoded before Export runs, so a warning about the text comes ahead of those
                // about the font. `lossless` may be read only after this call.
                const std::string text = EncodeCp932(QString::fromUtf8(command.sample.c_str()), &lossless);
                if (!lossless) {
                    Warn("code page 932 cannot hold every character of the text; those are drawn as \"?\"");
                }
                WriteWholeFile(command.output, SampleSvg(Export(command), text, command.scx, command.scy, command.penWidth));
                break;
            }
            case Mode::Import:
                WriteWholeFile(command.output, Import(command));
                break;
        }
    } catch (const UsageError& e) {
        // UsageError is a std::runtime_error, so this handler has to stand before the one for
        // std::exception; otherwise the run would end with status 1 and without the hint at
        // --help.
        std::cerr << kProgram << ": " << e.what() << "\nTry '" << kProgram << " --help'.\n";
        return 2;
    } catch (const Failure& f) {
        // An error that names its own file is shown under that name, otherwise under the path in
        // Failure. A line above 0 is added, as in "font.svg:12: message"; with 0 the number is
        // left out.
        const int line = f.error.line();
        const std::string& file = f.error.file().empty() ? f.path : f.error.file();
        return Fail(Escaped(file) + (line > 0 ? ":" + std::to_string(line) : "") + ": " + f.error.what());
    } catch (const InputError& e) {
        return Fail(e.what());
    } catch (const std::bad_alloc&) {
        // Caught ahead of its base std::exception, because the text of its what() is the library's
        // choice and need not mention memory.
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}
