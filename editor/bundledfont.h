// Where the font that comes with the programs lies: beside an installed
// program, in the system's data folders, or in the source tree of a build.
#pragma once

#include <QString>
#include <QStringList>

namespace lokvar::editor {

// The places to look, best first: relative to the folder of the running
// program as the install lays it out, then in `dataHome` and each folder of
// `dataDirs` (XDG_DATA_HOME and XDG_DATA_DIRS, their defaults when empty;
// `home` is the user's home folder), then in the source tree this program
// was built from.
QStringList BundledFontPlaces(const QString& programFolder, const QString& dataHome, const QString& dataDirs,
                              const QString& home);

// The first of the places that holds a regular file, or an empty string.
QString FindBundledFont();

}  // namespace lokvar::editor
