// Numbers as text: how every file and message of Lokvar writes them.
#pragma once

#include <cstdint>
#include <string>

namespace lokvar {

// `value` with at most `decimals` decimals, no trailing zeros, no "-0".
std::string FormatFixed(double value, int decimals);

// A length as messages and files write it: at most three decimals, no
// trailing zeros, no "-0".
std::string FormatMm(double mm);

// `value` rounded up to three significant digits (and at least to
// thousandths), for a smallest allowed value that must not read smaller.
std::string FormatAtLeast(double value);

// A setting as it was given, for a message: fixed notation, no more digits
// than it takes to read back the same value.
std::string FormatNumber(double value);

// A number as the pictures write it: the shortest text that reads back as
// the same value, so 12.5, 7 and also 1e+05.
std::string FormatShortest(double value);
std::string FormatShortest(std::int64_t value);

// How long a plot takes, as people say it: "8.5 s", "42 s", "3 min 7 s",
// "1 h 0 min 12 s".
std::string FormatDuration(double seconds);

// Six significant digits, in exponent notation when very large or small
// ("0.05", "1e-07"), as a message about a measure of a drawing says it.
std::string FormatGeneral(double value);

}  // namespace lokvar
