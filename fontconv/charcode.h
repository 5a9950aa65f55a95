// Characters and the codes they are typed as.
#pragma once

#include <string>

namespace lokvar::fontconv {

// The core's TypedCode and CharacterOfCode (code.h) convert between them.

// "U+4E00 一", for messages.
std::string DescribeCharacter(char32_t c);

// The characters that stand for the same glyph as `c` (the one typed as a
// code) in the text of other programs: where other Shift_JIS converters
// and input methods give a character another code point than code page 932
// does (U+301C 〜 for U+FF5E ～, U+2212 − for U+FF0D －, ...), or where JIS
// X 0201 Roman's yen sign and overline stand for the full-width ones. An
// exported font draws each of them with the glyph, and an imported one
// takes a glyph drawn for one of them when there is none for `c`.
std::u32string OtherCharactersFor(char32_t c);

// The character typed as a code whose glyph `c` stands for; `c` itself when
// it is typed as a code or none stands for it.
char32_t TypedCharacterFor(char32_t c);

}  // namespace lokvar::fontconv
