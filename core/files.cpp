#include "files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace lokvar {

std::string ReadFileBytes(const std::string& path, std::uint64_t limit) {
    const auto fail = [](int err) { return std::system_error(err, std::generic_category()); };
    if (path.find('\0') != std::string::npos) throw fail(EINVAL);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file) throw fail(errno);
    struct stat st {};
    if (fstat(fileno(file.get()), &st) != 0) throw fail(errno);
    if (S_ISDIR(st.st_mode)) throw fail(EISDIR);
    // A regular file tells its size; a pipe is held to the limit while it is read.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) throw fail(EFBIG);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        if (bytes.size() + n > limit) throw fail(EFBIG);
        bytes.append(buffer, n);
        if (n < sizeof buffer) {
            if (std::ferror(file.get())) throw fail(errno);
            return bytes;
        }
    }
}

}  // namespace lokvar
