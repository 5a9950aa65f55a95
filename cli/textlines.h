// Text as the command line gives it: escapes for line breaks, and lines.
#pragma once

#include "layout.h"

#include <string>
#include <string_view>
#include <vector>

namespace lokvar::cli {

// A text as typed on the command line, where a line break cannot be typed:
// "\n" (backslash, n) breaks the line and "\\" is one backslash; any other
// backslash stands for itself, so that "C:\x" needs no doubling.
std::string UnescapeText(std::string_view text);

// The lines of `text`, apart at LF, CR LF or CR. An empty text is one empty
// line; a break at the end leaves an empty last line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace lokvar::cli
