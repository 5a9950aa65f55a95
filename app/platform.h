// What the window needs from the desktop, in one place: the error box, the
// question box, the file-open dialog and the clipboard. Tests put their own
// in its stead.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QTranslator;
class QWidget;

struct Platform {
    // Shows an error box (error icon, one OK button) and returns when the
    // user has closed it; the window takes no input meanwhile.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> showError;

    // Asks `text` with the buttons Yes and No, No the default, in the
    // window's language; true for Yes. The window takes no input meanwhile.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askYesNo;

    // Runs the file-open dialog preset with `fileName`; the full path the
    // user confirmed, or nothing on cancel.
    std::function<std::optional<QString>(QWidget* parent, const QString& fileName)> chooseFontFile;

    // Puts `image` on the clipboard; false when the clipboard cannot be taken.
    std::function<bool(const QImage& image)> copyImage;
};

// The real desktop: QMessageBox, QFileDialog and the system clipboard.
Platform DesktopPlatform();

// Loads Qt's own Japanese texts (the file dialog's buttons and labels, the
// text fields' menus) into `translator`, for the application to install,
// so that Qt's dialogs speak the window's language. False when they are
// not installed on this system; Qt's English then shows.
bool LoadQtTranslations(QTranslator& translator);

// The title of the program's error boxes: the executable's file name without
// its folder, cut at its first "." and with every character after the first
// in lower case.
QString ApplicationTitle(const QString& executablePath);

// An error message as the error box shows it: "." appended when the message
// is not empty and its last character sorts after "." in code page 932.
QString ErrorBoxText(const QString& message);
