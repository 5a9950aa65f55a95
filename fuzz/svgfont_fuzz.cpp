// Arbitrary bytes as an SVG font: read, or refused with a reason; what is
// read fits its cells and writes as a font file.
#include "importcheck.h"
#include "svgfont.h"

#include <cstdint>

using namespace lokvar::fontconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckRead(ReadSvgFont, data, size);
    return 0;
}
