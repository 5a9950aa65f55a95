/*
 * Turns code page 932 bytes into character codes, and finds the character that types as a given
 * code. TypeOne encodes one character and passes its bytes to MakeCodeList; both TypedCode and
 * CodeTable rest on it, and the table also keeps the answers. The backward search decodes a
 * candidate and accepts it only if typing it gives the same code.
 */
#include "code.h"

#include "jistosjisu.h"

#include <QList>
#include <QString>

namespace lokvar {

std::string FormatCode(Code code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[code >> 12], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
}

std::vector<Code> MakeCodeList(std::string_view text, const LeadByteSet& leads) {
    std::vector<Code> codes;
    codes.reserve(text.size());
    // empty() scans the whole set, so it is asked once, before the loop.
    const bool doubleByte = !leads.empty();
    // Length of the run of lead-set bytes that ends just before the current
    // position; the same rule as ClassifyByte, kept up to date in one sweep.
    std::size_t run = 0;
    // With the code page 932 set, 0x81 0x81 0x41 gives two codes: the first byte starts a pair,
    // the second follows a run of 1 and is skipped, and 0x41 follows a run of 2, so it stands for
    // itself.
    for (std::size_t p = 0; p < text.size(); ++p) {
        const auto byte = static_cast<std::uint8_t>(text[p]);
        const bool inSet = leads.contains(byte);
        // Tested before the trail rule, so a zero byte gets its own code even right after a lead
        // byte.
        if (byte == 0 || !doubleByte) {
            codes.push_back(byte);
        } else if (run % 2 == 1) {
            // trail byte: already part of the previous code
        } else if (inSet) {
            const auto next = p + 1 < text.size() ? static_cast<std::uint8_t>(text[p + 1]) : 0;
            codes.push_back(SjisToJis(static_cast<std::uint16_t>(byte << 8 | next)));
        } else {
            codes.push_back(byte);
        }
        run = inSet ? run + 1 : 0;
    }
    return codes;
}

namespace {

constexpr std::uint32_t kAsked = 1u << 31;
constexpr std::uint32_t kHeld = 1u << 30;
constexpr std::size_t kPlane = 0x10000;

Typed TypeOne(Cp932Encoder& encoder, char32_t c) {
    std::string bytes;
    Typed typed;
    typed.held = encoder.Append(c, &bytes);
    if (!typed.held) return typed;
    const std::vector<Code> codes = MakeCodeList(bytes, LeadByteSet::Cp932());
    if (codes.size() == 1) typed.code = codes.front();
    return typed;
}

}  // namespace

std::optional<Code> TypedCode(char32_t c) {
    Cp932Encoder encoder;
    const Typed typed = TypeOne(encoder, c);
    // U+0000 ends here too, as its code is 0.
    if (typed.code == 0) return std::nullopt;
    return typed.code;
}

CodeTable::CodeTable() : answers_(kPlane, 0) {}

Typed CodeTable::Of(char32_t c) {
    // Such a character would index past the end of answers_.
    if (c >= kPlane) return TypeOne(encoder_, c);
    std::uint32_t& answer = answers_[c];
    if (answer == 0) {
        const Typed typed = TypeOne(encoder_, c);
        // kAsked keeps the entry nonzero even for a refused character, so it is not converted
        // again. The flags lie above the 16 code bits: "A" is stored as 0xC0000041.
        answer = kAsked | (typed.held ? kHeld : 0) | typed.code;
    }
    return {static_cast<Code>(answer & 0xFFFF), (answer & kHeld) != 0};
}

std::optional<char32_t> CharacterOfCode(Code code) {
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
    // A single byte that is only a lead byte, such as 0x81, decodes to U+FFFD and stops here.
    if (decoded.size() != 1 || decoded.front() == 0xFFFD) return std::nullopt;
    const auto c = static_cast<char32_t>(decoded.front());
    // Only the byte pair that typing produces can be reached, and only its
    // code has the character.
    if (TypedCode(c) != code) return std::nullopt;
    return c;
}

}  // namespace lokvar
