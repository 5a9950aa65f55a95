// What every importer must give for any input: a font that fits its cells
// and writes as a well-formed font file.
#pragma once

#include "import.h"
#include "inputlimits.h"
#include "strokefont.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lokvar::fontconv {

// Encoding refuses nothing the importer gives it.
inline void CheckImported(const ImportedFont& font) {
    const std::string file = WriteStrokeFont(font.notes, font.glyphs);
    std::size_t records = 0;
    for (std::size_t pos = 0; pos < file.size();) {
        const auto end = file.find("\r\n", pos);
        if (end == std::string::npos || end == pos) std::abort();  // every line ends in CR LF; none is empty
        const std::string_view line = std::string_view(file).substr(pos, end - pos);
        if (line.find_first_of("\r\x1A") != std::string_view::npos) std::abort();
        if (line.front() != '*') {
            ++records;
            if (line.size() < 5 || line[4] != ' ') std::abort();
        }
        pos = end + 2;
    }
    if (records != font.glyphs.size()) std::abort();
    for (const auto& [code, strokes] : font.glyphs) {
        for (const GridStroke& line : strokes) {
            for (const GridPoint p : line) {
                if (p.y < 1 || p.y > kLastRow || p.x < 0 || p.x > LastColumn(WidthClass(code))) std::abort();
            }
        }
    }
}

// Fitting refuses nothing a reader gives it.
inline void CheckImported(const SourceFont& source) { CheckImported(FitSourceFont(source)); }

// Arbitrary bytes through `read`: refused with a reason, or a font that
// passes the checks above.
template <class Read>
void CheckRead(Read&& read, const std::uint8_t* data, std::size_t size) {
    SourceFont font;
    try {
        font = read(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const InputError&) {
        return;
    }
    CheckImported(font);
}

}  // namespace lokvar::fontconv
