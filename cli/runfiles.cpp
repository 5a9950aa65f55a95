/*
 * Reads input files whole and writes output files so that a failed run leaves the old file in
 * place. An OutputFile creates its temporary file on construction, the caller writes through
 * device(), and Commit() moves the result to its final name; the destructor removes whatever was
 * not committed. Failures end in a RunError whose message is built from Shown() and SystemError().
 */
#include "runfiles.h"

#include "files.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

namespace lokvar::cli {
namespace {

// Length of the UTF-8 sequence at `s[i]`, or 0 when it is not one.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    unsigned min = 0;
    unsigned code = 0;
    // The lead byte gives the length and the smallest code that needs it. C0 and C1 could only
    // start overlong forms, and F5 and up lie past U+10FFFF, so neither is accepted. C3 A9, for
    // instance, decodes to 0xE9 with length 2.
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
    // The lead byte alone does not rule out overlong forms such as E0 80 80, surrogates such as ED
    // A0 80, or codes above U+10FFFF such as F4 90 80 80.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < min || code > 0x10FFFF || surrogate ? 0 : n;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string Shown(const std::string& name) {
    std::string out = "'";
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = Utf8Length(name, i);
        const auto b = static_cast<unsigned char>(name[i]);
        // Only one byte is escaped at a time, and decoding resumes at the next, so a valid
        // character after a broken sequence still shows as itself.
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
    return out + "'";
}

std::string SystemError(int err) {
    // A locale object of its own gives English text without touching the program's locale. The
    // text is copied into a string before the locale is freed, as it may belong to it.
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string text = c ? strerror_l(err, c) : "error " + std::to_string(err);
    if (c) freelocale(c);
    return text;
}

std::string ReadWholeFile(const std::string& path, const std::string& what, std::size_t limit) {
    try {
        return ReadFileBytes(path, limit);
    } catch (const std::system_error& e) {
        const int err = e.code().value();
        throw RunError("cannot read the " + what + " " + Shown(path) + ": " +
                       (err == EFBIG ? "larger than " + std::to_string(limit / (1024 * 1024)) + " MB" : SystemError(err)));
    }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    // A NUL inside the name would cut it short at c_str() and name another file.
    if (path_.empty() || path_.find('\0') != std::string::npos) Fail(EINVAL);
    // The temporary file sits in the target's own folder because rename() cannot move a file
    // between file systems.
    temp_ = FolderOf(path_) + "/.lokvar-render-XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    tempExists_ = true;
    // mkostemp makes the file private; give it what a new file gets, or the
    // permissions of the file it replaces.
    struct stat st {};
    mode_t mode = 0;
    if (stat(path_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd_, mode) != 0) {
        // A destructor does not run when its constructor throws, so the cleanup is done here, with
        // errno saved before close and unlink can change it.
        const int err = errno;
        Discard();
        Fail(err);
    }
    device_ = std::make_unique<DescriptorDevice>(fd_);
    device_->open(QIODevice::WriteOnly);
}

OutputFile::~OutputFile() { Discard(); }

// May be called repeatedly; after a successful Commit() it does nothing.
void OutputFile::Discard() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    if (tempExists_) unlink(temp_.c_str());
    tempExists_ = false;
}

void OutputFile::Commit(bool written) {
    // Each step runs only if all before it succeeded. The device's own error comes first as the
    // most exact, and fsync precedes the rename so that the final name does not point at data not
    // yet on disk.
    int err = device_->failure();
    if (!err && !written) err = EIO;
    if (!err && fsync(fd_) != 0) err = errno;
    // The descriptor is given up before the result is known, so that Discard() cannot close it
    // twice.
    if (!err && close(std::exchange(fd_, -1)) != 0) err = errno;
    if (!err && rename(temp_.c_str(), path_.c_str()) != 0) err = errno;
    if (err) {
        Discard();
        Fail(err);
    }
    tempExists_ = false;
}

qint64 DescriptorDevice::writeData(const char* data, qint64 size) {
    if (failure_) return -1;
    qint64 done = 0;
    // A write may take only part of the data, so the loop goes on from where it stopped.
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure_ = errno;
            return -1;
        }
        done += n;
    }
    return done;
}

void OutputFile::Fail(int err) const { throw RunError("cannot write " + Shown(path_) + ": " + SystemError(err)); }

}  // namespace lokvar::cli
