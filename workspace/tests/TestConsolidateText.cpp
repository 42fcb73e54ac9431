// Consolidations in the workspace text: every kind with every stored value away from its
// default comes back byte for byte and value for value; the two layout values whose initial
// value differs from the declared default; the demo workspace's consolidations.

#include "workspace/ConsolidateLayout.h"
#include "workspace/UtilStorage.h"
#include "workspace/tests/support/ConsolidateFixture.h"

#include "tests/support/PrintQt.h"

#include <QFile>

namespace {

// Adds nothing of its own; the test workspace FWorkspace and the notice probe FProbe come from the
// base fixture.
class ConsolidateText : public ConsolidateFixture
{
};

QString SaveText(const TWorkspace *iWorkspace)
{
    // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a value. A
    // failed save is recorded, and the test goes on with whatever the text then holds.
    QString text;
    QString error;
    EXPECT_TRUE(SaveWorkspaceToText(iWorkspace, text, error)) << qPrintable(error);
    return text;
}

TOwned<TWorkspace> LoadText(const QString &iText)
{
    // The copy is a separate workspace that the caller owns. It is returned after a failed load
    // too, so the callers use ASSERT on the component count or on each lookup before they use a
    // pointer.
    TOwned<TWorkspace> workspace(new TWorkspace);
    QString error;
    EXPECT_TRUE(LoadWorkspaceFromText(workspace.get(), iText, error)) << qPrintable(error);
    return workspace;
}

// Every stored value of iLeft equals iRight's, sub-objects and collection items included;
// iPath names the first difference.
void ExpectSameValues(const TPersistent *iLeft,
                      const TPersistent *iRight,
                      const TPropertyTable *iTable,
                      const QString &iPath)
{
    // Each return in this lambda ends the work on one property only, so it acts like a continue,
    // and the remaining properties are still compared.
    ForEachProperty(iTable, [&](const TPropertyInfo &iInfo) {
        // The path grows with the recursion: "Layout." and Level give "Layout.Level", and the
        // caption of the second field is reported as "Fields[1].Caption".
        const QString path = iPath + QLatin1StringView(iInfo.Name);
        // A value that isn't stored never reaches the text, and a read-only one can't be set from
        // it, so neither can be expected to match in the copy.
        if (!iInfo.Stored || iInfo.ReadOnly)
            return;
        // A sub-object is compared through its own property table and not as a pointer, since both
        // sides hold different objects. One without an accessor is passed over.
        if (iInfo.Kind == pkObject) {
            if (iInfo.Object)
                ExpectSameValues(
                    iInfo.Object(iLeft), iInfo.Object(iRight), iInfo.Table, path + u'.');
            return;
        }
        // The counts must agree before the items are visited, as the loop uses the left count as
        // the index limit for both sides. The ASSERT leaves the lambda only, so a wrong count in
        // Fields doesn't hide a difference in Layout.
        if (iInfo.Kind == pkCollection) {
            const TPersistent *left = iInfo.Object(iLeft);
            const TPersistent *right = iInfo.Object(iRight);
            const int count = iInfo.Collection->Count(left);
            ASSERT_EQ(count, iInfo.Collection->Count(right)) << qPrintable(path);
            for (int i = 0; i < count; ++i)
                ExpectSameValues(iInfo.Collection->Item(left, i),
                                 iInfo.Collection->Item(right, i),
                                 iInfo.Table,
                                 path + QStringLiteral("[%1].").arg(i));
            return;
        }
        EXPECT_EQ(iInfo.Get(iLeft), iInfo.Get(iRight)) << qPrintable(path);
    });
}

// Every stored property of a field away from its default (the field is a number field).
void FillField(TFieldItem *iField)
{
    iField->SetUid(QStringLiteral("{00000000-0000-0000-0000-0000000000A1}"));
    iField->SetActive(false);
    iField->SetFixed(true);
    iField->SetField(QStringLiteral("Amount"));
    // The apostrophe is also the quote sign of the workspace text, so this caption comes back
    // intact only if the writer escapes it and the reader undoes that.
    iField->SetCaption(QStringLiteral("Amount's"));
    iField->SetKind(fkDouble);
    iField->SetCalc(fcAverage);
    iField->SetDateCalc(fdRolling);
    iField->SetDateOffset(-2);
    iField->SetDivision(fvMillion);
    iField->SetFormat(QStringLiteral("#,##0.00"));
    iField->SetSort(fsDescending);
    // Two groups of different shape: the first sets Dimension, Tree and Item, the second only
    // Filter. An item that took over values from its neighbour would show up as a difference.
    TGroupItem *tree = iField->Groups()->Add();
    tree->SetDimension(QStringLiteral("Region"));
    tree->SetTree(QStringLiteral("Geo"));
    tree->SetItem(QStringLiteral("EU"));
    iField->Groups()->Add()->SetFilter(QStringLiteral("Period"));
    iField->SetTotalIndex(4);
    iField->SetInputKind(ikPercent);
    iField->SetInputPart(ipRecordSum);
    iField->SetInputColor(0xC47244);
    // The small colour numbers differ from one another (1, 3, 4, 5, 6), so a value that lands in a
    // neighbouring property is noticed.
    iField->SetFillColor(1);
    // White has a name in the text: the test expects clWhite here, while the text colours 4 and 5
    // are expected as plain numbers.
    iField->SetFillGreaterColor(0xFFFFFF);
    iField->SetFillGreaterValue(2.25);
    iField->SetFillLowerColor(3);
    iField->SetFillLowerValue(-1.5);
    iField->SetTextColor(4);
    iField->SetTextGreaterColor(5);
    iField->SetTextGreaterValue(1e20);
    iField->SetTextLowerColor(6);
    // 0.001 has no exact binary form, unlike 2.25 and -1.5, so it comes back equal only when
    // enough digits are written.
    iField->SetTextLowerValue(0.001);
    iField->SetHorizontalAlignment(haCenter);
    iField->SetVerticalAlignment(vaTop);
    iField->SetDecimalPlaces(20); // stored as it comes while loading
    iField->SetThousandSeparator(false);
    iField->SetVisible(false);
    iField->SetCustomizeDialog(false);
}

// Every stored layout property away from its declared default.
void FillLayout(TConsolidateLayout *iLayout)
{
    iLayout->SetChartPlotBy(cpRows);
    iLayout->SetFormat(QStringLiteral("Fmt"));
    iLayout->SetGrandtotal(false);
    iLayout->SetGrouping(true);
    iLayout->SetIndent(false);
    iLayout->SetItemFactor(true);
    // Has to stay within 0 to 10. A value outside is limited when the text is read, as a later
    // test shows, and the copy would then differ from the original.
    iLayout->SetLevel(7);
    iLayout->SetMaxRecords(1000);
    iLayout->SetShowLevel(true);
    iLayout->SetSumsOnly(true);
    iLayout->SetSumPosition(spBottom);
    // The layout's colours run from 11 to 24 without a repeat, so two exchanged properties can't
    // pass as equal.
    iLayout->SetHeaderFillColor(11);
    iLayout->SetHeaderTextColor(12);
    iLayout->SetHeaderTextBold(false);
    iLayout->SetRecordFirstFillColor(13);
    iLayout->SetRecordFirstTextColor(14);
    iLayout->SetRecordSecondFillColor(15);
    iLayout->SetRecordSecondTextColor(16);
    iLayout->SetSumFillColor(17);
    iLayout->SetSumTextColor(18);
    iLayout->SetSumTextBold(true);
    iLayout->SetSumUseColor(false);
    iLayout->SetFillColorField(QStringLiteral("Amount"));
    iLayout->SetFillColor(19);
    iLayout->SetFillGreaterColor(20);
    iLayout->SetFillGreaterValue(100.5);
    iLayout->SetFillLowerColor(21);
    iLayout->SetFillLowerValue(-3);
    iLayout->SetTextColorField(QStringLiteral("Count"));
    iLayout->SetTextColor(22);
    iLayout->SetTextGreaterColor(23);
    iLayout->SetTextGreaterValue(7.75);
    iLayout->SetTextLowerColor(24);
    // A whole number in a floating-point property; the text is expected to hold it with eighteen
    // decimals, as 1.000000000000000000.
    iLayout->SetTextLowerValue(1);
}

// The base's stored properties away from their defaults.
void FillBase(TConsolidate *iConsolidate)
{
    // Called within WhileLoading, which the DecimalPlaces value of 20 set in FillField depends on.
    // Only members of the base class are touched, so the same filling serves all four kinds.
    iConsolidate->SetTable(QStringLiteral("Sales"));
    iConsolidate->SetSubtable(QStringLiteral("Sub"));
    iConsolidate->SetTablecalculation(QStringLiteral("Calc"));
    iConsolidate->SetGroupsToFilters(true);
    iConsolidate->SetNullFactor(false);
    iConsolidate->SetNulls(true);
    iConsolidate->SetParallel(false);
    FillField(iConsolidate->Fields()->Add());
    // The second field gets a name and a caption and keeps its other defaults, so the collection
    // holds a fully written item followed by a nearly empty one.
    TFieldItem *dimension = iConsolidate->Fields()->Add();
    dimension->SetField(QStringLiteral("Region"));
    dimension->SetCaption(QStringLiteral("Region"));
    iConsolidate->Filters()->Add()->SetName(QStringLiteral("Region"));
    iConsolidate->Filters()->Add()->SetName(QStringLiteral("Period"));
    // Lines with special demands on the writer: one with an apostrophe, and one of 80 characters,
    // ten for "ITEMINPUT=" and seventy for the x's.
    iConsolidate->SetVisualScript({ QStringLiteral("GROUP=Amount's"),
                                    QStringLiteral("ITEM=Filter"),
                                    QStringLiteral("ITEMINPUT=") + QString(70, u'x'),
                                    QStringLiteral("ITEMX=10") });
    FillLayout(iConsolidate->Layout());
}

} // namespace

TEST_F(ConsolidateText, EveryKindComesBackByteForByteWithEveryValue)
{
    // Fills one object of each kind, saves them, loads the text into a second workspace and saves
    // that again. Equal texts alone would not be enough: a property the writer forgot would be
    // absent from both, so the values are compared as well.
    auto *tree = Make<TConsolidateTree>("Tree");
    auto *formula = Make<TConsolidateFormula>("Formula");
    auto *records = Make<TConsolidateRecords>("Records");
    auto *totals = Make<TConsolidateRecordsWithTotals>("Totals");
    for (TConsolidate *consolidate : QList<TConsolidate *>({ tree, formula, records, totals }))
        WhileLoading(consolidate, [&] { FillBase(consolidate); });
    // Properties of the derived kinds are set here with the typed pointers, since FillBase sees a
    // TConsolidate only.
    WhileLoading(tree, [&] {
        tree->SetDimension(QStringLiteral("Product"));
        tree->SetTree(QStringLiteral("Groups"));
        tree->SetSubtree(QStringLiteral("Hardware"));
    });
    WhileLoading(formula, [&] {
        formula->SetDimension(QStringLiteral("Region"));
        formula->SetFormula(QStringLiteral("Overview"));
    });

    const QString text = SaveText(FWorkspace.get());
    TOwned<TWorkspace> copy = LoadText(text);
    EXPECT_EQ(SaveText(copy.get()), text);
    // The loop below asks both workspaces for indexes 0 to 3, so a wrong count has to stop the
    // test here.
    ASSERT_EQ(copy->ComponentCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(FWorkspace->Components(i)->Name().toStdString());
        // Originals and copies are paired by position, so the order of the objects has to survive
        // as well as their content.
        auto *left = static_cast<TWorkspaceControl *>(FWorkspace->Components(i));
        auto *right = static_cast<TWorkspaceControl *>(copy->Components(i));
        EXPECT_EQ(right->ClassName(), left->ClassName());
        // A control still marked as loading would go on treating its setters as part of the
        // reading.
        EXPECT_FALSE(right->IsLoading());
        // The right object is read through the left one's property table, which is valid only
        // while both are of the same class.
        ExpectSameValues(left, right, left->Properties(), QString());
    }
    // Spot checks of the written forms: the field's text colours in the order of the fill
    // colours, a colour name, a long visual-script line, the kinds' own lines after Layout.
    EXPECT_TRUE(text.contains("        TextColor = 4\r\n"
                              "        TextGreaterColor = 5\r\n"
                              "        TextGreaterValue = 1.000000000000000000E+20\r\n"
                              "        TextLowerColor = 6\r\n"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("        FillGreaterColor = clWhite\r\n"));
    EXPECT_TRUE(text.contains("        DecimalPlaces = 20\r\n"));
    // The two lines must be adjacent: the last layout value is followed directly by the first
    // property of the tree kind.
    EXPECT_TRUE(text.contains("    Layout.TextLowerValue = 1.000000000000000000\r\n"
                              "    Dimension = 'Product'\r\n"));
    // These must not be written. DimensionTree and Totals can be asked for by name through
    // InspectorValue, but they have no line in the text.
    EXPECT_FALSE(text.contains("DimensionTree"));
    // The " =" is needed in the search, because the object's name and its class name contain
    // "Totals" too.
    EXPECT_FALSE(text.contains("Totals ="));
    EXPECT_FALSE(text.contains("Command"));
    EXPECT_EQ(FProbe->Notices, QStringList());
}

// A new records consolidation starts with SumTextBold True (from ccBlue), a tree one with
// RecordSecondFillColor white; both differ from the declared defaults and must come back.
TEST_F(ConsolidateText, InitialLayoutValuesAwayFromTheDeclaredDefaultsComeBack)
{
    auto *records = Make<TConsolidateRecords>("Records");
    auto *tree = Make<TConsolidateTree>("Tree");
    // Each kind is the counter-check for the other: records differs from the declared defaults in
    // SumTextBold alone, the tree in RecordSecondFillColor alone.
    EXPECT_TRUE(records->Layout()->SumTextBold());
    EXPECT_EQ(records->Layout()->RecordSecondFillColor(), 15917529);
    EXPECT_FALSE(tree->Layout()->SumTextBold());
    EXPECT_EQ(tree->Layout()->RecordSecondFillColor(), 16777215);

    const QString text = SaveText(FWorkspace.get());
    // Matching the lines as one block proves what is left out too: nothing stands between
    // ChartPlotBy and SumTextBold, and the object ends right after, so RecordSecondFillColor at
    // its declared default has no line.
    EXPECT_TRUE(text.contains("    Layout.ChartPlotBy = cpColumns\r\n"
                              "    Layout.SumTextBold = True\r\n"
                              "  end\r\n  object Tree"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("    Layout.ChartPlotBy = cpColumns\r\n"
                              "    Layout.RecordSecondFillColor = clWhite\r\n"));
    TOwned<TWorkspace> copy = LoadText(text);
    TConsolidate *readRecords = nullptr;
    TConsolidate *readTree = nullptr;
    // Asked for in lower case although the object is named Records; the lookup ignores letter
    // case.
    ASSERT_TRUE(copy->FindConsolidate("records", readRecords));
    ASSERT_TRUE(copy->FindConsolidate("Tree", readTree));
    EXPECT_TRUE(readRecords->Layout()->SumTextBold());
    EXPECT_EQ(readRecords->Layout()->RecordSecondFillColor(), 15917529);
    EXPECT_FALSE(readTree->Layout()->SumTextBold());
    EXPECT_EQ(readTree->Layout()->RecordSecondFillColor(), 16777215);
    EXPECT_EQ(SaveText(copy.get()), text);

    // A text written with the declared defaults reads back to the declared defaults.
    TOwned<TWorkspace> plain
        = LoadText("object TWorkspace\r\n  object R: TConsolidateRecords\r\n"
                   "  end\r\n  object T: TConsolidateTree\r\n  end\r\nend\r\n");
    TConsolidate *r = nullptr;
    TConsolidate *t = nullptr;
    ASSERT_TRUE(plain->FindConsolidate("R", r));
    ASSERT_TRUE(plain->FindConsolidate("T", t));
    // A missing line has to mean the declared default and not the initial value of a new object.
    // Otherwise a SumTextBold of False, which the writer leaves out, would come back as True in a
    // records consolidation.
    EXPECT_FALSE(r->Layout()->SumTextBold());
    EXPECT_EQ(t->Layout()->RecordSecondFillColor(), 15917529);
}

TEST_F(ConsolidateText, LevelIsLimitedWhileTheTextIsRead)
{
    TOwned<TWorkspace> copy = LoadText(
        "object TWorkspace\r\n  object A: TConsolidateTree\r\n    Layout.Level = 15\r\n"
        "  end\r\n  object B: TConsolidateTree\r\n    Layout.Level = -2\r\n  end\r\nend\r\n");
    TConsolidate *a = nullptr;
    TConsolidate *b = nullptr;
    ASSERT_TRUE(copy->FindConsolidate("A", a));
    ASSERT_TRUE(copy->FindConsolidate("B", b));
    // 15 is cut to 10 and -2 is raised to 0 during loading. The Level of a tree filter behaves
    // differently: it keeps an outside value when it is read.
    EXPECT_EQ(a->Layout()->Level(), 10);
    EXPECT_EQ(b->Layout()->Level(), 0);
}

// The demo workspace: five consolidations read with their values; the whole file, item lists
// included, is written back byte for byte.
TEST_F(ConsolidateText, TheDemoWorkspaceReadsAndWritesBack)
{
    QFile file(qEnvironmentVariable("MORVEX_SOURCE_DIR") + "/server/demo/files/Workspace/Sales");
    // Without the environment variable the path begins at "/server", the file isn't found and the
    // test stops here.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 turns each byte into one character, so comparing the strings amounts to comparing
    // the bytes.
    const QString text = QString::fromLatin1(file.readAll());

    TOwned<TWorkspace> workspace = LoadText(text);
    EXPECT_EQ(SaveText(workspace.get()), text);

    TConsolidate *sales = nullptr;
    ASSERT_TRUE(workspace->FindConsolidate("SalesByRegion", sales));
    EXPECT_TRUE(sales->InheritsFrom(&TConsolidateRecords::staticMetaObject));
    EXPECT_EQ(sales->Table(), "Sales");
    // The items are indexed below, so the count is an ASSERT.
    ASSERT_EQ(sales->Fields()->Count(), 2);
    const TFieldItem *amount = sales->Fields()->Items(1);
    EXPECT_EQ(amount->Uid(), "{00000000-0000-0000-0000-000000000022}");
    EXPECT_EQ(amount->Kind(), fkDouble);
    EXPECT_EQ(amount->InputKind(), ikDistribution);
    EXPECT_EQ(amount->InputPart(), ipRecord);
    EXPECT_EQ(amount->HorizontalAlignment(), haRight);
    ASSERT_EQ(sales->Filters()->Count(), 1);
    EXPECT_EQ(sales->Filters()->Items(0)->Name(), "Region");
    // The stored filter name is "Region"; the question in capitals must find it.
    EXPECT_TRUE(sales->UsesFilter("REGION"));

    TConsolidate *plan = nullptr;
    ASSERT_TRUE(workspace->FindConsolidate("PlanRecords", plan));
    EXPECT_EQ(plan->Table(), "Plan");
    EXPECT_EQ(plan->Fields()->Count(), 4);
    EXPECT_EQ(plan->Fields()->Items(3)->InputKind(), ikRecord);

    TConsolidate *totals = nullptr;
    ASSERT_TRUE(workspace->FindConsolidate("SalesTotals", totals));
    // The cast is unchecked and relies on the demo declaring SalesTotals with this class.
    auto *withTotals = static_cast<TConsolidateRecordsWithTotals *>(totals);
    EXPECT_EQ(withTotals->Totals(), 2);
    // The inspector shows the number of totals in brackets, so 2 becomes "(2)".
    EXPECT_EQ(withTotals->InspectorValue("Totals"), "(2)");

    TConsolidate *tree = nullptr;
    ASSERT_TRUE(workspace->FindConsolidate("ProductTree", tree));
    // The inspector joins dimension and tree with a slash, as the formula's value does with
    // dimension and formula.
    EXPECT_EQ(tree->InspectorValue("DimensionTree"), "Product/Groups");
    EXPECT_EQ(tree->AutoFields(), 3);

    TConsolidate *formula = nullptr;
    ASSERT_TRUE(workspace->FindConsolidate("RegionFormula", formula));
    EXPECT_EQ(formula->InspectorValue("DimensionFormula"), "Region/Overview");
    EXPECT_FALSE(workspace->FindConsolidate("Region")); // a filter, not a consolidation
}
