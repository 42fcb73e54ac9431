// The commands tree and the command reference window against the stand-in server: grouping and
// sorting, the description panel, the skeleton inserted by a double-click, and the reference
// windows with their grids, captions and remembered tab.

#include "console/EditorCommand.h"
#include "console/CommandPage.h"
#include "console/UtilGrid.h"
#include "console/UtilVariable.h"
#include "console/WinCommandReference.h"
#include "console/WinCommandTree.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "core/forms/UtilModal.h"
#include "platform/shell/Shell.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/console/ConsoleFixture.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each node as its text, groups marked "+", children indented by two blanks.
void Outline(const QTreeWidgetItem *iItem, int iDepth, QStringList &oLines)
{
    // The parent's line is added before those of its children, so the list reads like the opened
    // tree. A group "Records" at depth 1 gives "  +Records".
    oLines.append(QString(iDepth * 2, u' ') + (TCommandsTree::IsCommandNode(iItem) ? "" : "+")
                  + iItem->text(0));
    for (int i = 0; i < iItem->childCount(); ++i)
        Outline(iItem->child(i), iDepth + 1, oLines);
}

// With iRootsOnly the bare root texts are returned without the "+", so that form does not tell a
// group from a command.
QStringList Outline(const QTreeWidget &iTree, bool iRootsOnly = false)
{
    QStringList lines;
    for (int i = 0; i < iTree.topLevelItemCount(); ++i) {
        if (iRootsOnly)
            lines.append(iTree.topLevelItem(i)->text(0));
        else
            Outline(iTree.topLevelItem(i), 0, lines);
    }
    return lines;
}

// Searches the first column at all depths and returns the first match, or null when there is none.
// With equal texts in several places the later ones are not reached.
QTreeWidgetItem *FindNode(const QTreeWidget &iTree, const QString &iText)
{
    return iTree.findItems(iText, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

QStringList GridRow(const TStringGrid *iGrid, int iRow)
{
    QStringList cells;
    for (int col = 0; col < iGrid->ColCount(); ++col)
        cells.append(iGrid->Cells(col, iRow));
    return cells;
}

class CommandReferenceTest : public TConsoleServerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside StartConsole() would leave just that function; the macro ends
        // SetUp() as well, before anything is built on a missing server.
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        FPages = std::make_unique<TCommandPageControl>();
        FPage = FPages->NewFile();
        // The labels have no parent and the tree gets plain pointers to them, so TearDown()
        // deletes them itself, after the tree.
        FName = new QLabel();
        FDescription = new QLabel();
        FTree = std::make_unique<TCommandsTree>();
        // No layout sizes the tree, so it gets room here for the rows whose rectangles the
        // double-click test asks for.
        FTree->resize(300, 800);
        FTree->SetDescriptionLabels(FName, FDescription);
        // The handler reads FPage when it is called, so it must not be used after the fixture is
        // gone.
        FTree->SetActivePageHandler([this] { return FPage; });
    }

    void TearDown() override
    {
        // Reference windows that a test left open go first, while the tree and the connection
        // still exist. topLevelWidgets() returns a list of its own, so deleting a window does not
        // disturb the loop.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<TWinCommandForm *>(widget))
                delete widget;
        FTree.reset();
        delete FName;
        delete FDescription;
        FPages.reset();
        StopConsole();
    }

    // Making the node current is what sets off the description query. A missing node ends this
    // helper only; the calling test runs on with the selection it had.
    void Select(const QString &iText)
    {
        QTreeWidgetItem *item = FindNode(*FTree, iText);
        ASSERT_TRUE(item) << iText.toStdString();
        FTree->setCurrentItem(item);
    }

    // Counts the requests logged for a command since the log was last cleared. The name is matched
    // whole: "SHOW DATABASE COMMAND" does not count "SHOW DATABASE COMMANDS".
    qsizetype Requests(const char *iCommand)
    {
        return Server->RequestLog(QString::fromLatin1(iCommand)).size();
    }

    TTestSandbox FSandbox;
    std::unique_ptr<TCommandPageControl> FPages;
    TCommandPage *FPage = nullptr;
    QLabel *FName = nullptr;
    QLabel *FDescription = nullptr;
    std::unique_ptr<TCommandsTree> FTree;
};

TEST_F(CommandReferenceTest, DemoTreeIsGroupedAndSorted)
{
    FTree->LoadCommandsTree();
    // Groups come first in order of name. SAVE DATABASE has no group and so stands last, although
    // it would sort before "Session".
    const QStringList roots = Outline(*FTree, true);
    EXPECT_EQ(
        roots,
        QStringList(
            { "Catalogue", "Database", "Files", "Session", "Tables", "Visual", "SAVE DATABASE" }));
    const QTreeWidgetItem *catalogue = FTree->topLevelItem(0);
    // The number of children is checked first because child() returns null beyond the end and the
    // results are used directly.
    ASSERT_GE(catalogue->childCount(), 3);
    // The same order holds inside a group: the subgroups Items and Trees precede the command SHOW
    // DIMENSION.
    EXPECT_EQ(catalogue->child(0)->text(0), QStringLiteral("Items"));
    EXPECT_EQ(catalogue->child(1)->text(0), QStringLiteral("Trees"));
    EXPECT_EQ(catalogue->child(2)->text(0), QStringLiteral("SHOW DIMENSION"));
    // "Tables / Records" lands under the root Tables.
    const QTreeWidgetItem *records = FindNode(*FTree, QStringLiteral("Records"));
    ASSERT_TRUE(records);
    EXPECT_EQ(records->parent(), FTree->topLevelItem(4));
    EXPECT_EQ(records->childCount(), 3); // SET RECORD, SHOW RECORDS, SPREAD RECORDS
    const QTreeWidgetItem *tables = FTree->topLevelItem(4);
    // Tables holds two subgroups and no command of its own.
    ASSERT_EQ(tables->childCount(), 2);
    EXPECT_EQ(tables->child(0)->text(0), QStringLiteral("Consolidation"));
    EXPECT_EQ(tables->child(0)->childCount(), 4);
    EXPECT_EQ(tables->child(1), records);
    const QTreeWidgetItem *visual = FTree->topLevelItem(5);
    ASSERT_EQ(visual->childCount(), 1);
    EXPECT_EQ(visual->child(0)->text(0), QStringLiteral("SHOW VISUAL COMMANDS"));
    // The picture number is kept as item data: 13 for this command and 0 for the group.
    EXPECT_EQ(FindNode(*FTree, QStringLiteral("SHOW ITEMS"))->data(0, TCommandsTree::ImageRole),
              13);
    EXPECT_EQ(catalogue->data(0, TCommandsTree::ImageRole), 0);
    // Building sends no description query.
    EXPECT_EQ(Requests("SHOW DATABASE COMMAND"), 0);

    // Without a session id the load must empty the tree that was just filled and send nothing. The
    // log is cleared because the first load has left its own requests there.
    ConsoleConnection->SetUid(QString());
    Server->ClearLog();
    FTree->LoadCommandsTree();
    EXPECT_EQ(FTree->topLevelItemCount(), 0);
    EXPECT_TRUE(Server->RequestLog().isEmpty());
}

// Builds the command list in memory, so outlines can be tested without a server. Values are
// matched to fields by position, so iFields needs two names; other names allow a list that lacks
// an expected field.
TCommandTable CommandsTable(const QList<QPair<QString, QString>> &iRecords,
                            const QStringList &iFields = { "Group", "Name" })
{
    TCommandTable table;
    for (int i = 0; i < iFields.size(); ++i)
        table.AddField(TField { i, iFields.at(i), ftString });
    for (const auto &[group, name] : iRecords)
        table.AddRecord(TVariantArray({ group, name }));
    return table;
}

TEST(CommandsTreeOutline, GroupPathsAndOrder)
{
    // One tree serves all the cases, so each filling also has to remove the nodes of the case
    // before.
    TCommandsTree tree;
    const struct
    {
        const char *Name;
        QList<QPair<QString, QString>> Records;
        QStringList Outline;
    } cases[] = {
        { "paths with and without blanks share one group",
          { { "Tables", "T1" }, { "Tables/Records", "R1" }, { "Tables / Records", "R2" } },
          { "+Tables", "  +Records", "    R1", "    R2", "  T1" } },
        { "a command without a group is a root after the groups",
          { { "", "Zero" }, { "Beta", "b" }, { "alpha", "a" } },
          { "+alpha", "  a", "+Beta", "  b", "Zero" } },
        { "first-level lookups consider root nodes only",
          { { "A", "B" }, { "B", "x" } },
          { "+A", "  B", "+B", "  x" } },
        { "group lookups are case-sensitive",
          { { "Files", "f1" }, { "files", "f2" } },
          { "+Files", "  f1", "+files", "  f2" } },
        { "sorted at every level without regard to case",
          { { "G", "delta" }, { "G", "Charlie" }, { "G/sub", "x" }, { "G", "ALPHA" } },
          { "+G", "  +sub", "    x", "  ALPHA", "  Charlie", "  delta" } },
    };
    // In the first case "Tables/Records" creates the group Records under Tables, and "Tables /
    // Records" finds it again once the blanks are trimmed, so R1 and R2 share it. In the third
    // case the command B under A is not taken for the group B, which becomes a root of its own. In
    // the last case "sub" precedes "ALPHA" because groups go before commands.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        tree.FillCommandsTree(CommandsTable(row.Records));
        EXPECT_EQ(Outline(tree), row.Outline);
    }
    // Without a field "Name" no node can be built, and the nodes of the last case must be gone
    // too.
    tree.FillCommandsTree(CommandsTable({ { "G", "x" } }, { "Group", "Title" }));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(CommandReferenceTest, DescriptionFollowsCommandSelectionsOnly)
{
    FTree->LoadCommandsTree();
    Select(QStringLiteral("SHOW ITEMS"));
    EXPECT_EQ(FName->text(), QStringLiteral("SHOW ITEMS"));
    EXPECT_EQ(FDescription->text(),
              QStringLiteral("Lists the items of a dimension with their captions and attributes."));
    // One selection costs exactly one query.
    const QJsonArray log = Server->RequestLog(QStringLiteral("SHOW DATABASE COMMAND"));
    ASSERT_EQ(log.size(), 1);

    // A group clears the panel and sends nothing.
    Select(QStringLiteral("Catalogue"));
    EXPECT_TRUE(FName->text().isEmpty());
    EXPECT_TRUE(FDescription->text().isEmpty());
    // The count is still the 1 from the first selection.
    EXPECT_EQ(Requests("SHOW DATABASE COMMAND"), 1);

    // A refused query leaves the panel empty after its error box.
    ASSERT_TRUE(Server->AddRule(QJsonObject {
        { "Command", "SHOW DATABASE COMMAND" }, { "Refuse", true }, { "Count", 1 } }));
    {
        // The guard answers the error box, which would otherwise wait for a user. Its own block
        // keeps the count of shown boxes to this one query.
        TModalResponderGuard guard(ModalDone(0));
        Select(QStringLiteral("SHOW TREES"));
        EXPECT_TRUE(FName->text().isEmpty());
        EXPECT_EQ(guard.Shown().size(), 1);
    }

    // Rebuilding the tree while a command is selected sends no description query.
    Server->ClearLog();
    FTree->LoadCommandsTree();
    EXPECT_EQ(Requests("SHOW DATABASE COMMAND"), 0);
    // The single list query proves that the rebuild really took place, so the zero above means
    // something.
    EXPECT_EQ(Requests("SHOW DATABASE COMMANDS"), 1);
}

TEST_F(CommandReferenceTest, DoubleClickInsertsTheSkeletonAtTheCaret)
{
    FTree->LoadCommandsTree();
    FTree->show();
    // SHOW ITEMS lies inside nested groups, and a row in a collapsed group has no visible
    // rectangle to click on.
    FTree->ButtonCommandsExpandClick();
    FPage->Memo()->LoadText(QStringLiteral("// head\n"));
    // textCursor() returns a copy, so moving it has no effect on the editor until it is set back.
    QTextCursor cursor = FPage->Memo()->textCursor();
    cursor.movePosition(QTextCursor::End);
    FPage->Memo()->setTextCursor(cursor);

    Select(QStringLiteral("SHOW ITEMS"));
    // The handler takes a position, not a node, so a point inside the row is worked out from its
    // rectangle.
    const QRect rect = FTree->visualItemRect(FTree->currentItem());
    FTree->TreeCommandsDblClick(QPoint(rect.left() + 30, rect.center().y()));
    // The caret stood after the line break, so the skeleton starts on the second line. It has the
    // command, then a line for each parameter; the needed DIMENSION is marked and the optional
    // ones are left empty.
    EXPECT_EQ(FPage->Memo()->toPlainText(),
              QStringLiteral("// head\nSHOW ITEMS\nDIMENSION=[Needed]\nFIND=\nMAXRECORDS=\n"));

    // Root nodes and groups insert nothing and send nothing.
    Server->ClearLog();
    // One node of each kind: a command at the root, a group at the root and a group inside
    // another. SAVE DATABASE is a command, yet as a root node it inserts nothing either.
    for (const char *node : { "SAVE DATABASE", "Catalogue", "Items" }) {
        SCOPED_TRACE(node);
        Select(QString::fromLatin1(node));
        const QRect nodeRect = FTree->visualItemRect(FTree->currentItem());
        FTree->TreeCommandsDblClick(QPoint(nodeRect.left() + 20, nodeRect.center().y()));
    }
    EXPECT_TRUE(Server->RequestLog(QStringLiteral("SHOW DATABASE COMMAND PARAMETERS")).isEmpty());
    EXPECT_EQ(FPage->Memo()->toPlainText(),
              QStringLiteral("// head\nSHOW ITEMS\nDIMENSION=[Needed]\nFIND=\nMAXRECORDS=\n"));
}

TEST_F(CommandReferenceTest, PopupOffersShowCommandForCommandsOnly)
{
    FTree->LoadCommandsTree();
    Select(QStringLiteral("SHOW ITEMS"));
    // The same point is passed for both nodes and lies on no row, so the menu has to follow the
    // current node.
    FTree->TreeCommandsContextPopup(QPoint(-1, -1));
    EXPECT_TRUE(FTree->PopupCommandShowCommand->isVisible());
    EXPECT_TRUE(FTree->PopupCommandHelpLine->isVisible());
    Select(QStringLiteral("Files"));
    FTree->TreeCommandsContextPopup(QPoint(-1, -1));
    EXPECT_FALSE(FTree->PopupCommandShowCommand->isVisible());
    EXPECT_FALSE(FTree->PopupCommandHelpLine->isVisible());
    EXPECT_TRUE(FTree->PopupCommandExpand->isVisible());
    // For a group no window is opened and the caller gets null.
    EXPECT_EQ(FTree->ButtonCommandsShowCommandClick(), nullptr);
}

TEST_F(CommandReferenceTest, ReferenceWindowForACommandWithParametersAndFields)
{
    FTree->LoadCommandsTree();
    Select(QStringLiteral("SHOW ITEMS"));
    // The window deletes itself once closed, so it is watched through a QPointer that then turns
    // null.
    QPointer<TWinCommandForm> form = FTree->ButtonCommandsShowCommandClick();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // The window is not modal, so the call returns at once and several can be open together.
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Command: SHOW ITEMS"));
    EXPECT_EQ(form->EditCommand->text(), QStringLiteral("SHOW ITEMS"));
    EXPECT_EQ(form->EditKind->text(), QStringLiteral("Query"));
    EXPECT_EQ(form->EditNeeded->text(), QStringLiteral("Session"));
    EXPECT_EQ(form->EditProperties->text(), QStringLiteral("ReadOnly"));
    EXPECT_EQ(form->EditDescription->text(),
              QStringLiteral("Lists the items of a dimension with their captions and attributes."));
    EXPECT_EQ(form->EditVersionInfo->text(), QStringLiteral("1.0"));
    EXPECT_FALSE(form->EditKind->isEnabled());
    EXPECT_EQ(form->LinkDocumentation->text().contains(QStringLiteral(">Documenation<")), true);

    EXPECT_EQ(form->PageControl->tabText(0), QStringLiteral("Parameters (3x)"));
    // The caption counts the parameters alone, while the grid has the header as well: 3 parameters
    // make 4 rows.
    ASSERT_EQ(form->GridParameters->RowCount(), 4);
    EXPECT_EQ(GridRow(form->GridParameters, 0),
              QStringList({ "Parameter",
                            "Short Parameter",
                            "Kind",
                            "Properties",
                            "Default",
                            "Allowed",
                            "Description",
                            "Version Info" }));
    EXPECT_EQ(GridRow(form->GridParameters, 1),
              QStringList({ "DIMENSION", "D", "Name", "Needed", "", "", "The dimension.", "1.0" }));
    EXPECT_EQ(GridRow(form->GridParameters, 3),
              QStringList({ "MAXRECORDS",
                            "M",
                            "Integer",
                            "Optional",
                            "",
                            "1 to 2147483647",
                            "Largest number of items returned.",
                            "1.0" }));
    // The fields follow the same rule, with the number in the caption leaving out the header row.
    EXPECT_EQ(form->PageControl->tabText(1), QStringLiteral("Fields (13x)"));
    EXPECT_EQ(GridRow(form->GridFields, 0),
              QStringList({ "Field", "Kind", "Properties", "Description", "Version Info" }));
    EXPECT_EQ(GridRow(form->GridFields, 1),
              QStringList({ "Item", "String", "Key", "The item name.", "1.0" }));

    // The recorder has to exist before the click, as it is what captures the address handed to the
    // shell.
    TShellRecorder shell;
    form->LinkDocumentationClick();
    ASSERT_EQ(shell.Calls().size(), 1);
    EXPECT_EQ(shell.Calls().first().Target,
              QStringLiteral("https://example.com/analysis-server/commands/show-items"));

    form->ButtonCloseClick();
    // Closing merely schedules the deletion, which is delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(CommandReferenceTest, ReferenceWindowForACommandWithoutParameters)
{
    // The form is used without the tree, since LoadCommand() needs just the name of the command.
    TWinCommandForm form;
    form.LoadCommand(QStringLiteral("SAVE DATABASE"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Command: SAVE DATABASE"));
    EXPECT_EQ(form.EditCommand->text(), QStringLiteral("SAVE DATABASE"));
    // An answer without records still puts a count in the caption, "(0x)", and leaves the header
    // row in the grid. A refused query leaves the caption without a count.
    EXPECT_EQ(form.PageControl->tabText(0), QStringLiteral("Parameters (0x)"));
    EXPECT_EQ(form.GridParameters->RowCount(), 1);
    EXPECT_EQ(form.GridParameters->Cells(0, 0), QStringLiteral("Parameter"));
    EXPECT_EQ(form.PageControl->tabText(1), QStringLiteral("Fields (0x)"));
    EXPECT_EQ(form.GridFields->RowCount(), 1);
}

TEST_F(CommandReferenceTest, FailedQueryLeavesItsPartAndTheOthersStillRun)
{
    // Each row names the query that is refused and tells which of the three parts of the window
    // must still be filled.
    const struct
    {
        const char *Refused;
        bool Details;
        bool Parameters;
        bool Fields;
    } cases[] = {
        { "SHOW DATABASE COMMAND", false, true, true },
        { "SHOW DATABASE COMMAND PARAMETERS", true, false, true },
        { "SHOW DATABASE COMMAND FIELDS", true, true, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Refused);
        // These rules have no "Count", so a refusal would stay in force for the next case if it
        // were not cleared.
        ASSERT_TRUE(Server->ClearRules());
        ASSERT_TRUE(
            Server->AddRule(QJsonObject { { "Command", row.Refused }, { "Refuse", true } }));
        // A new guard for each case starts the count of boxes at zero.
        TModalResponderGuard guard(ModalDone(0));
        TWinCommandForm form;
        form.LoadCommand(QStringLiteral("SHOW ITEMS"));
        // A single box means that the other two queries were sent and answered in spite of the
        // refusal.
        EXPECT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(form.EditKind->text().isEmpty(), !row.Details);
        EXPECT_EQ(form.DocumentationUrl().isEmpty(), !row.Details);
        // The bare caption is how a failed query differs from an empty answer, which would read
        // "(0x)".
        EXPECT_EQ(form.PageControl->tabText(0),
                  row.Parameters ? QStringLiteral("Parameters (3x)")
                                 : QStringLiteral("Parameters"));
        // After a failure the grid still has its header, hence 1 row and not 0.
        EXPECT_EQ(form.GridParameters->RowCount(), row.Parameters ? 4 : 1);
        EXPECT_EQ(form.PageControl->tabText(1),
                  row.Fields ? QStringLiteral("Fields (13x)") : QStringLiteral("Fields"));
    }
    // An unknown command: the server refuses all three, each with its own box.
    ASSERT_TRUE(Server->ClearRules());
    TModalResponderGuard guard(ModalDone(0));
    TWinCommandForm form;
    form.LoadCommand(QStringLiteral("NO SUCH"));
    EXPECT_EQ(guard.Shown().size(), 3);
    // The title comes from the name asked for, so it is set even though the details failed.
    // EditCommand is filled from the server's answer and therefore stays empty.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Command: NO SUCH"));
    EXPECT_TRUE(form.EditCommand->text().isEmpty());
}

TEST_F(CommandReferenceTest, SeveralWindowsAndTheRememberedTab)
{
    FTree->LoadCommandsTree();
    Select(QStringLiteral("SHOW ITEMS"));
    QPointer<TWinCommandForm> first = FTree->ButtonCommandsShowCommandClick();
    Select(QStringLiteral("SHOW TREES"));
    QPointer<TWinCommandForm> second = FTree->ButtonCommandsShowCommandClick();
    ASSERT_TRUE(first && second);
    // A second command opens a window of its own; the first is neither reused nor retitled.
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Command: SHOW ITEMS"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Command: SHOW TREES"));
    // Tab 0 is the starting point, without which the 1 found later would prove nothing.
    EXPECT_EQ(first->PageControl->currentIndex(), 0);

    second->PageControl->setCurrentIndex(1);
    // Closing is what stores the tab: the third window opens on tab 1, although the first is still
    // open on tab 0.
    second->close();
    QPointer<TWinCommandForm> third = FTree->ButtonCommandsShowCommandClick();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->PageControl->currentIndex(), 1);
    EXPECT_TRUE(first->isVisible());

    // Escape closes a window.
    third->PageControl->setCurrentIndex(0);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(third, &escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(third.isNull());
    TWinCommandForm fourth;
    EXPECT_EQ(fourth.PageControl->currentIndex(), 0);
}

} // namespace
