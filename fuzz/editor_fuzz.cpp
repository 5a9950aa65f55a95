// Arbitrary bytes as a font opened in the glyph editor: saved untouched they
// come back byte for byte; every glyph set again to its own strokes saves
// (or is refused naming the glyph) to a file that opens to the same records
// and the same strokes, and saves untouched to itself; the checks name only
// strokes and records there are.
#include "fontdocument.h"
#include "glyphchecks.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace lokvar::editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const FontDocument font(bytes);
    if (font.Save() != bytes) std::abort();

    for (const lokvar::Code code : font.Codes()) {
        for (const Finding& f : CheckGlyph(code, font.StrokesOf(code))) {
            if (f.code != code || f.stroke < 0 || f.stroke >= static_cast<int>(font.StrokesOf(code).size())) std::abort();
            if (Describe(f, font).isEmpty()) std::abort();
        }
    }
    for (const Finding& f : CheckRecords(font)) {
        if (f.record >= font.records().size() || font.records()[f.record].reachable) std::abort();
        if (Describe(f, font).isEmpty()) std::abort();
    }

    // Every glyph edited to what it was: the lines are written anew.
    FontDocument edited(bytes);
    for (const lokvar::Code code : font.Codes()) edited.SetStrokes(code, font.StrokesOf(code));
    std::string saved;
    try {
        saved = edited.Save();
    } catch (const std::invalid_argument& e) {
        // Only strokes the file cannot hold stop a save, and it names the glyph.
        if (std::string(e.what()).size() < 6 || e.what()[4] != ':') std::abort();
        return 0;
    }
    const FontDocument reopened(saved);
    if (reopened.Codes() != font.Codes() || reopened.records().size() != font.records().size()) std::abort();
    for (const lokvar::Code code : font.Codes()) {
        if (reopened.StrokesOf(code) != font.StrokesOf(code) || reopened.DataOf(code) != edited.DataOf(code)) std::abort();
    }
    for (std::size_t r = 0; r < font.records().size(); ++r) {
        const StoredRecord& was = font.records()[r];
        const StoredRecord& now = reopened.records()[r];
        if (now.codeText != was.codeText || now.code != was.code || now.reachable != was.reachable) std::abort();
        // A record the lookup never reaches keeps its line as it was.
        if (!was.reachable && reopened.StrokesOfRecord(r) != font.StrokesOfRecord(r)) std::abort();
    }
    if (reopened.Save() != saved) std::abort();
    return 0;
}
