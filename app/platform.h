// What the window needs from the desktop, in one place: the error box, the
// question box, the file-open dialog and the clipboard. Tests put their own
// in its stead.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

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
