#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The request script: command words on the first line, then KEY=value lines, the session id
// on the last "Uid=" line. Keys compare without regard to case; values are kept exactly.
namespace MorvexServer {

struct TScriptLine
{
    QString Key; // trimmed, as received
    QString Value;
};

class TRequestScript
{
public:
    // False with oError (without the "Error: " prefix) for a body that is not UTF-8 or a line
    // without "="; Words() then holds what was read up to the fault.
    bool Parse(const QByteArray &iBody, QString &oError);

    bool IsEmpty() const { return FWords.isEmpty(); }
    // The first line, trimmed, as received.
    const QString &Words() const { return FWords; }
    // The first line upper-cased with single blanks: the key of the command table.
    const QString &CommandKey() const { return FCommandKey; }
    // Every key line in order, "Uid=" lines included.
    const QList<TScriptLine> &Lines() const { return FLines; }
    bool HasUid() const { return FHasUid; }
    const QString &Uid() const { return FUid; }

    bool Has(const QString &iKey) const;
    // The first value of the key, or iDefault when the key is absent.
    QString Value(const QString &iKey, const QString &iDefault = QString()) const;
    QStringList Values(const QString &iKey) const;
    // The lines whose key is one of iKeys (upper case), in script order.
    QList<TScriptLine> LinesOf(const QStringList &iKeys) const;

private:
    QString FWords;
    QString FCommandKey;
    QList<TScriptLine> FLines;
    bool FHasUid = false;
    QString FUid;
};

// "[name]" gives the trimmed inside, a bare name itself trimmed.
QString Unbracket(const QString &iValue);
// Splits at iSeparator outside "[" "]"; brackets do not nest.
QStringList SplitOutsideBrackets(const QString &iValue, QChar iSeparator);
// "[Region].X" gives "Region", "X": split at "." outside brackets, each part unbracketed.
QStringList DottedParts(const QString &iValue);
// "True" (any case, trimmed) is true, anything else false.
bool ScriptBool(const QString &iValue);
// Decimal, optionally negative; false for anything else.
bool ScriptInt(const QString &iValue, qint64 &oValue);
// A C-locale decimal number, the empty text being 0; false for hexadecimal, non-finite and
// overflowing texts.
bool ScriptNumber(const QString &iValue, double &oValue);
// Parses a "[name].[value],[name].[value]" attribute text into name/value pairs.
QList<QPair<QString, QString>> ParseAttributes(const QString &iText);
QString AttributeValue(const QString &iAttributes, const QString &iName);

} // namespace MorvexServer
