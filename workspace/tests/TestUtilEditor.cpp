// The editors' property accessors: what every getter gives for each class, which setters go
// through the object's own setter (a notice per changed property, in order) and which store
// directly, and the filter-reference routines.

#include "workspace/UtilEditor.h"

#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"
#include "workspace/tests/support/ConsolidateFixture.h"

#include "tests/support/PrintQt.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace {

// The order counts: SettersWhileLoadingStoreWithoutNotices uses objectClass >= cTree to pick the
// consolidations, so these must stay together after the filters and item lists. cOther also passes
// that comparison, but it is not in that test's list.
enum TClass {
    cItems,
    cTreeItems,
    cItemsFilter,
    cTreeFilter,
    cTableFilter,
    cTree,
    cFormula,
    cRecords,
    cTotals,
    cOther
};

// Records every notice as "<info> <state>", the state being what Read gives for the sender at
// that moment: the order in which a routine writes two properties shows in the states.
class TStateProbe : public TWorkspaceControl
{
public:
    TStateProbe()
        : TWorkspaceControl(nullptr)
    {
    }
    // Calls Read while the sender is still in the middle of its change, so a routine that writes
    // two properties leaves two different states. For SetControlDimensionTree on a tree item list
    // these are "TreeItems_Disconnect D2/Tree" and then "TreeItems_Disconnect D2/T2". The state is
    // empty when Read is not set or the sender is not a TWorkspaceControl.
    void ReceiveNotice(TNoticeKind,
                       TComponent *iSender,
                       const QString &,
                       const QString &,
                       const QString &iNoticeInfo) override
    {
        auto *sender = dynamic_cast<TWorkspaceControl *>(iSender);
        Notices.append(iNoticeInfo + u' ' + (Read && sender ? Read(sender) : QString()));
    }

    // Set by a test just around the call it examines; while it is empty, notices are still
    // recorded, with nothing after the space.
    std::function<QString(TWorkspaceControl *)> Read;
    QStringList Notices;

protected:
    // Protected, so a probe cannot be a local variable or be deleted from outside; the fixture
    // creates it with new and holds it in a TOwned.
    ~TStateProbe() override = default;
};

class UtilEditor : public ConsolidateFixture
{
protected:
    // Members are initialized in the order of their declaration, so FStates exists before
    // FStateReceivers takes its pointer. They are destroyed in reverse, so the guard goes before
    // the probe it refers to. Swapping the two declarations would break both.
    UtilEditor()
        : FStates(new TStateProbe)
        , FStateReceivers({ FProbe.get(), FStates.get() })
    {
    }

    // A new object of iClass with every property it has set: Dimension "Dim", Tree "Tree",
    // Subtree "Sub", Formula "Form", Table "Tab", Subtable "Subtab", Tablecalculation "Calc",
    // a consolidation with the filter reference "F1"; item lists connected; nothing sent.
    TWorkspaceControl *Object(TClass iClass)
    {
        // The counter gives each object of a test its own name, O1, O2 and so on, since one test
        // creates several.
        const QString name = QStringLiteral("O%1").arg(++FCount);
        TWorkspaceControl *object = nullptr;
        switch (iClass) {
        case cItems: {
            auto *items = Make<TItems>(name);
            items->SetDimension("Dim");
            // Connected comes after the other properties, because a changed property makes an item
            // list drop its connection. The setter test relies on the object starting out
            // connected.
            items->SetConnected(true);
            object = items;
            break;
        }
        case cTreeItems: {
            auto *items = Make<TTreeItems>(name);
            items->SetDimension("Dim");
            items->SetTree("Tree");
            items->SetSubtree("Sub");
            // Last for the same reason as in TItems: each of the three setters above could drop
            // the connection again.
            items->SetConnected(true);
            object = items;
            break;
        }
        case cItemsFilter: {
            auto *filter = Make<TItemsFilter>(name);
            filter->SetDimension("Dim");
            object = filter;
            break;
        }
        case cTreeFilter: {
            auto *filter = Make<TTreeFilter>(name);
            filter->SetDimension("Dim");
            filter->SetTree("Tree");
            object = filter;
            break;
        }
        case cTableFilter: {
            auto *filter = Make<TTableFilter>(name);
            filter->SetTable("Tab");
            filter->SetSubtable("Subtab");
            object = filter;
            break;
        }
        case cTree: {
            auto *tree = Make<TConsolidateTree>(name);
            tree->SetDimension("Dim");
            tree->SetTree("Tree");
            tree->SetSubtree("Sub");
            object = tree;
            break;
        }
        case cFormula: {
            auto *formula = Make<TConsolidateFormula>(name);
            formula->SetDimension("Dim");
            formula->SetFormula("Form");
            object = formula;
            break;
        }
        case cRecords:
            // Nothing of its own to set here; table, subtable, table calculation and filter
            // reference follow below for the consolidations together.
            object = Make<TConsolidateRecords>(name);
            break;
        case cTotals:
            object = Make<TConsolidateRecordsWithTotals>(name);
            break;
        case cOther:
            // Stands for a class that the accessors do not know, so the getters must give empty
            // texts for it.
            object = Make<TProbeObject>(name);
            break;
        }
        // Matches the objects of cTree, cFormula, cRecords and cTotals and is null for the rest,
        // so a TTableFilter keeps just the table and subtable set in its own case.
        if (auto *consolidate = dynamic_cast<TConsolidate *>(object)) {
            consolidate->SetTable("Tab");
            consolidate->SetSubtable("Subtab");
            consolidate->SetTablecalculation("Calc");
            consolidate->AddFilter("F1");
        }
        // The setters above may have sent notices; dropping them in both probes lets a test
        // compare what its own call causes without subtracting the setup.
        FStates->Notices.clear();
        FProbe->Notices.clear();
        return object;
    }

    int FCount = 0;
    TOwned<TStateProbe> FStates;
    TReceiverGuard FStateReceivers;
};

// The getters' out parameters, filled with a marker first so that emptying shows.
QString DimensionFormula(const TWorkspaceControl *iControl)
{
    // A routine that returned without touching its out parameters would give "x/x" here, where the
    // tables expect "/" for a class it does not cover.
    QString dimension = "x";
    QString formula = "x";
    GetControlDimensionFormula(iControl, dimension, formula);
    return dimension + u'/' + formula;
}

QString DimensionTree(const TWorkspaceControl *iControl)
{
    QString dimension = "x";
    QString tree = "x";
    GetControlDimensionTree(iControl, dimension, tree);
    return dimension + u'/' + tree;
}

// Two separators are always present, so "//" means that all three parts were emptied, and
// "Dim/Tree/Sub" that all were filled.
QString DimensionTreeSubtree(const TWorkspaceControl *iControl)
{
    QString dimension = "x";
    QString tree = "x";
    QString subtree = "x";
    GetControlDimensionTreeSubtree(iControl, dimension, tree, subtree);
    return dimension + u'/' + tree + u'/' + subtree;
}

QString TableSubtable(const TWorkspaceControl *iControl)
{
    QString table = "x";
    QString subtable = "x";
    GetControlTableSubtable(iControl, table, subtable);
    return table + u'/' + subtable;
}

} // namespace

TEST_F(UtilEditor, GettersPerClass)
{
    // A getter answers for a class as a whole or not at all. A tree filter gives Dim/Tree to the
    // two-part getter but "//" to the three-part one, and nothing to GetControlDimension although
    // it has a dimension. Tree item lists and tree consolidations answer both tree getters.
    const struct
    {
        const char *Name;
        TClass Class;
        QString Dimension;
        QString DimensionFormula;
        QString DimensionTree;
        QString DimensionTreeSubtree;
        QString Table;
        QString TableSubtable;
        QString Tablecalculation;
    } cases[] = {
        { "items", cItems, "Dim", "/", "/", "//", "", "/", "" },
        { "tree items", cTreeItems, "", "/", "Dim/Tree", "Dim/Tree/Sub", "", "/", "" },
        { "items filter", cItemsFilter, "Dim", "/", "/", "//", "", "/", "" },
        { "tree filter", cTreeFilter, "", "/", "Dim/Tree", "//", "", "/", "" },
        { "table filter", cTableFilter, "", "/", "/", "//", "Tab", "Tab/Subtab", "" },
        { "tree consolidation",
          cTree,
          "",
          "/",
          "Dim/Tree",
          "Dim/Tree/Sub",
          "Tab",
          "Tab/Subtab",
          "Calc" },
        { "formula consolidation",
          cFormula,
          "",
          "Dim/Form",
          "/",
          "//",
          "Tab",
          "Tab/Subtab",
          "Calc" },
        { "records consolidation", cRecords, "", "/", "/", "//", "Tab", "Tab/Subtab", "Calc" },
        { "totals consolidation", cTotals, "", "/", "/", "//", "Tab", "Tab/Subtab", "Calc" },
        { "other class", cOther, "", "/", "/", "//", "", "/", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TWorkspaceControl *object = Object(c.Class);
        EXPECT_EQ(GetControlDimension(object), c.Dimension);
        EXPECT_EQ(DimensionFormula(object), c.DimensionFormula);
        EXPECT_EQ(DimensionTree(object), c.DimensionTree);
        EXPECT_EQ(DimensionTreeSubtree(object), c.DimensionTreeSubtree);
        EXPECT_EQ(GetControlTable(object), c.Table);
        EXPECT_EQ(TableSubtable(object), c.TableSubtable);
        EXPECT_EQ(GetControlTablecalculation(object), c.Tablecalculation);
    }

    // Null is just another class.
    EXPECT_EQ(GetControlDimension(nullptr), "");
    // The out parameters are emptied for null as well, not left at their marker.
    EXPECT_EQ(DimensionTreeSubtree(nullptr), "//");
    EXPECT_EQ(TableSubtable(nullptr), "/");
}

// One row per routine and class: the notices it causes, each with the properties the routine
// writes as they stand at that notice, then those properties afterwards. Item lists and
// consolidations go through their setters (Dimension before Tree, a notice per changed
// property); filters and table filters store directly and send nothing; other classes are
// left alone.
TEST_F(UtilEditor, SettersPerClass)
{
    using TSet = std::function<void(TWorkspaceControl *)>;
    // The values written in these routines differ from those Object() sets, except where a name
    // says otherwise, so a property that was written can be told from one left alone.
    const TSet dimension = [](TWorkspaceControl *c) { SetControlDimension(c, "D2"); };
    const TSet dimensionFormula
        = [](TWorkspaceControl *c) { SetControlDimensionFormula(c, "D2", "F2"); };
    const TSet dimensionTree = [](TWorkspaceControl *c) { SetControlDimensionTree(c, "D2", "T2"); };
    // "Dim" is the value Object() has already set, so just the tree changes and one notice is
    // expected instead of two.
    const TSet newTreeOnly = [](TWorkspaceControl *c) { SetControlDimensionTree(c, "Dim", "T2"); };
    // Both values equal those already set: no notice may come, and an item list must stay
    // connected.
    const TSet sameDimensionTree
        = [](TWorkspaceControl *c) { SetControlDimensionTree(c, "Dim", "Tree"); };
    const TSet subtree = [](TWorkspaceControl *c) { SetControlSubtree(c, "S2"); };
    const TSet table = [](TWorkspaceControl *c) { SetControlTable(c, "T2"); };
    const TSet subtable = [](TWorkspaceControl *c) { SetControlSubtable(c, "S2"); };
    const TSet tablecalculation = [](TWorkspaceControl *c) { SetControlTablecalculation(c, "C2"); };

    using TRead = std::function<QString(TWorkspaceControl *)>;
    // The readers serve twice: inside the probe for the state at each notice, and after the call
    // for the final state. A row therefore picks the reader that shows the properties its routine
    // writes, or, where the routine must do nothing, those that must survive.
    const TRead readDimension = [](TWorkspaceControl *c) { return GetControlDimension(c); };
    const TRead readFormula = [](TWorkspaceControl *c) { return DimensionFormula(c); };
    const TRead readTree = [](TWorkspaceControl *c) { return DimensionTree(c); };
    const TRead readSubtree = [](TWorkspaceControl *c) { return DimensionTreeSubtree(c); };
    const TRead readTable = [](TWorkspaceControl *c) { return TableSubtable(c); };
    const TRead readCalc = [](TWorkspaceControl *c) { return GetControlTablecalculation(c); };
    // What the dimension-only routine must leave alone on a tree filter or consolidation.
    const TRead readTreeAndDimension
        = [](TWorkspaceControl *c) { return GetControlDimension(c) + u'|' + DimensionTree(c); };

    // Notices lists the expected entries in order, each as the notice text, a space and the state
    // from Read. For the formula consolidation "D2/Form" comes before "D2/F2", which shows that
    // the dimension is written before the formula. An empty list means that the routine stored
    // directly, changed nothing or does not apply to the class; After tells these apart.
    const struct
    {
        const char *Name;
        TClass Class;
        TSet Set;
        TRead Read;
        QStringList Notices;
        QString After;
    } cases[] = {
        { "Dimension: items", cItems, dimension, readDimension, { "Items_Disconnect D2" }, "D2" },
        { "Dimension: items filter", cItemsFilter, dimension, readDimension, {}, "D2" },
        { "Dimension: tree filter", cTreeFilter, dimension, readTreeAndDimension, {}, "|Dim/Tree" },
        { "Dimension: tree items", cTreeItems, dimension, readTreeAndDimension, {}, "|Dim/Tree" },
        { "Dimension: tree consolidation",
          cTree,
          dimension,
          readTreeAndDimension,
          {},
          "|Dim/Tree" },

        { "DimensionFormula: formula consolidation",
          cFormula,
          dimensionFormula,
          readFormula,
          { "ConsolidateFormula_Disconnect D2/Form", "ConsolidateFormula_Disconnect D2/F2" },
          "D2/F2" },
        { "DimensionFormula: tree consolidation",
          cTree,
          dimensionFormula,
          readTree,
          {},
          "Dim/Tree" },

        { "DimensionTree: tree consolidation",
          cTree,
          dimensionTree,
          readTree,
          { "ConsolidateTree_Disconnect D2/Tree", "ConsolidateTree_Disconnect D2/T2" },
          "D2/T2" },
        { "DimensionTree: tree items",
          cTreeItems,
          dimensionTree,
          readTree,
          { "TreeItems_Disconnect D2/Tree", "TreeItems_Disconnect D2/T2" },
          "D2/T2" },
        { "DimensionTree: tree items, new tree only",
          cTreeItems,
          newTreeOnly,
          readTree,
          { "TreeItems_Disconnect Dim/T2" },
          "Dim/T2" },
        { "DimensionTree: tree items, nothing new",
          cTreeItems,
          sameDimensionTree,
          readTree,
          {},
          "Dim/Tree" },
        { "DimensionTree: tree filter", cTreeFilter, dimensionTree, readTree, {}, "D2/T2" },
        { "DimensionTree: items filter", cItemsFilter, dimensionTree, readDimension, {}, "Dim" },
        { "DimensionTree: formula consolidation",
          cFormula,
          dimensionTree,
          readFormula,
          {},
          "Dim/Form" },

        { "Subtree: tree consolidation",
          cTree,
          subtree,
          readSubtree,
          { "ConsolidateTree_Disconnect Dim/Tree/S2" },
          "Dim/Tree/S2" },
        { "Subtree: tree items",
          cTreeItems,
          subtree,
          readSubtree,
          { "TreeItems_Disconnect Dim/Tree/S2" },
          "Dim/Tree/S2" },

        { "Table: tree consolidation",
          cTree,
          table,
          readTable,
          { "ConsolidateTree_Disconnect T2/Subtab" },
          "T2/Subtab" },
        { "Table: formula consolidation",
          cFormula,
          table,
          readTable,
          { "ConsolidateFormula_Disconnect T2/Subtab" },
          "T2/Subtab" },
        { "Table: records consolidation",
          cRecords,
          table,
          readTable,
          { "ConsolidateRecords_Disconnect T2/Subtab" },
          "T2/Subtab" },
        { "Table: totals consolidation",
          cTotals,
          table,
          readTable,
          { "ConsolidateRecordsWithTotals_Disconnect T2/Subtab" },
          "T2/Subtab" },
        { "Table: table filter", cTableFilter, table, readTable, {}, "T2/Subtab" },
        { "Table: items", cItems, table, readDimension, {}, "Dim" },

        { "Subtable: records consolidation",
          cRecords,
          subtable,
          readTable,
          { "ConsolidateRecords_Disconnect Tab/S2" },
          "Tab/S2" },
        { "Subtable: table filter", cTableFilter, subtable, readTable, {}, "Tab/S2" },

        { "Tablecalculation: totals consolidation",
          cTotals,
          tablecalculation,
          readCalc,
          { "ConsolidateRecordsWithTotals_Disconnect C2" },
          "C2" },
        { "Tablecalculation: table filter",
          cTableFilter,
          tablecalculation,
          readTable,
          {},
          "Tab/Subtab" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TWorkspaceControl *object = Object(c.Class);
        // Set after Object() has returned, so the reader does not run on the notices of the
        // object's own setup.
        FStates->Read = c.Read;
        c.Set(object);
        // Reset before the next row, whose Object() call would otherwise run this row's reader on
        // a half-built object.
        FStates->Read = nullptr;
        // The whole list is compared, so a missing, additional or swapped notice fails the row.
        EXPECT_EQ(FStates->Notices, c.Notices);
        EXPECT_EQ(c.Read(object), c.After);
        // A notice is the object's own disconnect: the item lists drop their connection.
        if (auto *items = dynamic_cast<TItems *>(object)) {
            // Object() connected the list, so it must still be connected exactly when the row
            // expects no notice: false after "Dimension: items", true after "Table: items".
            EXPECT_EQ(items->Connected(), c.Notices.isEmpty());
        }
        if (auto *items = dynamic_cast<TTreeItems *>(object)) {
            EXPECT_EQ(items->Connected(), c.Notices.isEmpty());
        }
    }
}

// Through the object's setter the loading rule holds too: stored as it comes, nothing sent.
TEST_F(UtilEditor, SettersWhileLoadingStoreWithoutNotices)
{
    // Item lists and consolidations, whose setters send notices outside loading. The filters store
    // directly in any case and are covered by the rows without notices in SettersPerClass.
    for (TClass objectClass : { cItems, cTreeItems, cTree, cFormula, cRecords }) {
        SCOPED_TRACE(int(objectClass));
        TWorkspaceControl *object = Object(objectClass);
        // The seven routines run on each object whatever its class; those that do not apply leave
        // it alone. On a tree consolidation, for example, SetControlDimension does nothing and
        // SetControlDimensionTree writes D2 and T2.
        WhileLoading(object, [&] {
            SetControlDimension(object, "D2");
            SetControlDimensionFormula(object, "D2", "F2");
            SetControlDimensionTree(object, "D2", "T2");
            SetControlSubtree(object, "S2");
            SetControlTable(object, "T2");
            SetControlSubtable(object, "S2");
            SetControlTablecalculation(object, "C2");
        });
        // Read is not set in this test, but a notice would still add an entry, so an empty list
        // shows that none was sent.
        EXPECT_EQ(FStates->Notices, QStringList());
        // Each class is read back through the getter that covers it. A records consolidation has
        // no branch here, as the dimension getters give nothing for it; its table values are
        // checked below.
        if (objectClass == cItems) {
            EXPECT_EQ(GetControlDimension(object), "D2");
        } else if (objectClass == cTreeItems || objectClass == cTree) {
            EXPECT_EQ(DimensionTreeSubtree(object), "D2/T2/S2");
        } else if (objectClass == cFormula) {
            EXPECT_EQ(DimensionFormula(object), "D2/F2");
        }
        // Relies on the order of TClass: true for cTree, cFormula and cRecords, false for the two
        // item lists, which have no table to read.
        if (objectClass >= cTree) {
            EXPECT_EQ(TableSubtable(object) + u' ' + GetControlTablecalculation(object),
                      "T2/S2 C2");
        }
    }
}

TEST_F(UtilEditor, FilterReferences)
{
    // The cast holds because cRecords makes a TConsolidateRecords, which is a TConsolidate;
    // Object() has already given it the reference F1.
    auto *records = static_cast<TConsolidate *>(Object(cRecords)); // refers to F1
    TWorkspaceControl *tableFilter = Object(cTableFilter);
    TWorkspaceControl *itemsFilter = Object(cItemsFilter);

    // Found as the consolidation finds it (letter case ignored); false for anything else.
    EXPECT_TRUE(FindControlFilter(records, "F1"));
    EXPECT_TRUE(FindControlFilter(records, "f1"));
    // F2 is not there yet; it is added further down, so this also fixes the starting point for
    // that step.
    EXPECT_FALSE(FindControlFilter(records, "F2"));
    EXPECT_FALSE(FindControlFilter(nullptr, "F1"));
    EXPECT_FALSE(FindControlFilter(tableFilter, "F1"));
    EXPECT_FALSE(FindControlFilter(itemsFilter, "F1"));

    // An existing reference comes back as it is; a new one is added; both disconnect.
    TFilterItem *existing = AddControlFilter(records, "f1");
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing, records->Filters()->Items(0));
    EXPECT_EQ(TakeDisconnects(), 1);
    // The surrounding spaces are removed before the name is stored, so " F2 " becomes F2 and the
    // count goes from one to two.
    TFilterItem *added = AddControlFilter(records, " F2 ");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name(), "F2");
    EXPECT_EQ(records->Filters()->Count(), 2);
    // Adding must disconnect at least once; the exact number is left open, unlike for the existing
    // reference above.
    EXPECT_GT(TakeDisconnects(), 0);

    // A table filter or any other class gets no reference and sends nothing.
    EXPECT_EQ(AddControlFilter(tableFilter, "F1"), nullptr);
    EXPECT_EQ(AddControlFilter(itemsFilter, "F1"), nullptr);
    EXPECT_EQ(AddControlFilter(nullptr, "F1"), nullptr);
    ClearControlFilters(tableFilter);
    ClearControlFilters(nullptr);
    // TakeDisconnects starts counting afresh with each call, so this zero covers just the calls on
    // the filters and on null since the last check.
    EXPECT_EQ(TakeDisconnects(), 0);

    // Removing both references together sends a single disconnect, not one for each reference.
    ClearControlFilters(records);
    EXPECT_EQ(records->Filters()->Count(), 0);
    EXPECT_FALSE(FindControlFilter(records, "F1"));
    EXPECT_EQ(TakeDisconnects(), 1);
}
