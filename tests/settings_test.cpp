#include "settings.h"

#include "cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <ostream>
#include <random>
#include <string>
#include <thread>

namespace lokvar {

void PrintTo(const StoredSettings& s, std::ostream* os) {
    *os << "{" << s.fontPath.toStdString() << ", " << s.text.toStdString() << ", " << s.scx << ", " << s.scy
        << ", " << s.pensize << "}";
}

}  // namespace lokvar

namespace {

using lokvar::ReadProfileInt;
using lokvar::RewriteSettings;
using lokvar::StoredSettings;

// The five values alone, as most tests look at them.
StoredSettings ParseSettings(std::string_view fileBytes) { return lokvar::ReadSettings(fileBytes).values; }

// The keys in code page 932, written out by hand rather than by the encoder
// under test. "ー" is 0x81 0x5B: its second byte is "[".
const std::string kFontKey = "\x83\x74\x83\x48\x83\x93\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC";
const std::string kTextKey = "\x95\xCF\x8A\xB7\x95\xB6\x8E\x9A\x97\xF1";
const std::string kScxKey = "X\x83\x58\x83\x50\x81\x5B\x83\x8A\x83\x93\x83\x4F\x97\xA6";
const std::string kScyKey = "Y\x83\x58\x83\x50\x81\x5B\x83\x8A\x83\x93\x83\x4F\x97\xA6";
const std::string kPenKey = "\x83\x79\x83\x93\x83\x54\x83\x43\x83\x59";
const std::string kKanji = "\x8A\xBF\x8E\x9A";                           // 漢字
const std::string kStroke = "\x83\x58\x83\x67\x83\x8D\x81\x5B\x83\x4E";  // ストローク
const std::string kData = "\x83\x66\x81\x5B\x83\x5E";                    // データ

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
QString Q(const char16_t* text) { return QString::fromUtf16(text); }

// `text` in UTF-16 after its byte-order mark, built here rather than by the
// code under test.
std::string Utf16(const QString& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const QChar c : text) {
        const auto high = static_cast<char>(c.unicode() >> 8);
        const auto low = static_cast<char>(c.unicode() & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

std::string ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

void WriteAll(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// A rewrite that is expected to succeed.
std::string Rewrite(std::string_view existing, const StoredSettings& values) {
    return RewriteSettings(existing, values).value_or("<refused>");
}

// The message of the error a save raises, or "" when it succeeds.
std::string SaveError(const QString& path, const StoredSettings& values) {
    try {
        lokvar::SaveSettingsFile(path, values);
    } catch (const lokvar::SettingsWriteError& e) {
        return e.what();
    }
    return "";
}

std::string Message(const QString& path) { return path.toStdString() + Utf8(u8" に書き込めません"); }

const StoredSettings kSample{Q(u"/usr/share/lokvar/フォント.txt"), Q(u"漢字ストローク"), 10, -4, 0};

TEST(ReadProfileInt, FollowsTheStoredIntegerRule) {
    struct Case {
        std::string_view stored;
        std::int32_t expected;
    };
    const std::int32_t d = 5;  // the default
    const Case cases[] = {
        {"0x0A", 10}, {"0X0a", 10}, {"$0A", 10}, {"x0A", 10}, {"X0A", 10},
        {"12", 12}, {"+7", 7}, {"-4", -4}, {"0", 0}, {"-0", 0}, {"  42", 42}, {"  $1f", 31},
        {"000000000000012", 12},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483648", d}, {"-2147483649", d},
        {"99999999999999999999", d},
        {"$FFFFFFFF", -1}, {"$80000000", INT_MIN}, {"$7fffffff", INT_MAX},
        {"$000000000FFFFFFFF", -1},  // leading zeros are not significant
        {"$100000000", d},           // nine significant digits
        {"", d}, {"   ", d}, {"12abc", d}, {"12 ", d}, {"1 2", d}, {"\t12", d}, {"12.0", d},
        {"0x", d}, {"$", d}, {"x", d}, {"+", d}, {"-", d}, {"-$1", d}, {"+0x1", d}, {"$-1", d},
        {"0x1G", d}, {"$ 1", d}, {std::string_view("1\0", 2), d},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadProfileInt(c.stored, d), c.expected) << "stored \"" << c.stored << "\"";
    }
}

TEST(SettingsPathFor, ReplacesTheExtensionAfterTheLastSlash) {
    struct Case {
        const char16_t* executable;
        const char16_t* ini;
    };
    const Case cases[] = {
        {u"/usr/bin/lokvar", u"/usr/bin/lokvar.ini"},
        {u"/opt/x.y.exe", u"/opt/x.y.ini"},
        {u"/opt/v1.2/lokvar", u"/opt/v1.2/lokvar.ini"},
        {u"/opt/lokvar.", u"/opt/lokvar.ini"},
        {u"/opt/.lokvar", u"/opt/.ini"},
        {u"/opt/ツール\\x.bin", u"/opt/ツール\\x.ini"},  // "\" separates nothing here
        {u"lokvar", u"lokvar.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lokvar::SettingsPathFor(Q(c.executable)), Q(c.ini));
    }
}

TEST(ExecutablePath, NamesThisProgramWhateverTheWorkingFolder) {
    const QString exe = lokvar::ExecutablePath();
    const QFileInfo info(exe);
    EXPECT_TRUE(info.isAbsolute() && info.isFile() && info.isExecutable()) << exe.toStdString();
    EXPECT_EQ(info.fileName(), "settings_tests");

    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    EXPECT_EQ(lokvar::ExecutablePath(), exe);
    QDir::setCurrent(before);
}

TEST(ParseSettings, ReadsAFileWrittenOnWindows) {
    const std::string file = "[LOKVAR]\r\n" +
                             kFontKey + "=C:\\\x83\x5C\x83\x74\x83\x67\\font.txt\r\n" +  // ソ is 0x83 0x5C
                             kTextKey + "=" + kKanji + kStroke + "\r\n" +
                             kScxKey + "=0x0A\r\n" +
                             kScyKey + "=12\r\n" +
                             kPenKey + "=-4\r\n";
    EXPECT_EQ(ParseSettings(file), (StoredSettings{Q(u"C:\\ソフト\\font.txt"), Q(u"漢字ストローク"), 10, 12, -4}));
}

TEST(ParseSettings, FollowsProfileFileConventions) {
    struct Case {
        const char* what;
        std::string file;
        StoredSettings expected;
    };
    const std::string h = "[LOKVAR]\r\n";
    const Case cases[] = {
        {"empty file", "", {}},
        {"names ignore ASCII case", "[lokvar]\r\nx" + kScxKey.substr(1) + "=7", {.scx = 7}},
        {"blanks and quotes around the value",
         h + " \t" + kScxKey + " \t= \t\"9\" \t\r\n" + kTextKey + "='  a b  '\r\n" + kFontKey + "=\"a'\r\n",
         {.fontPath = "\"a'", .text = "  a b  ", .scx = 9}},
        {"a line without = holds no key", h + kScxKey + " 9\r\n" + kScxKey + "=8", {.scx = 8}},
        {"the first of two keys counts", h + kScxKey + "=1\r\n" + kScxKey + "=2\r\n", {.scx = 1}},
        {"the first of two sections counts", h + kScxKey + "=1\r\n" + h + kScyKey + "=2\r\n", {.scx = 1}},
        {"keys outside the section", kScxKey + "=1\r\n[" + kData + "]\r\n" + kScyKey + "=2\r\n" + h, {}},
        {"empty value", h + kTextKey + "=\r\n" + kScxKey + "=\r\n", {}},
        {"LF line ends", "[LOKVAR]\n" + kScxKey + "=6\n" + kScyKey + "=7", {.scx = 6, .scy = 7}},
        // "[ゾ" is no header: ゾ is 0x83 0x5D, whose second byte is "]".
        {"a trail byte is no bracket", h + "[\x83\x5D\r\n" + kPenKey + "=6\r\n", {.pensize = 6}},
        // ペンサイペ differs from ペンサイズ only in a second byte, 0x79 against 0x59.
        {"a trail byte is no letter", h + "\x83\x79\x83\x93\x83\x54\x83\x43\x83\x79=6\r\n", {}},
        {"no closing bracket", "[LOKVAR\r\n" + kScxKey + "=6", {}},
        {"NUL bytes are kept", h + kTextKey + "=a" + std::string(1, '\0') + "b", {.text = QString("a") + QChar(0) + "b"}},
        {"UTF-8 after a byte-order mark",
         "\xEF\xBB\xBF" + Utf8(u8"[LOKVAR]\r\n変換文字列=é漢字\r\nXスケーリング率=6\r\n"),
         {.text = Q(u"é漢字"), .scx = 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSettings(c.file), c.expected) << c.what;
    }
}

// The cut falls where the code page 932 form of the value ends, without
// splitting a character, also in a UTF-8 file, so a value reads the same
// whichever form the file has.
TEST(ParseSettings, CutsStringsAt2047BytesOfCodePage932) {
    struct Case {
        QString stored;
        QString read;
    };
    const QString a2045(2045, 'a');
    const Case cases[] = {
        {QString(3000, 'a'), QString(2047, 'a')},
        {a2045 + Q(u"漢字"), a2045 + Q(u"漢")},
        {a2045 + Q(u"ｱ漢"), a2045 + Q(u"ｱ")},  // half-width katakana takes one byte
        {QString(1500, QChar(u'漢')), QString(1023, QChar(u'漢'))},
    };
    for (const Case& c : cases) {
        const std::string sjis = "[LOKVAR]\r\n" + kTextKey + "=" + lokvar::EncodeCp932(c.stored) + "\r\n";
        const std::string utf8 = "\xEF\xBB\xBF[LOKVAR]\r\n" + Utf8(u8"変換文字列=") + c.stored.toStdString() + "\r\n";
        EXPECT_EQ(ParseSettings(sjis).text, c.read);
        EXPECT_EQ(ParseSettings(utf8).text, c.read);
    }
}

TEST(RewriteSettings, NewFileHoldsTheHeaderAndTheFiveKeysInOrder) {
    const std::string expected = "[LOKVAR]\r\n" +
                                 kFontKey + "=/usr/share/lokvar/\x83\x74\x83\x48\x83\x93\x83\x67.txt\r\n" +
                                 kTextKey + "=" + kKanji + kStroke + "\r\n" +
                                 kScxKey + "=10\r\n" +
                                 kScyKey + "=-4\r\n" +
                                 kPenKey + "=0\r\n";
    EXPECT_EQ(Rewrite("", kSample), expected);
    EXPECT_EQ(Rewrite("", StoredSettings{}),
              "[LOKVAR]\r\n" + kFontKey + "=\r\n" + kTextKey + "=\r\n" + kScxKey + "=5\r\n" + kScyKey + "=5\r\n" +
                  kPenKey + "=3\r\n");
    for (const StoredSettings& values : {kSample, StoredSettings{}, StoredSettings{"a", "b", INT_MIN, INT_MAX, 1}}) {
        EXPECT_EQ(ParseSettings(Rewrite("", values)), values);
    }
}

TEST(RewriteSettings, KeepsEverythingElseByteForByte) {
    const std::string before =
        "; \x90\xDD\x92\xE8\r\n"
        "[Other]\r\n" +
        kScxKey + "=77\r\n"
        "\r\n"
        "[lokvar]\n"
        "  " + kFontKey + " = \"C:\\fonts\\a.txt\"  \r\n"
        "note without equals\r\n"
        "x" + kScxKey.substr(1) + " = 12\r\n" +
        kScxKey + "=99\r\n"
        "\r\n"
        "[Tail]\r\n"
        "a=b";
    ASSERT_EQ(ParseSettings(before), (StoredSettings{.fontPath = "C:\\fonts\\a.txt", .scx = 12}));

    const StoredSettings values{"C:\\fonts\\a.txt", Q(u"漢字"), 40, 6, 3};
    const std::string after =
        "; \x90\xDD\x92\xE8\r\n"
        "[Other]\r\n" +
        kScxKey + "=77\r\n"
        "\r\n"
        "[lokvar]\n"
        "  " + kFontKey + " = \"C:\\fonts\\a.txt\"  \r\n"
        "note without equals\r\n"
        "x" + kScxKey.substr(1) + " = 40\r\n" +
        kScxKey + "=99\r\n" +
        kTextKey + "=" + kKanji + "\r\n" +
        kScyKey + "=6\r\n" +
        kPenKey + "=3\r\n"
        "\r\n"
        "[Tail]\r\n"
        "a=b";
    EXPECT_EQ(Rewrite(before, values), after);
    EXPECT_EQ(Rewrite(after, values), after);

    // A file without the section gets it at the end.
    EXPECT_EQ(Rewrite("[Tail]\r\na=b", values), "[Tail]\r\na=b\r\n" + Rewrite("", values));
}

// A value code page 932 cannot hold, or would read back as another
// character, turns the whole file into UTF-8, and it stays UTF-8: another
// program reading its own section must find the same bytes.
TEST(RewriteSettings, SwitchesToUtf8WhenAValueNeedsItAndStays) {
    const std::string sjisFile = "[" + kData + "]\r\nk=" + kKanji + "\r\n" + Rewrite("", kSample);
    const StoredSettings accent{Q(u"/home/josé/font.txt"), Q(u"漢字ストローク"), 10, -4, 0};
    const StoredSettings waveDash{Q(u"/home/u/〜/font.txt"), Q(u"漢字ストローク"), 10, -4, 0};  // U+301C
    // A value that starts with U+FEFF, which is no byte-order mark there.
    const StoredSettings leadingBom{Q(u"\uFEFF\uFEFFfont.txt"), Q(u"漢字ストローク"), 10, -4, 0};

    for (const StoredSettings& values : {accent, waveDash, leadingBom}) {
        const std::string utf8File = Rewrite(sjisFile, values);
        const std::string expected = "\xEF\xBB\xBF" + Utf8(u8"[データ]\r\nk=漢字\r\n[LOKVAR]\r\nフォントファイル名=") +
                                     values.fontPath.toStdString() +
                                     Utf8(u8"\r\n変換文字列=漢字ストローク\r\nXスケーリング率=10\r\n"
                                          u8"Yスケーリング率=-4\r\nペンサイズ=0\r\n");
        EXPECT_EQ(utf8File, expected);
        EXPECT_EQ(ParseSettings(utf8File), values);
        const std::string fitsAgain = Rewrite(utf8File, kSample);
        EXPECT_EQ(fitsAgain, "\xEF\xBB\xBF" + lokvar::DecodeCp932(sjisFile).toStdString());
        EXPECT_EQ(Rewrite(fitsAgain, kSample), fitsAgain);
    }

    // Another line that needs UTF-8 keeps the file UTF-8.
    const std::string mixed = "\xEF\xBB\xBF" + Utf8(u8"[x]\r\nk=é\r\n[LOKVAR]\r\n変換文字列=a\r\n");
    EXPECT_EQ(Rewrite(mixed, StoredSettings{.text = "b"}),
              "\xEF\xBB\xBF" + Utf8(u8"[x]\r\nk=é\r\n[LOKVAR]\r\n変換文字列=b\r\nフォントファイル名=\r\n"
                                    u8"Xスケーリング率=5\r\nYスケーリング率=5\r\nペンサイズ=3\r\n"));
}

// Bytes that are no code page 932 text load as U+FFFD, as DecodeCp932 reads
// them. Saved back unchanged they stay the bytes they were; a changed value
// that still holds U+FFFD makes the file UTF-8, as any value code page 932
// cannot hold, so nothing turns into "?".
TEST(RewriteSettings, InvalidShiftJisBytesLoadAsReplacementsAndSurviveUnchanged) {
    // A lead byte before "1", an unassigned pair, 0xFD (a private-use
    // character on Windows) and a lead byte at the end of the line.
    const std::string stored = "a\x81" "1\x85\x40\xFDz\x81";
    const std::string file = "[LOKVAR]\r\n" + kTextKey + "=" + stored + "\r\n" + kScxKey + "=7\r\n";
    const StoredSettings loaded = ParseSettings(file);
    EXPECT_EQ(loaded.text, Q(u"a\uFFFD1\uFFFD\uF8F1z\uFFFD"));

    StoredSettings unchanged = loaded;
    const std::string saved = Rewrite(file, unchanged);
    EXPECT_EQ(saved, file + kFontKey + "=\r\n" + kScyKey + "=5\r\n" + kPenKey + "=3\r\n");

    StoredSettings edited = loaded;
    edited.text += "!";
    const std::string utf8 = Rewrite(file, edited);
    EXPECT_EQ(utf8.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(utf8.find(Utf8(u8"変換文字列=a\uFFFD1\uFFFD\uF8F1z\uFFFD!\r\n")), std::string::npos);
    EXPECT_EQ(ParseSettings(utf8), edited);
}

// A one-line value never breaks the file's lines: whatever reaches the
// writer is cut at its first CR or LF, as a one-line field cuts a paste.
TEST(RewriteSettings, CutsAValueAtItsFirstLineBreak) {
    struct Case {
        const char16_t* value;
        const char16_t* written;
    };
    const Case cases[] = {
        {u"AB\r\nXスケーリング率=77", u"AB"},
        {u"\n[LOKVAR]\nXスケーリング率=77", u""},
        {u"a\rb", u"a"},
        {u"a\n", u"a"},
        {u" a\rb", u"\" a\""},  // cut first, then quoted for its blank
    };
    const std::string utf16File = Utf16(Q(u"[LOKVAR]\r\n変換文字列=old\r\n"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.value).toStdString());
        const StoredSettings values{Q(c.value), Q(c.value), 6, 7, 8};
        const StoredSettings cut{QString::fromUtf16(c.written).remove(u'"'), QString::fromUtf16(c.written).remove(u'"'), 6, 7, 8};
        const std::string lines = "=" + lokvar::EncodeCp932(Q(c.written)) + "\r\n";
        // A new file, a file whose keys are changed in place, and a UTF-16 file.
        const std::string fresh = Rewrite("", values);
        EXPECT_EQ(fresh, "[LOKVAR]\r\n" + kFontKey + lines + kTextKey + lines + kScxKey + "=6\r\n" + kScyKey + "=7\r\n" +
                             kPenKey + "=8\r\n");
        EXPECT_EQ(ParseSettings(fresh), cut);
        const std::string inPlace = Rewrite(Rewrite("", StoredSettings{}), values);
        EXPECT_EQ(inPlace, fresh);
        const std::string utf16 = Rewrite(utf16File, values);
        EXPECT_EQ(utf16, Utf16(Q(u"[LOKVAR]\r\n変換文字列=") + Q(c.written) + Q(u"\r\nフォントファイル名=") + Q(c.written) +
                                   Q(u"\r\nXスケーリング率=6\r\nYスケーリング率=7\r\nペンサイズ=8\r\n"),
                               false));
        EXPECT_EQ(ParseSettings(utf16), cut);
    }
}

// Reading strips blanks around a value and one pair of matching quotes, so a
// value that would lose either is written inside double quotes; every other
// value is written as it stands.
TEST(RewriteSettings, QuotesAValueThatWouldNotReadBack) {
    struct Case {
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        {" font.txt", "\" font.txt\""}, {"font.txt\t", "\"font.txt\t\""}, {" ", "\" \""},
        {"\"x\"", "\"\"x\"\""}, {"'x'", "\"'x'\""}, {"\"\"", "\"\"\"\""}, {"\"a\" \"b\"", "\"\"a\" \"b\"\""},
        {"a b", "a b"}, {"\"x", "\"x"}, {"x'", "x'"}, {"\"", "\""}, {"'x\"", "'x\""}, {"a\"b\"", "a\"b\""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const StoredSettings values{c.value, c.value, 5, 5, 3};
        const std::string line = "=" + std::string(c.written) + "\r\n";
        const std::string fresh = Rewrite("", values);
        EXPECT_EQ(fresh, "[LOKVAR]\r\n" + kFontKey + line + kTextKey + line + kScxKey + "=5\r\n" + kScyKey + "=5\r\n" +
                             kPenKey + "=3\r\n");
        EXPECT_EQ(ParseSettings(fresh), values);
        // In place, between the blanks that were around the old value.
        const std::string old = "[LOKVAR]\r\n" + kTextKey + " = old \r\n";
        const std::string changed = "[LOKVAR]\r\n" + kTextKey + " = " + c.written + " \r\n";
        EXPECT_EQ(Rewrite(old, values).substr(0, changed.size()), changed);
        EXPECT_EQ(ParseSettings(Rewrite(old, values)), values);
        // A UTF-8 file takes the same form.
        const StoredSettings accented{c.value, Q(u"é") + c.value, 5, 5, 3};
        EXPECT_EQ(ParseSettings(Rewrite("", accented)), accented);
    }
}

// A file with a byte-order mark for UTF-16 is read by the same rules and
// written back in its own encoding, every other line as it was.
TEST(RewriteSettings, KeepsAUtf16FileInItsEncoding) {
    const QString other = Q(u"; 設定\r\n[Other]\r\nXスケーリング率=77\r\nk=\U00020BB7 \"q\"\r\n\r\n");
    const QString before = other + Q(u"[lokvar]\r\n  Xスケーリング率 = 0x0A \r\nペンサイズ='7'\r\n変換文字列=漢字\r\n[Tail]\r\na=b");
    const StoredSettings values{Q(u"/home/josé/〜.txt"), Q(u"漢字"), 40, -4, 7};
    const QString after = other + Q(u"[lokvar]\r\n  Xスケーリング率 = 40 \r\nペンサイズ='7'\r\n変換文字列=漢字\r\n"
                                    u"フォントファイル名=/home/josé/〜.txt\r\nYスケーリング率=-4\r\n[Tail]\r\na=b");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        EXPECT_EQ(ParseSettings(Utf16(before, bigEndian)), (StoredSettings{.text = Q(u"漢字"), .scx = 10, .pensize = 7}));
        const std::string saved = Rewrite(Utf16(before, bigEndian), values);
        EXPECT_EQ(saved, Utf16(after, bigEndian));
        EXPECT_EQ(ParseSettings(saved), values);
        EXPECT_EQ(Rewrite(saved, values), saved);
        // Everything outside the section keeps its code units, even those that
        // are no text: a lone surrogate and an odd last byte.
        const std::string odd = Utf16(Q(u"[x]\r\nk=") + QChar(0xD800) + Q(u"\r\n"), bigEndian) + "\x41";
        const std::string oddSaved = Rewrite(odd, values);
        EXPECT_EQ(oddSaved.substr(0, odd.size() - 1), odd.substr(0, odd.size() - 1));
        EXPECT_EQ(oddSaved.back(), '\x41');
        EXPECT_EQ(ParseSettings(oddSaved), values);
    }
}

// The code list of a stored text is made from its stored bytes, so a code
// page 932 file hands them over as they are; a Unicode file holds
// characters, which are encoded as a typed text would be.
TEST(ReadSettings, HandsOverTheStoredBytesOfTheText) {
    const std::string stored = "a\x81" "1\x85\x40\xFDz\x81";
    const lokvar::LoadedSettings sjis = lokvar::ReadSettings("[LOKVAR]\r\n" + kTextKey + "=\"" + stored + "\"\r\n");
    EXPECT_EQ(sjis.textBytes, stored);
    EXPECT_EQ(sjis.values.text, Q(u"a\uFFFD1\uFFFD\uF8F1z\uFFFD"));

    const QString unicode = Q(u"[LOKVAR]\r\n変換文字列=é漢\uFFFD\r\n");
    for (const std::string& file : {"\xEF\xBB\xBF" + unicode.toStdString(), Utf16(unicode, false)}) {
        const lokvar::LoadedSettings loaded = lokvar::ReadSettings(file);
        EXPECT_EQ(loaded.values.text, Q(u"é漢\uFFFD"));
        EXPECT_EQ(loaded.textBytes, "?" + std::string("\x8A\xBF") + "?");
    }
    EXPECT_EQ(lokvar::ReadSettings("[LOKVAR]\r\n").textBytes, "");
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
};

TEST_F(SettingsFile, SavesAndLoadsThroughTheDisk) {
    const QString ini = path("lokvar.ini");
    EXPECT_EQ(lokvar::LoadSettingsFile(ini).values, StoredSettings{});  // no file yet

    ASSERT_EQ(SaveError(ini, kSample), "");
    EXPECT_EQ(lokvar::LoadSettingsFile(ini).values, kSample);
    EXPECT_EQ(ReadAll(ini), Rewrite("", kSample));
    EXPECT_EQ(entries(), QStringList{"lokvar.ini"});  // no temporary file left

    // Permissions survive the replacement, and a link stays a link to the
    // file that gets the new content.
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(ini, path("link.ini")));
    const StoredSettings other{"f", "t", 1, 2, 3};
    ASSERT_EQ(SaveError(path("link.ini"), other), "");
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(lokvar::LoadSettingsFile(ini).values, other);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsFile, UnreadableFileLoadsAsDefaults) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    WriteAll(path("plain"), "x");
    for (const QString& ini : {path("folder.ini"), path("plain/lokvar.ini"), path("missing/lokvar.ini")}) {
        EXPECT_EQ(lokvar::LoadSettingsFile(ini).values, StoredSettings{}) << ini.toStdString();
    }
}

// These hold for root as well.
TEST_F(SettingsFile, FailedWriteRaisesTheMessageWithThePath) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    WriteAll(path("plain"), "x");
    for (const QString& ini : {path("folder.ini"), path("plain/lokvar.ini"), path("missing/lokvar.ini")}) {
        EXPECT_EQ(SaveError(ini, kSample), Message(ini));
    }
    EXPECT_EQ(ReadAll(path("plain")), "x");
    EXPECT_EQ(entries(), (QStringList{"folder.ini", "plain"}));
}

TEST_F(SettingsFile, ReadOnlyFileOrFolderFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    const QString ini = path("lokvar.ini");
    const std::string old = Rewrite("", StoredSettings{});
    WriteAll(ini, old);
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0444), 0);
    EXPECT_EQ(SaveError(ini, kSample), Message(ini));
    EXPECT_EQ(ReadAll(ini), old);

    const QString folder = path("locked");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QString inLocked = folder + "/lokvar.ini";
    EXPECT_EQ(SaveError(inLocked, kSample), Message(inLocked));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(entries(), (QStringList{"locked", "lokvar.ini"}));
}

// Switching to UTF-8 would turn bytes that are no code page 932 text into
// U+FFFD, so the save fails instead; a value code page 932 holds is saved
// as usual, the bytes around it kept.
TEST_F(SettingsFile, RefusesUtf8WhenAnotherLineIsNoText) {
    const QString ini = path("lokvar.ini");
    const std::string file = "[Other]\r\nk=a\x81\r\n[LOKVAR]\r\n" + kTextKey + "=x\r\n";
    WriteAll(ini, file);
    EXPECT_EQ(SaveError(ini, StoredSettings{.text = Q(u"é")}), Message(ini));
    EXPECT_EQ(ReadAll(ini), file);
    EXPECT_EQ(SaveError(ini, StoredSettings{.text = Q(u"漢字")}), "");
    EXPECT_EQ(ReadAll(ini), "[Other]\r\nk=a\x81\r\n[LOKVAR]\r\n" + kTextKey + "=" + kKanji + "\r\n" + kFontKey + "=\r\n" +
                                kScxKey + "=5\r\n" + kScyKey + "=5\r\n" + kPenKey + "=3\r\n");
    EXPECT_EQ(entries(), QStringList{"lokvar.ini"});
}

// A save killed at any moment leaves the old file or the new one, whole,
// and at most one temporary file, which the next save removes.
TEST_F(SettingsFile, KilledSavesLeaveAtMostOneTemporaryFile) {
    const QString ini = path("lokvar.ini");
    // Another section that every save writes again: more moments to be
    // killed in.
    std::string other = "[Other]\r\n";
    for (int i = 0; i < 1000; ++i) other += "key" + std::to_string(i) + "=" + kKanji + kStroke + "\r\n";
    WriteAll(ini, other);
    StoredSettings big = kSample;
    big.text = QString(1000, QChar(u'漢'));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(SaveError(ini, big), "");
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random(12345);
    std::uniform_int_distribution<long> delay(0, 2 * saveTime.count() + 1000);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                try {
                    lokvar::SaveSettingsFile(ini, i % 2 == 0 ? kSample : big);
                } catch (...) {
                    ::_exit(1);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "a save failed";
        const StoredSettings now = lokvar::LoadSettingsFile(ini).values;
        ASSERT_TRUE(now == kSample || now == big) << "round " << round;
        ASSERT_EQ(ReadAll(ini).substr(0, other.size()), other);
        ASSERT_LE(entries().size(), 2) << entries().join(' ').toStdString();
    }

    // The temporary file of a save killed while writing.
    WriteAll(path(".lokvar.ini.tmp"), "[LOKVAR]\r\n" + kTextKey + "=half");
    ASSERT_EQ(SaveError(ini, kSample), "");
    EXPECT_EQ(entries(), QStringList{"lokvar.ini"});
    EXPECT_EQ(lokvar::LoadSettingsFile(ini).values, kSample);
}

// A folder by the temporary file's name is nothing a save cut short leaves,
// so it stays; where the file system has unnamed files, a save needs that
// name only for a moment and takes another.
TEST_F(SettingsFile, FolderByTheTemporaryNameStays) {
    const QString ini = path("lokvar.ini");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(".lokvar.ini.tmp"));
    const int unnamed = ::open(QFile::encodeName(dir_.path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) ::close(unnamed);
    // A new file, then one replaced.
    for (const StoredSettings& values : {kSample, StoredSettings{}}) {
        EXPECT_EQ(SaveError(ini, values), unnamed >= 0 ? "" : Message(ini));
        if (unnamed >= 0) {
            EXPECT_EQ(lokvar::LoadSettingsFile(ini).values, values);
        }
    }
    EXPECT_TRUE(QFileInfo(path(".lokvar.ini.tmp")).isDir());
    EXPECT_EQ(entries(), unnamed >= 0 ? QStringList({".lokvar.ini.tmp", "lokvar.ini"}) : QStringList{".lokvar.ini.tmp"});
}

// A write cut short, here by the file size limit as by a full disk, leaves
// the old file as it was.
TEST_F(SettingsFile, WriteCutShortKeepsTheOldFile) {
    const QString ini = path("lokvar.ini");
    const std::string old = Rewrite("", StoredSettings{});
    WriteAll(ini, old);

    StoredSettings big = kSample;
    big.text = QString(4000, 'a');
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 512;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = SaveError(ini, big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, Message(ini));
    EXPECT_EQ(ReadAll(ini), old);
    EXPECT_EQ(entries(), QStringList{"lokvar.ini"});
}

}  // namespace
