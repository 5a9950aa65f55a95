// SVG fonts read in.
#pragma once

#include "import.h"
#include "inputlimits.h"

#include <string_view>

namespace lokvar::fontconv {

// An SVG 1.1 font: the first <font> of the document. Throws InputError,
// also for a document beyond kMaxXmlDepth, kMaxXmlAttributes, kMaxGlyphs,
// kMaxGlyphPoints or kMaxFontPoints, and for one whose DTD declares
// entities: fonts need none, and a few small ones used many times expand
// into gigabytes.
SourceFont ReadSvgFont(std::string_view xml);

}  // namespace lokvar::fontconv
