#include "fontfile.h"
#include "internal/fontreads.h"
#include "testutil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace {

using lokvar::FontError;
using lokvar::FontPassReader;
using lokvar::LoadGlyph;
using lokvar::test::TempFolder;

TEST(LoadGlyph, FollowsTheLineRules) {
    struct Case {
        const char* what;
        std::string font;
        lokvar::Code code;
        std::string glyph;
    };
    const std::string longStrokes(300, '@');
    const Case cases[] = {
        {"CR LF lines and a comment", "*comment 0041\r\n0041 !\xA5_\r\n3021 AB\r\n", 0x3021, "AB"},
        {"first record of a code wins", "0041 one\r\n0041 two\r\n", 0x0041, "one"},
        {"code compared byte for byte", "3a21 lower\r\n", 0x3A21, ""},
        {"empty line ends the usable part", "0041 a\r\n\r\n0042 b\r\n", 0x0042, ""},
        {"empty first line", "\r\n0041 a\r\n", 0x0041, ""},
        {"a line of blanks is no empty line", "0041 a\r\n   \r\n0042 b\r\n", 0x0042, "b"},
        {"LF alone is an ordinary byte", "0041 a\n0042 b\n", 0x0041, "a\n0042 b\n"},
        {"LF-only lines hide later records", "0041 a\n0042 b\n", 0x0042, ""},
        {"bare LF after CR LF spoils that record only", "0041 a\r\n\n0042 b\r\n0043 c\r\n", 0x0042, ""},
        {"... but the scan goes on", "0041 a\r\n\n0042 b\r\n0043 c\r\n", 0x0043, "c"},
        {"CR-only lines", "0041 a\r0042 b\r0043 c", 0x0042, "b"},
        {"last line without a line end", "0041 a\r\n0042 last", 0x0042, "last"},
        {"code only", "0041\r\n", 0x0041, ""},
        {"code and separator only", "0041 \r\n", 0x0041, ""},
        {"separator is never looked at", "0041@xyz\r\n", 0x0041, "xyz"},
        {"short lines never match", "004\r\n0041 x\r\n", 0x0041, "x"},
        {"^Z ends the record's data", "0041 ab\x1A" "cd\r\n", 0x0041, "ab"},
        {"nothing after ^Z is read", "0041 ab\x1A" "cd\r\n0042 e\r\n", 0x0042, ""},
        {"^Z at a line start", "0041 a\r\n\x1A" "0042 b\r\n", 0x0042, ""},
        {"long lines are read whole", "0041 " + longStrokes + "\r\n0042 b\r\n", 0x0041, longStrokes},
        {"a long line passed ends at its own CR",
         "0046 f\r\n0045 " + longStrokes.substr(0, 150) + "\r\n0043 c\r\n0044 " + longStrokes.substr(0, 40) + "\r\n", 0x0043, "c"},
        {"empty file", "", 0x0041, ""},
        {"NUL bytes are ordinary", std::string("0041 a\0b\r\n", 10), 0x0041, std::string("a\0b", 3)},
        {"the LF of a passed record", "0043 c\r\n0042 b\r\n", 0x0042, "b"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("font.txt", c.font);
        // Reads of a few bytes end anywhere in a line: in a code, between a
        // CR and its LF, right before a ^Z.
        for (std::size_t readSize = 0; readSize < 10; ++readSize) {
            EXPECT_EQ(lokvar::internal::LoadGlyphInReadsOf(readSize, path, c.code), c.glyph)
                << c.what << ", reads of " << readSize;
            // The single-read lookup of a pass must find the same.
            const lokvar::Code codes[] = {0x0041, 0x0042, c.code};
            const auto reader = lokvar::internal::PassReaderInReadsOf(readSize, path, codes);
            EXPECT_EQ(reader->Find(c.code), c.glyph) << c.what << " (pass reader), reads of " << readSize;
        }
    }
}

TEST(LoadGlyph, ReportsFilesThatCannotBeRead) {
    TempFolder dir;
    dir.write("font.txt", "0041 a\r\n");
    // The window's text, and the system's reason in English for the
    // command line, which the window's text may put otherwise.
    struct Case {
        std::string path;
        const char* message;
        const char* reason;
    };
    const Case cases[] = {
        {dir.path("missing.txt"), "ファイルが見つかりません", "No such file or directory"},
        {dir.path("no-folder/font.txt"), "不正なファイル名です", "No such file or directory"},
        {dir.path("font.txt/font.txt"), "不正なファイル名です", "Not a directory"},  // a file used as a folder
        {dir.path(""), "ファイルへのアクセスが拒否されました", "Is a directory"},  // the folder itself
        {"", "フォントファイル名が指定されていません", "the file name is empty"},
        {std::string("font\0.txt", 9), "不正なファイル名です", "Invalid argument"},
    };
    for (const Case& c : cases) {
        for (const lokvar::FontReadOptions& options : {lokvar::kWindowFontRead, lokvar::kStreamFontRead}) {
            try {
                LoadGlyph(c.path, 0x0041, options);
                ADD_FAILURE() << "no error for " << c.path;
            } catch (const FontError& e) {
                EXPECT_STREQ(e.what(), c.message) << c.path;
                EXPECT_EQ(e.reason(), c.reason) << c.path;
            }
        }
    }
}

TEST(LoadGlyph, ReportsAccessDeniedAndTooManyOpenFiles) {
    TempFolder dir;
    const std::string path = dir.write("font.txt", "0041 a\r\n");
    if (geteuid() != 0) {
        chmod(path.c_str(), 0);
        EXPECT_THROW(
            {
                try {
                    LoadGlyph(path, 0x41);
                } catch (const FontError& e) {
                    EXPECT_STREQ(e.what(), "ファイルへのアクセスが拒否されました");
                    throw;
                }
            },
            FontError);
        chmod(path.c_str(), 0644);
    }
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    std::vector<int> held;
    rlimit tight = saved;
    tight.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &tight);
    for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);
    // Nothing but the lookup may run while no descriptor is free: the
    // sanitizers' runtime needs them to inspect the error object.
    std::exception_ptr error;
    try {
        LoadGlyph(path, 0x41);
    } catch (...) {
        error = std::current_exception();
    }
    for (int fd : held) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const FontError& e) {
        EXPECT_STREQ(e.what(), "オープンしたファイルが多すぎます");
        EXPECT_EQ(e.reason(), "Too many open files");
    }
}

// Random fonts and texts: the one-read lookup of a pass gives, code by code,
// what reading the file anew for each character gives. Lines of 64 to 128
// and of 128 to 192 bytes make a skip look past the next word of line
// ends; their strokes spell a wanted code at every fourth byte, so a skip
// that stops inside them finds a record that is not there.
TEST(FontPassReader, MatchesRescanningForEveryCharacter) {
    std::mt19937 rng(99);
    std::string spelled;
    for (int i = 0; i < 40; ++i) spelled += "0041";
    const std::string longer = "0045 " + spelled.substr(0, 100), longest = "0042 " + spelled;
    const char* pieces[] = {"0041 a", "0042 b", "0041 again", "3021 kanji", "*0042 comment", "0043",
                            "00", "0042\x1A" "z", "\n0043 c", "   ", "0044 d", longer.c_str(), longest.c_str()};
    const char* ends[] = {"\r\n", "\r", "\n", "\r\n\r\n"};
    TempFolder dir;
    for (int round = 0; round < 500; ++round) {
        std::string font;
        const int lines = static_cast<int>(rng() % 8);
        for (int i = 0; i < lines; ++i) {
            font += pieces[rng() % std::size(pieces)];
            font += ends[rng() % std::size(ends)];
        }
        const std::string path = dir.write("font.txt", font);
        std::vector<lokvar::Code> codes;
        const lokvar::Code alphabet[] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x3021, 0};
        for (int i = static_cast<int>(rng() % 6); i > 0; --i) codes.push_back(alphabet[rng() % std::size(alphabet)]);
        const std::size_t readSize = round % 2 == 0 ? 0 : rng() % 9 + 1;
        const auto reader = lokvar::internal::PassReaderInReadsOf(readSize, path, codes);
        for (lokvar::Code c : codes) ASSERT_EQ(reader->Find(c), LoadGlyph(path, c)) << font << readSize;
    }
}

// Each instruction set marks a read's line ends in its own code; every one
// this machine can run must mark what a byte-by-byte look finds, whatever
// lies past the read's end (here CRs and ^Zs, which must not count).
TEST(LineEnds, EveryWayThisMachineRunsMarksAsAPlainLookDoes) {
    using lokvar::internal::LineEndMarking;
    std::mt19937 rng(5);
    const char bytes[] = {'\r', '\r', '\n', '\x1A', 'A', '0', ' '};
    int ways = 0;
    for (const LineEndMarking way : {LineEndMarking::kPortable, LineEndMarking::kAvx2, LineEndMarking::kAvx512}) {
        if (!lokvar::internal::CanMarkLineEnds(way)) continue;
        ++ways;
        for (int round = 0; round < 3000; ++round) {
            const std::size_t n = round < 300 ? static_cast<std::size_t>(round) : rng() % 2000;
            const bool withSub = round % 3 == 0;
            std::string data(n + 64, '\r');
            for (std::size_t i = n; i < n + 64; i += 2) data[i] = '\x1A';
            for (std::size_t i = 0; i < n; ++i) {
                const char b = bytes[rng() % std::size(bytes)];
                data[i] = b == '\x1A' && !withSub ? 'A' : b;
            }
            std::vector<std::uint64_t> ends((n + 63) / 64, 0x5A5A5A5A5A5A5A5A);
            const bool sub = lokvar::internal::MarkLineEndsBy(way, data.data(), n, ends.data());
            std::vector<std::uint64_t> expected((n + 63) / 64, 0);
            bool expectedSub = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (data[i] == '\r') expected[i / 64] |= std::uint64_t{1} << (i % 64);
                expectedSub = expectedSub || data[i] == '\x1A';
            }
            ASSERT_EQ(ends, expected) << "way " << static_cast<int>(way) << ", " << n << " bytes";
            ASSERT_EQ(sub, expectedSub) << "way " << static_cast<int>(way) << ", " << n << " bytes";
        }
    }
    EXPECT_GE(ways, 1);
}

TEST(FontPassReader, OpensNothingUntilTheFirstLookup) {
    const lokvar::Code codes[] = {0x41};
    FontPassReader reader("/nonexistent/font.txt", codes);  // no error yet
    EXPECT_THROW(reader.Find(0x41), FontError);
    EXPECT_THROW(reader.Find(0x41), FontError);  // and it stays failed
}

}  // namespace

namespace {

// From a file and from the same bytes in memory alike.
TEST(ReadFontRecords, ListsWhatTheLookupCanSeeInFileOrder) {
    TempFolder dir;
    const std::vector<std::pair<std::string, std::string>> expected{
        {"0042", "b"}, {"3a21", "lower"}, {"00", ""}, {"0041", ""}, {"0042", "again"}};
    const auto pairs = [](const std::vector<lokvar::FontRecord>& records) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& r : records) got.emplace_back(r.code, r.strokes);
        return got;
    };
    for (const std::string ending : {"\r\n\r\n0043 hidden\r\n", "\r\n\x1A\r\n0043 hidden\r\n", "\r\n", ""}) {
        const std::string bytes = "*comment\r\n0042 b\r\n3a21 lower\r00\r\n0041\r\n0042 again" + ending;
        const std::string path = dir.write("font.txt", bytes);
        EXPECT_EQ(pairs(lokvar::ReadFontRecords(path)), expected) << testing::PrintToString(ending);
        EXPECT_EQ(pairs(lokvar::FontRecordsIn(bytes)), expected) << testing::PrintToString(ending);
    }
    EXPECT_THROW(lokvar::ReadFontRecords(dir.path("none.txt")), FontError);
}

// What an editor keeps of a file it did not change: every line as it
// stands, with its own line end, and whatever follows the data.
TEST(SplitFontText, GivesBackEveryByteWhereTheLookupSeesIt) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;  // "*" comments, else code|strokes, then the line end
        std::string rest;
    };
    const Case cases[] = {
        {"*c\r\n0041 a\r\n", {"*c|\r\n", "0041|a|\r\n"}, ""},
        {"0041 a\r0042 b\r", {"0041|a|\r", "0042|b|\r"}, ""},
        {"0041 a\nb\r\n\r\n0042 hidden\r\n", {"0041|a\nb|\r\n"}, "\r\n0042 hidden\r\n"},
        {"0041 a\x1A\r\nafter", {"0041|a|"}, "\x1A\r\nafter"},
        {"00\r\n0041\r\n00412\r\n0041 ", {"00||\r\n", "0041||\r\n", "0041||\r\n", "0041||"}, ""},
        {"\r\n0041 a", {}, "\r\n0041 a"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        const lokvar::FontText text = lokvar::SplitFontText(c.bytes);
        std::vector<std::string> lines;
        std::string again;
        for (const lokvar::FontLine& line : text.lines) {
            lines.push_back(line.comment ? "*" + std::string(line.strokes) + "|" + std::string(line.end)
                                         : std::string(line.code) + "|" + std::string(line.strokes) + "|" +
                                               std::string(line.end));
            again += std::string(line.text) + std::string(line.end);
        }
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(text.rest, c.rest) << testing::PrintToString(c.bytes);
        EXPECT_EQ(again + std::string(text.rest), c.bytes);
    }
}

}  // namespace

namespace {

// A 100 MB line is read through, whether it is skipped or collected.
TEST(FontPassReader, ReadsThroughHugeLines) {
    TempFolder dir;
    std::string font = "0042 ";
    font.append(100u << 20, ' ');
    font += "\r\n0041 !\xA5_\r\n";
    const std::string path = dir.write("font.txt", font);
    const lokvar::Code onlyA[] = {0x41};
    FontPassReader skipping(path, onlyA);
    EXPECT_EQ(skipping.Find(0x41), "!\xA5_");
    const lokvar::Code both[] = {0x42, 0x41};
    FontPassReader collecting(path, both);
    EXPECT_EQ(collecting.Find(0x42).size(), 100u << 20);
    EXPECT_EQ(collecting.Find(0x41), "!\xA5_");
}

}  // namespace

namespace {

// Writes its pieces into a named pipe one after another, pausing before
// each, as a slow program would. It opens the pipe only once a reader has
// it open, so that nothing it writes is lost, and gives up when the test
// is over without a reader having come; a reader that leaves early costs
// it nothing but an EPIPE.
class SlowWriter {
public:
    SlowWriter(const std::string& path, std::vector<std::string> pieces)
        : thread_([this, path, pieces = std::move(pieces)] {
              int fd;
              while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
                  if (errno != ENXIO || done_) return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
              lokvar::test::WriteSlowly(fd, pieces, std::chrono::milliseconds(30));
          }) {}
    ~SlowWriter() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

// The four ways into a font file, each with its own slow writer behind a
// pipe: they must agree on what they get or on the error they raise.
struct Reading {
    const char* name;
    std::function<std::string(const std::string& path, const lokvar::FontReadOptions&)> read;
};

std::string RecordsText(const std::vector<lokvar::FontRecord>& records) {
    std::string text;
    for (const lokvar::FontRecord& r : records) text += r.code + "=" + r.strokes + ";";
    return text;
}

const Reading kReadings[] = {
    {"LoadGlyph", [](const std::string& path, const lokvar::FontReadOptions& o) { return LoadGlyph(path, 0x42, o); }},
    {"FontPassReader",
     [](const std::string& path, const lokvar::FontReadOptions& o) {
         const lokvar::Code codes[] = {0x41, 0x42};
         FontPassReader reader(path, codes, o);
         const std::string b(reader.Find(0x42));
         return b + "/" + std::string(reader.Find(0x41));
     }},
    {"ReadFontRecords",
     [](const std::string& path, const lokvar::FontReadOptions& o) {
         return RecordsText(lokvar::ReadFontRecords(path, o));
     }},
    {"ReadFontBytes",
     [](const std::string& path, const lokvar::FontReadOptions& o) { return lokvar::ReadFontBytes(path, o); }},
};

std::string ErrorOf(const std::function<std::string()>& read) {
    try {
        return "no error: " + read();
    } catch (const FontError& e) {
        return e.what();
    }
}

TEST(FontReadOptions, TheWindowRefusesWhatIsNotARegularFile) {
    TempFolder dir;
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string font = dir.write("font.txt", "0041 a\r\n0042 b\r\n");
    ASSERT_EQ(symlink(fifo.c_str(), dir.path("to-pipe").c_str()), 0);
    ASSERT_EQ(symlink(font.c_str(), dir.path("to-font").c_str()), 0);
    for (const Reading& reading : kReadings) {
        for (const std::string& path : {fifo, dir.path("to-pipe")}) {
            SlowWriter writer(path, {"0041 a\r\n", "0042 b\r\n"});
            EXPECT_EQ(ErrorOf([&] { return reading.read(path, lokvar::kWindowFontRead); }), "通常のファイルではありません")
                << reading.name << " " << path;
        }
        // Nothing writes to the pipe: the refusal must not wait for a writer.
        EXPECT_EQ(ErrorOf([&] { return reading.read(fifo, lokvar::kWindowFontRead); }), "通常のファイルではありません")
            << reading.name;
        EXPECT_EQ(ErrorOf([&] { return reading.read("/dev/zero", lokvar::kWindowFontRead); }),
                  "通常のファイルではありません")
            << reading.name;
        EXPECT_NE(ErrorOf([&] { return reading.read(dir.path("to-font"), lokvar::kWindowFontRead); }).find("b"),
                  std::string::npos)
            << reading.name;
    }
}

TEST(FontReadOptions, AStreamReadWaitsForAPipesData) {
    TempFolder dir;
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string expected[] = {"b", "b/a1", "0041=a1;0042=b;", "0041 a1\r\n0042 b\r\n"};
    for (std::size_t i = 0; i < std::size(kReadings); ++i) {
        // A record split across writes, a CR and its LF split apart.
        SlowWriter writer(fifo, {"004", "1 a", "1\r", "\n0042 b\r\n"});
        EXPECT_EQ(ErrorOf([&] { return kReadings[i].read(fifo, lokvar::kStreamFontRead); }), "no error: " + expected[i])
            << kReadings[i].name;
    }
}

TEST(FontReadOptions, AStreamReadStopsAtTheSizeLimit) {
    TempFolder dir;
    const std::string font = dir.write("font.txt", "0041 a\r\n0042 b\r\n");  // 16 bytes
    const std::string tooLarge = "ファイルが大きすぎます (";
    struct Case {
        std::string path;
        std::uint64_t limit;
        std::string expected[std::size(kReadings)];
    };
    const std::string at14 = tooLarge + "14 バイトまで)", at0 = tooLarge + "0 バイトまで)", at1mb = tooLarge + "1 MB まで)";
    const Case cases[] = {
        {font, 16, {"no error: b", "no error: b/a", "no error: 0041=a;0042=b;", "no error: 0041 a\r\n0042 b\r\n"}},
        // What follows the last CR lies beyond the limit: only the record list and the bytes need it.
        {font, 15, {"no error: b", "no error: b/a", tooLarge + "15 バイトまで)", tooLarge + "15 バイトまで)"}},
        {font, 14, {at14, at14, at14, at14}},
        {font, 0, {at0, at0, at0, at0}},
        {"/dev/zero", 1 << 20, {at1mb, at1mb, at1mb, at1mb}},
    };
    for (const Case& c : cases) {
        const lokvar::FontReadOptions options{false, c.limit};
        for (std::size_t i = 0; i < std::size(kReadings); ++i) {
            EXPECT_EQ(ErrorOf([&] { return kReadings[i].read(c.path, options); }), c.expected[i])
                << kReadings[i].name << " " << c.path << " limit " << c.limit;
        }
    }
    // The same in English for the command line.
    const auto reasonOf = [](const std::string& path, const lokvar::FontReadOptions& options) {
        try {
            lokvar::ReadFontRecords(path, options);
        } catch (const FontError& e) {
            return e.reason();
        }
        return std::string("no error");
    };
    EXPECT_EQ(reasonOf(font, {false, 14}), "larger than 14 bytes");
    EXPECT_EQ(reasonOf("/dev/zero", {false, 1 << 20}), "larger than 1 MB");
    EXPECT_EQ(reasonOf("/dev/zero", lokvar::kWindowFontRead), "not a regular file");
    // Found before the limit: no need to read on.
    EXPECT_EQ(LoadGlyph(font, 0x41, {false, 8}), "a");
    EXPECT_EQ(lokvar::kStreamFontRead.sizeLimit, 256u << 20);
}

// An editor writes the file back whole: nothing after the data may be lost,
// and a file it cannot have is reported as the lookup reports it.
TEST(ReadFontBytes, GivesEveryByteAndFailsAsTheLookupDoes) {
    TempFolder dir;
    for (const std::string ending : {"\r\n\r\n0043 hidden\r\n", "\r\n\x1A\r\n0043", "\r\n", ""}) {
        const std::string bytes = "*comment\r\n0042 b\r\n0041 a" + ending;
        EXPECT_EQ(lokvar::ReadFontBytes(dir.write("font.txt", bytes)), bytes) << testing::PrintToString(ending);
    }
    EXPECT_EQ(lokvar::ReadFontBytes(dir.write("empty.txt", "")), "");
    for (const std::string& path :
         {dir.path("missing.txt"), dir.path("no-folder/font.txt"), dir.path(""), std::string()}) {
        EXPECT_EQ(ErrorOf([&] { return lokvar::ReadFontBytes(path); }),
                  ErrorOf([&] { return RecordsText(lokvar::ReadFontRecords(path)); }))
            << path;
    }
}

}  // namespace
