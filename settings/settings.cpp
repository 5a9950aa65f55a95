#include "settings.h"

#include "files.h"
#include "inifile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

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

// Far beyond any settings file; what is larger is no settings file.
constexpr std::uint64_t kSettingsLimit = 64u << 20;

// Only a regular file is read, and without waiting: a FIFO by the file's
// name must not stall the window. nullopt when there is no file.
std::optional<std::string> ReadIfThere(const std::string& path) {
    try {
        return ReadWholeFile(path, kSettingsLimit, ReadFrom::RegularFile);
    } catch (const FileError& e) {
        if (e.code() == ENOENT) return std::nullopt;
        throw;
    }
}

// Throws FileError, or returns false when RewriteSettings() refuses.
bool SaveTo(const std::string& path, const StoredSettings& values) {
    // A file whose content cannot be read cannot be kept apart from the
    // five values, so it is not replaced.
    const std::optional<std::string> existing = ReadIfThere(path);
    const std::optional<std::string> content = RewriteSettings(existing.value_or(""), values);
    if (!content) return false;
    WriteWholeFile(path, *content);
    return true;
}

}  // namespace

SettingsWriteError::SettingsWriteError(const QString& iniPath)
    : Error(ErrorKind::SettingsWrite, (iniPath + QStringLiteral(" に書き込めません")).toStdString()) {}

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
        const std::optional<std::string> content = ReadIfThere(QFile::encodeName(iniPath).toStdString());
        return content ? ReadSettings(*content) : LoadedSettings{};
    } catch (const std::exception&) {
        // A file that cannot be read, out of memory, or no code page
        // converter: nothing could be read.
        return {};
    }
}

void SaveSettingsFile(const std::string& iniPath, const StoredSettings& values) {
    bool saved = false;
    try {
        saved = SaveTo(iniPath, values);
    } catch (const std::exception&) {
        // The file layer's reason, out of memory, or no code page converter:
        // the user sees the same message as for any other failed save, and
        // the old file is intact.
    }
    if (!saved) throw SettingsWriteError(QFile::decodeName(QByteArray::fromStdString(iniPath)));
}

void SaveSettingsFile(const QString& iniPath, const StoredSettings& values) {
    try {
        SaveSettingsFile(QFile::encodeName(iniPath).toStdString(), values);
    } catch (const SettingsWriteError&) {
        throw SettingsWriteError(iniPath);  // the path as the caller knows it
    }
}

}  // namespace lokvar
