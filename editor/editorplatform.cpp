#include "editorplatform.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace lokvar::editor {
namespace {

const QString kFilter = QStringLiteral("ストロークフォント (*.txt);;すべてのファイル (*)");

QSettings UserSettings() {
    // The user's own, never the settings beside the window's program.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("lokvar"), QStringLiteral("lokvar-edit"));
}

}  // namespace

EditorPlatform DesktopEditorPlatform() {
    EditorPlatform platform;
    platform.showError = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
        box.exec();
    };
    platform.askSaveChanges = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        // The standard buttons speak English unless translations are loaded.
        box.button(QMessageBox::Save)->setText(QStringLiteral("保存する(&S)"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("保存しない(&N)"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
            case QMessageBox::Save:
                return SaveAnswer::Save;
            case QMessageBox::Discard:
                return SaveAnswer::Discard;
            default:
                return SaveAnswer::Cancel;
        }
    };
    platform.chooseFontToOpen = [](QWidget* parent, const QString& near) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("フォントを開く"), near, kFilter);
    };
    platform.chooseFontToSave = [](QWidget* parent, const QString& near) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("名前を付けて保存"), near, kFilter);
    };
    platform.loadRecent = [] { return UserSettings().value(QStringLiteral("recent")).toStringList(); };
    platform.storeRecent = [](const QStringList& files) { UserSettings().setValue(QStringLiteral("recent"), files); };
    return platform;
}

}  // namespace lokvar::editor
