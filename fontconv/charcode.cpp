#include "fontconv.h"

#include "cp932.h"
#include "jistosjisu.h"

#include <QString>

#include <cstdio>

namespace lokvar::fontconv {

std::optional<Code> TypedCode(char32_t c) {
    bool lossless = false;
    const std::string bytes = EncodeCp932(QString::fromUcs4(&c, 1), &lossless);
    if (!lossless) return std::nullopt;
    const std::vector<Code> codes = MakeCodeList(bytes, LeadByteSet::Cp932());
    if (codes.size() != 1 || codes.front() == 0) return std::nullopt;
    return codes.front();
}

std::optional<char32_t> CharacterOf(Code code) {
    std::string bytes;
    if (code < 0x100) {
        bytes.push_back(static_cast<char>(code));
    } else {
        for (const SjisJisRow& row : SjisJisTable) {
            if (code >= row.jisStart && code < row.jisStart + row.count) {
                const int sjis = row.sjisStart + (code - row.jisStart);
                bytes = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
                break;
            }
        }
        if (bytes.empty()) return std::nullopt;
    }
    const QList<uint> decoded = DecodeCp932(bytes).toUcs4();
    if (decoded.size() != 1 || decoded.front() == 0xFFFD) return std::nullopt;
    const auto c = static_cast<char32_t>(decoded.front());
    // Code page 932 gives some characters two byte pairs; only the one that
    // typing produces can be reached, and only its character belongs here.
    if (TypedCode(c) != code) return std::nullopt;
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
