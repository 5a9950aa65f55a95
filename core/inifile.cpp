#include "inifile.h"

#include <cstdint>

namespace lokvar::ini {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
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

std::string Encode(Encoding encoding, QStringView text) {
    if (encoding == Encoding::Cp932) return EncodeCp932(text);
    return text.toUtf8().toStdString();
}

QString Decode(Encoding encoding, std::string_view bytes) {
    if (encoding == Encoding::Cp932) return DecodeCp932(bytes);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

Document Document::Parse(std::string_view fileBytes) {
    if (fileBytes.starts_with(kBom)) return ParseBody(fileBytes.substr(kBom.size()), Encoding::Utf8);
    return ParseBody(fileBytes, Encoding::Cp932);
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

void Document::setValue(QStringView section, QStringView key, const QString& text) {
    const std::string sectionName = encode(section);
    const std::string keyName = encode(key);
    const Line newLine{keyName + "=" + encode(text), std::string(kNewLineEnd)};

    const auto header = findSection(sectionName);
    if (!header) {
        if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = kNewLineEnd;
        lines_.push_back({"[" + sectionName + "]", std::string(kNewLineEnd)});
        lines_.push_back(newLine);
        return;
    }
    if (const auto found = findKey(*header, keyName)) {
        Line& line = lines_[found->line];
        if (decode(readValue(line.text, found->value)) == text) return;
        line.text.replace(found->value.begin, found->value.end - found->value.begin, encode(text));
        return;
    }
    // Blank lines at the end of a section usually set it apart from the
    // next one; the new key goes before them.
    std::size_t last = *header;
    for (std::size_t i = *header + 1; i < lines_.size() && !isHeader(lines_[i]); ++i) {
        if (!IsBlankLine(lines_[i].text)) last = i;
    }
    if (lines_[last].end.empty()) lines_[last].end = kNewLineEnd;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), newLine);
}

bool Document::convertTo(Encoding target, bool lossy) {
    if (target == encoding_) return true;
    std::string body;
    for (const Line& line : lines_) body += line.text + line.end;
    // Line ends are ASCII and survive the conversion, so the lines stay the
    // same lines.
    const QString text = decode(body);
    const std::string converted = Encode(target, text);
    if (!lossy && (encode(text) != body || Decode(target, converted) != text)) return false;
    *this = ParseBody(converted, target);
    return true;
}

std::string Document::serialize() const {
    std::string out;
    if (encoding_ == Encoding::Utf8) out = kBom;
    for (const Line& line : lines_) out += line.text + line.end;
    return out;
}

}  // namespace lokvar::ini
