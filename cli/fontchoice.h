// The font a command line opens, and --fonts, alike in lokvar-render and
// lokvar-font (the finding itself is fontfolders.h's, for windows too).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lokvar::cli {

// The file a font argument names, a file or an installed font's name; the
// bundled font without one. Throws UsageError, saying `give` ("give --font
// FILE") and where the bundled font was looked for, when it is not there.
std::string ChosenFontFile(const std::optional<std::string>& given, const std::vector<std::string>& folders,
                           const std::string& give);

// --fonts: a line for each installed font, its name and its file, on
// standard output; `program`'s word on standard error when there is none.
void ListInstalledFonts(const char* program, const std::vector<std::string>& folders);

}  // namespace lokvar::cli
