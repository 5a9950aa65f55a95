// lokvar-edit FONT: the glyph editor.
#include "desktopui.h"
#include "editorwindow.h"

#include <QApplication>
#include <QTranslator>

// Opens the font named on the command line in an editor window and runs the event loop, whose
// result becomes the exit code; a wrong argument count exits with 2, a window that does not open
// with 1.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTranslator qtTexts;
    if (LoadQtTranslations(qtTexts)) QApplication::installTranslator(&qtTexts);
    // The menu entry's icon, where the install puts it.
    QApplication::setWindowIcon(ApplicationIcon());
    lokvar::editor::EditorPlatform platform = lokvar::editor::DesktopEditorPlatform();
    const QStringList args = QApplication::arguments();
    // The list starts with the program's own name, so two entries mean one font.
    if (args.size() != 2) {
        platform.showError(nullptr, ApplicationTitle(QApplication::applicationFilePath()),
                           QStringLiteral("使い方: lokvar-edit フォントファイル"));
        return 2;
    }
    std::unique_ptr<lokvar::editor::EditorWindow> window = lokvar::editor::EditorWindow::Open(args.at(1), platform);
    if (!window) return 1;
    window->show();
    return QApplication::exec();
}
