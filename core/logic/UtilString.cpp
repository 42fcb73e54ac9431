/*
 * Trims, compares, splits and parses QString texts, and sorts and searches string lists without
 * regard to case. Apart from constant word lists nothing is kept between calls, and list results
 * replace what the caller's list held. Two notions of equal text live side by side: SameText folds
 * case, while SortStrings and ContainsTextNoCase upper-case first and then ask the locale. The
 * bracket-aware parsers are layered: ParseListOfLists cuts at commas and hands each entry to
 * ParseList, which cuts again with the same walk and passes each item to UnbracketName.
 */
#include "core/logic/UtilString.h"

#include <QUuid>

#include <algorithm>

namespace {

bool SameText(QStringView iLeft, QStringView iRight)
{
    return iLeft.compare(iRight, Qt::CaseInsensitive) == 0;
}

// The walk shared by both variants of SplitTextToList.
QStringList SplitAtDelimiter(const QString &iText, const QString &iDelimiter, bool iTrim)
{
    QStringList parts;
    // An empty delimiter would match everywhere without moving the position on, so the loop below
    // would never end.
    if (iText.isEmpty() || iDelimiter.isEmpty())
        return parts;
    const QStringView text(iText);
    QString part;
    qsizetype position = 0;
    while (position < text.size()) {
        if (SameText(text.mid(position, iDelimiter.size()), iDelimiter)) {
            parts.append(iTrim ? TrimText(part) : part);
            part.clear();
            position += iDelimiter.size();
        } else {
            part.append(text.at(position));
            ++position;
        }
    }
    // Emptiness is tested before trimming: with "," and iTrim, "a,b," gives "a" and "b", but "a,b,
    // " adds a third, empty part. Empty parts between two delimiters are kept.
    if (!part.isEmpty())
        parts.append(iTrim ? TrimText(part) : part);
    return parts;
}

} // namespace

TCharSet MakeCharSet(const char *iChars)
{
    TCharSet set;
    // A null pointer gives the empty set. Without the cast a char above 127 could be negative
    // where char is signed and become an index far outside the set.
    for (const char *c = iChars; c && *c; ++c)
        set.set(static_cast<unsigned char>(*c));
    return set;
}

bool IsCharInSet(QChar iChar, const TCharSet &iSet)
{
    // The range is tested first because std::bitset::test throws for an index of 256 or more.
    return iChar.unicode() <= 255 && iSet.test(iChar.unicode());
}

QString TrimText(const QString &iText)
{
    qsizetype first = 0;
    qsizetype last = iText.size();
    // The limit is the code 32, not Unicode's idea of a space, so a no-break space (160) stays.
    while (first < last && iText.at(first).unicode() <= 32)
        ++first;
    while (last > first && iText.at(last - 1).unicode() <= 32)
        --last;
    if (first == 0 && last == iText.size())
        return iText;
    return iText.mid(first, last - first);
}

bool HasTextAt(const QString &iSub, const QString &iText, qsizetype iPosition)
{
    // With "abcd" a two-character iSub fits at position 3 (3 - 1 + 2 = 4) but not at 4. An empty
    // iSub is found at every position from 1 to the length plus 1.
    if (iPosition < 1 || iPosition - 1 + iSub.size() > iText.size())
        return false;
    return SameText(QStringView(iText).mid(iPosition - 1, iSub.size()), iSub);
}

QString BoolToText(bool iValue)
{
    return iValue ? QStringLiteral("True") : QStringLiteral("False");
}

bool SplitText(const QString &iText, QChar iSeparator, QString &iLeft, QString &iRight)
{
    const qsizetype at = iText.indexOf(iSeparator);
    if (at < 0) {
        iLeft = iText;
        iRight.clear();
        return false;
    }
    // iLeft is written before iText is read again, so iLeft must not be the same object as iText.
    // "a=b=c" split at "=" gives "a" and "b=c".
    iLeft = iText.left(at);
    iRight = iText.mid(at + 1);
    return true;
}

bool SplitNameValue(const QString &iText, QString &iName, QString &iValue)
{
    SplitText(iText, u'=', iName, iValue);
    return iText.contains(u'=');
}

bool TextToBoolDefault(const QString &iText, bool iDefault)
{
    static const QStringList trueWords = { "TRUE", "T", "YES", "Y", "ON", "1" };
    static const QStringList falseWords = { "FALSE", "F", "NO", "N", "OFF", "0" };
    const QString word = TrimText(iText);
    if (trueWords.contains(word, Qt::CaseInsensitive))
        return true;
    if (falseWords.contains(word, Qt::CaseInsensitive))
        return false;
    return iDefault;
}

bool HasPrefix(const QString &iPrefix, const QString &iText)
{
    // startsWith is true for an empty prefix; here an empty one counts as absent, which also makes
    // HasPrefixAndSuffix false for an empty prefix.
    return !iPrefix.isEmpty() && iText.startsWith(iPrefix, Qt::CaseInsensitive);
}

bool HasSuffix(const QString &iSuffix, const QString &iText)
{
    return !iSuffix.isEmpty() && iText.endsWith(iSuffix, Qt::CaseInsensitive);
}

bool HasPrefixAndSuffix(const QString &iPrefix, const QString &iSuffix, const QString &iText)
{
    return HasPrefix(iPrefix, iText) && HasSuffix(iSuffix, iText);
}

QString DeleteFirstChars(const QString &iText, qsizetype iCount)
{
    if (iCount <= 0 || iText.size() < iCount)
        return iText;
    return iText.mid(iCount);
}

QString DeleteLastChars(const QString &iText, qsizetype iCount)
{
    if (iCount <= 0 || iText.size() < iCount)
        return iText;
    return iText.left(iText.size() - iCount);
}

QString RemovePrefix(const QString &iPrefix, const QString &iText)
{
    return HasPrefix(iPrefix, iText) ? iText.mid(iPrefix.size()) : iText;
}

bool CutPrefix(const QString &iPrefix, const QString &iText, QString &iRest)
{
    if (!HasPrefix(iPrefix, iText)) {
        iRest.clear();
        return false;
    }
    iRest = iText.mid(iPrefix.size());
    return true;
}

QString RemoveSuffix(const QString &iSuffix, const QString &iText)
{
    return HasSuffix(iSuffix, iText) ? iText.left(iText.size() - iSuffix.size()) : iText;
}

QString RemovePrefixAndSuffix(const QString &iText, const QString &iPrefix, const QString &iSuffix)
{
    // The prefix goes first and the suffix is looked for in what is left: "aba" without "ab" and
    // "ba" gives "a".
    return RemoveSuffix(iSuffix, RemovePrefix(iPrefix, iText));
}

bool StringArrayContains(const QString &iText, const TStringArray &iArray)
{
    const QString wanted = TrimText(iText);
    return std::any_of(iArray.cbegin(), iArray.cend(), [&wanted](const QString &iElement) {
        return SameText(TrimText(iElement), wanted);
    });
}

QString RemoveControlChars(const QString &iText)
{
    QString result;
    result.reserve(iText.size());
    for (QChar c : iText)
        if (c.unicode() > 31)
            result.append(c);
    return result;
}

void SplitTextToList(const QString &iText,
                     QStringList &iList,
                     const QString &iDelimiter,
                     bool iTrim,
                     bool iClean,
                     bool iDropEmpty)
{
    iList.clear();
    // Trimming comes before cleaning and the empty test comes last, so a part holding just a tab
    // is dropped under iClean and iDropEmpty even without iTrim. iList is already cleared here, so
    // iText must not be one of its elements.
    for (QString part : SplitAtDelimiter(iText, iDelimiter, iTrim)) {
        if (iClean)
            part = RemoveControlChars(part);
        if (!(iDropEmpty && part.isEmpty()))
            iList.append(part);
    }
}

void AssignText(QStringList &iTarget, const QStringList &iSource)
{
    // Joined with CR LF after every line and split again at CR LF, LF or CR; the final line
    // break adds no empty line.
    QStringList lines;
    QString line;
    // The variable line outlives each call, so text without a break is finished by the CR LF
    // passed after it. "a\nb" becomes two lines, and an empty source line stays one empty line.
    const auto splitInto = [&](QStringView iText) {
        for (qsizetype i = 0; i < iText.size(); ++i) {
            const QChar c = iText.at(i);
            if (c == u'\r' || c == u'\n') {
                lines.append(line);
                line.clear();
                if (c == u'\r' && i + 1 < iText.size() && iText.at(i + 1) == u'\n')
                    ++i;
            } else {
                line.append(c);
            }
        }
    };
    for (const QString &source : iSource) {
        splitInto(source);
        splitInto(u"\r\n");
    }
    // Assigned only at the end, so iTarget and iSource may be the same list.
    iTarget = lines;
}

QString NoCaseKey(const QString &iText)
{
    return iText.toUpper();
}

int CompareNoCaseKeys(const QString &iLeftKey, const QString &iRightKey)
{
    return QString::localeAwareCompare(iLeftKey, iRightKey);
}

int CompareTextNoCase(const QString &iLeft, const QString &iRight)
{
    return CompareNoCaseKeys(NoCaseKey(iLeft), NoCaseKey(iRight));
}

bool ContainsTextNoCase(const QStringList &iList, const QString &iText)
{
    const QString key = NoCaseKey(iText);
    return std::any_of(iList.cbegin(), iList.cend(), [&key](const QString &iLine) {
        return CompareNoCaseKeys(NoCaseKey(iLine), key) == 0;
    });
}

void SortStrings(QStringList &iList, bool iDeleteBlank, bool iAscending)
{
    if (iList.isEmpty())
        return;
    if (iDeleteBlank)
        iList.removeIf([](const QString &iLine) { return TrimText(iLine).isEmpty(); });

    // Each line travels with its key, so upper-casing runs once per line and not in every
    // comparison.
    struct TEntry
    {
        QString Key;
        QString Line;
    };
    QList<TEntry> entries;
    entries.reserve(iList.size());
    for (const QString &line : std::as_const(iList))
        entries.append({ NoCaseKey(line), line });
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry &iLeft, const TEntry &iRight) {
        return CompareNoCaseKeys(iLeft.Key, iRight.Key) < 0;
    });
    if (!iAscending)
        std::reverse(entries.begin(), entries.end());
    for (qsizetype i = 0; i < entries.size(); ++i)
        iList[i] = entries.at(i).Line;
}

bool TextToBool(const QString &iText)
{
    static const QStringList trueWords = { "TRUE", "T", "YES", "Y", "ON", "1" };
    return trueWords.contains(TrimText(iText), Qt::CaseInsensitive);
}

QString CreateGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString UnbracketName(const QString &iText)
{
    const QString text = TrimText(iText);
    // One pair of brackets is removed: "[ a ]" gives "a" and "[[a]]" gives "[a]".
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']'))
        return TrimText(text.mid(1, text.size() - 2));
    return text;
}

QString ParseName(const QString &iText)
{
    const qsizetype at = iText.indexOf(u'=');
    return at < 0 ? iText : iText.left(at);
}

QString ParseValue(const QString &iText)
{
    const qsizetype at = iText.indexOf(u'=');
    return at < 0 ? QString() : iText.mid(at + 1);
}

QString ParseNameOrText(const QString &iText)
{
    return ParseName(iText);
}

QString ParseValueOrText(const QString &iText)
{
    return iText.contains(u'=') ? ParseValue(iText) : iText;
}

namespace {

// Splits at iSeparator outside brackets; "[" opens only outside, "]" closes only inside, so
// brackets do not nest. The rest after the last separator is always a part.
QStringList SplitOutsideBrackets(const QString &iText, QChar iSeparator)
{
    QStringList parts;
    QString part;
    bool inside = false;
    for (QChar c : iText) {
        // Brackets fall through to the append and stay in the part for UnbracketName; a separator
        // inside them is ordinary text. "[a.b].c" at "." gives "[a.b]" and "c"; an unclosed "["
        // takes in all the rest.
        if (!inside && c == u'[')
            inside = true;
        else if (inside && c == u']')
            inside = false;
        else if (!inside && c == iSeparator) {
            parts.append(part);
            part.clear();
            continue;
        }
        part.append(c);
    }
    parts.append(part);
    return parts;
}

bool OnlyBlanksDotsAndBrackets(const QString &iText)
{
    return std::all_of(iText.cbegin(), iText.cend(), [](QChar iChar) {
        return iChar == u' ' || iChar == u'.' || iChar == u'[' || iChar == u']';
    });
}

} // namespace

bool ParseList(const QString &iText, QChar iSeparator, TStringArray &iArray)
{
    iArray.clear();
    // An empty text ends here too. Past this test SplitOutsideBrackets gives at least one part, so
    // the result is true even when items are empty: "a,,b" at "," gives "a", "" and "b".
    if (OnlyBlanksDotsAndBrackets(iText))
        return false;
    for (const QString &item : SplitOutsideBrackets(iText, iSeparator))
        iArray.append(UnbracketName(item));
    return !iArray.isEmpty();
}

bool ParseCommaList(const QString &iText, TStringArray &iArray)
{
    return ParseList(iText, u',', iArray);
}

void ParseListOfLists(const QString &iText, QChar iSeparator, TParseArray &iParseArray)
{
    iParseArray.clear();
    if (iText.isEmpty())
        return;
    for (const QString &entry : SplitOutsideBrackets(iText, u',')) {
        TStringArray items;
        // Skipped entries leave no gap, so positions need not match those in the text: "[dbo].[T],
        // ,x" at "." gives {dbo, T} and {x}.
        if (ParseList(entry, iSeparator, items))
            iParseArray.append(items);
    }
}

void ParseDottedList(const QString &iText, TParseArray &iParseArray)
{
    ParseListOfLists(iText, u'.', iParseArray);
}

QStringList SplitLines(const QString &iText)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = iText.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && iText.at(end) != u'\r' && iText.at(end) != u'\n')
            ++end;
        // Here start <= end <= size holds, as sliced requires. Two breaks in a row give an empty
        // line: "a\r\n\nb" becomes "a", "" and "b".
        lines.append(iText.sliced(start, end - start));
        if (end < size && iText.at(end) == u'\r')
            ++end;
        if (end < size && iText.at(end) == u'\n')
            ++end;
        start = end;
    }
    return lines;
}
