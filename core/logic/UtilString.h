#pragma once

#include "core/logic/TypeDeclarations.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <bitset>

// Text, list and parse helpers. "Without regard to case" means compared by Unicode case
// folding; trimming removes leading and trailing blanks and control characters (codes <= 32).

// A set of the characters 0 to 255.
using TCharSet = std::bitset<256>;
TCharSet MakeCharSet(const char *iChars);
// Codes above 255 are never members.
bool IsCharInSet(QChar iChar, const TCharSet &iSet);

QString TrimText(const QString &iText);
// The lines of iText, split at CR LF, CR or LF; a final line break adds no empty line.
QStringList SplitLines(const QString &iText);

// Whether iText holds iSub at the 1-based iPosition, case ignored; false when iText is too short.
bool HasTextAt(const QString &iSub, const QString &iText, qsizetype iPosition);

QString BoolToText(bool iValue);

// At the first iSeparator: iLeft before it, iRight after it. Without it iLeft = iText and iRight
// is empty. Nothing is trimmed.
bool SplitText(const QString &iText, QChar iSeparator, QString &iLeft, QString &iRight);
// SplitText at the first "=".
bool SplitNameValue(const QString &iText, QString &iName, QString &iValue);

// "TRUE", "T", "YES", "Y", "ON", "1" give true, "FALSE", "F", "NO", "N", "OFF", "0" false
// (trimmed, case ignored); any other text gives iDefault.
bool TextToBoolDefault(const QString &iText, bool iDefault);

bool HasPrefix(const QString &iPrefix, const QString &iText);
bool HasSuffix(const QString &iSuffix, const QString &iText);
bool HasPrefixAndSuffix(const QString &iPrefix, const QString &iSuffix, const QString &iText);
// Unchanged when n is 0 or iText is shorter than n.
QString DeleteFirstChars(const QString &iText, qsizetype iCount);
QString DeleteLastChars(const QString &iText, qsizetype iCount);
QString RemovePrefix(const QString &iPrefix, const QString &iText);
bool CutPrefix(const QString &iPrefix, const QString &iText, QString &iRest);
QString RemoveSuffix(const QString &iSuffix, const QString &iText);
QString RemovePrefixAndSuffix(const QString &iText, const QString &iPrefix, const QString &iSuffix);
// Both sides trimmed, case ignored.
bool StringArrayContains(const QString &iText, const TStringArray &iArray);
// Without every character whose code is 31 or less.
QString RemoveControlChars(const QString &iText);

// Splits iText at every iDelimiter (case ignored). Parts are trimmed when iTrim, stripped of
// control characters when iClean, and dropped when empty and iDropEmpty; a trailing delimiter
// adds no empty last part.
void SplitTextToList(const QString &iText,
                     QStringList &iList,
                     const QString &iDelimiter,
                     bool iTrim,
                     bool iClean,
                     bool iDropEmpty);
// The same without cleaning.
inline void SplitTextToList(const QString &iText,
                            QStringList &iList,
                            const QString &iDelimiter,
                            bool iTrim,
                            bool iDropEmpty)
{
    SplitTextToList(iText, iList, iDelimiter, iTrim, false, iDropEmpty);
}
// The target's lines become the source's lines, copied as one text (a line holding a line
// break becomes two lines).
void AssignText(QStringList &iTarget, const QStringList &iSource);
// The one order of sorted lists "without regard to case": both sides upper-cased, then compared
// by the locale's collation (QString::localeAwareCompare). Below, above or equal to 0 as
// iLeft sorts before, after or with iRight. NoCaseKey gives the upper-cased form once, so
// that a list sorted or searched many times compares keys with CompareNoCaseKeys.
int CompareTextNoCase(const QString &iLeft, const QString &iRight);
QString NoCaseKey(const QString &iText);
int CompareNoCaseKeys(const QString &iLeftKey, const QString &iRightKey);
// Whether a line of iList compares equal to iText by CompareTextNoCase.
bool ContainsTextNoCase(const QStringList &iList, const QString &iText);
// Optionally deletes blank lines, then sorts without regard to case (CompareTextNoCase), ascending
// or descending; lines that compare equal keep their order.
void SortStrings(QStringList &iList, bool iDeleteBlank, bool iAscending);

// True for "TRUE", "T", "YES", "Y", "ON", "1" (trimmed, case ignored).
bool TextToBool(const QString &iText);
// A new GUID as 38 characters: braces and upper-case hexadecimal digits.
QString CreateGuidText();

// The trimmed text; when it starts with "[" and ends with "]", the trimmed text between them.
QString UnbracketName(const QString &iText);
QString ParseName(const QString &iText);
QString ParseValue(const QString &iText);
QString ParseNameOrText(const QString &iText);
QString ParseValueOrText(const QString &iText);
// Splits at iSeparator outside brackets (brackets do not nest); every item, and always the rest
// after the last separator, is unbracketed. False for a text made only of blanks, dots and
// brackets.
bool ParseList(const QString &iText, QChar iSeparator, TStringArray &iArray);
bool ParseCommaList(const QString &iText, TStringArray &iArray);
// Splits at the commas outside brackets, then each entry by ParseList with iSeparator; entries
// for which ParseList gives false are skipped.
void ParseListOfLists(const QString &iText, QChar iSeparator, TParseArray &iParseArray);
void ParseDottedList(const QString &iText, TParseArray &iParseArray);
