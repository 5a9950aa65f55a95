#include "fontconv.h"

#include "cp932.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace lokvar::fontconv {
namespace {

class FileHandle {
public:
    explicit FileHandle(int fd)
        : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void FailWith(int err) { throw InputError(std::strerror(err)); }

[[noreturn]] void TooBig() {
    throw InputError("larger than " + std::to_string(kMaxInputBytes >> 20) +
                     " MB, which no font of these formats needs");
}

// The core's messages are the window's; this tool speaks English.
std::string InEnglish(const FontError& e) {
    const std::string what = e.what();
    static const std::map<std::string, std::string> kMessages = {
        {"ファイルが見つかりません", "no such file"},
        {"不正なファイル名です", "no such folder, or a bad file name"},
        {"オープンしたファイルが多すぎます", "too many open files"},
        {"ファイルへのアクセスが拒否されました", "access denied"},
        {"フォントファイル名が指定されていません", "no file name given"},
    };
    if (const auto it = kMessages.find(what); it != kMessages.end()) return it->second;
    if (what.starts_with("I/O エラー")) return "I/O error" + what.substr(what.find(' '));
    return what;
}

}  // namespace

std::string ReadInputFile(const std::string& path) {
    if (path.empty()) throw InputError("no file name given");
    const FileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) FailWith(errno);
    struct stat st {};
    if (fstat(file.get(), &st) != 0) FailWith(errno);
    if (S_ISDIR(st.st_mode)) throw InputError("a folder, not a file");
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxInputBytes) TooBig();
    // A pipe has no size to look at first, so the limit holds while reading.
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailWith(errno);
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxInputBytes) TooBig();
    }
    return bytes;
}

StrokeFont ReadStrokeFont(const std::string& path) {
    const std::string bytes = ReadInputFile(path);
    StrokeFont font;
    // The comment lines before the first record. As for the lookup, a line
    // ends at CR, and an LF right after it belongs to the line end.
    for (std::size_t pos = 0; pos < bytes.size() && bytes[pos] == '*';) {
        auto end = bytes.find('\r', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line = std::string_view(bytes).substr(pos + 1, end - pos - 1);
        if (line.starts_with(' ')) line.remove_prefix(1);
        font.header.push_back(DecodeCp932(line).toStdString());
        pos = end + 1;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    std::vector<FontRecord> records;
    try {
        records = ReadFontRecords(path);
    } catch (const FontError& e) {
        throw InputError(InEnglish(e));
    }
    for (FontRecord& record : records) {
        const bool isCode = record.code.size() == 4 && std::all_of(record.code.begin(), record.code.end(), [](char c) {
                                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                            });
        if (!isCode || !font.strokes.emplace(std::stoi(record.code, nullptr, 16), std::move(record.strokes)).second) {
            ++font.unreachable;
        }
    }
    return font;
}

std::vector<GridStroke> PolylinesOf(std::string_view strokes) {
    std::vector<GridStroke> lines;
    GridPoint pen{0, 0};
    bool fresh = true;
    InterpretStrokes(
        strokes,
        [&](int x, int y) {
            pen = {x, y};
            fresh = true;
        },
        [&](int x, int y) {
            if (fresh) lines.push_back({pen});
            fresh = false;
            pen = {x, y};
            lines.back().push_back(pen);
        });
    return lines;
}

std::string WriteStrokeFont(const std::vector<std::string>& header,
                            const std::map<Code, std::vector<GridStroke>>& glyphs) {
    std::string out;
    for (const std::string& note : header) {
        // A line break would end the comment line early, a ^Z the whole
        // font; the other controls have no business there either.
        QString line = QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
        for (QChar& c : line) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
        }
        out += line.isEmpty() ? "*" : "* " + EncodeCp932(line);
        out += "\r\n";
    }
    for (const auto& [code, strokes] : glyphs) {
        out += FormatCode(code) + " " + EncodeStrokes(strokes, WidthClass(code)) + "\r\n";
    }
    return out;
}

}  // namespace lokvar::fontconv
