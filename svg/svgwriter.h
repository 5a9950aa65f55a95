// SVG documents written onto a device as they are made, through
// QXmlStreamWriter. Each tag stands on a line of its own, except that text
// content follows its start tag directly; the outputs have always been
// laid out so.
#pragma once

#include "numbers.h"

#include <QXmlStreamWriter>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class QIODevice;

namespace lokvar::svg {

// "#rrggbb" for 0xRRGGBB; higher bits (a QRgb's alpha) are ignored.
std::string Color(std::uint32_t rgb);

// The d attribute of open polylines: M and L commands, a blank between
// the two numbers of a point.
class PathData {
public:
    using NumberText = std::string (*)(double);

    // Coordinates are written by `number`; `spaced` puts a blank before each
    // command but the first.
    explicit PathData(NumberText number = FormatShortest, bool spaced = false);

    void MoveTo(double x, double y);
    void LineTo(double x, double y);

    const std::string& text() const { return text_; }

private:
    void Command(char command, double x, double y);

    NumberText number_;
    bool spaced_;
    std::string text_;
};

class Document {
public:
    // Nothing is written before the first call.
    explicit Document(QIODevice& device);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The XML declaration and the root <svg> in the SVG namespace;
    // attributes may follow. A `doctype` goes between them, and the
    // declaration then says standalone="no".
    void BeginSvg(std::string_view doctype = {});
    // The root of a picture `width` by `height` (as written: "40",
    // "12.5mm") showing the user-space box min-x, min-y, width, height.
    void BeginPicture(std::string_view width, std::string_view height, const std::array<std::string, 4>& viewBox);

    // An element with content, closed by End, or one without; attributes
    // follow, in the order given, until the next element or text.
    void Begin(std::string_view name);
    void Empty(std::string_view name);
    // Values and text are UTF-8. What XML 1.0 cannot hold (bytes that are
    // no UTF-8, controls but tab, line feed and carriage return) is written
    // as U+FFFD, so that the document is always well-formed.
    void Attribute(std::string_view name, std::string_view value);
    // Content of the element begun last.
    void Characters(std::string_view text);
    void End();

    // <g> of paths stroked in `rgb`, `width` wide (as written), with round
    // caps and joins and no fill; End closes it.
    void BeginStrokes(std::uint32_t rgb, std::string_view width);
    void Path(const PathData& d);
    // <text> at x, y.
    void Text(std::string_view x, std::string_view y, std::string_view text);
    // <metadata> holding the lines, each on a line of its own.
    void Metadata(std::span<const std::string> lines);

    // Ends every element still open. False when the device failed.
    bool Finish();

private:
    void NextTag();

    QXmlStreamWriter xml_;
    int depth_ = 0;
    bool tagEnds_ = false;  // the last tag still wants its line break
};

// The bytes of a document that `write` writes in memory.
std::string InMemory(const std::function<void(Document&)>& write);

}  // namespace lokvar::svg
