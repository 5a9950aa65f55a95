// LFF, the plain-text single-line font format of LibreCAD and of G-code
// plotter programs, both ways.
//
//     LffExport out = ExportLffFont(ReadStrokeFont("font.txt"), "font.txt");
//     ImportedFont back = ImportLffFont(out.text);  // the same grid strokes
//
// A glyph is "[XXXX] c" (its code point in hexadecimal), then one polyline a
// line, "x,y;x,y,Ab;...", where "Ab" bends the segment ending at that point
// into an arc of bulge b (the tangent of a quarter of its angle, positive
// counter-clockwise), or "CXXXX" for the strokes of another glyph. Capitals
// are 9 units tall on the baseline y = 0, and a reader advances each glyph by
// its ink's right edge and the header's LetterSpacing (a space by its
// WordSpacing).
#pragma once

#include "fontconv.h"

#include <string>
#include <string_view>
#include <vector>

namespace lokvar::fontconv {

// The cap height every LFF font is drawn at.
inline constexpr double kLffCapHeight = 9;

// How closely arcs are followed when flattened, in LFF units: a hundredth of
// a unit, the last decimal the Latin fonts write.
inline constexpr double kLffTolerance = 0.01;

// References from one glyph to the next ("CXXXX") deeper than this are
// refused: fonts use one level, for accented letters and look-alikes.
inline constexpr int kMaxLffReferenceDepth = 8;

struct LffExport {
    std::string text;                    // UTF-8, LF line ends
    std::vector<Code> withoutCharacter;  // codes no character is typed as, left out
};

// Our stroke font as LFF: one glyph per code with the character typed as
// it, and a reference glyph for each character other programs type for the
// same one (〜 for ～); coordinates with four decimals, so that the grid
// comes back exactly. The capital H is 9 units tall; full-width glyphs keep
// their cell's left bearing and LetterSpacing makes a kanji's advance its
// cell's. A comment line records the grid, which ImportLffFont reads back.
LffExport ExportLffFont(const StrokeFont& font, const std::string& source);

// An LFF font as another tool's font: arcs flattened within kLffTolerance,
// references resolved, each glyph's advance its ink's right edge and the
// letter spacing, shared equally between its two sides; the em box such that
// capitals stand on our Latin letters' baseline at their height. Throws
// InputError naming the line, also for a font beyond kMaxGlyphs,
// kMaxGlyphPoints, kMaxFontPoints or kMaxLffReferenceDepth.
SourceFont ReadLffFont(std::string_view text);

// ReadLffFont fitted into our cells (FitSourceFont); a font ExportLffFont
// wrote goes back onto the grid it came from instead, point for point.
ImportedFont ImportLffFont(std::string_view text);

}  // namespace lokvar::fontconv
