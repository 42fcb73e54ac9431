/*
 * Picks the data folder from the environment, an empty variable counting as unset, and creates
 * private folders.
 */
#include "console/UtilFile.h"

#include <QDir>
#include <QFileInfo>

QString CommonDataFolder()
{
    const QString dataDir = qEnvironmentVariable("MORVEX_DATA_DIR");
    if (!dataDir.isEmpty())
        return QDir::cleanPath(dataDir);
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(xdg + QStringLiteral("/morvex"));
}

void ForcePrivateDirectory(const QString &iPath)
{
    // The permissions go into the creation itself, leaving no moment with wider access.
    if (!iPath.isEmpty() && !QFileInfo(iPath).isDir())
        QDir().mkdir(iPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
