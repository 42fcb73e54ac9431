/*
 * Gives each consolidation kind its property table, inspector text, result column positions and
 * command text. CheckCommand tests that the parts a command needs are present, AddHeaderLines
 * writes the command word and its options, and the records with totals also put their field lines
 * in an order of their own. The tree and formula kinds write the line that names the item of one
 * answer row for write-back. The combined properties edit the dimension and its tree or formula
 * together, with a single disconnect for both.
 */
#include "workspace/ConsolidateKinds.h"

#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/UtilPropertyInfo.h"

#include <algorithm>

namespace {

bool IsName(const QString &iName, const char *iProperty)
{
    return iName.compare(QLatin1StringView(iProperty), Qt::CaseInsensitive) == 0;
}

// A combined "left=right" value, not stored: the inspector's editor for two properties.
template<auto Getter, auto Setter> TPropertyInfo CombinedProperty(const char *iName)
{
    // Stored is false because the two halves are published as properties of their own, so storing
    // the pair would save the same data twice.
    return { .Name = iName,
             .Kind = pkString,
             .TypeName = "string",
             .Stored = false,
             .Get = PropertyGetter<Getter>,
             .Set = PropertySetter<Setter> };
}

// Splits iValue at its first "=" into the two parts; true when the pair changed.
bool SplitPair(const QString &iValue, QString &ioLeft, QString &ioRight)
{
    // Compares the joined text first, so that writing back an unchanged pair reports no change and
    // the caller keeps its connection. With "Region" and "Main" held, "Region=Main" returns false
    // and "Region=Other" returns true.
    if (iValue == ioLeft + u'=' + ioRight)
        return false;
    // Splits into locals and only then overwrites both parts, so the pair is replaced as a whole.
    QString left;
    QString right;
    SplitNameValue(iValue, left, right);
    ioLeft = left;
    ioRight = right;
    return true;
}

// Order of total fields: TotalIndex, then Caption, then Uid without regard to case.
int CompareTotal(const TFieldItem *iLeft, const TFieldItem *iRight)
{
    // An earlier TotalIndex wins outright; the texts only decide between equal indexes. The result
    // is 0 only when all three keys match, which LoadTotals takes as a duplicate.
    if (iLeft->TotalIndex() != iRight->TotalIndex())
        return iLeft->TotalIndex() < iRight->TotalIndex() ? -1 : 1;
    if (const int caption = CompareTextNoCase(iLeft->Caption(), iRight->Caption()))
        return caption;
    return CompareTextNoCase(iLeft->Uid(), iRight->Uid());
}

// False with the translated iMessage when iValue is empty after trimming.
bool CheckValue(const QString &iValue, const char *iMessage, QString &oError)
{
    // Trimming serves the test alone: a value of blanks fails, but a value with blanks around it
    // passes and goes into the command as it stands.
    if (!TrimText(iValue).isEmpty())
        return true;
    oError = TranslateText(QLatin1StringView(iMessage));
    return false;
}

// "KEY=True" or "KEY=False".
QString BoolLine(const char *iKey, bool iValue)
{
    return QLatin1StringView(iKey) + u'=' + BoolToText(iValue);
}

// "KEY=[value]" when the value is not the empty string (blanks are sent).
void AddSetLine(QStringList &ioLines, const char *iKey, const QString &iValue)
{
    // Without a line for an empty value, the command holds no "KEY=[]". The brackets are added
    // here, so callers pass the bare value.
    if (!iValue.isEmpty())
        ioLines.append(QLatin1StringView(iKey) + QStringLiteral("=[") + iValue + u']');
}

} // namespace

// Tree

TConsolidateTree::TConsolidateTree(TComponent *iOwner)
    : TConsolidate(iOwner)
{
    // Positions of the automatic columns at the front of the answer, counted from 0, and then
    // their number. They must agree with each other: three columns take positions 0 to 2.
    // AddInputItemLine reads the item through the position set here.
    FAutoFieldLevel = 0;
    FAutoFieldKind = 1;
    FAutoFieldItem = 2;
    FAutoFields = 3;
}

TConsolidateTree::~TConsolidateTree() = default;

const TPropertyTable *TConsolidateTree::PropertyTable()
{
    using namespace PropertyInfo;
    using T = TConsolidateTree;
    // Built once, on the first call, and kept until the program ends, so the returned pointer
    // stays valid and is shared by every instance. The base table is linked as the parent and its
    // properties are not repeated here.
    static const TPropertyTable table = {
        "TConsolidateTree",
        TConsolidate::PropertyTable(),
        {
            String<&T::Dimension, &T::SetDimension>("Dimension"),
            String<&T::Tree, &T::SetTree>("Tree"),
            String<&T::Subtree, &T::SetSubtree>("Subtree"),
            CombinedProperty<&T::DimensionTree, &T::SetDimensionTree>("DimensionTree"),
        },
    };
    return &table;
}

QVariant TConsolidateTree::InspectorValue(const QString &iName) const
{
    // The inspector shows "Region/Main", while the editable value from DimensionTree is
    // "Region=Main". Only the form with "=" can be split again by SetDimensionTree.
    if (IsName(iName, "DimensionTree"))
        return FDimension + u'/' + FTree;
    return TConsolidate::InspectorValue(iName);
}

QString TConsolidateTree::DimensionTree() const
{
    return FDimension + u'=' + FTree;
}

void TConsolidateTree::SetDimensionTree(const QString &iValue)
{
    // During loading the value is ignored, since Dimension and Tree arrive through their own
    // properties. SplitPair writes the two fields directly and not through their setters, so one
    // edit of both parts leads to one Disconnect.
    if (!IsLoading() && SplitPair(iValue, FDimension, FTree))
        Disconnect();
}

// Formula

TConsolidateFormula::TConsolidateFormula(TComponent *iOwner)
    : TConsolidate(iOwner)
{
    // There is no level column in this kind, so kind and item move one position forward compared
    // with the tree.
    FAutoFieldKind = 0;
    FAutoFieldItem = 1;
    FAutoFields = 2;
}

TConsolidateFormula::~TConsolidateFormula() = default;

const TPropertyTable *TConsolidateFormula::PropertyTable()
{
    using namespace PropertyInfo;
    using T = TConsolidateFormula;
    static const TPropertyTable table = {
        "TConsolidateFormula",
        TConsolidate::PropertyTable(),
        {
            String<&T::Dimension, &T::SetDimension>("Dimension"),
            String<&T::Formula, &T::SetFormula>("Formula"),
            CombinedProperty<&T::DimensionFormula, &T::SetDimensionFormula>("DimensionFormula"),
        },
    };
    return &table;
}

QVariant TConsolidateFormula::InspectorValue(const QString &iName) const
{
    // Same split of roles as in the tree kind: "/" for showing, "=" for editing.
    if (IsName(iName, "DimensionFormula"))
        return FDimension + u'/' + FFormula;
    return TConsolidate::InspectorValue(iName);
}

QString TConsolidateFormula::DimensionFormula() const
{
    return FDimension + u'=' + FFormula;
}

void TConsolidateFormula::SetDimensionFormula(const QString &iValue)
{
    // The test for loading comes first, so SplitPair, which changes the fields as a side effect,
    // does not run while loading.
    if (!IsLoading() && SplitPair(iValue, FDimension, FFormula))
        Disconnect();
}

// Records

TConsolidateRecords::TConsolidateRecords(TComponent *iOwner)
    : TConsolidate(iOwner)
{
    // Load writes the layout fields directly, so this does not go through Disconnect. Besides the
    // blue fills it turns SumTextBold on, which is off in a layout that has had no scheme applied.
    Layout()->Load(ccBlue);
}

TConsolidateRecords::~TConsolidateRecords() = default;

const TPropertyTable *TConsolidateRecords::PropertyTable()
{
    // No properties of its own: the empty list leaves those of the base table.
    static const TPropertyTable table
        = { "TConsolidateRecords", TConsolidate::PropertyTable(), {} };
    return &table;
}

// Records with totals

TConsolidateRecordsWithTotals::TConsolidateRecordsWithTotals(TComponent *iOwner)
    : TConsolidate(iOwner)
{
    // The third automatic column holds text and not an item, so FAutoFieldText is set here and
    // FAutoFieldItem is left as the base has it.
    FAutoFieldLevel = 0;
    FAutoFieldKind = 1;
    FAutoFieldText = 2;
    FAutoFields = 3;
}

TConsolidateRecordsWithTotals::~TConsolidateRecordsWithTotals() = default;

const TPropertyTable *TConsolidateRecordsWithTotals::PropertyTable()
{
    using T = TConsolidateRecordsWithTotals;
    // Totals is computed from the fields, so it has a getter but no setter and is never stored.
    static const TPropertyTable table = {
        "TConsolidateRecordsWithTotals",
        TConsolidate::PropertyTable(),
        {
            { .Name = "Totals",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Stored = false,
              .ReadOnly = true,
              .Get = PropertyGetter<&T::Totals> },
        },
    };
    return &table;
}

QVariant TConsolidateRecordsWithTotals::InspectorValue(const QString &iName) const
{
    if (IsName(iName, "Totals"))
        return u'(' + QString::number(Totals()) + u')';
    return TConsolidate::InspectorValue(iName);
}

int TConsolidateRecordsWithTotals::Totals() const
{
    int count = 0;
    // Counts total fields of every kind, duplicates included. The number can therefore be higher
    // than the size of the list from LoadTotals, which takes dimension fields only and drops
    // duplicates.
    for (int i = 0; i < Fields()->Count(); ++i) {
        if (Fields()->Items(i)->IsTotal())
            ++count;
    }
    return count;
}

void TConsolidateRecordsWithTotals::LoadTotals(TFieldItemArray &oTotals) const
{
    // The list is filled from scratch and kept sorted after each insertion, which the binary
    // search below relies on. Fields with TotalIndex 4, 1, 2 are inserted as 4, then 1 4, then 1 2
    // 4. The pointers still refer to the items in Fields().
    oTotals.clear();
    for (int i = 0; i < Fields()->Count(); ++i) {
        TFieldItem *item = Fields()->Items(i);
        if (!item->IsDimension() || !item->IsTotal())
            continue;
        const auto place = std::lower_bound(oTotals.begin(),
                                            oTotals.end(),
                                            item,
                                            [](const TFieldItem *iLeft, const TFieldItem *iRight) {
                                                return CompareTotal(iLeft, iRight) < 0;
                                            });
        // The search returns the first entry that does not sort before the item, so an equal entry
        // can only be at this place. The field that comes first in the collection is kept.
        if (place != oTotals.end() && CompareTotal(*place, item) == 0)
            continue;
        oTotals.insert(place, item);
    }
}

void TConsolidateRecordsWithTotals::SaveTotals(const TFieldItemArray &iTotals)
{
    for (int i = 0; i < Fields()->Count(); ++i) {
        TFieldItem *item = Fields()->Items(i);
        // The index of an absent field is -1, which is also the mark for "no total", so leaving a
        // field out of iTotals clears it. Gaps close as well: totals loaded with indexes 2 and 5
        // are saved as 0 and 1. Fields that are no dimension keep their TotalIndex.
        if (item->IsDimension())
            item->SetTotalIndex(int(iTotals.indexOf(item)));
    }
}

// Commands

bool TConsolidateTree::CheckCommand(QString &oError) const
{
    // The chain stops at the first check that fails, so oError tells of that one and is not
    // overwritten by a later check. The table comes first and the fields last.
    return CheckTable(oError) && CheckValue(FDimension, "No dimension.", oError)
        && CheckValue(FTree, "No tree.", oError) && CheckFields(oError);
}

void TConsolidateTree::AddHeaderLines(QStringList &ioLines) const
{
    // Texts sent through AddSetLine are left out when empty; the switches and the level are
    // written in every case, also at their defaults. Dimension "Region" with tree "Main" gives
    // "TREE=[Region].[Main]".
    const TConsolidateLayout *layout = Layout();
    ioLines.append(QStringLiteral("CONSOLIDATE TREE"));
    ioLines.append(QStringLiteral("TABLE=[") + Table() + u']');
    ioLines.append(QStringLiteral("TREE=[") + FDimension + QStringLiteral("].[") + FTree + u']');
    AddSetLine(ioLines, "SUBTABLE", Subtable());
    AddSetLine(ioLines, "SUBTREE", FSubtree);
    AddSetLine(ioLines, "TABLECALCULATION", Tablecalculation());
    AddSetLine(ioLines, "FORMAT", layout->Format());
    ioLines.append(BoolLine("ITEMFACTOR", layout->ItemFactor()));
    ioLines.append(BoolLine("SUMSONLY", layout->SumsOnly()));
    ioLines.append(BoolLine("GROUPSTOFILTERS", GroupsToFilters()));
    ioLines.append(QStringLiteral("LEVEL=") + QString::number(layout->Level()));
    ioLines.append(BoolLine("NULLFACTOR", NullFactor()));
    ioLines.append(BoolLine("NULLS", Nulls()));
    ioLines.append(BoolLine("PARALLEL", Parallel()));
}

bool TConsolidateFormula::CheckCommand(QString &oError) const
{
    // The same order of checks as for the tree, with the formula in place of the tree.
    return CheckTable(oError) && CheckValue(FDimension, "No dimension.", oError)
        && CheckValue(FFormula, "No formula.", oError) && CheckFields(oError);
}

void TConsolidateFormula::AddHeaderLines(QStringList &ioLines) const
{
    ioLines.append(QStringLiteral("CONSOLIDATE FORMULA"));
    ioLines.append(QStringLiteral("TABLE=[") + Table() + u']');
    AddSetLine(ioLines, "SUBTABLE", Subtable());
    // The formula is addressed within its dimension, as in "FORMULA=[Region].[North]". Unlike the
    // tree header, this one sends no ITEMFACTOR, SUMSONLY or LEVEL, so those layout options do not
    // reach this command.
    ioLines.append(QStringLiteral("FORMULA=[") + FDimension + QStringLiteral("].[") + FFormula
                   + u']');
    AddSetLine(ioLines, "TABLECALCULATION", Tablecalculation());
    AddSetLine(ioLines, "FORMAT", Layout()->Format());
    ioLines.append(BoolLine("GROUPSTOFILTERS", GroupsToFilters()));
    ioLines.append(BoolLine("NULLFACTOR", NullFactor()));
    ioLines.append(BoolLine("NULLS", Nulls()));
    ioLines.append(BoolLine("PARALLEL", Parallel()));
}

namespace {

// The header of the two records kinds after their command word.
void AddRecordsHeader(const TConsolidate &iConsolidate, bool iGrandtotalLine, QStringList &ioLines)
{
    ioLines.append(QStringLiteral("TABLE=[") + iConsolidate.Table() + u']');
    AddSetLine(ioLines, "SUBTABLE", iConsolidate.Subtable());
    AddSetLine(ioLines, "TABLECALCULATION", iConsolidate.Tablecalculation());
    // Only the records with totals pass true here. The line is written just to switch the grand
    // total off; with Grandtotal on, nothing is sent.
    if (iGrandtotalLine && !iConsolidate.Layout()->Grandtotal())
        ioLines.append(QStringLiteral("GRANDTOTALPOSITION=[None]"));
    ioLines.append(BoolLine("GROUPSTOFILTERS", iConsolidate.GroupsToFilters()));
    ioLines.append(QStringLiteral("MAXRECORDS=")
                   + QString::number(iConsolidate.Layout()->MaxRecords()));
    ioLines.append(BoolLine("NULLFACTOR", iConsolidate.NullFactor()));
    ioLines.append(BoolLine("NULLS", iConsolidate.Nulls()));
    ioLines.append(BoolLine("PARALLEL", iConsolidate.Parallel()));
}

} // namespace

bool TConsolidateRecords::CheckCommand(QString &oError) const
{
    // Needs no dimension of its own, because the records are grouped by the fields.
    return CheckTable(oError) && CheckFields(oError);
}

void TConsolidateRecords::AddHeaderLines(QStringList &ioLines) const
{
    ioLines.append(QStringLiteral("CONSOLIDATE RECORDS"));
    AddRecordsHeader(*this, false, ioLines);
}

bool TConsolidateRecordsWithTotals::CheckCommand(QString &oError) const
{
    return CheckTable(oError) && CheckFields(oError);
}

void TConsolidateRecordsWithTotals::AddHeaderLines(QStringList &ioLines) const
{
    ioLines.append(QStringLiteral("CONSOLIDATE RECORDS WITH TOTALS"));
    AddRecordsHeader(*this, true, ioLines);
}

void TConsolidateRecordsWithTotals::AddFieldLines(QStringList &ioLines)
{
    // The totals are worked out afresh for each command, so their lines follow the current
    // TotalIndex values even if SaveTotals has not closed the gaps.
    TFieldItemArray totals;
    LoadTotals(totals);
    for (TFieldItem *item : std::as_const(totals))
        AddFieldLine(ioLines, item, true);
    // Not only the fields whose TotalIndex is -1: a total dimension turned into a value field
    // keeps its TotalIndex, and a duplicate total is not among the totals either.
    for (int i = 0; i < Fields()->Count(); ++i) {
        TFieldItem *item = Fields()->Items(i);
        // Looks for the item's pointer and not for equal keys, so a second field with the same
        // index, caption and uid still gets its line here.
        if (!totals.contains(item))
            AddFieldLine(ioLines, item);
    }
}

// Write-back

void TConsolidateTree::AddInputItemLine(QStringList &ioList,
                                        bool iSet,
                                        int iRecord,
                                        TInputGiven &ioGiven) const
{
    // The item is read from the answer row, at the column position that the constructor set. For
    // item "North" the line is "ITEM=[Region].[North]" when setting, and
    // "FILTERTREE=[Region].[Main].[North]" otherwise.
    const QString item = RecordItem(iRecord, AutoFieldItem());
    // Always added: a node of the tree is no dimension field's item.
    ioList.append(iSet ? QStringLiteral("ITEM=[") + FDimension + QStringLiteral("].[") + item + u']'
                       : QStringLiteral("FILTERTREE=[") + FDimension + QStringLiteral("].[") + FTree
                          + QStringLiteral("].[") + item + u']');
    // Notes that the command already names this dimension.
    ioGiven.Add(FDimension);
}

void TConsolidateFormula::AddInputItemLine(QStringList &ioList,
                                           bool iSet,
                                           int iRecord,
                                           TInputGiven &ioGiven) const
{
    // Setting and filtering differ only in the keyword: "ITEM=[Region].[North]" or
    // "FILTER=[Region].[North]".
    const QString line = (iSet ? QStringLiteral("ITEM=[") : QStringLiteral("FILTER=[")) + FDimension
        + QStringLiteral("].[") + RecordItem(iRecord, AutoFieldItem()) + u']';
    // Here the same line may already be in the list, so it is added only once, with letter case
    // ignored.
    if (!ContainsTextNoCase(ioList, line))
        ioList.append(line);
    // Noted even when the line was already there, since the dimension is given in both cases.
    ioGiven.Add(FDimension);
}
