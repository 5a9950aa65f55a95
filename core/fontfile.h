// Stroke font files: records looked up by code, and read whole.
//
// One glyph per line: four upper-case hexadecimal digits of the code, one
// separator byte, then the stroke data (strokes.h). A line ends at CR, with
// an LF after it belonging to the line end; a line starting with "*" is a
// comment; the first empty line, or ^Z, ends the file.
#pragma once

#include "code.h"
#include "error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar {

// A font file that cannot be opened or read. The message (UTF-8) is the one
// the user sees: "ファイルが見つかりません" for a missing file, "不正なファイル名です"
// for a missing folder, "オープンしたファイルが多すぎます", "ファイルへのアクセスが拒否されました"
// for no access or a folder, "通常のファイルではありません" for a pipe or a device
// where only regular files are read, "ファイルが大きすぎます (256 MB まで)" for a read
// past the size limit, "I/O エラー (n)" with the system's error number for
// anything else. reason() is the cause in English for the command-line
// programs, the system's own words where the system gave it ("No such file
// or directory" for a missing file and for a missing folder alike).
//
// The reason is held in a plain base rather than a member: the error is
// made where no descriptor may be free (too many open files), when the
// undefined-behaviour sanitizer cannot check an access to a member of an
// object with virtual functions.
struct FontErrorReason {
    std::string reason;
};

class FontError : private FontErrorReason, public Error {
public:
    // Without a reason of its own, the message is the reason.
    explicit FontError(const std::string& message, std::string reason = {})
        : FontErrorReason{reason.empty() ? message : std::move(reason)}, Error(ErrorKind::Font, message) {}
    const std::string& reason() const { return FontErrorReason::reason; }
};

// How a font file is opened and read. The window takes regular files only,
// so that nothing it is given (a named pipe, /dev/zero) can stall it; a
// command-line tool reads whatever the path names, as `--font <(...)` asks,
// waiting for a pipe's data, and gives up at a size no font comes near.
struct FontReadOptions {
    // Anything but a regular file is refused before a byte is read.
    bool regularFileOnly = true;
    // A lookup that needs a byte beyond the first `sizeLimit` fails.
    std::uint64_t sizeLimit = UINT64_MAX;
};

inline constexpr std::uint64_t kFontSizeLimit = std::uint64_t{256} << 20;
inline constexpr FontReadOptions kWindowFontRead{};
inline constexpr FontReadOptions kStreamFontRead{false, kFontSizeLimit};

// Where to find a glyph's stroke data during a render pass.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // Stroke data of the first record with `code`; empty when there is none.
    // The view lasts until the next call. Throws FontError.
    virtual std::string_view Find(Code code) = 0;
};

// Opens the font file at `path` (bytes as the file system takes them),
// scans it for the first record with `code` and closes it again.
std::string LoadGlyph(const std::string& path, Code code, const FontReadOptions& options = kWindowFontRead);

// The lookups of one pass from a single forward read of the font file.
// Gives exactly what LoadGlyph would for each code of `codes`, including
// the character at which an error surfaces: the file is opened at the first
// lookup, read only as far as the lookups need, and closed when the object
// goes away. Find() takes only codes that were announced, and answers again
// for a code it has answered before without reading further.
class FontPassReader : public GlyphSource {
public:
    FontPassReader(std::string path, std::span<const Code> codes, const FontReadOptions& options = kWindowFontRead);
    ~FontPassReader() override;
    FontPassReader(const FontPassReader&) = delete;
    FontPassReader& operator=(const FontPassReader&) = delete;

    std::string_view Find(Code code) override;
    // Whether Find(code) found a record for `code`, rather than none: a
    // record may hold no strokes (a space), which Find cannot tell apart.
    bool Found(Code code) const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A record as the lookup sees it: the bytes in the code's place (fewer than
// four on a short line; only upper-case hexadecimal ones can ever match)
// and the stroke data.
struct FontRecord {
    std::string code;
    std::string strokes;
};

// The code that a record's code bytes spell as the lookup matches them:
// exactly four upper-case hexadecimal digits, or none.
std::optional<Code> ParseCode(std::string_view code);

// Every record of the font file in file order, up to where the lookup
// stops (the first empty line or ^Z); comment lines left out. Throws
// FontError.
std::vector<FontRecord> ReadFontRecords(const std::string& path, const FontReadOptions& options = kWindowFontRead);

// Every byte of the font file, those after where the lookup stops too, for
// a font that is edited and written back whole. Fails as ReadFontRecords
// does, with its messages, and as well for a file longer than `sizeLimit`.
std::string ReadFontBytes(const std::string& path, const FontReadOptions& options = kWindowFontRead);

// The records ReadFontRecords finds in a file that holds `bytes`, for a
// font that is already in memory (read once from a pipe, say).
std::vector<FontRecord> FontRecordsIn(std::string_view bytes);

// One line of a font file as the lookup reads it.
struct FontLine {
    bool comment = false;      // starts with "*"
    std::string_view code;     // a record's first four bytes (fewer on a short line)
    std::string_view strokes;  // a record's bytes after the separator; a comment's after the "*"
    std::string_view text;     // the whole line, without its line end
    std::string_view end;      // "\r\n", "\r", or "" where the data ends without one
};

// A font file held in memory, split as the lookup reads it: the lines up to
// where the lookup stops, and the rest (the first empty line and all after
// it, or a ^Z and all after it). The lines' text and ends, then the rest,
// are the bytes again, one for one.
struct FontText {
    std::vector<FontLine> lines;
    std::string_view rest;
};

FontText SplitFontText(std::string_view bytes);

}  // namespace lokvar
