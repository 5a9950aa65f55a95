// Text to codes: the character codes the font lookup knows, and the cells
// they are drawn in.
#pragma once

#include "cp932.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar {

// A character code: the byte value of a single-byte character, or the JIS
// X 0208 code of a double-byte one (0 when the conversion has none). Font
// files spell it as four upper-case hexadecimal digits.
using Code = std::uint16_t;

std::string FormatCode(Code code);  // "0041"

// One code per character of `text` (code page 932 bytes), in text order.
// A byte is a trail byte when an odd run of lead-set bytes ends right
// before it, so that a trail byte whose value is also a lead byte is read
// right.
std::vector<Code> MakeCodeList(std::string_view text, const LeadByteSet& leads);

// The code the lookup gets when `c` is typed: nothing when code page 932
// cannot hold `c` or the conversion gives it no code.
std::optional<Code> TypedCode(char32_t c);

// What typing a character gives: whether code page 932 holds it (else it
// is typed as "?"), and the code the lookup gets, 0 when there is none.
struct Typed {
    Code code = 0;
    bool held = false;
};

// TypedCode for a whole run's text: one converter, and each character's
// answer found once and remembered.
class CodeTable {
public:
    CodeTable();
    Typed Of(char32_t c);

private:
    Cp932Encoder encoder_;
    // Indexed by code point, for the Basic Multilingual Plane (the code page
    // holds nothing beyond it): 0 when not yet asked, else the code, with
    // kAsked and kHeld added.
    std::vector<std::uint32_t> answers_;
};

// The character that is typed as `code`, the conversion run backwards (JIS
// to Shift_JIS to Unicode); nothing when no character types as `code`.
// Where code page 932 gives a character two byte pairs, only the code that
// typing produces has it.
std::optional<char32_t> CharacterOfCode(Code code);

// Codes below 0x100 ("00xx") draw in a half-width cell.
inline int WidthClass(Code code) { return code < 0x100 ? 1 : 2; }

// The cells of a line: the first one's left edge lies on pixel column
// kFirstCellX; a cell spans grid columns 0 to LastColumn and grid rows 0 to
// kLastRow, and the next one starts CellAdvance pixels further on (before
// the 32-bit wrap).
inline constexpr std::int32_t kFirstCellX = 10;
inline constexpr int kLastRow = 31;
inline constexpr int LastColumn(int widthclass) { return widthclass == 2 ? 29 : 14; }
inline constexpr std::int64_t CellAdvance(int widthclass, std::int32_t scx) {
    return widthclass == 2 ? 30 * std::int64_t{scx} + 10 : 15 * std::int64_t{scx} + 5;
}

// The 32-bit wrap-around of the window's arithmetic, without undefined
// behaviour: widened first and narrowed through uint32.
inline std::int32_t Wrap32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace lokvar
