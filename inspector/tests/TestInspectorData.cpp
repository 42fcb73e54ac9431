// The inspector's row data on the demo workspace read through the text storage: common values,
// writes into every bound object, the class rows' counts, and holders that went away.

#include "inspector/InspectorData.h"
#include "inspector/InspectorHooks.h"
#include "inspector/InspectorView.h"
#include "inspector/PropertyEdit.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilTranslate.h"
#include "core/logic/UtilVariant.h"
#include "tests/support/PrintQt.h"
#include "tests/support/TestSandbox.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/ItemsFilter.h"
#include "workspace/UtilGlobalState.h"
#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// A row editor that records the binds it is told of.
QStringList &LoadedItems()
{
    // One list for the whole process, shared by all probe editors and kept from test to test. A
    // test that counts entries has to clear it first.
    static QStringList items;
    return items;
}

// Inherits the base constructor, so it is built from the owner alone as the factory needs. Only
// the loading of choices is replaced; the button handler stays the empty one.
class TProbeEdit : public TPropertyEdit
{
public:
    using TPropertyEdit::TPropertyEdit;
    // Appends one entry a call and drops no duplicates, so the list shows both the order and the
    // number of calls.
    void LoadItems(TPersistent *iObject, const QString &iName) override
    {
        // The cast gives null for an object that is not a component, which is then logged as "?".
        // A component named A with the property Position gives "A.Position".
        const auto *component = dynamic_cast<const TComponent *>(iObject);
        LoadedItems().append((component ? component->Name() : QStringLiteral("?")) + u'.' + iName);
    }
};

// The lambda captures nothing, which is what lets it convert to the plain function pointer in
// Create. The constant sits at namespace scope because rows keep its address without owning it.
const TPropertyEditClass ProbeEditClass
    = { "TProbeEdit",
        [](TInspector *iOwner) -> TPropertyEdit * { return new TProbeEdit(iOwner); } };

// Rows of the probe class that the row table does not have.
class TProbeRegistry : public TInspectorView
{
public:
    // The TEmpty base constructor skips the row table, so the rows added below are the whole
    // registry and a lookup by path alone is enough to tell them apart.
    TProbeRegistry()
        : TInspectorView(TEmpty())
    {
        // Entries are looked up by the object's own class, so these rows apply to TProbeObject
        // itself and not to descendants.
        const auto *probe = &TProbeObject::staticMetaObject;
        // The input and output paths are equal here: the property sits directly on the probe
        // object and the row is shown at the top level.
        AddViewProperty("Styles",
                        "Styles",
                        tkSet,
                        "TTextStyles",
                        { ioMulti },
                        { probe },
                        mcDefault,
                        tsNone,
                        "",
                        PropertyEditClasses::TPropertySet,
                        "Styles",
                        "");
        // Without ioMulti, HasViewProperty would turn this row down. The test still reaches it
        // because Bind takes the class entry and resolves the path itself.
        AddViewProperty("Spare",
                        "Spare",
                        tkClass,
                        "TProbeLayout",
                        {},
                        { probe },
                        mcDefault,
                        tsNone,
                        "",
                        PropertyEditClasses::TPropertyString,
                        "Spare",
                        "");
        // The only row with ProbeEditClass, so what LoadedItems collects comes from binds of this
        // property.
        AddViewProperty("Position",
                        "Position",
                        tkEnumeration,
                        "TSumPosition",
                        { ioMulti },
                        { probe },
                        mcDefault,
                        tsNone,
                        "",
                        ProbeEditClass,
                        "Position",
                        "");
    }
    // Compares only the output path, which is unique among the three rows above. An unknown path
    // gives null, and Bind needs a real row.
    const TInspectorViewProperty *Row(const QString &iPath) const
    {
        for (const TInspectorViewProperty *row : OutputPaths())
            if (row->OutputPath == iPath)
                return row;
        return nullptr;
    }
};

// Each test gets a fresh fixture, with its own registry and its own copy of the workspace, so
// writes and freed objects do not carry over to the next test. Within a test they do.
class InspectorData : public ::testing::Test
{
protected:
    // A failed ASSERT in here makes googletest skip the test body, so the tests can count on a
    // loaded workspace.
    void SetUp() override
    {
        FillInspectorHooks();
        TProbeObject::Register();
        // With the variable unset the path starts at "/server", and the ASSERT on opening reports
        // it.
        QFile file(qEnvironmentVariable("MORVEX_SOURCE_DIR")
                   + "/server/demo/files/Workspace/Sales");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        ASSERT_TRUE(
            LoadWorkspaceFromText(FWorkspace.get(), QString::fromLatin1(file.readAll()), error))
            << qPrintable(error);
    }

    // A missing name and a component of another type both end as null. EXPECT records the failure
    // but goes on, so a caller that dereferences the result checks it with its own ASSERT.
    template<typename T> T *Find(const char *iName) const
    {
        auto *object = dynamic_cast<T *>(FWorkspace->FindComponent(iName));
        EXPECT_NE(object, nullptr) << iName;
        return object;
    }

    // A row of the real table, by output path, kind and type name (one editor each here).
    const TInspectorViewProperty *Row(const QString &iOutputPath, const QString &iTypeName) const
    {
        // The kind is not compared; path and type name are enough for the rows used here. With no
        // match the failure is recorded and null is returned.
        for (const TInspectorViewProperty *row : FRegistry.OutputPaths())
            if (row->OutputPath == iOutputPath && row->TypeName == iTypeName)
                return row;
        ADD_FAILURE() << qPrintable(iOutputPath);
        return nullptr;
    }

    // A row bound, for each object, to the property its class entry's path reaches.
    std::unique_ptr<TInspectorData> Bind(const TInspectorViewProperty *iRow,
                                         const QList<TPersistent *> &iObjects,
                                         bool iReadOnly = false)
    {
        // Bypasses the registry's HasViewProperty, so read-only and multi options do not matter
        // here; the read-only state is whatever the caller passes in.
        auto data = std::make_unique<TInspectorData>(nullptr, iRow, iReadOnly);
        for (TPersistent *object : iObjects) {
            // The path depends on the object's class, so the entry is fetched anew for each
            // object: one row can reach its property by different paths in different classes.
            TInspectorClass entry;
            EXPECT_TRUE(iRow->FindClass(object, entry));
            TPersistent *holder = nullptr;
            const TPropertyInfo *info = nullptr;
            // The holder is the object at the end of the path and need not be the bound object
            // itself. For a consolidation's header colour it is the layout, so later writes and
            // the IsGone check concern that object.
            EXPECT_TRUE(ResolvePropertyPath(object, entry.InputPathList, holder, info));
            // No property info means that the path ends at an object, which is then bound with an
            // empty name.
            data->AddObject(holder, info ? QString::fromLatin1(info->Name) : QString());
        }
        return data;
    }

    // Built by the public constructor with the full row table, apart from the global
    // InspectorRegistry. Members are built before SetUp runs, and this one is destroyed after the
    // workspace declared below it.
    TInspectorView FRegistry;
    TOwned<TWorkspace> FWorkspace { new TWorkspace };
};

// The cases run in order on the same objects, and a case without Prepare starts from what the one
// before left. "haNowhere" expects "haCenter" because the previous case wrote it, so moving or
// removing a case can break its neighbours.
TEST_F(InspectorData, ReadsTheCommonValueAndWritesIntoEveryObject)
{
    auto *sales = Find<TConsolidateRecords>("SalesByRegion");
    auto *region = Find<TItemsFilter>("Region");
    ASSERT_TRUE(sales && region);
    // The cases take fields 0 and 1, so a demo file with another number of fields stops the test
    // here instead of reading past the end.
    ASSERT_EQ(sales->Fields()->Count(), 2);
    TFieldItem *first = sales->Fields()->Items(0);
    TFieldItem *second = sales->Fields()->Items(1);
    // Made without an owner, so it stands outside the workspace. It can take the name "Period"
    // while Region, inside the workspace, refuses it.
    TOwned<TItemsFilter> loose(new TItemsFilter(nullptr));
    QString error;
    ASSERT_TRUE(loose->SetName("Loose", error));

    const struct
    {
        const char *Name;
        const char *OutputPath;
        const char *TypeName;
        QList<TPersistent *> Objects;
        std::function<void()> Prepare;
        // The optional is needed because an empty QVariant is itself a value under test: nullopt
        // skips SetValue, while VarEmpty() calls it and expects no change.
        std::optional<QVariant> Write; // none: no write
        bool ReadOnly;
        QVariant Expected; // the value after the write
        std::function<void()> Check;
    } cases[] = {
        { "different values give Empty",
          "Layout/Decimal Places",
          "Integer",
          { first, second },
          [&] {
              // The fields hold 1 and 4, so there is no common value and the row reads as an empty
              // QVariant.
              first->SetDecimalPlaces(1);
              second->SetDecimalPlaces(4);
          },
          std::nullopt,
          false,
          QVariant(),
          nullptr },
        { "a write sets both",
          "Layout/Decimal Places",
          "Integer",
          { first, second },
          [&] {
              // Starts from 1 and 4 so that 3 is new to both fields. The check packs both results
              // into one number: 3 * 10 + 3 = 33, while a missed second field would give 34.
              first->SetDecimalPlaces(1);
              second->SetDecimalPlaces(4);
          },
          3,
          false,
          3,
          [&] { EXPECT_EQ(first->DecimalPlaces() * 10 + second->DecimalPlaces(), 33); } },
        { "Empty writes nothing",
          "Layout/Decimal Places",
          "Integer",
          { first, second },
          [&] { first->SetDecimalPlaces(2), second->SetDecimalPlaces(2); },
          VarEmpty(),
          false,
          2,
          nullptr },
        { "Null writes nothing",
          "Layout/Decimal Places",
          "Integer",
          { first, second },
          [&] { first->SetDecimalPlaces(2), second->SetDecimalPlaces(2); },
          VarNull(),
          false,
          2,
          nullptr },
        { "a read-only row writes nothing",
          "Layout/Decimal Places",
          "Integer",
          { first, second },
          [&] { first->SetDecimalPlaces(2), second->SetDecimalPlaces(2); },
          5,
          true,
          2,
          nullptr },
        { "True writes 1 into both Booleans",
          "Layout/Visible",
          "Boolean",
          { first, second },
          [&] {
              // Starts with one false and one true, so the write has to change the first and keep
              // the second. Both are left true, which gives the next case something to turn off.
              first->SetVisible(false);
              second->SetVisible(true);
          },
          QVariant(true),
          false,
          "True",
          [&] { EXPECT_TRUE(first->Visible() && second->Visible()); } },
        { "the text False writes 0",
          "Layout/Visible",
          "Boolean",
          { first, second },
          nullptr,
          "False",
          false,
          "False",
          [&] { EXPECT_FALSE(first->Visible() || second->Visible()); } },
        { "any other text writes 0",
          "Layout/Visible",
          "Boolean",
          { first, second },
          [&] { first->SetVisible(true), second->SetVisible(true); },
          "yes",
          false,
          "False",
          nullptr },
        { "an enumeration by identifier",
          "Layout/Horizontal Alignment",
          "THorizontalAlignment",
          { first, second },
          nullptr,
          "haCenter",
          false,
          "haCenter",
          nullptr },
        { "an unknown identifier leaves the value",
          "Layout/Horizontal Alignment",
          "THorizontalAlignment",
          { first, second },
          nullptr,
          "haNowhere",
          false,
          "haCenter",
          nullptr },
        { "a refusing setter lets the next object be written",
          "Manager/Name",
          "TComponentName",
          { region, loose.get() },
          nullptr,
          "Period",
          false,
          QVariant(),
          [&] {
              // The two names now differ, which is why this case expects an empty common value
              // although one of the writes succeeded.
              EXPECT_EQ(region->Name(), "Region");
              EXPECT_EQ(loose->Name(), "Period");
          } },
        { "an invalid name keeps the old one",
          "Manager/Name",
          "TComponentName",
          { region },
          nullptr,
          "1st",
          false,
          "Region",
          nullptr },
        { "a valid name is taken",
          "Manager/Name",
          "TComponentName",
          { region },
          nullptr,
          "Area",
          false,
          "Area",
          [&] { EXPECT_EQ(FWorkspace->FindComponent("Area"), region); } },
        { "a colour",
          "Manager/Color",
          "TMainColor",
          { region, sales },
          nullptr,
          "mcTeal",
          false,
          "mcTeal",
          [&] { EXPECT_EQ(sales->Color(), mcTeal); } },
        { "Query/Fields reads its count",
          "Query/Fields",
          "TFieldCollection",
          { sales },
          nullptr,
          std::nullopt,
          false,
          "2",
          nullptr },
        { "a class row is never written",
          "Query/Fields",
          "TFieldCollection",
          { sales },
          nullptr,
          "5",
          false,
          "2",
          nullptr },
        { "the visual script its line count",
          "Query/Visual Script",
          "TStrings",
          { sales },
          [&] {
              // Three lines give the text "3": a string list is read as its count and not as its
              // content.
              sales->SetVisualScript({ "a", "b", "c" });
          },
          std::nullopt,
          false,
          "3",
          nullptr },
        { "the command's lines",
          "Query Command/Input",
          "TStrings",
          { sales },
          nullptr,
          std::nullopt,
          false,
          "0",
          nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty std::function tests false, so nullptr in the table means no preparation.
        if (c.Prepare)
            c.Prepare();
        // Bound after Prepare and anew for each case, so no row data is carried over; only the
        // objects keep their state.
        auto data = Bind(Row(c.OutputPath, c.TypeName), c.Objects, c.ReadOnly);
        // Being fatal, a wrong count ends the whole test and not just this case.
        ASSERT_EQ(data->ObjectCount(), c.Objects.size());
        if (c.Write)
            data->SetValue(*c.Write);
        // Read back through the same row data that did the writing, so it has to show the objects'
        // present state and not the value passed in. For the invalid name "1st" that is still
        // "Region".
        EXPECT_EQ(data->Value(), c.Expected);
        if (c.Check)
            c.Check();
    }
}

// Checks both the raw value and the text made from it. The collections give a bare count, 2, and
// the parentheses in "(2)" come from the row's format.
TEST_F(InspectorData, DecidedRowsReadThePublishedProperty)
{
    const struct
    {
        const char *Object;
        const char *OutputPath;
        const char *TypeName;
        QVariant Expected;
        const char *Shown; // through the row's format
    } cases[] = {
        { "ProductTree", "Query/Dimension Tree", "string", "Product=Groups", "Product=Groups" },
        { "SalesTotals", "Query/Totals", "Integer", 2, "(2)" },
        { "RegionFormula",
          "Query/Dimension Formula",
          "string",
          "Region=Overview",
          "Region=Overview" },
        { "SalesByRegion", "Query/Fields", "TFieldCollection", "2", "(2)" },
        { "SalesFilter", "Query/Filters", "Integer", 2, "(2)" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.OutputPath);
        const TInspectorViewProperty *row = Row(c.OutputPath, c.TypeName);
        ASSERT_NE(row, nullptr);
        // The cases name controls of different classes, so they are looked up by the common type;
        // FindClass still works from the object's actual class.
        auto data = Bind(row, { Find<TWorkspaceControl>(c.Object) });
        EXPECT_EQ(data->Value(), c.Expected);
        const QString text = data->Value().toString();
        // A row without a format shows its value as it is; otherwise the value is the format's
        // single argument.
        EXPECT_EQ(row->Format.isEmpty() ? text : FormatText(row->Format, { text }), c.Shown);
    }
}

TEST_F(InspectorData, ATableWriteDisconnectsThroughTheSetter)
{
    auto *sales = Find<TConsolidateRecords>("SalesByRegion");
    TOwned<TNoticeProbe> probe(new TNoticeProbe);
    // Declared after the probe, so it is destroyed first and the probe is still alive when the
    // guard ends.
    TReceiverGuard guard({ probe.get() });
    auto data = Bind(Row("Query/Table", "string"), { sales });
    data->SetValue("Plan");
    EXPECT_EQ(sales->Table(), "Plan");
    // filter keeps the notices containing the text, so other notices do no harm. None would mean
    // the write went past the setter, and two that it disconnected twice. On failure the full list
    // is printed.
    EXPECT_EQ(probe->Notices.filter("nkDisconnect").size(), 1)
        << qPrintable(probe->Notices.join('\n'));
}

TEST_F(InspectorData, ProbeRowsSetsEmptyObjectsAndEditors)
{
    // Declared before the row data made below, so the rows they point to outlive them.
    TProbeRegistry registry;
    TOwned<TProbeObject> a(new TProbeObject(nullptr));
    TOwned<TProbeObject> b(new TProbeObject(nullptr));
    QString error;
    // The names matter later: the probe editor writes them into its log.
    ASSERT_TRUE(a->SetName("A", error) && b->SetName("B", error));

    // A set reads and writes its mask.
    a->SetStyles(0b0101);
    // 0b0101 is 5 and is read as a 64-bit integer. The write of 0b1010 replaces the mask and does
    // not add to it: merged, the two would give 15 and not 10.
    auto styles = Bind(registry.Row("Styles"), { a.get() });
    EXPECT_EQ(styles->Value(), QVariant(qint64(0b0101)));
    styles->SetValue(qint64(0b1010));
    EXPECT_EQ(a->Styles(), 0b1010u);
    // The mask is also accepted as decimal text: "6" gives 0b0110.
    styles->SetValue(QString("6"));
    EXPECT_EQ(a->Styles(), 6u);

    // An empty object property reads "(Details)", in the active language.
    auto spare = Bind(registry.Row("Spare"), { a.get() });
    EXPECT_EQ(spare->Value(), "(Details)");
    {
        // The translation holds only inside this block; after it the plain English text is
        // expected again from the same row data, so the text is made on each read and not stored
        // at bind time.
        TLocalizer localizer;
        ASSERT_TRUE(localizer.LoadResource());
        localizer.SetLanguageIndex(0);
        EXPECT_EQ(spare->Value(), "(" + TranslateText("Details") + ")");
        // Proves that this language really translates the word. Otherwise the comparison above
        // would pass with an untranslated text as well.
        EXPECT_NE(TranslateText("Details"), "Details");
    }
    // Once the object exists the text stays the same, so it says nothing about whether the
    // property is filled.
    a->MakeSpare();
    EXPECT_EQ(spare->Value(), "(Details)");

    // The editor loads the choices of every bind.
    LoadedItems().clear();
    // Bind adds a and then b, and the log has to show one call for each, in that order.
    auto position = Bind(registry.Row("Position"), { a.get(), b.get() });
    EXPECT_EQ(LoadedItems(), QStringList({ "A.Position", "B.Position" }));
    // Binding the same property of the same object again loads the choices again: two entries
    // become three.
    position->AddObject(a.get(), "Position");
    EXPECT_EQ(LoadedItems().size(), 3);
    EXPECT_EQ(position->Value(), "spTop");
    EXPECT_EQ(position->Id().size(), 38);
    EXPECT_NE(position->Id(), spare->Id());
}

// The fault: the fields editor frees fields that rows are bound to. A freed holder reads Empty
// and is skipped by a write; the others are still written.
TEST_F(InspectorData, AFreedHolderIsNeverTouched)
{
    auto *sales = Find<TConsolidateRecords>("SalesByRegion");
    auto *plan = Find<TConsolidateRecords>("PlanRecords");
    ASSERT_TRUE(sales && plan);
    // Two live holders at first, so that one can go while the other has to keep working.
    auto data = Bind(Row("Layout/Decimal Places", "Integer"),
                     { sales->Fields()->Items(0), sales->Fields()->Items(1) });
    // Frees the first field and moves the second down to index 0. The row data does not shift: its
    // entry 0 is the freed field and entry 1 the remaining one.
    sales->Fields()->Delete(0);
    EXPECT_TRUE(data->Objects().at(0).Objects.IsGone());
    EXPECT_FALSE(data->Objects().at(1).Objects.IsGone());
    // One gone holder is enough to make the common value empty, even though the other field still
    // has a value.
    EXPECT_EQ(data->Value(), QVariant());
    data->SetValue(7);
    // Items(0) is now the field that was bound second, so 7 here shows that the write passed over
    // the gone entry and went on.
    EXPECT_EQ(sales->Fields()->Items(0)->DecimalPlaces(), 7);

    // A consolidation freed: its layout and its fields are gone with it.
    auto layout = Bind(Row("Layout/Header/Fill Color", "TColor"), { plan, sales });
    auto fields = Bind(Row("Layout/Decimal Places", "Integer"), { plan->Fields()->Items(0) });
    // The layout and the fields are not freed by name here; they go with their consolidation, and
    // rows bound to them have to notice that too. The plan pointer must not be used from here on.
    TComponent::Free(plan);
    EXPECT_TRUE(layout->Objects().at(0).Objects.IsGone());
    EXPECT_TRUE(fields->Objects().at(0).Objects.IsGone());
    EXPECT_EQ(fields->Value(), QVariant());
    // The only holder is gone, so this write has no target and just has to return.
    fields->SetValue(3);
    layout->SetValue(255);
    EXPECT_EQ(sales->Layout()->HeaderFillColor(), 255);
    // Still empty after the write, although the remaining layout now holds 255: the gone entry
    // stays in the list and keeps counting.
    EXPECT_EQ(layout->Value(), QVariant());
}

// The registry is made at step 9 of the start and freed in its place at the end; without the
// entries the global stays null.
TEST(InspectorGlobals, TheStartMakesTheRegistry)
{
    // Declared first, so the sandbox is still there while the globals are made and freed.
    TTestSandbox sandbox;
    ASSERT_TRUE(sandbox.IsValid());
    // Has to come before InitializeGlobals, which makes the registry from these entries.
    FillInspectorHooks();
    InitializeGlobals();
    ASSERT_NE(InspectorRegistry, nullptr);
    // Counts distinct output keys, not registrations: rows alike in path, kind, type and editor
    // class share one key. Adding or removing a key in the row table means changing this number.
    EXPECT_EQ(InspectorRegistry->OutputPaths().size(), 89);
    FinalizeGlobals();
    // The pointer has to be reset as well as the object freed, so that later code in the same
    // process finds null and not a dangling address.
    EXPECT_EQ(InspectorRegistry, nullptr);
}

} // namespace
