#include "fontfile.h"

#include "files.h"
#include "internal/fd.h"
#include "internal/fontreads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace lokvar {
namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr char kEOF = 0x1A;  // ^Z: nothing from it on is data

bool HasFolder(const std::string& path) {
    struct stat st {};
    return stat(internal::FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FontError ErrorFor(int err, const std::string& path) {
    const auto error = [err](const char* message) { return FontError(message, SystemReason(err)); };
    switch (err) {
        case ENOENT:
            // The messages tell a missing file from a missing folder.
            return error(HasFolder(path) ? "ファイルが見つかりません" : "不正なファイル名です");
        case ENOTDIR:
        case ENAMETOOLONG:
            return error("不正なファイル名です");
        case EMFILE:
        case ENFILE:
            return error("オープンしたファイルが多すぎます");
        case EACCES:
        case EPERM:
        case EISDIR:
            return error("ファイルへのアクセスが拒否されました");
        default:
            return FontError("I/O エラー (" + std::to_string(err) + ")", SystemReason(err));
    }
}

FontError TooLarge(std::uint64_t limit) {
    if (limit != 0 && limit % (1 << 20) == 0) {
        const std::string mb = std::to_string(limit >> 20);
        return FontError("ファイルが大きすぎます (" + mb + " MB まで)", "larger than " + mb + " MB");
    }
    return FontError("ファイルが大きすぎます (" + std::to_string(limit) + " バイトまで)",
                     "larger than " + std::to_string(limit) + " bytes");
}

// The parts of a line: a comment, or a record of four code bytes, a
// separator nobody looks at, and the stroke data. The streaming scanner
// below cuts its lines by the same rule.
constexpr char kCommentMark = '*';
constexpr std::size_t kCodeBytes = 4;
constexpr std::size_t kStrokesAt = kCodeBytes + 1;

void SplitLine(FontLine& line) {
    line.comment = !line.text.empty() && line.text[0] == kCommentMark;
    if (line.comment) {
        line.strokes = line.text.substr(1);
        return;
    }
    line.code = line.text.substr(0, kCodeBytes);
    line.strokes = line.text.size() > kStrokesAt ? line.text.substr(kStrokesAt) : std::string_view();
}

// Hex digit values of the bytes a code may hold: codes compare byte for
// byte, so lower-case digits ("3a21") never match.
constexpr std::array<std::int8_t, 256> kHexDigit = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

// Sets bit i % 64 of ends[i / 64] where p[i] is a CR, for i < n, and
// clears the other bits of those words; true when a ^Z lies among those n
// bytes. Reads whole blocks of 64 bytes, up to 63 bytes past n. One pass
// over the bytes serves both, as a second would cost as much again.
bool MarkLineEndsPortable(const char* p, std::size_t n, std::uint64_t* ends) {
    std::uint64_t subs = 0;
    for (std::size_t w = 0; w * 64 < n; ++w) {
        std::uint64_t crs = 0;
        std::uint64_t sub = 0;
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8(kCR);
        const __m128i eof = _mm_set1_epi8(kEOF);
        const auto* block = reinterpret_cast<const __m128i*>(p + w * 64);
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(block + k);
            crs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))} << (16 * k);
            sub |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, eof)))} << (16 * k);
        }
#else
        for (int i = 0; i < 64; ++i) {
            crs |= std::uint64_t{p[w * 64 + i] == kCR} << i;
            sub |= std::uint64_t{p[w * 64 + i] == kEOF} << i;
        }
#endif
        const std::uint64_t valid = w * 64 + 64 <= n ? ~std::uint64_t{0} : (std::uint64_t{1} << (n % 64)) - 1;
        ends[w] = crs & valid;
        subs |= sub & valid;
    }
    return subs != 0;
}

#if defined(__x86_64__)
// The bits of the 64 bytes `lo`, `hi` that equal every byte of `of`.
__attribute__((target("avx2"))) inline std::uint64_t Equal64(__m256i lo, __m256i hi, __m256i of) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, of)))} << 32 |
           static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, of)));
}

__attribute__((target("avx2"))) bool MarkLineEndsAvx2(const char* p, std::size_t n, std::uint64_t* ends) {
    const __m256i cr = _mm256_set1_epi8(kCR);
    const __m256i eof = _mm256_set1_epi8(kEOF);
    // A ^Z anywhere leaves a zero byte in the running minimum of the bytes
    // XOR ^Z: cheaper than a compare and a mask for every block.
    __m256i sub = _mm256_set1_epi8(-1);
    const std::size_t whole = n / 64;
    for (std::size_t w = 0; w < whole; ++w) {
        const auto* block = reinterpret_cast<const __m256i*>(p + w * 64);
        const __m256i lo = _mm256_loadu_si256(block);
        const __m256i hi = _mm256_loadu_si256(block + 1);
        ends[w] = Equal64(lo, hi, cr);
        sub = _mm256_min_epu8(sub, _mm256_min_epu8(_mm256_xor_si256(lo, eof), _mm256_xor_si256(hi, eof)));
    }
    bool subs = _mm256_movemask_epi8(_mm256_cmpeq_epi8(sub, _mm256_setzero_si256())) != 0;
    if (n % 64 != 0) {  // the last block, partly past the data
        const std::uint64_t valid = (std::uint64_t{1} << (n % 64)) - 1;
        const auto* block = reinterpret_cast<const __m256i*>(p + whole * 64);
        const __m256i lo = _mm256_loadu_si256(block);
        const __m256i hi = _mm256_loadu_si256(block + 1);
        ends[whole] = Equal64(lo, hi, cr) & valid;
        subs = subs || (Equal64(lo, hi, eof) & valid) != 0;
    }
    return subs;
}

__attribute__((target("avx512f,avx512bw"))) bool MarkLineEndsAvx512(const char* p, std::size_t n, std::uint64_t* ends) {
    const __m512i cr = _mm512_set1_epi8(kCR);
    const __m512i eof = _mm512_set1_epi8(kEOF);
    __m512i sub = _mm512_set1_epi8(-1);
    const std::size_t whole = n / 64;
    for (std::size_t w = 0; w < whole; ++w) {
        const __m512i bytes = _mm512_loadu_si512(p + w * 64);
        ends[w] = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(bytes, cr));
        sub = _mm512_min_epu8(sub, _mm512_xor_si512(bytes, eof));
    }
    bool subs = _mm512_cmpeq_epi8_mask(sub, _mm512_setzero_si512()) != 0;
    if (n % 64 != 0) {
        const __mmask64 valid = (std::uint64_t{1} << (n % 64)) - 1;
        const __m512i bytes = _mm512_maskz_loadu_epi8(valid, p + whole * 64);
        ends[whole] = _cvtmask64_u64(_mm512_mask_cmpeq_epi8_mask(valid, bytes, cr));
        subs = subs || _mm512_mask_cmpeq_epi8_mask(valid, bytes, eof) != 0;
    }
    return subs;
}
#endif

bool MarkLineEnds(const char* p, std::size_t n, std::uint64_t* ends) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512bw")) return MarkLineEndsAvx512(p, n, ends);
    if (__builtin_cpu_supports("avx2")) return MarkLineEndsAvx2(p, n, ends);
#endif
    return MarkLineEndsPortable(p, n, ends);
}

// The code spelled by four bytes, or -1. Inline: it runs for every line.
inline int CodeAt(const char* p) {
    const int d0 = kHexDigit[static_cast<unsigned char>(p[0])], d1 = kHexDigit[static_cast<unsigned char>(p[1])];
    const int d2 = kHexDigit[static_cast<unsigned char>(p[2])], d3 = kHexDigit[static_cast<unsigned char>(p[3])];
    return (d0 | d1 | d2 | d3) < 0 ? -1 : d0 << 12 | d1 << 8 | d2 << 4 | d3;
}

// A bit in the pass's filter for each four bytes that spell a wanted code:
// a line whose first four bytes hit no bit is settled without reading its
// code. A multiplicative hash, as the spellings are alike.
constexpr int kSpellingBits = 13;
constexpr std::size_t kSpellingWords = (std::size_t{1} << kSpellingBits) / 64;

inline std::uint32_t SpellingSlot(const char* p) {
    std::uint32_t head;
    std::memcpy(&head, p, sizeof head);
    return (head * 0x9E3779B1u) >> (32 - kSpellingBits);
}

// Reads a font file line by line from its first byte. A line ends at CR (an
// LF right after it belongs to the line end; a bare LF is an ordinary byte);
// ^Z or the end of the file ends the data, and the first empty line ends the
// usable part.
class Scanner {
public:
    // `skipsLines`: SkipLines will look at most lines, so each read is
    // marked for it at once. `fixedReads`: every read asks for `readSize`
    // bytes, however large the file.
    Scanner(const std::string& path, const FontReadOptions& options, std::size_t readSize, bool fixedReads,
            bool skipsLines)
        : path_(path), file_(Open(path, options)), limit_(options.sizeLimit), skipsLines_(skipsLines) {
        if (!file_.valid()) throw ErrorFor(errno, path_);
        struct stat st {};
        if (fstat(file_.get(), &st) != 0) throw ErrorFor(errno, path_);
        if (options.regularFileOnly) {
            if (S_ISDIR(st.st_mode)) throw ErrorFor(EISDIR, path_);
            if (!S_ISREG(st.st_mode)) throw FontError("通常のファイルではありません", "not a regular file");
        }
        bufferSize_ = readSize;
        // A small file needs no large buffer; one that grows meanwhile is
        // still read to its end, a buffer at a time.
        if (S_ISREG(st.st_mode) && !fixedReads) {
            bufferSize_ = std::min(bufferSize_, std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096));
        }
        // A pass stops at its last code, often early in the file (kana, Latin
        // letters): it reads a quarter of the buffer first and twice as much
        // each time after, so that little is copied that it never looks at.
        nextRead_ = skipsLines_ && !fixedReads ? std::max<std::size_t>(bufferSize_ / 4, 1) : bufferSize_;
        buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize_ + 64);
        if (skipsLines_) ends_ = std::make_unique_for_overwrite<std::uint64_t[]>((bufferSize_ + 63) / 64);
    }

    // Reads one line. For a record line, `sinkFor(head)` gets the record's
    // first four bytes (fewer on a short line) and names the string that its
    // stroke data is appended to, or nullptr to skip it; `collected` tells
    // whether it did. False when the data has ended.
    template <class SinkFor>
    bool NextLine(SinkFor&& sinkFor, bool* collected) {
        *collected = false;
        if (ended_) return false;
        // The LF after a CR is looked for only when the next line is wanted:
        // a pipe's last record is complete without the byte after it.
        if (afterCR_) {
            afterCR_ = false;
            if (Peek() == kLF) ++pos_;
        }
        // Most lines lie whole in the buffer: take them in one piece.
        if (pos_ < dataEnd_) {
            const char* begin = buffer_.get() + pos_;
            const char* stop = buffer_.get() + dataEnd_;
            const auto* cr = static_cast<const char*>(std::memchr(begin, kCR, static_cast<std::size_t>(stop - begin)));
            if (cr == begin) {  // empty line
                ended_ = true;
                return false;
            }
            if (cr || dataEnd_ < len_) {
                const char* end = cr ? cr : stop;
                TakeLine(begin, end, sinkFor, collected);
                if (cr) {
                    pos_ = static_cast<std::size_t>(cr - buffer_.get()) + 1;
                    afterCR_ = true;
                } else {
                    ended_ = true;  // ^Z
                }
                return true;
            }
        }
        return NextLineInPieces(sinkFor, collected);
    }

    // Every byte not read yet, past the end of the data too, as far as
    // the size limit lets the file be read.
    std::string Rest() {
        std::string bytes(buffer_.get() + pos_, len_ - pos_);
        while (Fill()) bytes.append(buffer_.get(), len_);
        pos_ = len_;
        ended_ = true;
        return bytes;
    }

    // Moves past the lines that a look at their first bytes settles: comments
    // and records whose code `wants` turns down. Stops at a line that needs
    // more (an empty line, a wanted record, a line that runs past the data
    // in the buffer), for NextLine to read. Most lines are skipped, so their
    // ends are found for the whole buffer at once. `spellings` is the filter
    // of the codes `wants` may take (see SpellingSlot): only the lines that
    // hit it are asked about. Only for a scanner made to skip lines: its
    // reads are marked as they come in.
    template <class Wants>
    void SkipLines(const std::uint64_t* spellings, Wants&& wants) {
        if (ended_) return;
        if (afterCR_) {
            if (pos_ == len_) return;
            afterCR_ = false;
            if (buffer_[pos_] == kLF) ++pos_;
        }
        const char* const buffer = buffer_.get();
        const std::size_t words = (dataEnd_ + 63) / 64;
        std::size_t p = pos_;
        // The CRs at or after p, a word of them at a time: the next line
        // end is the lowest bit left, not a search from the line's start.
        std::size_t w = p / 64;
        std::uint64_t crs = w < words ? ends_[w] & (~std::uint64_t{0} << (p % 64)) : 0;
        while (p + 4 <= dataEnd_ && buffer[p] != kCR) {
            if (const std::uint32_t slot = SpellingSlot(buffer + p); spellings[slot / 64] >> (slot % 64) & 1) {
                const int code = CodeAt(buffer + p);  // none on a comment line: '*' is no digit
                if (code >= 0 && wants(static_cast<Code>(code))) break;
            }
            while (crs == 0 && ++w < words) crs = ends_[w];
            if (crs == 0) break;
            p = w * 64 + static_cast<std::size_t>(std::countr_zero(crs)) + 1;
            crs &= crs - 1;
            if (p == len_) {
                afterCR_ = true;
                break;
            }
            if (buffer[p] == kLF) ++p;
        }
        pos_ = p;
    }

private:
    // Opened without waiting where only regular files are read, so that a
    // named pipe is refused instead of stalling the open; on regular files
    // the flag changes nothing.
    static internal::Fd Open(const std::string& path, const FontReadOptions& options) {
        if (path.empty()) throw FontError("フォントファイル名が指定されていません", "the file name is empty");
        if (path.find('\0') != std::string::npos) throw FontError("不正なファイル名です", SystemReason(EINVAL));
        return internal::Open(path, O_RDONLY | O_NOCTTY | (options.regularFileOnly ? O_NONBLOCK : 0));
    }

    template <class SinkFor>
    void TakeLine(const char* begin, const char* end, SinkFor&& sinkFor, bool* collected) {
        FontLine line;
        line.text = std::string_view(begin, static_cast<std::size_t>(end - begin));
        SplitLine(line);
        if (line.comment) return;
        std::string* sink = sinkFor(line.code);
        if (!sink) return;
        sink->append(line.strokes);
        *collected = true;
    }

    // A line that runs over the end of the buffer, read byte by byte and
    // chunk by chunk.
    template <class SinkFor>
    bool NextLineInPieces(SinkFor&& sinkFor, bool* collected) {
        int c = Peek();
        if (c < 0 || c == kCR || c == kEOF) {
            ended_ = true;
            return false;
        }
        char head[kStrokesAt];
        std::size_t n = 0;
        while (n < kStrokesAt && (c = Peek()) >= 0 && c != kCR && c != kEOF) {
            head[n++] = static_cast<char>(c);
            ++pos_;
        }
        FontLine line;
        line.text = std::string_view(head, n);
        SplitLine(line);
        std::string* sink = line.comment ? nullptr : sinkFor(line.code);
        if (n == kStrokesAt) TakeRestOfLine(sink);
        if (Peek() == kCR) {
            ++pos_;
            afterCR_ = true;
        } else {
            ended_ = true;
        }
        *collected = sink != nullptr;
        return true;
    }

    int Peek() {
        if (pos_ == len_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }

    bool Fill() {
        if (eof_) return false;
        // The bytes up to the limit are in; the scan wants one more.
        if (atLimit_) throw TooLarge(limit_);
        ssize_t n;
        do {
            n = read(file_.get(), buffer_.get(), nextRead_);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw ErrorFor(errno, path_);
        if (n == 0) {
            eof_ = true;
            return false;
        }
        nextRead_ = std::min(nextRead_ * 2, bufferSize_);
        std::uint64_t got = static_cast<std::uint64_t>(n);
        if (got > limit_ - consumed_) {
            got = limit_ - consumed_;
            atLimit_ = true;
            if (got == 0) throw TooLarge(limit_);
        }
        consumed_ += got;
        pos_ = 0;
        len_ = static_cast<std::size_t>(got);
        const bool sawEof = skipsLines_ ? MarkLineEnds(buffer_.get(), len_, ends_.get()) : true;
        const void* sub = sawEof ? std::memchr(buffer_.get(), kEOF, len_) : nullptr;
        dataEnd_ = sub ? static_cast<std::size_t>(static_cast<const char*>(sub) - buffer_.get()) : len_;
        // The line ends after the ^Z are no data.
        if (sub && skipsLines_ && dataEnd_ % 64 != 0) ends_[dataEnd_ / 64] &= (std::uint64_t{1} << (dataEnd_ % 64)) - 1;
        return true;
    }

    void TakeRestOfLine(std::string* out) {
        for (;;) {
            if (pos_ == len_ && !Fill()) return;
            const char* begin = buffer_.get() + pos_;
            const std::size_t avail = len_ - pos_;
            const std::size_t beforeEof = pos_ < dataEnd_ ? dataEnd_ - pos_ : 0;
            const void* cr = std::memchr(begin, kCR, beforeEof);
            const std::size_t take = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : beforeEof;
            if (out) out->append(begin, take);
            pos_ += take;
            if (take < avail) return;
        }
    }

    std::string path_;
    internal::Fd file_;
    std::uint64_t limit_;
    bool skipsLines_;
    std::uint64_t consumed_ = 0;  // bytes read so far
    bool atLimit_ = false;
    std::size_t bufferSize_ = 0;
    std::size_t nextRead_ = 0;  // what the next read asks for, at most bufferSize_
    // MarkLineEnds reads whole blocks of 64 bytes, past the data if need be.
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<std::uint64_t[]> ends_;  // the CRs of the data in the buffer, for SkipLines
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::size_t dataEnd_ = 0;  // the first ^Z in the buffer, or len_
    bool eof_ = false;
    bool ended_ = false;
    bool afterCR_ = false;  // a line has just ended at a CR
};

}  // namespace

std::optional<Code> ParseCode(std::string_view code) {
    if (code.size() != 4) return std::nullopt;  // a short line never matches
    const int value = CodeAt(code.data());
    if (value < 0) return std::nullopt;
    return static_cast<Code>(value);
}

// What one read asks for: a lookup for one code often stops early; a pass
// mostly reads to the end, where fewer, larger reads cost less.
constexpr std::size_t kLookupReadSize = 64 * 1024;
constexpr std::size_t kPassReadSize = internal::kPassReadSize;

namespace {

std::string LoadGlyphIn(Scanner& scanner, Code code) {
    std::string glyphdata;
    bool collected = false;
    const auto sinkFor = [&](std::string_view head) { return ParseCode(head) == code ? &glyphdata : nullptr; };
    while (scanner.NextLine(sinkFor, &collected) && !collected) {
    }
    return glyphdata;
}

}  // namespace

std::string LoadGlyph(const std::string& path, Code code, const FontReadOptions& options) {
    Scanner scanner(path, options, kLookupReadSize, false, false);
    return LoadGlyphIn(scanner, code);
}

namespace {

std::vector<FontRecord> ReadFontRecordsIn(Scanner& scanner) {
    std::vector<FontRecord> records;
    std::string head;
    std::string strokes;
    bool collected = false;
    const auto sinkFor = [&](std::string_view h) {
        head = h;
        strokes.clear();
        return &strokes;
    };
    while (scanner.NextLine(sinkFor, &collected)) {
        if (collected) records.push_back({head, strokes});
    }
    return records;
}

}  // namespace

std::vector<FontRecord> ReadFontRecords(const std::string& path, const FontReadOptions& options) {
    Scanner scanner(path, options, kLookupReadSize, false, false);
    return ReadFontRecordsIn(scanner);
}

std::string ReadFontBytes(const std::string& path, const FontReadOptions& options) {
    Scanner scanner(path, options, kLookupReadSize, false, false);
    return scanner.Rest();
}

FontText SplitFontText(std::string_view bytes) {
    FontText font;
    const std::string_view data = bytes.substr(0, bytes.find(kEOF));
    std::size_t start = 0;
    while (start < data.size() && data[start] != kCR) {
        const std::size_t cr = data.find(kCR, start);
        FontLine line;
        line.text = data.substr(start, cr == std::string_view::npos ? cr : cr - start);
        SplitLine(line);
        if (cr == std::string_view::npos) {
            start = data.size();
        } else {
            const std::size_t endLength = cr + 1 < data.size() && data[cr + 1] == kLF ? 2 : 1;
            line.end = data.substr(cr, endLength);
            start = cr + endLength;
        }
        font.lines.push_back(line);
    }
    font.rest = bytes.substr(start);
    return font;
}

std::vector<FontRecord> FontRecordsIn(std::string_view bytes) {
    std::vector<FontRecord> records;
    for (const FontLine& line : SplitFontText(bytes).lines) {
        if (!line.comment) records.push_back({std::string(line.code), std::string(line.strokes)});
    }
    return records;
}

class FontPassReader::Impl {
public:
    Impl(std::string path, std::span<const Code> codes, const FontReadOptions& options, std::size_t readSize,
         bool fixedReads);
    std::string_view Find(Code code);
    bool Found(Code code) const {
        const Slot* slot = SlotFor(code);
        return slot && slot->found;
    }

private:
    struct Slot {
        Code code;
        bool found = false;
        std::size_t offset = 0;  // of its stroke data in found_
        std::size_t size = 0;
    };
    std::size_t IndexOf(Code code) const;  // where `code` is in index_, or would go
    const Slot* SlotFor(Code code) const;
    Slot* SlotFor(Code code) { return const_cast<Slot*>(std::as_const(*this).SlotFor(code)); }
    std::string_view DataOf(const Slot& slot) const { return std::string_view(found_).substr(slot.offset, slot.size); }
    void ScanFor(Slot& wanted);

    std::string path_;
    FontReadOptions options_;
    std::size_t readSize_;
    bool fixedReads_;
    std::vector<Slot> slots_;  // one per distinct code
    // Open addressing by code: index into slots_, or -1. A pass has a few
    // hundred codes at most, so a small table serves where a bit for every
    // possible code would first have to be cleared.
    struct IndexEntry {
        Code code;
        std::int32_t slot;
    };
    std::vector<IndexEntry> index_;
    int indexShift_ = 0;
    // The stroke data of the records found, one after another: a pass finds
    // a hundred or so, and one string is one allocation.
    std::string found_;
    std::vector<std::uint64_t> spellings_;  // what the codes of slots_ look like in the file
    std::size_t missing_ = 0;
    std::unique_ptr<Scanner> scanner_;
    bool ended_ = false;
    std::optional<FontError> failed_;  // a reader that failed keeps failing the same way
};

FontPassReader::Impl::Impl(std::string path, std::span<const Code> codes, const FontReadOptions& options,
                           std::size_t readSize, bool fixedReads)
    : path_(std::move(path)),
      options_(options),
      readSize_(readSize),
      fixedReads_(fixedReads),
      spellings_(kSpellingWords) {
    // Twice as many places as codes at least, so that a look-up seldom tries
    // more than one.
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * codes.size()) ++bits;
    index_.assign(std::size_t{1} << bits, IndexEntry{0, -1});
    indexShift_ = 32 - bits;
    for (const Code c : codes) {
        IndexEntry& at = index_[IndexOf(c)];
        if (at.slot >= 0) continue;
        at = {c, static_cast<std::int32_t>(slots_.size())};
        slots_.push_back(Slot{c, false, 0, 0});
        const std::uint32_t slot = SpellingSlot(FormatCode(c).data());
        spellings_[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    missing_ = slots_.size();
}

std::size_t FontPassReader::Impl::IndexOf(Code code) const {
    const std::size_t mask = index_.size() - 1;
    std::size_t at = (std::uint32_t{code} * 0x9E3779B1u) >> indexShift_;
    while (index_[at].slot >= 0 && index_[at].code != code) at = (at + 1) & mask;
    return at;
}

const FontPassReader::Impl::Slot* FontPassReader::Impl::SlotFor(Code code) const {
    const std::int32_t at = index_[IndexOf(code)].slot;
    return at < 0 ? nullptr : &slots_[static_cast<std::size_t>(at)];
}

std::string_view FontPassReader::Impl::Find(Code code) {
    Slot* wanted = SlotFor(code);
    if (!wanted) throw std::logic_error("glyph lookup for a code the pass did not announce");
    if (failed_) throw *failed_;
    if (wanted->found || ended_) return DataOf(*wanted);
    try {
        if (!scanner_) scanner_ = std::make_unique<Scanner>(path_, options_, readSize_, fixedReads_, true);
        ScanFor(*wanted);
    } catch (const FontError& e) {
        failed_ = e;
        scanner_.reset();
        throw;
    }
    return DataOf(*wanted);
}

void FontPassReader::Impl::ScanFor(Slot& wanted) {
    Slot* current = nullptr;
    const auto sinkFor = [this, &current](std::string_view head) -> std::string* {
        const std::optional<Code> code = ParseCode(head);
        current = code ? SlotFor(*code) : nullptr;
        if (!current || current->found) return nullptr;
        current->offset = found_.size();
        return &found_;
    };
    bool collected = false;
    while (!wanted.found) {
        scanner_->SkipLines(spellings_.data(), [this](Code code) {
            const Slot* slot = SlotFor(code);
            return slot && !slot->found;
        });
        if (!scanner_->NextLine(sinkFor, &collected)) {
            ended_ = true;
            break;
        }
        if (collected) {
            current->found = true;
            current->size = found_.size() - current->offset;
            --missing_;
        }
    }
    if (ended_ || missing_ == 0) {
        ended_ = true;
        scanner_.reset();  // everything the pass can need is known: close the file
    }
}

FontPassReader::FontPassReader(std::string path, std::span<const Code> codes, const FontReadOptions& options)
    : impl_(std::make_unique<Impl>(std::move(path), codes, options, kPassReadSize, false)) {}

FontPassReader::~FontPassReader() = default;

std::string_view FontPassReader::Find(Code code) { return impl_->Find(code); }

bool FontPassReader::Found(Code code) const { return impl_->Found(code); }

namespace internal {

std::string LoadGlyphInReadsOf(std::size_t readSize, const std::string& path, Code code,
                               const FontReadOptions& options) {
    if (readSize == 0) return LoadGlyph(path, code, options);
    Scanner scanner(path, options, readSize, true, false);
    return LoadGlyphIn(scanner, code);
}

std::vector<FontRecord> ReadFontRecordsInReadsOf(std::size_t readSize, const std::string& path,
                                                 const FontReadOptions& options) {
    if (readSize == 0) return ReadFontRecords(path, options);
    Scanner scanner(path, options, readSize, true, false);
    return ReadFontRecordsIn(scanner);
}

namespace {

class SizedPassReader : public GlyphSource {
public:
    SizedPassReader(std::size_t readSize, std::string path, std::span<const Code> codes,
                    const FontReadOptions& options)
        : impl_(std::move(path), codes, options, readSize == 0 ? kPassReadSize : readSize, readSize != 0) {}
    std::string_view Find(Code code) override { return impl_.Find(code); }

private:
    FontPassReader::Impl impl_;
};

}  // namespace

bool CanMarkLineEnds(LineEndMarking way) {
    switch (way) {
        case LineEndMarking::kPortable:
            return true;
#if defined(__x86_64__)
        case LineEndMarking::kAvx2:
            return __builtin_cpu_supports("avx2");
        case LineEndMarking::kAvx512:
            return __builtin_cpu_supports("avx512bw");
#endif
        default:
            return false;
    }
}

bool MarkLineEndsBy(LineEndMarking way, const char* p, std::size_t n, std::uint64_t* ends) {
    if (!CanMarkLineEnds(way)) throw std::logic_error("a way of marking line ends this processor cannot run");
    switch (way) {
#if defined(__x86_64__)
        case LineEndMarking::kAvx2:
            return MarkLineEndsAvx2(p, n, ends);
        case LineEndMarking::kAvx512:
            return MarkLineEndsAvx512(p, n, ends);
#endif
        default:
            return MarkLineEndsPortable(p, n, ends);
    }
}

std::unique_ptr<GlyphSource> PassReaderInReadsOf(std::size_t readSize, std::string path, std::span<const Code> codes,
                                                 const FontReadOptions& options) {
    return std::make_unique<SizedPassReader>(readSize, std::move(path), codes, options);
}

}  // namespace internal

}  // namespace lokvar
