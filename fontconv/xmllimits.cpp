#include "xmllimits.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace lokvar::fontconv {
namespace {

// The value of the encoding declared in the XML declaration at the start of
// `xml`; nothing without one, and "?" for one that does not read plainly.
std::optional<std::string> DeclaredEncoding(std::string_view xml) {
    if (xml.starts_with("\xEF\xBB\xBF")) xml.remove_prefix(3);
    if (!xml.starts_with("<?xml")) return std::nullopt;
    const std::string_view declaration = xml.substr(0, xml.find("?>"));
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return std::nullopt;
    if (declaration.find("encoding", at + 1) != std::string_view::npos) return "?";
    std::string_view rest = declaration.substr(at + 8);
    const auto skipSpace = [&] {
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    };
    skipSpace();
    if (!rest.starts_with('=')) return "?";
    rest.remove_prefix(1);
    skipSpace();
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return "?";
    const auto close = rest.find(rest.front(), 1);
    if (close == std::string_view::npos) return "?";
    return std::string(rest.substr(1, close - 1));
}

// A byte order mark or a zero byte of UTF-16 or UTF-32 at the start, from
// which the reader takes the document's encoding before any declaration.
bool MarkedWide(std::string_view xml) {
    return (xml.size() >= 2 && (xml[0] == '\0' || xml[1] == '\0')) || xml.starts_with("\xFE\xFF") ||
           xml.starts_with("\xFF\xFE");
}

// Whether the reader takes `xml` for UTF-8.
bool ReadAsUtf8(std::string_view xml) {
    if (MarkedWide(xml)) return false;
    const std::optional<std::string> encoding = DeclaredEncoding(xml);
    if (!encoding) return true;
    std::string lower = *encoding;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "utf-8" || lower == "utf8";
}

// One pass over text in which the markup characters are themselves (UTF-8,
// as the reader turns any document into): each start tag's attributes
// counted by their "=" outside quoted values. An attribute value holds no
// "<", so whatever the context (a comment, a DTD), counting starts afresh
// at each "<", and an element the reader reads is never counted short.
std::optional<XmlRefusal> CountAttributes(std::string_view text) {
    int line = 1;
    int tagLine = 0;
    bool inTag = false;
    char quote = 0;
    int attributes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
        if (c == '<') {
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            inTag = next != '!' && next != '?' && next != '/';
            quote = 0;
            attributes = 0;
            tagLine = line;
            continue;
        }
        if (!inTag) continue;
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            inTag = false;
        } else if (c == '=' && ++attributes > kMaxXmlAttributes) {
            return XmlRefusal{"an element has more than " + std::to_string(kMaxXmlAttributes) +
                                  " attributes, the limit (fonts need a few dozen at most)",
                              tagLine};
        }
    }
    return std::nullopt;
}

}  // namespace

XmlReader::XmlReader(std::string_view xml)
    : QXmlStreamReader(ReadAsUtf8(xml) ? QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size()))
                                       : QByteArray()) {
    if (ReadAsUtf8(xml)) {
        refused_ = CountAttributes(xml);
        return;
    }
    // Any other encoding is decoded here, as the reader would, and the
    // reader given the text: the attributes are counted in what it reads.
    QStringDecoder decoder;
    if (MarkedWide(xml)) {
        const QByteArray start(xml.data(), static_cast<qsizetype>(std::min<std::size_t>(xml.size(), 4)));
        if (const auto marked = QStringConverter::encodingForData(start, '<')) decoder = QStringDecoder(*marked);
    } else if (const auto declared = DeclaredEncoding(xml)) {
        decoder = QStringDecoder(declared->c_str());
    }
    if (!decoder.isValid()) {
        refused_ = XmlRefusal{"the document's encoding is not one the reader knows", 1};
        return;
    }
    const QString text = decoder(QByteArrayView(xml.data(), static_cast<qsizetype>(xml.size())));
    if (decoder.hasError()) {
        refused_ = XmlRefusal{"the document is not valid text in its encoding", 1};
        return;
    }
    refused_ = CountAttributes(text.toUtf8().toStdString());
    if (!refused_) addData(text);
}

}  // namespace lokvar::fontconv
