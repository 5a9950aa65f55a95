// Arbitrary bytes as a Hershey .jhf file, read in the Latin layout and with
// a map giving each glyph line a character of its own, and as a map file:
// read, or refused with a reason; what is read fits its cells and writes as
// a font file, and a map read holds lines and characters that can be.
#include "hershey.h"
#include "importcheck.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>

using namespace lokvar::fontconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRead([](std::string_view bytes) { return ReadHersheyFont(bytes); }, data, size);

    // The lines that are not blank, as the reader counts them.
    HersheyMap map;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(' ') != std::string_view::npos)
            map.push_back({number, static_cast<char32_t>(0x4E00 + number), number});
    }
    CheckRead([&map](std::string_view bytes) { return ReadHersheyFont(bytes, &map); }, data, size);

    try {
        std::set<char32_t> characters;
        for (const HersheyMapEntry& entry : ReadHersheyMap(text)) {
            if (entry.glyphLine < 1 || entry.mapLine < 1 || entry.character > 0x10FFFF ||
                (entry.character >= 0xD800 && entry.character < 0xE000) || !characters.insert(entry.character).second)
                std::abort();
        }
    } catch (const InputError&) {
    }
    return 0;
}
