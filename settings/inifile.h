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

// Files written on Windows are code page 932, or UTF-16 after a
// byte-order mark. Values code page 932 cannot hold are kept in UTF-8
// instead, also marked by a byte-order mark.
enum class Encoding { Cp932, Utf8, Utf16LE, Utf16BE };

// A section or key name, with its code page 932 bytes written out, so that
// looking it up in such a file needs no converter.
struct Name {
    QStringView text;
    std::string_view cp932;
};

// Reads and edits a file the way Windows profile files are read: section and
// key names compare without regard to ASCII case, blanks around names and
// values do not count, a value in matching quotes is read without them,
// lines without "=" hold no key, and the first of two equal sections or keys
// is the one that counts. In code page 932 the second byte of a double-byte
// character is never taken for "[", "]" or an ASCII letter. A UTF-16 file
// is read by the same rules and written back as UTF-16, code unit for code
// unit where nothing changed.
class Document {
public:
    static Document Parse(std::string_view fileBytes);

    Encoding encoding() const { return encoding_; }

    // The stored bytes of a value as read: unquoted and cut at kValueLimit
    // bytes of code page 932, without splitting a character; in UTF-8 when
    // the file is UTF-16. nullopt when the key is missing.
    std::optional<std::string> rawValue(Name section, Name key) const;
    // The values of `keys` as text, nullopt for a missing key.
    std::vector<std::optional<QString>> values(Name section, const std::vector<Name>& keys) const;

    // A value is one line: the text before its first CR or LF.
    static QString OneLine(const QString& text);

    struct Entry {
        Name key;
        QString text;
    };

    // Sets values of `section`, each cut by OneLine(). A key whose stored
    // value already reads as its text is left untouched, bytes and all. A
    // value that blanks or quotes around it would not let read back is
    // written in double quotes. An existing key is changed in place; a new
    // one goes after the last non-blank line of its section; a new section
    // goes at the end.
    //
    // A code page 932 file turns UTF-8 when a value it cannot hold is set
    // (code page 932 writes some characters as the code of a look-alike:
    // U+301C and U+FF5E share one code, which would change a file path);
    // a UTF-8 or UTF-16 file stays in its encoding. Returns false, leaving the file unchanged,
    // when turning UTF-8 would change another line: bytes that are no code
    // page 932 text have no UTF-8 form.
    bool setValues(Name section, const std::vector<Entry>& entries);

    std::string serialize() const;

    static constexpr std::size_t kValueLimit = 2047;

private:
    // A line's text, without its line end, lies in text_, which holds the
    // file as read and after it each line changed or added, so that reading
    // a file makes no string per line.
    struct Line {
        std::size_t begin;
        std::size_t length;
        std::string_view end;  // "\r\n", "\n" or "" for a last line without one
    };
    struct Span {
        std::size_t begin;
        std::size_t end;
    };
    struct Located {
        std::size_t line;
        Span value;
    };

    // `bytes` in the form lines are kept in: code page 932 or UTF-8.
    static Document ParseBody(std::string bytes, Encoding encoding);
    std::string_view text(const Line& line) const { return std::string_view(text_).substr(line.begin, line.length); }
    Line newLine(std::string_view text);
    std::string encode(QStringView text) const;
    std::string encode(Name name) const;
    QString decode(std::string_view bytes) const;
    bool isHeader(const Line& line) const;
    // Index of the first header line of `section`, if any.
    std::optional<std::size_t> findSection(const std::string& name) const;
    std::optional<Located> findKey(std::size_t header, const std::string& name) const;
    std::string readValue(std::string_view text, Span span) const;
    // Where the value of each key stands in `section`, and the value read
    // (empty where the key or the section is missing).
    struct Found {
        std::vector<std::optional<Located>> where;
        std::vector<QString> read;
    };
    Found readValues(Name section, const std::vector<Name>& keys) const;
    // Index of the header line of `section`, which is added when missing.
    std::size_t makeSection(const std::string& name);
    // Writes `stored`, a text in the file's encoding, as the value of
    // `key`, which does not read as that text now.
    void setValue(std::size_t header, const std::string& key, std::string stored);
    // Re-encodes every line of a code page 932 file in UTF-8; the values at
    // `replaced` (by line) become a placeholder, as they are about to be set
    // anew. False, leaving the file unchanged, when anything else would not
    // read as the same text.
    bool convertToUtf8(const std::vector<std::optional<Span>>& replaced);

    Encoding encoding_ = Encoding::Cp932;
    LeadByteSet leads_;  // set by ParseBody()
    std::vector<Line> lines_;
    std::string text_;
    std::string oddByte_;  // the last byte of a UTF-16 file of odd length
};

}  // namespace lokvar::ini
