/*
 * Runs the main windows in which workbooks are seen and edited, and the set that opens, tracks and
 * closes them. The application's handlers, installed by the set, drive the windows: an added
 * workbook gets a window, a removed one takes its window along, and selections and repaints made
 * in the object model reach the grid. In the other direction a window writes grid selections and
 * typed entries to its sheet. An edit runs from BeginEdit or typing in the formula bar to
 * CommitEdit or CancelEdit, with FEditing holding back display updates meanwhile. Closing goes
 * through CloseWorkbook, which asks about unsaved changes before WorkbookClosed removes the
 * window.
 */
#include "platform/excel/HostWindow.h"

#include "platform/excel/HostOutlineGutter.h"
#include "platform/excel/HostPaneDocks.h"
#include "platform/excel/HostRibbonBar.h"
#include "platform/excel/HostAddins.h"
#include "platform/excel/HostSheetView.h"
#include "platform/excel/HostTexts.h"
#include "platform/widgets/UtilModal.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Row and column are 1-based, as in the object model; callers add 1 to the grid's indexes first.
QString CellAddress(int iRow, int iColumn)
{
    return ColumnLetters(iColumn) + QString::number(iRow);
}

// Whether to save the changes of the workbook, named, with Yes, No and Cancel; the answer as
// QMessageBox's button.
QMessageBox::StandardButton AskSaveChanges(QWidget *iParent, const QString &iName, int iLanguageId)
{
    QMessageBox box(
        QMessageBox::Question,
        iName,
        HostText(QStringLiteral("Do you want to save the changes you made to \"%1\"?"), iLanguageId)
            .arg(iName),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        iParent);
    box.setObjectName(QStringLiteral("SaveChangesQuestion"));
    box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("ButtonYes"));
    box.button(QMessageBox::No)->setObjectName(QStringLiteral("ButtonNo"));
    box.button(QMessageBox::Cancel)->setObjectName(QStringLiteral("ButtonCancel"));
    // Enter answers Yes, so the quick answer keeps the changes.
    box.setDefaultButton(QMessageBox::Yes);
    ExecModal(&box);
    QAbstractButton *clicked = box.clickedButton();
    // A box that ended without a button counts as Cancel, which leaves the workbook open.
    return clicked ? box.standardButton(clicked) : QMessageBox::Cancel;
}

// A file the host could not open or save: the reason in the status bar and in a message box.
void ShowFileFailure(QMainWindow *iWindow, const QString &iMessage)
{
    // Shown without a timeout, so the reason stays readable after the box is dismissed until
    // another message replaces it.
    iWindow->statusBar()->showMessage(iMessage);
    QMessageBox box(QMessageBox::Warning, iWindow->windowTitle(), iMessage, QMessageBox::Ok, iWindow);
    box.setObjectName(QStringLiteral("FileFailureMessage"));
    box.button(QMessageBox::Ok)->setObjectName(QStringLiteral("ButtonOk"));
    ExecModal(&box);
}

} // namespace

// Builds the widgets first and fills them last: SheetsChanged needs the tabs, the model, the grid
// and the editor to exist, since it ends by selecting a cell and showing its content.
THostWindow::THostWindow(THostWindowSet &iSet, THostWorkbook *iWorkbook)
    : FSet(iSet)
    , FApplication(iSet.Application())
    , FWorkbook(TComPtr<THostWorkbook>::Share(iWorkbook))
{
    // close() deletes the window by a posted event, not at once. The set therefore holds
    // QPointers, and the object stays usable until control returns to the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(iWorkbook->Name());
    resize(900, 600);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QHBoxLayout();
    FAddress = new QLabel(central);
    FAddress->setObjectName(QStringLiteral("AddressBox"));
    FAddress->setMinimumWidth(80);
    FFormula = new QLineEdit(central);
    FFormula->setObjectName(QStringLiteral("FormulaBar"));
    bar->addWidget(FAddress);
    bar->addWidget(FFormula, 1);
    layout->addLayout(bar);

    FModel = new THostSheetModel(this);
    FGrid = new QTableView(central);
    FGrid->setObjectName(QStringLiteral("SheetGrid"));
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(new THostCellDelegate(FGrid));
    // The view's own editing is off; FEditor and the formula bar take its place, so that each
    // entry passes through CommitEdit.
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setWordWrap(false);
    // The cells draw the grid, leaving out the lines a spilling text runs over.
    FGrid->setShowGrid(false);
    FGrid->verticalHeader()->setDefaultSectionSize(20);
    FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FGrid->horizontalHeader()->setDefaultSectionSize(80);
    // The filter sees keys before the grid does, which lets a typed character start an edit
    // instead of the view's keyboard search.
    FGrid->installEventFilter(this);
    // Both signals are needed, as the current cell can move without the selection changing and the
    // reverse. FShowingSelection mutes them while ShowSheetSelection copies the sheet's selection
    // into the grid.
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FShowingSelection)
            SelectionToSheet();
    });
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!FShowingSelection)
            SelectionToSheet();
    });
    // The outline gutters: above the column headers and left of the row headers.
    auto *sheetArea = new QGridLayout();
    sheetArea->setSpacing(0);
    sheetArea->addWidget(new THostOutlineGutter(Qt::Horizontal, FGrid, FModel, central), 0, 1);
    sheetArea->addWidget(new THostOutlineGutter(Qt::Vertical, FGrid, FModel, central), 1, 0);
    sheetArea->addWidget(FGrid, 1, 1);
    layout->addLayout(sheetArea, 1);

    FTabs = new QTabBar(central);
    FTabs->setObjectName(QStringLiteral("SheetTabs"));
    FTabs->setShape(QTabBar::RoundedSouth);
    layout->addWidget(FTabs);
    setCentralWidget(central);

    // A child of the viewport, so the rectangle from visualRect can be used as its geometry
    // without conversion.
    FEditor = new QLineEdit(FGrid->viewport());
    FEditor->setObjectName(QStringLiteral("CellEditor"));
    FEditor->hide();
    FEditor->installEventFilter(this);
    FFormula->installEventFilter(this);

    // textEdited fires for the user's typing but not for setText, so the two editors can mirror
    // each other without a loop.
    connect(FEditor, &QLineEdit::textEdited, FFormula, &QLineEdit::setText);
    connect(FFormula, &QLineEdit::textEdited, this, [this](const QString &iText) {
        // Typing in the formula bar starts an edit in place. BeginEdit is not used because it
        // would show the cell editor and move the focus there. The cell is noted now, 1-based, so
        // the commit doesn't depend on where the current cell is later.
        if (!FEditing) {
            FEditRow = FGrid->currentIndex().row() + 1;
            FEditColumn = FGrid->currentIndex().column() + 1;
            FEditing = true;
            FSource = FFormula;
            FApplication.SetEditMode(true);
        }
        if (FSource == FFormula)
            FEditor->setText(iText);
    });
    connect(FGrid, &QTableView::doubleClicked, this, [this](const QModelIndex &iIndex) {
        DoubleClickCell(iIndex.row() + 1, iIndex.column() + 1);
    });
    connect(FTabs, &QTabBar::currentChanged, this, [this](int iIndex) {
        // The tab bar reports -1 when it has no tab left.
        if (iIndex >= 0)
            ShowSheet(iIndex);
    });

    BuildMenus();
    statusBar()->showMessage(HostText(QStringLiteral("Ready"), FApplication.LanguageId()));
    SheetsChanged();
}

THostWindow::~THostWindow()
{
    // A closed window is forgotten already, and its set may be gone.
    if (!FClosing)
        FSet.Forget(this);
}

// The model holds the shown sheet; the window keeps no second pointer that could disagree with it.
THostWorksheet *THostWindow::Sheet() const
{
    return FModel->Sheet();
}

// The language is read once, when the window is built, so these menu texts keep it for the
// window's life.
void THostWindow::BuildMenus()
{
    const int language = FApplication.LanguageId();
    const auto text = [language](const char *iEnglish) {
        return HostText(QString::fromUtf8(iEnglish), language);
    };
    QMenu *file = menuBar()->addMenu(text("&File"));
    file->addAction(text("&New"), QKeySequence::New, this, [this] { FSet.NewWorkbook(); });
    // The text lambda is captured by value because the action runs long after BuildMenus has
    // returned. A cancelled dialog gives an empty name and does nothing.
    file->addAction(text("&Open..."), QKeySequence::Open, this, [this, text] {
        const QString name = QFileDialog::getOpenFileName(
            this, text("Open"), OpenFolder(), text("Workbooks (*.xlsx)"));
        QString error;
        if (!name.isEmpty() && !FSet.OpenFile(name, &error))
            ShowFileFailure(this, error);
    });
    file->addAction(text("&Save"), QKeySequence::Save, this, [this] { SaveWorkbook(false); });
    file->addAction(text("Save &As..."), this, [this] { SaveWorkbook(true); });
    file->addAction(text("&Close"), QKeySequence::Close, this, [this] { CloseWorkbook(); });
    file->addSeparator();
    file->addAction(text("E&xit"), QKeySequence::Quit, this, [this] { FSet.Exit(); });

    QMenu *insert = menuBar()->addMenu(text("&Insert"));
    // Caught here because Qt does not support exceptions leaving a slot and passing through its
    // event loop.
    insert->addAction(text("&Chart"), this, [this] {
        try {
            FApplication.InsertChart(FApplication.Selection().Get());
        } catch (const std::exception &iError) {
            Report(QString::fromUtf8(iError.what()));
        }
    });

    QMenu *view = menuBar()->addMenu(text("&View"));
    view->addAction(text("Colour &scheme..."),
                    this,
                    [this] {
                        // Without add-ins there is nobody to take a colour scheme, and the command
                        // does nothing.
                        if (FSet.Addins())
                            ChooseColorScheme(this, *FSet.Addins());
                    })
        ->setObjectName(QStringLiteral("ActionColorScheme"));
}

QString THostWindow::OpenFolder() const
{
    return FWorkbook->Path();
}

// "Book1" from the folder "C:/Data" gives "C:/Data/Book1.xlsx"; "Plan.XLSX" keeps its ending, as
// case is ignored. A workbook without a folder offers the bare name.
QString THostWindow::SaveAsProposal() const
{
    QString name = FWorkbook->Name();
    if (!name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        name += QStringLiteral(".xlsx");
    return FWorkbook->Path().isEmpty() ? name : QDir(FWorkbook->Path()).filePath(name);
}

void THostWindow::Report(const QString &iMessage)
{
    statusBar()->showMessage(iMessage);
}

// Rebuilds the tabs from the workbook's sheets and then shows the active one.
void THostWindow::SheetsChanged()
{
    // Each removed or added tab could change the current one and call ShowSheet, which would make
    // a passing tab's sheet active in the workbook.
    const QSignalBlocker blocker(FTabs);
    while (FTabs->count() > 0)
        FTabs->removeTab(0);
    // A workbook without an application has been closed; its tabs stay empty.
    if (!FWorkbook->Application())
        return;
    int active = 0;
    const auto &sheets = FWorkbook->Sheets();
    for (size_t index = 0; index < sheets.size(); ++index) {
        FTabs->addTab(sheets[index]->Name());
        if (sheets[index].Get() == FWorkbook->ActiveHostSheet())
            active = int(index);
    }
    FTabs->setCurrentIndex(active);
    // Called directly, because the blocked tab bar does not report the index just set. With no
    // sheets the index 0 fails the range check there.
    ShowSheet(active);
}

// Makes the sheet active in the workbook, then brings tab, model, hidden lines and selection into
// line with it, in that order.
void THostWindow::ShowSheet(int iIndex)
{
    const auto &sheets = FWorkbook->Sheets();
    if (iIndex < 0 || size_t(iIndex) >= sheets.size())
        return;
    // Must come before the model changes sheets: CommitEdit writes to Sheet(), which is still the
    // one the edit began on. It also makes that sheet active, so the new one is set after it.
    if (FEditing)
        CommitEdit(TMove::None);
    THostWorksheet *sheet = sheets[size_t(iIndex)].Get();
    FWorkbook->SetActiveSheet(sheet);
    {
        // Setting the tab would otherwise call this method again through currentChanged.
        const QSignalBlocker blocker(FTabs);
        FTabs->setCurrentIndex(iIndex);
    }
    FModel->SetSheet(sheet);
    // The grid still has the hidden rows and columns of the sheet shown before; they are replaced
    // before anything is scrolled into view.
    ApplyLineFlags();
    // The grid shows the sheet's selection as it stands, every area of it.
    if (sheet->Selection().isEmpty())
        SelectCell(1, 1);
    else
        ShowSheetSelection();
}

// Copies the hidden rows and columns of the sheet to the grid, over the model's present extent.
// Grid index 0 is row 1 of the sheet. Comparing first avoids a layout change for lines that
// already agree.
void THostWindow::ApplyLineFlags()
{
    THostWorksheet *sheet = Sheet();
    if (!sheet)
        return;
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (FGrid->isRowHidden(row) != sheet->RowFlags(row + 1).Hidden)
            FGrid->setRowHidden(row, sheet->RowFlags(row + 1).Hidden);
    for (int column = 0; column < FModel->columnCount(); ++column)
        if (FGrid->isColumnHidden(column) != sheet->ColumnFlags(column + 1).Hidden)
            FGrid->setColumnHidden(column, sheet->ColumnFlags(column + 1).Hidden);
}

// Brings the window up to date after a change in the object model. A different number of sheets
// rebuilds the tabs, which shows the active sheet again and so covers the rest.
void THostWindow::Refresh()
{
    if (!FApplication.ScreenUpdating() || !FWorkbook->Application())
        return;
    if (FTabs->count() != int(FWorkbook->Sheets().size())) {
        SheetsChanged();
        return;
    }
    FModel->Refresh();
    ApplyLineFlags();
    ShowActiveCell();
}

// Row 3, column 2 is model index (2, 1). A cell outside the model's extent leaves everything as it
// is, so callers that may go beyond it refresh the model first.
void THostWindow::SelectCell(int iRow, int iColumn)
{
    const QModelIndex index = FModel->index(iRow - 1, iColumn - 1);
    if (!index.isValid())
        return;
    FGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FGrid->scrollTo(index);
    // Called explicitly because no signal comes when the cell was already the current and only
    // selected one; the sheet's selection must be set even then.
    SelectionToSheet();
}

// The opposite of SelectionToSheet. It does nothing during an edit, so that the object model
// cannot move the grid away from the cell being edited.
void THostWindow::ShowSheetSelection()
{
    THostWorksheet *sheet = Sheet();
    if (FEditing || !sheet || !sheet->Workbook())
        return;
    const QList<TXlArea> areas = sheet->Selection();
    if (areas.isEmpty())
        return;
    // Rows and columns beyond the grid's extent are added first.
    FModel->Refresh();
    QItemSelection selection;
    for (const TXlArea &area : areas) {
        // Areas are 1-based and may reach past the grid, so their ends are cut to its extent: with
        // 200 rows, an area down to row 5000 ends at index 199. An area starting outside gives an
        // invalid index and is left out.
        const QModelIndex first = FModel->index(area.Top - 1, area.Left - 1);
        const QModelIndex last = FModel->index(std::min(area.Bottom, FModel->rowCount()) - 1,
                                               std::min(area.Right, FModel->columnCount()) - 1);
        if (first.isValid() && last.isValid())
            selection.select(first, last);
    }
    const QModelIndex current = FModel->index(areas.first().Top - 1, areas.first().Left - 1);
    if (!current.isValid())
        return;
    // The two calls below emit signals one after the other. Without the flag, SelectionToSheet
    // would write the half-set or cut-off selection back over the sheet's full one.
    FShowingSelection = true;
    // NoUpdate moves the current cell alone; the next call replaces the selected areas in one
    // step.
    FGrid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    FGrid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    FShowingSelection = false;
    FGrid->scrollTo(current);
    ShowActiveCell();
}

// Writes the grid's selection to the sheet as 1-based areas: a range with top 0, left 0, bottom 2
// and right 1 becomes { 1, 1, 3, 2 }, in the order top, left, bottom, right.
void THostWindow::SelectionToSheet()
{
    THostWorksheet *sheet = Sheet();
    if (!sheet || !sheet->Workbook())
        return;
    QList<TXlArea> areas;
    const QItemSelection selection = FGrid->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        areas.append({ range.top() + 1, range.left() + 1, range.bottom() + 1, range.right() + 1 });
    const QModelIndex current = FGrid->currentIndex();
    // With nothing selected, the current cell alone stands for the selection.
    if (areas.isEmpty() && current.isValid())
        areas.append(
            { current.row() + 1, current.column() + 1, current.row() + 1, current.column() + 1 });
    if (!areas.isEmpty())
        sheet->SetSelection(areas);
    ShowActiveCell();
}

// Fills the address box and the formula bar from the current cell: its formula if it has one, else
// its constant as text, or nothing for a cell not in the store. BeginEdit takes its text from here
// when it keeps the content.
void THostWindow::ShowActiveCell()
{
    // During an edit the formula bar holds the typed text, which must not be overwritten with the
    // stored content.
    if (FEditing)
        return;
    const QModelIndex current = FGrid->currentIndex();
    THostWorksheet *sheet = Sheet();
    if (!current.isValid() || !sheet || !sheet->Workbook()) {
        FAddress->clear();
        FFormula->clear();
        return;
    }
    FAddress->setText(CellAddress(current.row() + 1, current.column() + 1));
    const TCell *cell = sheet->Store().Find(current.row() + 1, current.column() + 1);
    FFormula->setText(cell ? (sheet->Store().HasFormula(*cell) ? sheet->Store().FormulaOf(*cell)
                                                               : CellConstantText(cell->Value))
                           : QString());
}

// Opens the cell editor over the current cell. Called during a running edit, for instance by F2
// after typing in the formula bar, it moves that edit into the cell.
void THostWindow::BeginEdit(const QString &iText, bool iKeep)
{
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid() || !Sheet())
        return;
    // Edit mode is switched on once per edit, to match the single switch-off in CommitEdit or
    // CancelEdit.
    if (!FEditing) {
        FEditing = true;
        FApplication.SetEditMode(true);
    }
    // The target is fixed here; a click on another cell during the edit does not redirect the
    // entry.
    FEditRow = current.row() + 1;
    FEditColumn = current.column() + 1;
    FSource = FEditor;
    // setText emits no textEdited, so the formula bar is set by hand on the next line. With iKeep
    // it is also the source: ShowActiveCell, or earlier typing, has put the content there.
    FEditor->setText(iKeep ? FFormula->text() : iText);
    FFormula->setText(FEditor->text());
    FEditor->setGeometry(FGrid->visualRect(current));
    FEditor->show();
    FEditor->setFocus();
}

// Checks the entry, tells the handlers, stores it and ends the edit, in the order numbered below.
// Returns true also when no edit was running; false means the edit is still open with its text.
bool THostWindow::CommitEdit(TMove iMove)
{
    if (!FEditing)
        return true;
    THostWorksheet *sheet = Sheet();
    const QString text = FSource ? FSource->text() : QString();
    const TXlArea area { FEditRow, FEditColumn, FEditRow, FEditColumn };
    // The pointer keeps the range alive for the whole method; the reference taken from it on the
    // next line is valid only as long.
    const TComPtr<IRange> cell = THostRange::Make(sheet, { area });
    THostRange &range = THostRange::Of(cell.Get());
    // Read before anything is written: the cell's present format decides how the typed text is
    // understood, together with the host's decimal separator and language.
    const TCell *stored = sheet->Store().Find(FEditRow, FEditColumn);
    const bool textCell = stored && FApplication.Formats().IsText(stored->Format);
    const QVariant entry = HostTypedEntry(
        text, textCell, FApplication.DecimalSeparator(), FApplication.LanguageId());
    // Posted messages run after the edit has ended, even when a handler runs a modal loop.
    FApplication.HoldDeferred();
    // Runs on each way out, refusals included, so a hold is never left in place. On success that
    // is after the selection has moved and the window is refreshed.
    const auto release = qScopeGuard([this] { FApplication.ReleaseDeferred(); });
    // A refused entry tells nobody; the edit stays open to be mended.
    try {
        range.CheckEntry(entry);
    } catch (const std::exception &iError) {
        Report(QString::fromUtf8(iError.what()));
        return false;
    }
    // (1) Edit mode is on since the edit began. (2) The panes of this window are told while the
    // cell still holds its old content, the edited cell active.
    FApplication.ActivateWorkbook(FWorkbook.Get());
    // The user may have clicked elsewhere since the edit began; handlers that ask for the active
    // sheet or selection must find the edited cell.
    FWorkbook->SetActiveSheet(sheet);
    sheet->SetSelection({ area });
    if (FApplication.EnableEvents()) {
        // Iterates over a copy, as a handler that calls AddAfterCellEdit would otherwise
        // invalidate the loop's iterators.
        for (const TAfterCellEdit &handler : std::vector<TAfterCellEdit>(FAfterCellEdit)) {
            try {
                handler(cell.Get());
            } catch (const std::exception &iError) {
                // One handler's failure is reported but stops neither the other handlers nor the
                // storing of the entry.
                Report(QString::fromUtf8(iError.what()));
            }
        }
    }
    // (3) The entry is stored and (4) its dependents recalculated.
    try {
        range.WriteEntry(entry);
    } catch (const std::exception &iError) {
        Report(QString::fromUtf8(iError.what()));
        // FEditing and FSource are untouched, so the text can be mended and committed again.
        return false;
    }
    // (5) Edit mode off, telling the command bars, (6) the selection moves, (7) posted
    // messages run once the guard above lets them.
    FEditing = false;
    FSource = nullptr;
    FEditor->hide();
    // FEditing is already false here, so whatever edit mode's listeners do to the selection or
    // display is no longer held back.
    FApplication.SetEditMode(false);
    // Down from row 7 goes to row 8, Right stays in row 7; in the last row or column the selection
    // stays where it is.
    const int row = std::min(XlMaxRows, FEditRow + (iMove == TMove::Down ? 1 : 0));
    const int column = std::min(XlMaxColumns, FEditColumn + (iMove == TMove::Right ? 1 : 0));
    // The next cell may lie just beyond the present extent. The model grows first, otherwise
    // SelectCell would find no valid index and not move.
    FModel->Refresh();
    SelectCell(row, column);
    FGrid->setFocus();
    Refresh();
    return true;
}

// Ends the edit without touching the sheet. FEditing is cleared before ShowActiveCell, which would
// otherwise return at once and leave the typed text in the formula bar.
void THostWindow::CancelEdit()
{
    if (!FEditing)
        return;
    FEditing = false;
    FSource = nullptr;
    FEditor->hide();
    FApplication.SetEditMode(false);
    FGrid->setFocus();
    ShowActiveCell();
}

// Takes the same path as typing at the keyboard, so handlers, refusals and the move of the
// selection apply alike.
bool THostWindow::TypeIntoCell(int iRow, int iColumn, const QString &iText, TMove iMove)
{
    SelectCell(iRow, iColumn);
    BeginEdit(iText, false);
    return CommitEdit(iMove);
}

// Also what a mouse double-click runs. The cell is selected first, so listeners find it active.
bool THostWindow::DoubleClickCell(int iRow, int iColumn)
{
    SelectCell(iRow, iColumn);
    THostWorksheet *sheet = Sheet();
    if (!sheet)
        return false;
    const TComPtr<IRange> target
        = THostRange::Make(sheet, { TXlArea { iRow, iColumn, iRow, iColumn } });
    // True means that a listener cancelled the double-click, and no edit starts.
    if (FApplication.DoubleClick(target.Get()))
        return false;
    BeginEdit(QString(), true);
    return true;
}

// An empty name after the first block means that no dialog was needed, and the workbook is saved
// to its own file; a chosen name goes to SaveAs.
bool THostWindow::SaveWorkbook(bool iAskName)
{
    QString name;
    if (iAskName || FWorkbook->Path().isEmpty()) {
        const int language = FApplication.LanguageId();
        name = QFileDialog::getSaveFileName(
            this,
            HostText(QStringLiteral("Save As"), language),
            SaveAsProposal(),
            HostText(QStringLiteral("Workbooks (*.xlsx)"), language));
        if (name.isEmpty())
            return false;
    }
    try {
        if (name.isEmpty())
            FWorkbook->Save();
        else
            FWorkbook->SaveAs(name);
    } catch (const std::exception &iError) {
        ShowFileFailure(this, QString::fromUtf8(iError.what()));
        return false;
    }
    // SaveAs can give the workbook another name, which the title follows.
    setWindowTitle(FWorkbook->Name());
    return true;
}

// Returns true also for a window that is already closing, so Exit can go on past it.
bool THostWindow::CloseWorkbook()
{
    if (FClosing)
        return true;
    // Unfinished typing is dropped, not committed, and edit mode is off before the application is
    // asked to close.
    if (FEditing)
        CancelEdit();
    // The lambda is the application's question whether the close may go on; false keeps the
    // workbook open.
    const bool closed = FApplication.CloseWorkbook(FWorkbook.Get(), [&] {
        if (FWorkbook->Saved())
            return true;
        switch (AskSaveChanges(this, FWorkbook->Name(), FApplication.LanguageId())) {
        case QMessageBox::Yes:
            // A cancelled file dialog or a failed save returns false and so stops the close,
            // before any change is lost.
            return SaveWorkbook(false);
        case QMessageBox::No:
            return true;
        default:
            return false;
        }
    });
    if (!closed)
        return false;
    // The application's handler may have called this already during the close; FClosing makes the
    // second call do nothing. The window still exists then, as its deletion is only posted.
    WorkbookClosed();
    return true;
}

void THostWindow::WorkbookClosed()
{
    if (FClosing)
        return;
    // Set before anything else: it lets closeEvent accept the close, and it keeps the destructor
    // from turning to the set, which may be gone by then.
    FClosing = true;
    // Comes before close(), so that after the last workbook the empty window is already visible.
    // By default Qt ends the application when its last visible window closes.
    FSet.Closed(this);
    close();
}

void THostWindow::closeEvent(QCloseEvent *iEvent)
{
    // Accepted once the workbook is gone or going; before that, a close is a request that the user
    // can still cancel.
    if (FClosing || !FWorkbook->Application()) {
        iEvent->accept();
        return;
    }
    // The window's close box: as Close.
    iEvent->ignore();
    CloseWorkbook();
}

bool THostWindow::event(QEvent *iEvent)
{
    const bool result = QMainWindow::event(iEvent);
    // A layout that asks for more room (a ribbon shown after a logon, panes docked) never
    // takes the window past its screen.
    if (iEvent->type() == QEvent::LayoutRequest || iEvent->type() == QEvent::Show)
        FitToScreen();
    return result;
}

// Resizes first and moves second, because the allowed position depends on the final size. A
// maximized or full-screen window is left to the system.
void THostWindow::FitToScreen()
{
    const QScreen *screen = this->screen();
    if (!screen || isMaximized() || isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // The frame counts too, while resize takes the size without it: on 1920 available pixels, with
    // 16 pixels of frame, the window may be 1904 wide.
    const int width = std::min(this->width(), available.width() - (frame.width() - this->width()));
    const int height
        = std::min(this->height(), available.height() - (frame.height() - this->height()));
    if (width != this->width() || height != this->height())
        resize(width, height);
    // Within the screen, its title bar reachable.
    const QRect placed = frameGeometry();
    QPoint corner = placed.topLeft();
    // right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a frame 800
    // wide may start at 1120 at most, so 1500 becomes 1120. The inner max keeps the upper bound
    // from falling below the lower, which std::clamp requires; a window still too wide starts at
    // the left edge.
    corner.setX(std::clamp(corner.x(),
                           available.left(),
                           std::max(available.left(), available.right() + 1 - placed.width())));
    corner.setY(std::clamp(corner.y(),
                           available.top(),
                           std::max(available.top(), available.bottom() + 1 - placed.height())));
    if (corner != placed.topLeft())
        move(corner);
}

// Handles keys for the grid, the cell editor and the formula bar. True swallows a key; false
// leaves it to the widget.
bool THostWindow::eventFilter(QObject *iWatched, QEvent *iEvent)
{
    if (iEvent->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(iWatched, iEvent);
    const auto *key = static_cast<QKeyEvent *>(iEvent);
    if (iWatched == FEditor || iWatched == FFormula) {
        // Without an edit the formula bar takes the key as usual, and its textEdited then starts
        // one.
        if (!FEditing)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The key is swallowed even when the entry is refused. Tab in particular would
            // otherwise move the focus out of the open edit.
            CommitEdit(TMove::Down);
            return true;
        case Qt::Key_Tab:
            CommitEdit(TMove::Right);
            return true;
        case Qt::Key_Escape:
            CancelEdit();
            return true;
        default:
            return false;
        }
    }
    if (iWatched == FGrid) {
        if (key->key() == Qt::Key_F2) {
            BeginEdit(QString(), true);
            return true;
        }
        const QString text = key->text();
        // Return, Tab and Escape do carry text, but not printable text, and so stay with the grid.
        // Keys with Ctrl or Alt are left for shortcuts.
        const bool typing = !text.isEmpty() && text.at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typing) {
            // The typed character replaces the cell's content and is the editor's first text; the
            // keys after it go to the editor, which now has the focus.
            BeginEdit(text, false);
            return true;
        }
    }
    return QMainWindow::eventFilter(iWatched, iEvent);
}

// The panes get a reference to this set while its later members, the window list among them, are
// not yet constructed, so their constructor must not use them. The handlers capture this and are
// taken back in the destructor.
THostWindowSet::THostWindowSet(THostApplication &iApplication)
    : FApplication(iApplication)
    , FPanes(std::make_unique<THostTaskPanes>(*this))
{
    FApplication.SetWorkbookHandlers([this](THostWorkbook *iWorkbook) { Show(iWorkbook); },
                                     [this](THostWorkbook *iWorkbook) {
                                         if (THostWindow *window = WindowOf(iWorkbook))
                                             window->WorkbookClosed();
                                     });
    FApplication.SetSelectHandler([this](THostWorksheet *iSheet) {
        if (THostWindow *window = WindowOf(iSheet->Workbook()))
            if (window->Sheet() == iSheet)
                window->ShowSheetSelection();
    });
    FApplication.SetRepaintHandler([this] {
        // A copy, so that a window opened or closed during a refresh does not disturb the loop;
        // windows deleted meanwhile read as null.
        for (const QPointer<THostWindow> &window : std::vector<QPointer<THostWindow>>(FWindows))
            if (window)
                window->Refresh();
    });
}

THostWindowSet::~THostWindowSet()
{
    // The handlers go first, so that nothing the application does while the windows are being
    // deleted calls into a set that is half gone.
    FApplication.SetWorkbookHandlers({}, {});
    FApplication.SetSelectHandler({});
    FApplication.SetRepaintHandler({});
    SetAddins(nullptr);
    // Deleting an open window calls Forget, which erases it from FWindows; the loop therefore
    // needs a copy. The closed ones below skip Forget and need none.
    for (const QPointer<THostWindow> &window : std::vector<QPointer<THostWindow>>(FWindows))
        delete window.data();
    // Closed windows whose deletion is still posted.
    for (const QPointer<THostWindow> &window : FClosed)
        delete window.data();
    delete FEmpty.data();
}

// The former add-ins are told that they have no windows before the new ones get them; null only
// detaches.
void THostWindowSet::SetAddins(THostAddins *iAddins)
{
    if (FAddins)
        FAddins->SetWindows(nullptr);
    FAddins = iAddins;
    if (FAddins)
        FAddins->SetWindows(this);
}

THostWindow *THostWindowSet::WindowOf(THostWorkbook *iWorkbook) const
{
    for (const QPointer<THostWindow> &window : FWindows)
        if (window && window->Workbook() == iWorkbook)
            return window;
    return nullptr;
}

// Called by the application's handler for each workbook it adds. Ribbon and panes are in place
// before the window is first shown.
THostWindow *THostWindowSet::Show(THostWorkbook *iWorkbook)
{
    auto *window = new THostWindow(*this, iWorkbook);
    // Takes over the empty window's place with the same top left corner, 300 wider and 400 higher:
    // 600 by 200 becomes 900 by 600, the size the constructor sets.
    if (FEmpty)
        window->setGeometry(FEmpty->geometry().adjusted(0, 0, 300, 400));
    FWindows.emplace_back(window);
    // Owned by the window as its child, where SetAddinRibbon and InvalidateRibbon find it again.
    auto *ribbon = new THostRibbonBar(window);
    ribbon->setTabText(0, HostText(QStringLiteral("Home"), FApplication.LanguageId()));
    ribbon->SetTab(FRibbon);
    FPanes->WindowOpened(window);
    window->show();
    // After show(), so that a window is visible throughout the change.
    CloseEmptyWindow();
    return window;
}

// Moves the window from the open list to FClosed, from which the destructor deletes it if the
// posted deletion has not run by then.
void THostWindowSet::Closed(THostWindow *iWindow)
{
    Forget(iWindow);
    // Drops the entries of windows deleted since, so the list does not grow with each closed
    // workbook.
    std::erase_if(FClosed, [](const QPointer<THostWindow> &iItem) { return !iItem; });
    FClosed.emplace_back(iWindow);
    // The host stays open without workbooks; only Exit ends it.
    if (FWindows.empty() && !FExiting)
        ShowEmptyWindow();
}

void THostWindowSet::ShowEmptyWindow()
{
    if (FEmpty)
        return;
    const int language = FApplication.LanguageId();
    const auto text = [language](const char *iEnglish) {
        return HostText(QString::fromUtf8(iEnglish), language);
    };
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("HostEmptyWindow"));
    window->setWindowTitle(QCoreApplication::applicationName());
    QMenu *file = window->menuBar()->addMenu(text("&File"));
    // The window is the action's context object, so the connection ends with it.
    file->addAction(text("&New"), QKeySequence::New, window, [this] { NewWorkbook(); })
        ->setObjectName(QStringLiteral("ActionNew"));
    file->addAction(text("&Open..."), QKeySequence::Open, window, [this, window, text] {
        const QString name = QFileDialog::getOpenFileName(
            window, text("Open"), QString(), text("Workbooks (*.xlsx)"));
        QString error;
        if (!name.isEmpty() && !OpenFile(name, &error))
            ShowFileFailure(window, error);
    });
    file->addSeparator();
    file->addAction(text("E&xit"), QKeySequence::Quit, window, [this] { Exit(); })
        ->setObjectName(QStringLiteral("ActionExit"));
    window->statusBar()->showMessage(text("Ready"));
    window->resize(600, 200);
    FEmpty = window;
    window->show();
}

void THostWindowSet::CloseEmptyWindow()
{
    if (QMainWindow *window = FEmpty.data()) {
        // Cleared before close(), as the deletion is only posted: until it ran, FEmpty would still
        // point to the old window and ShowEmptyWindow would refuse to open another.
        FEmpty = nullptr;
        window->close();
    }
}

void THostWindowSet::Forget(THostWindow *iWindow)
{
    // The panes are told while the window still exists and is still listed.
    FPanes->WindowClosing(iWindow);
    std::erase_if(FWindows, [&](const QPointer<THostWindow> &iItem) {
        return !iItem || iItem.data() == iWindow;
    });
}

THostWindow *THostWindowSet::NewWorkbook()
{
    // The application's handler shows the window.
    return WindowOf(FApplication.AddWorkbook());
}

// The window is made by the application's handler while the workbook opens and is looked up
// afterwards. Failures arrive as exceptions and leave as text; oError is not touched on success.
THostWindow *THostWindowSet::OpenFile(const QString &iFilename, QString *oError)
{
    try {
        return WindowOf(FApplication.OpenWorkbook(iFilename));
    } catch (const std::exception &iError) {
        if (oError)
            *oError = QString::fromUtf8(iError.what());
        return nullptr;
    }
}

bool THostWindowSet::Exit()
{
    // Keeps Closed from showing the empty window when the last workbook goes.
    FExiting = true;
    for (const QPointer<THostWindow> &window : std::vector<QPointer<THostWindow>>(FWindows)) {
        // The first refusal ends the exit: workbooks closed before it stay closed, the others stay
        // open and the add-ins keep running.
        if (window && !window->CloseWorkbook()) {
            FExiting = false;
            return false;
        }
    }
    // Only after all the closes have succeeded, so the add-ins are still there for the closing
    // events and any cancelled exit.
    if (FAddins)
        FAddins->End();
    CloseEmptyWindow();
    FExiting = false;
    return true;
}

void THostWindowSet::SetAddinRibbon(std::shared_ptr<TRibbonTab> iTab)
{
    // Kept as well as handed out, because windows opened later take the tab from here in Show.
    FRibbon = std::move(iTab);
    for (const QPointer<THostWindow> &window : FWindows)
        if (window)
            if (auto *bar = window->findChild<THostRibbonBar *>())
                bar->SetTab(FRibbon);
}

void THostWindowSet::InvalidateRibbon()
{
    for (const QPointer<THostWindow> &window : FWindows)
        if (window)
            if (auto *bar = window->findChild<THostRibbonBar *>())
                bar->Invalidate();
}

ITaskPaneItem &THostWindowSet::AddTaskPaneItem(const TTaskPaneItemSettings &iSettings)
{
    return FPanes->AddItem(iSettings);
}

void THostWindowSet::RemoveTaskPaneItem(ITaskPaneItem *iItem)
{
    FPanes->RemoveItem(iItem);
}

// Fails when the item has no pane in that window or its allowed sides do not include the one asked
// for.
bool THostWindowSet::RedockPane(THostWindow *iWindow,
                                ITaskPaneItem *iItem,
                                TTaskPanePosition iPosition)
{
    QDockWidget *dock = FPanes->Dock(iItem, iWindow);
    if (!dock || !(iItem->AllowedDocks() & TaskPaneDock(iPosition)))
        return false;
    // As a drop on that side of the window would.
    iWindow->addDockWidget(TaskPaneArea(iPosition), dock);
    // Passed on to the item's panes only when its recorded position differs from the new one.
    if (iItem->Position() != iPosition)
        FPanes->Redock(iItem, iPosition);
    return true;
}
