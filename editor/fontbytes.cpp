#include "fontbytes.h"

#include "files.h"
#include "fontfile.h"

#include <cerrno>
#include <stdexcept>
#include <string>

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
    return ReadFontBytes(path, FontReadOptions{true, kFontSizeLimit});
}

void SaveBytes(const std::string& path, std::string_view bytes) {
    try {
        WriteWholeFile(path, bytes);
    } catch (const FileError& e) {
        // The layer's own reasons (a folder where its temporary file goes,
        // say) have no system error number: its words then.
        if (e.code() == 0) throw std::runtime_error(e.what());
        throw SaveError(e.code());
    }
}

}  // namespace lokvar::editor
