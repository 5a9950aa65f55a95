#include "cp932.h"
#include "jistosjisu.h"
#include "code.h"
#include "coresupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using lokvar::test::ByteKind;
using lokvar::CharacterOfCode;
using lokvar::test::ClassifyByte;
using lokvar::Code;
using lokvar::DecodeCp932;
using lokvar::EncodeCp932;
using lokvar::LeadByteSet;
using lokvar::TypedCode;

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST(EncodeCp932, MapsCharactersAsWindowsDoes) {
    struct Case {
        const char16_t* text;
        std::string bytes;
    };
    const Case cases[] = {
        {u"A\\~", "A\\~"},
        {u"漢字", Bytes({0x8A, 0xBF, 0x8E, 0x9A})},
        {u"\uFF71", Bytes({0xB1})},                       // half-width katakana
        {u"\u301C\uFF5E", Bytes({0x81, 0x60, 0x81, 0x60})},  // both wave dashes
        {u"\u2212\uFF0D", Bytes({0x81, 0x7C, 0x81, 0x7C})},  // both minus signs
        {u"\u2016\u2225", Bytes({0x81, 0x61, 0x81, 0x61})},  // both double bars
        {u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3", Bytes({0x80, 0xA0, 0xFD, 0xFE, 0xFF})},
        {u"\u2160", Bytes({0x87, 0x54})},  // NEC row 13 keeps its bytes
    };
    for (const Case& c : cases) {
        bool lossless = false;
        EXPECT_EQ(EncodeCp932(QString::fromUtf16(c.text), &lossless), c.bytes);
        EXPECT_TRUE(lossless);
    }
}

TEST(EncodeCp932, UnrepresentableCharactersBecomeQuestionMarks) {
    bool lossless = true;
    EXPECT_EQ(EncodeCp932(QString::fromUtf16(u"a\u00E9b\U0001F600c\uFFFD"), &lossless), "a?b?c?");
    EXPECT_FALSE(lossless);
    // A lone surrogate is no character either.
    EXPECT_EQ(EncodeCp932(QString(QChar(0xD800))), "?");
}

// Every assigned code of the NEC-selected rows 89 to 92 is reachable by
// typing its character: it encodes back to its own bytes, unless the
// character also has a code in the standard rows, which then wins.
TEST(EncodeCp932, NecSelectedRowsEncodeToTheirOwnBytes) {
    int assigned = 0;
    int ownBytes = 0;
    for (int lead = 0xED; lead <= 0xEE; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string code = Bytes({lead, trail});
            const QString ch = DecodeCp932(code);
            ASSERT_EQ(ch.size(), 1);
            if (ch == QChar(0xFFFD)) continue;
            ++assigned;
            const std::string back = EncodeCp932(ch);
            ASSERT_EQ(back.size(), 2u);
            if (back == code) {
                ++ownBytes;
            } else {
                EXPECT_LT(static_cast<unsigned char>(back[0]), 0xED) << std::hex << lead << trail;
            }
        }
    }
    EXPECT_EQ(assigned, 374);
    EXPECT_GT(ownBytes, 360);
    EXPECT_EQ(EncodeCp932(DecodeCp932(Bytes({0xEE, 0xF9}))), Bytes({0x81, 0xCA}));  // ¬ has a row-2 code
    // The same character read from the IBM rows comes back in the NEC rows.
    EXPECT_EQ(EncodeCp932(DecodeCp932(Bytes({0xFA, 0x5C}))), Bytes({0xED, 0x40}));
}

TEST(DecodeCp932, ReadsValidTextAndReplacesBrokenPairs) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"A\\~", u"A\\~"},
        {Bytes({0x8A, 0xBF, 0x8E, 0x9A, 0xB1}), u"漢字\uFF71"},
        {Bytes({0x80, 0xA0, 0xFD, 0xFE, 0xFF}), u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {Bytes({0x81}), u"\uFFFD"},                // lead byte at the end
        {Bytes({0x81, 0x41}), u"\u3001"},          // 0x41 is a valid trail byte
        {Bytes({0x81, 0x20, 0x41}), u"\uFFFD A"},  // not a trail byte: kept on its own
        {Bytes({0x85, 0x40, 0x41}), u"\uFFFDA"},   // unassigned pair: one replacement
        {"a\0b"s, u"a\0b"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeCp932(c.bytes), QString::fromStdU16String(c.text));
    }
}

TEST(CharacterCodes, BackwardsAsTheWindowTypesThem) {
    const struct {
        Code code;
        std::optional<char32_t> character;
    } cases[] = {
        {0x0041, U'A'},
        {0x0020, U' '},
        {0x00B1, U'ｱ'},       // half-width katakana
        {0x00A0, U'\uF8F0'},  // a single byte only Windows maps
        {0x2422, U'あ'},
        {0x3441, U'漢'},
        {0x2141, U'～'},                // not the wave dash: ～ is what typing gives 2141
        {0x7921, U'纊'},                // row 89: the NEC-selected bytes, not the IBM ones
        {0x7C7E, U'＂'},                // the last code of row 92
        {0x2D21, std::nullopt},         // row 13 is not among the codes typing gives
        {0x0081, std::nullopt},         // a lead byte alone
        {0x2221 + 0x0E, std::nullopt},  // a gap in row 2
        {0x0000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lokvar::FormatCode(c.code));
        EXPECT_EQ(CharacterOfCode(c.code), c.character);
        if (c.character) {
            EXPECT_EQ(TypedCode(*c.character), c.code);
        }
    }
    EXPECT_EQ(TypedCode(U'€'), std::nullopt);
    EXPECT_EQ(TypedCode(U'\u301C'), 0x2141);  // the wave dash is typed as ～ too

    // Of all the codes the conversion gives, only one has no character of
    // its own: row 92's ￢, which typing writes with row 2's bytes, and
    // those the conversion gives no code.
    std::vector<Code> without;
    for (const lokvar::SjisJisRow& row : lokvar::SjisJisTable) {
        for (int i = 0; i < row.count; ++i) {
            const auto code = static_cast<Code>(row.jisStart + i);
            if (!CharacterOfCode(code)) without.push_back(code);
        }
    }
    EXPECT_EQ(without, std::vector<Code>{0x7C7B});
    EXPECT_EQ(TypedCode(U'￢'), std::nullopt);
    // Single bytes: all but 00 and the 60 lead bytes.
    int singles = 0;
    for (int b = 0; b < 0x100; ++b) singles += CharacterOfCode(static_cast<Code>(b)).has_value();
    EXPECT_EQ(singles, 256 - 61);
}

// The run's table answers as a fresh conversion of each character does,
// asked again or for the first time, over the whole Basic Multilingual
// Plane and past it.
TEST(CharacterCodes, TheRunsTableAgreesWithTypingEachCharacterAlone) {
    lokvar::CodeTable table;
    std::vector<char32_t> characters;
    for (char32_t c = 0; c < 0x10000; c += (c >= 0xE000 && c < 0xF8F0) ? 97 : 1) characters.push_back(c);
    for (const char32_t c : {char32_t{0x1F600}, char32_t{0x20B9F}, char32_t{0x10FFFF}, char32_t{0x110000}}) {
        characters.push_back(c);
    }
    for (int round = 0; round < 2; ++round) {
        for (const char32_t c : characters) {
            const lokvar::Typed typed = table.Of(c);
            bool held = false;
            EncodeCp932(QString::fromUcs4(&c, 1), &held);
            // A string of U+FEFF alone is read as a byte order mark, and so
            // as nothing: the character itself the code page lacks.
            if (c != 0xFEFF && (c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF))) {
                ASSERT_EQ(typed.held, held) << std::hex << static_cast<unsigned>(c);
            } else {
                ASSERT_FALSE(typed.held) << std::hex << static_cast<unsigned>(c);
            }
            ASSERT_EQ(typed.code, TypedCode(c).value_or(0)) << std::hex << static_cast<unsigned>(c);
        }
    }
    EXPECT_EQ(table.Of(U'漢').code, 0x3441);
    EXPECT_TRUE(table.Of(U'\0').held);
    EXPECT_EQ(table.Of(U'\0').code, 0) << "NUL is held but has no code to look up";
    EXPECT_FALSE(table.Of(U'€').held);
}

TEST(ClassifyByte, CountsTheRunOfLeadBytesBeforeThePosition) {
    const LeadByteSet cp932 = LeadByteSet::Cp932();
    struct Case {
        std::string text;
        std::vector<ByteKind> kinds;
    };
    using K = ByteKind;
    const Case cases[] = {
        {"A", {K::Single}},
        {Bytes({0x88, 0x9F}), {K::Lead, K::Trail}},
        {Bytes({0x81, 0x81, 0x41}), {K::Lead, K::Trail, K::Single}},
        {Bytes({0x81, 0x81, 0x81, 0x81, 0x88}), {K::Lead, K::Trail, K::Lead, K::Trail, K::Lead}},
        {Bytes({0x81, 0x00, 0x41}), {K::Lead, K::Single, K::Single}},  // a NUL is never a trail byte
        {Bytes({0xB1, 0x81}), {K::Single, K::Lead}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            EXPECT_EQ(ClassifyByte(c.text, i, cp932), c.kinds[i]) << "byte " << i;
            EXPECT_EQ(ClassifyByte(c.text, i, LeadByteSet::None()), K::Single);
        }
    }
}

}  // namespace
