#include "editorplatform.h"

#include "cp932.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace lokvar::editor {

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
    return platform;
}

QString BoxTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    if (message.isEmpty()) return message;
    const QString last = message.at(message.size() - 1).isLowSurrogate() && message.size() > 1 ? message.right(2)
                                                                                               : message.right(1);
    const std::string bytes = EncodeCp932(last);
    return !bytes.empty() && static_cast<unsigned char>(bytes[0]) > 0x2E ? message + QLatin1Char('.') : message;
}

}  // namespace lokvar::editor
