// The workspace worksheet functions: thin shells over steps that give true with the value or
// false with a message, which the shell turns into "#" + the message.

#include "excel/UtilSpreadSheetWorkspace.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "excel/UtilItemFormat.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Filter.h"
#include "workspace/Items.h"
#include "workspace/TreeItems.h"
#include "workspace/UtilInput.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

namespace {

QString ErrorValue(const QString &iError)
{
    return u'#' + iError;
}

// Clears oWorkspace first, so that without a workspace list the caller gets null and not an old
// pointer. A null OpenWorkspaces is reported here as not being connected; otherwise FindOrLoad
// decides both the result and the message.
bool FindWorkspace(const QString &iWorkspace, TWorkspace *&oWorkspace, QString &oError)
{
    oWorkspace = nullptr;
    if (!OpenWorkspaces) {
        oError = TranslateText(QStringLiteral("Not connected."));
        return false;
    }
    return OpenWorkspaces->FindOrLoad(iWorkspace, oWorkspace, oError);
}

// The steps both value functions share: the workspace, the consolidation (connected), the
// field and the pairs resolved into filters.
bool FindConsValue(const QString &iWorkspace,
                   const QString &iConsolidate,
                   const TClassArray &iClasses,
                   const QString &iField,
                   const TSpreadSheetPairs &iPairs,
                   bool iCheckConnect,
                   TConsolidate *&oConsolidate,
                   TFieldItem *&oFieldItem,
                   TSpreadSheetFilterArray &oFilters,
                   QString &oError)
{
    TWorkspace *workspace = nullptr;
    // The order matters: each step uses a pointer that an earlier one has set, and the first
    // failure ends the chain with that step's message in oError. With iCheckConnect false the
    // chain goes from the consolidation straight to the field, without CheckConnect.
    return FindWorkspace(iWorkspace, workspace, oError)
        && workspace->FindSpreadSheetConsolidate(iConsolidate, iClasses, oConsolidate, oError)
        && (!iCheckConnect || oConsolidate->CheckConnect(oError))
        && oConsolidate->FindSpreadSheetDoubleOrStringField(iField, oFieldItem, oError)
        && oConsolidate->LoadSpreadSheetFilters(iPairs, oFilters, oError);
}

bool GetConsValue(const QString &iWorkspace,
                  const QString &iConsolidate,
                  const TClassArray &iClasses,
                  const QString &iField,
                  const QString &iAggregation,
                  const TSpreadSheetPairs &iPairs,
                  QVariant &oValue,
                  QString &oError)
{
    TConsolidate *consolidate = nullptr;
    TFieldItem *fieldItem = nullptr;
    TSpreadSheetFilterArray filters;
    if (!FindConsValue(iWorkspace,
                       iConsolidate,
                       iClasses,
                       iField,
                       iPairs,
                       true,
                       consolidate,
                       fieldItem,
                       filters,
                       oError))
        return false;
    // The aggregation has no error path, because an unknown word becomes saSum; once the lookups
    // have succeeded this function gives true. oValue is written here alone, so after a failure it
    // stays as the caller left it.
    oValue = consolidate->LoadSpreadSheetValue(
        fieldItem, filters, TextToSpreadSheetAggregation(iAggregation));
    return true;
}

bool FindConnectedItems(const QString &iWorkspace,
                        const QString &iItems,
                        TItems *&oItems,
                        QString &oError)
{
    TWorkspace *workspace = nullptr;
    // CheckConnect runs last, on an object already found, so after true the caller may read the
    // count and the items. After false oItems must not be used.
    return FindWorkspace(iWorkspace, workspace, oError)
        && workspace->FindItems(iItems, oItems, oError) && oItems->CheckConnect(oError);
}

bool FindConnectedTreeItems(const QString &iWorkspace,
                            const QString &iTreeItems,
                            TTreeItems *&oTreeItems,
                            QString &oError)
{
    TWorkspace *workspace = nullptr;
    // Keeps the order of FindConnectedItems: the workspace, the named object in it, then its
    // connection. After false oTreeItems must not be used.
    return FindWorkspace(iWorkspace, workspace, oError)
        && workspace->FindTreeItems(iTreeItems, oTreeItems, oError)
        && oTreeItems->CheckConnect(oError);
}

QString ItemNotFound(const QString &iName)
{
    // The name is put into the translated text, so a translation has to keep the %s. Untranslated,
    // the name North gives the cell text #Item "North" not found.
    return TranslateFormat(QStringLiteral("Item \"%s\" not found."), iName);
}

QString InvalidNumber()
{
    return TranslateText(QStringLiteral("Invalid Number."));
}

// The 0-based index of the 1-based iNumber when it is one of iCount.
bool IndexOfNumber(int iNumber, int iCount, int &oIndex, QString &oError)
{
    oIndex = iNumber - 1;
    // With iCount 5, number 1 gives index 0 and number 5 gives index 4, while 0 fails the first
    // test and 6 fails the second. With an empty list even number 1 fails, since index 0 is not
    // below 0. oIndex is set in either case, so callers use it only after true.
    if (iNumber >= 1 && oIndex < iCount)
        return true;
    oError = InvalidNumber();
    return false;
}

QString TextOrError(bool iFound, const QString &iText, const QString &iError)
{
    // The caller evaluates iText before this call, even when iFound is false. A text that is read
    // through a found pointer therefore needs its own guard in the argument, as in WsItemByNumber.
    return iFound ? iText : ErrorValue(iError);
}

QVariant ValueOrError(bool iFound, const QVariant &iValue, const QString &iError)
{
    // A found value keeps its own type, such as a number, while a failure always reaches the cell
    // as a string. The argument rule of TextOrError holds here too.
    return iFound ? iValue : QVariant(ErrorValue(iError));
}

} // namespace

const TClassArray &SpreadSheetConsolidateClasses()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const TClassArray classes {
        &TConsolidateFormula::staticMetaObject,
        &TConsolidateRecords::staticMetaObject,
        &TConsolidateRecordsWithTotals::staticMetaObject,
        &TConsolidateTree::staticMetaObject,
    };
    return classes;
}

QVariant WsGetConsValue(const QString &iWorkspace,
                        const QString &iConsolidate,
                        const TClassArray &iClasses,
                        const QString &iField,
                        const QString &iAggregation,
                        const TSpreadSheetPairs &iPairs)
{
    QVariant value;
    QString error;
    const bool found = GetConsValue(
        iWorkspace, iConsolidate, iClasses, iField, iAggregation, iPairs, value, error);
    return ValueOrError(found, value, error);
}

void WsSetConsValue(const QString &iWorkspace,
                    const QString &iConsolidate,
                    const TClassArray &iClasses,
                    const QString &iField,
                    const QString &iInput,
                    const QString &iValue,
                    const TSpreadSheetPairs &iPairs)
{
    // Only the first set step after an edit writes the typed value.
    InputEditMode = 0;
    TConsolidate *consolidate = nullptr;
    TFieldItem *fieldItem = nullptr;
    TSpreadSheetFilterArray filters;
    TInputKind kind = ikNone;
    QString error;
    // Passing false leaves out CheckConnect, which the reading function asks for. The input kind
    // is parsed only after the lookups have succeeded, so a wrong consolidation name is reported
    // before a wrong kind, and the user sees one message at most from this step.
    if (!FindConsValue(iWorkspace,
                       iConsolidate,
                       iClasses,
                       iField,
                       iPairs,
                       false,
                       consolidate,
                       fieldItem,
                       filters,
                       error)
        || !TextToInputKind(iInput, kind, error)) {
        ShowMessageText(error);
        return;
    }
    // Tested after the lookups, so a wrong workspace, field or pair is still reported when the
    // kind asks for no write.
    if (kind == ikNone)
        return;
    // The field is passed by name. The fieldItem found above has done its work by then: a field
    // that cannot be resolved stops the function before the write.
    consolidate->InputSpreadSheet(iField, kind, filters, iValue);
}

QVariant WsFilterText(const QString &iWorkspace, const QString &iFilter)
{
    TWorkspace *workspace = nullptr;
    TFilter *filter = nullptr;
    QString error;
    const bool found = FindWorkspace(iWorkspace, workspace, error)
        && workspace->FindFilter(iFilter, filter, error);
    // The inner test is needed because the argument is evaluated before ValueOrError looks at
    // found, and filter may still be null after a failure. No CheckConnect takes place on this
    // path.
    return ValueOrError(found, found ? filter->Text() : QString(), error);
}

QString WsItemByName(const QString &iWorkspace,
                     const QString &iItems,
                     const QString &iName,
                     const QString &iFormat)
{
    TItems *items = nullptr;
    TItem item;
    QString error;
    if (!FindConnectedItems(iWorkspace, iItems, items, error))
        return ErrorValue(error);
    // FindItem reports only true or false, so the message for a missing name is made here. A
    // failed connection has already returned with its own text, which keeps the two cases apart in
    // the cell.
    if (!items->FindItem(iName, item))
        return ErrorValue(ItemNotFound(iName));
    return FormatItem(item, iFormat);
}

QString WsItemByNumber(const QString &iWorkspace,
                       const QString &iItems,
                       int iNumber,
                       const QString &iFormat)
{
    TItems *items = nullptr;
    int index = -1;
    QString error;
    // Count is read only once the items are connected, so the number is checked against the loaded
    // items and not against a list still to be filled.
    const bool found = FindConnectedItems(iWorkspace, iItems, items, error)
        && IndexOfNumber(iNumber, items->Count(), index, error);
    return TextOrError(found, found ? FormatItem(items->Items(index), iFormat) : QString(), error);
}

QVariant WsItemsCount(const QString &iWorkspace, const QString &iItems)
{
    TItems *items = nullptr;
    QString error;
    const bool found = FindConnectedItems(iWorkspace, iItems, items, error);
    // An empty list is no failure: it gives the number 0, while a missing or unconnected list
    // gives a text.
    return ValueOrError(found, found ? QVariant(items->Count()) : QVariant(), error);
}

QString WsTreeItemByName(const QString &iWorkspace,
                         const QString &iTreeItems,
                         const QString &iName,
                         const QString &iFormat)
{
    TTreeItems *treeItems = nullptr;
    TTreeItem treeItem;
    QString error;
    if (!FindConnectedTreeItems(iWorkspace, iTreeItems, treeItems, error))
        return ErrorValue(error);
    if (!treeItems->FindTreeItem(iName, treeItem))
        return ErrorValue(ItemNotFound(iName));
    return FormatTreeItem(treeItem, iFormat);
}

QString WsTreeItemByNumber(const QString &iWorkspace,
                           const QString &iTreeItems,
                           int iNumber,
                           const QString &iFormat,
                           bool iIndent)
{
    TTreeItems *treeItems = nullptr;
    int index = -1;
    QString error;
    // One return serves both steps, as each leaves its message in error. The later lines may then
    // use treeItems and index without further tests.
    if (!FindConnectedTreeItems(iWorkspace, iTreeItems, treeItems, error)
        || !IndexOfNumber(iNumber, treeItems->Count(), index, error))
        return ErrorValue(error);
    const TTreeItem treeItem = treeItems->TreeItems(index);
    const QString text = FormatTreeItem(treeItem, iFormat);
    // Level 1 and below get no indent, which also keeps the blank count below from turning
    // negative: level 0 would give -2.
    if (!iIndent || treeItem.Level <= 1)
        return text;
    // The blanks go before the finished text, so iFormat has no effect on them. Level 3 gives 2 *
    // (3 - 1) = 4 blanks.
    return QString(2 * (treeItem.Level - 1), u' ') + text;
}

QVariant WsTreeItemsCount(const QString &iWorkspace, const QString &iTreeItems)
{
    TTreeItems *treeItems = nullptr;
    QString error;
    const bool found = FindConnectedTreeItems(iWorkspace, iTreeItems, treeItems, error);
    return ValueOrError(found, found ? QVariant(treeItems->Count()) : QVariant(), error);
}

TSpreadSheetAggregation TextToSpreadSheetAggregation(const QString &iText)
{
    // The words must stand in capitals, because the key is converted to capitals before it is
    // compared.
    static const struct
    {
        const char16_t *Word;
        TSpreadSheetAggregation Aggregation;
    } words[] = {
        { u"AVG", saAvg }, { u"COUNT", saCount },   { u"MAX", saMax },
        { u"MIN", saMin }, { u"RECORD", saRecord }, { u"SUM", saSum },
    };
    // For example " avg " becomes "AVG" and gives saAvg. QString::toUpper does not depend on the
    // system's locale, so "min" matches under any language setting.
    const QString key = TrimText(iText).toUpper();
    for (const auto &word : words)
        if (key == QStringView(word.Word))
            return word.Aggregation;
    // Whole words are compared, not beginnings: "AVERAGE" equals none of the entries and ends
    // here, as does an empty text.
    return saSum;
}

QString ErrorCellText(const QString &iMessage)
{
    QString text = TrimText(iMessage);
    // The pair must be replaced before its single characters. "A\r\nB" becomes "A # B" this way;
    // with the CR replaced first, the LF left behind would add a second mark for the same line
    // break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" # "));
    text.replace(u'\r', QStringLiteral(" # "));
    text.replace(u'\n', QStringLiteral(" # "));
    return u'#' + text;
}
