// What the editor needs from the desktop, in one place: the error box and
// the question whether to save. Tests put their own in its stead.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lokvar::editor {

enum class SaveAnswer { Save, Discard, Cancel };

struct EditorPlatform {
    // Shows an error box (error icon, one OK button) and returns when the
    // user has closed it.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> showError;
    // Asks `text` with the buttons Save, Discard and Cancel, Save the
    // default and Escape for Cancel, in the editor's language.
    std::function<SaveAnswer(QWidget* parent, const QString& title, const QString& text)> askSaveChanges;
};

// The real desktop: QMessageBox.
EditorPlatform DesktopEditorPlatform();

}  // namespace lokvar::editor
