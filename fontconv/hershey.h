// Hershey fonts read in, with a map of their glyphs' characters where the
// file order does not tell.
#pragma once

#include "import.h"
#include "inputlimits.h"

#include <string_view>
#include <vector>

namespace lokvar::fontconv {

// Which characters the glyphs of a .jhf file stand for, where the file
// order does not tell: a glyph line's number in the file (the first line is
// 1) with a character it draws. A line may draw several characters; a
// character is drawn by one line.
struct HersheyMapEntry {
    int glyphLine = 0;
    char32_t character = 0;
    int mapLine = 0;  // where the map file gives it
};
using HersheyMap = std::vector<HersheyMapEntry>;

// A map file: UTF-8 lines "LINE CHARACTER", the character written as
// itself or as U+ and four to six hexadecimal digits (U+0020 for a space);
// empty lines and lines starting with "#" are skipped. Throws InputError
// naming the map's line.
HersheyMap ReadHersheyMap(std::string_view text);

// A Hershey .jhf file. Without a map its glyphs stand for the characters 32
// to 126 in file order, as the Latin fonts lay them out, and a file of
// other than 95 or 96 glyphs (the Latin layout, with or without a glyph
// past "~") is refused: its glyphs are laid out otherwise. With a map each
// glyph stands for the characters the map gives its line, and none for
// lines the map leaves out. Throws InputError, also for a map naming a line
// that holds no glyph and a file beyond kMaxGlyphs or kMaxFontPoints.
SourceFont ReadHersheyFont(std::string_view text, const HersheyMap* map = nullptr);

}  // namespace lokvar::fontconv
