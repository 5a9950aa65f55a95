#include "appicon.h"

#include <QDirIterator>

QIcon ApplicationIcon() {
    QIcon built;
    // Every size the build drew: ":/icons/<size>/lokvar.png".
    QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext()) built.addFile(sizes.next() + QStringLiteral("/lokvar.png"));
    return QIcon::fromTheme(QStringLiteral("lokvar"), built);
}
