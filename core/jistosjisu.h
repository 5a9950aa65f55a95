// Shift_JIS to JIS X 0208 conversion for the double-byte characters a
// stroke font can hold glyphs for.
#pragma once

#include <array>
#include <cstdint>

namespace lokvar {

// One run of consecutive Shift_JIS codes that map onto consecutive JIS codes.
struct SjisJisRow {
    std::uint16_t count;
    std::uint16_t jisStart;
    std::uint16_t sjisStart;
};

// Sorted by Shift_JIS start, non-overlapping; 7176 codes in all.
extern const std::array<SjisJisRow, 122> SjisJisTable;

// `sjis` is lead byte * 256 + trail byte. Returns 0 for codes the table
// does not cover.
std::uint16_t SjisToJis(std::uint16_t sjis);

}  // namespace lokvar
