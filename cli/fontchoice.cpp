#include "fontchoice.h"

#include "arguments.h"
#include "files.h"
#include "fontfolders.h"

#include <algorithm>
#include <iostream>

namespace lokvar::cli {
namespace {

std::string FolderList(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& folder : folders) out += (out.empty() ? "" : ", ") + Shown(folder);
    return out;
}

}  // namespace

std::string ChosenFontFile(const std::optional<std::string>& given, const std::vector<std::string>& folders,
                           const std::string& give) {
    if (given) return FontPathFor(*given, folders);
    if (std::optional<std::string> bundled = FindFont(folders, kBundledFontName)) return *bundled;
    throw UsageError("no font: " + give + "; the bundled font " + kBundledFontName + " is in none of " +
                     FolderList(folders));
}

void ListInstalledFonts(const char* program, const std::vector<std::string>& folders) {
    const std::vector<InstalledFont> fonts = InstalledFonts(folders);
    if (fonts.empty()) std::cerr << program << ": no installed fonts in " << FolderList(folders) << "\n";
    std::size_t width = 0;
    for (const InstalledFont& font : fonts) width = std::max(width, font.name.size());
    for (const InstalledFont& font : fonts) {
        std::cout << font.name << std::string(width + 2 - font.name.size(), ' ') << font.path << '\n';
    }
}

}  // namespace lokvar::cli
