// How the converter's readers word the limits of a font (not part of its
// API), so that every reader refuses a font beyond them in the same words.
#pragma once

#include "inputlimits.h"

#include <string>

namespace lokvar::fontconv {

inline std::string TooManyGlyphs() {
    return "more than " + std::to_string(kMaxGlyphs) + " glyphs, the limit for a font";
}

}  // namespace lokvar::fontconv
