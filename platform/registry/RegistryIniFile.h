#pragma once

#include "platform/registry/Registry.h"

#include <QString>
#include <QStringList>

// A registry key read and written like an INI file: a section is a subkey of the key
// (backslashes nest; an empty section is the key itself), an entry is a value.
// Integers are stored as DWORDs, or as decimal text when the value already is a string;
// Booleans as the strings "1" and "0". Reads of a missing or unconvertible value give the
// caller's default. Writes create the section; they give false when the file cannot be
// written.
class TRegistryIniFile
{
public:
    // Opens (creating when missing) the key iFileName of the root.
    explicit TRegistryIniFile(const QString &iFileName, TRegRoot iRoot = TRegRoot::CurrentUser);
    virtual ~TRegistryIniFile();

    TRegistryIniFile(const TRegistryIniFile &) = delete;
    TRegistryIniFile &operator=(const TRegistryIniFile &) = delete;

    // The key's path, as given.
    QString FileName() const { return FFileName; }
    TRegKey &RegKey() { return FKey; }
    const TRegKey &RegKey() const { return FKey; }

    QString
    ReadString(const QString &iSection, const QString &iIdent, const QString &iDefault) const;
    bool WriteString(const QString &iSection, const QString &iIdent, const QString &iValue);
    qint32 ReadInteger(const QString &iSection, const QString &iIdent, qint32 iDefault) const;
    bool WriteInteger(const QString &iSection, const QString &iIdent, qint32 iValue);
    bool ReadBool(const QString &iSection, const QString &iIdent, bool iDefault) const;
    bool WriteBool(const QString &iSection, const QString &iIdent, bool iValue);

    // Value names of a section.
    QStringList ReadSection(const QString &iSection) const;
    // Subkey names of the key.
    QStringList ReadSections() const;
    bool SectionExists(const QString &iSection) const;
    bool ValueExists(const QString &iSection, const QString &iIdent) const;
    // Deletes the section with its values and subkeys.
    bool EraseSection(const QString &iSection);
    // Deletes one value.
    bool DeleteKey(const QString &iSection, const QString &iIdent);

private:
    QString FFileName;
    TRegKey FKey;
};
