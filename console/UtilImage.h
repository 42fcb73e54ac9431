#pragma once

#include <QIcon>

// A picture of the menus, popups and toolbars by its icon theme name. The pictures are built
// into the program (console/CMakeLists.txt lists them), so the console shows one set whatever
// the desktop's theme; a name that is not built in gives an empty icon.
QIcon ConsoleThemeImage(const char *iName);
