#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class TCommand;
class TConsolidate;
class TWorkspace;

// Visual-script lines: "KEY=value", the key before the first "=". Keys are compared exactly.
// An "ITEM" line sets the current item word, a "GROUP" line clears it; both restart the input
// counter, which every "ITEMINPUT" line advances.

enum TVisualLineRole : quint8 {
    vrSkip, // no key: sent nowhere
    vrHidden, // GROUPINFOS, ITEMCOLOR, ITEMX, ITEMY: not sent
    vrFilterName, // the 4th input of a "Filter" item: a workspace filter's name
    vrLookupNames, // the 10th input of a "Lookup" item: a comma list of filter names
    vrPlain // sent as "VISUAL" + line
};

struct TVisualLine
{
    QStringView Line;
    QStringView Key;
    QStringView Value;
    TVisualLineRole Role = vrSkip;
};

// Calls iVisit(const TVisualLine &) for every line of iScript, in order, until it gives false.
template<typename F> void WalkVisualScript(const QStringList &iScript, F &&iVisit);

// Trimmed as TrimText trims (codes <= 32), without a copy.
QStringView TrimFilterName(QStringView iName);
// Filter names as the consolidation compares them: trimmed, without regard to case.
bool SameFilterName(QStringView iLeft, QStringView iRight);

// Whether the visual script names the filter iName: as the 4th input of a "Filter" item, as
// one of the names of a "Lookup" item's 10th input (trimmed, brackets removed), or anywhere
// as "ITEMINPUT=[" iName "]"; names compared trimmed and without regard to case.
bool VisualScriptUsesFilter(const QStringList &iScript, const QString &iName);

// Appends the lines of a visual script to the command's input: "VISUAL" + line, except lines
// without a key and the hidden keys; the 4th input of a "Filter" item becomes the ItemsText of
// the items or tree filter it names, the 10th of a "Lookup" item the non-empty QueryLines of
// the filters it lists, joined by ",". Filters are looked up in iWorkspace; nothing without it.
void AddVisualScriptLines(const TWorkspace *iWorkspace,
                          TCommand &iCommand,
                          const QStringList &iVisualScript);

// Lines whose key is exactly "GROUP" and whose value equals iOld (both trimmed and
// upper-cased) become "GROUP=" iNew; only when both names are non-empty and differ.
void RenameVisualGroup(QStringList &iVisualScript, const QString &iOld, const QString &iNew);
// Appends a copy of the first block "GROUP=" iFrom (letter case ignored) as "GROUP=" iTo.
void CopyVisualGroup(QStringList &iVisualScript, const QString &iFrom, const QString &iTo);
// Deletes every block "GROUP=" iGroup (letter case ignored).
void DeleteVisualGroup(QStringList &iVisualScript, const QString &iGroup);

// Shows the "Visual Script" editor for the consolidation (all groups, or the field's group);
// true when it closes with OK, after the editor stored a changed script.
bool EditVisualScript(TConsolidate *iConsolidate, const QString &iFieldItem);
bool EditVisualScript(TConsolidate *iConsolidate);

namespace VisualDetail {
// The length of the word is known when compiled; most keys differ in it.
template<size_t N> bool IsKey(QStringView iKey, const char16_t (&iWord)[N])
{
    return iKey.size() == qsizetype(N - 1) && iKey == QStringView(iWord, qsizetype(N - 1));
}
} // namespace VisualDetail

template<typename F> void WalkVisualScript(const QStringList &iScript, F &&iVisit)
{
    using VisualDetail::IsKey;
    enum { wOther, wFilter, wLookup } word = wOther;
    int inputs = 0;
    for (const QString &line : iScript) {
        TVisualLine visual;
        visual.Line = line;
        const qsizetype mark = line.indexOf(u'=');
        if (mark <= 0) {
            if (!iVisit(visual))
                return;
            continue;
        }
        visual.Key = QStringView(line).first(mark);
        visual.Value = QStringView(line).sliced(mark + 1);
        visual.Role = vrPlain;
        const QStringView key = visual.Key;
        if (IsKey(key, u"ITEMINPUT")) {
            ++inputs;
            if (word == wFilter && inputs == 4)
                visual.Role = vrFilterName;
            else if (word == wLookup && inputs == 10)
                visual.Role = vrLookupNames;
        } else if (IsKey(key, u"GROUP")) {
            word = wOther;
            inputs = 0;
        } else if (IsKey(key, u"ITEM")) {
            word = IsKey(visual.Value, u"Filter") ? wFilter
                : IsKey(visual.Value, u"Lookup")  ? wLookup
                                                  : wOther;
            inputs = 0;
        } else if (IsKey(key, u"GROUPINFOS") || IsKey(key, u"ITEMCOLOR") || IsKey(key, u"ITEMX")
                   || IsKey(key, u"ITEMY")) {
            visual.Role = vrHidden;
        }
        if (!iVisit(visual))
            return;
    }
}
