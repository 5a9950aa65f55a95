#include "cp932.h"


#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>
#include <vector>

namespace lokvar {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Single bytes that glibc's CP932 refuses but Windows maps, both ways.
constexpr std::array<std::pair<std::uint8_t, char32_t>, 5> kWindowsOnlySingles = {{
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
}};

bool IsLeadCp932(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailCp932(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts one whole unit; false when the converter refuses it.
    bool convert(const char* in, std::size_t inLen, char* out, std::size_t outCap, std::size_t* outLen) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        std::size_t srcLeft = inLen;
        std::size_t dstLeft = outCap;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0) {
            return false;
        }
        *outLen = outCap - dstLeft;
        return true;
    }

private:
    iconv_t cd_;
};

bool EncodeOne(Iconv& cd, char32_t cp, std::string* out) {
    char in[4];
    for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
    char buf[8];
    std::size_t n = 0;
    if (!cd.convert(in, 4, buf, sizeof buf, &n) || n == 0) return false;
    out->append(buf, n);
    return true;
}

char32_t DecodePair(Iconv& cd, std::uint8_t lead, std::uint8_t trail) {
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char buf[8];
    std::size_t n = 0;
    if (!cd.convert(in, 2, buf, sizeof buf, &n) || n != 4) return kReplacement;
    char32_t cp = 0;
    for (int i = 0; i < 4; ++i) cp |= static_cast<char32_t>(static_cast<unsigned char>(buf[i])) << (8 * i);
    return cp;
}

// Characters of rows 89 to 92 that the converter would write in the IBM rows
// (lead bytes 0xFA to 0xFC), paired with their 0xED/0xEE codes. Sorted by
// character.
using NecOverrides = std::vector<std::pair<char32_t, std::uint16_t>>;

NecOverrides BuildNecOverrides() {
    Iconv toUnicode("UTF-32LE", "CP932");
    Iconv toCp932("CP932", "UTF-32LE");
    NecOverrides table;
    for (unsigned lead = 0xED; lead <= 0xEE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!IsTrailCp932(static_cast<std::uint8_t>(trail))) continue;
            const char32_t cp = DecodePair(toUnicode, static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            if (cp == kReplacement) continue;
            std::string bytes;
            if (!EncodeOne(toCp932, cp, &bytes) || bytes.size() != 2) continue;
            const auto back = static_cast<std::uint8_t>(bytes[0]);
            if (back >= 0xFA && back <= 0xFC) {
                table.emplace_back(cp, static_cast<std::uint16_t>(lead << 8 | trail));
            }
        }
    }
    std::sort(table.begin(), table.end());
    return table;
}

const NecOverrides& NecRowOverrides() {
    static const NecOverrides table = BuildNecOverrides();
    return table;
}

}  // namespace

class Cp932Encoder::Converter : public Iconv {
public:
    Converter() : Iconv("CP932", "UTF-32LE") {}
};

Cp932Encoder::Cp932Encoder() : converter_(std::make_unique<Converter>()) {}
Cp932Encoder::~Cp932Encoder() = default;

bool Cp932Encoder::Append(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
        return true;
    }
    const auto single = std::find_if(kWindowsOnlySingles.begin(), kWindowsOnlySingles.end(),
                                     [cp](const auto& s) { return s.second == cp; });
    if (single != kWindowsOnlySingles.end()) {
        out->push_back(static_cast<char>(single->first));
        return true;
    }
    const NecOverrides& nec = NecRowOverrides();
    const auto it = std::lower_bound(nec.begin(), nec.end(), std::make_pair(cp, std::uint16_t{0}));
    if (it != nec.end() && it->first == cp) {
        out->push_back(static_cast<char>(it->second >> 8));
        out->push_back(static_cast<char>(it->second & 0xFF));
        return true;
    }
    // Lone surrogates come out of toUcs4() as themselves; iconv refuses them.
    if (EncodeOne(*converter_, cp, out)) return true;
    out->push_back('?');
    return false;
}

std::string EncodeCp932(QStringView text, bool* lossless) {
    Cp932Encoder encoder;
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()) * 2);
    bool allFit = true;
    for (char32_t cp : text.toUcs4()) allFit = encoder.Append(cp, &out) && allFit;
    if (lossless) *lossless = allFit;
    return out;
}

QString DecodeCp932(std::string_view bytes) {
    Iconv toUnicode("UTF-32LE", "CP932");
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            out.push_back(0xFF61 + (b - 0xA1));  // half-width katakana
        } else if (IsLeadCp932(b)) {
            if (i + 1 < bytes.size() && IsTrailCp932(static_cast<std::uint8_t>(bytes[i + 1]))) {
                out.push_back(DecodePair(toUnicode, b, static_cast<std::uint8_t>(bytes[i + 1])));
                ++i;
            } else {
                out.push_back(kReplacement);
            }
        } else {
            const auto single = std::find_if(kWindowsOnlySingles.begin(), kWindowsOnlySingles.end(),
                                             [b](const auto& s) { return s.first == b; });
            out.push_back(single != kWindowsOnlySingles.end() ? single->second : kReplacement);
        }
    }
    return QString::fromUcs4(out.data(), static_cast<qsizetype>(out.size()));
}

LeadByteSet LeadByteSet::Cp932() {
    LeadByteSet set;
    for (int b = 0; b < 256; ++b) set.lead_[b] = IsLeadCp932(static_cast<std::uint8_t>(b));
    return set;
}

LeadByteSet LeadByteSet::None() { return LeadByteSet{}; }

bool LeadByteSet::empty() const {
    return std::none_of(lead_.begin(), lead_.end(), [](bool b) { return b; });
}

}  // namespace lokvar
