// The programs' icon: the installed theme's, or else the one built into
// them, so that a program run from the build folder shows it too.
#pragma once

#include <QIcon>

QIcon ApplicationIcon();
