// Text in the converter's warnings and notes (not part of its API).
#pragma once

#include <string>
#include <vector>

namespace lokvar::fontconv {

// "a, b, c"; a long list names its first few and counts the rest, so that a
// warning about a whole font stays a line: "a, b, ..., h and 90 more".
inline std::string Listed(const std::vector<std::string>& items) {
    constexpr std::size_t kShown = 8;
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < kShown; ++i) out += (i == 0 ? "" : ", ") + items[i];
    if (items.size() > kShown) out += " and " + std::to_string(items.size() - kShown) + " more";
    return out;
}

// The characters a note of a font's header turns into blanks: in a comment
// line of a font file a line break would end it early and a ^Z the whole
// font, and no reader of the note has use for any control.
inline bool BlankedInNotes(char32_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace lokvar::fontconv
