/*
 * Holds the Shift_JIS to JIS lookup against glibc's iconv, then checks the table behind it. The
 * first test runs all 65536 values through the lookup and through an expectation built from
 * WellFormed, PairToJis and Covered, where 0 stands for no code. The codes found are compared
 * again with a second, narrower pair of encodings. The other tests look at the table's rows
 * directly and at a few codes on the edges of the ranges.
 */
#include "jistosjisu.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>

namespace {

// Converts one Shift_JIS pair with glibc, an implementation independent of
// the table; returns the JIS code of a plane-1 result.
class PairToJis {
public:
    PairToJis(const char* from, const char* to) : cd_(iconv_open(to, from)) {}
    ~PairToJis() { iconv_close(cd_); }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::uint16_t> operator()(std::uint16_t sjis) {
        // Puts the descriptor back in its initial state, so that what an earlier pair left held
        // back or failed on cannot show up in this one's output.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
        char out[16];
        char* src = in;
        char* dst = out;
        std::size_t srcLeft = 2, dstLeft = sizeof out;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);  // flush a held-back base character
        // A plane-1 character is two EUC bytes of 0xA1 or more. Plane 2 takes three, and a base
        // with a combining mark takes more than two, so both drop out here.
        if (sizeof out - dstLeft != 2) return std::nullopt;
        const auto hi = static_cast<std::uint8_t>(out[0]);
        const auto lo = static_cast<std::uint8_t>(out[1]);
        if (hi < 0xA1 || lo < 0xA1) return std::nullopt;
        // Clears the high bit of both bytes: EUC 0xB0A1 less 0x8080 is JIS 0x3021.
        return static_cast<std::uint16_t>(((hi << 8) | lo) - 0x8080);
    }

private:
    iconv_t cd_;
};

// The JIS ranges a font is expected to hold glyphs for.
bool Covered(std::uint16_t jis) {
    static constexpr std::uint16_t ranges[][2] = {
        {0x2121, 0x217E}, {0x2221, 0x222E}, {0x2330, 0x2339}, {0x2341, 0x235A}, {0x2361, 0x237A},
        {0x2421, 0x2473}, {0x2521, 0x2576}, {0x2621, 0x2638}, {0x2641, 0x2658}, {0x2721, 0x2741},
        {0x2751, 0x2771}, {0x3021, 0x4F53}, {0x5021, 0x737E}, {0x7921, 0x7C6E}, {0x7C71, 0x7C7E},
    };
    for (const auto& r : ranges) {
        if (jis >= r[0] && jis <= r[1]) return true;
    }
    return false;
}

bool WellFormed(std::uint16_t sjis) {
    const unsigned lead = sjis >> 8, trail = sjis & 0xFF;
    const bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
    const bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    return leadOk && trailOk;
}

TEST(SjisToJis, AgreesWithGlibcOverEverySixteenBitValue) {
    PairToJis jisx0213("SHIFT_JISX0213", "EUC-JISX0213");
    PairToJis jisx0208("SHIFT_JIS", "EUC-JP");
    ASSERT_TRUE(jisx0213.ok());
    ASSERT_TRUE(jisx0208.ok());
    int covered = 0;
    int confirmedByJisx0208 = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap at 0xFFFF and the loop would not
    // end.
    for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        const auto sjis = static_cast<std::uint16_t>(c);
        std::uint16_t expected = 0;
        if (WellFormed(sjis)) {
            const auto jis = jisx0213(sjis);
            if (jis && Covered(*jis)) expected = *jis;
        }
        const std::uint16_t got = lokvar::SjisToJis(sjis);
        ASSERT_EQ(got, expected) << std::hex << "sjis 0x" << c;
        if (got != 0) {
            ++covered;
            const auto jis = jisx0208(sjis);
            if (jis) {
                ASSERT_EQ(*jis, got) << std::hex << "sjis 0x" << c;
                ++confirmedByJisx0208;
            }
        }
    }
    // Fixed totals catch a change that the comparisons above would let through, such as a narrower
    // Covered together with a smaller table.
    EXPECT_EQ(covered, 7176);
    EXPECT_EQ(confirmedByJisx0208, 6802);
}

TEST(SjisJisTable, RowsAreSortedDisjointAndStayInOneTrailSegment) {
    int codes = 0;
    std::uint32_t previousEnd = 0;
    for (const lokvar::SjisJisRow& row : lokvar::SjisJisTable) {
        ASSERT_GT(row.count, 0);
        EXPECT_GE(row.sjisStart, previousEnd);
        const unsigned first = row.sjisStart & 0xFF;
        const unsigned last = first + row.count - 1;
        // Trail 0x7F is unused, and at 0x9F the JIS row changes, so a run of consecutive codes
        // cannot cross either.
        const bool oneSegment = (first >= 0x40 && last <= 0x7E) || (first >= 0x80 && last <= 0x9E) ||
                                (first >= 0x9F && last <= 0xFC);
        EXPECT_TRUE(oneSegment) << std::hex << row.sjisStart;
        previousEnd = static_cast<std::uint32_t>(row.sjisStart) + row.count;
        codes += row.count;
    }
    EXPECT_EQ(codes, 7176);
}

TEST(SjisToJis, KnownCodes) {
    struct Case {
        std::uint16_t sjis, jis;
    };
    // 0xEEED would be JIS 0x7C6F, in the gap between 0x7C6E and 0x7C71; 0x8740 would be 0x2D21,
    // outside the ranges.
    for (const Case c : {Case{0x889F, 0x3021}, Case{0x8140, 0x2121}, Case{0xEEFC, 0x7C7E}, Case{0x81B8, 0},
                         Case{0x8740, 0}, Case{0xED3F, 0}, Case{0xEEED, 0}, Case{0xEF40, 0}, Case{0xFFFF, 0}}) {
        EXPECT_EQ(lokvar::SjisToJis(c.sjis), c.jis) << std::hex << c.sjis;
    }
}

}  // namespace
