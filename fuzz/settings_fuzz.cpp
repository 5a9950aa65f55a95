// Arbitrary bytes as a settings file and as a stored integer, and values to
// save into that file. An input is the file's bytes, optionally followed by
// "\0" font path "\0" text (UTF-8), split off at its last two NUL bytes, so
// that a plain settings file is an input of its own; without them the
// values saved are the ones the file holds, or a sample that needs UTF-8.
//
// Besides not crashing: a save reads back as the values saved, each string
// cut at its first line break (and see ReadsBack); saving the same values
// again changes nothing; a UTF-16 file stays UTF-16 and is never refused;
// only a file that has no byte-order mark may refuse a save.
#include "settings.h"

#include <QString>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

QString FirstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') return text.left(i);
    }
    return text;
}

// A string is read up to 2047 bytes of its code page 932 form, where no
// character takes more than two, so up to 1000 characters read back whole;
// a longer one, such as a loaded string with bytes that are no text, which
// come back as U+FFFD, reads back as its beginning.
bool ReadsBack(const QString& read, const QString& saved) {
    return saved.size() <= 1000 ? read == saved : read.size() >= 1000 && saved.startsWith(read);
}

QString Fitting(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).left(1000);
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    return text;
}

void CheckSave(std::string_view file, const lokvar::StoredSettings& values) {
    const std::optional<std::string> saved = lokvar::RewriteSettings(file, values);
    const bool utf16 = StartsWith(file, "\xFF\xFE") || StartsWith(file, "\xFE\xFF");
    if (!saved) {
        Check(!utf16 && !StartsWith(file, "\xEF\xBB\xBF"));
        return;
    }
    // A Unicode file stays in its encoding.
    if (utf16) Check(StartsWith(*saved, file.substr(0, 2)));
    if (StartsWith(file, "\xEF\xBB\xBF")) Check(StartsWith(*saved, "\xEF\xBB\xBF"));
    const lokvar::StoredSettings read = lokvar::ReadSettings(*saved).values;
    Check(ReadsBack(read.fontPath, FirstLine(values.fontPath)) && ReadsBack(read.text, FirstLine(values.text)));
    Check(read.scx == values.scx && read.scy == values.scy && read.pensize == values.pensize);
    Check(lokvar::RewriteSettings(*saved, values) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lokvar::ReadProfileInt(bytes, 5);

    const std::size_t textStart = bytes.rfind('\0');
    const std::size_t pathStart = textStart == 0 || textStart == std::string_view::npos
                                      ? std::string_view::npos
                                      : bytes.rfind('\0', textStart - 1);
    if (pathStart == std::string_view::npos) {
        // The values as loaded, which keep their stored bytes, or, for an
        // input of odd length, a sample that needs UTF-8.
        const lokvar::StoredSettings loaded = lokvar::ReadSettings(bytes).values;
        CheckSave(bytes, size % 2 == 0 ? loaded
                                       : lokvar::StoredSettings{QString::fromUtf16(u"/home/josé/〜.txt"), loaded.text,
                                                                0, INT_MIN, INT_MAX});
        return 0;
    }
    const std::string_view file = bytes.substr(0, pathStart);
    // The numbers take no new paths beyond what a loaded file gives.
    const auto number = static_cast<std::int32_t>(size * 2654435761u);
    CheckSave(file, {Fitting(bytes.substr(pathStart + 1, textStart - pathStart - 1)), Fitting(bytes.substr(textStart + 1)),
                     number, -number, 7});
    return 0;
}
