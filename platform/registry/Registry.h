#pragma once

#include "platform/registry/RegistryFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The registry: two roots of keys with typed values, each root one file in the registry
// folder (MORVEX_REGISTRY_DIR, else $XDG_CONFIG_HOME/morvex/registry, else
// ~/.config/morvex/registry), read again whenever it changed on disk. Every write takes the
// root's lock file, re-reads the file, changes it and replaces it atomically, so that several
// processes can write at once without losing each other's values.

// The folder of the root files, from the environment as it is now.
QString RegistryDir();
// The file of one root inside RegistryDir().
QString RegistryFilePath(TRegRoot iRoot);

// Receives the layer's reports (a root file that could not be read and was kept aside).
// The default handler writes them as warnings. Give an empty function to restore it.
using TRegistryReportHandler = std::function<void(const QString &iMessage)>;
void SetRegistryReportHandler(TRegistryReportHandler iHandler);

// A key of one root, by its path ("Software\MorvexAddin\Form"). The object holds no file:
// every read looks at the current root, every write changes the file at once. Reads of a
// missing key or value give the caller's default; a write creates the key's path when it is
// missing. Writes give false and an ErrorText() when the file cannot be written.
class TRegKey
{
public:
    TRegKey() = default;

    // Opens the key; without iCanCreate a missing key gives false.
    bool Open(TRegRoot iRoot, const QString &iPath, bool iCanCreate);
    void Close();
    bool IsOpen() const { return FOpen; }
    TRegRoot Root() const { return FRoot; }
    // The path as opened, backslash-separated, without the root's name.
    QString Path() const { return FPath.join(u'\\'); }
    // A handle on a subkey (backslashes separate levels); the subkey need not exist.
    TRegKey SubKey(const QString &iPath) const;

    bool Exists() const;
    bool KeyExists(const QString &iSubPath) const;
    QStringList KeyNames() const;
    QStringList ValueNames() const;
    bool ValueExists(const QString &iName) const;
    // REG_NONE when the value is missing.
    quint32 DataType(const QString &iName) const;

    // Each read gives iDefault when the value is missing or of another type.
    QString ReadString(const QString &iName, const QString &iDefault = QString()) const;
    quint32 ReadDword(const QString &iName, quint32 iDefault = 0) const;
    QByteArray ReadBinary(const QString &iName, const QByteArray &iDefault = QByteArray()) const;

    bool WriteString(const QString &iName, const QString &iValue);
    bool WriteDword(const QString &iName, quint32 iValue);
    bool WriteBinary(const QString &iName, const QByteArray &iValue);
    // True also when there was no such value.
    bool DeleteValue(const QString &iName);

    bool CreateKey(const QString &iSubPath = QString());
    // Deletes a subkey with all its subkeys and values; true also when it was missing.
    bool DeleteKey(const QString &iSubPath);

    QString ErrorText() const { return FError; }

private:
    bool WriteValue(const TRegValue &iValue);
    bool CheckOpen();

    TRegRoot FRoot = TRegRoot::CurrentUser;
    QStringList FPath;
    bool FOpen = false;
    QString FError;
};
