// Several stroke fonts as one: each code drawn from the first font that has
// a record of it, so that a text can borrow what one font lacks from
// another. All stroke fonts share the 30 x 32 grid, so a borrowed glyph
// stands on the same grid as the rest.
//
//     FontChain fonts({"mine.txt", "lokvar-gothic.txt"}, layout::CodesOf(page, typed));
//     const layout::PageLayout laid = layout::LayOutPage(page, typed, fonts);
#pragma once

#include "fontfile.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lokvar::layout {

class FontChain : public GlyphSource {
public:
    // Each font is read forward once, and only as far as the codes that the
    // fonts before it lack.
    FontChain(std::vector<std::string> paths, std::span<const Code> codes,
              const FontReadOptions& options = kWindowFontRead);

    // Throws FontError from the font that fails, whose path failedPath()
    // then gives.
    std::string_view Find(Code code) override;
    // Whether any font has a record of `code`, once Find has asked.
    bool Found(Code code) const;

    const std::vector<std::string>& paths() const { return paths_; }
    const std::string& failedPath() const { return failed_; }

private:
    std::vector<std::string> paths_;
    std::vector<std::unique_ptr<FontPassReader>> fonts_;
    std::vector<bool> found_;  // by code: a font has it
    std::string failed_;
};

}  // namespace lokvar::layout
