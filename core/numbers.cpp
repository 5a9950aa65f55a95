#include "numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace lokvar {
namespace {

// `value` rounded to `decimals` places as std::to_chars writes it (the
// exact binary value rounded to nearest, ties to even), without trailing
// zeros after the point, for the numbers
// plot files are made of; false for the others, which to_chars writes. A
// G-code file of a long text is little else, and to_chars' exact rounding
// is most of its time.
bool FastFixed(double value, int decimals, char* out, char** end) {
    static constexpr std::uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                1000000000};
    if (decimals < 0 || decimals > 9) return false;
    // |value| = mantissa x 2^power exactly.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return false;  // infinite or not a number
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int power = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        power = biased - 1075;
    }
    if (power > 9) return false;  // 2^62 and more
    using Wide = unsigned __int128;
    const Wide scaled = Wide{mantissa} * kPowers[decimals];
    Wide units = 0;
    if (power >= 0) {
        units = scaled << power;
    } else if (power > -128) {
        const int shift = -power;
        units = scaled >> shift;
        const Wide rest = scaled & ((Wide{1} << shift) - 1);
        const Wide half = Wide{1} << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    }  // else far below half a unit: zero
    char digits[48];
    int n = 0;
    while (units >> 64 != 0) {
        digits[n++] = static_cast<char>('0' + static_cast<int>(units % 10));
        units /= 10;
    }
    for (auto small = static_cast<std::uint64_t>(units); small != 0 || n <= decimals; small /= 10) {
        digits[n++] = static_cast<char>('0' + static_cast<int>(small % 10));
    }
    char* p = out;
    if (bits >> 63 != 0) *p++ = '-';
    while (n > decimals) *p++ = digits[--n];
    // Trailing zeros of the places go, and the point with them.
    int kept = 0;
    while (kept < n && digits[kept] == '0') ++kept;
    if (kept < n) {
        *p++ = '.';
        while (n > kept) *p++ = digits[--n];
    }
    *end = p;
    return true;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    char buffer[400];
    char* end = nullptr;
    if (FastFixed(value, decimals, buffer, &end)) {
        if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') return "0";
        return std::string(buffer, end);
    }
    end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    std::string s(buffer, end);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string FormatMm(double mm) { return FormatFixed(mm, 3); }

std::string FormatAtLeast(double value) {
    int decimals = 3;
    if (value > 0) decimals = std::max(3, 2 - static_cast<int>(std::floor(std::log10(value))));
    const double scale = std::pow(10.0, decimals);
    // A value that is exactly representable must not grow by a last digit.
    return FormatFixed(std::ceil(value * scale * (1 - 1e-12)) / scale, decimals);
}

std::string FormatNumber(double value) {
    char buffer[400];  // room for the widest double in fixed notation
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string FormatShortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::string FormatShortest(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::string FormatDuration(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::llround(seconds));
    if (whole < 60) return FormatMm(seconds < 10 ? std::round(seconds * 10) / 10 : std::round(seconds)) + " s";
    const std::int64_t h = whole / 3600, min = whole / 60 % 60, s = whole % 60;
    return (h > 0 ? std::to_string(h) + " h " : "") + std::to_string(min) + " min " + std::to_string(s) + " s";
}

std::string FormatGeneral(double value) {
    // What a default-formatted stream writes: %g's six significant digits.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace lokvar
