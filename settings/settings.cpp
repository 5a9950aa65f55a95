#include "settings.h"

#include "inifile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace lokvar {
namespace {

constexpr ini::Name kSection{u"LOKVAR", "LOKVAR"};
constexpr ini::Name kFontPathKey{u"フォントファイル名",
                                 "\x83\x74\x83\x48\x83\x93\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC"};
constexpr ini::Name kTextKey{u"変換文字列", "\x95\xCF\x8A\xB7\x95\xB6\x8E\x9A\x97\xF1"};
constexpr ini::Name kScxKey{u"Xスケーリング率", "X\x83\x58\x83\x50\x81\x5B\x83\x8A\x83\x93\x83\x4F\x97\xA6"};
constexpr ini::Name kScyKey{u"Yスケーリング率", "Y\x83\x58\x83\x50\x81\x5B\x83\x8A\x83\x93\x83\x4F\x97\xA6"};
constexpr ini::Name kPensizeKey{u"ペンサイズ", "\x83\x79\x83\x93\x83\x54\x83\x43\x83\x59"};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Some file systems report a failed write only when the file is closed.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Removes a half-made file unless told it is wanted.
class RemoveUnlessKept {
public:
    ~RemoveUnlessKept() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    void set(std::string path) { path_ = std::move(path); }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadRegularFile(const std::string& path, std::string* content) {
    // Non-blocking, so that a FIFO by the file's name cannot stall the open.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::Failed;
    content->clear();
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Failed;
        if (n == 0) return ReadResult::Ok;
        content->append(buffer.data(), static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool WriteWhole(int fd, std::string_view content, bool exists, mode_t mode) {
    return (!exists || ::fchmod(fd, mode) == 0) && WriteAll(fd, content) && ::fsync(fd) == 0;
}

// Writes a new file beside the target and renames it over the target, so
// that a failure at any point leaves the old file whole. Where the file
// system allows, the new file has no name until it is whole, and then
// only for the moment before the rename; elsewhere it is made under that
// same name. Either way the one name is all a killed save can leave
// behind, and the next save removes it.
bool ReplaceFile(const std::string& target, std::string_view content, bool exists, mode_t mode) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".tmp";
    // A new file gets the mode the user's umask gives any new file.
    const mode_t createMode = exists ? 0600 : 0666;

    // Two windows saving into one folder share the temporary name, so they
    // take turns. A folder that cannot be locked is saved into all the same.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        while (::flock(dir.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return false;

    RemoveUnlessKept named;
    Fd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode));
    if (fd.valid()) {
        if (!WriteWhole(fd.get(), content, exists, mode)) return false;
        // Linking through /proc needs no privilege, unlike AT_EMPTY_PATH.
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named.set(temp);
        } else {
            fd = Fd();  // no /proc: made again under its name
        }
    }
    if (!fd.valid()) {
        fd = Fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode));
        if (!fd.valid()) return false;
        named.set(temp);
        if (!WriteWhole(fd.get(), content, exists, mode)) return false;
    }
    if (!fd.close()) return false;
    if (::rename(temp.c_str(), target.c_str()) != 0) return false;
    named.keep();
    // Makes the rename itself durable. The content is whole either way, so
    // a folder that cannot be synced is no failure of the save.
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

bool SaveTo(std::string path, const StoredSettings& values) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The rename must replace the file the link names, not the link.
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        if (real) path = real.get();
    }
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) return false;
        // A rename needs only the folder's write permission, so it would
        // replace a read-only file; the file's own permission decides.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }
    std::string existing;
    // A file whose content cannot be read cannot be kept apart from the
    // five values, so it is not replaced.
    if (exists && ReadRegularFile(path, &existing) != ReadResult::Ok) return false;
    const std::optional<std::string> content = RewriteSettings(existing, values);
    return content && ReplaceFile(path, *content, exists, st.st_mode & 07777);
}

}  // namespace

SettingsWriteError::SettingsWriteError(const QString& iniPath)
    : std::runtime_error((iniPath + QStringLiteral(" に書き込めません")).toStdString()) {}

QString ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString SettingsPathFor(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(u'/');
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    const qsizetype stemEnd = dot > slash ? dot : executablePath.size();
    return executablePath.left(stemEnd) + QStringLiteral(".ini");
}

std::optional<std::int32_t> ParseProfileInt(std::string_view stored) {
    // A leading "0x" needs no rewriting to "$" first: it is accepted as a
    // prefix of its own, with the same results.
    std::size_t i = 0;
    while (i < stored.size() && stored[i] == ' ') ++i;
    const std::string_view s = stored.substr(i);

    std::size_t prefix = 0;
    if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) {
        prefix = 1;
    } else if (s.starts_with("0x") || s.starts_with("0X")) {
        prefix = 2;
    }
    if (prefix > 0) {
        const std::string_view digits = s.substr(prefix);
        if (digits.empty()) return std::nullopt;
        std::uint32_t value = 0;
        int significant = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            if ((significant > 0 || d != 0) && ++significant > 8) return std::nullopt;
            value = value << 4 | static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(value);
    }

    std::string_view digits = s;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > std::int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadProfileInt(std::string_view stored, std::int32_t fallback) {
    return ParseProfileInt(stored).value_or(fallback);
}

namespace {

StoredSettings ReadValues(const ini::Document& doc) {
    StoredSettings values;
    const auto read = doc.values(kSection, {kFontPathKey, kTextKey, kScxKey, kScyKey, kPensizeKey});
    values.fontPath = read[0].value_or(values.fontPath);
    values.text = read[1].value_or(values.text);
    // A number is ASCII, which reads the same as text as it does as bytes.
    const auto number = [&read](std::size_t i, std::int32_t fallback) {
        return read[i] ? ReadProfileInt(read[i]->toUtf8().toStdString(), fallback) : fallback;
    };
    values.scx = number(2, values.scx);
    values.scy = number(3, values.scy);
    values.pensize = number(4, values.pensize);
    return values;
}

}  // namespace

LoadedSettings ReadSettings(std::string_view fileBytes) {
    const ini::Document doc = ini::Document::Parse(fileBytes);
    LoadedSettings loaded{ReadValues(doc), {}};
    loaded.textBytes = doc.encoding() == ini::Encoding::Cp932 ? doc.rawValue(kSection, kTextKey).value_or("")
                                                              : EncodeCp932(loaded.values.text);
    return loaded;
}

std::optional<std::string> RewriteSettings(std::string_view existing, const StoredSettings& values) {
    ini::Document doc = ini::Document::Parse(existing);
    const std::vector<ini::Document::Entry> entries = {
        {kFontPathKey, values.fontPath},
        {kTextKey, values.text},
        {kScxKey, QString::number(values.scx)},
        {kScyKey, QString::number(values.scy)},
        {kPensizeKey, QString::number(values.pensize)},
    };
    if (!doc.setValues(kSection, entries)) return std::nullopt;
    return doc.serialize();
}

LoadedSettings LoadSettingsFile(const QString& iniPath) {
    try {
        std::string content;
        if (ReadRegularFile(QFile::encodeName(iniPath).toStdString(), &content) != ReadResult::Ok) return {};
        return ReadSettings(content);
    } catch (const std::exception&) {
        // Out of memory, or no code page converter: nothing could be read.
        return {};
    }
}

void SaveSettingsFile(const QString& iniPath, const StoredSettings& values) {
    bool saved = false;
    try {
        saved = SaveTo(QFile::encodeName(iniPath).toStdString(), values);
    } catch (const std::exception&) {
        // Out of memory, or no code page converter: the user sees the same
        // message as for any other failed save, and the old file is intact.
    }
    if (!saved) throw SettingsWriteError(iniPath);
}

}  // namespace lokvar
