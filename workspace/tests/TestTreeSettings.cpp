// Tree settings across a rebuilt tree list, the images of the workspace classes, the objects'
// info texts and the two kind pickers.

#include "workspace/TreeSettings.h"

#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "tests/support/PrintQt.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"
#include "workspace/tests/support/WorkspaceFixture.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// A class of its own below one with an image of its own.
class TSubItems : public TItems
{
    // Gives the class a staticMetaObject of its own. Without it, TSubItems::staticMetaObject would
    // name the one inherited from TItems, and the image test would get 173 instead of 211. As the
    // class stands in a .cpp file, the .moc include at the end of the file supplies the
    // definition.
    Q_GADGET
public:
    using TItems::TItems;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
};

// Column indexes; their order must match the AddColumn calls in the constructor of TTreeFixture.
enum { ColCode, ColName };

// A tree from lines "level value [expanded]", level 0 at the top; values stand in ColCode, the
// display column ColName shows them with a prefix.
struct TTreeFixture
{
    TTreeList Tree;

    TTreeFixture()
    {
        TGridColumn code;
        code.Name = QStringLiteral("Code");
        Tree.AddColumn(code);
        TGridColumn name;
        name.Name = QStringLiteral("Name");
        Tree.AddColumn(name);
        // Arrange needs two nodes selected at once, Bonn and Japan.
        Tree.SetMultiSelect(true);
        // A small fixed height keeps the rows of Lines() from fitting, so a test can scroll a
        // chosen row to the top.
        Tree.resize(300, 160);
        Tree.show();
    }

    // Replaces the whole tree. last[level] holds the latest node of each level, so a line's parent
    // is last[level - 1]: after Europe, Germany and Bonn, "1 France" cuts last to two entries and
    // hangs France below Europe. A line may go at most one level deeper than the line before it,
    // or its parent would not be a node that was added.
    void Build(const QStringList &iLines)
    {
        Tree.BeginUpdate();
        Tree.Clear();
        QList<int> last;
        for (const QString &line : iLines) {
            const QStringList parts = line.split(u' ');
            const int level = parts.at(0).toInt();
            last.resize(level + 1);
            const int node = Tree.AddNode(level == 0 ? -1 : last.at(level - 1));
            last[level] = node;
            // value(1) gives an empty string for a line without a value, so the line "1" makes a
            // node with an empty code instead of failing.
            Tree.SetValue(node, ColCode, parts.value(1));
            Tree.SetValue(node, ColName, QStringLiteral("Node ") + parts.value(1));
        }
        Tree.EndUpdate();
    }

    // The nodes of that value, in tree order.
    QList<int> Nodes(const QString &iValue) const
    {
        QList<int> nodes;
        for (int node : Tree.AllNodes())
            if (Tree.Value(node, ColCode).toString() == iValue)
                nodes.append(node);
        return nodes;
    }
    // The first node of that value in tree order, or -1 when there is none; siblings sharing a
    // value need Nodes().
    int Node(const QString &iValue) const { return Nodes(iValue).value(0, -1); }

    // Turns node numbers into codes, since the numbers do not survive a rebuild and the codes do.
    QStringList Values(const QList<int> &iNodes) const
    {
        QStringList values;
        for (int node : iNodes)
            values.append(Tree.Value(node, ColCode).toString());
        return values;
    }
    // The result is in tree order and also takes in expanded nodes that lie below a closed one,
    // because visibility is not asked.
    QStringList Expanded() const
    {
        QList<int> nodes;
        for (int node : Tree.AllNodes())
            if (Tree.IsExpanded(node))
                nodes.append(node);
        return Values(nodes);
    }
};

// Europe > (Germany > Bonn, France > Paris), Asia > Japan, then enough rows to scroll.
QStringList Lines()
{
    QStringList lines { "0 Europe", "1 Germany", "2 Bonn", "1 France",
                        "2 Paris",  "0 Asia",    "1 Japan" };
    // The number is padded to two digits, giving N01 to N20, so the tests can name a row as "N05".
    for (int i = 1; i <= 20; ++i)
        lines.append(QStringLiteral("0 N%1").arg(i, 2, 10, QChar(u'0')));
    return lines;
}

// Expanded Europe, Germany and France; Bonn focused; Bonn and Japan selected; N05 on top.
void Arrange(TTreeFixture &f)
{
    // Asia is opened here just for the selection of Japan and is closed again below.
    for (const char *value : { "Europe", "Germany", "France", "Asia" })
        f.Tree.SetExpanded(f.Node(value), true);
    // Focusing Bonn also selects it: no SelectNode call names Bonn, yet the tests expect it among
    // the selected nodes.
    f.Tree.SetFocusedNode(f.Node("Bonn"));
    f.Tree.SelectNode(f.Node("Japan"));
    // With Asia closed, the saved expansion holds Europe, Germany and France, and Japan remains
    // selected inside a closed branch.
    f.Tree.SetExpanded(f.Node("Asia"), false);
    // Set last, because the expanding, focusing and collapsing above can move the rows.
    f.Tree.SetTopVisibleNode(f.Node("N05"));
}

TEST(TreeSettings, RestoresTheStateOfARebuiltTree)
{
    TTreeFixture f;
    f.Build(Lines());
    Arrange(f);
    // Checks the starting point: if N05 were not on top before saving, the last expectation would
    // say nothing about Load.
    ASSERT_EQ(f.Values({ f.Tree.TopVisibleNode() }), QStringList({ "N05" }));
    // The four flags stand for expanded, focused, selected and first visible node, in that order.
    TTreeSettings settings(&f.Tree, ColCode, true, true, true, true);
    settings.Save();

    // Rebuilt in another order: the node numbers differ, the keys stay.
    QStringList lines = Lines();
    // Moves Asia to the front and then Japan right behind it, so the list starts Asia, Japan,
    // Europe, Germany, Bonn, France, Paris.
    lines.move(5, 0);
    lines.move(6, 1);
    f.Build(lines);
    // A rebuilt tree starts closed, so whatever is open after Load was opened by Load.
    ASSERT_EQ(f.Expanded(), QStringList());
    settings.Load();
    EXPECT_EQ(f.Expanded(), QStringList({ "Europe", "Germany", "France" }));
    EXPECT_EQ(f.Values({ f.Tree.FocusedNode() }), QStringList({ "Bonn" }));
    QStringList selected = f.Values(f.Tree.SelectedNodes());
    // Sorted because tree order now puts Japan before Bonn, and the order of the selection is not
    // what is tested.
    selected.sort();
    EXPECT_EQ(selected, QStringList({ "Bonn", "Japan" }));
    EXPECT_EQ(f.Values({ f.Tree.TopVisibleNode() }), QStringList({ "N05" }));
}

TEST(TreeSettings, NodesThatMovedOrLostTheirValueStayAsTheyAre)
{
    TTreeFixture f;
    f.Build(Lines());
    Arrange(f);
    TTreeSettings settings(&f.Tree, ColCode, true, true, true, true);
    settings.Save();

    // France moved below Asia; Germany lost its value (Bonn below it has no key then); the
    // first visible row is gone.
    QStringList lines = Lines();
    // A line with a level and no value: Germany's node stays in place with an empty code.
    lines[1] = "1";
    lines.removeAt(lines.indexOf("0 N05"));
    lines.insert(lines.indexOf("1 Japan") + 1, "1 France");
    // indexOf finds the first match, which is the old line below Europe; the one just inserted
    // below Asia comes later and stays.
    lines.removeAt(lines.indexOf("1 France"));
    lines.removeAt(lines.indexOf("2 Paris"));
    f.Build(lines);
    ASSERT_EQ(f.Tree.NodeParent(f.Node("France")), f.Node("Asia"));
    // Europe open beforehand, so that its expansion moves no rows.
    f.Tree.SetExpanded(f.Node("Europe"), true);
    // A row other than the saved N05, so that it shows if Load moves the top row although N05 no
    // longer exists.
    f.Tree.SetTopVisibleNode(f.Node("N10"));
    settings.Load();
    // Asia stays closed although Japan below it gets selected again: restoring a selection does
    // not open the ancestors, unlike restoring the focus.
    EXPECT_EQ(f.Expanded(), QStringList({ "Europe" }));
    EXPECT_EQ(f.Values(f.Tree.SelectedNodes()), QStringList({ "Japan" }));
    EXPECT_EQ(f.Values({ f.Tree.TopVisibleNode() }), QStringList({ "N10" }));
}

TEST(TreeSettings, SiblingsOfOneValueShareTheirKey)
{
    TTreeFixture f;
    const QStringList lines { "0 Europe", "1 Spain", "2 Madrid", "1 Spain", "2 Sevilla" };
    f.Build(lines);
    f.Tree.SetExpanded(f.Node("Europe"), true);
    // Just the second Spain is opened. Both have the same path, Europe then Spain, so the one
    // recorded key opens both after the rebuild.
    f.Tree.SetExpanded(f.Nodes("Spain").at(1), true);
    TTreeSettings settings(&f.Tree, ColCode, true, false, false, false);
    settings.Save();
    f.Build(lines);
    settings.Load();
    EXPECT_EQ(f.Expanded(), QStringList({ "Europe", "Spain", "Spain" }));
}

TEST(TreeSettings, AFlagOffAtSaveRecordsNothingOfItsKind)
{
    struct TCase
    {
        const char *Name;
        bool Expanded, Focused, Selected, First;
    };
    const TCase cases[] = { { "expanded off", false, true, true, true },
                            { "focused off", true, false, true, true },
                            { "selected off", true, true, false, true },
                            { "first off", true, true, true, false } };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTreeFixture f;
        f.Build(Lines());
        Arrange(f);
        TTreeSettings settings(&f.Tree, ColCode, c.Expanded, c.Focused, c.Selected, c.First);
        settings.Save();
        f.Build(Lines());
        // Moves the focus away from Bonn, so that a restored focus can be told from one left
        // alone.
        f.Tree.SetFocusedNode(f.Node("N20"));
        settings.Load();
        // Focusing a node shows it: its ancestors open whatever was recorded.
        EXPECT_EQ(f.Expanded(),
                  c.Expanded ? QStringList({ "Europe", "Germany", "France" })
                             : QStringList({ "Europe", "Germany" }));
        EXPECT_EQ(f.Values({ f.Tree.FocusedNode() }), QStringList({ c.Focused ? "Bonn" : "N20" }));
        // Without a focus to restore the kit's focus stays with its selection; with one, the
        // recorded selection follows it.
        QStringList selected { c.Focused ? "Bonn" : "N20" };
        if (c.Selected)
            selected << "Bonn"
                     << "Japan";
        selected.removeDuplicates();
        selected.sort();
        QStringList shown = f.Values(f.Tree.SelectedNodes());
        shown.sort();
        EXPECT_EQ(shown, selected);
        // With the flag on, N05 must be on top even where Bonn is focused as well. With it off,
        // the check is that N05 is not on top, not which row is.
        if (c.First)
            EXPECT_EQ(f.Values({ f.Tree.TopVisibleNode() }), QStringList({ "N05" }));
        else
            EXPECT_NE(f.Values({ f.Tree.TopVisibleNode() }), QStringList({ "N05" }));
    }
}

TEST(TreeSettings, ImageOfEachClassComparedExactly)
{
    // The match is on the exact class: TSubItems derives from TItems but gets 211, not 173.
    // TFilter, TWorkspace and null get 211 too, while TTreeFilter and TItemsFilter share 185.
    const QList<QPair<const QMetaObject *, int>> cases {
        { &TTreeItems::staticMetaObject, 360 },
        { &TTreeFilter::staticMetaObject, 185 },
        { &TTableFilter::staticMetaObject, 341 },
        { &TItemsFilter::staticMetaObject, 185 },
        { &TItems::staticMetaObject, 173 },
        { &TConsolidateTree::staticMetaObject, 157 },
        { &TConsolidateRecordsWithTotals::staticMetaObject, 215 },
        { &TConsolidateRecords::staticMetaObject, 72 },
        { &TConsolidateFormula::staticMetaObject, 335 },
        { &TWorkspace::staticMetaObject, 211 },
        { &TSubItems::staticMetaObject, 211 },
        { &TFilter::staticMetaObject, 211 },
        { nullptr, 211 },
    };
    for (const auto &[meta, image] : cases) {
        SCOPED_TRACE(meta ? meta->className() : "null");
        EXPECT_EQ(GetControlClassImageIndex(meta), image);
    }
}

using TreeSettingsObjects = WorkspaceFixture;

TEST_F(TreeSettingsObjects, InfoTextOfEachKind)
{
    QList<QPair<TComponent *, QString>> cases;
    // The list type is spelled out because the four pointers differ in type and a plain braced
    // list could not be deduced.
    for (TConsolidate *consolidate :
         std::initializer_list<TConsolidate *> { Make<TConsolidateFormula>("Formula"),
                                                 Make<TConsolidateRecords>("Records"),
                                                 Make<TConsolidateRecordsWithTotals>("Totals"),
                                                 Make<TConsolidateTree>("Tree") }) {
        consolidate->SetTable("Sales");
        cases.append({ consolidate, "Table: Sales" });
    }
    auto *items = Make<TItemsFilter>("Region");
    items->SetDimension("Region");
    cases.append({ items, "Dimension: Region" });
    auto *table = Make<TTableFilter>("Rows");
    table->SetTable("Plan");
    cases.append({ table, "Table: Plan" });
    auto *tree = Make<TTreeFilter>("Geo");
    tree->SetDimension("Region");
    tree->SetTree("Standard");
    cases.append({ tree, "Dimension/Tree: Region/Standard" });
    // A TItems has a dimension here, yet its info text is empty; the filter of the same dimension
    // above gets one.
    auto *list = Make<TItems>("List");
    list->SetDimension("Region");
    cases.append({ list, "" });
    cases.append({ Make<TTreeItems>("TreeList"), "" });
    cases.append({ FWorkspace.get(), "" });
    cases.append({ nullptr, "" });
    for (const auto &[object, text] : cases) {
        SCOPED_TRACE(object ? object->ClassName().toStdString() : "null");
        EXPECT_EQ(GetControlInfoText(object), text);
    }
}

TEST(TreeSettings, KindPickersFillTheKitsItemsAndAPlainComboAlike)
{
    const QStringList kinds { "TConsolidateFormula",
                              "TConsolidateRecords",
                              "TConsolidateRecordsWithTotals",
                              "TConsolidateTree",
                              "TItems",
                              "TItemsFilter",
                              "TTableFilter",
                              "TTreeFilter",
                              "TTreeItems" };
    const QStringList captions { "Consolidate Formula",
                                 "Consolidate Records",
                                 "Consolidate Records With Totals",
                                 "Consolidate Tree",
                                 "Items",
                                 "Items Filter",
                                 "Table Filter",
                                 "Tree Filter",
                                 "Tree Items" };
    // Runs parallel to kinds and captions, with the numbers the image test expects for the same
    // classes.
    const QList<int> images { 335, 72, 215, 157, 173, 185, 341, 185, 360 };
    struct TCase
    {
        const char *Name;
        // Both loaders are overloaded for the grid's properties and for a combo box; the two
        // pointer types select the overload.
        void (*Items)(TGridEditorProperties &);
        void (*Combo)(QComboBox *);
        QStringList Values, Texts;
        QList<int> Images;
    };
    const TCase cases[] = {
        { "kinds", LoadKindImageComboBox, LoadKindImageComboBox, kinds, captions, images },
        { "filter kinds",
          LoadFilterKinds,
          LoadFilterKinds,
          { "ItemsFilter", "TreeFilter" },
          { "Items Filter", "Tree Filter" },
          { -1, -1 } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TGridEditorProperties properties;
        // An entry from before: the expected lists lack it, so a loader has to empty the items
        // before it fills them.
        properties.Items.append({ "Old", "Old", 1 });
        c.Items(properties);
        QStringList values, texts;
        QList<int> imageIndexes;
        for (const TGridComboItem &item : std::as_const(properties.Items)) {
            values.append(item.Value.toString());
            texts.append(item.Description);
            imageIndexes.append(item.ImageIndex);
        }
        EXPECT_EQ(values, c.Values);
        EXPECT_EQ(texts, c.Texts);
        EXPECT_EQ(imageIndexes, c.Images);

        QComboBox combo;
        combo.addItem("Old");
        c.Combo(&combo);
        // The lists are reused from the grid half and must be emptied; the images are not compared
        // for the plain combo.
        values.clear();
        texts.clear();
        for (int i = 0; i < combo.count(); ++i) {
            values.append(combo.itemData(i).toString());
            texts.append(combo.itemText(i));
        }
        EXPECT_EQ(values, c.Values);
        EXPECT_EQ(texts, c.Texts);
    }
}

} // namespace

#include "TestTreeSettings.moc"
