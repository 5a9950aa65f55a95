/*
 * Turns the program's own path and environment into an ordered list of font folders, then finds
 * fonts by walking that list. The order is the precedence: in the listing and in the lookup by
 * name alike, the first folder with a match wins. The listing reads each candidate and keeps only
 * files with usable records, while the lookup asks only for a regular file, so a name may open a
 * file that the listing leaves out. No results are kept between calls, so each one sees the disk
 * as it is then.
 */
#include "fontfolders.h"

#include "fontfile.h"
#include "settings.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace lokvar {
namespace {

constexpr std::string_view kFontEnding = ".txt";

// Unset and empty come out alike; the test is needed because a std::string must not be built from
// a null pointer.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// stat follows symbolic links, so a link to a font file counts, while a dangling link or a folder
// named like a font does not.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileName(std::string_view name) {
    return std::string(name) + (name.ends_with(kFontEnding) ? "" : std::string(kFontEnding));
}

}  // namespace

FontSearch ThisProcessFontSearch() {
    return {QFile::encodeName(ExecutablePath()).toStdString(), Variable("HOME"), Variable("XDG_DATA_HOME"),
            Variable("XDG_DATA_DIRS")};
}

std::vector<std::string> FontFolders(const FontSearch& search) {
    std::vector<std::string> folders;
    // Paths are compared as text after "/a/b/../c" becomes "/a/c", without asking the disk; a
    // repeated folder keeps its first, higher place.
    const auto add = [&folders](const std::filesystem::path& folder) {
        const std::string path = folder.lexically_normal().native();
        if (std::find(folders.begin(), folders.end(), path) == folders.end()) folders.push_back(path);
    };
    const std::filesystem::path executable(search.executable);
    if (executable.is_absolute()) add(executable.parent_path() / LOKVAR_FONTS_FROM_PROGRAM);
    if (std::filesystem::path(search.dataHome).is_absolute()) {
        add(std::filesystem::path(search.dataHome) / "lokvar/fonts");
    } else if (std::filesystem::path(search.home).is_absolute()) {
        add(std::filesystem::path(search.home) / ".local/share/lokvar/fonts");
    }
    std::string dirs = search.dataDirs;
    // An unset or empty variable stands for its default; one of nothing
    // but separators or relative folders names none.
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    // For "/a:/b" (5 bytes) the pieces end at 2 and 5, and start moves 0, 3, 6, which ends the
    // loop. An empty piece is not absolute and is skipped.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path dir(dirs.substr(start, end - start));
        if (dir.is_absolute()) add(dir / "lokvar/fonts");
        start = end + 1;
    }
    return folders;
}

bool HoldsFontRecords(const std::vector<FontRecord>& records) {
    return std::any_of(records.begin(), records.end(), [](const FontRecord& r) {
        return ParseCode(r.code).has_value() && r.strokes.find('\n') == std::string::npos;
    });
}

std::vector<InstalledFont> InstalledFonts(const std::vector<std::string>& folders) {
    std::map<std::string, std::string> found;
    for (const std::string& folder : folders) {
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        if (error) continue;
        std::set<std::string> names;
        for (const auto& entry : entries) {
            const std::string name = entry.path().filename().native();
            // The strict size test drops a file called just ".txt", whose name would be empty.
            if (name.size() > kFontEnding.size() && name.ends_with(kFontEnding)) names.insert(name);
        }
        for (const std::string& name : names) {
            const std::string stem = name.substr(0, name.size() - kFontEnding.size());
            const std::string path = (std::filesystem::path(folder) / name).native();
            // A name already found is passed over before its file is read. A file that fails the
            // checks does not claim its name, so a later folder can still supply it.
            if (found.contains(stem) || !IsRegularFile(path)) continue;
            try {
                if (HoldsFontRecords(ReadFontRecords(path))) found.emplace(stem, path);
            } catch (const FontError&) {
                // A file that cannot be read is no font to offer.
            }
        }
    }
    std::vector<InstalledFont> fonts;
    for (auto& [name, path] : found) fonts.push_back({name, std::move(path)});
    return fonts;
}

std::optional<std::string> FindFont(const std::vector<std::string>& folders, std::string_view name) {
    // A "/" could lead out of the folders, and an empty name would look for ".txt".
    if (name.empty() || name == kFontEnding || name.find('/') != std::string_view::npos) return std::nullopt;
    for (const std::string& folder : folders) {
        const std::string path = (std::filesystem::path(folder) / FileName(name)).native();
        if (IsRegularFile(path)) return path;
    }
    return std::nullopt;
}

std::string FontPathFor(const std::string& value, const std::vector<std::string>& folders) {
    if (value == "-") return value;
    struct stat st {};
    // Anything that exists is taken, not only regular files, so a pipe works, and a file in the
    // working directory wins over an installed font of the same name.
    if (stat(value.c_str(), &st) == 0) return value;
    return FindFont(folders, value).value_or(value);
}

}  // namespace lokvar
