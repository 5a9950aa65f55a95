#include "platform.h"

#include "cp932.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTranslator>

Platform DesktopPlatform() {
    Platform platform;
    platform.showError = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
        box.exec();
    };
    platform.askYesNo = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        // The standard buttons speak English unless translations are loaded.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    platform.chooseFontFile = [](QWidget* parent, const QString& fileName) -> std::optional<QString> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);  // the file need not exist
        dialog.setNameFilter(QStringLiteral("MZL47C ストロークフォント (*.txt)"));
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    };
    platform.copyImage = [](const QImage& image) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        clipboard->setImage(image);
        const QMimeData* data = clipboard->mimeData();
        return data != nullptr && data->hasImage();
    };
    return platform;
}

bool LoadQtTranslations(QTranslator& translator) {
    // Japanese whatever the user's locale: the window itself speaks nothing else.
    return translator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    if (message.isEmpty()) return message;
    // The last character's first byte decides; a double-byte character
    // counts by its lead byte.
    const QString last = message.at(message.size() - 1).isLowSurrogate() && message.size() > 1
                             ? message.right(2)
                             : message.right(1);
    const std::string bytes = lokvar::EncodeCp932(last);
    return !bytes.empty() && static_cast<unsigned char>(bytes[0]) > 0x2E ? message + QLatin1Char('.') : message;
}
