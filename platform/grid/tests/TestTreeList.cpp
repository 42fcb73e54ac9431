// Tree list: nodes from levels, find panel with ancestors, expansion by level, sorting per
// level, editors, layout and export, driven headless.

#include "platform/grid/GridPrint.h"
#include "platform/grid/TreeList.h"
#include "tests/support/PrintQt.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Column indexes in the order of the AddColumn calls in TTreeFixture. ColName is 1 here but 0 in
// the grid tests; the unnamed namespaces keep the two enums apart. Type is column 0 yet hidden at
// first, so the first column and the first visible column differ, which several tests depend on.
enum { ColType, ColName, ColSelected };

// Europe > Germany > (Berlin, Bonn); Europe > France > Paris; Asia > Japan
struct TTreeFixture
{
    TTreeList Tree;
    // Maps each name to the number AddNode returned, 0 for Europe up to 7 for Japan. Entries stay
    // after a node is deleted, which lets tests ask for dead or reused numbers. A misspelled name
    // yields 0 from value(), and that is a valid node, so a typo does not fail by itself.
    QHash<QString, int> Nodes;

    // Builds the tree from a flat list of levels in one update and leaves it fully expanded, so
    // tests about collapsing start from an open tree.
    TTreeFixture()
    {
        TGridColumn type;
        type.Name = QStringLiteral("TreeItemsType");
        type.Caption = QStringLiteral("Type");
        type.Visible = false;
        type.Offered = false;
        Tree.AddColumn(type);
        TGridColumn name;
        name.Name = QStringLiteral("TreeItemsName");
        name.Caption = QStringLiteral("Name");
        name.Width = 200;
        Tree.AddColumn(name);
        TGridColumn selected;
        selected.Name = QStringLiteral("TreeItemsSelected");
        selected.Caption = QStringLiteral("Selected");
        selected.Editor.Kind = TGridEditorKind::CheckBox;
        Tree.AddColumn(selected);
        const QList<QPair<int, QString>> rows
            = { { 1, QStringLiteral("Europe") }, { 2, QStringLiteral("Germany") },
                { 3, QStringLiteral("Bonn") },   { 3, QStringLiteral("Berlin") },
                { 2, QStringLiteral("France") }, { 3, QStringLiteral("Paris") },
                { 1, QStringLiteral("Asia") },   { 2, QStringLiteral("Japan") } };
        // Holds the latest node of each level, with level n at index n - 1. A node's parent is the
        // entry one level up: France replaces Germany at index 1, so Paris, which follows, goes
        // below France.
        QList<int> last;
        Tree.BeginUpdate();
        for (const auto &[level, name] : rows) {
            // Grows when a deeper level first appears and never shrinks. Entries left from an
            // earlier branch do no harm, as they are overwritten before a deeper node reads them.
            last.resize(qMax(last.size(), qsizetype(level)));
            const int node = Tree.AddNode(level == 1 ? -1 : last.at(level - 2));
            last[level - 1] = node;
            // The level decides, not whether the node has children: Japan is a leaf on level 2 and
            // gets "Sum".
            Tree.SetValue(
                node, ColType, level == 3 ? QStringLiteral("Item") : QStringLiteral("Sum"));
            Tree.SetValue(node, ColName, name);
            Tree.SetValue(node, ColSelected, false);
            Tree.SetImageIndex(node, level == 3 ? 211 : 178);
            Nodes.insert(name, node);
        }
        Tree.EndUpdate();
        Tree.ExpandAll();
    }

    // Turns node numbers into names in the given order, so expectations stay readable and still
    // check the order.
    QStringList Names(const QList<int> &iNodes) const
    {
        QStringList result;
        for (int node : iNodes)
            result.append(Tree.Value(node, ColName).toString());
        return result;
    }
};

// Passes if the tester, which aborts on the first inconsistency, stays silent. Germany is deleted
// while the search for "par" hides it, so the model must cope with removing a node that has no
// row.
TEST(TreeList, ModelPassesTheModelTester)
{
    TTreeFixture f;
    QAbstractItemModelTester tester(f.Tree.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.Tree.SetFindText(QStringLiteral("par"));
    f.Tree.SetAllowSorting(true);
    f.Tree.SetSortOrder({ { ColName, Qt::AscendingOrder } });
    f.Tree.DeleteNode(f.Nodes.value(QStringLiteral("Germany")));
    // Refilled again and again, the deleted numbers coming back under other parents.
    for (int round = 0; round < 3; ++round) {
        // Removal and refill share one update, so the model goes from the old children to the new
        // ones in a single refresh. The names "part0" to "part3" match the active search, so the
        // new nodes do get rows.
        f.Tree.BeginUpdate();
        f.Tree.DeleteChildren(f.Nodes.value(QStringLiteral("Europe")));
        for (int i = 0; i < 4; ++i)
            f.Tree.SetValue(f.Tree.AddNode(f.Nodes.value(QStringLiteral("Europe"))),
                            ColName,
                            QStringLiteral("part%1").arg(i));
        f.Tree.EndUpdate();
    }
}

// A match brings its ancestors but not its children. "an" is in Germany, France and Japan; Europe
// and Asia come along as parents, while Bonn, Berlin and Paris stay out.
TEST(TreeList, FindPanelKeepsTheAncestorsOfMatches)
{
    struct Case
    {
        const char *Name;
        QString Text;
        QStringList Expected;
    };
    // Expected follows the order of adding, with parents ahead of their children.
    const QList<Case> cases = {
        { "leaf match shows its parents",
          QStringLiteral("BER"),
          { "Europe", "Germany", "Berlin" } },
        { "two branches",
          QStringLiteral("an"),
          { "Europe", "Germany", "France", "Asia", "Japan" } },
        { "top match alone", QStringLiteral("asia"), { "Asia" } },
        { "no match", QStringLiteral("xyz"), {} },
        { "hidden Type column is not searched", QStringLiteral("Item"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TTreeFixture f;
        f.Tree.SetFindPanelMode(TPanelMode::Always);
        f.Tree.FindPanel()->SetText(c.Text);
        EXPECT_EQ(f.Names(f.Tree.ViewNodes()), c.Expected);
    }
}

TEST(TreeList, ExpandLevel)
{
    struct Case
    {
        int Level;
        QStringList Shown;
    };
    // Level 0 shows just the top nodes, 1 opens these, and -1 opens the whole tree.
    const QList<Case> cases = {
        { 0, { "Europe", "Asia" } },
        { 1, { "Europe", "Germany", "France", "Asia", "Japan" } },
        { -1, { "Europe", "Germany", "Bonn", "Berlin", "France", "Paris", "Asia", "Japan" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Level);
        TTreeFixture f;
        // The fixture starts fully expanded, so for levels 0 and 1 this call has to close
        // branches, not only open them.
        ExpandTreeListLevel(&f.Tree, c.Level);
        QStringList shown;
        // ExportNodes() leaves out rows below collapsed nodes, so it tells what is on screen. The
        // first value of each pair is the node, the second its depth.
        for (const auto &node : f.Tree.ExportNodes())
            shown.append(f.Tree.Value(node.first, ColName).toString());
        EXPECT_EQ(shown, c.Shown);
    }
}

TEST(TreeList, SortsWithinEachLevelOrKeepsTheOrderOfAdding)
{
    TTreeFixture f;
    // Bonn stands before Berlin because it was added first.
    EXPECT_EQ(f.Names(f.Tree.ViewNodes()).mid(0, 4),
              QStringList({ "Europe", "Germany", "Bonn", "Berlin" }));
    f.Tree.SetAllowSorting(true);
    // Siblings are sorted among themselves and carry their subtrees along: Asia moves ahead of
    // Europe together with Japan, and Berlin now comes before Bonn.
    f.Tree.SetSortOrder({ { ColName, Qt::AscendingOrder } });
    EXPECT_EQ(
        f.Names(f.Tree.ViewNodes()),
        QStringList({ "Asia", "Japan", "Europe", "France", "Paris", "Germany", "Berlin", "Bonn" }));
    // The expansion survives the re-sort.
    EXPECT_TRUE(f.Tree.View()->isExpanded(f.Tree.Model()->IndexOfNode(f.Nodes.value("Germany"))));
}

TEST(TreeList, ExportFollowsTheExpansionOnScreen)
{
    TTreeFixture f;
    // Hides Bonn and Berlin, and closing Asia hides Japan, so five of the eight nodes are left to
    // export.
    f.Tree.SetExpanded(f.Nodes.value("Germany"), false);
    f.Tree.SetExpanded(f.Nodes.value("Asia"), false);
    QList<QPair<QString, int>> rows;
    for (const auto &node : f.Tree.ExportNodes())
        rows.append({ f.Tree.Value(node.first, ColName).toString(), node.second });
    // The number is the depth counted from 0, so Paris, given as level 3 in the fixture, has 2.
    const QList<QPair<QString, int>> expected
        = { { "Europe", 0 }, { "Germany", 1 }, { "France", 1 }, { "Paris", 2 }, { "Asia", 0 } };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(f.Tree.ExportColumns(), QList<int>({ ColName, ColSelected }));
    const TPrintTable table = TreeListPrintTable(&f.Tree);
    EXPECT_EQ(table.Rows.size(), 5);
    EXPECT_EQ(table.Rows.at(3).Level, 2);
}

TEST(TreeList, CheckBoxPostsAtOnceAndStyleAndImages)
{
    TTreeFixture f;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::blue);
    // The nodes of the upper two levels use image 178, so the list must reach past that index. The
    // other icons stay null.
    QList<QIcon> images(300);
    images[178] = QIcon(pixmap);
    f.Tree.SetImages(images);
    f.Tree.OnGetContentStyle = [&f](int iNode, int, TGridContentStyle &ioStyle) {
        ioStyle.Bold = f.Tree.Value(iNode, ColType).toString() == QStringLiteral("Sum");
    };
    const int europe = f.Nodes.value("Europe");
    // Used again after the images are switched off. That works because no node is added, removed
    // or moved in between, and data() asks the model anew each time.
    const QModelIndex name = f.Tree.Model()->IndexOfNode(europe, ColName);
    EXPECT_TRUE(name.data(Qt::FontRole).value<QFont>().bold());
    // The node image sits in the first shown column.
    EXPECT_FALSE(name.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(
        f.Tree.Model()->IndexOfNode(europe, ColSelected).data(Qt::DecorationRole).isValid());
    f.Tree.SetNodeImagesVisible(false);
    EXPECT_FALSE(name.data(Qt::DecorationRole).isValid());

    QSignalSpy edited(&f.Tree, &TTreeList::ValueEdited);
    // The check state is stored in this call and reported once, without an editor being opened.
    EXPECT_TRUE(f.Tree.Model()->setData(
        f.Tree.Model()->IndexOfNode(europe, ColSelected), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(f.Tree.Value(europe, ColSelected).toBool());
    EXPECT_EQ(edited.count(), 1);
    f.Tree.SetEditable(false);
    EXPECT_FALSE(f.Tree.Model()->flags(f.Tree.Model()->IndexOfNode(europe, ColSelected))
                 & Qt::ItemIsEditable);
}

TEST(TreeList, FocusShowsTheNodeAndSurvivesARebuild)
{
    TTreeFixture f;
    f.Tree.CollapseAll();
    const int paris = f.Nodes.value("Paris");
    // Paris lies below two collapsed nodes, so focusing it has to open its ancestors as well.
    f.Tree.SetFocusedNode(paris);
    EXPECT_EQ(f.Tree.FocusedNode(), paris);
    EXPECT_TRUE(f.Tree.IsExpanded(f.Nodes.value("France")));
    EXPECT_EQ(f.Tree.SelectedNodes(), QList<int>({ paris }));
    // Rebuilds the rows, but Paris contains an "a" and stays in the list, so the focus has a node
    // to return to.
    f.Tree.SetFindText(QStringLiteral("a"));
    EXPECT_EQ(f.Tree.FocusedNode(), paris);
    RefreshTreeListFocusedColumn(&f.Tree);
    EXPECT_EQ(f.Tree.FocusedNode(), paris);
}

// Clicks a node's name cell as the mouse would, with iModifiers held.
void ClickNode(TTreeFixture &f, int iNode, Qt::KeyboardModifiers iModifiers)
{
    QTreeView *view = f.Tree.View();
    const QPoint point = view->visualRect(f.Tree.Model()->IndexOfNode(iNode, ColName)).center();
    // A node without a visible row has an empty rectangle, whose center is (0, 0). The assertion
    // leaves this helper but not the calling test, which goes on without the click.
    ASSERT_FALSE(point.isNull());
    const QPointF global = view->viewport()->mapToGlobal(QPointF(point));
    // The selection needs both halves of a click. On release the button is still named as the
    // cause, but it no longer counts as held down.
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type,
                          QPointF(point),
                          global,
                          Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          iModifiers);
        QApplication::sendEvent(view->viewport(), &event);
    }
}

TEST(TreeList, SelectionOrderFollowsTheClicksNotTheRows)
{
    TTreeFixture f;
    f.Tree.SetMultiSelect(true);
    // Large enough to have all eight rows on screen, since ClickNode needs a visible rectangle.
    f.Tree.resize(400, 400);
    f.Tree.show();
    // The open dialog hands out the names in the order of the clicks.
    ClickNode(f, f.Nodes.value("Paris"), Qt::NoModifier);
    // With Ctrl held each click adds to the selection. By rows the result would be Europe, Bonn,
    // Paris, Japan, so the expected order can come only from the clicks.
    for (const char *name : { "Bonn", "Japan", "Europe" })
        ClickNode(f, f.Nodes.value(name), Qt::ControlModifier);
    EXPECT_EQ(f.Names(f.Tree.SelectedNodesInOrder()),
              QStringList({ "Paris", "Bonn", "Japan", "Europe" }));

    // A Ctrl-click takes a node out; clicked again it goes last.
    ClickNode(f, f.Nodes.value("Bonn"), Qt::ControlModifier);
    EXPECT_EQ(f.Names(f.Tree.SelectedNodesInOrder()), QStringList({ "Paris", "Japan", "Europe" }));
    ClickNode(f, f.Nodes.value("Bonn"), Qt::ControlModifier);
    EXPECT_EQ(f.Names(f.Tree.SelectedNodesInOrder()),
              QStringList({ "Paris", "Japan", "Europe", "Bonn" }));

    // A rebuild of the model (here a node added) keeps the order.
    f.Tree.SetValue(f.Tree.AddNode(), ColName, QStringLiteral("Africa"));
    EXPECT_EQ(f.Names(f.Tree.SelectedNodesInOrder()),
              QStringList({ "Paris", "Japan", "Europe", "Bonn" }));

    // A plain click starts again; so does emptying the list, whose node numbers are reused.
    ClickNode(f, f.Nodes.value("Asia"), Qt::NoModifier);
    EXPECT_EQ(f.Names(f.Tree.SelectedNodesInOrder()), QStringList({ "Asia" }));
    f.Tree.Clear();
    EXPECT_TRUE(f.Tree.SelectedNodesInOrder().isEmpty());
}

TEST(TreeList, ClearLeavesNoFocusOrSelectionForTheNextNodes)
{
    TTreeFixture f;
    f.Tree.SetMultiSelect(true);
    // The focus is set first because setting it replaces the selection; Japan is then added to it.
    f.Tree.SetFocusedNode(f.Nodes.value("Bonn"));
    f.Tree.SelectNode(f.Nodes.value("Japan"));
    // Filled again inside one update, as the lists of the dialogs are: the new nodes used to
    // come back focused and selected under the old nodes' numbers.
    f.Tree.BeginUpdate();
    f.Tree.Clear();
    // Eight nodes, as many as before, so the old numbers of Bonn and Japan are certain to be in
    // use again.
    for (int i = 0; i < 8; ++i)
        f.Tree.AddNode();
    f.Tree.EndUpdate();
    EXPECT_EQ(f.Tree.FocusedNode(), -1);
    EXPECT_TRUE(f.Tree.SelectedNodes().isEmpty());
}

TEST(TreeList, SelectNodeKeepsTheOthersAndTheFocus)
{
    TTreeFixture f;
    f.Tree.SetMultiSelect(true);
    const int paris = f.Nodes.value("Paris");
    f.Tree.SetFocusedNode(paris);
    f.Tree.SelectNode(f.Nodes.value("Japan"));
    f.Tree.SelectNode(f.Nodes.value("Bonn"));
    // -1 names no node and must leave both focus and selection unchanged.
    f.Tree.SelectNode(-1);
    EXPECT_EQ(f.Tree.FocusedNode(), paris);
    EXPECT_EQ(f.Names(f.Tree.SelectedNodesInOrder()), QStringList({ "Paris", "Japan", "Bonn" }));
    // Focusing clears the selection: callers that restore both focus first.
    f.Tree.SetFocusedNode(f.Nodes.value("Asia"));
    EXPECT_EQ(f.Names(f.Tree.SelectedNodes()), QStringList({ "Asia" }));
}

TEST(TreeList, FindPanelAndFilterBoxModes)
{
    TTreeFixture f;
    f.Tree.show();
    EXPECT_FALSE(f.Tree.FindPanel()->isVisible());
    f.Tree.ShowFindPanel();
    EXPECT_TRUE(f.Tree.FindPanel()->isVisible());
    // "o" is in Europe and Bonn. Germany does not match but is shown as Bonn's parent, so the
    // filter keeps ancestors just as the search does.
    f.Tree.SetFilterCondition(ColName, QStringLiteral("o"));
    auto *box = f.Tree.findChild<TFilterBox *>(QStringLiteral("FilterBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(f.Names(f.Tree.ViewNodes()), QStringList({ "Europe", "Germany", "Bonn" }));
    // Emitting the signal replaces the click on the box; all eight nodes must be back as soon as
    // it returns.
    emit box->ClearRequested();
    EXPECT_EQ(f.Tree.ViewNodes().size(), 8);
}

TEST(TreeList, LayoutRoundTripWithoutCreatingColumns)
{
    QByteArray layout;
    {
        TTreeFixture f;
        // The header order becomes Selected, Type, Name. Type takes its place while still hidden
        // and appears between the other two once it is shown.
        f.Tree.View()->header()->moveSection(ColSelected, 0);
        f.Tree.View()->header()->resizeSection(ColName, 150);
        f.Tree.SetColumnVisible(ColType, true);
        layout = f.Tree.SaveLayout();
    }
    // Has just one of the three stored columns. Unlike the grid, the tree takes the width for the
    // column it knows and does not create the others.
    TTreeList other;
    TGridColumn name;
    name.Name = QStringLiteral("TreeItemsName");
    other.AddColumn(name);
    ASSERT_TRUE(other.RestoreLayout(layout));
    EXPECT_EQ(other.ColumnCount(), 1);
    EXPECT_EQ(other.View()->columnWidth(0), 150);

    TTreeFixture g;
    ASSERT_TRUE(g.Tree.RestoreLayout(layout));
    EXPECT_EQ(g.Tree.VisibleColumns(), QList<int>({ ColSelected, ColType, ColName }));
    // The length is given because the first byte is zero; without it the text would end there and
    // the array would be empty.
    EXPECT_FALSE(g.Tree.RestoreLayout(QByteArray("\x00\x01", 2)));
}

TEST(TreeList, DeletingANodeTakesItsSubtree)
{
    TTreeFixture f;
    f.Tree.DeleteNode(f.Nodes.value("Germany"));
    EXPECT_EQ(f.Names(f.Tree.ViewNodes()),
              QStringList({ "Europe", "France", "Paris", "Asia", "Japan" }));
    EXPECT_FALSE(f.Tree.IsNode(f.Nodes.value("Berlin")));
    // The parent was deleted along with Germany, so no node is created and -1 comes back.
    EXPECT_EQ(f.Tree.AddNode(f.Nodes.value("Berlin")), -1);
    EXPECT_EQ(f.Tree.NodeLevel(f.Nodes.value("Paris")), 2);
}

TEST(TreeList, DeleteChildrenEmptiesANodeAndTheNumbersComeBack)
{
    TTreeFixture f;
    const int europe = f.Nodes.value("Europe");
    const int japan = f.Nodes.value("Japan");
    f.Tree.SetMultiSelect(true);
    // Selected so that the deletion below also has to take a node out of the remembered click
    // order.
    f.Tree.SelectNode(f.Nodes.value("Paris"));
    f.Tree.DeleteChildren(europe);
    EXPECT_TRUE(f.Tree.IsNode(europe));
    EXPECT_TRUE(f.Tree.NodeChildren(europe).isEmpty());
    for (const char *gone : { "Germany", "Bonn", "Berlin", "France", "Paris" })
        EXPECT_FALSE(f.Tree.IsNode(f.Nodes.value(gone))) << gone;
    EXPECT_EQ(f.Names(f.Tree.ViewNodes()), QStringList({ "Europe", "Asia", "Japan" }));
    EXPECT_TRUE(f.Tree.SelectedNodesInOrder().isEmpty());

    // New nodes take the freed numbers: the list does not grow, living nodes keep theirs.
    QList<int> added;
    for (int i = 0; i < 5; ++i) {
        added.append(f.Tree.AddNode(japan));
        f.Tree.SetValue(added.last(), ColName, QStringLiteral("n%1").arg(i));
    }
    // Which freed number is handed out first is not fixed, so both lists are sorted and compared
    // as sets.
    std::sort(added.begin(), added.end());
    QList<int> freed;
    for (const char *gone : { "Germany", "Bonn", "Berlin", "France", "Paris" })
        freed.append(f.Nodes.value(gone));
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(added, freed);
    // The five freed numbers are used up, so the list grows now: 0 to 7 are taken and 8 is next.
    EXPECT_EQ(f.Tree.AddNode(japan), 8);
    EXPECT_EQ(f.Tree.Value(japan, ColName).toString(), QStringLiteral("Japan"));
    EXPECT_EQ(f.Tree.NodeLevel(added.first()), 2);
    // A reused number starts bare: no values, image or expansion of the node before.
    EXPECT_EQ(f.Tree.ImageIndex(added.first()), -1);
    EXPECT_FALSE(f.Tree.IsExpanded(added.first()));
    // The nodes deleted before had false in this column, so a null value shows that the old cells
    // were dropped.
    EXPECT_TRUE(f.Tree.Value(added.first(), ColSelected).isNull());

    // -1 stands for the invisible root, so all nodes go and numbering starts again at 0.
    f.Tree.DeleteChildren(-1);
    EXPECT_TRUE(f.Tree.AllNodes().isEmpty());
    EXPECT_EQ(f.Tree.AddNode(), 0);
    f.Tree.DeleteChildren(12345); // no such node
    EXPECT_EQ(f.Tree.AllNodes().size(), 1);
}

TEST(TreeList, ViewPaintedDuringAnUpdateReadsOnlyWhatItWasShown)
{
    // A modal loop run inside an update paints the view over the last refresh while the
    // nodes have already changed: emptied, or numbers given to other parents.
    TTreeFixture f;
    f.Tree.resize(300, 300);
    f.Tree.show();
    // Taken before the update, like the indexes a view holds from its last refresh.
    const QModelIndex germany = f.Tree.Model()->IndexOfNode(f.Nodes.value("Germany"));
    // Until EndUpdate the model keeps answering from the rows of the last refresh, while calls
    // such as NodeParent() already see the changed nodes.
    f.Tree.BeginUpdate();
    f.Tree.DeleteChildren(f.Nodes.value("Europe"));
    // Five new nodes take the five freed numbers, so each old number below Europe now belongs to a
    // child of Japan.
    for (int i = 0; i < 5; ++i)
        f.Tree.AddNode(f.Nodes.value("Japan"));
    f.Tree.SetExpanded(f.Nodes.value("Japan"), true);
    // Germany's number now names a node below Japan; the row the view holds is still below
    // Europe.
    EXPECT_EQ(f.Tree.NodeParent(f.Nodes.value("Germany")), f.Nodes.value("Japan"));
    EXPECT_EQ(f.Tree.Model()->parent(germany),
              f.Tree.Model()->IndexOfNode(f.Nodes.value("Europe")));
    // Renders the tree into an image at once and so runs the paint code in the middle of the
    // update. The image is dropped; what counts is that painting does not reach for nodes that
    // have changed or, after Clear, are gone.
    f.Tree.grab();
    f.Tree.Clear();
    f.Tree.grab();
    f.Tree.AddNode();
    f.Tree.EndUpdate();
    EXPECT_EQ(f.Tree.ViewNodes(), QList<int>({ 0 }));
}

TEST(TreeList, TreeFollowsTheFirstVisibleColumn)
{
    TTreeFixture f;
    f.Tree.resize(500, 300);
    f.Tree.show();
    QTreeView *view = f.Tree.View();
    // Measures how far a cell is indented: its left edge minus the left edge of its column.
    // Subtracting the column position keeps the result independent of the column order. Only the
    // column that carries the branches is indented.
    auto indentOf = [&](const char *iName, int iColumn) {
        return view->visualRect(f.Tree.Model()->IndexOfNode(f.Nodes.value(iName), iColumn)).left()
            - view->columnViewportPosition(iColumn);
    };
    // Type (column 0) hidden: the branches and indentation are on Name.
    EXPECT_EQ(view->treePosition(), int(ColName));
    EXPECT_GT(indentOf("Berlin", ColName), indentOf("Germany", ColName));
    EXPECT_GT(indentOf("Germany", ColName), indentOf("Europe", ColName));

    struct Case
    {
        const char *Name;
        std::function<void()> Change;
        int Expected;
    };
    // Unlike the other tables, these cases share one tree and build on each other, so their order
    // matters. "Selected hidden" gives Name only because Type was hidden two steps earlier.
    const QList<Case> cases = {
        { "Type shown", [&] { f.Tree.SetColumnVisible(ColType, true); }, ColType },
        { "Type hidden again", [&] { f.Tree.SetColumnVisible(ColType, false); }, ColName },
        { "Selected moved first",
          [&] { view->header()->moveSection(view->header()->visualIndex(ColSelected), 0); },
          ColSelected },
        { "Selected hidden", [&] { f.Tree.SetColumnVisible(ColSelected, false); }, ColName },
        { "a refresh keeps it", [&] { f.Tree.AddNode(); }, ColName },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        EXPECT_EQ(view->treePosition(), c.Expected);
        // The position alone is just a setting; the deeper indentation of Berlin shows that the
        // layout really follows it.
        EXPECT_GT(indentOf("Berlin", c.Expected), indentOf("Europe", c.Expected));
    }

    // A stored layout with another order.
    const QByteArray layout = f.Tree.SaveLayout();
    TTreeFixture g;
    // Starts with Selected shown, so the restore has to hide it and then place the branches on
    // Name, the first visible column of the stored order.
    g.Tree.SetColumnVisible(ColSelected, true);
    ASSERT_TRUE(g.Tree.RestoreLayout(layout));
    EXPECT_EQ(g.Tree.View()->treePosition(), int(ColName));
}

} // namespace
