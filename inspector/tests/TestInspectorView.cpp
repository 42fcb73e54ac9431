// The inspector's row registry: the row table against the workspace classes' published
// properties, the registration rules, the class entries and the path routines.

#include "inspector/InspectorHooks.h"
#include "inspector/InspectorView.h"
#include "inspector/PropertyEdit.h"

#include "core/logic/UtilTranslate.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <QMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A descendant of a registered class, with a class of its own.
class TItemsChild : public TItems
{
    Q_GADGET

public:
    using TItems::TItems;
    // Reports the child's own class. The lookup by exact class in the row table test depends on
    // it, because an object is matched by the class it reports and not by its bases.
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
};

// Classes whose names differ in letter case only where the order is decided.
class TgammaProbe : public TPersistent
{
    Q_GADGET
};
class TalphaProbe : public TPersistent
{
    Q_GADGET
};
class TBetaProbe : public TPersistent
{
    Q_GADGET
};
// Left out of the registration in the sorting test. It stands for an absent class whose name falls
// between two registered ones, TBetaProbe and TgammaProbe.
class TDeltaProbe : public TPersistent
{
    Q_GADGET
};

namespace {

// A registry without the row table, for the registration rules.
class TTestRegistry : public TInspectorView
{
public:
    // Takes the TEmpty constructor of the base, so a test sees just the rows it adds itself and
    // can count entries exactly.
    TTestRegistry()
        : TInspectorView(TEmpty())
    {
    }
    using TInspectorView::AddViewProperty;

    // Registers one row with fixed colour, style and editor, then looks it up again by its output
    // key. The last part of that key must name the same editor as the one passed to
    // AddViewProperty. When the output key was registered before, the caller gets the earlier row
    // back, which is how the tests see that registrations merge.
    TInspectorViewProperty *Add(const QString &iInputPath,
                                const QString &iOutputPath,
                                TTypeKind iKind,
                                const QString &iTypeName,
                                TInspectorOptions iOptions,
                                std::initializer_list<const QMetaObject *> iClasses,
                                const QString &iDescription = QStringLiteral("Description"))
    {
        AddViewProperty(iInputPath,
                        iOutputPath,
                        iKind,
                        iTypeName,
                        iOptions,
                        iClasses,
                        mcDefault,
                        tsNone,
                        QString(),
                        PropertyEditClasses::TPropertyString,
                        iDescription,
                        QString());
        return OutputPaths().value(OutputKey(iOutputPath, iKind, iTypeName, "TPropertyString"));
    }
};

// The ten inspected classes, each made fresh in a workspace (a field in a consolidation).
struct TClassMaker
{
    // Compared by address with the ClassType of a row's class entry, so it has to be the class's
    // own staticMetaObject.
    const QMetaObject *Class;
    std::function<TPersistent *(TWorkspace *)> Make;
};

// Works for a class that can be constructed from a workspace pointer alone and converts to
// TPersistent. A class made in another way, such as TFieldItem, needs its own lambda in the list.
template<typename T> TClassMaker Maker()
{
    return { &T::staticMetaObject,
             [](TWorkspace *iWorkspace) -> TPersistent * { return new T(iWorkspace); } };
}

QList<TClassMaker> InspectedClasses()
{
    return {
        Maker<TConsolidateFormula>(),
        Maker<TConsolidateRecords>(),
        Maker<TConsolidateRecordsWithTotals>(),
        Maker<TConsolidateTree>(),
        { &TFieldItem::staticMetaObject,
          [](TWorkspace *iWorkspace) -> TPersistent * {
              // The field belongs to a further TConsolidateRecords made just for it, not to the
              // one that the Maker entry above produces.
              return (new TConsolidateRecords(iWorkspace))->Fields()->Add();
          } },
        Maker<TItemsFilter>(),
        Maker<TTreeFilter>(),
        Maker<TTableFilter>(),
        Maker<TItems>(),
        Maker<TTreeItems>(),
    };
}

// Joins the names in the order in which the row stores them, so comparing the text checks both
// which classes are registered and how they are sorted.
QString ClassNames(const TInspectorViewProperty *iRow)
{
    QStringList names;
    for (const TInspectorClass &entry : iRow->InspectorClasses)
        names.append(QString::fromLatin1(entry.ClassType->className()));
    return names.join(u' ');
}

class InspectorView : public ::testing::Test
{
protected:
    // Runs before each test of this fixture, but after the members below are constructed, so the
    // registry is already filled when the hooks are set. The InspectorPaths tests use no fixture
    // and do not call this.
    void SetUp() override { FillInspectorHooks(); }

    TInspectorView FRegistry;
    // Declared after the registry and therefore destroyed before it.
    TOwned<TWorkspace> FWorkspace { new TWorkspace };
};

// Every registration reaches, on a fresh object of each of its classes, a property of the
// registered kind and type name; and the walk over the published properties of each class ends.
TEST_F(InspectorView, EveryRegistrationResolvesOnAFreshObject)
{
    // One object for each class, keyed by meta-object. The same objects serve the registration
    // check and the walk below.
    QMap<const QMetaObject *, TPersistent *> objects;
    for (const TClassMaker &maker : InspectedClasses())
        objects.insert(maker.Class, maker.Make(FWorkspace.get()));

    int entries = 0;
    for (const TInspectorViewProperty *row : FRegistry.OutputPaths()) {
        for (const TInspectorClass &entry : row->InspectorClasses) {
            SCOPED_TRACE((row->OutputPath + u' ' + entry.ClassType->className()).toStdString());
            ++entries;
            // A class missing from InspectedClasses gives null here and the next line ends the
            // test. Registering rows for a new class therefore also needs an entry in that list.
            TPersistent *object = objects.value(entry.ClassType);
            ASSERT_NE(object, nullptr);
            TPersistent *holder = nullptr;
            const TPropertyInfo *info = nullptr;
            // Follows the entry's input path from the object to the last property. Holder receives
            // the object that owns this property and info its description, which must agree with
            // the kind and type name the row was registered with.
            ASSERT_TRUE(ResolvePropertyPath(object, entry.InputPathList, holder, info));
            EXPECT_EQ(TypeKindOf(info->Kind), row->TypeKind);
            EXPECT_EQ(QString::fromLatin1(info->TypeName), row->TypeName);
            TInspectorViewProperty *found = nullptr;
            // The way back: class, kind, type name and input path must lead to this very row. An
            // input key already taken by an earlier row would return that one and fail the
            // comparison below.
            EXPECT_TRUE(FRegistry.FindInputViewProperty(
                object, row->TypeKind, row->TypeName, entry.InputPath, found));
            EXPECT_EQ(found, row);
        }
    }
    // The 112 calls name 255 pairs of class and row, each its own input key.
    EXPECT_EQ(entries, 255);
    // As many input keys as class entries means that no two entries share a key. A changed
    // registration that alters the number of pairs has to change both figures.
    EXPECT_EQ(FRegistry.InputPaths().size(), 255);

    // The walk enters every object-valued property that holds an object; it ends.
    std::function<int(const TPersistent *, int)> walk
        = [&](const TPersistent *iObject, int iDepth) {
              // This check does not stop the walk by itself; the same bound in the condition below
              // does. Objects that refer to each other in a circle would be followed down to depth
              // 5, fail here once reached, and go no deeper.
              EXPECT_LT(iDepth, 5);
              int count = 0;
              for (const TPropertyInfo *info : ListPublishedProperties(iObject)) {
                  ++count;
                  // A property of class kind may hold no object, so the pointer is tested before
                  // the walk descends. Properties of an inner object are added to the count of the
                  // outer one.
                  if (iDepth < 5 && TypeKindOf(info->Kind) == tkClass)
                      if (const TPersistent *inner = PropertyObjectValue(iObject, *info))
                          count += walk(inner, iDepth + 1);
              }
              return count;
          };
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        SCOPED_TRACE(it.key()->className());
        // Zero would mean that the class publishes no properties, in which case the walk would
        // have proved nothing.
        EXPECT_GT(walk(it.value(), 0), 0);
    }
    // A filter's Items is a list of lines, nothing to walk.
    TPersistent *filter = objects.value(&TItemsFilter::staticMetaObject);
    const TPropertyInfo *items = FindPublishedProperty(filter, u"Items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(TypeKindOf(items->Kind), tkClass);
    // The kind alone does not promise an object to walk: Items is of class kind and still yields
    // null here. Code that descends into properties must allow for this.
    EXPECT_EQ(PropertyObjectValue(filter, *items), nullptr);
    EXPECT_EQ(
        PublishedProperties(PropertyObjectValue(
            objects.value(&TConsolidateTree::staticMetaObject),
            *FindPublishedProperty(objects.value(&TConsolidateTree::staticMetaObject), u"Fields"))),
        nullptr);
}

TEST_F(InspectorView, TheRowTableMakesItsViewRowsWithTheirStandingAttributes)
{
    // Fewer rows than the 255 class entries, because classes registered under the same output key
    // share one row.
    EXPECT_EQ(FRegistry.OutputPaths().size(), 89);

    // A sample of rows, chosen so that near neighbours are told apart. "Layout/Format" appears
    // three times with different kinds, type names or editors, and "Query/Dimension Tree" and
    // "Query/DimensionTree" differ by one space, yet each is a row with its own description and
    // classes.
    const struct
    {
        // Output path, kind text, type name and editor, joined by '#'. All four take part in the
        // key, so a change to one of them makes a different row.
        const char *Key;
        const char *Description;
        const char *Format;
        // A label and a relative path joined by '=', or empty for a row without a link.
        const char *Link;
        TTextStyle Style;
        // Separated by spaces, in the sorted order that ClassNames returns, not in the order of
        // registration.
        const char *Classes;
    } rows[] = {
        { "Query/Dimension Tree#UString#string#TPropertyDimensionTree",
          "Query_DimensionTree",
          "",
          "",
          tsNone,
          "TConsolidateTree TTreeFilter" },
        { "Query/Table#UString#string#TPropertyTable",
          "Query_Table",
          "",
          "",
          tsNone,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals TConsolidateTree "
          "TTableFilter" },
        { "Query/Subtable#UString#string#TPropertySubtable",
          "Query_Subtable",
          "",
          "",
          tsNone,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals TConsolidateTree "
          "TTableFilter" },
        { "Query/Subtree#UString#string#TPropertySubtree",
          "Query_Subtree",
          "",
          "",
          tsNone,
          "TConsolidateTree TTreeItems" },
        { "Query/Dimension#UString#string#TPropertyDimension",
          "Filter_Dimension",
          "",
          "",
          tsNone,
          "TItems TItemsFilter" },
        { "Manager/Name#UString#TComponentName#TPropertyName",
          "Name",
          "",
          "",
          tsItalic,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals TConsolidateTree "
          "TItems TItemsFilter TTableFilter TTreeFilter TTreeItems" },
        { "Manager/Color#Enumeration#TMainColor#TPropertyMainColor",
          "Manager_Color",
          "",
          "",
          tsNone,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals TConsolidateTree "
          "TItems TItemsFilter TTableFilter TTreeFilter TTreeItems" },
        { "Query/Fields#Class#TFieldCollection#TPropertyFields",
          "Query_Fields",
          "(%s)",
          "Fields=../../fields/index.md",
          tsNone,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals "
          "TConsolidateTree" },
        { "Layout/Format#UString#string#TPropertyFormulaTreeFormat",
          "Layout_DimensionFormat",
          "",
          "",
          tsNone,
          "TConsolidateFormula TConsolidateTree" },
        { "Layout/Format#UString#string#TPropertyFormat",
          "Layout_Format",
          "",
          "",
          tsNone,
          "TFieldItem" },
        { "Layout/Format#Enumeration#TFilterFormat#TPropertyFilterFormat",
          "Filter_Format",
          "",
          "",
          tsNone,
          "TItemsFilter TTreeFilter" },
        { "Query/Filters#Class#TFilterCollection#TPropertyFilters",
          "Query_Filters",
          "(%s)",
          "",
          tsNone,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals "
          "TConsolidateTree" },
        { "Query/Filters#Integer#Integer#TPropertyTableFilters",
          "Filter_Filters",
          "(%s)",
          "",
          tsNone,
          "TTableFilter" },
        { "Query/DimensionTree#UString#string#TPropertyDimensionTree",
          "Items_DimensionTree",
          "",
          "",
          tsNone,
          "TTreeItems" },
        { "Conditional Formatting/Fill Color/Color#Integer#TColor#TPropertyColor",
          "ConditionalFormatting_FillColor",
          "",
          "",
          tsNone,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals TConsolidateTree "
          "TFieldItem" },
        { "Query/Date Calc#Enumeration#TFieldDateCalc#TPropertyFieldDateCalc",
          "Query_DateCalc",
          "",
          "Field Date Calc=../date-calc/index.md",
          tsNone,
          "TFieldItem" },
        { "Query Command/Input#Class#TStrings#TPropertyStrings",
          "Command_Input",
          "(%s)",
          "",
          tsNone,
          "TConsolidateFormula TConsolidateRecords TConsolidateRecordsWithTotals "
          "TConsolidateTree" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.Key);
        // An unknown key gives null instead of an error, hence the assertion before the row is
        // used.
        const TInspectorViewProperty *row = FRegistry.OutputPaths().value(r.Key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->DescriptionName, r.Description);
        EXPECT_EQ(row->Format, r.Format);
        EXPECT_EQ(row->DocumentationLink, r.Link);
        EXPECT_EQ(row->TextStyle, r.Style);
        EXPECT_EQ(row->Color, mcDefault);
        EXPECT_EQ(ClassNames(row), r.Classes);
        EXPECT_EQ(row->InspectorClassCount(), int(row->InspectorClasses.size()));
    }

    // The command's rows are read-only and single; Name is single, Color multi.
    const TInspectorViewProperty *input
        = FRegistry.OutputPaths().value("Query Command/Input#Class#TStrings#TPropertyStrings");
    ASSERT_NE(input, nullptr);
    // The entries are sorted by class name, so the first one is that of TConsolidateFormula.
    EXPECT_TRUE(input->InspectorClasses.first().ReadOnly);
    EXPECT_FALSE(input->InspectorClasses.first().Multi);
    // The input path is where the value lives in the object, the output path where the row is
    // shown. Here "Command/Input" on the object appears as "Query Command/Input".
    EXPECT_EQ(input->InspectorClasses.first().InputPathList, TStringArray({ "Command", "Input" }));

    // The registered class itself: a descendant finds nothing.
    TItems *items = new TItems(FWorkspace.get());
    TItemsChild *child = new TItemsChild(FWorkspace.get());
    TInspectorViewProperty *found = nullptr;
    EXPECT_TRUE(FRegistry.FindInputViewProperty(items, tkUString, "string", "Dimension", found));
    EXPECT_FALSE(FRegistry.FindInputViewProperty(child, tkUString, "string", "Dimension", found));
    // The successful call before had set found to a row, so null here shows that a failed lookup
    // clears the result.
    EXPECT_EQ(found, nullptr);
    // Proves that the child failed the lookup although it is a real descendant of TItems:
    // inheritance does not count.
    EXPECT_TRUE(child->InheritsFrom(&TItems::staticMetaObject));
    // Keys compare with case.
    EXPECT_FALSE(FRegistry.FindInputViewProperty(items, tkUString, "String", "Dimension", found));
    EXPECT_FALSE(FRegistry.FindInputViewProperty(items, tkUString, "string", "dimension", found));
    EXPECT_TRUE(
        FRegistry.InputPaths().contains("TConsolidateTree#Layout/Indent#Enumeration#Boolean"));
}

TEST_F(InspectorView, TheFirstRegistrationWins)
{
    TTestRegistry registry;
    const auto *items = &TItems::staticMetaObject;
    const auto *tree = &TTreeItems::staticMetaObject;

    // Attributes of a repeated output key stay; its classes are added.
    TInspectorViewProperty *first = registry.Add(
        "Dimension", "Query/Thing", tkUString, "string", { ioMulti }, { items }, "First");
    // Same output path, kind, type name and editor as the first call, but another input path,
    // class, option set and description. That gives the same output key, so no second row is made.
    TInspectorViewProperty *second
        = registry.Add("Subtree", "Query/Thing", tkUString, "string", {}, { tree }, "Second");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->DescriptionName, "First");
    EXPECT_EQ(ClassNames(first), "TItems TTreeItems");

    // A repeated class keeps its first path and options.
    registry.Add("MaxRecords", "Query/Thing", tkUString, "string", { ioReadOnly }, { items });
    // Receives the entry found for the object's class. It must still show "Dimension" and ioMulti
    // from the first call, not "MaxRecords" and ioReadOnly from the third.
    TInspectorClass entry;
    TOwned<TItems> object(new TItems(nullptr));
    ASSERT_TRUE(first->FindClass(object.get(), entry));
    EXPECT_EQ(entry.InputPath, "Dimension");
    EXPECT_TRUE(entry.Multi);
    EXPECT_FALSE(entry.ReadOnly);
    // Three calls, but two entries: the third call named TItems again and added nothing.
    EXPECT_EQ(first->InspectorClassCount(), 2);

    // An input key present stays with its first row.
    TInspectorViewProperty *other
        = registry.Add("Dimension", "Query/Other", tkUString, "string", {}, { items });
    ASSERT_NE(other, first);
    // The row "Query/Other" exists and has its entry for TItems, but the input key keeps pointing
    // to the first row. A lookup by input path therefore never arrives at the second one.
    EXPECT_EQ(registry.InputPaths().value("TItems#Dimension#UString#string"), first);
    EXPECT_EQ(other->InspectorClassCount(), 1);
}

TEST_F(InspectorView, ClassEntriesAreSortedWithoutRegardToCase)
{
    TTestRegistry registry;
    // Registered in the order gamma, alpha, Beta. A comparison with case would put TBetaProbe
    // first, since capital letters sort before small ones; without case it comes between the other
    // two.
    TInspectorViewProperty *row = registry.Add("P",
                                               "Row",
                                               tkInteger,
                                               "Integer",
                                               { ioMulti },
                                               { &TgammaProbe::staticMetaObject,
                                                 &TalphaProbe::staticMetaObject,
                                                 &TBetaProbe::staticMetaObject });
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ClassNames(row), "TalphaProbe TBetaProbe TgammaProbe");

    const struct
    {
        const QMetaObject *Class;
        bool Found;
        // The position of the entry or, when the class is absent, the place where it would be
        // inserted. TDeltaProbe belongs before TgammaProbe and gives 2; TItems and TPersistent
        // sort after all three entries and give 3.
        int Index;
    } cases[] = {
        { &TalphaProbe::staticMetaObject, true, 0 }, { &TBetaProbe::staticMetaObject, true, 1 },
        { &TgammaProbe::staticMetaObject, true, 2 }, { &TDeltaProbe::staticMetaObject, false, 2 },
        { &TItems::staticMetaObject, false, 3 },     { &TPersistent::staticMetaObject, false, 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Class->className());
        // Starts at a value no case expects, so the check below also shows that FindClass sets the
        // index when it finds nothing.
        int index = -1;
        EXPECT_EQ(row->FindClass(c.Class, index), c.Found);
        EXPECT_EQ(index, c.Index);
    }
}

TEST_F(InspectorView, HasViewPropertyFollowsTheObjectsOwnEntryAndPath)
{
    TProbeObject *probe = new TProbeObject(FWorkspace.get());
    const auto *probeClass = &TProbeObject::staticMetaObject;
    const struct
    {
        const char *Name;
        const char *Path;
        TTypeKind Kind;
        const char *TypeName;
        TInspectorOptions Options;
        const QMetaObject *Class;
        // True needs an entry for the object's class that is multi and not read-only, an existing
        // object at each step of the path, and a last property whose kind and type name match
        // exactly.
        bool Result;
        const char *Holder; // "object", "layout" or "none"
        const char *PropertyName;
    } cases[] = {
        // clang-format off
        { "a sub-object's property", "Layout/Level", tkInteger, "Integer", { ioMulti }, probeClass, true, "layout", "Level" },
        { "a colour", "Shade", tkInteger, "TColor", { ioMulti }, probeClass, true, "object", "Shade" },
        { "no entry", "Count", tkInteger, "Integer", { ioMulti }, &TItems::staticMetaObject, false, "", "" },
        { "no ioMulti", "Count", tkInteger, "Integer", {}, probeClass, false, "", "" },
        { "ioReadOnly", "Count", tkInteger, "Integer", { ioMulti, ioReadOnly }, probeClass, false, "", "" },
        { "an empty intermediate object", "Spare/Level", tkInteger, "Integer", { ioMulti }, probeClass, false, "", "" },
        { "a missing property", "Layout/Width", tkInteger, "Integer", { ioMulti }, probeClass, false, "", "" },
        { "another kind", "Count", tkUString, "Integer", { ioMulti }, probeClass, false, "", "" },
        { "a type name differing in case", "Count", tkInteger, "integer", { ioMulti }, probeClass, false, "", "" },
        { "an empty path", "", tkInteger, "Integer", { ioMulti }, probeClass, true, "object", "" },
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new registry for each case, because the cases share the output path "Row".
        // "Layout/Level" and "Count", both Integer, would otherwise fall on one output key, and
        // the first registration would win.
        TTestRegistry registry;
        TInspectorViewProperty *row
            = registry.Add(c.Path, "Row", c.Kind, c.TypeName, c.Options, { c.Class });
        ASSERT_NE(row, nullptr);
        TPersistent *holder = nullptr;
        QString name;
        EXPECT_EQ(row->HasViewProperty(probe, holder, name), c.Result);
        // Holder and name are checked just for the cases that succeed.
        if (!c.Result)
            continue;
        // For "Layout/Level" the holder is the Layout object and the name is "Level" alone. With
        // an empty path there is nothing to follow, so the holder is the probe itself and the name
        // stays empty.
        EXPECT_EQ(holder,
                  QByteArray(c.Holder) == "layout" ? static_cast<TPersistent *>(probe->Layout())
                                                   : probe);
        EXPECT_EQ(name, c.PropertyName);
    }

    // The empty sub-object, once made, is walked into.
    TTestRegistry registry;
    TInspectorViewProperty *row
        = registry.Add("Spare/Level", "Row", tkInteger, "Integer", { ioMulti }, { probeClass });
    // Called after the row was registered. The path is thus followed anew on each call of
    // HasViewProperty and not fixed at registration; the same path gave false in the table above.
    probe->MakeSpare();
    TPersistent *holder = nullptr;
    QString name;
    EXPECT_TRUE(row->HasViewProperty(probe, holder, name));
    EXPECT_EQ(holder, probe->Spare());
    EXPECT_EQ(name, "Level");
}

TEST(InspectorPaths, SplitPathAndKindTexts)
{
    const struct
    {
        const char *Path;
        // A slash ends a piece, so a trailing one adds nothing: "a/" gives one piece. Leading and
        // doubled slashes do leave empty pieces, "/" gives a single empty piece, and an empty path
        // gives none.
        TStringArray Pieces;
    } paths[] = {
        { "Conditional Formatting/Fill Color/Color",
          { "Conditional Formatting", "Fill Color", "Color" } },
        { "", {} },
        { "a", { "a" } },
        { "a/", { "a" } },
        { "/a", { "", "a" } },
        { "a//b", { "a", "", "b" } },
        { "/", { "" } },
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.Path);
        EXPECT_EQ(SplitPath(p.Path), p.Pieces);
        TStringArray pieces;
        TStringArray translated;
        // Both lists must have the same length, empty pieces included, so that a piece and its
        // translation can be paired by index.
        SplitPathBoth(p.Path, pieces, translated);
        EXPECT_EQ(pieces, p.Pieces);
        EXPECT_EQ(translated.size(), pieces.size());
    }

    const struct
    {
        TTypeKind Kind;
        const char *Text;
    } kinds[] = {
        { tkUnknown, "Unknown" },     { tkInteger, "Integer" }, { tkEnumeration, "Enumeration" },
        { tkFloat, "Float" },         { tkSet, "Set" },         { tkClass, "Class" },
        { tkMethod, "Method" },       { tkInt64, "Int64" },     { tkUString, "UString" },
        { tkProcedure, "Procedure" }, { tkMRecord, "" },
    };
    for (const auto &k : kinds)
        EXPECT_EQ(TypeKindToText(k.Kind), k.Text) << int(k.Kind);
    EXPECT_EQ(
        TInspectorView::InputKey("TConsolidateTree", "Layout/Indent", tkEnumeration, "Boolean"),
        "TConsolidateTree#Layout/Indent#Enumeration#Boolean");
    EXPECT_EQ(TInspectorView::OutputKey(
                  "Layout/Format", tkUString, "string", "TPropertyFormulaTreeFormat"),
              "Layout/Format#UString#string#TPropertyFormulaTreeFormat");
    // A kind without a text leaves its place in the key empty but keeps both separators, hence the
    // two '#' in a row.
    EXPECT_EQ(TInspectorView::InputKey("T", "P", tkMRecord, "R"), "T#P##R");
}

TEST(InspectorPaths, ARegistryMadeInGermanKeepsGermanPaths)
{
    TLocalizer localizer;
    ASSERT_TRUE(localizer.LoadResource());
    // Index 0 selects German and -1 goes back to the untranslated texts. TranslatePath takes no
    // localizer and still follows the change, so the setting reaches beyond this object.
    localizer.SetLanguageIndex(0);
    EXPECT_EQ(TranslatePath("Query/Fields"), "Abfrage/Felder");
    // Must be built while German is active, since the rows translate their paths on construction.
    // Changing the language afterwards does not alter them.
    auto registry = std::make_unique<TInspectorView>();
    localizer.SetLanguageIndex(-1);
    EXPECT_EQ(TranslatePath("Query/Fields"), "Query/Fields");

    // The key is the untranslated path even though the registry was made in German, so lookups do
    // not depend on the language.
    const TInspectorViewProperty *row
        = registry->OutputPaths().value("Query/Fields#Class#TFieldCollection#TPropertyFields");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->OutputPathLanguage, "Abfrage/Felder");
    EXPECT_EQ(row->OutputPathLanguageList, TStringArray({ "Abfrage", "Felder" }));
    EXPECT_EQ(row->OutputPathList, TStringArray({ "Query", "Fields" }));
    EXPECT_EQ(row->OutputPath, "Query/Fields");
}

// Every output-path piece has its German entry; every description name and group piece an
// English and a German description that fit in one Markdown cell.
TEST(InspectorPaths, EveryPieceAndDescriptionIsTranslated)
{
    TLocalizer localizer;
    ASSERT_TRUE(localizer.LoadResource());
    const TTranslationTable &table = localizer.Table();
    TInspectorView registry;
    QStringList descriptions;
    QStringList missing;
    for (const TInspectorViewProperty *row : registry.OutputPaths()) {
        descriptions.append(row->DescriptionName);
        // Each piece needs a German "cu" entry, but just the pieces before the last are groups
        // that need a description. For "Query/Date Calc", "Query" joins the descriptions, while
        // "Date Calc" is covered by the row's own description name.
        for (qsizetype i = 0; i < row->OutputPathList.size(); ++i) {
            const QString piece = row->OutputPathList.at(i);
            if (!table.FindLanguage(0, "cu" + CleanTranslationKey(piece), nullptr))
                missing.append("German " + piece);
            if (i + 1 < row->OutputPathList.size())
                descriptions.append(piece);
        }
    }
    // Group pieces such as "Query" come up in many rows; without this each gap would be reported
    // once per row.
    descriptions.removeDuplicates();
    for (const QString &name : std::as_const(descriptions)) {
        const QString key = "wd" + CleanTranslationKey(name);
        QString english;
        QString german;
        // An entry that exists but is empty counts as missing, in English as in German.
        if (!table.FindCustom(key, &english) || english.isEmpty())
            missing.append("English description " + name);
        if (!table.FindLanguage(0, key, &german) || german.isEmpty())
            missing.append("German description " + name);
        for (const QString &text : { english, german })
            if (text.contains(u'|') || text.contains(u'\n'))
                missing.append("Markdown cell " + name);
    }
    // Gaps are collected and reported together, so one run lists everything that still needs a
    // translation.
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(u'\n'));
    // Guards against a check that passes because there was hardly anything to look at.
    EXPECT_GT(descriptions.size(), 90);
    EXPECT_TRUE(table.FindLanguage(0, "cuDetails", nullptr));
}

} // namespace

#include "TestInspectorView.moc"
