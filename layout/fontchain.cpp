#include "fontchain.h"

namespace lokvar::layout {

FontChain::FontChain(std::vector<std::string> paths, std::span<const Code> codes, const FontReadOptions& options)
    : paths_(std::move(paths)), found_(std::size_t{1} << 16, false) {
    for (const std::string& path : paths_) fonts_.push_back(std::make_unique<FontPassReader>(path, codes, options));
}

std::string_view FontChain::Find(Code code) {
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        std::string_view strokes;
        try {
            strokes = fonts_[i]->Find(code);
        } catch (const FontError&) {
            failed_ = paths_[i];
            throw;
        }
        if (fonts_[i]->Found(code)) {
            found_[code] = true;
            return strokes;
        }
    }
    return {};
}

bool FontChain::Found(Code code) const { return found_[code]; }

}  // namespace lokvar::layout
