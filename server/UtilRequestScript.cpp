/*
 * Turns a request body into command words and key lines, and takes apart the bracketed and dotted
 * texts that values hold. Parse fills the object in one pass; the lookups then scan the stored
 * lines from the top, so script order decides which duplicate comes first. The free functions keep
 * no state between calls: ParseAttributes splits at commas, then hands each entry to DottedParts,
 * which splits at dots and strips brackets with Unbracket.
 */
#include "server/UtilRequestScript.h"

#include <QLocale>

#include <cmath>

#include <QRegularExpression>
#include <QStringDecoder>

namespace MorvexServer {

namespace {

bool IsUidKey(const QString &iKey)
{
    return iKey.trimmed().compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Starts from a fresh object, so nothing of an earlier script survives. After a fault the words
// and lines read before it stay in place.
bool TRequestScript::Parse(const QByteArray &iBody, QString &oError)
{
    *this = TRequestScript();
    // Stateless makes a multi-byte sequence cut off at the end of the body an error instead of a
    // state kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(iBody);
    if (decoder.hasError()) {
        oError = QStringLiteral("The request is not UTF-8 text.");
        return false;
    }
    // CR LF or a lone LF ends a line; a final line break makes no empty last line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    bool first = true;
    for (const QString &line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//")))
            continue;
        // The first "=" divides the untrimmed line, so " Name = a=b " gives the key "Name" and the
        // value " a=b " with its blanks.
        const qsizetype equal = line.indexOf(QLatin1Char('='));
        // The session line the console appends to a script of comments is no command.
        if (first && !(equal >= 0 && IsUidKey(line.left(equal)))) {
            // Any first line that is not a Uid line is the command, even one with "=". A Uid line
            // ahead of it leaves the flag set, so the command may still follow.
            first = false;
            FWords = trimmed;
            FCommandKey = trimmed.simplified().toUpper();
            continue;
        }
        if (equal < 0) {
            oError = QStringLiteral("Invalid line \"%1\".").arg(line);
            return false;
        }
        TScriptLine scriptLine { line.left(equal).trimmed(), line.mid(equal + 1) };
        if (IsUidKey(scriptLine.Key)) {
            // A later Uid line overwrites an earlier one here, while Value() returns the first.
            FHasUid = true;
            FUid = scriptLine.Value.trimmed();
        }
        FLines.append(scriptLine);
    }
    return true;
}

bool TRequestScript::Has(const QString &iKey) const
{
    for (const TScriptLine &line : FLines) {
        if (line.Key.compare(iKey, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A key present with an empty value returns that empty value, not iDefault.
QString TRequestScript::Value(const QString &iKey, const QString &iDefault) const
{
    for (const TScriptLine &line : FLines) {
        if (line.Key.compare(iKey, Qt::CaseInsensitive) == 0)
            return line.Value;
    }
    return iDefault;
}

QStringList TRequestScript::Values(const QString &iKey) const
{
    QStringList values;
    for (const TScriptLine &line : FLines) {
        if (line.Key.compare(iKey, Qt::CaseInsensitive) == 0)
            values.append(line.Value);
    }
    return values;
}

QList<TScriptLine> TRequestScript::LinesOf(const QStringList &iKeys) const
{
    QList<TScriptLine> lines;
    for (const TScriptLine &line : FLines) {
        if (iKeys.contains(line.Key.toUpper()))
            lines.append(line);
    }
    return lines;
}

// Strips one pair only: "[[a]]" gives "[a]", and a lone "[" stays as it is.
QString Unbracket(const QString &iValue)
{
    const QString trimmed = iValue.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('['))
        && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return trimmed;
}

// Brackets stay in the parts, and empty parts are kept: "[a.b]..c" split at "." gives "[a.b]", ""
// and "c". After an unclosed "[" the rest is one part.
QStringList SplitOutsideBrackets(const QString &iValue, QChar iSeparator)
{
    QStringList parts;
    QString current;
    bool inside = false;
    for (const QChar c : iValue) {
        if (c == QLatin1Char('['))
            inside = true;
        else if (c == QLatin1Char(']'))
            inside = false;
        if (c == iSeparator && !inside) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current);
    return parts;
}

QStringList DottedParts(const QString &iValue)
{
    QStringList parts = SplitOutsideBrackets(iValue, QLatin1Char('.'));
    for (QString &part : parts)
        part = Unbracket(part);
    return parts;
}

bool ScriptBool(const QString &iValue)
{
    return iValue.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool ScriptInt(const QString &iValue, qint64 &oValue)
{
    // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,18}$"));
    const QString trimmed = iValue.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return false;
    oValue = trimmed.toLongLong();
    return true;
}

bool ScriptNumber(const QString &iValue, double &oValue)
{
    const QString trimmed = iValue.trimmed();
    if (trimmed.isEmpty()) {
        oValue = 0;
        return true;
    }
    // Decimal only: no hexadecimal, no "nan" or "inf", nothing that overflows.
    static const QRegularExpression pattern(
        QStringLiteral("^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$"));
    if (!pattern.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    // A text such as "1e999" passes the pattern and is refused only here.
    oValue = QLocale::c().toDouble(trimmed, &ok);
    return ok && std::isfinite(oValue);
}

QList<QPair<QString, QString>> ParseAttributes(const QString &iText)
{
    QList<QPair<QString, QString>> attributes;
    for (const QString &entry : SplitOutsideBrackets(iText, QLatin1Char(','))) {
        if (entry.trimmed().isEmpty())
            continue;
        const QStringList parts = DottedParts(entry);
        // Everything after the first dot is the value: "[A].b.c" gives "A" and "b.c". An entry
        // without a dot gets an empty value.
        attributes.append({ parts.value(0), parts.mid(1).join(QLatin1Char('.')) });
    }
    return attributes;
}

// Parses the whole text on each call; the first matching name wins, and an absent one gives an
// empty string.
QString AttributeValue(const QString &iAttributes, const QString &iName)
{
    for (const auto &[name, value] : ParseAttributes(iAttributes)) {
        if (name.compare(iName, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace MorvexServer
