// The program: one window, settings beside the executable.
#include "desktopui.h"
#include "mainu.h"
#include "settings.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTranslator qtTexts;
    // Qt keeps only the pointer, so qtTexts has to live until exec() returns.
    if (LoadQtTranslations(qtTexts)) QApplication::installTranslator(&qtTexts);
    QApplication::setWindowIcon(ApplicationIcon());
    Tmain main(lokvar::SettingsPathFor(lokvar::ExecutablePath()), DesktopPlatform());
    // The constructor has already fixed the window's size, so size() is final here and the window
    // is centred before it first shows.
    main.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, main.size(),
                                         main.screen()->availableGeometry()));
    main.show();
    return QApplication::exec();
}
