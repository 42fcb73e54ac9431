#pragma once

#include <QString>

// The folder that stands for the machine's common application data: MORVEX_DATA_DIR, else
// $XDG_DATA_HOME/morvex, else ~/.local/share/morvex. No trailing separator.
QString CommonDataFolder();
// Creates the one missing level of iPath readable by the user alone (0700); an existing
// folder is left as it is. Reports nothing, like ForceDirectory.
void ForcePrivateDirectory(const QString &iPath);
