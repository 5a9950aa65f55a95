// lokvar-edit [FONT]: the glyph editor; without a font, its start page.
#include "desktopui.h"
#include "editorwindow.h"

#include <QApplication>
#include <QTranslator>

#include <cstring>
#include <iostream>

namespace {

constexpr const char* kHelp =
    "Usage: lokvar-edit [FONT]\n"
    "Edits the glyphs of the stroke font file FONT stroke by stroke, in a window in\n"
    "Japanese. Without FONT it starts with a page that offers a new font, a file to\n"
    "open, the files opened lately and the bundled font; a font file dropped on the\n"
    "window opens too.\n"
    "\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n";

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so that they need no display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kHelp;
        // The flush brings out a failed write, such as to a full disk, as exit code 1.
        return std::cout.flush() ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "lokvar-edit " << LOKVAR_VERSION << '\n';
        return std::cout.flush() ? 0 : 1;
    }
    QApplication app(argc, argv);
    // Installing does not hand over ownership, so the translator lives in main, where it outlasts
    // the event loop.
    QTranslator qtTexts;
    if (LoadQtTranslations(qtTexts)) QApplication::installTranslator(&qtTexts);
    // The menu entry's icon, where the install puts it.
    QApplication::setWindowIcon(ApplicationIcon());
    lokvar::editor::EditorPlatform platform = lokvar::editor::DesktopEditorPlatform();
    // Read after QApplication has taken out the options Qt handles itself, so those do not count
    // as a font. The list starts with the program name: size 2 means one font.
    const QStringList args = QApplication::arguments();
    if (args.size() > 2) {
        platform.showError(nullptr, ApplicationTitle(QApplication::applicationFilePath()),
                           QStringLiteral("使い方: lokvar-edit [フォントファイル]"));
        // Too many arguments exit with 2, while a window that could not be made exits with 1.
        return 2;
    }
    std::unique_ptr<lokvar::editor::EditorWindow> window =
        args.size() == 2 ? lokvar::editor::EditorWindow::Open(args.at(1), platform)
                         : std::make_unique<lokvar::editor::EditorWindow>(platform);
    // Open can come back without a window; the program then ends before the event loop, which
    // would have no window to close.
    if (!window) return 1;
    window->show();
    return QApplication::exec();
}
