// Fonts of other tools, as read, and fitted into the cells of a stroke
// font.
#pragma once

#include "code.h"
#include "polyline.h"
#include "strokes.h"

#include <map>
#include <string>
#include <vector>

namespace lokvar::fontconv {

// A drawing's points and strokes, in the core's geometry.
using lokvar::Point;
using lokvar::Polyline;

struct SourceGlyph {
    std::u32string text;  // the characters the glyph stands for
    int line = 0;         // where the glyph was found
    double advance = 0;   // the advance box runs from x = 0 to here
    // Each polyline draws; one of a single point draws a dot. Y grows upward.
    std::vector<Polyline> strokes;
};

// A font of another tool, as read.
struct SourceFont {
    std::vector<std::string> notes;  // its licence or metadata, UTF-8 lines
    // The em box: from `descent` below the baseline to `ascent` above it.
    double ascent = 0;
    double descent = 0;
    std::vector<SourceGlyph> glyphs;
};

// A font ready to be written: grid glyphs by code, its source's notes, and
// what was left out.
struct ImportedFont {
    std::map<Code, std::vector<GridStroke>> glyphs;
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
};

// Gives each glyph the code its character is typed as and fits it into its
// cell by its ink. All glyphs share one vertical scale, which puts the em
// box onto the 32 grid rows, the bottom of the descent on row 0; should ink
// then reach row 0 (below the window's picture) or beyond row 31, the font
// moves as little as it takes, and is scaled to rows 1 to 31 if it is
// taller. Each glyph keeps its proportions, the same scale across, unless
// its ink is wider than its cell: then that glyph alone is narrowed to the
// cell's width. Each glyph's advance is centred in its cell, and the glyph
// moved across as little as it takes to keep its ink inside.
//
// Strokes reaching farther outside the rest of the font than the font is
// tall (beyond the em box and the middle glyph's ink, or beyond the glyph's
// advance across) are taken for strays: they are left out, named in a
// warning, and count for nothing in the scale. Glyphs whose character code
// page 932 cannot hold, glyphs for more than one character or none, and
// later glyphs for a code already taken are left out with a warning. Long
// lists in warnings name the first few and count the rest.
ImportedFont FitSourceFont(const SourceFont& font);

}  // namespace lokvar::fontconv
