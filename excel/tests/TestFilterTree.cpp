// The filter pane's tree: the nodes it makes for each kind of filter and selection, its answers
// to the workspace notices, the dialogs its double-click opens, and its rebuilds from a
// workbook's markers, nested ones included.

#include "excel/FilterTree.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "excel/tests/support/FilterDialogServer.h"
#include "excel/tests/support/FilterPaneProbe.h"
#include "platform/excel/ExcelTypes.h"
#include "tests/support/PrintQt.h"
#include "workspace/TypeNotice.h"
#include "workspace/WorkspaceList.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// A node's text and image as one value, so a whole list of children, order included, can be
// compared in a single expectation.
struct TChild
{
    QString Caption;
    int Image;
    bool operator==(const TChild &) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages, which
// then read like "DE" 211 instead of raw bytes.
void PrintTo(const TChild &iChild, std::ostream *oStream)
{
    *oStream << '"' << iChild.Caption.toStdString() << "\" " << iChild.Image;
}

// "Item:I<n>=Caption <n>" or, for items filters, "I<n>=Caption <n>".
QStringList Lines(int iCount, const QString &iPrefix = QString())
{
    // Lines(2, "Item:") gives "Item:I0=Caption 0" and "Item:I1=Caption 1". A count of 0 gives an
    // empty list, and both places in the pattern are filled from the same number.
    QStringList lines;
    for (int i = 0; i < iCount; ++i)
        lines.append(iPrefix + QStringLiteral("I%1=Caption %1").arg(i));
    return lines;
}

// Selection lines for consecutive days in March 2024, the ISO date before the equals sign and the
// dotted one after it: Days(1, 2) gives "2024-03-01=01.03.2024" and "2024-03-02=02.03.2024".
// Nothing stops at the end of the month, so iFirst + iCount - 1 must stay at or below 31.
QStringList Days(int iFirst, int iCount)
{
    QStringList lines;
    for (int day = iFirst; day < iFirst + iCount; ++day)
        lines.append(QStringLiteral("2024-03-%1=%1.03.2024").arg(day, 2, 10, QLatin1Char('0')));
    return lines;
}

// Fixture for a tree that stands alone, without a task pane. Notices do not arrive by themselves
// here, so the tests add the nodes and call the Receive methods by hand.
class FilterTreeNodes : public TFilterDialogTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it provides FWorkspace. A fatal assertion in it only leaves
        // the base function, hence the check after it before the workspace is touched.
        TFilterDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        // The tests compare the nodes' workspace column, and the messages built from it, with this
        // name.
        FWorkspace->SetFileName(QStringLiteral("Sales"));
        // The size is fixed and the tree shown so that the view lays out its rows. The tests read
        // row rectangles for the indentation check and to aim mouse clicks.
        FTree.resize(220, 400);
        FTree.show();
    }

    // Reads one level only, in the tree's own order; an iNode of -1 would read the top-level
    // nodes.
    QList<TChild> Children(int iNode) const
    {
        QList<TChild> children;
        for (int child : FTree.NodeChildren(iNode))
            children.append({ FTree.Value(child, FTree.CaptionColumn()).toString(),
                              FTree.ImageIndex(child) });
        return children;
    }

    // A filter without a node is recorded as a failure, but the test runs on with the node number
    // the lookup left behind.
    int Node(TFilter *iFilter) const
    {
        int node = -1;
        EXPECT_TRUE(FTree.FindFilterNode(iFilter, node)) << qPrintable(iFilter->Name());
        return node;
    }

    // Declared before FTree, so it is constructed before the tree and destroyed after it.
    TStyleModuleForm FStyles;
    TFilterTree FTree;
};

// Each row sets a selection on one of the demo filters, adds that filter to an emptied tree and
// compares the children. The node's own caption and image are the same check for every row, with
// or without a selection.
TEST_F(FilterTreeNodes, EachFilterGetsANodeAndItsSelectionBelowIt)
{
    // Expected children for Lines(iCount): the child shows the part before the equals sign, so
    // "I0=Caption 0" becomes "I0" with image 211.
    auto items = [](int iCount) {
        QList<TChild> result;
        for (int i = 0; i < iCount; ++i)
            result.append({ QStringLiteral("I%1").arg(i), 211 });
        return result;
    };
    // One row: Filter is the filter's name, Change edits its selection before the node is made,
    // and Expected lists the children from top to bottom.
    struct TCase
    {
        const char *Name;
        const char *Filter;
        std::function<void(TFilter *)> Change; // none: the demo's selection
        QList<TChild> Expected;
    };
    // The rows sit on the limits. An items filter shows at most 100 children and then one "..."
    // node, so 101 and 150 items both give 101 children, while a tree filter shows all 150. The
    // day filter joins an unbroken run into one node with its count, as for 3 and 31 days, but
    // lists two days, or three with a gap, singly. Five consecutive days in the Region filter stay
    // single, so the joining depends on the filter and not on the text looking like dates.
    const TCase cases[] = {
        { "demo items", "Region", {}, { { "DE", 211 }, { "FR", 211 } } },
        { "demo days", "Period", {}, { { "2024-03-01 .. 2024-03-03 (3)", 211 } } },
        { "demo tree", "Products", {}, { { "Hardware", 178 } } },
        { "no item", "Region", [](TFilter *f) { f->Items().clear(); }, {} },
        { "one item", "Region", [](TFilter *f) { f->Items() = Lines(1); }, items(1) },
        { "100 items", "Region", [](TFilter *f) { f->Items() = Lines(100); }, items(100) },
        { "101 items",
          "Region",
          [](TFilter *f) { f->Items() = Lines(101); },
          items(100) + QList<TChild> { { "...", 211 } } },
        { "150 items",
          "Region",
          [](TFilter *f) { f->Items() = Lines(150); },
          items(100) + QList<TChild> { { "...", 211 } } },
        { "two days", "Period", [](TFilter *f) { f->Items() = Days(1, 2); },
          { { "2024-03-01", 211 }, { "2024-03-02", 211 } } },
        { "days apart", "Period", [](TFilter *f) { f->Items() = Days(1, 1) + Days(3, 2); },
          { { "2024-03-01", 211 }, { "2024-03-03", 211 }, { "2024-03-04", 211 } } },
        { "five days, no day filter",
          "Region",
          [](TFilter *f) { f->Items() = Days(1, 5); },
          { { "2024-03-01", 211 },
            { "2024-03-02", 211 },
            { "2024-03-03", 211 },
            { "2024-03-04", 211 },
            { "2024-03-05", 211 } } },
        { "a month as a range", "Period", [](TFilter *f) { f->Items() = Days(1, 31); },
          { { "2024-03-01 .. 2024-03-31 (31)", 211 } } },
        { "tree kinds",
          "Products",
          [](TFilter *f) {
              // In a tree filter the part before the colon chooses the image: "Sum" gives 178,
              // "Sum/Kpi" gives 332 and "Item" gives 211. None of it appears in the child's text.
              f->Items() = { "Sum:Hardware=Hardware", "Sum/Kpi:Margin=Margin", "Item:P1=P1" };
          },
          { { "Hardware", 178 }, { "Margin", 332 }, { "P1", 211 } } },
        { "150 tree lines, all shown",
          "Products",
          [](TFilter *f) { f->Items() = Lines(150, QStringLiteral("Item:")); },
          items(150) },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TFilter *filter = Filter<TFilter>(row.Filter);
        // The filters outlive the row, and several rows use the same one. The selection is kept
        // here and put back at the end of the row, so that a row without a Change really sees the
        // demo's selection.
        const QStringList saved = filter->Items();
        if (row.Change)
            row.Change(filter);
        // One tree serves all rows; without the clearing, the check for a single top-level node
        // would fail from the second row on.
        FTree.Clear();
        FTree.AddFilterNode(filter);
        ASSERT_EQ(FTree.NodeChildren(-1).size(), 1);
        const int node = FTree.NodeChildren(-1).first();
        EXPECT_EQ(FTree.Value(node, FTree.CaptionColumn()).toString(), filter->Caption());
        EXPECT_EQ(FTree.ImageIndex(node), 185);
        EXPECT_EQ(Children(node), row.Expected);
        // The children carry the workspace and filter names as well, not just the filter's node.
        // That is how a double-click on a child can be led back to its filter.
        for (int n : FTree.AllNodes()) {
            EXPECT_EQ(FTree.Value(n, FTree.WorkspaceColumn()).toString(), "Sales");
            EXPECT_EQ(FTree.Value(n, FTree.NameColumn()).toString(), row.Filter);
        }
        // A filter with an empty selection has no child to measure and nothing to expand, and
        // first() on its empty child list would be invalid.
        if (!row.Expected.isEmpty()) {
            EXPECT_TRUE(FTree.View()->isExpanded(FTree.Model()->IndexOfNode(node)));
            // The child's text starts to the right of its parent's.
            const int column = FTree.CaptionColumn();
            EXPECT_GT(
                FTree.View()->visualRect(FTree.Model()->IndexOfNode(FTree.NodeChildren(node).first(), column)).left(),
                FTree.View()->visualRect(FTree.Model()->IndexOfNode(node, column)).left());
        }
        filter->Items() = saved;
    }
}

// Checks the tree's fixed set-up, then the three column captions in each language, including the
// two columns that are hidden.
TEST_F(FilterTreeNodes, OnlyCaptionShowsWithoutHeaders)
{
    EXPECT_EQ(FTree.VisibleColumns(), QList<int>({ FTree.CaptionColumn() }));
    EXPECT_TRUE(FTree.View()->isHeaderHidden());
    EXPECT_FALSE(FTree.IsEditable());
    EXPECT_TRUE(FTree.ColumnAutoWidth());
    struct TCase
    {
        const char *Language;
        QStringList Captions;
    };
    const TCase cases[] = {
        { "", { "Workspace", "Name", "Caption" } },
        { "German", { "Arbeitsbereich", "Name", "Beschriftung" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Language);
        FStyles.LoadLanguage(row.Language);
        // A new tree for each language, made after the load, because the fixture's tree was
        // constructed before any of these languages was loaded.
        TFilterTree tree;
        QStringList captions;
        for (int column : { tree.WorkspaceColumn(), tree.NameColumn(), tree.CaptionColumn() })
            captions.append(tree.Column(column).Caption);
        EXPECT_EQ(captions, row.Captions);
    }
    // Leaves the empty language loaded, the one whose captions the first row expects, and not
    // German.
    FStyles.LoadLanguage(QString());
}

TEST_F(FilterTreeNodes, FindFilterNodeGoesByTheTwoNames)
{
    TFilter *region = Filter<TFilter>("Region");
    TFilter *products = Filter<TFilter>("Products");
    FTree.AddFilterNode(region);
    FTree.AddFilterNode(products);
    // Names as another writer stored them: other case, blanks around.
    const int first = FTree.NodeChildren(-1).first();
    // Both stored names are spoiled, so the lookup succeeds only if it ignores case and
    // surrounding blanks in each of them.
    FTree.SetValue(first, FTree.WorkspaceColumn(), " sALES ");
    FTree.SetValue(first, FTree.NameColumn(), "region ");
    int node = -1;
    EXPECT_TRUE(FTree.FindFilterNode(region, node));
    EXPECT_EQ(node, first);
    EXPECT_TRUE(FTree.FindFilterNode(products, node));
    EXPECT_EQ(node, FTree.NodeChildren(-1).at(1));

    // The same filter name in another workspace is another filter.
    TOwned<TWorkspace> other { new TWorkspace };
    // The name begins with "Sales", so a lookup that compared only the start of the workspace name
    // would wrongly find the Region node.
    other->SetFileName("Sales2");
    auto *copy = new TItemsFilter(other.get());
    QString error;
    ASSERT_TRUE(copy->SetName("Region", error));
    EXPECT_FALSE(FTree.FindFilterNode(copy, node));
    // node still held the number of the Products node from the last success. The -1 shows that a
    // failed lookup resets it, so callers never go on with an old node.
    EXPECT_EQ(node, -1);
    EXPECT_FALSE(FTree.FindFilterNode(nullptr, node));
    // A filter without a workspace gets no node and is never found.
    TOwned<TItemsFilter> loose { new TItemsFilter(nullptr) };
    ASSERT_TRUE(loose->SetName("Region", error));
    EXPECT_FALSE(FTree.FindFilterNode(loose.get(), node));
    FTree.AddFilterNode(loose.get());
    // Still the two nodes from the beginning: adding the filter without a workspace was ignored.
    EXPECT_EQ(FTree.NodeChildren(-1).size(), 2);
}

// Calls the notice methods directly and compares node numbers as well as texts, which tells a node
// left alone from one that was removed and made again with the same text.
TEST_F(FilterTreeNodes, NoticesChangeOnlyTheSendersNode)
{
    TItemsFilter *region = Filter<TItemsFilter>("Region");
    TFilter *period = Filter<TFilter>("Period");
    FTree.AddFilterNode(region);
    FTree.AddFilterNode(period);
    const int regionNode = Node(region);
    const int periodNode = Node(period);
    const QList<int> periodChildren = FTree.NodeChildren(periodNode);

    // Caption: the node's text, its children untouched.
    const QList<int> regionChildren = FTree.NodeChildren(regionNode);
    region->SetCaption("Area");
    FTree.ReceiveNoticeFilterCaption(region, "Filter_SetCaption");
    EXPECT_EQ(FTree.Value(regionNode, FTree.CaptionColumn()).toString(), "Area");
    EXPECT_EQ(FTree.NodeChildren(regionNode), regionChildren);

    // Change: that node's children again, the other node as it was.
    region->Items() = { "IT=Italien" };
    FTree.ReceiveNoticeFilterChange(region, "");
    EXPECT_EQ(Children(regionNode), QList<TChild>({ { "IT", 211 } }));
    EXPECT_EQ(FTree.NodeChildren(periodNode), periodChildren);
    EXPECT_TRUE(FTree.View()->isExpanded(FTree.Model()->IndexOfNode(regionNode)));

    // Senders that are no filters, and filters not shown, change nothing.
    TFilter *products = Filter<TFilter>("Products");
    const QList<int> before = FTree.AllNodes();
    // Three kinds of sender that must be ignored: a component that is no filter, a filter without
    // a node, and null. All three notices run for each, with the node list compared after every
    // round.
    for (TComponent *sender : { static_cast<TComponent *>(FWorkspace.get()),
                                static_cast<TComponent *>(products),
                                static_cast<TComponent *>(nullptr) }) {
        FTree.ReceiveNoticeFilterCaption(sender, "");
        FTree.ReceiveNoticeFilterChange(sender, "");
        FTree.ReceiveNoticeFilterDelete(sender, "");
        EXPECT_EQ(FTree.AllNodes(), before);
    }
    EXPECT_EQ(FTree.Value(regionNode, FTree.CaptionColumn()).toString(), "Area");

    // Delete: the node goes with its children.
    FTree.ReceiveNoticeFilterDelete(region, "");
    EXPECT_FALSE(FTree.IsNode(regionNode));
    EXPECT_EQ(FTree.NodeChildren(-1), QList<int>({ periodNode }));
    // Only Period's node and its children are left. With the demo selection that is 1 + 1 = 2,
    // since its three days share one range node.
    EXPECT_EQ(FTree.AllNodes().size(), 1 + periodChildren.size());
}

TEST_F(FilterTreeNodes, DoubleClickOpensTheNodesFilter)
{
    TWorkspaceList list(16);
    // Puts the global list back even when an assertion leaves the test early. It is declared after
    // the local list and so destroyed before it, which keeps OpenWorkspaces from pointing at a
    // list that is gone.
    struct TOpenGuard
    {
        TWorkspaceList *Saved = OpenWorkspaces;
        ~TOpenGuard() { OpenWorkspaces = Saved; }
    } openGuard;
    OpenWorkspaces = &list;
    // The fixture gives up ownership before the list takes the workspace; otherwise two owners
    // would delete it.
    TWorkspace *workspace = FWorkspace.release();
    ASSERT_TRUE(list.InsertWorkspace(workspace));
    FWorkspace.reset(new TWorkspace); // the fixture's, unused here

    TFilter *region = nullptr;
    ASSERT_TRUE(workspace->FindFilter("Region", region));
    TFilter *products = nullptr;
    ASSERT_TRUE(workspace->FindFilter("Products", products));
    FTree.AddFilterNode(region);
    FTree.AddFilterNode(products);
    int regionNode = -1;
    ASSERT_TRUE(FTree.FindFilterNode(region, regionNode));
    int productsNode = -1;
    ASSERT_TRUE(FTree.FindFilterNode(products, productsNode));
    const int regionChild = FTree.NodeChildren(regionNode).last();

    // Sends a double-click at a viewport position and returns one line for each dialog it opened,
    // the form's name followed by its text, or by its caption where the text is empty.
    auto doubleClick = [&](const QPoint &iAt) {
        QStringList shown;
        // Answers every dialog with Rejected while it is in scope, so a modal dialog cannot hold
        // up the test and no change is accepted.
        TModalResponderGuard guard([&](QDialog *) { return int(QDialog::Rejected); });
        QWidget *viewport = FTree.View()->viewport();
        // Press and release come before the double-click event, the order in which Qt delivers a
        // real one, so that the view has seen the first click on that row.
        QMouseEvent press(QEvent::MouseButtonPress, iAt, viewport->mapToGlobal(iAt),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, iAt, viewport->mapToGlobal(iAt),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        QMouseEvent event(QEvent::MouseButtonDblClick, iAt, viewport->mapToGlobal(iAt),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
        for (const TModalRecord &record : guard.Shown())
            shown.append(record.FormName + " "
                         + (record.Text.isEmpty() ? record.Caption : record.Text));
        return shown;
    };
    // The middle of the node's caption cell in viewport coordinates; the caption is the column
    // that is visible.
    auto at = [&](int iNode) {
        return FTree.View()->visualRect(FTree.Model()->IndexOfNode(iNode, FTree.CaptionColumn()))
            .center();
    };
    const QString question = "WinAskDialogForm ";

    // At is a function, not a point, so the position is worked out when the row runs, after Before
    // has made its change.
    struct TCase
    {
        const char *Name;
        std::function<QPoint()> At;
        std::function<void()> Before;
        QStringList Expected;
    };
    // The order of the rows matters. "filter gone" renames the child's filter for good, and
    // "workspace closed" deletes the workspace, after which the filter pointers above must not be
    // used. The last row still has the name "Gone" in its node, yet the message is about the
    // workspace, so the workspace is looked up before the filter.
    const TCase cases[] = {
        { "filter node", [&] { return at(regionNode); }, {}, { "WinItemsFilterForm Region" } },
        { "child", [&] { return at(regionChild); }, {}, { "WinItemsFilterForm Region" } },
        { "tree filter",
          [&] { return at(FTree.NodeChildren(productsNode).first()); },
          {},
          { "WinTreeFilterForm Product/Groups" } },
        { "beside the nodes",
          [&] { return QPoint(10, FTree.View()->viewport()->height() - 5); },
          {},
          {} },
        { "filter gone",
          [&] { return at(regionChild); },
          [&] { FTree.SetValue(regionChild, FTree.NameColumn(), "Gone"); },
          { question + "Filter \"Gone\" in workspace \"Sales\" not found." } },
        { "workspace closed",
          [&] { return at(regionChild); },
          [&] { list.DeleteWorkspace(workspace); },
          { question + "Workspace \"Sales\" not found." } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        if (row.Before)
            row.Before();
        // Empties the request log, so the check below sees just this row's requests.
        EXPECT_TRUE(FServer->ClearLog());
        EXPECT_EQ(doubleClick(row.At()), row.Expected);
        // Where no filter dialog opens, no request may reach the server either. The test for an
        // empty list comes first because first() needs an element.
        if (row.Expected.isEmpty() || row.Expected.first().startsWith(question)) {
            EXPECT_TRUE(Bodies().isEmpty()) << qPrintable(Bodies().join('|'));
        }
    }
}

// The tree on the probe pane of a host window, the notices passed on as the pane will.
class FilterTreePane : public TFilterPaneProbeTest
{
protected:
    // Puts a new tree on the window's probe pane and routes the notices to it. A second call
    // replaces both FTree and the handler, so only the latest tree is served.
    TFilterTree *PutTree(THostWindow *iWindow)
    {
        auto *tree = PutOnPane(ProbePane(iWindow), new TFilterTree);
        FTree = tree;
        OnNotice = [this](const TPaneNotice &iNotice) {
            // The handler can outlive the tree, and then FTree is null. Notices meant for other
            // panes are dropped as well, so a tree on one window does not react twice when several
            // windows are open.
            if (!FTree || iNotice.Pane != FTree->FilterTaskPane())
                return;
            switch (iNotice.Kind) {
            case nkFilterCaption:
                FTree->ReceiveNoticeFilterCaption(iNotice.Sender, iNotice.NoticeInfo);
                break;
            case nkFilterChange:
                FTree->ReceiveNoticeFilterChange(iNotice.Sender, iNotice.NoticeInfo);
                break;
            case nkFilterDelete:
                FTree->ReceiveNoticeFilterDelete(iNotice.Sender, iNotice.NoticeInfo);
                break;
            case nkWorkspaceLoad:
                FTree->ReceiveNoticeWorkspaceLoad(iNotice.Sender, iNotice.NoticeInfo);
                break;
            default:
                break;
            }
        };
        return tree;
    }

    // The top-level captions only, from top to bottom, so a comparison also checks the order of
    // the filters.
    QStringList Captions() const
    {
        QStringList captions;
        for (int node : FTree->NodeChildren(-1))
            captions.append(FTree->Value(node, FTree->CaptionColumn()).toString());
        return captions;
    }

    // Returns the first match, or -1. Since -1 also stands for the top level in NodeChildren, the
    // caption must exist when the result is passed straight on.
    int NodeOf(const QString &iCaption) const
    {
        for (int node : FTree->NodeChildren(-1))
            if (FTree->Value(node, FTree->CaptionColumn()).toString() == iCaption)
                return node;
        return -1;
    }

    // Becomes null by itself when the tree is destroyed with its window, which the notice handler
    // relies on.
    QPointer<TFilterTree> FTree;
};

TEST_F(FilterTreePane, UpdateFiltersShowsTheWorkbooksPaneFilters)
{
    struct TCase
    {
        const char *Name;
        QList<QPair<QString, QString>> Cells;
        QStringList Captions;
        // How many workspace files the update is expected to fetch from the server.
        int Loads;
    };
    // The order follows the rows of the sheet and then the columns: B1, A2, C3 gives Period,
    // Region, Products. The second Region marker in A4 adds nothing. Markers naming an unknown
    // filter or workspace are skipped without stopping the rest, and the unknown workspace causes
    // no file request.
    const TCase cases[] = {
        { "no markers", { { "A1", "Region" }, { "B2", "Sales" } }, {}, 0 },
        // A filter's cell marker loads the workspace but is no pane marker.
        { "a cell marker", { { "B2", "<<Filter#Sales=Region>>" } }, {}, 1 },
        { "three filters in the sheet's order",
          { { "B1", Marker("Sales", "Period") },
            { "A2", Marker("Sales", "Region") },
            { "C3", Marker("Sales", "Products") },
            { "A4", Marker("Sales", "Region") } },
          { "Period", "Region", "Products" },
          1 },
        { "missing filter and workspace left out",
          { { "A1", Marker("Sales", "Nothing") },
            { "A2", Marker("Nowhere", "Region") },
            { "A3", Marker("Sales", "Products") } },
          { "Products" },
          1 },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // A workspace left open by the row before would not be fetched again, and the count of
        // loads would come out as 0.
        OpenWorkspaces->Clear();
        THostWindow *window = NewWindow();
        ASSERT_TRUE(window);
        TFilterTree *tree = PutTree(window);
        WriteCells(window, row.Cells);
        ASSERT_TRUE(FServer->ClearLog());
        tree->UpdateFilters();
        EXPECT_EQ(Captions(), row.Captions);
        EXPECT_EQ(CountRequests("GET FILE"), row.Loads);
        // The updating state must have ended by the time the call returns, nested rebuilds
        // included.
        EXPECT_FALSE(tree->IsUpdating());
        // Without a pane, or a pane without a workbook: nothing.
        tree->SetFilterTaskPane(nullptr);
        tree->UpdateFilters();
        EXPECT_TRUE(tree->AllNodes().isEmpty());
        tree->SetFilterTaskPane(ProbePane(window));
    }
}

// The collection loads the workspace, whose load notice asks for a rebuild while the first
// one runs: one more rebuild follows it, and each filter shows once.
TEST_F(FilterTreePane, ALoadDuringTheRebuildRebuildsOnceMoreNotTwiceOver)
{
    // The case depends on this: were the workspace already open, the update would load nothing and
    // no notice would arrive during it.
    ASSERT_FALSE(OpenWorkspaces->FindWorkspace("Sales"));
    THostWindow *window = NewWindow();
    ASSERT_TRUE(window);
    TFilterTree *tree = PutTree(window);
    WriteMarkers(window, "Sales", { "Region", "Period", "Products" });
    ASSERT_TRUE(FServer->ClearLog());
    tree->UpdateFilters();
    EXPECT_EQ(Captions(), QStringList({ "Region", "Period", "Products" }));
    // Three filter nodes, two items below Region, one range below Period and one group below
    // Products make 7. Filters added by both rebuilds would give more.
    EXPECT_EQ(tree->AllNodes().size(), 3 + 2 + 1 + 1);
    EXPECT_EQ(CountRequests("GET FILE"), 1);
    bool loadSeen = false;
    for (const TPaneNotice &notice : Notices)
        loadSeen = loadSeen || notice.Kind == nkWorkspaceLoad;
    // Proves that a load notice was really sent; without it the counts above could be right with
    // no second rebuild at all.
    EXPECT_TRUE(loadSeen);
}

// Here the notices travel from the workspace through the pane to the tree. The test only changes
// filters and never calls a Receive method itself.
TEST_F(FilterTreePane, NoticesOfTheWorkspaceReachTheirNodes)
{
    THostWindow *window = NewWindow();
    ASSERT_TRUE(window);
    TFilterTree *tree = PutTree(window);
    WriteMarkers(window, "Sales", { "Region", "Products" });
    tree->UpdateFilters();
    TItemsFilter *region = static_cast<TItemsFilter *>(FindFilter("Region"));
    ASSERT_TRUE(region);
    const int regionNode = NodeOf("Region");
    const QList<int> products = tree->NodeChildren(NodeOf("Products"));

    region->SetCaption("Area");
    EXPECT_EQ(Captions(), QStringList({ "Area", "Products" }));
    // The change of format reaches the tree as a filter change. The children are built again with
    // the captions in place of the keys, so DE and FR become Deutschland and Frankreich.
    region->SetFormat(ffCaption);
    QStringList children;
    for (int child : tree->NodeChildren(regionNode))
        children.append(tree->Value(child, tree->CaptionColumn()).toString());
    EXPECT_EQ(children, QStringList({ "Deutschland", "Frankreich" }));
    EXPECT_EQ(tree->NodeChildren(NodeOf("Products")), products);

    // A filter not shown goes without a change here.
    const QList<int> before = tree->AllNodes();
    // Freeing a filter that has no marker sends its notice too, and the tree must let it pass.
    TComponent::Free(FindFilter("Period"));
    EXPECT_EQ(tree->AllNodes(), before);
    // From here on region points to a deleted filter and must not be used.
    TComponent::Free(region);
    EXPECT_EQ(Captions(), QStringList({ "Products" }));
    // The Products node and its single child.
    EXPECT_EQ(tree->AllNodes().size(), 2);

    // A load rebuilds from the workbook, whatever the sender.
    OpenWorkspace()->SendNotice(nkWorkspaceLoad, QString());
    // The Region marker is still in the sheet, but its filter was freed above and the workspace
    // was not read again, so the rebuild leaves it out.
    EXPECT_EQ(Captions(), QStringList({ "Products" }));

    // The pane's EnableDisable takes the whole tree.
    ProbePane(window)->EnableDisable(false);
    EXPECT_FALSE(tree->View()->isEnabled());
    ProbePane(window)->EnableDisable(true);
    EXPECT_TRUE(tree->View()->isEnabled());
}

// The dialog a double-click opened sees the workspace loaded again (as a load during its OK
// would): the tree is rebuilt under the running double-click.
TEST_F(FilterTreePane, ARebuildFromInsideTheTreesOwnDialog)
{
    THostWindow *window = NewWindow();
    ASSERT_TRUE(window);
    TFilterTree *tree = PutTree(window);
    WriteMarkers(window, "Sales", { "Region", "Period", "Products" });
    tree->UpdateFilters();
    tree->resize(200, 400);
    tree->show();
    const int child = tree->NodeChildren(NodeOf("Region")).last();
    // Taken before the rebuild. The rebuilt tree has the same rows in the same order, so the
    // second double-click below can use this point again.
    const QPoint at
        = tree->View()->visualRect(tree->Model()->IndexOfNode(child, tree->CaptionColumn())).center();
    int rebuilt = 0;
    // Runs while the dialog is open, inside the tree's own mouse handling. The notice replaces
    // every node, the clicked one included, and the node count is taken before control returns to
    // the tree.
    TModalResponderGuard guard([&](QDialog *iDialog) {
        if (iDialog->objectName() == "WinItemsFilterForm") {
            OpenWorkspace()->SendNotice(nkWorkspaceLoad, QString());
            rebuilt = tree->AllNodes().size();
        }
        return int(QDialog::Rejected);
    });
    QWidget *viewport = tree->View()->viewport();
    QMouseEvent event(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
    // Checked before the second double-click, which opens a dialog under the same guard and would
    // add to the record.
    EXPECT_EQ(Shown(guard), QStringList({ "WinItemsFilterForm|Region|" }));
    EXPECT_EQ(rebuilt, 3 + 2 + 1 + 1);
    EXPECT_EQ(Captions(), QStringList({ "Region", "Period", "Products" }));
    // The view still answers for what it shows.
    QApplication::sendEvent(viewport, &event);
    tree->grab();
}

// An exception in the middle of a rebuild must reach the caller, yet leave neither a half-filled
// tree nor a lasting updating state.
TEST_F(FilterTreePane, AnObjectModelErrorLeavesTheTreeEmptyAndReady)
{
    THostWindow *window = NewWindow();
    ASSERT_TRUE(window);
    TFilterTree *tree = PutTree(window);
    WriteMarkers(window, "Sales", { "Region", "Period" });
    // Written to the second sheet, so the rebuild has to read both, and the filters of the first
    // sheet come first.
    WriteCells(window, { { "A1", Marker("Sales", "Products") } }, 2);
    tree->UpdateFilters();
    EXPECT_EQ(Captions(), QStringList({ "Region", "Period", "Products" }));

    // The second sheet gone under the workbook: its used range fails.
    window->Workbook()->Sheets().at(1)->Detach();
    EXPECT_THROW(tree->UpdateFilters(), TExcelError);
    EXPECT_TRUE(tree->AllNodes().isEmpty());
    // If this state stayed set after the exception, later calls could take a rebuild to be still
    // running.
    EXPECT_FALSE(tree->IsUpdating());

    THostWindow *other = NewWindow();
    ASSERT_TRUE(other);
    WriteMarkers(other, "Sales", { "Products" });
    // The same tree, moved to a pane with an intact workbook, must fill again. This shows that
    // nothing of the failed run is left in it.
    tree->SetFilterTaskPane(ProbePane(other));
    tree->UpdateFilters();
    EXPECT_EQ(Captions(), QStringList({ "Products" }));
}

} // namespace
