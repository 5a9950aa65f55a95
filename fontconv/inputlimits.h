// Bad input, and the limits on what the readers accept.
#pragma once

#include "error.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace lokvar::fontconv {

// Bad input. what() says what is wrong (English); line() is the line of the
// input it was found on, 0 when no line helps; file() the file within a
// folder given as the input, empty for the input itself.
class InputError : public Error {
public:
    explicit InputError(const std::string& what, int line = 0, std::string file = {})
        : Error(ErrorKind::Input, what), line_(line), file_(std::move(file)) {}
    int line() const { return line_; }
    const std::string& file() const { return file_; }

private:
    int line_;
    std::string file_;
};

// No font of these formats comes near this; a bigger file is a mistake and
// is refused before it is read (ReadWholeFile's limit).
inline constexpr std::uint64_t kMaxInputBytes = 64u << 20;

// Limits on what a file within kMaxInputBytes can make the readers build,
// so that a hostile file is refused quickly instead of taking minutes or
// gigabytes. Real fonts stay far below them. Each is named in the message
// of the InputError (or KanjiError) that refuses a file beyond it.
//
// Elements inside one another in an SVG document: fonts need five or six.
inline constexpr int kMaxXmlDepth = 256;
// Attributes of one element of an SVG document: the XML reader compares
// each with every one before it, so an element's time grows with the
// square of their number. Fonts need a few dozen at most.
inline constexpr int kMaxXmlAttributes = 256;
// Points of one glyph or drawing once flattened (as FlattenPath counts
// them): a real glyph has hundreds at most.
inline constexpr std::size_t kMaxGlyphPoints = 20000;
// Points of all glyphs of a font together.
inline constexpr std::size_t kMaxFontPoints = 4000000;
// Glyphs of one font: no font format holds more.
inline constexpr std::size_t kMaxGlyphs = 65535;

}  // namespace lokvar::fontconv
