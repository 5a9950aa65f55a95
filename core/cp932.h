// Text in code page 932, the Shift_JIS dialect the tool's fonts and
// settings files are written in.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// EncodeCp932 a character at a time, with one converter for as long as it
// lives: opening a converter costs far more than a character does.
class Cp932Encoder {
public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;

    // Appends the bytes of `c`, or "?" and false when the code page cannot
    // hold it.
    bool Append(char32_t c, std::string* out);

private:
    class Converter;
    std::unique_ptr<Converter> converter_;
};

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

}  // namespace lokvar
