// The editor's reads and writes of font files, in one place, until the
// core's file layer takes them over.
#pragma once

#include <string>
#include <string_view>

namespace lokvar::editor {

// The whole font file at `path` (bytes as the file system takes them), a
// regular file of at most 256 MB. Throws FontError with the window's
// message for a file it cannot open.
std::string LoadFontBytes(const std::string& path);

// Replaces the file at `path` (or the file a symbolic link there names)
// with `bytes` whole or not at all: written to a temporary file beside it,
// flushed, given the old file's permissions, then renamed over it. Throws
// std::runtime_error with a message for the user.
void SaveBytes(const std::string& path, std::string_view bytes);

}  // namespace lokvar::editor
