// A profile (INI) file held as its own bytes, so that a rewrite changes only
// the values it sets and every other byte of the file stays as it was.
#pragma once

#include "cp932.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::ini {

// Files written on Windows are code page 932. Values that code page
// cannot hold are kept in UTF-8 instead, marked by a byte-order mark.
enum class Encoding { Cp932, Utf8 };

// Reads and edits a file the way Windows profile files are read: section and
// key names compare without regard to ASCII case, blanks around names and
// values do not count, a value in matching quotes is read without them,
// lines without "=" hold no key, and the first of two equal sections or keys
// is the one that counts. In code page 932 the second byte of a double-byte
// character is never taken for "[", "]" or an ASCII letter.
class Document {
public:
    static Document Parse(std::string_view fileBytes);

    Encoding encoding() const { return encoding_; }

    // The stored bytes of a value as read: unquoted and cut at kValueLimit
    // bytes of code page 932, without splitting a character. nullopt when
    // the key is missing.
    std::optional<std::string> rawValue(QStringView section, QStringView key) const;
    std::optional<QString> value(QStringView section, QStringView key) const;

    // Whether `text` written in `encoding` reads back as the very same
    // characters. Code page 932 writes some characters as the code of a
    // look-alike (U+301C and U+FF5E share one code), which would change a
    // file path, so those count as not held.
    static bool CanHold(Encoding encoding, const QString& text);

    // Sets a value; the value must be one CanHold() accepts for encoding(). A key whose
    // stored value already reads as `text` is left untouched, bytes and all.
    // An existing key is changed in place; a new one goes after the last
    // non-blank line of its section; a new section goes at the end.
    void setValue(QStringView section, QStringView key, const QString& text);

    // Re-encodes every line. Returns false, leaving the file unchanged, when
    // some line would not come back as the same characters; to UTF-8 that
    // only happens for bytes that are no code page 932 text, which become
    // U+FFFD, so `lossy` allows it.
    bool convertTo(Encoding target, bool lossy);

    std::string serialize() const;

    static constexpr std::size_t kValueLimit = 2047;

private:
    struct Line {
        std::string text;  // without the line end
        std::string end;   // "\r\n", "\n" or "" for a last line without one
    };
    struct Span {
        std::size_t begin;
        std::size_t end;
    };
    struct Located {
        std::size_t line;
        Span value;
    };

    static Document ParseBody(std::string_view bytes, Encoding encoding);
    std::string encode(QStringView text) const;
    QString decode(std::string_view bytes) const;
    bool isHeader(const Line& line) const;
    // Index of the first header line of `section`, if any.
    std::optional<std::size_t> findSection(const std::string& name) const;
    std::optional<Located> findKey(std::size_t header, const std::string& name) const;
    std::string readValue(std::string_view text, Span span) const;

    Encoding encoding_ = Encoding::Cp932;
    LeadByteSet leads_ = LeadByteSet::Cp932();
    std::vector<Line> lines_;
};

}  // namespace lokvar::ini
