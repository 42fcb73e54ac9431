// The consolidation model: the setter rules of fields, layout, base and kinds; the field
// operations; the colour schemes; filter references and the filter notices; the input filters;
// conditional colours; totals and inspector values; FindConsolidate and Disconnect.

#include "workspace/ConsolidateLayout.h"
#include "workspace/InputFilter.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/UtilVisual.h"
#include "workspace/tests/support/ConsolidateFixture.h"

#include "core/forms/UtilModal.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "tests/support/PrintQt.h"

#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Adds ready-made filters to the shared fixture. Both helpers fill the filter while it is loading,
// so that building it records no notice. ARenamedFilterDisconnectsWithItsOldName depends on this,
// as it compares the whole notice list without clearing it first.
class Consolidate : public ConsolidateFixture
{
protected:
    // An items filter on Region with the lines N=North and S=South.
    TItemsFilter *MakeRegionFilter(const QString &iName)
    {
        auto *filter = Make<TItemsFilter>(iName);
        WhileLoading(filter, [&] {
            filter->SetDimension(QStringLiteral("Region"));
            filter->SetItemLines({ QStringLiteral("N=North"), QStringLiteral("S=South") });
        });
        return filter;
    }
    // A tree filter on Region, tree Geo, with the node Sum:EU=Europe.
    TTreeFilter *MakeGeoFilter(const QString &iName)
    {
        auto *filter = Make<TTreeFilter>(iName);
        WhileLoading(filter, [&] {
            filter->SetDimension(QStringLiteral("Region"));
            filter->SetTree(QStringLiteral("Geo"));
            // Of this line only EU reaches an input filter: LoadInputFillsBothInputFilters expects
            // it as Region:Geo/EU.
            filter->SetItemLines({ QStringLiteral("Sum:EU=Europe") });
        });
        return filter;
    }
};

// Writes each tree item of an input filter as Dimension:Tree/Item, joined by blanks in the
// filter's own order, so that one string comparison checks content and order together. An item
// without a tree leaves the place between colon and slash empty, as in Region:/N. A filter without
// items, or with items that hold no tree items, gives an empty string.
QString InputText(const TInputFilter *iFilter)
{
    QStringList parts;
    for (int i = 0; i < iFilter->FilterCount(); ++i) {
        const TInputFilterItem *item = iFilter->Filters(i);
        for (int j = 0; j < item->TreeItemCount(); ++j)
            parts.append(item->Dimension + u':' + item->TreeItems(j).Tree + u'/'
                         + item->TreeItems(j).Item);
    }
    return parts.join(u' ');
}

} // namespace

// One row per setter rule: the target, the field's kind, loading or not, the value before
// and the value given, against the value stored and the number of nkDisconnect notices.
TEST_F(Consolidate, SetterRules)
{
    // A NaN is not equal even to itself. The row that writes NaN over NaN therefore expects a
    // notice, where the row that writes 1.5 over 1.5 expects none.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Chooses the object that owns the property: a field or the layout inside a records
    // consolidation, or the consolidation itself, of the records, tree or formula type.
    enum TTarget { Field, Layout, Base, Tree, Formula };
    // Limits apply before the comparison with the old value. DecimalPlaces 2 given 20 becomes 12
    // and sends one notice; 12 given 13 becomes 12 again and sends none. While loading,
    // DecimalPlaces keeps 20 as given, but the layout's Level is still limited, so -2 becomes 0.
    // Caption and VisualScript disconnect even when the value is the same. A field's fill and text
    // colours disconnect, whereas InputColor and the rows marked plain only store their value.
    const struct
    {
        const char *Name;
        TTarget Target;
        // Matters to the Field rows alone, where it decides whether the setter accepts the value:
        // Active is taken by a dimension and ignored by a number field. Rows for the other targets
        // carry fkDimension as a filler.
        TFieldKind Kind;
        // True gives Value while the consolidation is loading. These rows expect no notice, and
        // the tests on the field's kind are off, so a text field then stores a Division.
        bool Loading;
        const char *Property;
        QVariant Before;
        QVariant Value;
        QVariant Stored;
        int Notices;
    } cases[] = {
        { "Active on a dimension", Field, fkDimension, false, "Active", true, false, false, 1 },
        { "Active on a number field ignored",
          Field,
          fkDouble,
          false,
          "Active",
          true,
          false,
          true,
          0 },
        { "Active on a number field while loading",
          Field,
          fkDouble,
          true,
          "Active",
          true,
          false,
          false,
          0 },
        { "Fixed on a dimension", Field, fkDimension, false, "Fixed", false, true, true, 1 },
        { "Fixed on a text field ignored", Field, fkString, false, "Fixed", false, true, false, 0 },
        { "Field changed", Field, fkDouble, false, "Field", "A", "B", "B", 1 },
        { "Field unchanged", Field, fkDouble, false, "Field", "A", "A", "A", 0 },
        { "Caption unchanged still disconnects",
          Field,
          fkDouble,
          false,
          "Caption",
          "A",
          "A",
          "A",
          1 },
        { "Caption while loading", Field, fkDouble, true, "Caption", "A", "B", "B", 0 },
        { "Kind changed",
          Field,
          fkDimension,
          false,
          "Kind",
          int(fkDimension),
          int(fkString),
          int(fkString),
          1 },
        { "Kind unchanged",
          Field,
          fkString,
          false,
          "Kind",
          int(fkString),
          int(fkString),
          int(fkString),
          0 },
        { "DateCalc on a value field",
          Field,
          fkString,
          false,
          "DateCalc",
          int(fdNone),
          int(fdYear),
          int(fdYear),
          1 },
        { "DateCalc on a calculated field ignored",
          Field,
          fkCalcDouble,
          false,
          "DateCalc",
          int(fdNone),
          int(fdYear),
          int(fdNone),
          0 },
        { "DateOffset on a number field", Field, fkDouble, false, "DateOffset", 0, 5, 5, 1 },
        { "DateOffset on a dimension ignored",
          Field,
          fkDimension,
          false,
          "DateOffset",
          0,
          5,
          0,
          0 },
        { "Division on a calculated number",
          Field,
          fkCalcDouble,
          false,
          "Division",
          int(fvNone),
          int(fvThousand),
          int(fvThousand),
          1 },
        { "Division on a text field ignored",
          Field,
          fkString,
          false,
          "Division",
          int(fvNone),
          int(fvThousand),
          int(fvNone),
          0 },
        { "Division on a text field while loading",
          Field,
          fkString,
          true,
          "Division",
          int(fvNone),
          int(fvThousand),
          int(fvThousand),
          0 },
        { "Format changed", Field, fkDouble, false, "Format", "", "0.0", "0.0", 1 },
        { "Sort changed",
          Field,
          fkDimension,
          false,
          "Sort",
          int(fsNone),
          int(fsAscending),
          int(fsAscending),
          1 },
        { "TotalIndex on a dimension", Field, fkDimension, false, "TotalIndex", -1, 2, 2, 1 },
        { "TotalIndex on a number field ignored",
          Field,
          fkDouble,
          false,
          "TotalIndex",
          -1,
          2,
          -1,
          0 },
        { "InputKind on a number field",
          Field,
          fkDouble,
          false,
          "InputKind",
          int(ikNone),
          int(ikRecord),
          int(ikRecord),
          1 },
        { "InputKind on a dimension ignored",
          Field,
          fkDimension,
          false,
          "InputKind",
          int(ikNone),
          int(ikRecord),
          int(ikNone),
          0 },
        { "InputPart on a text field",
          Field,
          fkString,
          false,
          "InputPart",
          int(ipNone),
          int(ipSum),
          int(ipSum),
          1 },
        { "InputPart on a calculated text ignored",
          Field,
          fkCalcString,
          false,
          "InputPart",
          int(ipNone),
          int(ipSum),
          int(ipNone),
          0 },
        { "InputColor never disconnects", Field, fkDouble, false, "InputColor", 255, 7, 7, 0 },
        { "Uid never disconnects", Field, fkDouble, false, "Uid", "a", "b", "b", 0 },
        { "CustomizeDialog never disconnects",
          Field,
          fkDouble,
          false,
          "CustomizeDialog",
          true,
          false,
          false,
          0 },
        { "FillColor changed", Field, fkDouble, false, "FillColor", 0, 9, 9, 1 },
        { "FillGreaterValue unchanged",
          Field,
          fkDouble,
          false,
          "FillGreaterValue",
          1.5,
          1.5,
          1.5,
          0 },
        { "FillLowerValue changed", Field, fkDouble, false, "FillLowerValue", 1.5, 2.5, 2.5, 1 },
        { "TextGreaterValue a NaN counts as changed",
          Field,
          fkDouble,
          false,
          "TextGreaterValue",
          nan,
          nan,
          nan,
          1 },
        { "TextLowerColor changed", Field, fkDouble, false, "TextLowerColor", 0, 3, 3, 1 },
        { "HorizontalAlignment changed",
          Field,
          fkDouble,
          false,
          "HorizontalAlignment",
          int(haLeft),
          int(haRight),
          int(haRight),
          1 },
        { "VerticalAlignment changed",
          Field,
          fkDouble,
          false,
          "VerticalAlignment",
          int(vaBottom),
          int(vaTop),
          int(vaTop),
          1 },
        { "DecimalPlaces limited to 12", Field, fkDouble, false, "DecimalPlaces", 2, 20, 12, 1 },
        { "DecimalPlaces limited to 0", Field, fkDouble, false, "DecimalPlaces", 2, -3, 0, 1 },
        { "DecimalPlaces limited, then equal",
          Field,
          fkDouble,
          false,
          "DecimalPlaces",
          12,
          13,
          12,
          0 },
        { "DecimalPlaces while loading", Field, fkDouble, true, "DecimalPlaces", 2, 20, 20, 0 },
        { "ThousandSeparator changed",
          Field,
          fkDouble,
          false,
          "ThousandSeparator",
          true,
          false,
          false,
          1 },
        { "Visible changed", Field, fkDimension, false, "Visible", true, false, false, 1 },
        { "layout Format changed", Layout, fkDimension, false, "Format", "", "x", "x", 1 },
        { "layout Grandtotal changed",
          Layout,
          fkDimension,
          false,
          "Grandtotal",
          true,
          false,
          false,
          1 },
        { "layout ItemFactor unchanged",
          Layout,
          fkDimension,
          false,
          "ItemFactor",
          false,
          false,
          false,
          0 },
        { "layout Level limited to 10", Layout, fkDimension, false, "Level", 0, 15, 10, 1 },
        { "layout Level limited to 0 while loading",
          Layout,
          fkDimension,
          true,
          "Level",
          3,
          -2,
          0,
          0 },
        { "layout Level limited, then equal", Layout, fkDimension, false, "Level", 10, 11, 10, 0 },
        { "layout MaxRecords changed",
          Layout,
          fkDimension,
          false,
          "MaxRecords",
          500000,
          10,
          10,
          1 },
        { "layout ShowLevel changed",
          Layout,
          fkDimension,
          false,
          "ShowLevel",
          false,
          true,
          true,
          1 },
        { "layout SumsOnly changed", Layout, fkDimension, false, "SumsOnly", false, true, true, 1 },
        { "layout HeaderFillColor plain",
          Layout,
          fkDimension,
          false,
          "HeaderFillColor",
          0,
          5,
          5,
          0 },
        { "layout Grouping plain", Layout, fkDimension, false, "Grouping", false, true, true, 0 },
        { "layout ChartPlotBy plain",
          Layout,
          fkDimension,
          false,
          "ChartPlotBy",
          int(cpColumns),
          int(cpRows),
          int(cpRows),
          0 },
        { "layout FillLowerValue plain",
          Layout,
          fkDimension,
          false,
          "FillLowerValue",
          0.0,
          4.0,
          4.0,
          0 },
        { "Table changed", Base, fkDimension, false, "Table", "A", "B", "B", 1 },
        { "Table unchanged", Base, fkDimension, false, "Table", "A", "A", "A", 0 },
        { "Table while loading", Base, fkDimension, true, "Table", "A", "B", "B", 0 },
        { "Subtable changed", Base, fkDimension, false, "Subtable", "", "S", "S", 1 },
        { "Tablecalculation changed",
          Base,
          fkDimension,
          false,
          "Tablecalculation",
          "",
          "C",
          "C",
          1 },
        { "GroupsToFilters changed",
          Base,
          fkDimension,
          false,
          "GroupsToFilters",
          false,
          true,
          true,
          1 },
        { "NullFactor changed", Base, fkDimension, false, "NullFactor", true, false, false, 1 },
        { "Nulls unchanged", Base, fkDimension, false, "Nulls", false, false, false, 0 },
        { "Parallel changed", Base, fkDimension, false, "Parallel", true, false, false, 1 },
        { "VisualScript unchanged still disconnects",
          Base,
          fkDimension,
          false,
          "VisualScript",
          QStringList({ "A=1" }),
          QStringList({ "A=1" }),
          QStringList({ "A=1" }),
          1 },
        { "VisualScript splits a line break",
          Base,
          fkDimension,
          false,
          "VisualScript",
          QStringList(),
          QStringList({ "A=1\r\nB=2" }),
          QStringList({ "A=1", "B=2" }),
          1 },
        { "tree Dimension changed", Tree, fkDimension, false, "Dimension", "", "D", "D", 1 },
        { "tree Tree unchanged", Tree, fkDimension, false, "Tree", "T", "T", "T", 0 },
        { "tree Subtree changed", Tree, fkDimension, false, "Subtree", "", "S", "S", 1 },
        { "tree DimensionTree splits",
          Tree,
          fkDimension,
          false,
          "DimensionTree",
          "=",
          "Product=Groups",
          "Product=Groups",
          1 },
        { "tree DimensionTree without a tree",
          Tree,
          fkDimension,
          false,
          "DimensionTree",
          "=",
          "Product",
          "Product=",
          1 },
        { "tree DimensionTree unchanged",
          Tree,
          fkDimension,
          false,
          "DimensionTree",
          "=",
          "=",
          "=",
          0 },
        { "tree DimensionTree ignored while loading",
          Tree,
          fkDimension,
          true,
          "DimensionTree",
          "=",
          "P=G",
          "=",
          0 },
        { "formula Formula changed", Formula, fkDimension, false, "Formula", "", "F", "F", 1 },
        { "formula DimensionFormula splits at the first =",
          Formula,
          fkDimension,
          false,
          "DimensionFormula",
          "=",
          "R=a=b",
          "R=a=b",
          1 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        TConsolidate *consolidate = nullptr;
        // The tree and formula properties need the types that have them; every other row runs on a
        // records consolidation.
        if (row.Target == Tree)
            consolidate = Make<TConsolidateTree>("C");
        else if (row.Target == Formula)
            consolidate = Make<TConsolidateFormula>("C");
        else
            consolidate = Make<TConsolidateRecords>("C");
        TPersistent *target = consolidate;
        // Target and table have to be switched together. Set and Get receive the target as a plain
        // TPersistent, so a table that belongs to another type would be applied to the wrong
        // object.
        const TPropertyTable *table = consolidate->Properties();
        if (row.Target == Field) {
            TFieldItem *field = consolidate->Fields()->Add();
            // The kind comes before the property, since the setter under test looks at it, and it
            // is set while loading so that it sends nothing.
            WhileLoading(consolidate, [&] { field->SetKind(row.Kind); });
            target = field;
            table = TFieldItem::PropertyTable();
        } else if (row.Target == Layout) {
            target = consolidate->Layout();
            table = TConsolidateLayout::PropertyTable();
        }
        const TPropertyInfo *info = FindProperty(table, QString::fromLatin1(row.Property));
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->Set, nullptr);
        // Loading lets the starting value past the tests on the kind: Active can start as true on
        // a number field. DimensionTree ignores what it is given while loading, so its rows name
        // "=", which a new tree consolidation has anyway.
        WhileLoading(consolidate, [&] { info->Set(target, row.Before); });
        // Drops the notices of the set-up, so that the count below belongs to Value alone.
        TakeDisconnects();
        if (row.Loading)
            WhileLoading(consolidate, [&] { info->Set(target, row.Value); });
        else
            info->Set(target, row.Value);
        const QVariant stored = info->Get(target);
        // NaN has no equality to test and gets its own check. The other values are compared as
        // text, so the getter may return another type than the row holds, as long as both print
        // alike.
        if (row.Stored.typeId() == QMetaType::Double && std::isnan(row.Stored.toDouble()))
            EXPECT_TRUE(std::isnan(stored.toDouble()));
        else
            EXPECT_EQ(stored.toString(), row.Stored.toString());
        EXPECT_EQ(TakeDisconnects(), row.Notices);
        TComponent::Free(consolidate);
    }
}

// Only a dimension takes a TotalIndex, and a new field is one, as the first assertion makes sure.
// SetKind has to reset the index to -1 when the field becomes a number, or IsTotal would go on
// counting it. CalcRule shows the other way to change the kind, which keeps the index.
TEST_F(Consolidate, KindOtherThanDimensionDropsTheTotal)
{
    auto *consolidate = Make<TConsolidateRecordsWithTotals>("C");
    TFieldItem *field = consolidate->Fields()->Add();
    field->SetTotalIndex(0);
    ASSERT_EQ(field->TotalIndex(), 0);
    field->SetKind(fkDouble);
    EXPECT_EQ(field->TotalIndex(), -1);
    EXPECT_FALSE(field->IsTotal());
}

// The Calc rule: kind and calculation before, the value given, then kind and calculation after.
TEST_F(Consolidate, CalcRule)
{
    // Kind and fcCountItems are tied together. A dimension given another calculation becomes a
    // number field that counts items, whichever was asked for: fcAverage ends as fcCountItems. A
    // number field that counts items turns back into a dimension with fcSum when given something
    // else, so fcMax is dropped. Text fields keep their kind and can neither start nor stop
    // counting items through this setter.
    const struct
    {
        const char *Name;
        TFieldKind Kind;
        TFieldCalc Calc;
        TFieldCalc Value;
        TFieldKind KindAfter;
        TFieldCalc CalcAfter;
        int Notices;
    } cases[] = {
        { "dimension counts its items",
          fkDimension,
          fcSum,
          fcCountItems,
          fkDouble,
          fcCountItems,
          1 },
        { "dimension takes no other calculation",
          fkDimension,
          fcSum,
          fcAverage,
          fkDouble,
          fcCountItems,
          1 },
        { "the count turns back into the dimension",
          fkDouble,
          fcCountItems,
          fcSum,
          fkDimension,
          fcSum,
          1 },
        { "the count of a calculated number too",
          fkCalcDouble,
          fcCountItems,
          fcMax,
          fkDimension,
          fcSum,
          1 },
        { "a number field takes a calculation", fkDouble, fcSum, fcMax, fkDouble, fcMax, 1 },
        { "a text field takes a calculation", fkString, fcSum, fcCount, fkString, fcCount, 1 },
        { "a text field does not count items", fkString, fcSum, fcCountItems, fkString, fcSum, 0 },
        { "a text field's count of items stays",
          fkString,
          fcCountItems,
          fcSum,
          fkString,
          fcCountItems,
          0 },
        { "a calculated text field ignores it",
          fkCalcString,
          fcSum,
          fcMin,
          fkCalcString,
          fcSum,
          0 },
        { "an equal value changes nothing", fkDimension, fcSum, fcSum, fkDimension, fcSum, 0 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        auto *consolidate = Make<TConsolidateRecords>("C");
        TFieldItem *field = consolidate->Fields()->Add();
        // Loading stores combinations that the live setters refuse, such as a text field that
        // counts items or a number field with TotalIndex 3. The rule is thus tested from each
        // starting state.
        WhileLoading(consolidate, [&] {
            field->SetKind(row.Kind);
            field->SetCalc(row.Calc);
            field->SetTotalIndex(3);
        });
        TakeDisconnects();
        field->SetCalc(row.Value);
        EXPECT_EQ(field->Kind(), row.KindAfter);
        EXPECT_EQ(field->Calc(), row.CalcAfter);
        EXPECT_EQ(field->TotalIndex(), 3); // the kind changes without its setter
        EXPECT_EQ(TakeDisconnects(), row.Notices);
        TComponent::Free(consolidate);
    }
}

// The look-ups differ in how strictly they compare. Captions match trimmed and without regard to
// case, and so do Uids in FindFieldItemByUid, while the collection's own Find wants the Uid
// exactly as stored.
TEST_F(Consolidate, NewCaptionFindAndFindByUid)
{
    auto *consolidate = Make<TConsolidateRecords>("C");
    TFieldItem *a = consolidate->Fields()->Add();
    a->SetCaption(QStringLiteral(" Amount "));
    a->SetUid(QStringLiteral("{ab}"));
    consolidate->Fields()->Add()->SetCaption(QStringLiteral("amount1"));
    // " Amount " counts as Amount and "amount1" as Amount1, so 2 is the first free number. Count
    // is not taken and comes back without one.
    EXPECT_EQ(consolidate->Fields()->NewCaption("Amount"), "Amount2");
    EXPECT_EQ(consolidate->Fields()->NewCaption("Count"), "Count");
    TFieldItem *found = nullptr;
    // "{AB}" fails here because of its letter case alone; the same letters with blanks round them
    // succeed two lines further on, where the consolidation does the search.
    EXPECT_FALSE(consolidate->Fields()->Find("{AB}", found));
    EXPECT_TRUE(consolidate->Fields()->Find("{ab}", found));
    EXPECT_TRUE(consolidate->FindFieldItemByUid(" {AB} ", found));
    EXPECT_EQ(found, a);
    EXPECT_EQ(consolidate->FindFieldItemByCaption("AMOUNT"), a);
    // Tabs and line breaks are trimmed like blanks.
    EXPECT_EQ(consolidate->FindFieldItemByCaption("\tamount\r\n"), a);
    EXPECT_EQ(consolidate->FindFieldItemByCaption("Amount2"), nullptr);
    // The beginning of a caption is no match.
    EXPECT_EQ(consolidate->FindFieldItemByCaption("Amoun"), nullptr);
    // In ASCII "[" and "{" are 32 apart, just like "X" and "x". A comparison that clears that bit
    // for every character, not only for letters, would take the two captions for equal.
    consolidate->Fields()->Add()->SetCaption(QStringLiteral("x["));
    EXPECT_EQ(consolidate->FindFieldItemByCaption("X{"), nullptr) << "'[' is no upper '{'";
    // Beyond ASCII, upper case as the platform has it.
    TFieldItem *sums = consolidate->Fields()->Add();
    sums->SetCaption(QStringLiteral("Umsätze"));
    EXPECT_EQ(consolidate->FindFieldItemByCaption(QStringLiteral(" UMSÄTZE")), sums);
    // Only the case is levelled, not the accent: A does not stand for Ä.
    EXPECT_EQ(consolidate->FindFieldItemByCaption(QStringLiteral("UMSATZE")), nullptr);
}

// AddFieldItem works through the live setters, so their rules on the kind hold here too: the
// number field refuses the TotalIndex that the dimension accepts. The alignment follows the kind,
// right for the number and left for the dimension.
TEST_F(Consolidate, AddFieldItemUsesTheSettersAndDisconnectsOnce)
{
    auto *consolidate = Make<TConsolidateRecords>("C");
    // Takes the caption Amount, so that the next field asking for it has to become Amount1. The
    // field name is not made unique and stays Amount.
    consolidate->Fields()->Add()->SetCaption(QStringLiteral("Amount"));
    TakeDisconnects();
    TFieldItem *number = consolidate->AddFieldItem("Amount", "Amount", fkDouble, 2);
    EXPECT_EQ(number->Field(), "Amount");
    EXPECT_EQ(number->Caption(), "Amount1");
    EXPECT_EQ(number->Kind(), fkDouble);
    EXPECT_EQ(number->TotalIndex(), -1); // only a dimension takes it
    EXPECT_EQ(number->HorizontalAlignment(), haRight);
    EXPECT_EQ(number->Uid().size(), 38);
    // Field, Caption, Kind and alignment disconnect through their setters, then once more.
    EXPECT_EQ(TakeDisconnects(), 5);
    TFieldItem *dimension = consolidate->AddFieldItem("Region", "Region", fkDimension, 2);
    EXPECT_EQ(dimension->TotalIndex(), 2);
    EXPECT_EQ(dimension->HorizontalAlignment(), haLeft);
    EXPECT_NE(dimension->Uid(), number->Uid());
}

// AssignField copies a chosen set of values and the groups, and takes the caption from its
// argument. The assertions come in two blocks: what must arrive first, then what must stay as on a
// new field.
TEST_F(Consolidate, AssignFieldCopiesItsListAndTheCaptionAsGiven)
{
    auto *consolidate = Make<TConsolidateRecords>("C");
    TFieldItem *source = consolidate->Fields()->Add();
    // Loading is needed for Active, which a number field ignores otherwise; without it the check
    // that the target is inactive could not hold.
    WhileLoading(consolidate, [&] {
        source->SetUid("{1}");
        source->SetKind(fkDouble);
        source->SetField("Amount");
        source->SetCaption("Amount");
        source->SetCalc(fcMax);
        source->SetDateOffset(4);
        source->SetDecimalPlaces(5);
        source->SetInputKind(ikRecord);
        source->SetInputColor(7);
        source->SetFillColor(9);
        source->SetActive(false);
        source->Groups()->Add()->SetItem("N");
        source->Groups()->Add()->SetFilter("F1");
    });
    TFieldItem *target = consolidate->Fields()->Add();
    // This group must be gone afterwards. The count of 2 below shows that the target's groups are
    // replaced and not added to.
    target->Groups()->Add();
    TakeDisconnects();
    target->AssignField(source, "Copy");
    // Many values change and still no notice is sent, so the disconnect is left to whoever calls
    // AssignField.
    EXPECT_EQ(TakeDisconnects(), 0);
    EXPECT_EQ(target->Caption(), "Copy");
    EXPECT_EQ(target->Field(), "Amount");
    EXPECT_EQ(target->Kind(), fkDouble);
    EXPECT_EQ(target->Calc(), fcMax);
    EXPECT_EQ(target->DateOffset(), 4);
    EXPECT_EQ(target->DecimalPlaces(), 5);
    EXPECT_FALSE(target->Active());
    ASSERT_EQ(target->Groups()->Count(), 2);
    EXPECT_EQ(target->Groups()->Items(0)->Item(), "N");
    EXPECT_EQ(target->Groups()->Items(1)->Filter(), "F1");
    // From here on the values that are not copied: the Uid, the input settings and the fill
    // colour. The 7 and 9 of the source must not arrive.
    EXPECT_EQ(target->Uid(), "");
    EXPECT_EQ(target->InputKind(), ikNone);
    EXPECT_EQ(target->InputColor(), 255);
    EXPECT_EQ(target->FillColor(), 0);
}

// Copying and deleting fields keep the visual-script groups in step; renaming a field renames
// its group and the layout's colour fields.
TEST_F(Consolidate, FieldOperationsKeepTheVisualScriptInStep)
{
    auto *consolidate = Make<TConsolidateTree>("C");
    TFieldItem *margin = consolidate->AddFieldItem("M", "Margin", fkDouble, -1);
    TFieldItem *other = consolidate->AddFieldItem("O", "Other", fkDouble, -1);
    WhileLoading(consolidate, [&] {
        consolidate->SetVisualScript({ "GROUP=Margin", "ITEM=Sum", "GROUP=Other", "ITEM=Max" });
        // Other letter case here and blanks in the next line: the rename has to recognise both as
        // the caption Margin, though neither is written like it.
        consolidate->Layout()->SetFillColorField("MARGIN");
        consolidate->Layout()->SetTextColorField(" margin ");
    });
    TakeDisconnects();

    // The copy gets a Uid of its own, so that the two fields can be told apart when they are
    // deleted by Uid below.
    TFieldItem *copy = consolidate->CopyFieldItem(margin, "Margin2");
    EXPECT_EQ(copy->Caption(), "Margin2");
    EXPECT_NE(copy->Uid(), margin->Uid());
    // The block of Margin, its GROUP line and what follows up to the next GROUP, is repeated at
    // the end under the new name. The existing blocks keep their places.
    EXPECT_EQ(consolidate->VisualScript(),
              QStringList({ "GROUP=Margin",
                            "ITEM=Sum",
                            "GROUP=Other",
                            "ITEM=Max",
                            "GROUP=Margin2",
                            "ITEM=Sum" }));
    // One notice for the whole operation, although both the field list and the script have
    // changed.
    EXPECT_EQ(TakeDisconnects(), 1);

    // SetCaption alone is called; the renames in the layout and in the script follow from it and
    // add no notices of their own.
    margin->SetCaption("Gross");
    EXPECT_EQ(consolidate->Layout()->FillColorField(), "Gross");
    EXPECT_EQ(consolidate->Layout()->TextColorField(), "Gross");
    EXPECT_EQ(consolidate->VisualScript().first(), "GROUP=Gross");
    EXPECT_EQ(TakeDisconnects(), 1);

    // An empty old caption renames nothing.
    consolidate->ChangeFieldCaption("", "X");
    // An empty colour field equals the empty old caption, so this is the case in which a rename
    // without that test would write X into the layout.
    consolidate->Layout()->SetFillColorField("");
    consolidate->ChangeFieldCaption("", "X");
    EXPECT_EQ(consolidate->Layout()->FillColorField(), "");
    EXPECT_EQ(TakeDisconnects(), 0);

    // The unknown Uid is passed over without stopping the others. Both fields take their script
    // blocks with them, and the whole list costs one notice.
    consolidate->DeleteFieldItemsByUid({ other->Uid(), copy->Uid(), "{none}" });
    EXPECT_EQ(consolidate->Fields()->Count(), 1);
    EXPECT_EQ(consolidate->Fields()->Items(0), margin);
    EXPECT_EQ(consolidate->VisualScript(), QStringList({ "GROUP=Gross", "ITEM=Sum" }));
    EXPECT_EQ(TakeDisconnects(), 1);
}

// Load(scheme) on a fresh layout: header and sum fill, alternate record fill; the other eight
// written values are the same in every scheme, and SumUseColor is left as it was.
TEST_F(Consolidate, ColourSchemes)
{
    const struct
    {
        TConsolidateColor Color;
        TColor Main;
        // Each Light scheme shares Main with its base scheme and has 16777215 here, the same as
        // the first record fill, so its records all get one fill. ccGreen in contrast alternates
        // 16777215 with 14348258.
        TColor Second;
    } cases[] = {
        { ccBlack, 0, 14277081 },
        { ccBlackLight, 0, 16777215 },
        { ccBlue, 12874308, 15917529 },
        { ccBlueLight, 12874308, 16777215 },
        { ccGray, 10855845, 15592941 },
        { ccGrayLight, 10855845, 16777215 },
        { ccGreen, 4697456, 14348258 },
        { ccGreenLight, 4697456, 16777215 },
        { ccLightBlue, 13998939, 16247773 },
        { ccLightBlueLight, 13998939, 16777215 },
        { ccOrange, 3243501, 14083324 },
        { ccOrangeLight, 3243501, 16777215 },
        { ccYellow, 49407, 13431551 },
        { ccYellowLight, 49407, 16777215 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(ConsolidateColorNames[row.Color]);
        TConsolidateLayout layout(nullptr);
        // Starting values that differ from what Load writes, so that a property it passes over
        // would show. SumUseColor and MaxRecords are there for the opposite reason: they have to
        // survive the call.
        layout.SetHeaderTextColor(1);
        layout.SetHeaderTextBold(false);
        layout.SetRecordFirstFillColor(2);
        layout.SetRecordFirstTextColor(3);
        layout.SetRecordSecondTextColor(4);
        layout.SetSumTextColor(5);
        layout.SetSumUseColor(false);
        layout.SetMaxRecords(7);
        layout.Load(row.Color);
        EXPECT_EQ(layout.HeaderFillColor(), row.Main);
        EXPECT_EQ(layout.SumFillColor(), row.Main);
        EXPECT_EQ(layout.RecordSecondFillColor(), row.Second);
        EXPECT_EQ(layout.HeaderTextColor(), 16777215);
        EXPECT_TRUE(layout.HeaderTextBold());
        EXPECT_EQ(layout.RecordFirstFillColor(), 16777215);
        EXPECT_EQ(layout.RecordFirstTextColor(), 0);
        EXPECT_EQ(layout.RecordSecondTextColor(), 0);
        EXPECT_EQ(layout.SumTextColor(), 16777215);
        EXPECT_TRUE(layout.SumTextBold());
        EXPECT_FALSE(layout.SumUseColor());
        EXPECT_EQ(layout.MaxRecords(), 7);
    }
    // This layout has a consolidation it could notify, unlike the ones above, and Load must still
    // send nothing.
    auto *connected = Make<TConsolidateRecords>("C");
    connected->Layout()->Load(ccGreen);
    EXPECT_EQ(TakeDisconnects(), 0);
}

// AssignLayout: which values are copied, and which of them disconnect the target.
TEST_F(Consolidate, AssignLayout)
{
    // Gives values to properties of both sorts, those that AssignLayout copies and those it
    // leaves, because an untouched property would compare equal either way.
    TConsolidateLayout source(nullptr);
    source.SetIndent(false);
    source.SetLevel(4);
    source.SetShowLevel(true);
    source.SetSumsOnly(true);
    source.SetSumPosition(spBottom);
    source.Load(ccOrange);
    source.SetSumUseColor(false);
    source.SetChartPlotBy(cpRows);
    source.SetFormat("F");
    source.SetGrandtotal(false);
    source.SetGrouping(true);
    source.SetItemFactor(true);
    source.SetMaxRecords(100);
    source.SetFillColorField("A");
    source.SetFillColor(9);
    source.SetTextLowerValue(3);

    auto *consolidate = Make<TConsolidateTree>("C");
    TConsolidateLayout *target = consolidate->Layout();
    target->AssignLayout(&source);
    // ShowLevel changes as well, and its setter would disconnect (see SetterRules), so a count of
    // 2 also says that it is copied without going through that setter.
    EXPECT_EQ(TakeDisconnects(), 2); // Level and SumsOnly through their setters
    const struct
    {
        const char *Property;
        // True compares the target with the source, false with a new layout.
        bool Copied;
    } cases[] = {
        { "Indent", true },
        { "Level", true },
        { "ShowLevel", true },
        { "SumsOnly", true },
        { "SumPosition", true },
        { "HeaderFillColor", true },
        { "HeaderTextColor", true },
        { "HeaderTextBold", true },
        { "RecordFirstFillColor", true },
        { "RecordFirstTextColor", true },
        { "RecordSecondFillColor", true },
        { "RecordSecondTextColor", true },
        { "SumFillColor", true },
        { "SumTextColor", true },
        { "SumTextBold", true },
        { "SumUseColor", true },
        { "ChartPlotBy", false },
        { "Format", false },
        { "Grandtotal", false },
        { "Grouping", false },
        { "ItemFactor", false },
        { "MaxRecords", false },
        { "FillColorField", false },
        { "FillColor", false },
        { "TextLowerValue", false },
    };
    // The yardstick for what is not copied: in those properties the target must still look like a
    // layout nobody has touched.
    TConsolidateLayout fresh(nullptr);
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Property);
        const TPropertyInfo *info
            = FindProperty(TConsolidateLayout::PropertyTable(), QString::fromLatin1(row.Property));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Get(target), info->Get(row.Copied ? &source : &fresh));
    }
    // A second time Level is already 4 and SumsOnly already true, so their setters see no change.
    target->AssignLayout(&source);
    EXPECT_EQ(TakeDisconnects(), 0);
}

// Filter names are stored trimmed and compared without regard to case, but the name given to a
// look-up is not trimmed. AddFilter, DeleteFilter and ClearFilter disconnect on each call made
// here, even when the list stays as it is, whereas SetName does so only for a changed name.
TEST_F(Consolidate, FilterReferences)
{
    auto *consolidate = Make<TConsolidateRecords>("C");
    TFilterCollection *filters = consolidate->Filters();
    TFilterItem *north = consolidate->AddFilter(" North ");
    EXPECT_EQ(north->Name(), "North");
    EXPECT_EQ(TakeDisconnects(), 2); // the name setter, then AddFilter
    // The existing item is returned and nothing is added, yet the call still counts one notice
    // below.
    EXPECT_EQ(consolidate->AddFilter("NORTH"), north);
    EXPECT_EQ(filters->Count(), 1);
    EXPECT_EQ(TakeDisconnects(), 1);
    // Looked up untrimmed, stored trimmed: a second item of the same name.
    consolidate->AddFilter(" North ");
    EXPECT_EQ(filters->Count(), 2);
    EXPECT_EQ(filters->FindName("north"), 0);
    EXPECT_TRUE(consolidate->FindFilter("NORTH"));
    // The blank in front makes this search fail although North is in the list; that is how the
    // second item above came about.
    EXPECT_FALSE(consolidate->FindFilter(" North"));
    TakeDisconnects();

    north->SetName("North ");
    EXPECT_EQ(TakeDisconnects(), 0); // trimmed: unchanged
    north->SetName("South");
    EXPECT_EQ(TakeDisconnects(), 1);

    EXPECT_FALSE(consolidate->DeleteFilter("Missing"));
    // Nothing was found or removed, and the consolidation is disconnected all the same.
    EXPECT_EQ(TakeDisconnects(), 1);
    // Finds the first item under its new name South. The second North is the one that remains.
    EXPECT_TRUE(consolidate->DeleteFilter("south"));
    EXPECT_EQ(filters->Count(), 1);
    EXPECT_EQ(TakeDisconnects(), 1);
    consolidate->ClearFilter();
    EXPECT_EQ(filters->Count(), 0);
    EXPECT_EQ(TakeDisconnects(), 1);

    // Without a consolidation nothing disconnects and nothing fails.
    TFilterCollection loose(nullptr);
    loose.AddName("X")->SetName("Y");
    EXPECT_EQ(loose.Items(0)->Name(), "Y");
}

// Query turns each referenced filter into command lines, in list order, and gives up at the first
// name it cannot use. Missing names and names of other components get different messages. The
// middle reference is exchanged step by step, so that the first always resolves and the third is
// reached only in the last run.
TEST_F(Consolidate, FilterQueryStopsAtTheFirstMissingName)
{
    MakeRegionFilter("F1");
    MakeRegionFilter("F2");
    // A component of the workspace that is not a filter, for the second message.
    Make<TConsolidateTree>("Other");
    auto *consolidate = Make<TConsolidateRecords>("C");
    WhileLoading(consolidate, [&] {
        for (const char *name : { "F1", "Missing", "F2" })
            consolidate->Filters()->Add()->SetName(name);
    });
    QStringList lines;
    QString error;
    EXPECT_FALSE(consolidate->Filters()->Query(lines, error));
    EXPECT_EQ(error, "Filter \"Missing\" not found.");
    // The lines of F1 stay in the list although the call fails. F2 stands behind the failing name
    // and adds nothing, so the lines are complete only when Query gives true.
    EXPECT_EQ(lines, QStringList({ "FILTER=[Region].[N]", "FILTER=[Region].[S]" }));

    consolidate->Filters()->Items(1)->SetName("Other");
    lines.clear();
    EXPECT_FALSE(consolidate->Filters()->Query(lines, error));
    EXPECT_EQ(error, "\"Other\" is not a filter.");

    // Matched without regard to case. F2 is now named twice and is written twice: three references
    // of two lines each make the 6 lines below.
    consolidate->Filters()->Items(1)->SetName("f2");
    lines.clear();
    EXPECT_TRUE(consolidate->Filters()->Query(lines, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(lines.size(), 6);

    TFilterCollection loose(nullptr);
    loose.AddName("F1");
    lines.clear();
    // A leftover text that shows Query clearing the error. A collection without a consolidation
    // has no workspace to search and gives false without a message.
    error = "x";
    EXPECT_FALSE(loose.Query(lines, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(lines.isEmpty());
}

// Which references make a consolidation react to a filter's notices: each setup against the
// filter F1's change, rename and delete. Other notice kinds and other filters leave it
// connected.
TEST_F(Consolidate, FilterNoticesDisconnectTheConsolidationsThatUseTheFilter)
{
    // A Filter item up to its third input, so that whatever a row appends becomes the fourth, the
    // one read as a filter name.
    const QStringList filterItem
        = { "GROUP=G", "ITEM=Filter", "ITEMID=7", "ITEMINPUT=", "ITEMINPUT=", "ITEMINPUT=" };
    // Builds a Lookup item with nine numbered inputs and iNames as the tenth, the place where a
    // list of filter names is expected.
    auto lookup = [](const QString &iNames) {
        QStringList lines = { "GROUP=G", "ITEM=Lookup" };
        for (int i = 1; i < 10; ++i)
            lines.append(QStringLiteral("ITEMINPUT=%1").arg(i));
        lines.append("ITEMINPUT=" + iNames);
        return lines;
    };
    // These rows mark which places count as a use. In a script they are the fourth input of a
    // Filter item, each name in the tenth input of a Lookup item, with or without brackets, and
    // the text ITEMINPUT=[name] wherever it stands in a line. Whole names are compared, so [F11]
    // is no use of F1, while letter case and blanks round the name are ignored.
    const struct
    {
        const char *Name;
        std::function<void(TConsolidate *)> Setup;
        bool Uses;
    } cases[] = {
        { "named in Filters", [](TConsolidate *c) { c->Filters()->Add()->SetName("f1"); }, true },
        { "named in a group",
          [](TConsolidate *c) { c->Fields()->Add()->Groups()->Add()->SetFilter(" F1 "); },
          true },
        { "the 4th input of a Filter item",
          [&](TConsolidate *c) {
              c->SetVisualScript(filterItem + QStringList { "ITEMINPUT= f1 " });
          },
          true },
        { "the 4th input of a Filter item, then a 5th",
          [&](TConsolidate *c) {
              c->SetVisualScript(filterItem + QStringList { "ITEMINPUT=F1", "ITEMINPUT=x" });
          },
          true },
        { "the 4th input of a lower-case filter item",
          [&](TConsolidate *c) {
              QStringList lines = filterItem + QStringList { "ITEMINPUT=F1" };
              // Filter names ignore letter case, but the item name Filter does not: written in
              // lower case, the line is not taken for a Filter item.
              lines[1] = "ITEM=filter";
              c->SetVisualScript(lines);
          },
          false },
        { "the 3rd input of a Filter item",
          [&](TConsolidate *c) {
              // The first five lines hold two inputs, which makes F1 the third, and that place is
              // not read as a filter name.
              c->SetVisualScript(filterItem.mid(0, 5) + QStringList { "ITEMINPUT=F1" });
          },
          false },
        { "the first name of a Lookup list",
          [&](TConsolidate *c) { c->SetVisualScript(lookup("[F1],[F2]")); },
          true },
        { "the second name of a Lookup list",
          [&](TConsolidate *c) { c->SetVisualScript(lookup("[F0], [f1]")); },
          true },
        { "a plain name of a Lookup list",
          [&](TConsolidate *c) { c->SetVisualScript(lookup("F0,F1")); },
          true },
        { "a Lookup list without it",
          [&](TConsolidate *c) { c->SetVisualScript(lookup("[F0],[F11]")); },
          false },
        { "a Lookup list after a new group",
          [&](TConsolidate *c) {
              QStringList lines = lookup("F0,F1");
              // Goes in behind the third input. The new group ends the Lookup item, so the inputs
              // after it no longer belong to it and F0,F1 is not its tenth.
              lines.insert(5, "GROUP=H");
              c->SetVisualScript(lines);
          },
          false },
        { "the bracketed form anywhere",
          [](TConsolidate *c) { c->SetVisualScript({ "X=iteminput=[f1]" }); },
          true },
        { "the bracketed form of another name",
          [](TConsolidate *c) { c->SetVisualScript({ "ITEMINPUT=[F11]" }); },
          false },
        { "not used at all", [](TConsolidate *c) { c->Filters()->Add()->SetName("F2"); }, false },
    };
    const struct
    {
        const char *Name;
        std::function<void(TItemsFilter *)> Act;
        // Whether the act concerns the consolidations that use the filter. A new caption does not,
        // so even those stay connected.
        bool Reacts;
    } notices[] = {
        { "change", [](TItemsFilter *f) { f->SetFormat(ffCaption); }, true },
        { "rename",
          [](TItemsFilter *f) {
              QString e;
              // Checked so that a refused name shows up as such and not as a missing notice.
              EXPECT_TRUE(f->SetName("Renamed", e));
          },
          true },
        { "delete", [](TItemsFilter *f) { TComponent::Free(f); }, true },
        { "caption", [](TItemsFilter *f) { f->SetCaption("New caption"); }, false },
    };
    // Each act meets each set-up with a new filter and a new consolidation, since renaming or
    // deleting uses the filter up.
    for (const auto &notice : notices) {
        for (const auto &row : cases) {
            SCOPED_TRACE(std::string(notice.Name) + ": " + row.Name);
            TItemsFilter *filter = MakeRegionFilter("F1");
            auto *consolidate = Make<TConsolidateRecords>("C");
            WhileLoading(consolidate, [&] { row.Setup(consolidate); });
            // Asked apart from the notices, so that a failure tells whether the reference was not
            // recognised or the notice not acted upon.
            EXPECT_EQ(consolidate->UsesFilter("F1"), row.Uses);
            // From here on only what the act itself sends is recorded.
            FProbe->Notices.clear();
            notice.Act(filter);
            // Picks out the disconnect of this consolidation, because the filter's own notices are
            // recorded in the same list.
            EXPECT_EQ(FProbe->Notices.filter("nkDisconnect C ConsolidateRecords_Disconnect").size(),
                      row.Uses && notice.Reacts ? 1 : 0);
            TComponent::Free(consolidate);
            // After the delete act the pointer is already dead, so the workspace is asked whether
            // the filter still exists, under either of the names it can have by now.
            if (FWorkspace->FindComponent("F1") || FWorkspace->FindComponent("Renamed"))
                TComponent::Free(filter);
        }
    }
}

// A renamed filter: the consolidation tests the old name the notice carries, and keeps it.
TEST_F(Consolidate, ARenamedFilterDisconnectsWithItsOldName)
{
    TItemsFilter *filter = MakeRegionFilter("F1");
    auto *user = Make<TConsolidateTree>("User");
    auto *bystander = Make<TConsolidateTree>("Bystander");
    WhileLoading(user, [&] { user->Filters()->Add()->SetName("F1"); });
    WhileLoading(bystander, [&] { bystander->Filters()->Add()->SetName("F2"); });
    QString error;
    // At this moment User names the old F1 and Bystander the new F2. A test of the filter's
    // present name would disconnect Bystander and leave User connected, the wrong way round.
    ASSERT_TRUE(filter->SetName("F2", error));
    // Only the consolidation that used the old name; the one that names F2 was not using it.
    EXPECT_EQ(
        FProbe->Notices,
        QStringList({ "nkDisconnect User ConsolidateTree_Disconnect", "nkFilterName F2 F1" }));
    // The reference does not follow the rename, so the next query fails on the old name.
    EXPECT_EQ(user->Filters()->Items(0)->Name(), "F1");
    QStringList lines;
    EXPECT_FALSE(user->Filters()->Query(lines, error));
    EXPECT_EQ(error, "Filter \"F1\" not found.");
    // Notices without a sender or of other kinds change nothing.
    FProbe->Notices.clear();
    FWorkspace->SendNotice(nkFilterChange, QStringLiteral("x"));
    // Has the right sender but another kind. The next call adds the fitting text F1 as well, and
    // still the kind alone keeps the consolidation connected.
    FWorkspace->SendNotice(nkConnect, filter, QStringLiteral("x"));
    FWorkspace->SendNotice(nkLogon, filter, QStringLiteral("F1"));
    EXPECT_EQ(FProbe->Notices.filter("nkDisconnect").size(), 0);
}

// A group names either an item, directly or in a tree, or a filter, and its command text comes
// from the first of these that applies. Every reference that cannot be resolved gives an empty
// text and no error.
TEST_F(Consolidate, GroupCommandTexts)
{
    MakeRegionFilter("F1");
    // A filter without lines reads the same as a missing one.
    MakeRegionFilter("Empty")->SetItemLines({});
    Make<TConsolidateTree>("Other");
    // The dimension decides. With a tree it gives a node, even when the item is empty:
    // [Region].[Geo].[]. Without a tree it gives a plain item. In both cases the filter F1 set
    // beside it has no effect. Only an empty dimension lets the filter through, whose items are
    // then joined by a comma.
    const struct
    {
        const char *Dimension;
        const char *Tree;
        const char *Item;
        const char *Filter;
        QString Text;
    } cases[] = {
        { "Region", "Geo", "EU", "F1", "[Region].[Geo].[EU]" },
        { "Region", "Geo", "", "", "[Region].[Geo].[]" },
        { "Region", "", "N", "F1", "[Region].[N]" },
        { "", "", "", "f1", "[Region].[N],[Region].[S]" },
        { "", "", "", "Empty", "" },
        { "", "", "", "Missing", "" },
        { "", "", "", "Other", "" },
        { "", "", "", "", "" },
    };
    auto *consolidate = Make<TConsolidateRecords>("C");
    TGroupItem *group = consolidate->Fields()->Add()->Groups()->Add();
    // Receives the same values as the group inside the consolidation, so that the missing
    // consolidation is the only reason for its empty text, even where dimension and item are
    // given.
    TGroupCollection loose(nullptr);
    TGroupItem *alone = loose.Add();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Text.toStdString());
        for (TGroupItem *item : { group, alone }) {
            item->SetDimension(row.Dimension);
            item->SetTree(row.Tree);
            item->SetItem(row.Item);
            item->SetFilter(row.Filter);
        }
        EXPECT_EQ(group->CommandText(), row.Text);
        EXPECT_EQ(alone->CommandText(), ""); // no consolidation, no workspace
    }
}

// AssignGroups replaces the whole content of the target, whatever its length was.
TEST_F(Consolidate, AssignGroupsLeavesExactlyTheCopies)
{
    TGroupCollection source(nullptr);
    for (const char *item : { "a", "b", "c" })
        source.Add()->SetItem(item);
    TGroupCollection target(nullptr);
    // More groups than the source has, each with a filter the source lacks. Surplus groups and
    // left-over values would both show: the 5 must become 3, and the third must hold c and no
    // filter.
    for (int i = 0; i < 5; ++i)
        target.Add()->SetFilter("x");
    target.AssignGroups(&source);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.Items(2)->Item(), "c");
    EXPECT_EQ(target.Items(2)->Filter(), "");
}

// LoadInput: the consolidation's input filter from its filter references (items and tree
// filters only), each field's own from its groups.
TEST_F(Consolidate, LoadInputFillsBothInputFilters)
{
    MakeRegionFilter("F1");
    MakeGeoFilter("F2");
    Make<TConsolidateTree>("Other");
    auto *consolidate = Make<TConsolidateRecords>("C");
    TFieldItem *field = consolidate->Fields()->Add();
    TFieldItem *plain = consolidate->Fields()->Add();
    WhileLoading(consolidate, [&] {
        // Two of the four names cannot be used, one because nothing has it and one because it
        // belongs to a consolidation. They stand between the usable ones to show that LoadInput
        // goes on after them, unlike Query.
        for (const char *name : { "F2", "Missing", "Other", "F1" })
            consolidate->Filters()->Add()->SetName(name);
        TGroupItem *node = field->Groups()->Add();
        node->SetDimension("Product");
        node->SetTree("Groups");
        node->SetItem("HW");
        TGroupItem *item = field->Groups()->Add();
        item->SetDimension("Day");
        item->SetItem("2024-03-01");
        field->Groups()->Add()->SetFilter("F2");
        field->Groups()->Add()->SetFilter("Missing");
    });
    // Left over as if from an earlier load. LoadInput has to empty the filters before it fills
    // them, also for the field without groups, which gets nothing new.
    consolidate->InputFilter()->AddFilter("Stale", "", "x");
    plain->InputFilter()->AddFilter("Stale", "", "x");
    consolidate->LoadInput();
    // Missing and Other leave no trace, and F1 behind them still arrives with both of its items.
    EXPECT_EQ(InputText(consolidate->InputFilter()), "Region:Geo/EU Region:/N Region:/S");
    // The group on Product was added before the one on Day and yet comes second, so the order is
    // that of the dimensions and not that of the groups. The filter F2 named in the third group is
    // resolved to its node EU.
    EXPECT_EQ(InputText(field->InputFilter()), "Day:/2024-03-01 Product:Groups/HW Region:Geo/EU");
    EXPECT_EQ(InputText(plain->InputFilter()), "");

    // Without a workspace nothing is added.
    TOwned<TConsolidateRecords> loose(new TConsolidateRecords(nullptr));
    WhileLoading(loose.get(), [&] {
        loose->Filters()->Add()->SetName("F1");
        loose->Fields()->Add()->Groups()->Add()->SetFilter("F1");
    });
    loose->LoadInput();
    EXPECT_EQ(loose->InputFilter()->FilterCount(), 0);
    EXPECT_EQ(loose->Fields()->Items(0)->InputFilter()->FilterCount(), 0);
}

// Conditional colours of a record (layout, text values read with the user's locale) and of a
// shown value (field, invariant format).
TEST_F(Consolidate, ConditionalColours)
{
    const QLocale saved;
    // With the comma as decimal sign the two ways of reading a number can be told apart. The
    // default locale belongs to the whole process, so the saved one is put back at the end, or
    // later tests would run in German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto *consolidate = Make<TConsolidateRecords>("C");
    TFieldItem *number = consolidate->AddFieldItem("N", "N", fkDouble, -1);
    TFieldItem *text = consolidate->AddFieldItem("T", "T", fkString, -1);
    TFieldItem *dimension = consolidate->AddFieldItem("D", "D", fkDimension, -1);
    TFieldItem *absent = consolidate->AddFieldItem("A", "A", fkDouble, -1);
    // The columns of the last command; absent still names one of an older command.
    for (TFieldItem *field : { number, text, dimension }) {
        // The size before the append gives number, text and dimension the indexes 0, 1 and 2, the
        // same as the columns added to the table below. The field and its column have to agree,
        // since the colour of a record is found through this index.
        field->SetCommandIndex(int(consolidate->LoadedFieldItems().size()));
        consolidate->AddLoadedFieldItem(field);
    }
    // 7 lies beyond the loaded fields 0 .. 2; the field has to be refused, not read from some
    // other column.
    absent->SetCommandIndex(7);
    TCommandTable &table = consolidate->Command()->Table();
    table.AddField({ .Index = 0, .Name = "N", .FieldType = ftDouble });
    table.AddField({ .Index = 1, .Name = "T", .FieldType = ftString });
    table.AddField({ .Index = 2, .Name = "D", .FieldType = ftString });
    // Chosen round the limits 10 and 100 set below: under the lower, on it, between, on the
    // greater and over it.
    const double values[] = { 5, 10, 50, 100, 150 };
    // The same numbers in the spelling of the locale, except for the last, which is no number and
    // counts as 0, so that it falls under the lower limit.
    const char *texts[] = { "5", "10,0", "50", "100", "kein" };
    for (int i = 0; i < 5; ++i)
        table.AddRecord({ values[i], QString::fromLatin1(texts[i]), QStringLiteral("x") });

    TConsolidateLayout *layout = consolidate->Layout();
    TColor color = -1;
    EXPECT_FALSE(consolidate->LoadFillColor(number, 0, color)); // no colour set
    layout->SetFillColor(1);
    // A value on a limit counts as reached: 10 gets the lower colour 2 and 100 the greater colour
    // 3. What lies between, such as 50, gets the base colour 1. The text colours have only a lower
    // rule and no base, so 50 has no text colour at all.
    layout->SetFillLowerColor(2);
    layout->SetFillLowerValue(10);
    layout->SetFillGreaterColor(3);
    layout->SetFillGreaterValue(100);
    layout->SetTextLowerColor(4);
    layout->SetTextLowerValue(10);
    const struct
    {
        TFieldItem *Field;
        int Record;
        bool Fill;
        TColor FillColor;
        bool Text;
        TColor TextColor;
    } cases[] = {
        { number, 0, true, 2, true, 4 },      { number, 1, true, 2, true, 4 },
        { number, 2, true, 1, false, 0 },     { number, 3, true, 3, false, 0 },
        { number, 4, true, 3, false, 0 },     { text, 0, true, 2, true, 4 },
        { text, 1, true, 2, true, 4 }, // "10,0" is 10 with a decimal comma
        { text, 3, true, 3, false, 0 },       { text, 4, true, 2, true, 4 }, // no number: 0
        { dimension, 0, false, 0, false, 0 }, { absent, 0, false, 0, false, 0 },
        { nullptr, 0, false, 0, false, 0 },   { number, 9, false, 0, false, 0 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(QStringLiteral("%1 record %2")
                         .arg(row.Field ? row.Field->Caption() : QStringLiteral("none"))
                         .arg(row.Record)
                         .toStdString());
        EXPECT_EQ(consolidate->LoadFillColor(row.Field, row.Record, color), row.Fill);
        // A false result must also set the colour to 0. The variable is shared by all rows, so a
        // value left over from the call before would show here.
        EXPECT_EQ(color, row.FillColor);
        EXPECT_EQ(consolidate->LoadTextColor(row.Field, row.Record, color), row.Text);
        EXPECT_EQ(color, row.TextColor);
    }
    // Both rules hold: the greater one wins.
    layout->SetFillGreaterValue(0);
    // The 5 of record 0 is at most 10 and at least 0, so both colours apply and it gets 3, not 2.
    EXPECT_TRUE(consolidate->LoadFillColor(number, 0, color));
    EXPECT_EQ(color, 3);

    // A shown value of a field: the invariant format, whatever the locale.
    WhileLoading(consolidate, [&] {
        // 0 stands for no base colour: the 2 in the rows below lies between both limits and gets
        // none.
        number->SetTextColor(0);
        number->SetTextLowerColor(5);
        number->SetTextLowerValue(1.5);
        number->SetTextGreaterColor(6);
        number->SetTextGreaterValue(2.5);
        // A dimension is refused even when it has a colour of its own.
        dimension->SetTextColor(9);
    });
    // The limits are inclusive here as well: 1.5 is still lower and 2.5 already greater. Blanks
    // round the number are ignored. "1,5" ends up as 0 although the locale in force would read it
    // as 1.5.
    const struct
    {
        TFieldItem *Field;
        const char *Value;
        bool Ok;
        TColor Color;
    } shown[] = {
        { number, "1.5", true, 5 },   { number, "1,5", true, 5 }, // not a number: 0
        { number, "2", false, 0 },    { number, " 2.5 ", true, 6 },
        { dimension, "1", false, 0 }, { text, "1", false, 0 }, // no text colours
    };
    for (const auto &row : shown) {
        SCOPED_TRACE(row.Value);
        EXPECT_EQ(row.Field->LoadTextColor(row.Value, color), row.Ok);
        EXPECT_EQ(color, row.Color);
    }
    EXPECT_FALSE(number->LoadFillColor("1", color));
    QLocale::setDefault(saved);
}

// Totals are dimensions with a TotalIndex of 0 or more. The first half covers counting, loading
// and saving them, the second the values shown in the inspector and the fixed answers of each
// consolidation type.
TEST_F(Consolidate, TotalsAndInspectorValues)
{
    auto *consolidate = Make<TConsolidateRecordsWithTotals>("C");
    TFieldItem *b = consolidate->AddFieldItem("B", "b", fkDimension, 1);
    TFieldItem *a = consolidate->AddFieldItem("A", "A", fkDimension, 0);
    TFieldItem *c = consolidate->AddFieldItem("C", "c", fkDimension, 1);
    TFieldItem *value = consolidate->AddFieldItem("V", "V", fkDouble, -1);
    TFieldItem *twin = consolidate->AddFieldItem("C", "C", fkDimension, 1);
    // AddFieldItem has made caption and Uid unique, so both are set back by hand. The twin then
    // equals c in TotalIndex, in caption and in Uid, apart from letter case.
    WhileLoading(consolidate, [&] {
        twin->SetCaption("C");
        twin->SetUid(c->Uid().toLower());
    });
    TFieldItem *plain = consolidate->AddFieldItem("P", "P", fkDimension, -1);
    // Counts b, a, c and the twin. LoadTotals leaves the twin out, so the number shown can be
    // greater than the length of the list it gives.
    EXPECT_EQ(consolidate->Totals(), 4);
    EXPECT_EQ(consolidate->InspectorValue("Totals"), "(4)");
    TFieldItemArray totals;
    consolidate->LoadTotals(totals);
    // By TotalIndex, then caption without regard to case; the twin equal on all three is left out.
    EXPECT_EQ(totals, TFieldItemArray({ a, b, c }));

    TakeDisconnects();
    // The position in the given list becomes the TotalIndex, and a dimension that is not in the
    // list gets -1.
    consolidate->SaveTotals({ c, a });
    EXPECT_EQ(c->TotalIndex(), 0);
    EXPECT_EQ(a->TotalIndex(), 1);
    EXPECT_EQ(b->TotalIndex(), -1);
    EXPECT_EQ(twin->TotalIndex(), -1);
    EXPECT_EQ(plain->TotalIndex(), -1);
    EXPECT_EQ(value->TotalIndex(), -1);
    // c goes from 1 to 0, a from 0 to 1, b and the twin from 1 to -1. The plain dimension and the
    // number field were at -1 already and send nothing.
    EXPECT_EQ(TakeDisconnects(), 4); // c, a, b and the twin changed
    consolidate->SaveTotals({});
    EXPECT_EQ(consolidate->Totals(), 0);
    EXPECT_EQ(consolidate->InspectorValue("Totals"), "(0)");

    auto *tree = Make<TConsolidateTree>("T");
    // Has to be set live, since this property ignores what it is given while loading. The text is
    // split at the equals sign, and the inspector shows the two parts with a slash.
    tree->SetDimensionTree("Product=Groups");
    EXPECT_EQ(tree->Dimension(), "Product");
    EXPECT_EQ(tree->Tree(), "Groups");
    EXPECT_EQ(tree->InspectorValue("DimensionTree"), "Product/Groups");
    EXPECT_EQ(tree->InspectorValue("Dimension"), "Product");
    auto *formula = Make<TConsolidateFormula>("F");
    // Without an equals sign the whole text is the dimension and the formula stays empty, which
    // leaves the slash at the end.
    formula->SetDimensionFormula("Region");
    EXPECT_EQ(formula->InspectorValue("DimensionFormula"), "Region/");
    auto *records = Make<TConsolidateRecords>("R");
    EXPECT_EQ(records->InspectorValue("Table"), "");
    // A property the type does not have gives an invalid value, so it can be told from one that is
    // merely empty, such as Table above.
    EXPECT_FALSE(records->InspectorValue("DimensionTree").isValid());

    const struct
    {
        TConsolidate *Consolidate;
        // In each row the values other than -1 run from 0 to Auto - 1 without a gap: the tree type
        // has 0, 1 and 2 for level, kind and item, the formula type 0 and 1 for kind and item.
        // Auto and the four positions must therefore change together.
        int Auto, Level, Kind, Item, Text;
        const char *DesignName;
        const char *DesignCaption;
    } kinds[] = {
        { tree, 3, 0, 1, 2, -1, "ConsolidateTree", "Consolidate Tree" },
        { formula, 2, -1, 0, 1, -1, "ConsolidateFormula", "Consolidate Formula" },
        { records, 0, -1, -1, -1, -1, "ConsolidateRecords", "Consolidate Records" },
        { consolidate,
          3,
          0,
          1,
          -1,
          2,
          "ConsolidateRecordsWithTotals",
          "Consolidate Records With Totals" },
    };
    for (const auto &row : kinds) {
        SCOPED_TRACE(row.DesignName);
        EXPECT_EQ(row.Consolidate->AutoFields(), row.Auto);
        EXPECT_EQ(row.Consolidate->AutoFieldLevel(), row.Level);
        EXPECT_EQ(row.Consolidate->AutoFieldKind(), row.Kind);
        EXPECT_EQ(row.Consolidate->AutoFieldItem(), row.Item);
        EXPECT_EQ(row.Consolidate->AutoFieldText(), row.Text);
        EXPECT_EQ(row.Consolidate->DesignName(), row.DesignName);
        EXPECT_EQ(row.Consolidate->DesignCaption(), row.DesignCaption);
        EXPECT_FALSE(row.Consolidate->Connected());
        EXPECT_TRUE(row.Consolidate->Command()->NeedUid());
    }
}

// The workspace finds consolidations by name and disconnects each in owner order; Disconnect
// sends its notice whether connected or not.
TEST_F(Consolidate, WorkspaceFindsAndDisconnectsConsolidations)
{
    auto *tree = Make<TConsolidateTree>("Tree");
    // Stands between the two consolidations, so that searching and disconnecting both have to pass
    // over a component of another type.
    MakeRegionFilter("F1");
    auto *records = Make<TConsolidateRecords>("Records");
    TConsolidate *found = nullptr;
    EXPECT_TRUE(FWorkspace->FindConsolidate("TREE", found));
    EXPECT_EQ(found, tree);
    EXPECT_FALSE(FWorkspace->FindConsolidate("F1", found));
    // The variable still held the tree from the search before, so a failed search has to reset it.
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(FWorkspace->FindConsolidate("Missing"));
    EXPECT_TRUE(FWorkspace->FindConsolidate("records"));

    // Puts a line into the command, to show further down that Disconnect empties its input as well
    // as sending the notice.
    records->Command()->Input().append("x");
    FProbe->Notices.clear();
    FWorkspace->Disconnect();
    EXPECT_EQ(FProbe->Notices,
              QStringList({ "nkDisconnect Tree ConsolidateTree_Disconnect",
                            "nkDisconnect Records ConsolidateRecords_Disconnect" }));
    EXPECT_TRUE(records->Command()->Input().isEmpty());
    // Loading silences it.
    FProbe->Notices.clear();
    WhileLoading(records, [&] { records->Disconnect(); });
    EXPECT_EQ(FProbe->Notices, QStringList());
}

// The group routines over one script: each call against the script afterwards.
TEST(VisualGroups, RenameCopyAndDelete)
{
    // Margin occurs twice, in different letter case, and one block has its key in lower case. The
    // rows can thus tell a first match from every match, and an exact comparison from one that
    // ignores case.
    const QStringList script = { "GROUP=Margin", "ITEM=Sum", "group=Other",  "ITEM=Max",
                                 "GROUP=Cost",   "ITEMX=1",  "GROUP=margin", "ITEM=Min" };
    // A block runs from its GROUP line to the next one or to the end of the script. Renaming
    // changes each matching GROUP line, copying takes the first matching block only, and deleting
    // removes each matching block with its items. An empty name or one that is not found leaves
    // the script alone.
    const struct
    {
        const char *Name;
        std::function<void(QStringList &)> Call;
        // Empty means that the script must come out unchanged, so a row cannot use it to ask for
        // an empty script.
        QStringList After;
    } cases[] = {
        { "rename trims and ignores case of the value, not of the key",
          [](QStringList &s) { RenameVisualGroup(s, " MARGIN ", "Gross"); },
          { "GROUP=Gross",
            "ITEM=Sum",
            "group=Other",
            "ITEM=Max",
            "GROUP=Cost",
            "ITEMX=1",
            "GROUP=Gross",
            "ITEM=Min" } },
        { "rename to the same name",
          [](QStringList &s) { RenameVisualGroup(s, "Margin", "Margin"); },
          {} },
        { "rename with an empty name",
          [](QStringList &s) { RenameVisualGroup(s, "Margin", ""); },
          {} },
        { "copy the first block of the name to the end",
          [](QStringList &s) { CopyVisualGroup(s, "MARGIN", "New"); },
          { "GROUP=Margin",
            "ITEM=Sum",
            "group=Other",
            "ITEM=Max",
            "GROUP=Cost",
            "ITEMX=1",
            "GROUP=margin",
            "ITEM=Min",
            "GROUP=New",
            "ITEM=Sum" } },
        { "copy the last block up to the end",
          [](QStringList &s) { CopyVisualGroup(s, "Cost", "C2"); },
          { "GROUP=Margin",
            "ITEM=Sum",
            "group=Other",
            "ITEM=Max",
            "GROUP=Cost",
            "ITEMX=1",
            "GROUP=margin",
            "ITEM=Min",
            "GROUP=C2",
            "ITEMX=1" } },
        { "copy of a missing block", [](QStringList &s) { CopyVisualGroup(s, "None", "X"); }, {} },
        { "delete every block of the name",
          [](QStringList &s) { DeleteVisualGroup(s, "Margin"); },
          { "group=Other", "ITEM=Max", "GROUP=Cost", "ITEMX=1" } },
        { "delete matches the whole line without regard to case",
          [](QStringList &s) { DeleteVisualGroup(s, "OTHER"); },
          { "GROUP=Margin", "ITEM=Sum", "GROUP=Cost", "ITEMX=1", "GROUP=margin", "ITEM=Min" } },
        { "delete with an empty name", [](QStringList &s) { DeleteVisualGroup(s, ""); }, {} },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // The call edits in place, so each row works on its own copy.
        QStringList lines = script;
        row.Call(lines);
        EXPECT_EQ(lines, row.After.isEmpty() ? script : row.After);
    }
}

// Runs the script editor without a user: a guard answers the form by clicking the named button and
// records what was shown. The result follows the button, true for ButtonOk and false for
// ButtonCancel.
TEST_F(Consolidate, EditVisualScriptGoesThroughTheModalSeam)
{
    auto *consolidate = Make<TConsolidateTree>("C");
    {
        // Each guard has a scope of its own, so the first is gone before the second takes over.
        TModalResponderGuard guard(ModalClick("ButtonOk"));
        EXPECT_TRUE(EditVisualScript(consolidate, "Margin"));
        // Stops the test here if no form was shown, since the lines below read the first entry.
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown()[0].Caption, "Visual Script");
        EXPECT_EQ(guard.Shown()[0].FormName, "EditorVisualForm");
        // The form's text is the name of the consolidation, followed by a slash and the group when
        // one is given; the second call gives none and shows C alone.
        EXPECT_EQ(guard.Shown()[0].Text, "C / Margin");
    }
    {
        TModalResponderGuard guard(ModalClick("ButtonCancel"));
        EXPECT_FALSE(EditVisualScript(consolidate));
        EXPECT_EQ(guard.Shown().value(0).Text, "C");
    }
    // No guard is in place to answer a form here: null has to give false before one is opened.
    EXPECT_FALSE(EditVisualScript(nullptr));
}
