#include "numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using lokvar::FormatAtLeast;
using lokvar::FormatDuration;
using lokvar::FormatFixed;
using lokvar::FormatGeneral;
using lokvar::FormatMm;
using lokvar::FormatNumber;
using lokvar::FormatShortest;

// Each format is read by people and machines that compare the text, so the
// cases are the ones a slip would change: trailing zeros, "-0", rounding
// direction and when an exponent appears.
TEST(Numbers, EachFormatWritesItsOwnWay) {
    struct Case {
        std::string got;
        std::string want;
    };
    const Case cases[] = {
        {FormatFixed(1234.56789, 4), "1234.5679"},
        {FormatFixed(100, 3), "100"},       // zeros before the point stay
        {FormatFixed(12.5, 3), "12.5"},
        {FormatFixed(-0.0001, 3), "0"},     // never "-0"
        {FormatFixed(-2.75, 2), "-2.75"},
        {FormatMm(3.14159), "3.142"},
        {FormatMm(-0.0004), "0"},
        // Upwards, to three significant digits and at least thousandths;
        // an exact value does not grow.
        {FormatAtLeast(0.0123), "0.0123"},
        {FormatAtLeast(0.012301), "0.0124"},
        {FormatAtLeast(123.4), "123.4"},
        {FormatAtLeast(0.0001234), "0.000124"},
        {FormatAtLeast(0), "0"},
        {FormatNumber(0.1), "0.1"},
        {FormatNumber(100000), "100000"},
        {FormatNumber(1e-7), "0.0000001"},
        {FormatShortest(12.5), "12.5"},
        {FormatShortest(100000.0), "1e+05"},
        {FormatShortest(std::int64_t{-7}), "-7"},
        // Tenths under ten seconds, whole seconds from there, minutes and
        // hours as they are reached.
        {FormatDuration(8.46), "8.5 s"},
        {FormatDuration(42.4), "42 s"},
        {FormatDuration(59.6), "1 min 0 s"},
        {FormatDuration(187), "3 min 7 s"},
        {FormatDuration(3612), "1 h 0 min 12 s"},
        {FormatGeneral(0.05), "0.05"},
        {FormatGeneral(1e-7), "1e-07"},
        {FormatGeneral(1234567), "1.23457e+06"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
