#include "charcode.h"

#include <QString>

#include <cstdio>

namespace lokvar::fontconv {
namespace {

struct Alike {
    char32_t typed;  // as code page 932 reads the code
    char32_t other;
};

// The code points where the JIS X 0208 tables of Shift_JIS converters and
// code page 932 part, and the JIS X 0201 forms of yen and overline.
constexpr Alike kAlike[] = {
    {U'\uFF5E', U'\u301C'},  // ～ 〜
    {U'\u2225', U'\u2016'},  // ∥ ‖
    {U'\uFF0D', U'\u2212'},  // － −
    {U'\u2015', U'\u2014'},  // ― —
    {U'\uFFE0', U'\u00A2'},  // ￠ ¢
    {U'\uFFE1', U'\u00A3'},  // ￡ £
    {U'\uFFE2', U'\u00AC'},  // ￢ ¬
    {U'\uFFE5', U'\u00A5'},  // ￥ ¥
    {U'\uFFE3', U'\u203E'},  // ￣ ‾
};

}  // namespace

std::u32string OtherCharactersFor(char32_t c) {
    std::u32string others;
    for (const Alike& alike : kAlike) {
        if (alike.typed == c) others += alike.other;
    }
    return others;
}

char32_t TypedCharacterFor(char32_t c) {
    for (const Alike& alike : kAlike) {
        if (alike.other == c) return alike.typed;
    }
    return c;
}

std::string DescribeCharacter(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    std::string out = hex;
    // Controls and lone surrogates would garble the message.
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF) {
        out += ' ';
        out += QString::fromUcs4(&c, 1).toStdString();
    }
    return out;
}

}  // namespace lokvar::fontconv
