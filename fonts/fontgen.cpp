// lokvar-fontgen [--kanjivg PACKAGE [--report]] SOURCE OUTPUT: writes the
// font file made from the glyph source SOURCE and, when given, the kanji of
// the unpacked KanjiVG package PACKAGE. --report prints the coverage and how
// far the fitted kanji lie from their drawings.
#include "fontsource.h"

#include "files.h"
#include "deviation.h"
#include "inputlimits.h"
#include "fontfile.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using lokvar::fontgen::KanjiSet;

int Usage() {
    std::cerr << "usage: lokvar-fontgen [--kanjivg PACKAGE [--report]] SOURCE OUTPUT\n";
    // Status 2 stands for a command line that can't be carried out, here and where the output
    // names the glyph source; failures while reading, converting or writing return 1.
    return 2;
}

std::string Utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

// The codes of a generated font's records.
std::set<lokvar::Code> FontCodes(const std::string& font) {
    // Records whose code does not parse are passed over. The set covers the whole font, converted
    // kanji and glyphs drawn in the source alike, so it can't tell by itself where a glyph came
    // from.
    std::set<lokvar::Code> codes;
    for (const lokvar::FontRecord& record : lokvar::FontRecordsIn(font))
        if (const std::optional<lokvar::Code> code = lokvar::ParseCode(record.code)) codes.insert(*code);
    return codes;
}

// Expects the set from ConvertKanji with measuring on and the font GenerateFont made from that
// same set. The fit figures describe the strokes as converted, before any reverse line of the
// glyph source turned them round.
void Report(const KanjiSet& set, const std::string& font) {
    const std::set<lokvar::Code> drawn = FontCodes(font);
    const std::vector<lokvar::fontgen::KanjiCode> kanjiCodes = lokvar::fontgen::KanjiCodes();
    struct Row {
        int kanjivg = 0;
        int source = 0;
        int reachable = 0;
    };
    std::map<int, Row> rows;
    for (const auto& kanji : kanjiCodes) {
        // The high byte of a code less 0x20 is its row: 0x3021 gives 0x30 - 0x20 = 16.
        Row& row = rows[(kanji.code >> 8) - 0x20];
        ++row.reachable;
        // The converted set has to be asked first, because the font holds its glyphs too. What is
        // drawn but not in the set can only come from the glyph source, so no code is counted
        // twice.
        if (set.glyphs.contains(kanji.code)) ++row.kanjivg;
        else if (drawn.contains(kanji.code)) ++row.source;
    }
    std::cout << "row drawn/reachable (from KanjiVG + from the glyph source)\n";
    for (const auto& [n, row] : rows)
        std::cout << n << " " << row.kanjivg + row.source << "/" << row.reachable << " (" << row.kanjivg << " + "
                  << row.source << ")\n";
    // Rows 89-92 mix kanji with symbols; KanjiVG is expected to lack many.
    std::size_t extension = 0;
    std::cout << "missing from KanjiVG in rows 16-84:";
    for (const auto& kanji : set.missing) {
        // 0x7921 is the first code of row 89 (0x79 - 0x20). From there on a gap is only counted,
        // and only if the glyph source does not fill it; lower rows are listed one by one, filled
        // or not.
        if (kanji.code >= 0x7921) {
            extension += !drawn.contains(kanji.code);
            continue;
        }
        std::cout << " " << lokvar::FormatCode(kanji.code) << " " << Utf8(kanji.typed);
    }
    std::cout << "\nundrawn in rows 89-92: " << extension << "\n";
    std::cout << "compatibility ideographs drawn in the glyph source:";
    for (const auto& kanji : set.variants)
        if (drawn.contains(kanji.code)) std::cout << " " << Utf8(kanji.typed);
    std::cout << "\ncompatibility ideographs undrawn:";
    for (const auto& kanji : set.variants)
        if (!drawn.contains(kanji.code)) std::cout << " " << lokvar::FormatCode(kanji.code) << " " << Utf8(kanji.typed);
    std::cout << "\n";
    // Covers the codes of KanjiCodes, which are also the only ones ConvertKanji measures, so the
    // chars[code] lookups below find their character instead of adding an empty one.
    std::map<lokvar::Code, char32_t> chars;
    for (const auto& kanji : kanjiCodes) chars[kanji.code] = kanji.typed;

    // The mean comes first in the pair so that sorting orders by it; the code only settles ties.
    std::vector<std::pair<double, lokvar::Code>> means;
    double sum = 0;
    double worst = 0;
    for (const auto& [code, d] : set.deviation) {
        means.push_back({d.mean, code});
        sum += d.mean;
        worst = std::max(worst, d.worst);
    }
    // Without measuring, the deviation map and the others read below are all empty. Returning here
    // also keeps the division by means.size() and means.back() from meeting an empty list.
    if (means.empty()) return;
    std::sort(means.begin(), means.end());
    // Takes the entry at the truncated index, without interpolating: of 4 glyphs the median is
    // index 0.5 * 3 = 1.5, cut to 1, the second smallest.
    const auto pct = [&](double q) { return means[static_cast<std::size_t>(q * (means.size() - 1))].first; };
    std::printf("deviation per glyph (grid units): mean %.3f, median %.3f, p99 %.3f, largest glyph mean %.3f\n",
                sum / static_cast<double>(means.size()), pct(0.5), pct(0.99), means.back().first);
    std::printf("farthest single point: %.3f\n", worst);
    std::cout << "worst glyphs:";
    for (std::size_t i = 0; i < std::min<std::size_t>(12, means.size()); ++i) {
        // Counts back from the end of the ascending list, so the worst glyph is printed first.
        const auto& [mean, code] = means[means.size() - 1 - i];
        std::printf(" %s %s %.3f", lokvar::FormatCode(code).c_str(), Utf8(chars[code]).c_str(), mean);
    }
    std::cout << "\n";
    std::size_t merged = 0;
    std::size_t glyphs = 0;
    // Adds up the pairs, but counts a glyph once however many pairs it has.
    for (const auto& [code, n] : set.merged) merged += n, glyphs += n > 0;
    std::cout << "stretches on one grid line although apart in the drawing: " << merged << " pairs in " << glyphs
              << " glyphs\n";

    lokvar::fontconv::Upright upright;
    std::string joinedExamples;
    for (const auto& [code, u] : set.upright) {
        upright += u;
        // The limit is in bytes of UTF-8, tested before adding: characters of three bytes stop at
        // 48 bytes, after sixteen of them.
        if (u.joined && joinedExamples.size() < 12 * 4) joinedExamples += Utf8(chars[code]);
    }
    // An empty whole gives 0 rather than a division by zero, which would print as nan.
    const auto share = [](std::size_t part, std::size_t whole) {
        return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    };
    std::printf("stretches drawn within 10 degrees of the vertical, fitted exactly vertical: %zu of %zu (%.1f %%)\n",
                upright.exactVertical, upright.vertical, share(upright.exactVertical, upright.vertical));
    std::printf("stretches drawn within 10 degrees of the horizontal, fitted exactly horizontal: %zu of %zu "
                "(%.1f %%)\n",
                upright.exactHorizontal, upright.horizontal, share(upright.exactHorizontal, upright.horizontal));
    std::printf("horizontals of two strokes joined on one row although half a unit or more apart in the drawing: "
                "%zu pairs: %s\n",
                upright.joined, joinedExamples.c_str());

    // The faults beside a Gothic face, each with the first glyphs that show it.
    lokvar::fontconv::FitFaults total;
    std::map<std::string, std::string> examples;
    // Collects example characters under a short key, up to the same 48 bytes as above. The key
    // must match the one used in the printing below; a key never noted yields an empty list there.
    const auto note = [&](const char* what, std::size_t n, lokvar::Code code) {
        if (n == 0) return;
        std::string& list = examples[what];
        if (list.size() < 12 * 4) list += Utf8(chars[code]);
    };
    for (const auto& [code, f] : set.faults) {
        total += f;
        note("leaning", f.leaning, code);
        note("right", f.rightLeaning, code);
        note("joined", f.joinedLines, code);
        note("contacts", f.contacts, code);
        note("runIns", f.runIns, code);
        note("stubs", f.stubs, code);
        note("overlaps", f.overlaps, code);
    }
    const auto percent = [](std::size_t part, std::size_t whole) {
        return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    };
    std::printf("boxes (left side, top turning down the right side, bottom): %zu; left side leaning %zu, poking a row "
                "or more below the bottom %zu, either %zu (%.0f %%): %s\n",
                total.boxes, total.leftLeaning, total.poking, total.leaning, percent(total.leaning, total.boxes),
                examples["leaning"].c_str());
    std::printf("boxes with a leaning right side: %zu (%.0f %%): %s\n", total.rightLeaning,
                percent(total.rightLeaning, total.boxes), examples["right"].c_str());
    std::printf("lines of two strokes joined end to end on one grid line although apart in the drawing: %zu: %s\n",
                total.joinedLines, examples["joined"].c_str());
    std::printf("strokes within half a unit of each other although 1 unit or more apart in the drawing: %zu pairs, "
                "%zu of them with a left-falling stroke (%.0f %%): %s\n",
                total.contacts, total.fallingContacts, percent(total.fallingContacts, total.contacts),
                examples["contacts"].c_str());
    std::printf("strokes crossing although one stops short of the other in the drawing: %zu pairs: %s\n",
                total.runIns, examples["runIns"].c_str());
    std::printf("strokes one grid step along a row or column although drawn 1.5 units or longer: %zu: %s\n",
                total.stubs, examples["stubs"].c_str());
    std::printf("strokes sharing a length of a grid step or more although drawn apart: %zu pairs: %s\n", total.overlaps,
                examples["overlaps"].c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string package;
    bool report = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // As the last argument, --kanjivg has no value and falls through to the usage message.
        // Given twice, the later package counts.
        if (args[i] == "--kanjivg" && i + 1 < args.size()) {
            package = args[++i];
        } else if (args[i] == "--report") {
            report = true;
        } else if (args[i].starts_with("--")) {
            return Usage();
        } else {
            files.push_back(args[i]);
        }
    }
    // A report describes the converted kanji, so it needs a package to convert.
    if (files.size() != 2 || (report && package.empty())) return Usage();
    const std::string& sourcePath = files[0];
    const std::string& outputPath = files[1];

    // Tested before anything is read or written, since writing the font would replace the
    // hand-made source.
    if (lokvar::SameFile(outputPath, sourcePath)) {
        std::cerr << "lokvar-fontgen: the output " << lokvar::Shown(outputPath) << " is the glyph source\n";
        return 2;
    }
    std::string source;
    try {
        source = lokvar::ReadWholeFile(sourcePath, lokvar::fontconv::kMaxInputBytes);
    } catch (const lokvar::FileError& e) {
        std::cerr << "lokvar-fontgen: " << e.what() << "\n";
        return 1;
    }
    std::string font;
    KanjiSet kanji;
    try {
        // Without a package the set stays empty and the font holds the glyphs of the source alone.
        // Measuring is asked for only when a report will print it.
        if (!package.empty()) kanji = lokvar::fontgen::ConvertKanji(package, report);
    } catch (const lokvar::fontgen::SourceError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    try {
        font = lokvar::fontgen::GenerateFont(source, kanji.glyphs);
    } catch (const lokvar::fontgen::SourceError& e) {
        // Errors tied to a line begin with its number, so the output reads SOURCE:12: followed by
        // the reason. Conversion errors above name their own path and are printed as they are.
        std::cerr << sourcePath << ":" << e.what() << "\n";
        return 1;
    }
    if (report) Report(kanji, font);
    try {
        // Writing comes last, so that an error in the source or the package leaves an existing
        // output file as it was. The report has been printed by then, even if the write fails.
        lokvar::WriteWholeFile(outputPath, font);
    } catch (const lokvar::FileError& e) {
        std::cerr << "lokvar-fontgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
