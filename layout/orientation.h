// How a character stands in vertical writing: Unicode's Vertical_Orientation
// property (UAX #50), from the installed VerticalOrientation.txt.
#pragma once

namespace lokvar::layout {

enum class VerticalOrientation {
    U,   // upright, as in horizontal text
    R,   // turned 90 degrees clockwise
    Tu,  // a vertical form of its own, else upright
    Tr,  // a vertical form of its own, else turned
};

VerticalOrientation VerticalOrientationOf(char32_t c);

}  // namespace lokvar::layout
