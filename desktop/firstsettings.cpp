// Writes the settings a new user starts with: the bundled font and a demo
// text in ordinary Japanese, so that the window shows something at once.
// The window itself starts with empty fields when it finds no settings; the
// run command and the install call this, and it never replaces a file that
// is there, since that holds the user's own values.
//
//   lokvar-first-settings SETTINGS.ini FONT
#include "settings.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: lokvar-first-settings SETTINGS.ini FONT\n", stderr);
        return 2;
    }
    std::error_code error;
    // A dangling link counts as there: replacing it would lose where it points.
    if (std::filesystem::exists(std::filesystem::symlink_status(argv[1], error))) return 0;
    lokvar::StoredSettings first;
    first.fontPath = QFile::decodeName(argv[2]);
    first.text = QStringLiteral("東京都の天気は晴れ、気温は十五度です。");
    try {
        lokvar::SaveSettingsFile(std::string(argv[1]), first);
    } catch (const lokvar::SettingsWriteError& e) {
        std::fprintf(stderr, "lokvar-first-settings: %s\n", e.what());
        return 1;
    }
    return 0;
}
