#include "charcode.h"
#include "fit.h"
#include "kanjivg.h"

#include "files.h"
#include "jistosjisu.h"
#include "listing.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <set>

namespace lokvar::fontconv {
namespace {

namespace fs = std::filesystem;

// Full-width glyphs take the box the bundled font's kanji use; half-width
// ones the same height in their narrower cell.
FitOptions OptionsFor(int widthclass) {
    FitOptions options;
    if (widthclass == 1) options.box = GridBox{1, 3, 13, 28};
    return options;
}

// The code point a file is named by: "04e00.svg" or "4e00.svg".
std::optional<char32_t> CodePointOf(const std::string& name) {
    if (!name.ends_with(".svg")) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - 4);
    if (stem.empty() || stem.size() > 6 || stem.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    const auto c = static_cast<char32_t>(std::stoul(stem, nullptr, 16));
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    return c;
}

// The codes whose character has a canonical equivalent of another
// character, with that equivalent; the same for every folder, so made once.
const std::vector<std::pair<Code, char32_t>>& CanonicalEquivalents() {
    static const std::vector<std::pair<Code, char32_t>> table = [] {
        std::vector<Code> codes;
        for (int b = 1; b < 0x100; ++b) codes.push_back(static_cast<Code>(b));
        for (const SjisJisRow& row : SjisJisTable) {
            for (int i = 0; i < row.count; ++i) codes.push_back(static_cast<Code>(row.jisStart + i));
        }
        std::vector<std::pair<Code, char32_t>> equivalents;
        for (const Code code : codes) {
            const std::optional<char32_t> c = CharacterOfCode(code);
            if (!c) continue;
            const QList<uint> nfc = QString::fromUcs4(&*c, 1).normalized(QString::NormalizationForm_C).toUcs4();
            if (nfc.size() == 1 && nfc.front() != *c)
                equivalents.emplace_back(code, static_cast<char32_t>(nfc.front()));
        }
        return equivalents;
    }();
    return table;
}

// The licence note of a drawing: the comment before its root element, as
// KanjiVG's own files carry it. KanjiVG files stripped of it still name
// their strokes "kvg:...", and the credit is known.
std::vector<std::string> NotesOf(const std::string& svg) {
    std::vector<std::string> notes;
    const auto root = svg.find("<svg");
    const auto open = svg.find("<!--");
    if (open != std::string::npos && open < root) {
        const auto close = svg.find("-->", open);
        const QString comment =
            QString::fromUtf8(svg.substr(open + 4, close == std::string::npos ? 0 : close - open - 4));
        for (const QString& line : comment.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) notes.push_back(line.trimmed().toStdString());
        }
    }
    if (notes.empty() && svg.find("id=\"kvg:") != std::string::npos) {
        notes.push_back(
            "The glyphs are derived from KanjiVG, copyright Ulrich Apel, licensed under CC BY-SA 3.0 "
            "(https://kanjivg.tagaini.net). They were modified: each stroke's centreline was flattened, "
            "simplified and fitted onto the 30 x 32 grid of this font.");
    }
    return notes;
}

std::string Files(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

ImportedFont ImportKanjiVgFolder(const std::string& path) {
    std::map<char32_t, fs::path> files;
    std::vector<std::string> unnamed;
    std::error_code error;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (const std::optional<char32_t> c = CodePointOf(name)) {
            files.emplace(*c, it->path());
        } else if (name.ends_with(".svg")) {
            unnamed.push_back(Escaped(name));  // such as KanjiVG's variants, "04e00-Kaisho.svg"
        }
    }
    if (error) throw InputError(SystemReason(error.value()));
    if (files.empty()) {
        throw InputError(
            "no KanjiVG files in the folder: SVG files named by their code point in hexadecimal, "
            "such as 04e00.svg");
    }

    // Each code takes the file of the character it is typed from; failing
    // that, the file of any other character typed as it; failing that, the
    // file of its character's canonical equivalent, under which KanjiVG
    // keeps the drawings of compatibility ideographs.
    std::map<Code, char32_t> drawing;
    std::set<char32_t> used;
    std::vector<std::string> unholdable;
    for (const auto& [c, file] : files) {
        const std::optional<Code> code = TypedCode(c);
        if (!code) {
            unholdable.push_back(DescribeCharacter(c));
            continue;
        }
        const auto [at, added] = drawing.emplace(*code, c);
        if (!added && CharacterOfCode(*code) == c) at->second = c;
    }
    for (const auto& [code, equivalent] : CanonicalEquivalents()) {
        if (files.contains(equivalent)) drawing.emplace(code, equivalent);
    }
    for (const auto& [code, c] : drawing) used.insert(c);
    std::vector<std::string> repeats;
    for (const auto& [c, file] : files) {
        if (!used.contains(c) && TypedCode(c)) repeats.push_back(DescribeCharacter(c));
    }

    ImportedFont font;
    const auto warn = [&font](const std::vector<std::string>& list, const std::string& why) {
        if (!list.empty()) font.warnings.push_back(Files(list.size()) + " left out, " + why + ": " + Listed(list));
    };
    warn(unnamed, "not named by a code point");
    warn(unholdable, "for characters that code page 932 cannot hold");
    warn(repeats, "for characters typed as a code another file draws");

    for (const auto& [code, c] : drawing) {
        const fs::path& file = files.at(c);
        try {
            const std::string svg = ReadWholeFile(file.string(), kMaxInputBytes);
            if (font.notes.empty()) font.notes = NotesOf(svg);
            const FitOptions options = OptionsFor(WidthClass(code));
            const std::vector<Polyline> placed = PlaceOnGrid(ReadKanjiVG(svg, kKanjiTolerance), options);
            font.glyphs.emplace(code, FitStrokes(placed, options));
        } catch (const InputError& e) {
            throw InputError(e.what(), e.line(), file.string());
        } catch (const KanjiError& e) {
            throw InputError(e.what(), 0, file.string());
        } catch (const std::invalid_argument& e) {  // the fitter's
            throw InputError(e.what(), 0, file.string());
        }
    }
    return font;
}

}  // namespace lokvar::fontconv
