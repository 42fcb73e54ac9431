// The filter pane in host windows of this process, with the add-in started by the host and
// logged on to the stand-in server: the control that follows the dock, the notices passed to
// it, the menu items, and the hand-over of the window's cell edits through the module's
// messages.

#include "excel/FilterTaskPane.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/FilterEdit.h"
#include "excel/FilterScrollBox.h"
#include "excel/FilterTree.h"
#include "excel/UtilCell.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "excel/tests/support/ServerWorkspace.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostPaneDocks.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString DbSetPlan = QStringLiteral(
    R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,"Record","Region","DE","Product","A","Year",2024))");
const QString WsSetDe = QStringLiteral(
    R"(=mvx_ws_setconsvalue("Sales","SalesByRegion","Amount",,"Distribution","Region","DE"))");
const QStringList SetPlan550 = { "SET RECORD",         "TABLE=[Plan]",     "VALUE=[Budget].[550]",
                                 "ITEM=[Region].[DE]", "ITEM=[Product].A", "ITEM=[Year].[2024]" };
const QString SaveError
    = QStringLiteral("The value could not be saved. Use the enter key to save values.");

// The input comment of a rendered Budget cell of Plan's DE/A/2024 record.
QString PlanInputComment()
{
    return QStringLiteral("<<MorvexAddinInput>>\r\n"
                          "COMMAND=SET RECORD\r\n"
                          "COMMAND=TABLE=[Plan]\r\n"
                          "COMMAND=VALUE=[Budget].[<<Value>>]\r\n"
                          "COMMAND=ITEM=[Region].[DE]\r\n"
                          "COMMAND=ITEM=[Product].[A]\r\n"
                          "COMMAND=ITEM=[Year].[2024]\r\n"
                          "CONSOLIDATENAME=PlanRecords\r\n"
                          "CONSOLIDATEFIELDNAME=Budget\r\n"
                          "CONSOLIDATEFIELDCAPTION=Budget\r\n"
                          "CONSOLIDATERECORD=0\r\n"
                          "INPUTCOLOR=65535\r\n"
                          "OLDVALUE=500\r\n");
}

// An item that stands for the filter pane's while a test needs a position the host does not
// give (pUnknown).
class TPositionItem final : public ITaskPaneItem
{
public:
    TTaskPanePosition Place = TTaskPanePosition::pLeft;
    QString PaneClassName() const override { return QStringLiteral("TadxExcelTaskPane1"); }
    TTaskPanePosition Position() const override { return Place; }
    TTaskPaneDocks AllowedDocks() const override { return TaskPaneAllDocks; }
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override { }
    int InstanceCount() const override { return 0; }
    TTaskPane *Instance(int) const override { return nullptr; }
    void ShowTaskPane() override { }
};

class TFilterPaneTest : public TSuiteServerTest<THostedAddinTest>
{
public:
    // The filter pane of the window, found by its workbook.
    static TadxExcelTaskPane1 *Pane(THostWindow *iWindow)
    {
        for (TAddinTaskPane *pane : AddinTaskPanes(FilterTaskPaneItem))
            if (pane->Workbook().Get() == static_cast<IWorkbook *>(iWindow->Workbook()))
                return dynamic_cast<TadxExcelTaskPane1 *>(pane);
        return nullptr;
    }

protected:
    void SetHooks(TAddinHooks &) override { }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        App->SetLanguageId(FLanguageId);
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
        // The base registers a probe under the pane's name; the real pane from here on.
        RegisterFilterTaskPaneClass();
        FSaveInputImmediately = SaveInputImmediately;
        InputEditMode = 0;
        InputEditFormula.clear();
    }

    void TearDown() override
    {
        if (FilterTaskPaneItem == &FPositionItem)
            FilterTaskPaneItem = FRealItem;
        THostedAddinTest::TearDown();
        SaveInputImmediately = FSaveInputImmediately;
        InputEditMode = 0;
        InputEditFormula.clear();
    }

    // A new workbook window whose sheet names iFilters of Sales by pane markers in column A.
    THostWindow *MarkedWorkbook(const QStringList &iFilters)
    {
        THostWindow *window = Windows.NewWorkbook();
        const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
        for (int i = 0; i < iFilters.size(); ++i)
            sheet->Cells(1 + 2 * i, 1)
                ->SetValue(QStringLiteral("<<FilterPane#Sales=%1>>").arg(iFilters.at(i)));
        return window;
    }

    static TComPtr<IRange> Cell(THostWindow *iWindow, const QString &iAddress)
    {
        return iWindow->Workbook()->ActiveSheet()->Range(iAddress);
    }

    static TWorkspace *Sales() { return ServerWorkspace(QStringLiteral("Sales")); }

    static TFilter *SalesFilter(const QString &iName)
    {
        TFilter *filter = nullptr;
        TWorkspace *workspace = Sales();
        if (workspace)
            workspace->FindFilter(iName, filter);
        return filter;
    }

    // The texts of the box's edits, in creation order.
    static QStringList EditTexts(TadxExcelTaskPane1 *iPane)
    {
        QStringList texts;
        for (TFilterEdit *edit : iPane->FilterScrollBox()->Edits())
            texts << edit->text();
        return texts;
    }

    // The captions of the tree's filter nodes, each followed by its children's in brackets.
    static QStringList NodeTexts(TadxExcelTaskPane1 *iPane)
    {
        TFilterTree *tree = iPane->FilterTree();
        QStringList texts;
        for (int node : tree->NodeChildren(-1)) {
            QStringList children;
            for (int child : tree->NodeChildren(node))
                children << tree->Value(child, tree->CaptionColumn()).toString();
            texts << tree->Value(node, tree->CaptionColumn()).toString() + " ["
                    + children.join(", ") + "]";
        }
        return texts;
    }

    // Points the filter pane's item at a stand-in giving iPosition.
    void UsePosition(TTaskPanePosition iPosition)
    {
        if (FilterTaskPaneItem != &FPositionItem) {
            FRealItem = FilterTaskPaneItem;
            FilterTaskPaneItem = &FPositionItem;
        }
        FPositionItem.Place = iPosition;
    }

    // The writing requests since the log was cleared, as their lines.
    static QList<QStringList> Writes()
    {
        QList<QStringList> writes;
        for (const QStringList &request : LoggedRequests(*FServer))
            if (request.value(0) == "SET RECORD" || request.value(0) == "SPREAD RECORDS")
                writes << request;
        return writes;
    }

    int FLanguageId = 1033;
    TPositionItem FPositionItem;
    ITaskPaneItem *FRealItem = nullptr;
    bool FSaveInputImmediately = false;
};

class TFilterPaneGermanTest : public TFilterPaneTest
{
protected:
    TFilterPaneGermanTest() { FLanguageId = 1031; }
};

// --- The control that follows the dock ---------------------------------------------------------

// Which control UpdateFilters rebuilds and which one each notice kind reaches, by the item's
// position: the box at the top and bottom, the tree at the sides, the tree's notices but no
// rebuild while the position is unknown; the other kinds reach neither.
TEST_F(TFilterPaneTest, ThePositionChoosesTheControlForRebuildsAndNotices)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    THostWindow *window = MarkedWorkbook({ "Region" });
    TadxExcelTaskPane1 *pane = Pane(window);
    ASSERT_TRUE(pane);
    TFilter *region = SalesFilter("Region");
    ASSERT_TRUE(region);

    struct TCase
    {
        TTaskPanePosition Position;
        const char *Name;
        const char *Rebuilt; // "box", "tree" or ""
        const char *Reached; // by the four notice kinds
    };
    const TCase cases[] = {
        { TTaskPanePosition::pUnknown, "unknown", "", "tree" },
        { TTaskPanePosition::pTop, "top", "box", "box" },
        { TTaskPanePosition::pBottom, "bottom", "box", "box" },
        { TTaskPanePosition::pRight, "right", "tree", "tree" },
        { TTaskPanePosition::pLeft, "left", "tree", "tree" },
    };
    const QString stale = QStringLiteral("stale");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        UsePosition(c.Position);
        pane->FilterScrollBox()->Clear();
        pane->FilterTree()->Clear();
        pane->UpdateFilters();
        EXPECT_EQ(pane->FilterScrollBox()->Edits().size(), QString(c.Rebuilt) == "box" ? 1 : 0);
        EXPECT_EQ(pane->FilterTree()->NodeChildren(-1).size(),
                  QString(c.Rebuilt) == "tree" ? 1 : 0);
        EXPECT_EQ(pane->Orientation(), QString(c.Reached) == "box" ? toHorizontal : toVertical);

        for (int kind = nkNone; kind <= nkWorkspaceNew; ++kind) {
            SCOPED_TRACE(NoticeKindNames[kind]);
            // Both controls built and marked stale: the one reached loses the mark.
            pane->FilterScrollBox()->UpdateFilters();
            pane->FilterTree()->UpdateFilters();
            ASSERT_EQ(pane->FilterScrollBox()->Edits().size(), 1);
            ASSERT_EQ(pane->FilterTree()->NodeChildren(-1).size(), 1);
            pane->FilterScrollBox()->Edits().first()->setText(stale);
            // The tree's caption notice sets the node's caption, its change notice refills the
            // children: both are marked.
            TFilterTree *tree = pane->FilterTree();
            const int node = tree->NodeChildren(-1).first();
            tree->SetValue(node, tree->CaptionColumn(), stale);
            ASSERT_FALSE(tree->NodeChildren(node).isEmpty());
            tree->SetValue(tree->NodeChildren(node).first(), tree->CaptionColumn(), stale);

            pane->ReceiveNotice(TNoticeKind(kind), region, QString(), QString(), "Info");

            const bool passed = kind == nkFilterCaption || kind == nkFilterChange
                || kind == nkFilterDelete || kind == nkWorkspaceLoad;
            const bool boxReached = passed && QString(c.Reached) == "box";
            const bool treeReached = passed && QString(c.Reached) == "tree";
            EXPECT_EQ(EditTexts(pane).contains(stale), !boxReached);
            EXPECT_EQ(NodeTexts(pane).join(' ').count(stale) == 2, !treeReached);
        }
    }
}

// A new pane shows the tree's page with nothing built; a re-dock to the top builds the row once
// and shows it, a resize there builds nothing, and back at the left the tree is built once.
TEST_F(TFilterPaneTest, TheVisiblePageFollowsTheDockAndIsBuiltOncePerChange)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    // Open before: its load would ask for one more build.
    ASSERT_TRUE(Sales());
    THostWindow *window = MarkedWorkbook({ "Region", "Period" });
    TadxExcelTaskPane1 *pane = Pane(window);
    ASSERT_TRUE(pane);
    EXPECT_EQ(FilterTaskPaneItem->Position(), TTaskPanePosition::pLeft);
    EXPECT_EQ(pane->PageControl->currentWidget(), pane->TabVertical);
    EXPECT_TRUE(pane->FilterScrollBox()->Edits().isEmpty());
    EXPECT_TRUE(pane->FilterTree()->NodeChildren(-1).isEmpty());

    ASSERT_TRUE(Windows.RedockPane(window, FilterTaskPaneItem, TTaskPanePosition::pTop));
    EXPECT_EQ(pane->PageControl->currentWidget(), pane->TabHorizontal);
    EXPECT_EQ(EditTexts(pane).size(), 2);
    // Built once: no edits of an earlier build wait for deletion.
    EXPECT_EQ(pane->FilterScrollBox()->findChildren<TFilterEdit *>().size(), 2);
    EXPECT_TRUE(pane->FilterTree()->NodeChildren(-1).isEmpty());

    // A resize without a change of side builds nothing.
    pane->FilterScrollBox()->Edits().first()->setText("kept");
    pane->OnResize();
    EXPECT_EQ(pane->FilterScrollBox()->Edits().first()->text(), "kept");
    ASSERT_TRUE(Windows.RedockPane(window, FilterTaskPaneItem, TTaskPanePosition::pBottom));
    EXPECT_EQ(pane->FilterScrollBox()->Edits().first()->text(), "kept");

    ASSERT_TRUE(Windows.RedockPane(window, FilterTaskPaneItem, TTaskPanePosition::pLeft));
    EXPECT_EQ(pane->PageControl->currentWidget(), pane->TabVertical);
    EXPECT_EQ(pane->FilterTree()->NodeChildren(-1).size(), 2);
    const int node = pane->FilterTree()->NodeChildren(-1).first();
    pane->FilterTree()->SetValue(node, pane->FilterTree()->CaptionColumn(), "kept");
    ASSERT_TRUE(Windows.RedockPane(window, FilterTaskPaneItem, TTaskPanePosition::pRight));
    EXPECT_EQ(pane->FilterTree()->Value(node, pane->FilterTree()->CaptionColumn()), "kept");
}

// Re-docking the pane of one window moves the other window's pane along and switches its page.
TEST_F(TFilterPaneTest, ReDockingOneWindowsPaneMovesAndSwitchesEveryPane)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    THostWindow *first = MarkedWorkbook({ "Region" });
    THostWindow *second = MarkedWorkbook({ "Period", "Products" });
    ASSERT_TRUE(Pane(first) && Pane(second));

    ASSERT_TRUE(Windows.RedockPane(second, FilterTaskPaneItem, TTaskPanePosition::pTop));
    for (THostWindow *window : { first, second }) {
        SCOPED_TRACE(window->Workbook()->Name().toStdString());
        TadxExcelTaskPane1 *pane = Pane(window);
        EXPECT_EQ(window->dockWidgetArea(Windows.TaskPanes().Dock(FilterTaskPaneItem, window)),
                  Qt::TopDockWidgetArea);
        EXPECT_EQ(pane->PageControl->currentWidget(), pane->TabHorizontal);
        EXPECT_EQ(pane->Orientation(), toHorizontal);
    }
    EXPECT_EQ(EditTexts(Pane(first)).size(), 1);
    EXPECT_EQ(EditTexts(Pane(second)).size(), 2);

    // A window opened now starts at the top too.
    THostWindow *third = MarkedWorkbook({ "Region" });
    ASSERT_TRUE(Pane(third));
    EXPECT_EQ(third->dockWidgetArea(Windows.TaskPanes().Dock(FilterTaskPaneItem, third)),
              Qt::TopDockWidgetArea);
}

// The pane's caption is the dock's title, translated; the tool bar and the popup carry the
// three commands, and the controls made after the form's translation translate their own.
void CheckTexts(THostWindowSet &iWindows, const QStringList &iTexts)
{
    THostWindow *window = iWindows.NewWorkbook();
    TadxExcelTaskPane1 *pane = TFilterPaneTest::Pane(window);
    ASSERT_TRUE(pane);
    EXPECT_EQ(iWindows.TaskPanes().Dock(FilterTaskPaneItem, window)->windowTitle(),
              iTexts.value(0));
    EXPECT_EQ(pane->BarVertical->windowTitle(), iTexts.value(1));
    const QStringList commands = iTexts.mid(2);
    for (const QWidget *menu : { static_cast<QWidget *>(pane->BarVertical),
                                 static_cast<QWidget *>(pane->PopupFilters) }) {
        QStringList texts;
        for (QAction *action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
            if (!action->isSeparator()) {
                EXPECT_EQ(action->toolTip(), action->text());
            }
        }
        EXPECT_EQ(texts, commands);
    }
    EXPECT_EQ(pane->FilterScrollBox()->RefreshButton()->text(), commands.value(3));
}

TEST_F(TFilterPaneTest, CaptionAndCommandsInEnglish)
{
    CheckTexts(Windows, { "Morvex Filter", "Tree", "Expand", "Collapse", "|", "Refresh" });
}

TEST_F(TFilterPaneGermanTest, CaptionAndCommandsInGerman)
{
    CheckTexts(Windows,
               { "Morvex Filter", "Baum", "Erweitern", "Reduzieren", "|", "Aktualisieren" });
}

// --- Real notices, the enabled state and the menu items ----------------------------------------

// Notices sent by the workspace itself reach the edit at the top and the node at the right.
TEST_F(TFilterPaneTest, RealNoticesReachTheEditAtTheTopAndTheNodeAtTheRight)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    struct TCase
    {
        const char *Name;
        TTaskPanePosition Position;
    };
    for (const TCase &c : { TCase { "top", TTaskPanePosition::pTop },
                            TCase { "right", TTaskPanePosition::pRight } }) {
        SCOPED_TRACE(c.Name);
        // A fresh workspace each round.
        if (TWorkspace *open = OpenWorkspaces->FindWorkspace("Sales"))
            OpenWorkspaces->DeleteWorkspace(open);
        THostWindow *window = MarkedWorkbook({ "Region", "Products" });
        TadxExcelTaskPane1 *pane = Pane(window);
        ASSERT_TRUE(pane);
        ASSERT_TRUE(Windows.RedockPane(window, FilterTaskPaneItem, c.Position));
        const bool top = c.Position == TTaskPanePosition::pTop;
        const auto shown = [&] { return top ? EditTexts(pane) : NodeTexts(pane); };
        EXPECT_EQ(shown(),
                  top ? QStringList({ "Region: DE, FR (2)", "Products: Hardware" })
                      : QStringList({ "Region [DE, FR]", "Products [Hardware]" }));

        // The items dialog's OK with no item ticked.
        TFilter *region = SalesFilter("Region");
        ASSERT_TRUE(region);
        {
            TModalResponderGuard guard([](QDialog *iDialog) -> int {
                if (auto *none = iDialog->findChild<QAction *>("MenuItemsNone"))
                    none->trigger();
                ModalClickButton(iDialog, "ButtonOk");
                return iDialog->result();
            });
            EXPECT_TRUE(ShowFilterDialog(region));
        }
        EXPECT_EQ(shown().value(0), top ? "Region: (All)" : "Region []");

        region->SetCaption("Area");
        EXPECT_EQ(shown().value(0), top ? "Area: (All)" : "Area []");

        // A workspace load rebuilds from the workbook: a third marker is taken in.
        window->Workbook()->ActiveSheet()->Range("A9")->SetValue("<<FilterPane#Sales=Period>>");
        TWorkspace *sales = Sales();
        sales->SendNotice(nkWorkspaceLoad, sales, QString(), QString(), "Test");
        EXPECT_EQ(shown().size(), 3);

        TComponent::Free(SalesFilter("Products"));
        EXPECT_EQ(shown().size(), 2);
        EXPECT_FALSE(shown().join(' ').contains("Products"));
        window->Workbook()->SetSaved(true);
        window->CloseWorkbook();
    }
}

// EnableDisable reaches the box, the tree and the six menu items; Expand, Collapse and Refresh
// work on the tree from the tool bar and from the popup.
TEST_F(TFilterPaneTest, EnabledStateAndTheTreesCommands)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    THostWindow *window = MarkedWorkbook({ "Region", "Period" });
    TadxExcelTaskPane1 *pane = Pane(window);
    ASSERT_TRUE(pane);
    pane->FilterScrollBox()->UpdateFilters();
    const QList<QAction *> actions
        = { pane->MenuTreeExpand,  pane->MenuTreeCollapse,  pane->MenuTreeRefresh,
            pane->PopupTreeExpand, pane->PopupTreeCollapse, pane->PopupTreeRefresh };
    for (const bool enabled : { false, true }) {
        SCOPED_TRACE(enabled);
        pane->EnableDisable(enabled);
        EXPECT_EQ(pane->FilterTree()->isEnabled(), enabled);
        EXPECT_EQ(pane->FilterScrollBox()->RefreshButton()->isEnabled(), enabled);
        for (TFilterEdit *edit : pane->FilterScrollBox()->Edits())
            EXPECT_EQ(edit->isEnabled(), enabled);
        for (QAction *action : actions)
            EXPECT_EQ(action->isEnabled(), enabled) << qPrintable(action->objectName());
    }

    TFilterTree *tree = pane->FilterTree();
    for (QAction *refresh : { pane->MenuTreeRefresh, pane->PopupTreeRefresh }) {
        SCOPED_TRACE(refresh->objectName().toStdString());
        tree->Clear();
        refresh->trigger();
        ASSERT_EQ(NodeTexts(pane).size(), 2);
        for (const auto &[expand, collapse] :
             { std::pair { pane->MenuTreeExpand, pane->MenuTreeCollapse },
               std::pair { pane->PopupTreeExpand, pane->PopupTreeCollapse } }) {
            collapse->trigger();
            for (int node : tree->NodeChildren(-1))
                EXPECT_FALSE(tree->IsExpanded(node));
            expand->trigger();
            for (int node : tree->NodeChildren(-1))
                EXPECT_TRUE(tree->IsExpanded(node));
        }
    }
}

// --- The hand-over of edited cells -------------------------------------------------------------

// Each kind of edited cell, typed as the keyboard would, then the posted messages run: what
// reaches the server, what the cell holds afterwards, and that nothing stays pending.
TEST_F(TFilterPaneTest, EditedCellsAreHandedOverByTheirKind)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    struct TCase
    {
        const char *Name;
        bool SaveImmediately;
        QString Formula; // the cell's content before the edit ("" for the value 500)
        bool Input; // the cell carries Plan's input comment
        QString Typed; // null: the content confirmed without typing
        QList<QStringList> Writes;
        QString FormulaAfter;
        QVariant ValueAfter;
        int Interior; // the cell's colour afterwards, -1 untouched
    };
    const QStringList spreadDe880
        = { "SPREAD RECORDS", "TABLE=[Sales]",           "DISTRIBUTION=[Amount].[880]",
            "CREATE=False",   "NEEDALLDIMENSIONS=False", "FILTER=[Region].[DE]" };
    const QStringList setPlanInput
        = { "SET RECORD",         "TABLE=[Plan]",       "VALUE=[Budget].[550]",
            "ITEM=[Region].[DE]", "ITEM=[Product].[A]", "ITEM=[Year].[2024]" };
    const TCase cases[] = {
        { "input cell saved at once",
          true,
          "",
          true,
          "550",
          { setPlanInput },
          "550",
          550.0,
          65535 },
        { "input cell without Save Input Immediately",
          false,
          "",
          true,
          "550",
          {},
          "550",
          550.0,
          -1 },
        { "database set-value cell",
          true,
          DbSetPlan,
          false,
          "550",
          { SetPlan550 },
          DbSetPlan,
          550.0,
          -1 },
        { "workspace set-value cell in lower case",
          false,
          WsSetDe,
          false,
          "880",
          { spreadDe880 },
          WsSetDe,
          880.0,
          -1 },
        { "set-value cell confirmed without typing",
          true,
          DbSetPlan,
          false,
          QString(),
          {},
          DbSetPlan,
          500.0,
          -1 },
        { "plain cell", true, "=1+1", false, "7", {}, "7", 7.0, -1 },
        { "set-value formula in an input cell",
          false,
          DbSetPlan,
          true,
          "550",
          {},
          "550",
          550.0,
          -1 },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Plan's record as the demo has it.
        Disconnect();
        ASSERT_TRUE(FServer->Reset());
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        SaveInputImmediately = c.SaveImmediately;
        THostWindow *window = Windows.NewWorkbook();
        const TComPtr<IRange> cell = Cell(window, "B2");
        if (c.Formula.isEmpty())
            cell->SetValue(500.0);
        else
            cell->SetFormula2(c.Formula);
        if (c.Input)
            SetCellComment(cell.Get(), PlanInputComment());
        ASSERT_TRUE(FServer->ClearLog());

        // What the pane sees in the event and when its message runs.
        QStringList seen;
        window->AddAfterCellEdit([&](IRange *) {
            const TComPtr<IRange> active = App->ActiveCell();
            seen << "event " + active->Address() + " " + active->Formula2();
        });
        const auto previous = AddinHooks().InputFormula;
        AddinHooks().InputFormula = [&](TAddinTaskPane *iPane) {
            seen << "message " + cell->Formula2();
            previous(iPane);
        };

        TModalResponderGuard guard(ModalDone(0));
        if (c.Typed.isNull()) {
            ASSERT_TRUE(window->DoubleClickCell(2, 2));
            ASSERT_TRUE(window->CommitEdit(THostWindow::TMove::Down));
        } else {
            ASSERT_TRUE(window->TypeIntoCell(2, 2, c.Typed));
        }
        Addins.RunPostedMessages();
        AddinHooks().InputFormula = previous;

        EXPECT_EQ(Writes(), c.Writes);
        EXPECT_EQ(cell->Formula2(), c.FormulaAfter);
        EXPECT_EQ(cell->Value(), c.ValueAfter);
        if (c.Interior >= 0) {
            EXPECT_EQ(cell->Interior()->Color(), c.Interior);
        }
        EXPECT_EQ(InputEditMode, 0);
        EXPECT_TRUE(InputEditFormula.isEmpty());
        EXPECT_TRUE(guard.Shown().isEmpty()) << qPrintable(guard.Shown().value(0).Text);
        const QString before = c.Formula.isEmpty() ? "500" : c.Formula;
        QStringList expected = { "event $B$2 " + before };
        if (!c.Input && c.Formula.startsWith("=MVX", Qt::CaseInsensitive))
            expected << "message " + (c.Typed.isNull() ? c.Formula : c.Typed);
        EXPECT_EQ(seen, expected);

        window->Workbook()->SetSaved(true);
        window->CloseWorkbook();
    }
}

// A refused save shows the server's text as it comes; a write that fails while the formula is
// handed back shows the pane's text with the failure, and the timer puts the formula back
// without anything reaching the server.
TEST_F(TFilterPaneTest, FailedSavesAndHandOversAreShownAndTheFormulaComesBack)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    SaveInputImmediately = true;
    THostWindow *window = Windows.NewWorkbook();
    TadxExcelTaskPane1 *pane = Pane(window);
    ASSERT_TRUE(pane);

    const TComPtr<IRange> input = Cell(window, "B2");
    input->SetValue(500.0);
    SetCellComment(input.Get(), PlanInputComment());
    ASSERT_TRUE(FServer->AddRule(
        { { "Command", "SET RECORD" }, { "Refuse", QJsonArray { "Error: Table locked." } } }));
    {
        TModalResponderGuard guard(ModalDone(0));
        ASSERT_TRUE(window->TypeIntoCell(2, 2, "550"));
        Addins.RunPostedMessages();
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().Text, "Error: Table locked.\r\n");
        EXPECT_TRUE(IsInputCell(input.Get())) << "the comment keeps its old value";
        EXPECT_EQ(InputEditMode, 0);
    }
    ASSERT_TRUE(FServer->ClearRules());

    const TComPtr<IRange> formula = Cell(window, "C2");
    formula->SetFormula2(DbSetPlan);
    ASSERT_TRUE(window->TypeIntoCell(2, 3, "550"));
    ASSERT_TRUE(FServer->ClearLog());
    window->Sheet()->FailNextWrite(2, 3, "Cell C2 is locked.");
    {
        TModalResponderGuard guard(ModalDone(0));
        Addins.RunPostedMessages();
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().Text, SaveError + "\r\nCell C2 is locked.");
    }
    EXPECT_EQ(InputEditMode, 0);
    EXPECT_EQ(formula->Formula2(), "550");
    QTimer *timer = pane->ErrorTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 100);

    // Its time has come.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(formula->Formula2(), DbSetPlan);
    EXPECT_EQ(formula->Value(), QVariant(500.0));
    EXPECT_EQ(InputEditMode, 0);
    EXPECT_EQ(Writes(), QList<QStringList>());
}

// A typed value that no set-value function took does not wait for the next one: its cell's
// function was not entered when the formula went back (more arguments than it takes: the host
// answers #VALUE! without a call), or it ended early (an argument holding an error, no logon); a
// later full calculation over set-value cells, one of them before the typed cell, writes nothing
// of it.
TEST_F(TFilterPaneTest, ATypedValueThatNoFunctionTookIsDropped)
{
    const QString setFr = QStringLiteral(
        R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,"Record","Region","FR","Product","A","Year",2024))");
    // Twenty-one pairs, one more than the function has.
    QString tooMany = QStringLiteral(R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,"Record")");
    for (int pair = 0; pair < 21; ++pair)
        tooMany += QStringLiteral(R"(,"Region","DE")");
    tooMany += u')';
    struct TCase
    {
        const char *Name;
        bool LoggedOn;
        QString Formula;
    };
    const TCase cases[] = {
        { "more arguments than the function takes", true, tooMany },
        { "an argument holding #DIV/0!",
          true,
          R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,"Record","Region","DE","Product","A","Year",D1))" },
        { "not logged on", false, DbSetPlan },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Disconnect();
        ASSERT_TRUE(FServer->Reset());
        if (c.LoggedOn)
            ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        THostWindow *window = Windows.NewWorkbook();
        Cell(window, "D1")->SetFormula2("=1/0");
        Cell(window, "B1")->SetFormula2(setFr);
        Cell(window, "B2")->SetFormula2(c.Formula);
        Cell(window, "B3")->SetFormula2(WsSetDe);
        TModalResponderGuard guard(ModalDone(0));
        ASSERT_TRUE(window->TypeIntoCell(2, 2, "550"));
        Addins.RunPostedMessages();
        EXPECT_EQ(InputEditMode, 0);
        EXPECT_TRUE(InputEditFormula.isEmpty());
        EXPECT_EQ(Cell(window, "B2")->Formula2(), c.Formula);

        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        ASSERT_TRUE(FServer->ClearLog());
        App->CalculateFull();
        EXPECT_EQ(Writes(), QList<QStringList>());
        EXPECT_EQ(Cell(window, "B1")->Value(), QVariant(400.0));
        window->Workbook()->SetSaved(true);
        window->CloseWorkbook();
    }
}

// A message whose pane has gone before it ran is dropped; a workbook closed while the restore
// timer runs takes the timer along.
TEST_F(TFilterPaneTest, MessagesAndTimersOfAClosedPaneComeToNothing)
{
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    THostWindow *window = Windows.NewWorkbook();
    Cell(window, "B2")->SetFormula2(DbSetPlan);
    ASSERT_TRUE(FServer->ClearLog());
    ASSERT_TRUE(window->TypeIntoCell(2, 2, "550"));
    EXPECT_EQ(InputEditMode, 2);
    const int dropped = Addins.DroppedMessages();
    window->Workbook()->SetSaved(true);
    window->CloseWorkbook();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Addins.RunPostedMessages();
    EXPECT_EQ(Addins.DroppedMessages(), dropped + 1);
    EXPECT_EQ(Writes(), QList<QStringList>());

    window = Windows.NewWorkbook();
    const TComPtr<IRange> cell = Cell(window, "B2");
    cell->SetFormula2(DbSetPlan);
    ASSERT_TRUE(window->TypeIntoCell(2, 2, "550"));
    window->Sheet()->FailNextWrite(2, 2, "Locked.");
    TModalResponderGuard guard(ModalDone(0));
    Addins.RunPostedMessages();
    QPointer<QTimer> timer = Pane(window)->ErrorTimer();
    ASSERT_TRUE(timer && timer->isActive());
    window->Workbook()->SetSaved(true);
    window->CloseWorkbook();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(timer);
    QCoreApplication::processEvents();
    EXPECT_EQ(Writes(), QList<QStringList>());
}

} // namespace
