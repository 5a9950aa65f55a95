// The editor's reads and writes of font files, through the core's file
// layer, with the messages the editor shows.
#pragma once

#include <string>
#include <string_view>

namespace lokvar::editor {

// The whole font file at `path` (bytes as the file system takes them), a
// regular file of at most 256 MB. Throws FontError with the window's
// message for a file it cannot open.
std::string LoadFontBytes(const std::string& path);

// Replaces the file at `path` (or the file a symbolic link there names)
// with `bytes` whole or not at all, keeping its permissions. Throws
// std::runtime_error with a message for the user.
void SaveBytes(const std::string& path, std::string_view bytes);

}  // namespace lokvar::editor
