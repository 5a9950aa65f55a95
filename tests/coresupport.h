// The core driven the short way, for tests: reference models and shortcuts
// that the programs themselves have no use for.
#pragma once

#include "code.h"
#include "cp932.h"
#include "render.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::test {

enum class ByteKind { Single, Lead, Trail };

// Kind of the byte at `index` of `text`, worked out on its own: a byte is a
// trail byte when an odd run of lead-set bytes ends right before it. The
// model the one-sweep code list is held against.
inline ByteKind ClassifyByte(std::string_view text, std::size_t index, const LeadByteSet& leads) {
    const auto byte = static_cast<std::uint8_t>(text[index]);
    if (byte == 0 || leads.empty()) return ByteKind::Single;
    std::size_t run = 0;
    while (run < index && leads.contains(static_cast<std::uint8_t>(text[index - 1 - run]))) ++run;
    if (run % 2 == 1) return ByteKind::Trail;
    return leads.contains(byte) ? ByteKind::Lead : ByteKind::Single;
}

// The whole pass from a text: codes from its code page 932 bytes, glyphs
// from one read of the font file at `fontPath`. Returns the codes.
inline std::vector<Code> DrawText(Canvas& canvas, std::string_view cp932Text, const std::string& fontPath,
                                  std::int32_t scx, std::int32_t scy, std::int32_t pensize) {
    std::vector<Code> codes = MakeCodeList(cp932Text, LeadByteSet::Cp932());
    FontPassReader glyphs(fontPath, codes);
    RenderPass(canvas, codes, glyphs, scx, scy, pensize);
    return codes;
}

}  // namespace lokvar::test
