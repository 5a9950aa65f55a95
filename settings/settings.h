// The five user values kept between runs in an INI file beside the
// executable, in the form Windows profile files have: section "LOKVAR",
// code page 932, CR LF line ends.
#pragma once

#include "error.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lokvar {

// Each member starts at the value a missing key reads as.
struct StoredSettings {
    QString fontPath{};            // key "フォントファイル名"
    QString text{};                // key "変換文字列"
    std::int32_t scx = 5;          // key "Xスケーリング率"
    std::int32_t scy = 5;          // key "Yスケーリング率"
    std::int32_t pensize = 3;      // key "ペンサイズ"

    bool operator==(const StoredSettings&) const = default;
};

// what() is the UTF-8 text "<path> に書き込めません", for the user to see.
class SettingsWriteError : public Error {
public:
    explicit SettingsWriteError(const QString& iniPath);
};

// Path of this process's executable, whatever the working folder; empty if
// the system does not tell.
QString ExecutablePath();

// `executablePath` with its extension (from the last "." after the last "/")
// replaced by ".ini", or ".ini" appended when there is none.
QString SettingsPathFor(const QString& executablePath);

// A stored integer: leading blanks, then either an optional sign and decimal
// digits, or one of "$", "x", "X", "0x", "0X" and at most eight significant
// hexadecimal digits (80000000 and up are negative). Anything else, or a
// decimal outside 32 bits, gives `fallback`.
std::int32_t ReadProfileInt(std::string_view stored, std::int32_t fallback);

// The same rule, telling a number from anything else.
std::optional<std::int32_t> ParseProfileInt(std::string_view stored);

struct LoadedSettings {
    StoredSettings values;
    // The text in code page 932 as the code list takes it: in a code page
    // 932 file the stored bytes themselves, so that bytes that are no text,
    // which `values.text` shows as U+FFFD, keep the codes they give; in a
    // Unicode file the encoded text.
    std::string textBytes;
};

// The values the bytes of a settings file hold; whatever is missing or
// unreadable keeps its default. A value's bytes that are no code page 932
// text read as U+FFFD (see DecodeCp932). A code page 932 or UTF-8 file is
// read as such after its byte-order mark, and so is UTF-16 in either byte
// order.
LoadedSettings ReadSettings(std::string_view fileBytes);

// The content a settings file that held `existing` (empty for a new file)
// has after `values` are saved. Everything but the five values stays byte
// for byte. A code page 932 file stays code page 932 when that holds every
// value, else turns UTF-8 with a byte-order mark; a UTF-8 or UTF-16 file
// stays in its encoding. A value equal to what is stored, as read, keeps its stored bytes,
// which lets bytes that are no valid text survive. A string is cut at its
// first line break and, when blanks or quotes around it would be lost on
// reading, written in double quotes.
//
// nullopt when the values cannot be saved without changing another line:
// a value needs UTF-8, and bytes elsewhere are no code page 932 text.
std::optional<std::string> RewriteSettings(std::string_view existing, const StoredSettings& values);

// Never fails: a missing or unreadable file gives the defaults.
LoadedSettings LoadSettingsFile(const QString& iniPath);

// Replaces the file in one step, as WriteWholeFile() does (files.h): after
// any failure or crash it holds either its old content or the whole new
// one, and no more than one temporary file, ".<file name>.tmp", is left
// beside it, which the next save removes. Throws SettingsWriteError when
// the file cannot be written, including a file the user may not write to
// though the folder would let it be replaced, when what is there is not a
// regular file, and when RewriteSettings() refuses the values.
void SaveSettingsFile(const QString& iniPath, const StoredSettings& values);
// The same for a path given as bytes, as the system takes them.
void SaveSettingsFile(const std::string& iniPath, const StoredSettings& values);

}  // namespace lokvar
