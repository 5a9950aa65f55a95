#include "fontconv.h"

#include "cp932.h"

#include <QString>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace lokvar::fontconv {
namespace {

[[noreturn]] void FailWith(int err) { throw InputError(std::strerror(err)); }

[[noreturn]] void TooBig() {
    throw InputError("larger than " + std::to_string(kMaxInputBytes >> 20) +
                     " MB, which no font of these formats needs");
}

}  // namespace

std::string ReadInputFile(const std::string& path) {
    if (path.empty()) throw InputError("no file name given");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file) FailWith(errno);
    struct stat st {};
    if (fstat(fileno(file.get()), &st) != 0) FailWith(errno);
    if (S_ISDIR(st.st_mode)) throw InputError("a folder, not a file");
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxInputBytes) TooBig();
    // A pipe has no size to look at first, so the limit holds while reading.
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        if (bytes.size() > kMaxInputBytes) TooBig();
        if (n < sizeof buffer) {
            if (std::ferror(file.get())) FailWith(errno);
            break;
        }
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
    // From the bytes already read: a pipe cannot be read a second time.
    for (FontRecord& record : FontRecordsIn(bytes)) {
        const bool isCode = record.code.size() == 4 && std::all_of(record.code.begin(), record.code.end(), [](char c) {
                                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                            });
        if (!isCode || !font.strokes.emplace(std::stoi(record.code, nullptr, 16), std::move(record.strokes)).second) {
            ++font.unreachable;
        }
    }
    return font;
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
