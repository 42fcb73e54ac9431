// The database tree against the stand-in server: the outline of the demo database with its codes
// and pictures, reading the selected node, the context menu's entries by node kind and the
// templates they write into the active command page; and the outline rules on small tables.

#include "console/EditorCommand.h"
#include "console/CommandPage.h"
#include "console/UtilImage.h"
#include "console/UtilVariable.h"
#include "console/WinDatabaseTree.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/console/ConsoleFixture.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QIcon>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

// "text:code:image" for each node, children indented by two blanks.
void Outline(const QTreeWidgetItem *iItem, int iDepth, QStringList &oLines)
{
    // A node is written before its children, so the list follows the order on screen. The indent
    // carries the nesting: depth 2 gives four blanks, and a node hung under the wrong parent no
    // longer equals its expected line.
    oLines.append(QString(iDepth * 2, u' ')
                  + QStringLiteral("%1:%2:%3")
                        .arg(iItem->text(0))
                        .arg(TDatabaseTree::NodeCode(iItem))
                        .arg(TDatabaseTree::NodeImage(iItem)));
    for (int i = 0; i < iItem->childCount(); ++i)
        Outline(iItem->child(i), iDepth + 1, oLines);
}

QStringList Outline(const QTreeWidget &iTree)
{
    QStringList lines;
    for (int i = 0; i < iTree.topLevelItemCount(); ++i)
        Outline(iTree.topLevelItem(i), 0, lines);
    return lines;
}

QTreeWidgetItem *FindNode(const QTreeWidget &iTree, const QString &iText)
{
    // MatchRecursive is needed to reach nodes below the roots, and MatchExactly keeps "Sales" from
    // finding "SalesToPlan". "Calls" is both a table and a value of that table in the demo
    // database, so that text does not identify one node.
    const QList<QTreeWidgetItem *> found
        = iTree.findItems(iText, Qt::MatchExactly | Qt::MatchRecursive);
    // QList::value gives a null pointer for an empty list, so a text that is not in the tree comes
    // back as null; callers check it or rely on the demo data.
    return found.value(0);
}

class DatabaseTreeTest : public TConsoleServerTest
{
protected:
    void SetUp() override
    {
        // An ASSERT inside StartConsole would only leave StartConsole itself; this wrapper makes
        // SetUp stop too, so no tree is built on a failed start.
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        FPages = std::make_unique<TCommandPageControl>();
        FPage = FPages->NewFile();
        FTree = std::make_unique<TDatabaseTree>();
        // With only the roots open the demo tree has 21 rows. The height has to leave blank space
        // below them, because two tests click just above the bottom edge and expect to hit no
        // node.
        FTree->resize(300, 800);
        // The handler reads FActive at each call, so a test can take the active page away and give
        // it back without building another tree.
        FTree->SetActivePageHandler([this] { return FActive ? FPage : nullptr; });
    }

    void TearDown() override
    {
        // The tree goes first because its handler captures this fixture and hands out FPage, a
        // plain pointer that came from FPages. The console is stopped last, when no widget is left
        // that could use it.
        FTree.reset();
        FPages.reset();
        StopConsole();
    }

    void Select(const QString &iText)
    {
        QTreeWidgetItem *item = FindNode(*FTree, iText);
        // A failed ASSERT leaves only this helper, not the calling test, so the node's text is put
        // in the message to show which selection was missing.
        ASSERT_TRUE(item) << iText.toStdString();
        FTree->setCurrentItem(item);
    }

    // The visible menu entries by object name, separators included.
    QStringList VisibleEntries() const
    {
        // The names are collected in menu order, so a comparison with this list checks the order
        // of the entries and the place of the separators as well as their visibility.
        QStringList names;
        for (const QAction *action : FTree->PopupDatabase->actions())
            if (action->isVisible())
                names.append(action->objectName());
        return names;
    }

    TTestSandbox FSandbox;
    std::unique_ptr<TCommandPageControl> FPages;
    TCommandPage *FPage = nullptr;
    std::unique_ptr<TDatabaseTree> FTree;
    // False makes the page handler answer null, which stands for a console without an active
    // command page.
    bool FActive = true;
};

TEST_F(DatabaseTreeTest, DemoOutlineWithCodesAndPictures)
{
    FTree->LoadDatabaseTree();
    // The whole tree comes from a single request; the nodes below the roots are not fetched one by
    // one.
    EXPECT_EQ(Server->RequestLog(QStringLiteral("SHOW DATABASE TREE")).size(), 1);
    // The code alone does not fix the picture. Region and Currency are both dimensions with code
    // 1004, but Region has picture 1 and Currency, a fixed one, has picture 2. The folders have
    // codes of their own and share picture 0, which other tests use to tell them from real nodes.
    const QStringList expected = {
        "Dimensions:1011:0",
        "  Custom:1012:0",
        "    Region:1004:1",
        "      Geo:1027:7",
        "        Europe:1023:11",
        "      Overview:1007:55",
        "      ByPopulation:1005:8",
        "    Product:1004:1",
        "      Groups:1027:7",
        "        HardwareOnly:1023:11",
        "      Flat:1027:7",
        "      Pairs:1007:55",
        "  Fixed:1013:0",
        "    Currency:1004:2",
        "    Day:1004:2",
        "    Month:1004:2",
        "    Year:1004:2",
        "    Hour:1004:2",
        "Tables:1016:0",
        "  Sales:1024:3",
        "    Amount:1006:5",
        "    Quantity:1006:5",
        "    Comment:1021:6",
        "    Q1:1022:10",
        "    Germany Only:1022:10",
        "    Half:1025:51",
        "  Calls:1024:3",
        "    Calls:1006:5",
        "    Note:1021:6",
        "  Plan:1024:3",
        "    Budget:1006:5",
        "Calculations:1008:0",
        "  YearEnd:1001:12",
        "Commands:1009:0",
        "  DailyImport:1002:52",
        "Command Groups:1010:0",
        "  Nightly:1003:53",
        "Links:1014:0",
        "  SalesToPlan:1019:57",
        "Scripts:1015:0",
        "  Cleanup:1020:9",
        "Texts:1017:0",
        "  Readme:1026:56",
        "Variables:1018:0",
        "  Rate:1028:54",
    };
    EXPECT_EQ(Outline(*FTree), expected);

    // Roots open one level; nothing deeper.
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *root = FTree->topLevelItem(i);
        SCOPED_TRACE(root->text(0).toStdString());
        EXPECT_TRUE(root->isExpanded());
        for (int j = 0; j < root->childCount(); ++j)
            EXPECT_FALSE(root->child(j)->isExpanded());
    }
    // A node whose picture is set shows one; an unknown kind would have none.
    EXPECT_FALSE(FindNode(*FTree, QStringLiteral("Region"))->icon(0).isNull());
}

TEST_F(DatabaseTreeTest, ExpandCollapseAndRefresh)
{
    FTree->LoadDatabaseTree();
    FTree->ButtonDatabaseExpandClick();
    // Geo lies three levels below its root (Dimensions, Custom, Region, Geo), so it is open only
    // if the expansion went all the way down.
    EXPECT_TRUE(FindNode(*FTree, QStringLiteral("Geo"))->isExpanded());
    FTree->ButtonDatabaseCollapseClick();
    EXPECT_FALSE(FindNode(*FTree, QStringLiteral("Dimensions"))->isExpanded());
    EXPECT_FALSE(FindNode(*FTree, QStringLiteral("Geo"))->isExpanded());

    FTree->ButtonDatabaseRefreshClick();
    // Two requests are the first load and this refresh; expanding and collapsing in between sent
    // none of this kind.
    EXPECT_EQ(Server->RequestLog(QStringLiteral("SHOW DATABASE TREE")).size(), 2);
    // The demo outline has 45 nodes. More would mean that the refresh added to the old nodes
    // instead of replacing them.
    EXPECT_EQ(Outline(*FTree).size(), 45);
    // Dimensions was collapsed just before, so this shows that a reload opens the roots again and
    // does not carry over the earlier state.
    EXPECT_TRUE(FindNode(*FTree, QStringLiteral("Dimensions"))->isExpanded());

    // Logged off, a refresh empties the tree and sends nothing.
    ConsoleConnection->SetUid(QString());
    // The log still holds the two earlier requests; without clearing it the check for an empty log
    // would fail.
    Server->ClearLog();
    FTree->ButtonDatabaseRefreshClick();
    EXPECT_EQ(FTree->topLevelItemCount(), 0);
    EXPECT_TRUE(Server->RequestLog().isEmpty());
}

TEST_F(DatabaseTreeTest, RefusedQueryShowsTheErrorAndLeavesTheTreeEmpty)
{
    FTree->LoadDatabaseTree();
    // The tree must hold nodes before the refused load, or finding it empty afterwards would prove
    // nothing.
    ASSERT_GT(FTree->topLevelItemCount(), 0);
    ASSERT_TRUE(Server->AddRule(
        QJsonObject { { "Command", "SHOW DATABASE TREE" }, { "Refuse", true }, { "Count", 1 } }));
    // The responder has to be in place before the load, since the error is shown in a modal dialog
    // that would otherwise wait for a user. It also records what was shown for the checks below.
    TModalResponderGuard guard(ModalDone(0));
    FTree->LoadDatabaseTree();
    EXPECT_EQ(FTree->topLevelItemCount(), 0);
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_TRUE(guard.Shown().first().Text.startsWith(QStringLiteral("Error: ")))
        << guard.Shown().first().Text.toStdString();
}

TEST_F(DatabaseTreeTest, ReadSelectedNodeGivesParentsOutsideFolders)
{
    FTree->LoadDatabaseTree();
    // The parent names are the ones the command templates need. Europe gives Geo and Region, which
    // become TREE=[Geo] and DIMENSION=[Region] in its edit template. Region itself hangs under
    // Custom, but Custom is a folder, so its parent name stays empty.
    const struct
    {
        const char *Node;
        int Code;
        const char *Parent;
        const char *Grandparent;
    } cases[] = {
        { "Europe", 1023, "Geo", "Region" },
        { "Geo", 1027, "Region", "" },
        { "Overview", 1007, "Region", "" },
        { "ByPopulation", 1005, "Region", "" },
        { "Amount", 1006, "Sales", "" },
        { "Comment", 1021, "Sales", "" },
        { "Q1", 1022, "Sales", "" },
        { "Half", 1025, "Sales", "" },
        // Directly under a folder: no parent name.
        { "Region", 1004, "", "" },
        { "Currency", 1004, "", "" },
        { "YearEnd", 1001, "", "" },
        { "Sales", 1024, "", "" },
        // Kinds that never name a parent.
        { "Custom", 1012, "", "" },
        { "Rate", 1028, "", "" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Node);
        Select(QString::fromLatin1(row.Node));
        int code = 0;
        QString name, parent, grandparent;
        EXPECT_TRUE(FTree->ReadSelectedTreeNode(code, name, parent, grandparent));
        EXPECT_EQ(code, row.Code);
        EXPECT_EQ(name, QString::fromLatin1(row.Node));
        EXPECT_EQ(parent, QString::fromLatin1(row.Parent));
        EXPECT_EQ(grandparent, QString::fromLatin1(row.Grandparent));
    }

    FTree->setCurrentItem(nullptr);
    int code = 0;
    // The "x" values show that a failed read clears the three names instead of leaving what the
    // caller had in them.
    QString name = "x", parent = "x", grandparent = "x";
    EXPECT_FALSE(FTree->ReadSelectedTreeNode(code, name, parent, grandparent));
    // With no selection the code is 1000, the same value that a node of an unknown kind carries.
    EXPECT_EQ(code, 1000);
    EXPECT_TRUE(name.isEmpty() && parent.isEmpty() && grandparent.isEmpty());
}

TEST_F(DatabaseTreeTest, PopupShowsTheEntriesOfTheNodeKind)
{
    FTree->LoadDatabaseTree();
    // These four close the menu for each row below, even without a selection. The separator
    // PopupDatabaseExpandLine is not among them: it appears only when entries stand before it.
    const QStringList always = { "PopupDatabaseExpand",
                                 "PopupDatabaseCollapse",
                                 "PopupDatabaseCollapseLine",
                                 "PopupDatabaseRefresh" };
    const struct
    {
        const char *Node; // empty: no selection
        QStringList Entries; // before the always-visible tail
    } cases[] = {
        { "Sales",
          { "PopupDatabaseEdit",
            "PopupDatabaseClean",
            "PopupDatabaseEmpty",
            "PopupDatabaseDelete",
            "PopupDatabaseItemsLine",
            "PopupDatabaseRecords",
            "PopupDatabaseSummary",
            "PopupDatabaseExpandLine" } },
        { "Tables", { "PopupDatabaseNew", "PopupDatabaseExpandLine" } },
        { "YearEnd",
          { "PopupDatabaseEdit",
            "PopupDatabaseDelete",
            "PopupDatabaseRunLine",
            "PopupDatabaseRun",
            "PopupDatabaseExpandLine" } },
        { "Region",
          { "PopupDatabaseEdit",
            "PopupDatabaseClean",
            "PopupDatabaseEmpty",
            "PopupDatabaseDelete",
            "PopupDatabaseItemsLine",
            "PopupDatabaseItems",
            "PopupDatabaseExpandLine" } },
        { "Q1",
          { "PopupDatabaseEdit",
            "PopupDatabaseDelete",
            "PopupDatabaseItemsLine",
            "PopupDatabaseItems",
            "PopupDatabaseRecords",
            "PopupDatabaseSummary",
            "PopupDatabaseExpandLine" } },
        { "Nightly",
          { "PopupDatabaseEdit",
            "PopupDatabaseDelete",
            "PopupDatabaseItemsLine",
            "PopupDatabaseItems",
            "PopupDatabaseRunLine",
            "PopupDatabaseRun",
            "PopupDatabaseExpandLine" } },
        { "Comment", { "PopupDatabaseEdit", "PopupDatabaseDelete", "PopupDatabaseExpandLine" } },
        { "", {} },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Node);
        // The empty string of the last row starts with its terminating zero, so it takes the
        // branch that clears the selection.
        if (*row.Node)
            Select(QString::fromLatin1(row.Node));
        else
            FTree->setCurrentItem(nullptr);
        // A point outside the viewport lies over no node, so the menu is set up for the node
        // selected above and does not pick another one.
        FTree->TreeDatabaseContextPopup(QPoint(-1, -1));
        EXPECT_EQ(VisibleEntries(), row.Entries + always);
    }
}

// The pictures used to come from the desktop's icon theme: without one the menu had none.
TEST_F(DatabaseTreeTest, PopupEntriesHaveBuiltInPicturesWithoutAnIconTheme)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());
    // The icon theme belongs to the whole application. The guard puts it back on every way out of
    // the test, so later tests do not run without their theme.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
    });
    // A new tree is built here because the fixture's tree was made in SetUp, while a theme could
    // still supply the pictures.
    TDatabaseTree tree;
    for (const QAction *action : tree.PopupDatabase->actions()) {
        SCOPED_TRACE(action->objectName().toStdString());
        if (!action->isSeparator()) {
            // The check draws a pixmap because an icon object can be non-null and still have
            // nothing to paint.
            EXPECT_FALSE(action->icon().pixmap(16, 16).isNull());
        }
    }
    // An unknown name gives a null icon and no substitute picture, so a misspelt name would be
    // caught by the loop above.
    EXPECT_TRUE(ConsoleThemeImage("no-such-picture").isNull());
}

TEST_F(DatabaseTreeTest, PopupOverANodeSelectsItAndOverBlankKeepsTheSelection)
{
    FTree->LoadDatabaseTree();
    // The tree is shown so that its viewport and rows have real geometry; the points used below
    // are calculated from both.
    FTree->show();
    // The starting node is a folder, whose menu has no run entry. The change to YearEnd and the
    // visible run entry must therefore come from the click position.
    Select(QStringLiteral("Tables"));
    const QRect rect = FTree->visualItemRect(FindNode(*FTree, QStringLiteral("YearEnd")));
    FTree->TreeDatabaseContextPopup(rect.center());
    EXPECT_EQ(FTree->currentItem()->text(0), QStringLiteral("YearEnd"));
    EXPECT_TRUE(FTree->PopupDatabaseRun->isVisible());

    // Two pixels above the bottom edge lies below the last row. No node is hit, so YearEnd stays
    // current and the menu still fits it.
    FTree->TreeDatabaseContextPopup(QPoint(5, FTree->viewport()->height() - 2));
    EXPECT_EQ(FTree->currentItem()->text(0), QStringLiteral("YearEnd"));
    EXPECT_TRUE(FTree->PopupDatabaseRun->isVisible());
}

TEST_F(DatabaseTreeTest, TemplatesReplaceTheEditorTextAndFlagThePage)
{
    FTree->LoadDatabaseTree();
    const struct
    {
        const char *Node;
        // A pointer to a data member lets each row name its menu entry. Triggering the action
        // instead of calling a click method also checks that the entry is connected.
        QAction *TDatabaseTree::*Entry;
        QStringList Lines;
    } cases[] = {
        { "Europe",
          &TDatabaseTree::PopupDatabaseEdit,
          { "EDIT SUBTREE", "DIMENSION=[Region]", "TREE=[Geo]", "SUBTREE=[Europe]", "NAME=[]" } },
        { "Q1",
          &TDatabaseTree::PopupDatabaseRecords,
          { "SHOW RECORDS", "TABLE=[Sales]", "SUBTABLE=[Q1]", "MAXRECORDS=100000" } },
        { "Sales",
          &TDatabaseTree::PopupDatabaseSummary,
          { "CONSOLIDATE RECORDS", "TABLE=[Sales]", "MAXRECORDS=10000" } },
        { "Comment",
          &TDatabaseTree::PopupDatabaseDelete,
          { "DELETE TABLE STRING", "TABLE=[Sales]", "STRING=[Comment]" } },
        { "Fixed", &TDatabaseTree::PopupDatabaseNew, { "CREATE DIMENSION", "DIMENSION=[]" } },
        { "HardwareOnly",
          &TDatabaseTree::PopupDatabaseItems,
          { "SHOW SUBTREE ITEMS",
            "DIMENSION=[Product]",
            "TREE=[Groups]",
            "SUBTREE=[HardwareOnly]" } },
        { "Cleanup",
          &TDatabaseTree::PopupDatabaseRun,
          { "RUN SCRIPT", "SCRIPT=[Cleanup]", "DOUBLEINPUT1=", "STRINGINPUT1=" } },
        { "Currency",
          &TDatabaseTree::PopupDatabaseEmpty,
          { "CLEAR DIMENSION", "DIMENSION=[Currency]" } },
        { "Plan", &TDatabaseTree::PopupDatabaseClean, { "CLEAN TABLE", "TABLE=[Plan]" } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Node);
        FPage->Memo()->LoadText(QStringLiteral("typed by the user"));
        // The previous row left the page flagged. Clearing the flag after the load means that the
        // flag and the star in the caption can only come from the template of this row.
        FPage->DeleteModified();
        ASSERT_FALSE(FPage->Caption().endsWith(u'*'));
        Select(QString::fromLatin1(row.Node));
        (FTree.get()->*row.Entry)->trigger();
        // The editor returns its lines with a bare line feed, so they are converted before the
        // comparison. The templates have no line break after their last line.
        EXPECT_EQ(FPage->Memo()->toPlainText().replace(u'\n', QStringLiteral("\r\n")),
                  row.Lines.join(QStringLiteral("\r\n")));
        EXPECT_TRUE(FPage->Modified());
        EXPECT_TRUE(FPage->Caption().endsWith(u'*')) << FPage->Caption().toStdString();
    }
    // Nothing is sent: templates are written, not run.
    EXPECT_EQ(Server->RequestLog().size(), 1);
}

TEST_F(DatabaseTreeTest, TemplateDoesNothingWithoutPageSelectionOrRow)
{
    FTree->LoadDatabaseTree();
    const QString typed = QStringLiteral("typed by the user");
    FPage->Memo()->LoadText(typed);

    FActive = false;
    // A node that does have an edit template is selected, so the missing page is the only thing
    // that can stop the write.
    Select(QStringLiteral("Sales"));
    FTree->PopupDatabaseEditClick();
    EXPECT_EQ(FPage->Memo()->toPlainText(), typed);

    FActive = true;
    FTree->setCurrentItem(nullptr);
    FTree->PopupDatabaseEditClick();
    EXPECT_EQ(FPage->Memo()->toPlainText(), typed);

    // A table has no Run template.
    Select(QStringLiteral("Sales"));
    FTree->PopupDatabaseRunClick();
    EXPECT_EQ(FPage->Memo()->toPlainText(), typed);
    // The flag is checked once for all three attempts: none of them touched the page, not even by
    // writing the same text back.
    EXPECT_FALSE(FPage->Modified());
}

TEST_F(DatabaseTreeTest, DoubleClickInsertsTheNameOnlyOnANode)
{
    FTree->LoadDatabaseTree();
    FTree->show();
    FPage->Memo()->LoadText(QString());
    Select(QStringLiteral("Sales"));
    const QRect rect = FTree->visualItemRect(FindNode(*FTree, QStringLiteral("Sales")));

    // Blank area below the last node: nothing, although a node is selected.
    FTree->TreeDatabaseDblClick(QPoint(5, FTree->viewport()->height() - 2));
    EXPECT_EQ(FPage->Memo()->toPlainText(), QString());
    // Right of the node's text, in its row: nothing either.
    FTree->TreeDatabaseDblClick(QPoint(FTree->viewport()->width() - 3, rect.center().y()));
    EXPECT_EQ(FPage->Memo()->toPlainText(), QString());

    // The point is measured from the left edge of the node's own rectangle, which starts after the
    // indentation, so it falls on the node.
    FTree->TreeDatabaseDblClick(QPoint(rect.left() + 30, rect.center().y()));
    EXPECT_EQ(FPage->Memo()->toPlainText(), QStringLiteral("[Sales]"));

    // A folder (picture 0) is not inserted.
    Select(QStringLiteral("Tables"));
    const QRect folder = FTree->visualItemRect(FindNode(*FTree, QStringLiteral("Tables")));
    FTree->TreeDatabaseDblClick(QPoint(folder.left() + 30, folder.center().y()));
    // The page still holds the name from the click before, so an unchanged text shows that the
    // folder added nothing.
    EXPECT_EQ(FPage->Memo()->toPlainText(), QStringLiteral("[Sales]"));
}

// The outline rules on small replies, without the server.
TCommandTable TreeTable(const QList<std::tuple<int, QString, QString, bool>> &iRecords,
                        const QStringList &iFields = { "Level", "Kind", "Name", "Fixed" })
{
    TCommandTable table;
    const TFieldType types[] = { ftInteger, ftString, ftString, ftBoolean };
    // The number of fields follows iFields, which lets a test leave out the last one. The names
    // may be changed but not reordered, because the types go by position, and there may be at most
    // four of them.
    for (int i = 0; i < iFields.size(); ++i)
        table.AddField(TField { i, iFields.at(i), types[i] });
    for (const auto &[level, kind, name, fixed] : iRecords) {
        TVariantArray record = { level, kind, name, fixed };
        // The record is cut to the number of fields. With three names the fixed flag is dropped,
        // and record and table still agree in width.
        record.resize(iFields.size());
        table.AddRecord(record);
    }
    return table;
}

TEST(DatabaseTreeOutline, ParentIsTheLastNodeOfTheLevelAbove)
{
    TDatabaseTree tree;
    // A record hangs under the last node seen one level higher, even if shallower ones came in
    // between. In the third case S has level 3 and goes under R, the last node of level 2,
    // although root T arrived after R; the outline therefore lists S before T. In the fourth case
    // level 0 counts as level 1, so y with level 2 finds z as its parent.
    const struct
    {
        const char *Name;
        QList<std::tuple<int, QString, QString, bool>> Records;
        QStringList Outline;
    } cases[] = {
        { "levels 1 2 3 2 3",
          { { 1, "HeaderTables", "T", false },
            { 2, "Table", "A", false },
            { 3, "Double", "a1", false },
            { 2, "Table", "B", false },
            { 3, "Double", "b1", false } },
          { "T:1016:0", "  A:1024:3", "    a1:1006:5", "  B:1024:3", "    b1:1006:5" } },
        { "level 3 without a level 2 is a root",
          { { 1, "HeaderTables", "T", false }, { 3, "Double", "x", false } },
          { "T:1016:0", "x:1006:5" } },
        { "the last node of a level is kept when a shallower node arrives",
          { { 1, "HeaderDimensions", "D", false },
            { 2, "Dimension", "R", false },
            { 3, "Tree", "G", false },
            { 1, "HeaderTables", "T", false },
            { 3, "Subtree", "S", false } },
          { "D:1011:0", "  R:1004:1", "    G:1027:7", "    S:1023:11", "T:1016:0" } },
        { "level below 1 is a root",
          { { 0, "Text", "z", false }, { 2, "Text", "y", false } },
          { "z:1026:56", "  y:1026:56" } },
        { "unknown kind and fixed dimension",
          { { 1, "tablecalculation", "u", true }, { 1, "Dimension", "d", true } },
          { "u:1000:-1", "d:1004:2" } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        // The same tree is filled for each case, so the comparison also shows that a fill removes
        // the nodes of the previous one.
        tree.FillDatabaseTree(TreeTable(row.Records));
        EXPECT_EQ(Outline(tree), row.Outline);
    }
    // The tree still holds the last case, whose first node has an unknown kind and picture -1, and
    // therefore no icon.
    EXPECT_TRUE(tree.topLevelItem(0)->icon(0).isNull());
}

TEST(DatabaseTreeOutline, MissingFieldLeavesTheTreeEmpty)
{
    TDatabaseTree tree;
    tree.FillDatabaseTree(TreeTable({ { 1, "Table", "A", false } }));
    // The complete table comes first so that the tree has a node to lose; only then does the empty
    // tree show the effect of the missing field.
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    tree.FillDatabaseTree(TreeTable({ { 1, "Table", "A", false } }, { "Level", "Kind", "Name" }));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    // Field names are found without regard to case.
    tree.FillDatabaseTree(
        TreeTable({ { 1, "Table", "A", false } }, { "LEVEL", "kind", "Name", "fixed" }));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST(DatabaseTreeOutline, UnknownKindOffersOnlyTheTreeEntries)
{
    TDatabaseTree tree;
    // The unknown kind is not dropped: it becomes a node that can be selected, but no commands
    // belong to it.
    tree.FillDatabaseTree(TreeTable({ { 1, "Gadget", "g", false } }));
    tree.setCurrentItem(tree.topLevelItem(0));
    tree.TreeDatabaseContextPopup(QPoint(-1, -1));
    QStringList visible;
    for (const QAction *action : tree.PopupDatabase->actions())
        if (action->isVisible())
            visible.append(action->objectName());
    // The list is the same as without a selection: no edit, delete or new entry, and no separator
    // in front of the tree entries.
    EXPECT_EQ(visible,
              QStringList({ "PopupDatabaseExpand",
                            "PopupDatabaseCollapse",
                            "PopupDatabaseCollapseLine",
                            "PopupDatabaseRefresh" }));
}

} // namespace
