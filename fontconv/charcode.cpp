#include "fontconv.h"

#include <QString>

#include <cstdio>

namespace lokvar::fontconv {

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
