/*
 * Fills a Platform with functions built on Qt's own dialogs and clipboard. The lambdas capture
 * nothing, so the returned struct can be copied or moved freely. Each dialog lives on the stack of
 * its call and blocks in exec() until the user answers, so no dialog state carries over to the
 * next call.
 */
#include "platform.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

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
        // Escape and the box's close button then count as No.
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
        // setImage() reports no result, so the clipboard is read back: if it holds no image
        // afterwards, the copy counts as failed.
        const QMimeData* data = clipboard->mimeData();
        return data != nullptr && data->hasImage();
    };
    return platform;
}
