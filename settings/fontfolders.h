// Where the stroke fonts of an install are, and which of them a name
// means, for every program that opens a font: the bundled font is the
// default, and an installed font is opened by its name.
//
// The folders, in order: the install's own beside the program (a program
// in PREFIX/bin looks in PREFIX/share/lokvar/fonts; the build tree mirrors
// this with a link to the source tree's fonts/), then lokvar/fonts under
// XDG_DATA_HOME (~/.local/share) and under each folder of XDG_DATA_DIRS
// (/usr/local/share:/usr/share).
#pragma once

#include "fontfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar {

// The bundled font's name: its file is lokvar-gothic.txt.
inline constexpr char kBundledFontName[] = "lokvar-gothic";

// What the folders are found from; paths are bytes as the file system
// takes them, and an unset variable is empty.
struct FontSearch {
    std::string executable;  // this program's path
    std::string home;        // HOME
    std::string dataHome;    // XDG_DATA_HOME
    std::string dataDirs;    // XDG_DATA_DIRS
};

// This process's program and environment.
FontSearch ThisProcessFontSearch();

// The folders to look in, in order, each once. Relative folders in the
// variables are left out, as the XDG rules ask.
std::vector<std::string> FontFolders(const FontSearch& search);

struct InstalledFont {
    std::string name;  // the file's name without ".txt"
    std::string path;
};

// Every font in `folders`: each ".txt" file that holds a record the lookup
// can find, so that the licence texts beside a font are no font. A name is
// listed once, for the first folder that has it, in name order.
std::vector<InstalledFont> InstalledFonts(const std::vector<std::string>& folders);

// The first file of `folders` that the font name `name` ("lokvar-gothic",
// or "lokvar-gothic.txt") stands for; nullopt for none, and for a name with
// a "/" in it.
std::optional<std::string> FindFont(const std::vector<std::string>& folders, std::string_view name);

// What `--font VALUE` opens: a file of that name where there is one, else
// the installed font of that name, else `value` itself, so that the error
// names what was given. "-" (standard input) stays as it is.
std::string FontPathFor(const std::string& value, const std::vector<std::string>& folders);

// Whether records read from a font file hold one the lookup can find. A
// record with a line feed inside is lines of another form run together,
// as in a file with LF line ends (a Hershey file, licence texts), and no
// record.
bool HoldsFontRecords(const std::vector<FontRecord>& records);

}  // namespace lokvar
