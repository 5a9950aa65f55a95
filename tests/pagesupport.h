// Pages laid out as lokvar-render lays them out, with the bundled font: for
// the tests and the benchmarks of what is made from laid-out pages.
#pragma once

#include "files.h"
#include "fontfile.h"
#include "layout.h"
#include "pagefile.h"

#include <QString>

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

// The text and the page file of examples/.
inline const std::string kParagraph = std::string(LOKVAR_EXAMPLES) + "/paragraph/paragraph.txt";
inline const std::string kPostcard = std::string(LOKVAR_EXAMPLES) + "/postcard/postcard.json";

// The paragraph of examples/ (400 characters of Japanese), 5 mm tall, in a
// 120 x 150 mm box: 18 lines; vertical, in a 150 x 120 mm box.
inline layout::Page ParagraphPage(bool vertical) {
    layout::Page page;
    layout::BlockStyle style;
    style.heightMm = 5;
    if (vertical) style.direction = layout::Direction::Vertical;
    const Size box = vertical ? Size{150, 120} : Size{120, 150};
    page.blocks.push_back({QString::fromStdString(TextFile(kParagraph)).toStdU32String(), box, {0, 0}, style});
    return page;
}

// The postcard of examples/: three blocks on a 100 x 148 mm page.
inline layout::Page PostcardPage() {
    return layout::ReadPageFile(kPostcard, kPostcard, ReadWholeFile(kPostcard, 1 << 20), {}, TextFile);
}

}  // namespace lokvar::test
