// Kanji numerals for addresses written in vertical columns, where Arabic
// digits lie on their side.
#pragma once

#include <string>
#include <string_view>

namespace lokvar::mailing {

struct NumeralStyle {
    enum class Form {
        AsWritten,  // the address as it is
        Chome,      // 1-2-3 as 一丁目二番三号
        Dash,       // 1-2-3 as 一―二―三
    };
    // Ten and the tens in numbers below a hundred: 十四 and 二十, or digit
    // by digit, 一四 and 二〇.
    enum class Tens { Kanji, Digits };
    // Numbers of three digits or more (rooms, lots): digit by digit, as
    // 一〇一, or kept as half-width digits for a block that stands them
    // upright side by side (tate-chu-yoko).
    enum class Long { Digits, Upright };
    Form form = Form::Chome;
    Tens tens = Tens::Kanji;
    Long longNumbers = Long::Digits;
};

// `address` with its numbers as kanji numerals. Digits may be half- or
// full-width. A run of numbers joined by hyphens (-, ‐, −, －, ―, ー) is a
// block number: in the Chome form the first takes 丁目, the second 番 and
// the third 号, any further one joined with ―; a number followed by a
// counter of its own (丁目, 番地, 号室, ...) keeps it and is written in
// kanji alone.
std::u32string KanjiNumerals(std::u32string_view address, const NumeralStyle& style);

}  // namespace lokvar::mailing
