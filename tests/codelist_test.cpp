/*
 * Checks how MakeCodeList cuts code page 932 text into characters and gives each one a code. A
 * table pins down chosen results, a second test takes double-byte support away, and a third gives
 * random bytes both to MakeCodeList and to a byte-by-byte model built from ClassifyByte and
 * SjisToJis. The first two compare codes as text through Formatted, the random one compares the
 * numbers themselves.
 */
#include "jistosjisu.h"
#include "code.h"
#include "coresupport.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using lokvar::Code;
using lokvar::LeadByteSet;
using lokvar::MakeCodeList;
using lokvar::test::Bytes;

std::vector<std::string> Formatted(const std::vector<Code>& codes) {
    std::vector<std::string> out;
    for (Code c : codes) out.push_back(lokvar::FormatCode(c));
    return out;
}

TEST(MakeCodeList, OneCodePerCharacter) {
    using V = std::vector<std::string>;
    struct Case {
        std::string text;
        V codes;
    };
    // A pair without a code still gives one 0000, and ED 3F shows that a lead byte takes the next
    // byte even when that is no valid trail byte. A NUL is not taken this way.
    const Case cases[] = {
        {"", {}},
        {"A", {"0041"}},
        {Bytes({0xB1}), {"00B1"}},                                   // half-width katakana
        {Bytes({0x88, 0x9F}), {"3021"}},                             // first level-1 kanji
        {Bytes({0x81, 0x40}), {"2121"}},
        {Bytes({0xEE, 0xFC}), {"7C7E"}},
        {Bytes({0x81, 0xB8}), {"0000"}},                             // symbol outside the table
        {Bytes({0x87, 0x40, 0xED, 0x3F}), {"0000", "0000"}},
        {Bytes({0x41, 0x88}), {"0041", "0000"}},                     // text ends in a lead byte
        {Bytes({0x81, 0x81, 0x41}), {"2161", "0041"}},               // trail byte in the lead range
        {Bytes({0x88, 0x00, 0x41}), {"0000", "0000", "0041"}},       // a NUL is its own character
        {Bytes({0x8A, 0xBF, 0x41, 0x8E, 0x9A}), {"3441", "0041", "3B7A"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Formatted(MakeCodeList(c.text, LeadByteSet::Cp932())), c.codes);
}

TEST(MakeCodeList, WithoutDoubleByteSupportEveryByteIsACharacter) {
    EXPECT_EQ(Formatted(MakeCodeList(Bytes({0x88, 0x9F, 0x41}), LeadByteSet::None())),
              (std::vector<std::string>{"0088", "009F", "0041"}));
}

// The one-sweep list must agree with classifying every byte on its own.
TEST(MakeCodeList, AgreesWithByteClassificationOnRandomText) {
    std::mt19937 rng(1234);
    // Seven of the thirteen values are lead bytes, so long runs of them, where the pairing is
    // easiest to get wrong, come up often.
    const int alphabet[] = {0x00, 0x41, 0x5C, 0x81, 0x88, 0x9F, 0xA0, 0xB1, 0xE0, 0xED, 0xEE, 0xFC, 0xFD};
    const LeadByteSet leads = LeadByteSet::Cp932();
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int len = static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i) text.push_back(static_cast<char>(alphabet[rng() % std::size(alphabet)]));
        std::vector<Code> expected;
        for (std::size_t p = 0; p < text.size(); ++p) {
            const auto b = static_cast<std::uint8_t>(text[p]);
            switch (lokvar::test::ClassifyByte(text, p, leads)) {
                case lokvar::test::ByteKind::Single:
                    expected.push_back(b);
                    break;
                case lokvar::test::ByteKind::Lead: {
                    // A lead byte at the end or before a NUL is looked up with low byte 0, so 88
                    // becomes 8800. The NUL then gets its own code on the next turn.
                    const auto next = p + 1 < text.size() ? static_cast<std::uint8_t>(text[p + 1]) : 0;
                    expected.push_back(lokvar::SjisToJis(static_cast<std::uint16_t>(b << 8 | next)));
                    break;
                }
                // The lead byte before it has already put this byte into its code.
                case lokvar::test::ByteKind::Trail:
                    break;
            }
        }
        ASSERT_EQ(MakeCodeList(text, leads), expected);
    }
}

}  // namespace
