/*
 * Maps INI-style sections and entries onto subkeys and values of one registry key that the
 * constructor opens. Each call makes a handle for the section with SubKey and passes the work to
 * it, so no values are held here. Integer and string reads first ask for the stored type and
 * convert between text and DWORD; Booleans build on these two.
 */
#include "platform/registry/RegistryIniFile.h"

#include <QtDebug>

TRegistryIniFile::TRegistryIniFile(const QString &iFileName, TRegRoot iRoot)
    : FFileName(iFileName)
{
    // A failed open is reported as a warning and the object is still constructed.
    if (!FKey.Open(iRoot, iFileName, true))
        qWarning().noquote() << FKey.ErrorText();
}

TRegistryIniFile::~TRegistryIniFile() = default;

QString TRegistryIniFile::ReadString(const QString &iSection,
                                     const QString &iIdent,
                                     const QString &iDefault) const
{
    const TRegKey section = FKey.SubKey(iSection);
    switch (section.DataType(iIdent)) {
    case REG_SZ:
        return section.ReadString(iIdent, iDefault);
    case REG_DWORD:
        // DWORDs are shown as signed numbers, so 0xfffffffb reads as "-5".
        return QString::number(qint32(section.ReadDword(iIdent)));
    default:
        return iDefault;
    }
}

bool TRegistryIniFile::WriteString(const QString &iSection,
                                   const QString &iIdent,
                                   const QString &iValue)
{
    return FKey.SubKey(iSection).WriteString(iIdent, iValue);
}

qint32
TRegistryIniFile::ReadInteger(const QString &iSection, const QString &iIdent, qint32 iDefault) const
{
    const TRegKey section = FKey.SubKey(iSection);
    switch (section.DataType(iIdent)) {
    case REG_DWORD:
        return qint32(section.ReadDword(iIdent, quint32(iDefault)));
    case REG_SZ: {
        bool ok = false;
        // Fails for text that is not decimal or does not fit 32 signed bits, such as "4294967296".
        const qint32 value = section.ReadString(iIdent).toInt(&ok, 10);
        return ok ? value : iDefault;
    }
    default:
        return iDefault;
    }
}

bool TRegistryIniFile::WriteInteger(const QString &iSection, const QString &iIdent, qint32 iValue)
{
    TRegKey section = FKey.SubKey(iSection);
    // Looks at the stored type first so that a number kept as text stays text; a missing value or
    // one of another type becomes a DWORD.
    if (section.DataType(iIdent) == REG_SZ)
        return section.WriteString(iIdent, QString::number(iValue));
    return section.WriteDword(iIdent, quint32(iValue));
}

bool TRegistryIniFile::ReadBool(const QString &iSection, const QString &iIdent, bool iDefault) const
{
    // Any number other than 0 is true, and an unconvertible value gives iDefault by way of 1 or 0.
    return ReadInteger(iSection, iIdent, iDefault ? 1 : 0) != 0;
}

bool TRegistryIniFile::WriteBool(const QString &iSection, const QString &iIdent, bool iValue)
{
    // Written as text whatever was there, so a DWORD entry turns into a string.
    return WriteString(iSection, iIdent, iValue ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TRegistryIniFile::ReadSection(const QString &iSection) const
{
    return FKey.SubKey(iSection).ValueNames();
}

QStringList TRegistryIniFile::ReadSections() const
{
    return FKey.KeyNames();
}

bool TRegistryIniFile::SectionExists(const QString &iSection) const
{
    return FKey.KeyExists(iSection);
}

bool TRegistryIniFile::ValueExists(const QString &iSection, const QString &iIdent) const
{
    return FKey.SubKey(iSection).ValueExists(iIdent);
}

bool TRegistryIniFile::EraseSection(const QString &iSection)
{
    return FKey.DeleteKey(iSection);
}

bool TRegistryIniFile::DeleteKey(const QString &iSection, const QString &iIdent)
{
    return FKey.SubKey(iSection).DeleteValue(iIdent);
}
