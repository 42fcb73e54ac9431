#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The in-memory tree of one registry root and its text form, the format of a registry export
// ("Windows Registry Editor Version 5.00"). Used by the store in Registry.cpp; the parser and
// writer are exposed for tests and tools.

enum class TRegRoot { CurrentUser, LocalMachine };

// Registry value types by their registry numbers. Other numbers found in a file are kept as
// raw bytes and written back unchanged.
enum TRegDataType : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
QString RegRootName(TRegRoot iRoot);

// Splits a key path at backslashes; empty parts (doubled or trailing separators) are dropped.
QStringList SplitRegPath(const QString &iPath);
// Whether a key or value name can be stored: no control characters (they would break the
// line-based file format); key names also need at least one character and no backslash.
bool IsValidRegKeyName(const QString &iName);
bool IsValidRegValueName(const QString &iName);

struct TRegValue
{
    QString Name;
    quint32 Type = REG_SZ;
    QString Text; // REG_SZ
    quint32 Number = 0; // REG_DWORD
    QByteArray Data; // REG_BINARY and types this layer does not interpret

    bool operator==(const TRegValue &iOther) const = default;
};

// One key: its values and subkeys in creation order. Names compare without regard to case and
// keep the case they were created with.
class TRegNode
{
public:
    explicit TRegNode(const QString &iName = QString())
        : FName(iName)
    {
    }
    // A deep copy; the texts and the formatted sections are shared until changed.
    TRegNode(const TRegNode &iOther);
    TRegNode &operator=(const TRegNode &iOther);
    TRegNode(TRegNode &&) = default;
    TRegNode &operator=(TRegNode &&) = default;

    const QString &Name() const { return FName; }
    const std::vector<TRegValue> &Values() const { return FValues; }
    const std::vector<std::unique_ptr<TRegNode>> &Keys() const { return FKeys; }

    const TRegValue *FindValue(const QString &iName) const;
    // Sets a value; returns false when it already held exactly this (nothing changed).
    // A new value keeps iValue.Name; an existing one keeps its stored name.
    bool SetValue(const TRegValue &iValue);
    bool RemoveValue(const QString &iName);

    const TRegNode *FindKey(const QString &iName) const;
    TRegNode *FindKey(const QString &iName);
    const TRegNode *FindPath(const QStringList &iPath) const;
    TRegNode *FindPath(const QStringList &iPath);
    // Finds or creates every key along iPath; iCreated tells whether any key was added.
    TRegNode &MakePath(const QStringList &iPath, bool *iCreated = nullptr);
    bool RemoveKey(const QString &iName);

private:
    friend QByteArray FormatRegistryFile(const TRegNode &iTree, TRegRoot iRoot);
    static QString Fold(const QString &iName) { return iName.toCaseFolded(); }
    void ReindexValues();
    void ReindexKeys();
    // Appends this key's section and those of its subkeys; iPath is the key's full path.
    void AppendFileText(QByteArray &ioOut, const QString &iPath) const;

    QString FName;
    // This key's section of the file text (its name line, values and the blank line) as last
    // formatted; empty when not formatted since the values changed. A write formats only the
    // keys it changed.
    mutable QByteArray FText;
    std::vector<TRegValue> FValues;
    std::vector<std::unique_ptr<TRegNode>> FKeys;
    QHash<QString, qsizetype> FValueIndex; // folded name -> position in FValues
    QHash<QString, qsizetype> FKeyIndex; // folded name -> position in FKeys
};

// Parses the text of a root file. An empty file (or one of blanks only) is an empty root.
// On failure gives false and a message naming the line.
bool ParseRegistryFile(const QByteArray &iBytes, TRegRoot iRoot, TRegNode &oTree, QString &oError);
// The file text (UTF-8, CR LF line ends) of a tree; strings with control characters are
// written in their hex(1) form so that line breaks survive.
QByteArray FormatRegistryFile(const TRegNode &iTree, TRegRoot iRoot);
