#include "jistosjisu.h"
#include "render.h"

namespace lokvar {

std::string FormatCode(Code code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[code >> 12], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
}

std::vector<Code> MakeCodeList(std::string_view text, const LeadByteSet& leads) {
    std::vector<Code> codes;
    codes.reserve(text.size());
    const bool doubleByte = !leads.empty();
    // Length of the run of lead-set bytes that ends just before the current
    // position; the same rule as ClassifyByte, kept up to date in one sweep.
    std::size_t run = 0;
    for (std::size_t p = 0; p < text.size(); ++p) {
        const auto byte = static_cast<std::uint8_t>(text[p]);
        const bool inSet = leads.contains(byte);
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

}  // namespace lokvar
