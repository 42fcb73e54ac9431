/*
 * Searches and edits visual scripts, lists of lines in which a "GROUP=" line opens a block that
 * runs to the next such line. The two functions concerned with filters go through WalkVisualScript
 * and act on the role it gives each line: one tells whether a filter is used, the other adds input
 * lines to a command. The group functions change the string list in place; copying and deleting
 * share the helpers that find a block's start and end, while renaming touches only the header
 * lines.
 */
#include "workspace/UtilVisual.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilString.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"

// Blanks inside the name stay: " Ab c " becomes "Ab c". The result is a view of the caller's text
// and must not outlive it.
QStringView TrimFilterName(QStringView iText)
{
    qsizetype begin = 0;
    qsizetype end = iText.size();
    while (begin < end && iText.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && iText.at(end - 1).unicode() <= 32)
        --end;
    return iText.sliced(begin, end - begin);
}

namespace {

// Whether iLine holds "ITEMINPUT=[" iName "]", letter case ignored.
bool HasBracketedInput(QStringView iLine, QStringView iName)
{
    static constexpr QStringView Key = u"ITEMINPUT=";
    const qsizetype nameEnd = iName.size() + 1;
    // Tries every "[", as an earlier one may belong to something else. In "ITEMINPUT=[Ab]" it
    // stands at 10, and the closing bracket is expected at 10 + 3 = 13.
    for (qsizetype pos = iLine.indexOf(u'['); pos >= 0; pos = iLine.indexOf(u'[', pos + 1)) {
        // These bounds come first because they keep both slices below inside the line.
        if (pos < Key.size() || pos + nameEnd >= iLine.size() || iLine.at(pos + nameEnd) != u']')
            continue;
        if (iLine.sliced(pos - Key.size(), Key.size()).compare(Key, Qt::CaseInsensitive) == 0
            && iLine.sliced(pos + 1, iName.size()).compare(iName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The key of a line: the text before its first "="; empty without one.
QStringView LineKey(const QString &iLine)
{
    const qsizetype mark = iLine.indexOf(u'=');
    return mark < 0 ? QStringView() : QStringView(iLine).first(mark);
}

// The first line equal to "GROUP=" iGroup without regard to case; -1 when none.
qsizetype FindGroupLine(const QStringList &iVisualScript, const QString &iGroup)
{
    const QString line = QStringLiteral("GROUP=") + iGroup;
    for (qsizetype i = 0; i < iVisualScript.size(); ++i) {
        if (CompareTextNoCase(iVisualScript.at(i), line) == 0)
            return i;
    }
    return -1;
}

// The line after the block that starts at iStart: the next line whose upper-cased key is
// "GROUP", or the end.
qsizetype GroupBlockEnd(const QStringList &iVisualScript, qsizetype iStart)
{
    // The start line is a "GROUP" line itself, so the search begins one below it. For GROUP=A,
    // X=1, GROUP=B and start 0 the end is 2.
    qsizetype end = iStart + 1;
    while (end < iVisualScript.size()
           && LineKey(iVisualScript.at(end)).compare(u"GROUP", Qt::CaseInsensitive) != 0)
        ++end;
    return end;
}

} // namespace

bool SameFilterName(QStringView iLeft, QStringView iRight)
{
    return TrimFilterName(iLeft).compare(TrimFilterName(iRight), Qt::CaseInsensitive) == 0;
}

bool VisualScriptUsesFilter(const QStringList &iScript, const QString &iName)
{
    const QStringView name = TrimFilterName(iName);
    bool found = false;
    TStringArray names;
    WalkVisualScript(iScript, [&](const TVisualLine &iLine) {
        // The bracketed form anywhere in a line, the key included.
        if (HasBracketedInput(iLine.Line, name)) {
            found = true;
        } else if (iLine.Role == vrFilterName) {
            found = SameFilterName(iLine.Value, name);
        } else if (iLine.Role == vrLookupNames && iLine.Value.contains(name, Qt::CaseInsensitive)) {
            // The substring test above merely saves parsing. "Ab" also occurs in "Abc", so the
            // entries are still compared as whole names.
            names.clear();
            ParseCommaList(iLine.Value.toString(), names);
            for (const QString &entry : names)
                found = found || SameFilterName(entry, name);
        }
        // Turns false once a use is found, whereas the callback in AddVisualScriptLines wants all
        // lines and returns true throughout.
        return !found;
    });
    return found;
}

void AddVisualScriptLines(const TWorkspace *iWorkspace,
                          TCommand &iCommand,
                          const QStringList &iVisualScript)
{
    if (!iWorkspace)
        return;
    static const QString Input = QStringLiteral("VISUALITEMINPUT=");
    QStringList &lines = iCommand.Input();
    TStringArray names;
    WalkVisualScript(iVisualScript, [&](const TVisualLine &iLine) {
        switch (iLine.Role) {
        case vrSkip:
        case vrHidden:
            break;
        // An unknown filter still adds a line, with nothing after the equals sign.
        case vrFilterName: {
            TFilter *filter = nullptr;
            lines.append(Input
                         + (iWorkspace->FindFilter(iLine.Value.toString(), filter)
                                ? filter->ItemsText()
                                : QString()));
            break;
        }
        case vrLookupNames: {
            names.clear();
            ParseCommaList(iLine.Value.toString(), names);
            QString value;
            // Unknown filters and empty queries are dropped before the comma is added, so the
            // queries "a", "" and "b" give "VISUALITEMINPUT=a,b". If none is left, the line is
            // added with an empty value.
            for (const QString &name : names) {
                TFilter *filter = nullptr;
                if (!iWorkspace->FindFilter(name, filter))
                    continue;
                const QString query = filter->QueryLine();
                if (query.isEmpty())
                    continue;
                if (!value.isEmpty())
                    value += u',';
                value += query;
            }
            lines.append(Input + value);
            break;
        }
        case vrPlain:
            lines.append(QStringLiteral("VISUAL").append(iLine.Line));
            break;
        }
        return true;
    });
}

void RenameVisualGroup(QStringList &iVisualScript, const QString &iOld, const QString &iNew)
{
    // This comparison respects letter case, so a rename that changes only the case is still
    // carried out.
    if (iOld.isEmpty() || iNew.isEmpty() || iOld == iNew)
        return;
    const QString key = TrimText(iOld.toUpper());
    // Renames every matching header, not just the first. Both names are compared upper-cased and
    // trimmed, and a line without "=" is left alone.
    for (QString &line : iVisualScript) {
        QString name;
        QString value;
        SplitNameValue(line, name, value);
        if (name == u"GROUP" && line.contains(u'=') && TrimText(value.toUpper()) == key)
            line = QStringLiteral("GROUP=") + iNew;
    }
}

void CopyVisualGroup(QStringList &iVisualScript, const QString &iFrom, const QString &iTo)
{
    if (iFrom.isEmpty() || iTo.isEmpty())
        return;
    const qsizetype start = FindGroupLine(iVisualScript, iFrom);
    if (start < 0)
        return;
    const qsizetype end = GroupBlockEnd(iVisualScript, start);
    // The block is a separate list, so its new header does not affect the source. Copying A to C
    // in GROUP=A, X=1, GROUP=B appends GROUP=C, X=1 at the end.
    QStringList block = iVisualScript.mid(start, end - start);
    block[0] = QStringLiteral("GROUP=") + iTo;
    iVisualScript.append(block);
}

void DeleteVisualGroup(QStringList &iVisualScript, const QString &iGroup)
{
    if (iGroup.isEmpty())
        return;
    // Several blocks may bear the name, so the search starts again from the top after each
    // removal, when the later indices have shifted. Each pass removes at least the header line, so
    // the loop ends.
    for (qsizetype start = FindGroupLine(iVisualScript, iGroup); start >= 0;
         start = FindGroupLine(iVisualScript, iGroup)) {
        iVisualScript.remove(start, GroupBlockEnd(iVisualScript, start) - start);
    }
}
