#include "render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace lokvar {
namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr char kEOF = 0x1A;  // ^Z: nothing from it on is data

bool FolderOf(const std::string& path, struct stat* st) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return stat(folder.c_str(), st) == 0 && S_ISDIR(st->st_mode);
}

FontError ErrorFor(int err, const std::string& path) {
    struct stat st {};
    switch (err) {
        case ENOENT:
            // The messages tell a missing file from a missing folder.
            return FontError(FolderOf(path, &st) ? "ファイルが見つかりません" : "不正なファイル名です");
        case ENOTDIR:
        case ENAMETOOLONG:
            return FontError("不正なファイル名です");
        case EMFILE:
        case ENFILE:
            return FontError("オープンしたファイルが多すぎます");
        case EACCES:
        case EPERM:
        case EISDIR:
            return FontError("ファイルへのアクセスが拒否されました");
        default:
            return FontError("I/O エラー (" + std::to_string(err) + ")");
    }
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<Code> ParseCode(const char* head) {
    Code code = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = head[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;  // codes compare byte for byte: "3a21" is no "3A21"
        }
        code = static_cast<Code>(code << 4 | digit);
    }
    return code;
}

}  // namespace

// Reads a font file line by line from its first byte. A line ends at CR (an
// LF right after it belongs to the line end; a bare LF is an ordinary byte);
// ^Z or the end of the file ends the data, and the first empty line ends the
// usable part.
struct FontPassReader::Scanner {
    explicit Scanner(const std::string& path)
        : path_(path), file_(path.empty() || path.find('\0') != std::string::npos
                                 ? -1
                                 : open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (path.empty()) throw FontError("フォントファイル名が指定されていません");
        if (path.find('\0') != std::string::npos) throw FontError("不正なファイル名です");
        if (file_.get() < 0) throw ErrorFor(errno, path_);
    }

    // Reads one line. `sinkFor(code)` names the string that collects a record's
    // stroke data, or nullptr to skip the record; the code of the record that
    // was collected is returned in `collected`. False when the data has ended.
    template <class SinkFor>
    bool NextLine(SinkFor&& sinkFor, std::optional<Code>* collected) {
        *collected = std::nullopt;
        if (ended_) return false;
        int c = Peek();
        if (c < 0 || c == kCR || c == kEOF) {
            ended_ = true;
            return false;
        }
        // Bytes 1-4 are the code, byte 5 a separator nobody looks at.
        char head[5];
        int n = 0;
        while (n < 5 && (c = Peek()) >= 0 && c != kCR && c != kEOF) {
            head[n++] = static_cast<char>(c);
            ++pos_;
        }
        std::string* sink = nullptr;
        std::optional<Code> code;
        if (n >= 4 && head[0] != '*') code = ParseCode(head);
        if (code) sink = sinkFor(*code);
        if (n == 5) TakeRestOfLine(sink);
        if (Peek() == kCR) {
            ++pos_;
            if (Peek() == kLF) ++pos_;
        } else {
            ended_ = true;
        }
        if (sink) *collected = code;
        return true;
    }

private:
    int Peek() {
        if (pos_ == len_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }

    bool Fill() {
        if (eof_) return false;
        ssize_t n;
        do {
            n = read(file_.get(), buffer_.get(), kBufferSize);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw ErrorFor(errno, path_);
        if (n == 0) {
            eof_ = true;
            return false;
        }
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        return true;
    }

    void TakeRestOfLine(std::string* out) {
        for (;;) {
            if (pos_ == len_ && !Fill()) return;
            const char* begin = buffer_.get() + pos_;
            const std::size_t avail = len_ - pos_;
            const void* cr = std::memchr(begin, kCR, avail);
            const std::size_t upToCr = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : avail;
            const void* sub = std::memchr(begin, kEOF, upToCr);
            const std::size_t take = sub ? static_cast<std::size_t>(static_cast<const char*>(sub) - begin) : upToCr;
            if (out) out->append(begin, take);
            pos_ += take;
            if (take < avail) return;
        }
    }

    static constexpr std::size_t kBufferSize = 64 * 1024;
    std::string path_;
    FileHandle file_;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kBufferSize);
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool eof_ = false;
    bool ended_ = false;
};

std::string LoadGlyph(const std::string& path, Code code) {
    FontPassReader::Scanner scanner(path);
    std::string glyphdata;
    std::optional<Code> collected;
    const auto sinkFor = [&](Code c) { return c == code ? &glyphdata : nullptr; };
    while (scanner.NextLine(sinkFor, &collected) && !collected) {
    }
    return glyphdata;
}

std::string_view RescanGlyphSource::Find(Code code) {
    last_ = LoadGlyph(path_, code);
    return last_;
}

FontPassReader::FontPassReader(std::string path, std::span<const Code> codes) : path_(std::move(path)) {
    for (Code c : codes) slots_.try_emplace(c);
    missing_ = slots_.size();
}

FontPassReader::~FontPassReader() = default;

std::string_view FontPassReader::Find(Code code) {
    const auto it = slots_.find(code);
    if (it == slots_.end()) throw std::logic_error("glyph lookup for a code the pass did not announce");
    Slot& wanted = it->second;
    if (failed_) throw *failed_;
    if (wanted.found || ended_) return wanted.data;
    try {
        if (!scanner_) scanner_ = std::make_unique<Scanner>(path_);
        ScanFor(wanted);
    } catch (const FontError& e) {
        failed_ = e;
        scanner_.reset();
        throw;
    }
    return wanted.data;
}

void FontPassReader::ScanFor(Slot& wanted) {
    const auto sinkFor = [this](Code c) -> std::string* {
        const auto slot = slots_.find(c);
        return slot != slots_.end() && !slot->second.found ? &slot->second.data : nullptr;
    };
    std::optional<Code> collected;
    while (!wanted.found) {
        if (!scanner_->NextLine(sinkFor, &collected)) {
            ended_ = true;
            break;
        }
        if (collected) {
            slots_[*collected].found = true;
            --missing_;
        }
    }
    if (ended_ || missing_ == 0) {
        ended_ = true;
        scanner_.reset();  // everything the pass can need is known: close the file
    }
}

}  // namespace lokvar
