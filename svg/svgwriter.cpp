#include "svgwriter.h"

#include <QBuffer>
#include <QIODevice>
#include <QString>

#include <cstdio>

namespace lokvar::svg {
namespace {

QString Utf16(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// `text` as characters XML 1.0 can hold: what is no UTF-8, and the
// controls and non-characters XML forbids, become U+FFFD, so that every
// document reads back, whatever a font's file name or comments hold.
// Tab, line feed and carriage return stay; in an attribute the writer
// keeps them as character references.
QString XmlText(std::string_view text) {
    QString s = Utf16(text);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        const bool blank = u == '\t' || u == '\n' || u == '\r';
        const bool lone = QChar::isSurrogate(u) &&
                          !(QChar::isHighSurrogate(u) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) &&
                          !(QChar::isLowSurrogate(u) && i > 0 && s[i - 1].isHighSurrogate());
        if ((u < 0x20 && !blank) || u == 0xFFFE || u == 0xFFFF || lone) s[i] = QChar::ReplacementCharacter;
    }
    return s;
}

}  // namespace

std::string Color(std::uint32_t rgb) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buffer;
}

PathData::PathData(NumberText number, bool spaced) : number_(number), spaced_(spaced) {}

void PathData::MoveTo(double x, double y) { Command('M', x, y); }

void PathData::LineTo(double x, double y) { Command('L', x, y); }

void PathData::Command(char command, double x, double y) {
    if (spaced_ && !text_.empty()) text_ += ' ';
    text_ += command;
    text_ += number_(x);
    text_ += ' ';
    text_ += number_(y);
}

Document::Document(QIODevice& device) : xml_(&device) {}

void Document::BeginSvg(std::string_view doctype) {
    if (doctype.empty()) {
        xml_.writeStartDocument();
    } else {
        xml_.writeStartDocument(QStringLiteral("1.0"), false);
        xml_.writeCharacters(QStringLiteral("\n"));
        xml_.writeDTD(Utf16(doctype));
    }
    xml_.writeCharacters(QStringLiteral("\n"));
    Begin("svg");
    xml_.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
}

void Document::BeginPicture(std::string_view width, std::string_view height,
                            const std::array<std::string, 4>& viewBox) {
    BeginSvg();
    Attribute("width", width);
    Attribute("height", height);
    Attribute("viewBox", viewBox[0] + ' ' + viewBox[1] + ' ' + viewBox[2] + ' ' + viewBox[3]);
}

void Document::NextTag() {
    if (tagEnds_) xml_.writeCharacters(QStringLiteral("\n"));
    tagEnds_ = true;
}

void Document::Begin(std::string_view name) {
    NextTag();
    xml_.writeStartElement(Utf16(name));
    ++depth_;
}

void Document::Empty(std::string_view name) {
    NextTag();
    xml_.writeEmptyElement(Utf16(name));
}

void Document::Attribute(std::string_view name, std::string_view value) {
    xml_.writeAttribute(Utf16(name), XmlText(value));
}

void Document::Characters(std::string_view text) {
    tagEnds_ = false;
    xml_.writeCharacters(XmlText(text));
}

void Document::End() {
    NextTag();
    xml_.writeEndElement();
    --depth_;
}

void Document::BeginStrokes(std::uint32_t rgb, std::string_view width) {
    Begin("g");
    Attribute("fill", "none");
    Attribute("stroke", Color(rgb));
    Attribute("stroke-width", width);
    Attribute("stroke-linecap", "round");
    Attribute("stroke-linejoin", "round");
}

void Document::Path(const PathData& d) {
    Empty("path");
    Attribute("d", d.text());
}

void Document::Text(std::string_view x, std::string_view y, std::string_view text) {
    Begin("text");
    Attribute("x", x);
    Attribute("y", y);
    Characters(text);
    End();
}

void Document::Metadata(std::span<const std::string> lines) {
    Begin("metadata");
    Characters("\n");
    for (const std::string& line : lines) {
        Characters(line);
        Characters("\n");
    }
    End();
}

bool Document::Finish() {
    while (depth_ > 0) End();
    // Its line break ends the root's line.
    xml_.writeEndDocument();
    return !xml_.hasError();
}

std::string InMemory(const std::function<void(Document&)>& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Document svg(buffer);
    write(svg);
    svg.Finish();
    return buffer.data().toStdString();
}

}  // namespace lokvar::svg
