#include "inifile.h"

#include <algorithm>
#include <cstdint>

namespace lokvar::ini {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kBomLE = "\xFF\xFE";
constexpr std::string_view kBomBE = "\xFE\xFF";
constexpr std::string_view kNewLineEnd = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsBlankLine(std::string_view text) {
    for (char c : text) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

// The same pairing rule as DecodeCp932, so that the characters this parser
// sees are the ones a decoded value shows.
bool IsTrail(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

std::size_t CharLength(std::string_view s, std::size_t i, const LeadByteSet& leads) {
    return leads.contains(static_cast<std::uint8_t>(s[i])) && i + 1 < s.size() && IsTrail(s[i + 1]) ? 2 : 1;
}

struct CharSize {
    std::size_t bytes;
    std::size_t cp932Bytes;
};

CharSize Cp932CharSize(std::string_view s, std::size_t i, const LeadByteSet& leads) {
    const std::size_t len = CharLength(s, i, leads);
    return {len, len};
}

// A UTF-8 value is cut where its code page 932 form would be, so that a
// value reads the same whichever of the two forms the file has.
CharSize Utf8CharSize(std::string_view s, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(s[i]);
    if (lead < 0x80) return {1, 1};
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::uint32_t cp = lead & (0x7F >> expected);
    std::size_t len = 1;
    while (len < expected && i + len < s.size() && (static_cast<std::uint8_t>(s[i + len]) & 0xC0) == 0x80) {
        cp = cp << 6 | (static_cast<std::uint8_t>(s[i + len]) & 0x3F);
        ++len;
    }
    // The non-ASCII characters code page 932 writes in one byte.
    const bool single = len == expected && (cp == 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0xF8F0 && cp <= 0xF8F3));
    return {len, single ? 1u : 2u};
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `wanted` is well-formed text of our own. Only single-byte letters fold: a
// second byte such as 0x59 ("Y") must not match 0x79, or "ズ" would equal "ペ".
bool NamesEqual(std::string_view found, std::string_view wanted, const LeadByteSet& leads) {
    if (found.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size();) {
        const std::size_t len = CharLength(wanted, i, leads);
        if (len == 2) {
            if (found[i] != wanted[i] || found[i + 1] != wanted[i + 1]) return false;
        } else if (FoldAscii(found[i]) != FoldAscii(wanted[i])) {
            return false;
        }
        i += len;
    }
    return true;
}

struct ParsedLine {
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

ParsedLine ParseLine(std::string_view s, const LeadByteSet& leads) {
    std::size_t start = 0;
    while (start < s.size() && IsBlank(s[start])) ++start;
    if (start < s.size() && s[start] == '[') {
        std::size_t close = std::string_view::npos;
        for (std::size_t i = start + 1; i < s.size(); i += CharLength(s, i, leads)) {
            if (s[i] == ']') close = i;
        }
        // An unclosed "[" makes no header; the line is read like any other.
        if (close != std::string_view::npos) {
            return {ParsedLine::Section, s.substr(start + 1, close - start - 1)};
        }
    }
    // "=", blanks and quotes are below 0x40, so never the second byte of a
    // character: plain byte searches find only real ones.
    const std::size_t eq = s.find('=', start);
    if (eq == std::string_view::npos) return {};
    std::size_t keyEnd = eq;
    while (keyEnd > start && IsBlank(s[keyEnd - 1])) --keyEnd;
    std::size_t valueBegin = eq + 1;
    while (valueBegin < s.size() && IsBlank(s[valueBegin])) ++valueBegin;
    std::size_t valueEnd = s.size();
    while (valueEnd > valueBegin && IsBlank(s[valueEnd - 1])) --valueEnd;
    return {ParsedLine::Key, s.substr(start, keyEnd - start), valueBegin, valueEnd};
}

bool IsUtf16(Encoding encoding) { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE; }

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The lines of a UTF-16 file are kept in UTF-8, so that one parser serves
// every encoding. A lone surrogate, which UTF-8 has no form for, takes the
// three bytes its code would, so every code unit comes back on writing.
std::string EncodeUnits(QStringView text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(unit, text[++i].unicode()));
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

QString DecodeUnits(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + len > bytes.size()) {
            out += QChar(QChar::ReplacementCharacter);  // never made by EncodeUnits
            break;
        }
        char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<std::uint8_t>(bytes[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Encode(Encoding encoding, QStringView text) {
    if (encoding == Encoding::Cp932) return EncodeCp932(text);
    if (IsUtf16(encoding)) return EncodeUnits(text);
    return text.toUtf8().toStdString();
}

QString Decode(Encoding encoding, std::string_view bytes) {
    if (encoding == Encoding::Cp932) return DecodeCp932(bytes);
    if (IsUtf16(encoding)) return DecodeUnits(bytes);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Whether `text`, decoded from `bytes`, tells them apart from any other
// bytes. Code page 932 decodes bytes that are no text, and nothing else, to
// U+FFFD.
bool DecodedExactly(Encoding encoding, std::string_view bytes, const QString& text) {
    if (encoding == Encoding::Cp932) return !text.contains(QChar(QChar::ReplacementCharacter));
    return Encode(encoding, text) == bytes;
}

bool NeedsQuotes(std::string_view stored) {
    if (stored.empty()) return false;
    if (IsBlank(stored.front()) || IsBlank(stored.back())) return true;
    return stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') && stored.back() == stored.front();
}

}  // namespace

Document Document::Parse(std::string_view fileBytes) {
    if (fileBytes.starts_with(kBom)) return ParseBody(fileBytes.substr(kBom.size()), Encoding::Utf8);
    const bool little = fileBytes.starts_with(kBomLE);
    if (!little && !fileBytes.starts_with(kBomBE)) return ParseBody(fileBytes, Encoding::Cp932);

    const std::string_view body = fileBytes.substr(kBomLE.size());
    QString units(static_cast<qsizetype>(body.size() / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < units.size(); ++i) {
        const auto first = static_cast<std::uint8_t>(body[2 * i]);
        const auto second = static_cast<std::uint8_t>(body[2 * i + 1]);
        units[i] = QChar(static_cast<char16_t>(little ? second << 8 | first : first << 8 | second));
    }
    Document doc = ParseBody(EncodeUnits(units), little ? Encoding::Utf16LE : Encoding::Utf16BE);
    if (body.size() % 2 != 0) doc.oddByte_ = body.back();
    return doc;
}

Document Document::ParseBody(std::string_view bytes, Encoding encoding) {
    Document doc;
    doc.encoding_ = encoding;
    doc.leads_ = encoding == Encoding::Cp932 ? LeadByteSet::Cp932() : LeadByteSet::None();
    // "\n" is below 0x40, so a line end is never inside a character.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos) {
            doc.lines_.push_back({std::string(bytes.substr(pos)), ""});
            break;
        }
        const bool crlf = nl > pos && bytes[nl - 1] == '\r';
        const std::size_t textEnd = crlf ? nl - 1 : nl;
        doc.lines_.push_back({std::string(bytes.substr(pos, textEnd - pos)), crlf ? "\r\n" : "\n"});
        pos = nl + 1;
    }
    return doc;
}

std::string Document::encode(QStringView text) const { return Encode(encoding_, text); }

QString Document::decode(std::string_view bytes) const { return Decode(encoding_, bytes); }

bool Document::isHeader(const Line& line) const { return ParseLine(line.text, leads_).kind == ParsedLine::Section; }

bool Document::CanHold(Encoding encoding, const QString& text) {
    return Decode(encoding, Encode(encoding, text)) == text;
}

std::optional<std::size_t> Document::findSection(const std::string& name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine parsed = ParseLine(lines_[i].text, leads_);
        if (parsed.kind == ParsedLine::Section && NamesEqual(parsed.name, name, leads_)) return i;
    }
    return std::nullopt;
}

std::optional<Document::Located> Document::findKey(std::size_t header, const std::string& name) const {
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        const ParsedLine parsed = ParseLine(lines_[i].text, leads_);
        if (parsed.kind == ParsedLine::Section) break;
        if (parsed.kind == ParsedLine::Key && NamesEqual(parsed.name, name, leads_)) {
            return Located{i, {parsed.valueBegin, parsed.valueEnd}};
        }
    }
    return std::nullopt;
}

std::string Document::readValue(std::string_view text, Span span) const {
    std::string_view value = text.substr(span.begin, span.end - span.begin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // No character takes more bytes in code page 932 than in UTF-8.
    if (value.size() > kValueLimit) {
        std::size_t cut = 0;
        std::size_t width = 0;
        while (cut < value.size()) {
            const CharSize size = encoding_ == Encoding::Cp932 ? Cp932CharSize(value, cut, leads_) : Utf8CharSize(value, cut);
            if (width + size.cp932Bytes > kValueLimit) break;
            cut += size.bytes;
            width += size.cp932Bytes;
        }
        value = value.substr(0, cut);
    }
    return std::string(value);
}

std::optional<std::string> Document::rawValue(QStringView section, QStringView key) const {
    const auto header = findSection(encode(section));
    if (!header) return std::nullopt;
    const auto found = findKey(*header, encode(key));
    if (!found) return std::nullopt;
    return readValue(lines_[found->line].text, found->value);
}

std::optional<QString> Document::value(QStringView section, QStringView key) const {
    const auto raw = rawValue(section, key);
    if (!raw) return std::nullopt;
    return decode(*raw);
}

QString Document::OneLine(const QString& text) {
    const qsizetype cr = text.indexOf(u'\r');
    const qsizetype lf = text.indexOf(u'\n');
    const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
    return end < 0 ? text : text.left(end);
}

bool Document::setValues(QStringView section, const std::vector<Entry>& entries) {
    std::vector<QString> texts;
    texts.reserve(entries.size());
    for (const Entry& entry : entries) texts.push_back(OneLine(entry.text));

    if (encoding_ == Encoding::Cp932) {
        // A value that stays as stored keeps its bytes and needs no encoding.
        bool needsUtf8 = false;
        std::vector<std::optional<Span>> replaced(lines_.size());
        const auto header = findSection(encode(section));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto found = header ? findKey(*header, encode(entries[i].key)) : std::nullopt;
            if (found && decode(readValue(lines_[found->line].text, found->value)) == texts[i]) continue;
            if (found) replaced[found->line] = found->value;
            if (!CanHold(Encoding::Cp932, texts[i])) needsUtf8 = true;
        }
        if (needsUtf8 && !convertTo(Encoding::Utf8, replaced)) return false;
    }
    const std::size_t header = makeSection(encode(section));
    for (std::size_t i = 0; i < entries.size(); ++i) setValue(header, encode(entries[i].key), texts[i]);
    // Back to code page 932, which Windows programs read, unless some line
    // needs UTF-8.
    if (encoding_ == Encoding::Utf8) convertTo(Encoding::Cp932, {});
    return true;
}

std::size_t Document::makeSection(const std::string& name) {
    if (const auto header = findSection(name)) return *header;
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = kNewLineEnd;
    lines_.push_back({"[" + name + "]", std::string(kNewLineEnd)});
    return lines_.size() - 1;
}

void Document::setValue(std::size_t header, const std::string& key, const QString& text) {
    std::string stored = encode(text);
    if (NeedsQuotes(stored)) stored = '"' + stored + '"';

    if (const auto found = findKey(header, key)) {
        Line& line = lines_[found->line];
        if (decode(readValue(line.text, found->value)) == text) return;
        line.text.replace(found->value.begin, found->value.end - found->value.begin, stored);
        return;
    }
    // Blank lines at the end of a section usually set it apart from the
    // next one; the new key goes before them.
    std::size_t last = header;
    for (std::size_t i = header + 1; i < lines_.size() && !isHeader(lines_[i]); ++i) {
        if (!IsBlankLine(lines_[i].text)) last = i;
    }
    if (lines_[last].end.empty()) lines_[last].end = kNewLineEnd;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), Line{key + "=" + stored, std::string(kNewLineEnd)});
}

bool Document::convertTo(Encoding target, const std::vector<std::optional<Span>>& replaced) {
    if (target == encoding_) return true;
    // Line ends are ASCII and end every character in both encodings, and so
    // do the blanks and "=" around a value, so each part converts alone.
    const auto carry = [&](std::string_view bytes, std::string& out) {
        const QString text = decode(bytes);
        const std::string converted = Encode(target, text);
        out += converted;
        return DecodedExactly(encoding_, bytes, text) && Decode(target, converted) == text;
    };
    std::vector<Line> lines;
    lines.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view text = lines_[i].text;
        std::string out;
        if (i < replaced.size() && replaced[i]) {
            const Span value = *replaced[i];
            if (!carry(text.substr(0, value.begin), out)) return false;
            out += Encode(target, decode(text.substr(value.begin, value.end - value.begin)));
            if (!carry(text.substr(value.end), out)) return false;
        } else if (!carry(text, out)) {
            return false;
        }
        lines.push_back({std::move(out), lines_[i].end});
    }
    lines_ = std::move(lines);
    encoding_ = target;
    leads_ = target == Encoding::Cp932 ? LeadByteSet::Cp932() : LeadByteSet::None();
    return true;
}

std::string Document::serialize() const {
    std::string body;
    for (const Line& line : lines_) body += line.text + line.end;
    if (encoding_ == Encoding::Cp932) return body;
    if (encoding_ == Encoding::Utf8) return std::string(kBom) + body;

    const bool little = encoding_ == Encoding::Utf16LE;
    const QString units = DecodeUnits(body);
    std::string out(little ? kBomLE : kBomBE);
    out.reserve(out.size() + 2 * static_cast<std::size_t>(units.size()) + oddByte_.size());
    for (const QChar unit : units) {
        const auto high = static_cast<char>(unit.unicode() >> 8);
        const auto low = static_cast<char>(unit.unicode() & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out + oddByte_;
}

}  // namespace lokvar::ini
