#include "files.h"

#include "internal/fd.h"

#include <QBuffer>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lokvar {
namespace {

using internal::Fd;
using internal::FolderOf;
using internal::Open;

constexpr char kStandard[] = "-";

// Length of the UTF-8 sequence at `s[i]`, or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, min = 0x80, code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, min = 0x800, code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, min = 0x10000, code = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < min || code > 0x10FFFF || surrogate ? 0 : n;
}

std::string Named(const std::string& path, const char* stream) { return path == kStandard ? stream : Shown(path); }

FileError ReadError(const std::string& path, int err, const std::string& reason = {}) {
    const std::string why = reason.empty() ? SystemReason(err) : reason;
    return FileError("cannot read " + Named(path, "standard input") + ": " + why, err);
}

FileError WriteError(const std::string& path, int err, const std::string& reason = {}) {
    const std::string why = reason.empty() ? SystemReason(err) : reason;
    return FileError("cannot write " + Named(path, "standard output") + ": " + why, err);
}

std::string LimitText(std::uint64_t limit) {
    constexpr std::uint64_t kMb = 1 << 20;
    if (limit >= kMb && limit % kMb == 0) return std::to_string(limit / kMb) + " MB";
    return std::to_string(limit) + (limit == 1 ? " byte" : " bytes");
}

// 0, or the system's error number of the first failed write.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// The name a link that names nothing yet would have its file made under,
// `path` itself when it is no link.
std::string LinkedName(std::string path, int* err) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::array<char, PATH_MAX> link;
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) == link.size()) {
            *err = n < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        const std::string to(link.data(), static_cast<std::size_t>(n));
        path = to.starts_with('/') ? to : path.substr(0, path.rfind('/') + 1) + to;  // npos + 1 is 0
    }
    *err = ELOOP;
    return {};
}

// Writes straight to a file descriptor and keeps the system's error number
// of the first failed write.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly); }
    int failure() const { return failure_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (!failure_) failure_ = WriteAll(fd_, std::string_view(data, static_cast<std::size_t>(size)));
        return failure_ ? -1 : size;
    }

private:
    int fd_;
    int failure_ = 0;
};

}  // namespace

std::string Escaped(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = Utf8Length(name, i);
        const auto b = static_cast<unsigned char>(name[i]);
        if (n == 0 || b < 0x20 || b == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
            ++i;
        } else {
            out.append(name, i, n);
            i += n;
        }
    }
    return out;
}

std::string Shown(std::string_view name) { return "'" + Escaped(name) + "'"; }

std::string SystemReason(int err) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string text = c ? strerror_l(err, c) : "error " + std::to_string(err);
    if (c) freelocale(c);
    return text;
}

std::string ReadWholeFile(const std::string& path, std::uint64_t limit, ReadFrom from) {
    Fd owned;
    int fd = STDIN_FILENO;
    if (path != kStandard) {
        if (path.find('\0') != std::string::npos) throw ReadError(path, EINVAL);
        // Without waiting for a writer, when only a regular file will do.
        owned = Open(path, O_RDONLY | O_NOCTTY | (from == ReadFrom::RegularFile ? O_NONBLOCK : 0));
        if (!owned.valid()) throw ReadError(path, errno);
        fd = owned.get();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw ReadError(path, errno);
    if (S_ISDIR(st.st_mode)) throw ReadError(path, EISDIR);
    if (from == ReadFrom::RegularFile && !S_ISREG(st.st_mode)) throw ReadError(path, 0, "not a regular file");
    const auto tooLarge = [&] { return ReadError(path, EFBIG, "larger than " + LimitText(limit)); };
    // A regular file tells its size; anything else is held to the limit as
    // it is read.
    std::string bytes;
    if (S_ISREG(st.st_mode)) {
        if (static_cast<std::uint64_t>(st.st_size) > limit) throw tooLarge();
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // Standard input handed over in non-blocking mode.
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (n < 0) throw ReadError(path, errno);
        if (n == 0) return bytes;
        if (bytes.size() + static_cast<std::uint64_t>(n) > limit) throw tooLarge();
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

bool SameFile(const std::string& output, const std::string& input) {
    struct stat out {};
    struct stat in {};
    const bool known = (output == kStandard ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out)) == 0 &&
                       (input == kStandard ? ::fstat(STDIN_FILENO, &in) : ::stat(input.c_str(), &in)) == 0;
    return known && !S_ISCHR(out.st_mode) && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

// Either the whole output kept in memory for a direct write, or a new file
// that replaces the target.
struct OutputFile::State {
    std::string path;  // as given, for messages

    // Standard output or a file that is not regular.
    int direct = -1;
    Fd ownedDirect;
    QBuffer buffer;

    // A regular file replaced.
    std::string target;  // links followed
    std::string temp;    // ".<name>.tmp" beside the target
    mode_t mode = 0;     // of the file replaced
    bool exists = false;
    Fd folder;           // locked while a temporary name may be ours
    Fd file;
    bool named = false;  // the file has the name `temp`
    std::unique_ptr<DescriptorDevice> device;

    [[noreturn]] void Fail(int err, const std::string& reason = {}) {
        Discard();
        throw WriteError(path, err, reason);
    }

    void Discard() {
        file = Fd();
        if (named) ::unlink(temp.c_str());
        named = false;
        folder = Fd();  // and with it the lock
    }

    // Writers into one folder share the temporary names, so they take
    // turns; a folder that cannot be locked is written into all the same.
    void Lock() {
        folder = Open(FolderOf(target), O_RDONLY | O_DIRECTORY);
        if (!folder.valid()) return;
        while (::flock(folder.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    // A regular file under the temporary name is what a killed write left;
    // anything else there is not ours. Returns 0 when the name is free, or
    // the file type that holds it.
    mode_t ClearTemporaryName() {
        struct stat st {};
        if (::lstat(temp.c_str(), &st) != 0) {
            if (errno != ENOENT) Fail(errno);
            return 0;
        }
        if (!S_ISREG(st.st_mode)) return st.st_mode & S_IFMT;
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT) Fail(errno);
        return 0;
    }

    [[noreturn]] void FailTaken(mode_t type) {
        Fail(0, "its temporary file's name " + Shown(temp) + " is taken by " +
                    (type == S_IFDIR ? "a folder" : "something that is not a regular file"));
    }

    void OpenReplacement() {
        // A new file gets the mode the user's umask gives any new file.
        const mode_t createMode = exists ? 0600 : 0666;
        file = Open(FolderOf(target), O_TMPFILE | O_RDWR, createMode);
        if (!file.valid()) {
            // No unnamed files here: the file has its temporary name from
            // the start, and the lock until it is renamed.
            Lock();
            if (const mode_t taken = ClearTemporaryName()) FailTaken(taken);
            file = Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, createMode);
            if (!file.valid()) Fail(errno);
            named = true;
        }
        if (exists && ::fchmod(file.get(), mode) != 0) Fail(errno);
        device = std::make_unique<DescriptorDevice>(file.get());
    }

    // Gives the unnamed file a name beside the target, the temporary name
    // unless something else holds it: then, as an unnamed file needs a name
    // only for the moment before the rename, one of its own.
    void NameReplacement() {
        Lock();
        const mode_t taken = ClearTemporaryName();
        const std::string fixed = temp;
        for (int attempt = 0; !named; ++attempt) {
            if (taken) temp = fixed + "-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            const std::string self = "/proc/self/fd/" + std::to_string(file.get());
            // Linking through /proc needs no privilege, unlike AT_EMPTY_PATH.
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named = true;
            } else if (errno == EEXIST && taken) {
                continue;
            } else if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
                CopyToTemporaryName();  // no /proc
            } else {
                Fail(errno);
            }
        }
    }

    void CopyToTemporaryName() {
        Fd copy = Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!copy.valid()) Fail(errno);
        named = true;
        std::array<char, 1 << 16> buffer;
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(file.get(), buffer.data(), buffer.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail(errno);
            if (n == 0) break;
            if (const int err = WriteAll(copy.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
                Fail(err);
            }
            at += n;
        }
        struct stat st {};
        if (::fstat(file.get(), &st) != 0 || ::fchmod(copy.get(), st.st_mode & 07777) != 0) Fail(errno);
        if (::fsync(copy.get()) != 0) Fail(errno);
        if (const int err = copy.close()) Fail(err);
    }
};

OutputFile::OutputFile(const std::string& path) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.path = path;
    if (path.empty() || path.find('\0') != std::string::npos) throw WriteError(path, path.empty() ? ENOENT : EINVAL);
    struct stat st {};
    const int found = path == kStandard ? 0 : ::stat(path.c_str(), &st) == 0 ? 0 : errno;
    if (path == kStandard) {
        s.direct = STDOUT_FILENO;
    } else if (found == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw WriteError(path, EISDIR);
        // Opened now, so that a FIFO's reader is waited for before the work.
        s.ownedDirect = Open(path, O_WRONLY | O_NOCTTY);
        if (!s.ownedDirect.valid()) throw WriteError(path, errno);
        s.direct = s.ownedDirect.get();
    } else {
        if (found != 0 && found != ENOENT) throw WriteError(path, found);
        s.exists = found == 0;
        if (s.exists) {
            // The path names the file itself, through any links.
            const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
            if (!real) throw WriteError(path, errno);
            s.target = real.get();
            s.mode = st.st_mode & 07777;
            // A rename needs only the folder's write permission, so it would
            // replace a file the user may not write to.
            if (::faccessat(AT_FDCWD, s.target.c_str(), W_OK, AT_EACCESS) != 0) throw WriteError(path, errno);
        } else {
            int err = 0;
            s.target = LinkedName(path, &err);
            if (err) throw WriteError(path, err);
        }
        const std::size_t slash = s.target.rfind('/');
        s.temp = s.target.substr(0, slash + 1) + "." + s.target.substr(slash + 1) + ".tmp";  // npos + 1 is 0
        s.OpenReplacement();
        return;
    }
    s.buffer.open(QIODevice::WriteOnly);
}

OutputFile::~OutputFile() { state_->Discard(); }

QIODevice& OutputFile::device() {
    if (state_->device) return *state_->device;
    return state_->buffer;
}

void OutputFile::Commit(bool made) {
    State& s = *state_;
    if (s.direct >= 0) {
        if (!made) throw WriteError(s.path, EIO);
        const QByteArray& bytes = s.buffer.data();
        const std::string_view whole(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (const int err = WriteAll(s.direct, whole)) throw WriteError(s.path, err);
        if (s.ownedDirect.valid()) {
            if (const int err = s.ownedDirect.close()) throw WriteError(s.path, err);
        }
        return;
    }
    int err = s.device->failure();
    if (!err && !made) err = EIO;
    if (!err && ::fsync(s.file.get()) != 0) err = errno;
    if (err) s.Fail(err);
    if (!s.named) s.NameReplacement();
    if (const int closeErr = s.file.close()) s.Fail(closeErr);
    if (::rename(s.temp.c_str(), s.target.c_str()) != 0) s.Fail(errno);
    s.named = false;
    // Makes the rename itself durable. The content is whole either way, so
    // a folder that cannot be synced is no failure of the write.
    if (s.folder.valid()) ::fsync(s.folder.get());
    s.Discard();
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    OutputFile file(path);
    const auto size = static_cast<qint64>(bytes.size());
    file.Commit(file.device().write(bytes.data(), size) == size);
}

}  // namespace lokvar
