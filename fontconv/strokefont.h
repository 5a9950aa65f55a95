// Our stroke font files, read as the lookup reads them and written whole.
#pragma once

#include "code.h"
#include "strokes.h"

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace lokvar::fontconv {

// What the lookup can reach of a stroke font file: the first record of each
// code, and the comment lines at its top.
struct StrokeFont {
    std::vector<std::string> header;      // UTF-8, without the "*" and one space after it
    std::map<Code, std::string> strokes;  // stroke data
    std::size_t unreachable = 0;          // records the lookup never finds
};

// Throws FileError when the file cannot be read (files.h).
StrokeFont ReadStrokeFont(const std::string& path);

// The lowest and highest grid row of the strokes of `code`, or of
// `fallback` where the font has no record of `code`: where the font's
// letters stand, for the metrics other tools ask for.
std::optional<std::pair<int, int>> GlyphRows(const StrokeFont& font, Code code, Code fallback);

// A complete font file (code page 932, CR LF): the header as comment lines,
// then one record per code in code order. Polylines must suit
// EncodeStrokes.
std::string WriteStrokeFont(const std::vector<std::string>& header,
                            const std::map<Code, std::vector<GridStroke>>& glyphs);

}  // namespace lokvar::fontconv
