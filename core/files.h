// Files named by bytes, as the system takes them.
#pragma once

#include <cstdint>
#include <string>

namespace lokvar {

// The whole content of the file at `path` (bytes as the file system takes
// them), which may be a pipe. Throws std::system_error with the system's
// error number: EISDIR for a folder, EFBIG when it holds more than `limit`
// bytes.
std::string ReadFileBytes(const std::string& path, std::uint64_t limit);

}  // namespace lokvar
