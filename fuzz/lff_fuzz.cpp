// Arbitrary bytes as an LFF font: refused with a reason, or a font that fits
// its cells and writes as a font file; one that records our grid comes back
// from its own export point for point.
#include "importcheck.h"
#include "lff.h"

#include "strokes.h"

#include <cstdint>
#include <cstdlib>

using namespace lokvar;
using namespace lokvar::fontconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRead(ReadLffFont, data, size);
    ImportedFont font;
    try {
        font = ImportLffFont(text);
    } catch (const InputError&) {
        return 0;
    }
    StrokeFont written;
    for (const auto& [code, strokes] : font.glyphs) {
        for (const GridStroke& line : strokes) {
            for (const GridPoint p : line) {
                if (p.y < 0 || p.y > kLastRow || p.x < 0 || p.x > LastColumn(WidthClass(code))) std::abort();
            }
        }
        written.strokes.emplace(code, EncodeStrokes(strokes, WidthClass(code)));
    }
    const ImportedFont back = ImportLffFont(ExportLffFont(written, "fuzz.txt").text);
    for (const auto& [code, strokes] : written.strokes) {
        if (!CharacterOfCode(code)) continue;
        const auto it = back.glyphs.find(code);
        if (it == back.glyphs.end() || it->second != PolylinesOf(strokes)) std::abort();
    }
    return 0;
}
