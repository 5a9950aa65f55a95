#include "fontbytes.h"

#include "files.h"
#include "fontfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace lokvar::editor {
namespace {

std::runtime_error SaveError(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
            return std::runtime_error("ファイルへのアクセスが拒否されました");
        case ENOSPC:
        case EDQUOT:
            return std::runtime_error("ディスクに空きがありません");
        case ENOENT:
        case ENOTDIR:
            return std::runtime_error("不正なファイル名です");
        default:
            return std::runtime_error("I/O エラー (" + std::to_string(err) + ")");
    }
}

}  // namespace

std::string LoadFontBytes(const std::string& path) {
    constexpr FontReadOptions options{true, kFontSizeLimit};
    // The lookup's own read tells why a file cannot be had, in its words;
    // the bytes are then read whole.
    ReadFontRecords(path, options);
    try {
        return ReadFileBytes(path, kFontSizeLimit);
    } catch (const std::system_error& e) {
        throw FontError("I/O エラー (" + std::to_string(e.code().value()) + ")");
    }
}

void SaveBytes(const std::string& path, std::string_view bytes) {
    std::string target = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool existed = stat(target.c_str(), &old) == 0;
    std::string temp = target + ".XXXXXX";
    const auto slash = temp.rfind('/');
    temp.insert(slash == std::string::npos ? 0 : slash + 1, ".");
    const int fd = mkstemp(temp.data());
    if (fd < 0) throw SaveError(errno);
    struct Cleanup {
        const std::string& name;
        bool done = false;
        ~Cleanup() {
            if (!done) unlink(name.c_str());
        }
    } cleanup{temp};
    int err = 0;
    for (std::size_t written = 0; written < bytes.size() && err == 0;) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) written += static_cast<std::size_t>(n);
    }
    if (err == 0 && existed && fchmod(fd, old.st_mode & 07777) != 0) err = errno;
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) throw SaveError(err);
    cleanup.done = true;
}

}  // namespace lokvar::editor
