// The host window: the grid over the sheet, typed entries, the order of a committed edit,
// double-clicks, selections and closing with its question.

#include "HostFixture.h"

#include "platform/excel/HostSheetView.h"
#include "platform/excel/HostWindow.h"
#include "platform/excel/tests/support/PaintedCells.h"
#include "platform/widgets/UtilModal.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <QLineEdit>
#include <QMap>
#include <QStyledItemDelegate>
#include <QWindow>
#include <QStatusBar>
#include <QTableView>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Drives a host window as a user would, by typing, double-clicking, selecting and closing, and
// checks what the sheet, the window and an add-in see of it. The fixture listens in two places:
// TListener notes application events and can cancel them, and the command bar sink logs each
// OnUpdate with the state at that moment. The logs are compared as whole lists, so the order of
// events is tested along with their content. Questions in message boxes are answered by a guard
// that must exist before the call that raises them. Two tables check the conversions between typed
// text, stored value and shown text without a window.
class TListener : public IApplicationEvents
{
public:
    QStringList Lines;
    bool CancelDoubleClick = false;
    bool CancelClose = false;

    void SheetBeforeDoubleClick(IWorksheet *, IRange *iTarget, bool &ioCancel) override
    {
        Lines << QStringLiteral("double-click %1").arg(iTarget->Address());
        ioCancel = CancelDoubleClick;
    }
    void WorkbookBeforeClose(IWorkbook *iWorkbook, bool &ioCancel) override
    {
        Lines << QStringLiteral("before-close %1").arg(iWorkbook->Name());
        ioCancel = CancelClose;
    }
};

class THostWindowTest : public ::testing::Test
{
protected:
    // The application comes first because the set and the window are built on it. It is also the
    // last of these to be destroyed.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Set { *App.Get() };
    // Turns null by itself once the window is deleted, which the closing tests check.
    QPointer<THostWindow> Window = Set.NewWorkbook();
    TListener Listener;
    // Counted by reference: the test holds its own reference from new and gives it up with
    // Release() in the destructor, so it must not be deleted directly.
    TSink *Sink = new TSink;
    // Filled by Advise and needed again by Unadvise to name the connection to be ended.
    std::uint32_t Cookie = 0;
    // What the add-in would see, in order.
    QStringList Log;

    THostWindowTest()
    {
        App->AddEventListener(&Listener);
        EventPoint(App->CommandBars().Get())->Advise(Sink, &Cookie);
        // The state is read inside the callback, so each line shows what an add-in would find if
        // it asked at that moment. FileNewDefault reads as disabled while a cell is being edited,
        // which makes edit mode visible in the log.
        Sink->OnUpdate = [this] {
            Log << QStringLiteral("OnUpdate enabled=%1 B1=%2 active=%3")
                       .arg(App->CommandBars()->GetEnabledMso(QStringLiteral("FileNewDefault")))
                       .arg(Text("B1"), App->ActiveCell()->Address());
        };
    }
    // This body runs before the members are destroyed. The listener and the sink are thus detached
    // while the application still exists, and nothing reaches them when the windows go.
    ~THostWindowTest() override
    {
        EventPoint(App->CommandBars().Get())->Unadvise(Cookie);
        Sink->Release();
        App->RemoveEventListener(&Listener);
    }
    TComPtr<IRange> Cell(const char *iAddress)
    {
        // Addresses are looked up on whichever sheet is active now, so after another workbook is
        // opened the same call reads that one.
        return App->ActiveSheet()->Range(QString::fromLatin1(iAddress));
    }
    QString Text(const char *iAddress) { return Cell(iAddress)->Value().toString(); }
    static void RunPosted() { QCoreApplication::sendPostedEvents(); }
};

// A1 starts as 1 and B1 as 2. Typing =2+3 first turns edit mode on, then calls the after-edit
// handlers while A1 still holds 1, then stores 5 and recalculates B1 to 10, turns edit mode off,
// and moves to A2 last. The deferred call comes after all of that.
TEST_F(THostWindowTest, CommittedEditRunsInItsOrder)
{
    Cell("A1")->SetValue(1.0);
    Cell("B1")->SetFormula(QStringLiteral("=A1*2"));
    Window->AddAfterCellEdit([this](IRange *iCell) {
        Log << QStringLiteral("after-cell-edit %1 %2 active=%3 formula=%4")
                   .arg(iCell->Address())
                   .arg(App->CommandBars()->GetEnabledMso(QStringLiteral("FileNewDefault")))
                   .arg(App->ActiveCell()->Address(), App->ActiveCell()->Formula());
        // The handler itself still sees the old content. A call deferred from here runs after the
        // commit and finds A1=5 and B1=10, so work that needs the new value belongs in it.
        App->PostDeferred(
            [this] { Log << QStringLiteral("posted A1=%1 B1=%2").arg(Text("A1"), Text("B1")); });
        // A handler's modal loop runs the event loop; the posted call still waits.
        RunPosted();
        App->RunDeferredCalls();
    });

    // Row and column count from 1, the row first.
    ASSERT_TRUE(Window->TypeIntoCell(1, 1, QStringLiteral("=2+3")));
    Log << QStringLiteral("returned active=%1").arg(App->ActiveCell()->Address());
    RunPosted();
    EXPECT_EQ(Log,
              QStringList({
                  "OnUpdate enabled=0 B1=2 active=$A$1",
                  "after-cell-edit $A$1 0 active=$A$1 formula=1",
                  "OnUpdate enabled=1 B1=10 active=$A$1",
                  "returned active=$A$2",
                  "posted A1=5 B1=10",
              }));
    EXPECT_EQ(Cell("A1")->Formula(), QStringLiteral("=2+3"));
    EXPECT_FALSE(App->Workbooks()->Item(1)->Saved());

    // Tab moves right; the formula bar shows the new active cell's content.
    Log.clear();
    // Row 3, column 2 is B3, so a move to the right ends in C3. Without the last argument the
    // cursor goes down, as from A1 to A2 above.
    ASSERT_TRUE(Window->TypeIntoCell(3, 2, QStringLiteral("x"), THostWindow::TMove::Right));
    EXPECT_EQ(App->ActiveCell()->Address(), QStringLiteral("$C$3"));
    Window->SelectCell(1, 1);
    // The formula bar shows the formula as typed and not its result, 5.
    EXPECT_EQ(Window->FormulaBar()->text(), QStringLiteral("=2+3"));
}

TEST_F(THostWindowTest, EscapeObjectModelWritesAndEventsOff)
{
    int afterEdits = 0;
    Window->AddAfterCellEdit([&](IRange *) { ++afterEdits; });
    // Written through the object model, which is no user edit: neither this write nor the one to
    // A2 below may call the after-edit handlers.
    Cell("A1")->SetValue(QStringLiteral("kept"));

    Window->SelectCell(1, 1);
    Window->BeginEdit(QStringLiteral("typed"), false);
    EXPECT_TRUE(App->EditMode());
    Window->CancelEdit();
    EXPECT_EQ(Log.size(), 2); // on and off
    EXPECT_EQ(Text("A1"), QStringLiteral("kept"));
    EXPECT_EQ(afterEdits, 0);

    Cell("A2")->SetValue(3.0);
    EXPECT_EQ(afterEdits, 0);

    // Switching events off silences the handlers and the listener but not the edit: the typed text
    // is stored and the double-click still opens the editor.
    App->SetEnableEvents(false);
    ASSERT_TRUE(Window->TypeIntoCell(1, 1, QStringLiteral("new")));
    EXPECT_EQ(afterEdits, 0);
    EXPECT_EQ(Text("A1"), QStringLiteral("new"));
    EXPECT_TRUE(Window->DoubleClickCell(2, 2));
    EXPECT_TRUE(Listener.Lines.isEmpty());
    // The double-click has left an edit open, which is ended here before the fixture is taken
    // down.
    Window->CancelEdit();
}

TEST_F(THostWindowTest, DoubleClickFiresFirstAndItsCancelSuppressesTheEdit)
{
    Cell("B2")->SetFormula(QStringLiteral("=1+1"));
    Listener.CancelDoubleClick = true;
    EXPECT_FALSE(Window->DoubleClickCell(2, 2));
    EXPECT_FALSE(Window->Editing());
    // Edit mode was never entered, not even briefly, or the sink would have logged an update.
    EXPECT_TRUE(Log.isEmpty());

    Listener.CancelDoubleClick = false;
    EXPECT_TRUE(Window->DoubleClickCell(2, 2));
    EXPECT_TRUE(Window->Editing());
    // The editor opens with the formula, not with its result, 2.
    EXPECT_EQ(Window->CellEditor()->text(), QStringLiteral("=1+1"));
    EXPECT_EQ(Listener.Lines, QStringList({ "double-click $B$2", "double-click $B$2" }));
    // One update, for entering edit mode; the one for leaving it comes with the commit.
    EXPECT_EQ(Log.size(), 1);
    Window->CellEditor()->setText(QStringLiteral("=B1+7"));
    ASSERT_TRUE(Window->CommitEdit(THostWindow::TMove::Down));
    // B1 is empty and counts as 0 in the formula, so the result is 7.
    EXPECT_EQ(Cell("B2")->Value(), QVariant(7.0));
}

// An entry the sheet refuses tells nobody and keeps the edit open to be mended.
TEST_F(THostWindowTest, RefusedEntryKeepsTheEditOpenAndFiresNothing)
{
    int afterEdits = 0;
    Window->AddAfterCellEdit([&](IRange *) { ++afterEdits; });
    // The first row is refused for its unfinished formula, the second for a failure armed on an
    // entry that is otherwise good.
    const struct
    {
        const char *Typed;
        const char *Armed; // a failure armed for the cell
        const char *Report;
    } cases[] = {
        { "=1+", nullptr, "" },
        { "5", "The cell is locked.", "The cell is locked." },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Typed);
        // Set before the failure is armed, so that the typed entry is the next write to the cell
        // and the one to meet it.
        Cell("A1")->SetValue(4.0);
        if (row.Armed)
            Window->Sheet()->FailNextWrite(1, 1, QString::fromLatin1(row.Armed));
        // Cleared so that a message found after the entry can only come from this row.
        Window->statusBar()->clearMessage();
        EXPECT_FALSE(Window->TypeIntoCell(1, 1, QString::fromLatin1(row.Typed)));
        EXPECT_EQ(afterEdits, 0);
        EXPECT_TRUE(Window->Editing());
        EXPECT_TRUE(App->EditMode());
        EXPECT_EQ(Cell("A1")->Value(), QVariant(4.0));
        EXPECT_FALSE(Window->statusBar()->currentMessage().isEmpty());
        EXPECT_TRUE(Window->statusBar()->currentMessage().startsWith(row.Report));
        // A refused entry leaves the editor open, so it has to be cancelled before the next row
        // begins its own edit.
        Window->CancelEdit();
        EXPECT_FALSE(App->EditMode());
    }
    // The armed failure was used up by the refused entry.
    ASSERT_TRUE(Window->TypeIntoCell(1, 1, QStringLiteral("6")));
    EXPECT_EQ(afterEdits, 1);
    EXPECT_EQ(Cell("A1")->Value(), QVariant(6.0));
}

// The decimal mark passed in decides what counts as a number: "1,5" is 1.5 with a comma as mark
// and stays text with a point. In a text cell nothing is interpreted, so "12" and even "=A1" are
// kept as typed.
TEST(HostWindow, TypedEntries)
{
    const struct
    {
        const char *Text;
        QChar Decimal;
        bool TextCell;
        QVariant Stored;
    } cases[] = {
        { "1.5", u'.', false, 1.5 },
        { "-2E3", u'.', false, -2000.0 },
        { "1,5", u'.', false, QStringLiteral("1,5") },
        { "1,5", u',', false, 1.5 },
        { "1.5", u',', false, QStringLiteral("1.5") },
        { "12", u'.', true, QStringLiteral("12") },
        { "=A1", u'.', true, QStringLiteral("=A1") },
        { "abc", u'.', false, QStringLiteral("abc") },
        { "", u'.', false, QVariant() },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Text);
        EXPECT_EQ(HostTypedEntry(QString::fromLatin1(item.Text), item.TextCell, item.Decimal),
                  item.Stored);
    }
}

TEST_F(THostWindowTest, TextCellKeepsTypedNumbersAsTexts)
{
    // Decimal comma, thousands point. Typed into A2, "2,5" is therefore the number 2.5, while
    // "1.0" in A3 stays text, as the thousands mark is not accepted there.
    App->SetSeparators(u',', u'.');
    // Formatted as text before typing, which is what keeps the leading zeros of 0012.
    Cell("A1")->SetNumberFormatLocal(QStringLiteral("@"));
    ASSERT_TRUE(Window->TypeIntoCell(1, 1, QStringLiteral("0012")));
    ASSERT_TRUE(Window->TypeIntoCell(2, 1, QStringLiteral("2,5")));
    ASSERT_TRUE(Window->TypeIntoCell(3, 1, QStringLiteral("1.0")));
    EXPECT_EQ(Cell("A1")->Value(), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(Cell("A2")->Value(), QVariant(2.5));
    EXPECT_EQ(Cell("A3")->Value(), QVariant(QStringLiteral("1.0")));
}

TEST(HostWindow, CellTexts)
{
    const struct
    {
        QVariant Value;
        const char *Format;
        QChar Decimal;
        QChar Thousands;
        const char *Shown;
    } cases[] = {
        { 1234.5, "General", u'.', u',', "1234.5" },
        { 1234.5, "General", u',', u'.', "1234,5" },
        { 1.0 / 3, "General", u'.', u',', "0.33333333333" },
        { 1234567.891, "#,##0.00", u'.', u',', "1,234,567.89" },
        { 1234567.891, "#,##0.00", u',', u'.', "1.234.567,89" },
        { -1234.5, "#,##0", u'.', u',', "-1,235" },
        { 0.25, "0.0", u',', u'.', "0,3" },
        { 7.0, "@", u'.', u',', "7" },
        { QStringLiteral("text"), "#,##0.00", u'.', u',', "text" },
        { true, "General", u'.', u',', "TRUE" },
        { QVariant(), "General", u'.', u',', "" },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Shown);
        EXPECT_EQ(HostCellText(
                      item.Value, QString::fromLatin1(item.Format), item.Decimal, item.Thousands),
                  QString::fromLatin1(item.Shown));
    }
}

TEST_F(THostWindowTest, GridShowsTheSheetsCells)
{
    Cell("B2")->SetValue(1234.5);
    Cell("B2")->SetNumberFormatLocal(QStringLiteral("#,##0.00"));
    // Colors of the object model keep red in the lowest byte, so 0x0000FF is red and comes back
    // from the grid as QColor(255, 0, 0).
    Cell("B2")->Interior()->SetColor(0x0000FF);
    Cell("B2")->Font()->SetBold(true);
    Cell("C3")->AddComment(QStringLiteral("note"));
    App->ActiveSheet()->Range(QStringLiteral("4:4"))->SetHidden(true);
    Window->Refresh();

    const THostSheetModel &model = Window->Model();
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole), QVariant(QStringLiteral("B")));
    // The model counts from 0 and the sheet from 1: index (1, 1) is B2, and the hidden row 4 is
    // grid row 3.
    const QModelIndex b2 = model.index(1, 1);
    EXPECT_EQ(b2.data(), QVariant(QStringLiteral("1,234.50")));
    EXPECT_EQ(b2.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_TRUE(b2.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.index(2, 2).data(Qt::ToolTipRole), QVariant(QStringLiteral("note")));
    EXPECT_TRUE(Window->Grid()->isRowHidden(3));
    EXPECT_FALSE(Window->Grid()->isRowHidden(2));
}

// Two separate areas are selected, A1:B2 and then D4. The address lists them in that order, and
// the active cell stays the first cell of the first area.
TEST_F(THostWindowTest, SelectionAreasInTheOrderMade)
{
    QTableView *grid = Window->Grid();
    const QAbstractItemModel *model = grid->model();
    grid->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(1, 1)),
                                   QItemSelectionModel::ClearAndSelect);
    // Select adds to what is selected; ClearAndSelect, as used above, would drop the first area.
    grid->selectionModel()->select(QItemSelection(model->index(3, 3), model->index(3, 3)),
                                   QItemSelectionModel::Select);
    EXPECT_EQ(App->Selection()->Address(), QStringLiteral("$A$1:$B$2,$D$4"));
    EXPECT_EQ(App->ActiveCell()->Address(), QStringLiteral("$A$1"));
}

TEST_F(THostWindowTest, ClosingAsksOnlyWhenNotSaved)
{
    QTemporaryDir dir;
    THostWorkbook *book = Window->Workbook();
    book->SaveAs(dir.filePath(QStringLiteral("kept.xlsx")));

    // Saved: no question.
    {
        // The guard is there though no question is expected: one that did appear would be recorded
        // in Shown(). The close fails all the same, because the listener cancels it.
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonNo")));
        Listener.CancelClose = true;
        EXPECT_FALSE(Window->CloseWorkbook());
        EXPECT_TRUE(guard.Shown().isEmpty());
    }
    Listener.CancelClose = false;
    Cell("A1")->SetValue(1.0);
    {
        // Cancel keeps the workbook open, so the next block can try the same close again with Yes.
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
        EXPECT_FALSE(Window->CloseWorkbook());
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().at(0).Text,
                  QStringLiteral("Do you want to save the changes you made to \"%1\"?")
                      .arg(Window->Workbook()->Name()));
    }
    {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonYes")));
        EXPECT_TRUE(Window->CloseWorkbook());
    }
    EXPECT_EQ(App->HostWorkbooks().size(), 0u);
    // The window is not deleted within CloseWorkbook but by a queued deletion. Without this line
    // the pointer below would not be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Window.isNull());
    EXPECT_TRUE(Set.Windows().empty());

    // Yes saved the change.
    THostWindow *reopened = Set.OpenFile(dir.filePath(QStringLiteral("kept.xlsx")));
    ASSERT_TRUE(reopened);
    // Read through the active sheet, which now belongs to the reopened workbook, so the value
    // comes from the file.
    EXPECT_EQ(Cell("A1")->Value(), QVariant(1.0));
}

// A save that fails says why in a message box and the status bar, and keeps the file.
TEST_F(THostWindowTest, AFailedSaveShowsItsReasonInAMessageBox)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kept.xlsx"));
    Window->Workbook()->SaveAs(file);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Kept for a byte by byte comparison at the end: a failed save must leave the earlier file as
    // it was, not empty or half written.
    const QByteArray before = saved.readAll();
    saved.close();
    Cell("A2")->SetValue(QString(40000, u'x')); // longer than a file holds
    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonOk")));
    // The workbook must still count as unsaved afterwards, or closing it would lose the change
    // without a question.
    EXPECT_FALSE(Window->SaveWorkbook(false));
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().at(0).FormName, QStringLiteral("FileFailureMessage"));
    EXPECT_TRUE(guard.Shown().at(0).Text.startsWith(u"The workbook cannot be saved: "))
        << guard.Shown().at(0).Text.toStdString();
    EXPECT_EQ(Window->statusBar()->currentMessage(), guard.Shown().at(0).Text);
    EXPECT_FALSE(Window->Workbook()->Saved());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
}

TEST_F(THostWindowTest, ExitClosesEveryUnsavedWorkbookInOrder)
{
    THostWindow *second = Set.NewWorkbook();
    Window->TypeIntoCell(1, 1, QStringLiteral("1"));
    second->TypeIntoCell(1, 1, QStringLiteral("2"));

    {
        // The answers are used in turn: No closes Book1 without saving, Cancel stops at Book2.
        // Exit then returns false with one workbook left; what it had closed by then is not
        // brought back.
        TModalResponderGuard guard(
            { ModalClick(QStringLiteral("ButtonNo")), ModalClick(QStringLiteral("ButtonCancel")) });
        EXPECT_FALSE(Set.Exit());
        EXPECT_EQ(App->HostWorkbooks().size(), 1u);
    }
    {
        // The second Exit meets Book2 alone, hence one question here and two before-close lines
        // for Book2 in the listener.
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonNo")));
        EXPECT_TRUE(Set.Exit());
        EXPECT_EQ(guard.Shown().size(), 1);
    }
    EXPECT_TRUE(App->HostWorkbooks().empty());
    EXPECT_EQ(Listener.Lines,
              QStringList({ "before-close Book1", "before-close Book2", "before-close Book2" }));
}

TEST_F(THostWindowTest, ObjectModelSelectMovesTheCursor)
{
    Window->SelectCell(1, 1);
    // C4:D5 covers grid rows 3 to 4 and columns 2 to 3, counted from 0. Four cells are selected,
    // and the cursor goes to the first, index (3, 2).
    App->ActiveSheet()->Range(QStringLiteral("C4"), QStringLiteral("D5"))->Select();
    EXPECT_EQ(Window->Grid()->currentIndex(), Window->Model().index(3, 2));
    const QModelIndexList selected = Window->Grid()->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 4);
    EXPECT_TRUE(Window->Grid()->selectionModel()->isSelected(Window->Model().index(4, 3)));
    // The sheet keeps the range as selected, its first cell active.
    EXPECT_EQ(App->Selection()->Address(), QStringLiteral("$C$4:$D$5"));
    EXPECT_EQ(App->ActiveCell()->Address(), QStringLiteral("$C$4"));

    // The user's next click goes to the sheet as before.
    Window->SelectCell(2, 2);
    // The selection set by code must not linger: a later click replaces it in the sheet as well as
    // in the grid.
    EXPECT_EQ(App->ActiveCell()->Address(), QStringLiteral("$B$2"));
}

TEST_F(THostWindowTest, WindowsFollowTheObjectModel)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Opened.xlsx"));
    Window->Workbook()->SaveAs(file);
    ASSERT_TRUE(Window->CloseWorkbook());

    // Added and opened through the object model: a window each, as New and Open give.
    const TComPtr<IWorkbook> added = App->Workbooks()->Add();
    const TComPtr<IWorkbook> opened = App->Workbooks()->Open(file);
    // Removes what is left of the window closed above before the windows of the set are looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Set.Windows().size(), 2u);
    const QPointer<THostWindow> addedWindow = Set.Windows().at(0).data();
    // Cast to the interface first, so that both sides are pointers of the same type to the same
    // part of the object.
    EXPECT_EQ(static_cast<IWorkbook *>(addedWindow->Workbook()), added.Get());
    EXPECT_EQ(static_cast<IWorkbook *>(Set.Windows().at(1)->Workbook()), opened.Get());

    // Closed through the object model, unsaved: its window goes with it, and Exit has nothing
    // left to ask about it.
    added->ActiveSheet()->Range(QStringLiteral("A1"))->SetValue(1.0);
    // Cancel would make Exit return false, so its success below shows, along with the empty
    // Shown(), that nothing was asked.
    TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
    added->Close();
    // The window leaves the set at once, while the widget itself lives until its queued deletion
    // is run.
    EXPECT_EQ(Set.Windows().size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(addedWindow.isNull());
    EXPECT_TRUE(Set.Exit());
    EXPECT_TRUE(guard.Shown().isEmpty());
    EXPECT_TRUE(App->HostWorkbooks().empty());
}

} // namespace

// Writes while ScreenUpdating is off paint nothing; turning it on repaints at once, the rows the
// writes hid included; writes while it is on repaint by themselves.
TEST_F(THostWindowTest, ScreenUpdatingRepaintsWhenItTurnsOn)
{
    auto *probe = new TPaintedCells(Window->Grid());
    Window->Grid()->setItemDelegate(probe);
    // Waits for the window to be exposed, at most 50 rounds, because painting needs that. A few
    // more rounds then let queued updates and the repaints they cause go through.
    const auto settle = [this] {
        for (int round = 0; round < 50 && !Window->windowHandle()->isExposed(); ++round)
            QCoreApplication::processEvents();
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    };
    settle();
    // Without an exposed window nothing would be painted at all, and the check for an empty record
    // below would pass for the wrong reason.
    ASSERT_TRUE(Window->windowHandle()->isExposed());

    // Drops what was painted when the window first appeared.
    probe->Painted.clear();
    App->SetScreenUpdating(false);
    Cell("B2")->SetValue(QStringLiteral("guarded"));
    Cell("C3")->SetValue(7.0);
    App->ActiveSheet()->Range(QStringLiteral("A4"))->EntireRow()->SetHidden(true);
    settle();
    EXPECT_TRUE(probe->Painted.isEmpty()) << qPrintable(probe->Painted.keys().join(u' '));
    // The sheet has row 4 hidden by now, but the grid does not follow until updating is turned on
    // again.
    EXPECT_FALSE(Window->Grid()->isRowHidden(3));

    App->SetScreenUpdating(true);
    settle();
    EXPECT_EQ(probe->Painted.value(QStringLiteral("B2")), QStringLiteral("guarded"));
    EXPECT_EQ(probe->Painted.value(QStringLiteral("C3")), QStringLiteral("7"));
    EXPECT_TRUE(Window->Grid()->isRowHidden(3));

    // Emptied again, so that D5 can only be in the record through the write that follows.
    probe->Painted.clear();
    Cell("D5")->SetValue(QStringLiteral("later"));
    settle();
    EXPECT_EQ(probe->Painted.value(QStringLiteral("D5")), QStringLiteral("later"));
}
