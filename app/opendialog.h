// The window's file-open dialog. It remembers its own file name, the last
// one confirmed (or the one the program preset), and opens with that,
// whatever the path field holds meanwhile.
#pragma once

#include "platform.h"

#include <QString>

#include <optional>
#include <utility>

class OpenDialog {
public:
    using Chooser = decltype(Platform::chooseFontFile);
    explicit OpenDialog(Chooser choose) : choose_(std::move(choose)) {}

    QString FileName;

    // The confirmed full path, or nothing on cancel. Confirming a file makes
    // its folder the current folder, against which a relative font path is
    // then resolved.
    std::optional<QString> Execute(QWidget* parent);

private:
    Chooser choose_;
};
