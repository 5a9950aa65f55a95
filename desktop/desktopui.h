// What the programs' windows share, the window's and the glyph editor's:
// their icon, the title and text of their message boxes, their font, and
// Qt's own texts in Japanese.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QTranslator;

// The installed theme's icon, or else the one built into the programs, so
// that a program run from the build folder shows it too.
QIcon ApplicationIcon();

// The title of the programs' message boxes: the executable's file name
// without its folder, cut at its first "." and with every character after
// the first in lower case.
QString ApplicationTitle(const QString& executablePath);

// An error message as the error box shows it: "." appended when the message
// is not empty and its last character sorts after "." in code page 932.
QString ErrorBoxText(const QString& message);

// The windows' font: the design font first, Debian's Japanese gothics in
// its stead.
QFont WindowFont();

// Loads Qt's own Japanese texts (the file dialog's buttons and labels, the
// text fields' menus) into `translator`, for the application to install,
// so that Qt's dialogs speak the windows' language. False when they are not
// installed on this system; Qt's English then shows.
bool LoadQtTranslations(QTranslator& translator);
