#pragma once

#include <QString>

// The folder that stands for the machine's common application data: MORVEX_DATA_DIR, else
// $XDG_DATA_HOME/morvex, else ~/.local/share/morvex. No trailing separator.
QString CommonDataFolder();
