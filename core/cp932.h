// Text in code page 932, the Shift_JIS dialect the tool's fonts and
// settings files are written in.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lokvar {

// Encodes `text` the way Windows code page 932 does: a character the code
// page cannot hold becomes "?". The characters of the NEC-selected rows 89
// to 92 are written with their 0xED/0xEE bytes rather than the IBM ones, so
// that a font's glyphs for those rows can be reached by typing. `lossless`,
// when given, tells whether every character was representable.
std::string EncodeCp932(QStringView text, bool* lossless = nullptr);

// Decodes code page 932 bytes. A lead byte followed by an unassigned trail
// byte gives one U+FFFD for the pair; a lead byte without a trail byte (at
// the end, or before a byte that cannot be a trail byte) gives U+FFFD on its
// own and decoding goes on with the next byte.
QString DecodeCp932(std::string_view bytes);

// The bytes that open a double-byte character. Empty on a system without
// double-byte support, where every byte stands for itself.
class LeadByteSet {
public:
    static LeadByteSet Cp932();
    static LeadByteSet None();

    bool contains(std::uint8_t byte) const { return lead_[byte]; }
    bool empty() const;

private:
    std::array<bool, 256> lead_{};
};

enum class ByteKind { Single, Lead, Trail };

// Kind of the byte at `index` (0-based) of `text`: a byte is a trail byte
// when an odd run of lead-set bytes ends right before it, so that a trail
// byte whose value is also a lead byte classifies correctly.
ByteKind ClassifyByte(std::string_view text, std::size_t index, const LeadByteSet& leads);

// Characters and the codes the font lookup knows them by (Code in render.h):
// the byte of a single-byte character, the JIS X 0208 code of a double-byte
// one.

// The code the lookup gets when `c` is typed: nothing when code page 932
// cannot hold `c` or the conversion gives it no code.
std::optional<std::uint16_t> TypedCode(char32_t c);

// The character that is typed as `code`, the conversion run backwards (JIS
// to Shift_JIS to Unicode); nothing when no character types as `code`.
// Where code page 932 gives a character two byte pairs, only the code that
// typing produces has it.
std::optional<char32_t> CharacterOfCode(std::uint16_t code);

}  // namespace lokvar
