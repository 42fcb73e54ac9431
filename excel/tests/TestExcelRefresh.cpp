// The refresh walk and the workbook-wide cell operations with the add-in started in a host of
// this process, against the stand-in server: the new user's road from typed markers to a changed
// filter's numbers, when a refresh refuses, what the walk renders, rewrites and leaves alone over
// several workbooks and sheets, the refresh a workspace load must not nest into a walk, the
// selection fix-up, and the hide marks, marking and clearing of the selection.

#include "excel/ExcelWorkbook.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/MorvexAddin_IMPL.h"
#include "excel/UtilRibbon.h"
#include "excel/WinItemsFilter.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/FilterDialogServer.h"
#include "excel/tests/support/HostedAddin.h"
#include "excel/tests/support/SheetSnapshot.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "platform/grid/GridView.h"
#include "platform/excel/formula/tests/support/TrackFunctions.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "workspace/tests/support/TestObjects.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Starts an automatic refresh for every notice that asks for one, as the add-in's receiver does,
// and notes each with the refresh's answer.
class TRefreshingReceiver : public TWorkspaceControl
{
public:
    TRefreshingReceiver()
        : TWorkspaceControl(nullptr)
    {
    }
    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *,
                       const QString &,
                       const QString &,
                       const QString &iNoticeInfo) override
    {
        if (iKind != nkWorkspaceLoad && iKind != nkFilterChange && iKind != nkCustomize)
            return;
        const bool refreshed = RefreshWorkbooks(true, iNoticeInfo);
        Notices << QStringLiteral("%1 %2").arg(QLatin1StringView(NoticeKindNames[iKind]),
                                               refreshed ? "refreshed" : "refused");
    }

    QStringList Notices;

protected:
    ~TRefreshingReceiver() override = default;
};

const QString SalesFilter = QStringLiteral("<<Filter#Sales=Region>>");

class TRefreshTest : public TSuiteServerTest<THostedAddinTest>
{
protected:
    FormulaTest::TTracker *Tracker = new FormulaTest::TTracker;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
        App->Engine().AddFunctionLibrary(Tracker);
    }

    void TearDown() override
    {
        THostedAddinTest::TearDown();
        Tracker->Release();
    }

    // The built routines answer the module's calls.
    void SetHooks(TAddinHooks &) override { }

    static void Logon()
    {
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        ASSERT_TRUE(FServer->ClearLog());
    }

    static QList<QStringList> Requests() { return LoggedRequests(*FServer); }

    // The requests whose lines name iText somewhere.
    static int RequestsNaming(const QString &iText)
    {
        int count = 0;
        for (const QStringList &request : Requests())
            count += request.join(u'\n').contains(iText) ? 1 : 0;
        return count;
    }

    // The TABLE lines of the logged requests, in request order: which consolidation ran when.
    static QStringList RequestedTables()
    {
        QStringList tables;
        for (const QStringList &request : Requests())
            for (const QString &line : request)
                if (line.startsWith(QStringLiteral("TABLE=")))
                    tables << line;
        return tables;
    }

    // A new workbook with iSheets worksheets; the first is active.
    THostWorkbook *NewBook(int iSheets = 1)
    {
        THostWorkbook *book = Windows.NewWorkbook()->Workbook();
        while (int(book->Sheets().size()) < iSheets)
            book->AddWorksheet();
        book->SetActiveSheet(book->Sheets().front().Get());
        return book;
    }

    static TComPtr<IWorksheet> Sheet(THostWorkbook *iBook, int iIndex = 1)
    {
        return iBook->Worksheets()->Item(iIndex);
    }

    static void Put(const TComPtr<IWorksheet> &iSheet, const char *iCell, const QVariant &iValue)
    {
        iSheet->Range(QLatin1StringView(iCell))->SetValue(iValue);
    }

    static QVariant At(const TComPtr<IWorksheet> &iSheet, const char *iCell)
    {
        return iSheet->Range(QLatin1StringView(iCell))->Value();
    }

    // The text the Sales workspace's Region filter shows in a cell (the workspace open).
    static QString RegionText()
    {
        TWorkspace *workspace = OpenWorkspaces->FindWorkspace(QStringLiteral("Sales"));
        TWorkspaceControl *control = nullptr;
        if (!workspace || !workspace->FindWorkspaceControl(QStringLiteral("Region"), control))
            return QStringLiteral("(no Region filter)");
        return static_cast<TFilter *>(control)->CellText();
    }

    // The host's state that every refresh must give back.
    void ExpectHostRestored(int iCalculation, bool iEvents, bool iScreen)
    {
        EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
        EXPECT_EQ(App->Calculation(), iCalculation);
        EXPECT_EQ(App->EnableEvents(), iEvents);
        EXPECT_EQ(App->ScreenUpdating(), iScreen);
        EXPECT_FALSE(OpenWorkspaces->InUpdate());
    }
};

// --- The new user's road -------------------------------------------------------------------

// Markers typed into a new workbook, Logon, and a filter changed in its dialog: the cells follow
// without Recalc.
TEST_F(TRefreshTest, AFilterChangedInItsDialogShowsNewNumbersInTheSheet)
{
    AddinConnection->SetHost(FServer->Host());
    AddinConnection->SetPort(FServer->Port());
    AddinConnection->SetUser(QStringLiteral("Sys"));
    AddinConnection->SetDatabase(QStringLiteral("Demo"));
    THostWindow *window = Windows.NewWorkbook();
    ASSERT_TRUE(window->TypeIntoCell(3, 2, QStringLiteral("<<Consolidate#Sales=SalesByRegion>>")));
    ASSERT_TRUE(window->TypeIntoCell(3, 5, SalesFilter));
    const TComPtr<IWorksheet> sheet = window->Workbook()->ActiveSheet();
    const auto block = [&] {
        QStringList cells;
        for (const char *cell : { "B4", "C4", "B5", "C5", "B6", "C6", "E4" })
            cells << QStringLiteral("%1 %2").arg(QLatin1StringView(cell),
                                                 At(sheet, cell).toString());
        return cells;
    };

    {
        TRibbonControl *logon = nullptr;
        ASSERT_TRUE(FindRibbonControl(
            AddinModule->RibbonWalk(), QStringLiteral("ButtonDatabaseLogon"), logon));
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonOk")));
        AddinModule->RibbonClick(logon->OnAction, *logon);
        ASSERT_TRUE(AddinConnection->Active());
    }
    EXPECT_EQ(block(),
              QStringList({ "B4 Region",
                            "C4 Amount",
                            "B5 DE",
                            "C5 440",
                            "B6 FR",
                            "C6 600",
                            "E4 Region: DE, FR" }));

    // The filter's dialog from the cell under its marker: DE unticked, OK.
    TModalResponderGuard guard([](QDialog *iDialog) {
        auto *form = qobject_cast<TWinItemsFilterForm *>(iDialog);
        if (!form)
            return int(QDialog::Rejected);
        TGridTableView *view = form->GridItemsView;
        for (int record = 0; record < view->RecordCount(); ++record)
            if (view->Value(record, form->GridItemsViewItem).toString() == QStringLiteral("DE"))
                ClickInView(view,
                            view->visualRect(view->model()->index(view->RowOfRecord(record), 1)));
        form->ButtonOk->click();
        return form->result();
    });
    EXPECT_FALSE(window->DoubleClickCell(4, 5));
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().front().FormName, QStringLiteral("WinItemsFilterForm"));
    EXPECT_EQ(block(),
              QStringList(
                  { "B4 Region", "C4 Amount", "B5 FR", "C5 600", "B6 ", "C6 ", "E4 Region: FR" }));
}

// --- RefreshWorkbooks ------------------------------------------------------------------------

TEST_F(TRefreshTest, RefreshWorkbooksRefusesSilentlyOrWalksEveryWorkbook)
{
    struct TRow
    {
        const char *Name;
        bool LoggedOn;
        bool ListInUpdate;
        bool Automatic;
        bool AutomaticRefresh;
        bool Result;
    };
    const TRow rows[] = {
        { "not logged on", false, false, false, true, false },
        { "list in update", true, true, false, true, false },
        { "automatic, Automatic Refresh off", true, false, true, false, false },
        { "manual, Automatic Refresh off", true, false, false, false, true },
        { "automatic, Automatic Refresh on", true, false, true, true, true },
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Name);
        if (AddinConnection->Active())
            Disconnect();
        OpenWorkspaces->Clear();
        if (row.LoggedOn) {
            ASSERT_NO_FATAL_FAILURE(Logon());
        }
        ASSERT_TRUE(FServer->ClearLog());
        const TComPtr<IWorksheet> sheet = Sheet(NewBook());
        Put(sheet, "E3", SalesFilter);
        Put(sheet, "E4", QStringLiteral("stale"));
        sheet->Range(QStringLiteral("F4"))->SetFormula(QStringLiteral("=TRACK(\"F4\",E4)"));
        Tracker->Calls.clear();
        AutomaticRefresh = row.AutomaticRefresh;

        TModalResponderGuard guard(ModalDone(0));
        if (row.ListInUpdate)
            OpenWorkspaces->BeginUpdate();
        EXPECT_EQ(RefreshWorkbooks(row.Automatic, QStringLiteral("Test")), row.Result);
        if (row.ListInUpdate)
            OpenWorkspaces->EndUpdate();

        EXPECT_TRUE(guard.Shown().isEmpty());
        ExpectHostRestored(xlCalculationAutomatic, true, true);
        EXPECT_EQ(Tracker->CountOf(QStringLiteral("F4")), row.Result ? 1 : 0);
        if (row.Result) {
            EXPECT_EQ(At(sheet, "E4").toString(), RegionText());
            EXPECT_EQ(At(sheet, "E3").toString(), SalesFilter);
            EXPECT_EQ(Requests().size(), 2) << "the workspace's CHECK FILE and GET FILE";
        } else {
            EXPECT_EQ(At(sheet, "E4").toString(), QStringLiteral("stale"));
            EXPECT_EQ(Requests(), QList<QStringList>());
        }
        sheet->Parent()->SetSaved(true);
        sheet->Parent()->Close();
    }
}

TEST_F(TRefreshTest, RefreshWorkbookCellsRefusesOnlyWhenNotLoggedOn)
{
    const TComPtr<IWorksheet> sheet = Sheet(NewBook());
    Put(sheet, "A1", SalesFilter);
    Put(sheet, "A2", QStringLiteral("stale"));
    sheet->Range(QStringLiteral("B2"))->SetFormula(QStringLiteral("=TRACK(\"B2\",A2)"));
    Tracker->Calls.clear();
    AutomaticRefresh = false;

    RefreshWorkbookCells(QStringLiteral("NewChart"));
    EXPECT_EQ(At(sheet, "A2").toString(), QStringLiteral("stale"));
    EXPECT_EQ(Tracker->Calls, QStringList());

    ASSERT_NO_FATAL_FAILURE(Logon());
    // Also while the list is in update: the walk itself holds it one level deeper.
    OpenWorkspaces->BeginUpdate();
    RefreshWorkbookCells(QStringLiteral("NewChart"));
    OpenWorkspaces->EndUpdate();
    EXPECT_EQ(At(sheet, "A2").toString(), RegionText());
    EXPECT_EQ(Tracker->Calls, QStringList { "B2" });
    ExpectHostRestored(xlCalculationAutomatic, true, true);
}

// --- The walk --------------------------------------------------------------------------------

TEST_F(TRefreshTest, WalkRewritesFilterMarkersAndLeavesEverythingElseAlone)
{
    ASSERT_NO_FATAL_FAILURE(Logon());
    const QString nope = QStringLiteral("<<Filter#Nope=Region>>");

    // First workbook: missing markers and a marker rewritten on sheet 1, a marker in the last
    // row (nothing can be written below it) on sheet 2, a marker that is not reached on sheet 3.
    THostWorkbook *first = NewBook(3);
    for (int row = 1; row <= 10; ++row)
        Sheet(first, 1)->Cells(row, 2)->SetValue(nope);
    Put(Sheet(first, 1), "D1", SalesFilter);
    Put(Sheet(first, 2), "A1048576", SalesFilter);
    Put(Sheet(first, 3), "A1", SalesFilter);
    Put(Sheet(first, 3), "A2", QStringLiteral("not reached"));

    // Second workbook: a used range from C5 with the marker in its last row and other markers
    // whose cells stay as they are; the missing markers again on sheet 2.
    THostWorkbook *second = NewBook(2);
    const TComPtr<IWorksheet> used = Sheet(second, 1);
    Put(used, "C5", 7);
    Put(used, "D5", QStringLiteral("<<CustomizeConsolidate#Empty=Nothing>>"));
    Put(used, "D6", QStringLiteral("keep"));
    Put(used, "E5", QStringLiteral("<<FilterPane#Sales=Region>>"));
    Put(used, "E6", QStringLiteral("keep"));
    Put(used, "F5", QStringLiteral("<<DownloadFile#Workspace_SpreadSheet/X.xlsx>>"));
    Put(used, "F6", QStringLiteral("keep"));
    Put(used, "G5", QStringLiteral("<<Quit>>"));
    Put(used, "G6", QStringLiteral("keep"));
    Put(used, "H5", QStringLiteral("<<Hide>>"));
    Put(used, "H6", QStringLiteral("keep"));
    Put(used, "C8", QStringLiteral("  ") + SalesFilter + QStringLiteral(" "));
    for (int row = 1; row <= 10; ++row)
        Sheet(second, 2)->Cells(row, 1)->SetValue(nope);
    used->Range(QStringLiteral("J9"))->SetFormula(QStringLiteral("=TRACK(\"J9\",C9)"));
    Tracker->Calls.clear();
    App->SetScreenUpdating(false);

    TModalResponderGuard guard(ModalDone(0));
    RefreshWorkbookCells(QStringLiteral("Test"));

    EXPECT_TRUE(guard.Shown().isEmpty());
    const QString region = RegionText();
    EXPECT_EQ(At(Sheet(first, 1), "D2").toString(), region);
    EXPECT_EQ(At(Sheet(first, 3), "A2").toString(), QStringLiteral("not reached"))
        << "an error ends its workbook's walk";
    // The marker in the used range's last row writes below it, the marker unchanged.
    EXPECT_EQ(At(used, "C9").toString(), region);
    EXPECT_EQ(At(used, "C8").toString(), QStringLiteral("  ") + SalesFilter + QStringLiteral(" "));
    EXPECT_EQ(At(used, "C5"), QVariant(7.0));
    for (const char *cell : { "D6", "E6", "F6", "G6", "H6" })
        EXPECT_EQ(At(used, cell).toString(), QStringLiteral("keep")) << cell;
    EXPECT_EQ(RequestsNaming(QStringLiteral("Nope")), 2) << "one look per workbook";
    EXPECT_TRUE(OpenWorkspaces->FindWorkspace(QStringLiteral("Empty")))
        << "the customise marker's workspace is loaded";
    EXPECT_EQ(Tracker->Calls, QStringList { "J9" }) << "one full recalculation at the end";
    ExpectHostRestored(xlCalculationAutomatic, true, false);
}

// A new chart's walk starts outside RefreshWorkbooks. A marker that loads its workspace makes the
// workspace announce the load; the refresh that notice asks for must not run inside the walk.
TEST_F(TRefreshTest, AWorkspaceLoadedDuringAWalkStartsNoNestedRefresh)
{
    ASSERT_NO_FATAL_FAILURE(Logon());
    ASSERT_FALSE(OpenWorkspaces->FindWorkspace(QStringLiteral("Sales")));
    // On, so that only the walk's hold can refuse the refresh the load asks for.
    AutomaticRefresh = true;
    auto *receiver = new TRefreshingReceiver;
    const TReceiverGuard receivers(TWorkspaceControlArray { receiver });
    const QString upper = QStringLiteral("<<Consolidate#Sales=SalesByRegion>>");
    const QString lower = QStringLiteral("<<Consolidate#Sales=PlanRecords>>");
    const TComPtr<IWorksheet> sheet = Sheet(NewBook());
    Put(sheet, "B3", upper);
    Put(sheet, "B10", lower);
    Put(sheet, "E3", SalesFilter);
    Put(sheet, "E4", QStringLiteral("stale"));
    sheet->Range(QStringLiteral("C1"))->SetFormula(QStringLiteral("=TRACK(\"C1\",1)"));
    Tracker->Calls.clear();

    RefreshWorkbookCells(QStringLiteral("NewChart"));
    EXPECT_EQ(receiver->Notices, QStringList { "nkWorkspaceLoad refused" });
    EXPECT_EQ(Tracker->Calls, QStringList { "C1" }) << "one walk, one recalculation";
    EXPECT_EQ(RequestedTables(), QStringList({ "TABLE=[Plan]", "TABLE=[Sales]" }));
    // Each block under its marker, the lower one moved down by the upper block's three rows,
    // and nothing rendered at the lower marker's old place.
    EXPECT_EQ(At(sheet, "B4").toString(), QStringLiteral("Region"));
    EXPECT_EQ(At(sheet, "B13").toString(), lower);
    EXPECT_EQ(At(sheet, "B14").toString(), QStringLiteral("Region"));
    for (int row = 7; row <= 12; ++row)
        EXPECT_FALSE(sheet->Cells(row, 2)->Value().isValid()) << "row " << row;
    EXPECT_EQ(At(sheet, "E4").toString(), RegionText());
    ExpectHostRestored(xlCalculationAutomatic, true, true);
    TComponent::Free(receiver);
}

TEST_F(TRefreshTest, StackedConsolidationsRenderLowerFirstAndTheUpperBlockPushesTheLowerDown)
{
    ASSERT_NO_FATAL_FAILURE(Logon());
    // The upper block is the wider one, so that its rows move every column of the lower one.
    const QString upper = QStringLiteral("<<Consolidate#Sales=PlanRecords>>");
    const QString lower = QStringLiteral("<<Consolidate#Sales=SalesByRegion>>");
    const TComPtr<IWorksheet> sheet = Sheet(NewBook());
    Put(sheet, "B3", upper);
    // The last used row: its block lands below the used range.
    Put(sheet, "B5", lower);
    Put(sheet, "A5", QStringLiteral("left of it"));
    sheet->Range(QStringLiteral("G1"))->SetFormula(QStringLiteral("=TRACK(\"G1\",E5)"));
    Tracker->Calls.clear();

    RefreshWorkbookCells(QStringLiteral("Test"));

    EXPECT_EQ(RequestedTables(), QStringList({ "TABLE=[Sales]", "TABLE=[Plan]" }))
        << "the lower marker first";
    // The upper block (header and four records, rows 4 to 8) under its marker; the lower marker
    // moved from row 5 by those five rows, its block under it; the cell left of them stays.
    QStringList cells;
    for (const char *cell :
         { "B3", "B4", "E4", "B8", "E8", "B9", "B10", "B11", "C11", "B12", "C12", "B13", "A5" })
        cells << QStringLiteral("%1 %2").arg(QLatin1StringView(cell), At(sheet, cell).toString());
    EXPECT_EQ(cells,
              QStringList({ "B3 " + upper,
                            "B4 Region",
                            "E4 Budget",
                            "B8 US",
                            "E8 600",
                            "B9 ",
                            "B10 " + lower,
                            "B11 Region",
                            "C11 Amount",
                            "B12 DE",
                            "C12 440",
                            "B13 FR",
                            "A5 left of it" }));
    const QStringList after = SheetSnapshot(sheet.Get());
    // The formula on a rendered cell, once, after everything was written.
    EXPECT_EQ(Tracker->Calls, QStringList { "G1" });
    EXPECT_EQ(At(sheet, "G1"), QVariant(500.0));

    // Again: the same blocks at the same places, nothing requested (the results are kept).
    ASSERT_TRUE(FServer->ClearLog());
    RefreshWorkbookCells(QStringLiteral("Test"));
    EXPECT_EQ(SheetSnapshot(sheet.Get()), after);
    EXPECT_EQ(Requests(), QList<QStringList>());
}

// Four markers in one row, rendered once; then every consolidation runs again (as Recalc
// does) against a server that stalls or refuses.
TEST_F(TRefreshTest, AGoneServerCostsOneTimeOutPerWalkARefusalOnlyItsMarker)
{
    ASSERT_NO_FATAL_FAILURE(Logon());
    const TComPtr<IWorksheet> sheet = Sheet(NewBook());
    const char *markers[] = { "B3", "H3", "N3", "T3" };
    const char *under[] = { "B4", "H4", "N4", "T4" };
    for (int i = 0; i < 4; ++i)
        Put(sheet,
            markers[i],
            i == 2 ? QStringLiteral("<<Consolidate#Sales=PlanRecords>>")
                   : QStringLiteral("<<Consolidate#Sales=SalesByRegion>>"));
    RefreshWorkbookCells(QStringLiteral("Test"));
    ASSERT_EQ(At(sheet, "B4").toString(), QStringLiteral("Region"));
    const int timeout = AddinConnection->Timeout();
    AddinConnection->SetTimeout(1);
    const auto walkAgain = [&] {
        OpenWorkspaces->Disconnect();
        EXPECT_TRUE(FServer->ClearLog());
        TModalResponderGuard guard([](QDialog *) { return int(QDialog::Rejected); });
        RefreshWorkbookCells(QStringLiteral("Test"));
        QStringList messages;
        for (const TModalRecord &record : guard.Shown())
            messages << record.FormName + u' ' + record.Text;
        return messages;
    };

    // Stalled: the first request waits out the time-out, nothing more is sent, every marker
    // shows the time-out, and one message says it.
    ASSERT_TRUE(FServer->AddRule({ { "Stall", true } }));
    QStringList messages = walkAgain();
    QJsonObject stalled;
    QString error;
    ASSERT_TRUE(FServer->Control(QStringLiteral("stalled"), { { "Count", 1 }, { "TimeoutMs", 0 } },
                                 stalled, error));
    EXPECT_EQ(stalled.value("Count").toInt(), 1) << "one request reached the server";
    const QString first = At(sheet, under[3]).toString();
    EXPECT_TRUE(first.startsWith(u'#') && first.contains(u"imed out")) << first.toStdString();
    for (const char *cell : under)
        EXPECT_EQ(At(sheet, cell).toString(), first) << cell;
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages.front(), QStringLiteral("WinMessageDialogForm ") + first.mid(1));
    ASSERT_TRUE(FServer->ReleaseStalled());
    ASSERT_TRUE(FServer->ClearRules());

    // A refusal is the server's answer about one marker: the others render, no message.
    ASSERT_TRUE(FServer->AddRule({ { "Key", "TABLE" },
                                   { "Value", "[Plan]" },
                                   { "Refuse", QJsonArray { "Error: Not today." } } }));
    messages = walkAgain();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(At(sheet, "N4").toString(), QStringLiteral("#Error: Not today."));
    for (const char *cell : { "B4", "H4", "T4" })
        EXPECT_EQ(At(sheet, cell).toString(), QStringLiteral("Region")) << cell;
    AddinConnection->SetTimeout(timeout);
}

TEST_F(TRefreshTest, SelectionMovesToA1OnlyWhenTheActiveSheetHoldsAShape)
{
    ASSERT_NO_FATAL_FAILURE(Logon());
    for (const bool chart : { false, true }) {
        SCOPED_TRACE(chart ? "chart" : "no shape");
        THostWorkbook *book = NewBook(2);
        const TComPtr<IWorksheet> sheet = Sheet(book, 2);
        sheet->Activate();
        if (chart)
            HostSheetOf(sheet.Get()).AddChart(1, 5);
        sheet->Range(QStringLiteral("C3:D4"))->Select();
        Put(sheet, "B7", SalesFilter);

        RefreshWorkbookCells(QStringLiteral("NewChart"));
        EXPECT_EQ(App->ActiveSheet()->Name(), sheet->Name());
        EXPECT_EQ(App->Selection()->Address(),
                  chart ? QStringLiteral("$A$1") : QStringLiteral("$C$3:$D$4"));
        EXPECT_EQ(At(sheet, "B8").toString(), RegionText());
        book->SetSaved(true);
        book->Close();
    }
    // No workbook and so no active sheet: nothing to fix, nothing thrown.
    EXPECT_FALSE(App->ActiveSheet());
    RefreshWorkbookCells(QStringLiteral("NewChart"));
    ExpectHostRestored(xlCalculationAutomatic, true, true);
}

// --- Hide marks, marking and clearing --------------------------------------------------------

TEST_F(TRefreshTest, HideAndShowFollowTheMarksOfColumnAAndRowOne)
{
    struct TRow
    {
        const char *Name;
        QList<QPair<const char *, const char *>> Cells;
        QStringList HiddenRows;
        QStringList HiddenColumns;
    };
    const TRow rows[] = {
        { "rows and columns from A1",
          { { "A1", "x" }, { "A3", "<<Hide>>" }, { "A5", " <<HIDE>> " }, { "C1", "<<hide>>" } },
          { "3", "5" },
          { "C" } },
        { "further text is no mark",
          { { "A1", "<<Hide>> x" }, { "A2", "x <<Hide>>" }, { "B1", "<Hide>" } },
          {},
          {} },
        { "used range from column B: columns only",
          { { "B1", "<<Hide>>" }, { "C1", "<<Hide>>" }, { "B4", "<<Hide>>" } },
          {},
          { "B", "C" } },
        { "used range from row 2: rows only",
          { { "A2", "<<Hide>>" }, { "C2", "<<Hide>>" }, { "B3", "1" } },
          { "2" },
          {} },
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Name);
        THostWorkbook *book = NewBook(2);
        // The mark on a second sheet counts too; another workbook's does not.
        Put(Sheet(book, 2), "A2", QStringLiteral("<<Hide>>"));
        THostWorkbook *other = NewBook();
        Put(Sheet(other), "A2", QStringLiteral("<<Hide>>"));
        App->ActivateWorkbook(book);
        for (const auto &[cell, text] : row.Cells)
            Put(Sheet(book), cell, QString::fromUtf8(text));

        const auto hidden = [](IWorksheet *iSheet) {
            QStringList lines;
            for (const QString &line : SheetSnapshot(iSheet))
                if (line.endsWith(QStringLiteral(" hidden")))
                    lines << line;
            return lines;
        };
        QStringList expected;
        for (const QString &r : row.HiddenRows)
            expected << QStringLiteral("row %1 hidden").arg(r);
        for (const QString &c : row.HiddenColumns)
            expected << QStringLiteral("column %1 hidden").arg(c);

        ShowHideMarkedCells(true);
        EXPECT_EQ(hidden(Sheet(book).Get()), expected);
        EXPECT_EQ(hidden(Sheet(book, 2).Get()), QStringList { "row 2 hidden" });
        EXPECT_EQ(hidden(Sheet(other).Get()), QStringList());
        ShowHideMarkedCells(false);
        EXPECT_EQ(hidden(Sheet(book).Get()), QStringList());
        EXPECT_EQ(hidden(Sheet(book, 2).Get()), QStringList());
        EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
        for (THostWorkbook *each : { book, other }) {
            each->SetSaved(true);
            each->Close();
        }
    }
    // No workbook: nothing.
    ShowHideMarkedCells(true);
    EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
}

TEST_F(TRefreshTest, MarkingWritesTheMarkIntoColumnAAndRowOneOfEveryArea)
{
    struct TRow
    {
        const char *Name;
        QStringList Areas;
        QStringList Marked;
        bool Message;
    };
    const TRow rows[] = {
        { "inside the sheet", { "B2:D4" }, {}, true },
        { "from A1 both ways", { "A1:C3" }, { "A1", "B1", "C1", "A2", "A3" }, false },
        { "a column's cells", { "A4:B5" }, { "A4", "A5" }, false },
        { "a row's cells", { "C1:D2" }, { "C1", "D1" }, false },
        { "only the second area marks", { "C3:D4", "A6:A7" }, { "A6", "A7" }, false },
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Name);
        THostWorkbook *book = NewBook();
        const TComPtr<IWorksheet> sheet = Sheet(book);
        QList<TComPtr<IRange>> areas;
        for (const QString &area : row.Areas)
            areas << sheet->Range(area);
        QList<IRange *> parts;
        for (const TComPtr<IRange> &area : areas)
            parts << area.Get();
        App->Union(parts)->Select();

        TModalResponderGuard guard(ModalDone(0));
        MarkSelectionToHide();

        QStringList shown;
        for (const TModalRecord &record : guard.Shown())
            shown << record.Text;
        EXPECT_EQ(shown,
                  row.Message ? QStringList { "First column or row not selected." }
                              : QStringList());
        QStringList expected;
        for (const QString &cell : row.Marked)
            expected << cell + QStringLiteral(" \"<<Hide>>\" fmt=\"@\" fill=49407 h=-4131 v=-4108");
        EXPECT_EQ(SheetSnapshot(sheet.Get()).mid(1), expected);
        EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
        book->SetSaved(true);
        book->Close();
    }
}

TEST_F(TRefreshTest, ClearingEmptiesEveryAreaOfTheSelectionAndNothingElse)
{
    const TComPtr<IWorksheet> sheet = Sheet(NewBook());
    for (const char *cell : { "A1", "B2", "C3", "D4", "E5" }) {
        Put(sheet, cell, QLatin1StringView(cell));
        sheet->Range(QLatin1StringView(cell))->Interior()->SetColor(49407);
    }
    const TComPtr<IRange> first = sheet->Range(QStringLiteral("A1:B2"));
    const TComPtr<IRange> second = sheet->Range(QStringLiteral("D4"));
    App->Union({ first.Get(), second.Get() })->Select();

    ClearSelectedCells();
    EXPECT_EQ(SheetSnapshot(sheet.Get()).mid(1),
              QStringList({ "C3 \"C3\" fill=49407", "E5 \"E5\" fill=49407" }));
    EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
}

} // namespace
