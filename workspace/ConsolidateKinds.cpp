#include "workspace/ConsolidateKinds.h"

#include "core/logic/UtilString.h"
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
    if (iValue == ioLeft + u'=' + ioRight)
        return false;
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
    if (iLeft->TotalIndex() != iRight->TotalIndex())
        return iLeft->TotalIndex() < iRight->TotalIndex() ? -1 : 1;
    if (const int caption = CompareTextNoCase(iLeft->Caption(), iRight->Caption()))
        return caption;
    return CompareTextNoCase(iLeft->Uid(), iRight->Uid());
}

} // namespace

// Tree

TConsolidateTree::TConsolidateTree(TComponent *iOwner)
    : TConsolidate(iOwner)
{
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
    if (!IsLoading() && SplitPair(iValue, FDimension, FTree))
        Disconnect();
}

// Formula

TConsolidateFormula::TConsolidateFormula(TComponent *iOwner)
    : TConsolidate(iOwner)
{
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
    if (!IsLoading() && SplitPair(iValue, FDimension, FFormula))
        Disconnect();
}

// Records

TConsolidateRecords::TConsolidateRecords(TComponent *iOwner)
    : TConsolidate(iOwner)
{
    Layout()->Load(ccBlue);
}

TConsolidateRecords::~TConsolidateRecords() = default;

const TPropertyTable *TConsolidateRecords::PropertyTable()
{
    static const TPropertyTable table
        = { "TConsolidateRecords", TConsolidate::PropertyTable(), {} };
    return &table;
}

// Records with totals

TConsolidateRecordsWithTotals::TConsolidateRecordsWithTotals(TComponent *iOwner)
    : TConsolidate(iOwner)
{
    FAutoFieldLevel = 0;
    FAutoFieldKind = 1;
    FAutoFieldText = 2;
    FAutoFields = 3;
}

TConsolidateRecordsWithTotals::~TConsolidateRecordsWithTotals() = default;

const TPropertyTable *TConsolidateRecordsWithTotals::PropertyTable()
{
    using T = TConsolidateRecordsWithTotals;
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
    for (int i = 0; i < Fields()->Count(); ++i) {
        if (Fields()->Items(i)->IsTotal())
            ++count;
    }
    return count;
}

void TConsolidateRecordsWithTotals::LoadTotals(TFieldItemArray &oTotals) const
{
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
        if (place != oTotals.end() && CompareTotal(*place, item) == 0)
            continue;
        oTotals.insert(place, item);
    }
}

void TConsolidateRecordsWithTotals::SaveTotals(const TFieldItemArray &iTotals)
{
    for (int i = 0; i < Fields()->Count(); ++i) {
        TFieldItem *item = Fields()->Items(i);
        if (item->IsDimension())
            item->SetTotalIndex(int(iTotals.indexOf(item)));
    }
}
