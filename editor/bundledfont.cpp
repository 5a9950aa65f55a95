#include "bundledfont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lokvar::editor {

QStringList BundledFontPlaces(const QString& programFolder, const QString& dataHome, const QString& dataDirs,
                              const QString& home) {
    const QString name = QStringLiteral(LOKVAR_BUNDLED_FONT_NAME);
    const QString inData = QStringLiteral("/lokvar/fonts/") + name;
    QStringList places{QDir::cleanPath(programFolder + QStringLiteral("/" LOKVAR_BUNDLED_FONT_FROM_PROGRAM "/") + name)};
    // Relative entries are to be ignored, as the XDG base directory rules say.
    const auto add = [&](const QString& folder) {
        if (QDir::isAbsolutePath(folder)) places << QDir::cleanPath(folder + inData);
    };
    add(dataHome.isEmpty() ? home + QStringLiteral("/.local/share") : dataHome);
    const QString dirs = dataDirs.isEmpty() ? QStringLiteral("/usr/local/share/:/usr/share/") : dataDirs;
    for (const QString& folder : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) add(folder);
    places << QStringLiteral(LOKVAR_BUNDLED_FONT_SOURCE);
    places.removeDuplicates();
    return places;
}

QString FindBundledFont() {
    const QStringList places =
        BundledFontPlaces(QCoreApplication::applicationDirPath(), qEnvironmentVariable("XDG_DATA_HOME"),
                          qEnvironmentVariable("XDG_DATA_DIRS"), QDir::homePath());
    for (const QString& place : places) {
        if (QFileInfo(place).isFile()) return place;
    }
    return {};
}

}  // namespace lokvar::editor
