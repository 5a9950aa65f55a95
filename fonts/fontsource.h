// Turns the readable glyph source of a bundled stroke font, and the kanji
// drawings it takes from KanjiVG, into the font file the program reads.
#pragma once

#include "code.h"
#include "error.h"
#include "deviation.h"
#include "fit.h"
#include "strokes.h"

#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::fontgen {

// A mistake in the source, with the line it was found on, or a drawing that
// cannot be read.
class SourceError : public Error {
public:
    explicit SourceError(const std::string& message) : Error(ErrorKind::Source, message) {}
};

// Glyphs made elsewhere, by code.
using GlyphStrokes = std::map<Code, std::vector<GridStroke>>;

// The complete font file (bytes, CR LF line ends) for the source text
// (UTF-8), with the extra glyphs added; a code drawn both in the source and
// among the extra glyphs is a mistake. The extra glyphs are the converted
// kanji, whose strokes the source may take up with `kanji`. Throws
// SourceError.
std::string GenerateFont(std::string_view source, const GlyphStrokes& extra = {});

// The strokes of converted kanji that the source's `reverse` lines turn
// round, counted from 1 and in order, by code; what the font holds differs
// from the drawings there. Throws SourceError for a line it cannot read.
std::map<Code, std::vector<std::size_t>> ReversedKanjiStrokes(std::string_view source);

// A kanji code of the font.
struct KanjiCode {
    Code code;         // JIS X 0208
    char32_t typed;    // the character typing reaches it with
    char32_t drawing;  // its canonical equivalent, another character for a compatibility ideograph
};

// Every code of JIS rows 16-84 and 89-92 that typed text can reach, in code
// order.
std::vector<KanjiCode> KanjiCodes();

// The KanjiVG file of a character within an unpacked package.
std::string KanjiFile(const std::string& package, char32_t drawing);

// The plain hiragana, which KanjiVG draws as it draws its kanji, in code
// order; the glyph source makes the voiced and small ones from them.
std::vector<KanjiCode> KanaCodes();

// The kanji of KanjiCodes() from the unpacked KanjiVG package at `package`
// (the folder holding dist/main/), fitted onto the grid, and the hiragana
// of KanaCodes(), fitted to keep their curves; with `measure`, also how
// well each kanji fits its drawing. Compatibility ideographs are left
// out: KanjiVG draws only their canonical equivalents, whose ordinary form
// they exist to differ from, so the glyph source draws them.
struct KanjiSet {
    GlyphStrokes glyphs;
    std::vector<KanjiCode> missing;   // codes KanjiVG has no drawing for
    std::vector<KanjiCode> variants;  // compatibility ideographs
    std::map<Code, fontconv::Deviation> deviation;
    std::map<Code, std::size_t> merged;  // CountMergedLines of each glyph
    std::map<Code, fontconv::FitFaults> faults;
    std::map<Code, fontconv::Upright> upright;
};
// Throws SourceError when the package folder is missing, or a drawing's
// file is there but cannot be read or does not read as a drawing.
KanjiSet ConvertKanji(const std::string& package, bool measure = false, const fontconv::FitOptions& options = {});

}  // namespace lokvar::fontgen
