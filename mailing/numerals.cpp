#include "numerals.h"

#include <array>
#include <vector>

namespace lokvar::mailing {
namespace {

constexpr std::u32string_view kDigits = U"〇一二三四五六七八九";

bool IsDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }
int DigitValue(char32_t c) { return c >= U'０' ? static_cast<int>(c - U'０') : static_cast<int>(c - U'0'); }
bool IsHyphen(char32_t c) {
    return c == U'-' || c == U'‐' || c == U'−' || c == U'－' || c == U'―' || c == U'ー' || c == U'—' || c == U'–';
}

std::u32string Number(std::u32string_view digits, const NumeralStyle& style) {
    // Leading zeros carry no meaning in an address number.
    while (digits.size() > 1 && DigitValue(digits.front()) == 0) digits.remove_prefix(1);
    if (digits.size() >= 3) {
        std::u32string out;
        for (char32_t c : digits) {
            out += style.longNumbers == NumeralStyle::Long::Upright ? static_cast<char32_t>(U'0' + DigitValue(c))
                                                                    : kDigits[DigitValue(c)];
        }
        return out;
    }
    const int value = digits.size() == 2 ? DigitValue(digits[0]) * 10 + DigitValue(digits[1]) : DigitValue(digits[0]);
    if (value < 10) return std::u32string(1, kDigits[value]);
    if (style.tens == NumeralStyle::Tens::Digits) {
        return std::u32string{kDigits[value / 10], kDigits[value % 10]};
    }
    std::u32string out;
    if (value / 10 > 1) out += kDigits[value / 10];
    out += U'十';
    if (value % 10) out += kDigits[value % 10];
    return out;
}

// The counters a number in an address may already carry.
constexpr std::array<std::u32string_view, 9> kCounters{U"丁目", U"番地", U"番", U"号室", U"号", U"階", U"条", U"線", U"地割"};

bool StartsWithCounter(std::u32string_view rest) {
    for (std::u32string_view c : kCounters) {
        if (rest.starts_with(c)) return true;
    }
    return false;
}

}  // namespace

std::u32string KanjiNumerals(std::u32string_view address, const NumeralStyle& style) {
    if (style.form == NumeralStyle::Form::AsWritten) return std::u32string(address);
    std::u32string out;
    std::size_t i = 0;
    while (i < address.size()) {
        if (!IsDigit(address[i])) {
            out += address[i++];
            continue;
        }
        // A run of numbers joined by single hyphens.
        std::vector<std::u32string_view> parts;
        std::size_t end = i;
        while (true) {
            std::size_t j = end;
            while (j < address.size() && IsDigit(address[j])) ++j;
            parts.push_back(address.substr(end, j - end));
            end = j;
            if (end + 1 < address.size() && IsHyphen(address[end]) && IsDigit(address[end + 1])) {
                ++end;
            } else {
                break;
            }
        }
        const bool counted = StartsWithCounter(address.substr(end));
        for (std::size_t k = 0; k < parts.size(); ++k) {
            out += Number(parts[k], style);
            const bool last = k + 1 == parts.size();
            const bool chome = style.form == NumeralStyle::Form::Chome && parts.size() > 1;
            if (chome && k < 3 && !(last && counted)) out += k == 0 ? U"丁目" : k == 1 ? U"番" : U"号";
            if (!last && !(chome && k < 2)) out += U'―';
        }
        i = end;
    }
    return out;
}

}  // namespace lokvar::mailing
