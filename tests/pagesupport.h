// Pages laid out as lokvar-render lays them out, with the bundled font: for
// the tests and the benchmarks of what is made from laid-out pages.
#pragma once

#include "files.h"
#include "fontfile.h"
#include "layout.h"

#include <string>

namespace lokvar::test {

// A text file as a page file's text reference reads it, without the line
// break an editor leaves at its end.
inline std::string TextFile(const std::string& path) {
    std::string bytes = ReadWholeFile(path, 1 << 20);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    return bytes;
}

inline layout::PageLayout LaidOut(const layout::Page& page) {
    FontPassReader glyphs(LOKVAR_FONT_FILE, layout::CodesOf(page), kStreamFontRead);
    return layout::LayOutPage(page, glyphs);
}

}  // namespace lokvar::test
