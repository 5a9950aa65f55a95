// Turns the readable glyph source of a bundled stroke font into the font
// file the program reads.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace lokvar::fontgen {

// A mistake in the source, with the line it was found on.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The complete font file (bytes, CR LF line ends) for the source text
// (UTF-8). Throws SourceError.
std::string GenerateFont(std::string_view source);

}  // namespace lokvar::fontgen
