#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace lokvar {

std::string FormatFixed(double value, int decimals) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string s(buffer, result.ptr);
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
