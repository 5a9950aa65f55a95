#include "inifile.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>

namespace lokvar::ini {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kBomLE = "\xFF\xFE";
constexpr std::string_view kBomBE = "\xFE\xFF";
constexpr std::string_view kNewLineEnd = "\r\n";
constexpr std::string_view kLf = "\n";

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

// Built once: every document and every conversion needs it.
const LeadByteSet& Cp932Leads() {
    static const LeadByteSet leads = LeadByteSet::Cp932();
    return leads;
}

bool IsUtf16(Encoding encoding) { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE; }

// Writes `cp` at `out` in UTF-8; returns the end.
char* PutUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | cp >> 6);
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | cp >> 12);
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | cp >> 18);
        *out++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The lines of a UTF-16 file are kept in UTF-8, so that one parser serves
// every encoding. A lone surrogate, which UTF-8 has no form for, takes the
// three bytes its code would, so every code unit comes back on writing.
std::string EncodeUnits(QStringView text) {
    // No unit takes more than three bytes; a pair takes four for two.
    std::string out(3 * static_cast<std::size_t>(text.size()), '\0');
    char* end = out.data();
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            end = PutUtf8(end, QChar::surrogateToUcs4(units[i], units[i + 1]));
            ++i;
        } else {
            end = PutUtf8(end, units[i]);
        }
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

QString DecodeUnits(std::string_view bytes) {
    // No character takes more units than bytes.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* end = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + len > bytes.size()) {
            *end++ = QChar::ReplacementCharacter;  // never made by EncodeUnits
            break;
        }
        char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<std::uint8_t>(bytes[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            *end++ = QChar::highSurrogate(cp);
            *end++ = QChar::lowSurrogate(cp);
        } else {
            *end++ = static_cast<char16_t>(cp);
        }
        i += len;
    }
    out.truncate(end - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

bool IsAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

// ASCII is the same in every encoding a line is kept in; most names and
// numbers need no converter.
std::string Encode(Encoding encoding, QStringView text) {
    if (IsAscii(text)) return text.toLatin1().toStdString();
    if (encoding == Encoding::Cp932) return EncodeCp932(text);
    if (IsUtf16(encoding)) return EncodeUnits(text);
    return text.toUtf8().toStdString();
}

QString Decode(Encoding encoding, std::string_view bytes) {
    if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (encoding == Encoding::Cp932) return DecodeCp932(bytes);
    if (IsUtf16(encoding)) return DecodeUnits(bytes);
    // Not QString::fromUtf8, which drops a U+FEFF at the start of a value:
    // the file's own mark is gone before a value is read.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Several texts through one code page 932 converter each way, as a
// converter is costly to open; `lossless` tells whether every character had
// a code. The texts hold no line break, and "\n" stands for itself and is
// part of no character there, so it keeps them apart both ways.
std::vector<std::string> EncodeLines(const std::vector<QString>& texts, bool* lossless) {
    if (texts.empty()) return {};
    QString joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += u'\n';
        joined += texts[i];
    }
    const std::string bytes = IsAscii(joined) ? joined.toLatin1().toStdString() : EncodeCp932(joined, lossless);
    std::vector<std::string> parts;
    parts.reserve(texts.size());
    for (std::size_t begin = 0;;) {
        const std::size_t end = bytes.find('\n', begin);
        parts.push_back(bytes.substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return parts;
}

std::vector<QString> DecodeLines(Encoding encoding, const std::vector<std::string>& parts) {
    if (parts.empty()) return {};
    if (encoding != Encoding::Cp932) {
        // Decoding UTF-8 needs no converter, so there is nothing to save.
        std::vector<QString> texts;
        texts.reserve(parts.size());
        for (const std::string& part : parts) texts.push_back(Decode(encoding, part));
        return texts;
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += parts[i];
    }
    const QString text = Decode(encoding, joined);
    std::vector<QString> texts;
    texts.reserve(parts.size());
    for (qsizetype begin = 0;;) {
        const qsizetype end = text.indexOf(u'\n', begin);
        texts.push_back(text.mid(begin, end < 0 ? -1 : end - begin));
        if (end < 0) break;
        begin = end + 1;
    }
    return texts;
}

// A lead byte with no trail byte after it, which reads as U+FFFD.
bool HasLoneLead(std::string_view bytes, const LeadByteSet& leads) {
    for (std::size_t i = 0; i < bytes.size(); i += CharLength(bytes, i, leads)) {
        if (leads.contains(static_cast<std::uint8_t>(bytes[i])) && CharLength(bytes, i, leads) == 1) return true;
    }
    return false;
}

bool NeedsQuotes(std::string_view stored) {
    if (stored.empty()) return false;
    if (IsBlank(stored.front()) || IsBlank(stored.back())) return true;
    return stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') && stored.back() == stored.front();
}

}  // namespace

Document Document::Parse(std::string_view fileBytes) {
    if (fileBytes.starts_with(kBom)) return ParseBody(std::string(fileBytes.substr(kBom.size())), Encoding::Utf8);
    const bool little = fileBytes.starts_with(kBomLE);
    if (!little && !fileBytes.starts_with(kBomBE)) return ParseBody(std::string(fileBytes), Encoding::Cp932);

    const std::string_view body = fileBytes.substr(kBomLE.size());
    QString units(static_cast<qsizetype>(body.size() / 2), Qt::Uninitialized);
    char16_t* unit = reinterpret_cast<char16_t*>(units.data());
    for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        const auto first = static_cast<std::uint8_t>(body[i]);
        const auto second = static_cast<std::uint8_t>(body[i + 1]);
        *unit++ = static_cast<char16_t>(little ? second << 8 | first : first << 8 | second);
    }
    Document doc = ParseBody(EncodeUnits(units), little ? Encoding::Utf16LE : Encoding::Utf16BE);
    if (body.size() % 2 != 0) doc.oddByte_ = body.back();
    return doc;
}

Document Document::ParseBody(std::string bytes, Encoding encoding) {
    Document doc;
    doc.encoding_ = encoding;
    doc.leads_ = encoding == Encoding::Cp932 ? Cp932Leads() : LeadByteSet::None();
    doc.text_ = std::move(bytes);
    const std::string_view body = doc.text_;
    std::size_t lines = 1;
    for (std::size_t nl = body.find('\n'); nl != std::string_view::npos; nl = body.find('\n', nl + 1)) ++lines;
    doc.lines_.reserve(lines);
    // "\n" is below 0x40, so a line end is never inside a character.
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t nl = body.find('\n', pos);
        if (nl == std::string_view::npos) {
            doc.lines_.push_back({pos, body.size() - pos, {}});
            break;
        }
        const bool crlf = nl > pos && body[nl - 1] == '\r';
        const std::size_t textEnd = crlf ? nl - 1 : nl;
        doc.lines_.push_back({pos, textEnd - pos, crlf ? kNewLineEnd : kLf});
        pos = nl + 1;
    }
    return doc;
}

Document::Line Document::newLine(std::string_view text) {
    const Line line{text_.size(), text.size(), kNewLineEnd};
    text_ += text;
    return line;
}

std::string Document::encode(QStringView text) const { return Encode(encoding_, text); }

std::string Document::encode(Name name) const {
    return encoding_ == Encoding::Cp932 ? std::string(name.cp932) : encode(name.text);
}

QString Document::decode(std::string_view bytes) const { return Decode(encoding_, bytes); }

bool Document::isHeader(const Line& line) const { return ParseLine(text(line), leads_).kind == ParsedLine::Section; }

std::optional<std::size_t> Document::findSection(const std::string& name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine parsed = ParseLine(text(lines_[i]), leads_);
        if (parsed.kind == ParsedLine::Section && NamesEqual(parsed.name, name, leads_)) return i;
    }
    return std::nullopt;
}

std::optional<Document::Located> Document::findKey(std::size_t header, const std::string& name) const {
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        const ParsedLine parsed = ParseLine(text(lines_[i]), leads_);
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

std::optional<std::string> Document::rawValue(Name section, Name key) const {
    const auto header = findSection(encode(section));
    if (!header) return std::nullopt;
    const auto found = findKey(*header, encode(key));
    if (!found) return std::nullopt;
    return readValue(text(lines_[found->line]), found->value);
}

Document::Found Document::readValues(Name section, const std::vector<Name>& keys) const {
    Found found{std::vector<std::optional<Located>>(keys.size()), std::vector<QString>(keys.size())};
    const auto header = findSection(encode(section));
    if (!header) return found;
    std::vector<std::string> raw(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        found.where[i] = findKey(*header, encode(keys[i]));
        if (found.where[i]) raw[i] = readValue(text(lines_[found.where[i]->line]), found.where[i]->value);
    }
    found.read = DecodeLines(encoding_, raw);
    return found;
}

std::vector<std::optional<QString>> Document::values(Name section, const std::vector<Name>& keys) const {
    const Found found = readValues(section, keys);
    std::vector<std::optional<QString>> values(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (found.where[i]) values[i] = found.read[i];
    }
    return values;
}

QString Document::OneLine(const QString& text) {
    const qsizetype cr = text.indexOf(u'\r');
    const qsizetype lf = text.indexOf(u'\n');
    const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
    return end < 0 ? text : text.left(end);
}

bool Document::setValues(Name section, const std::vector<Entry>& entries) {
    std::vector<QString> texts;
    texts.reserve(entries.size());
    for (const Entry& entry : entries) texts.push_back(OneLine(entry.text));

    // A value that already reads as its text keeps its bytes; it needs no
    // encoding, and keeps whatever encoding its line has.
    std::vector<bool> kept(entries.size());
    std::vector<std::optional<Span>> replaced(lines_.size());
    std::vector<Name> keys;
    keys.reserve(entries.size());
    for (const Entry& entry : entries) keys.push_back(entry.key);
    const Found found = readValues(section, keys);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        kept[i] = found.where[i] && found.read[i] == texts[i];
        if (found.where[i] && !kept[i]) replaced[found.where[i]->line] = found.where[i]->value;
    }
    // A value code page 932 cannot hold, or would read back as another
    // character, needs UTF-8. A kept value holds its own bytes, whatever
    // they are; in a UTF-8 file the way back checks it with every line.
    std::vector<QString> checkedTexts;
    if (encoding_ == Encoding::Cp932 || encoding_ == Encoding::Utf8) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!kept[i]) checkedTexts.push_back(texts[i]);
        }
    }
    bool lossless = true;
    const std::vector<std::string> cp932 = EncodeLines(checkedTexts, &lossless);
    // A character written as "?" needs no second look.
    const bool needsUtf8 = !lossless || DecodeLines(Encoding::Cp932, cp932) != checkedTexts;
    if (needsUtf8 && encoding_ == Encoding::Cp932 && !convertToUtf8(replaced)) return false;
    const std::size_t header = makeSection(encode(section));
    // A file still in code page 932 was one from the start, so the values
    // set are the ones checked, in their order, already encoded.
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept[i]) continue;
        setValue(header, encode(entries[i].key), encoding_ == Encoding::Cp932 ? cp932[next++] : encode(texts[i]));
    }
    // A UTF-8 file stays UTF-8 even when every line would fit code page 932
    // again: another program's section must keep its bytes.
    return true;
}

std::size_t Document::makeSection(const std::string& name) {
    if (const auto header = findSection(name)) return *header;
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = kNewLineEnd;
    lines_.push_back(newLine("[" + name + "]"));
    return lines_.size() - 1;
}

void Document::setValue(std::size_t header, const std::string& key, std::string stored) {
    if (NeedsQuotes(stored)) stored = '"' + stored + '"';

    if (const auto found = findKey(header, key)) {
        const std::string_view old = text(lines_[found->line]);
        const std::string changed =
            std::string(old.substr(0, found->value.begin)) + stored + std::string(old.substr(found->value.end));
        const std::string_view end = lines_[found->line].end;
        lines_[found->line] = newLine(changed);
        lines_[found->line].end = end;
        return;
    }
    // Blank lines at the end of a section usually set it apart from the
    // next one; the new key goes before them.
    std::size_t last = header;
    for (std::size_t i = header + 1; i < lines_.size() && !isHeader(lines_[i]); ++i) {
        if (!IsBlankLine(text(lines_[i]))) last = i;
    }
    if (lines_[last].end.empty()) lines_[last].end = kNewLineEnd;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), newLine(key + "=" + stored));
}

bool Document::convertToUtf8(const std::vector<std::optional<Span>>& replaced) {
    // A value about to be set anew need not survive: it is carried as a
    // placeholder, so that its line keeps its shape around it.
    std::string body;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = text(lines_[i]);
        if (i < replaced.size() && replaced[i]) {
            const Span value = *replaced[i];
            body.append(line.substr(0, value.begin)).append("?").append(line.substr(value.end));
        } else {
            body += line;
        }
        body += lines_[i].end;
    }
    // What surely has no form in the target fails before any conversion,
    // which costs far more than this look.
    if (HasLoneLead(body, leads_)) return false;
    // Line ends are ASCII and end every character in both encodings, so
    // the lines stay the same lines. Code page 932 decodes bytes that are no
    // text, and nothing else, to U+FFFD; any other text is whole characters,
    // which UTF-8 holds and reads back unchanged.
    const QString decoded = decode(body);
    if (decoded.contains(QChar(QChar::ReplacementCharacter))) return false;
    *this = ParseBody(Encode(Encoding::Utf8, decoded), Encoding::Utf8);
    return true;
}

std::string Document::serialize() const {
    std::size_t size = 0;
    for (const Line& line : lines_) size += line.length + line.end.size();
    std::string body;
    body.reserve(size);
    for (const Line& line : lines_) body.append(text(line)).append(line.end);
    if (encoding_ == Encoding::Cp932) return body;
    if (encoding_ == Encoding::Utf8) return std::string(kBom) + body;

    const bool little = encoding_ == Encoding::Utf16LE;
    const QString units = DecodeUnits(body);
    std::string out(little ? kBomLE : kBomBE);
    const std::size_t start = out.size();
    out.resize(start + 2 * static_cast<std::size_t>(units.size()));
    char* put = out.data() + start;
    for (const QChar unit : units) {
        const auto high = static_cast<char>(unit.unicode() >> 8);
        const auto low = static_cast<char>(unit.unicode() & 0xFF);
        *put++ = little ? low : high;
        *put++ = little ? high : low;
    }
    return out + oddByte_;
}

}  // namespace lokvar::ini
