// Arbitrary font bytes, text bytes and numbers through lookup, stroke
// interpretation and drawing. The one-read lookup of a pass must also agree
// with reading the file anew for every character.
//
// Input: X scale, Y scale, pen width (4 bytes each, little-endian), text
// length (1 byte), the text, then the font file's bytes.
#include "render.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::int32_t Int32At(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

const std::string& FontPath() {
    static const std::string path = [] {
        char name[] = "/tmp/render_fuzz_font_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    const std::int32_t scx = Int32At(data), scy = Int32At(data + 4), pen = Int32At(data + 8);
    const std::size_t textLength = std::min<std::size_t>(data[12], size - 13);
    const std::string text(reinterpret_cast<const char*>(data + 13), textLength);
    const std::string font(reinterpret_cast<const char*>(data + 13 + textLength), size - 13 - textLength);

    FILE* f = std::fopen(FontPath().c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(font.data(), 1, font.size(), f);
    std::fclose(f);

    const std::vector<lokvar::Code> codes = lokvar::MakeCodeList(text, lokvar::LeadByteSet::Cp932());
    lokvar::FontPassReader reader(FontPath(), codes);
    for (const lokvar::Code code : codes) {
        if (reader.Find(code) != lokvar::LoadGlyph(FontPath(), code)) std::abort();
    }

    // A small image keeps runs fast; mapping and clipping work the same at any size.
    lokvar::Canvas canvas(600, 40);
    lokvar::FontPassReader glyphs(FontPath(), codes);
    lokvar::RenderPass(canvas, codes, glyphs, scx, scy, pen);
    return 0;
}
