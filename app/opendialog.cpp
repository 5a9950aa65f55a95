/*
 * Runs the chooser preset with FileName; a cancel leaves FileName and the current folder
 * unchanged.
 */
#include "opendialog.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> OpenDialog::Execute(QWidget* parent) {
    std::optional<QString> chosen = choose_(parent, FileName);
    if (!chosen) return std::nullopt;
    FileName = *chosen;
    QDir::setCurrent(QFileInfo(*chosen).absolutePath());
    return chosen;
}
