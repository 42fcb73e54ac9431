/*
 * Builds a script page, with an editor above tabs for records, columns, output and statistics, and
 * the tab control that holds such pages. Run hands the editor's lines to a script runner, whose
 * per-command reports gather in FRun; the last command's table then fills the grids and a summary
 * is shown. The file side binds a page to a file name and keeps its tab caption in step with the
 * modified flag. The tab control creates, finds, saves and closes pages, and emits
 * FollowFindDialog so that a listener knows the current editor. A page's widgets exist only after
 * Init, which AddPage calls.
 */
#include "console/CommandPage.h"

#include "console/EditorCommand.h"
#include "console/UtilDialog.h"
#include "console/UtilGrid.h"
#include "console/UtilResultModel.h"
#include "console/UtilScript.h"
#include "console/UtilScriptRunner.h"
#include "console/UtilToolBar.h"
#include "console/UtilVariable.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString TextFilter = QStringLiteral("Text File (*.txt)");
const QString OpenFilter = QStringLiteral("Text File (*.txt);;All Files (*)");

// Command 2 at row 5 gives "--- Command 2 (Row 5) ---". The result is never empty, which
// RunnerCommandDone relies on to tell whether a failure was already noted.
QString CommandHeader(int iNumber, int iRow)
{
    return QStringLiteral("--- Command ") + QString::number(iNumber) + QStringLiteral(" (")
        + QStringLiteral("Row") + u' ' + QString::number(iRow) + QStringLiteral(") ")
        + QStringLiteral("---");
}

// A tab reads a single ampersand as a shortcut mark, so "A&B" must be set as "A&&B" to show as
// "A&B".
QString EscapeAmpersands(QString iText)
{
    return iText.replace(u'&', QLatin1String("&&"));
}

QFont PaneFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The result tabs start 232 pixels high.
class TResultPageControl : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;
    QSize sizeHint() const override { return QSize(QTabWidget::sizeHint().width(), 232); }
};

QToolButton *AddCountButton(TWrapToolBar *iToolBar, const QString &iName, const QString &iText)
{
    auto *button = new QToolButton(iToolBar);
    button->setObjectName(iName);
    button->setText(iText);
    // Shows a count and does nothing: it takes no clicks or focus, but is not drawn greyed.
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    iToolBar->AddWidget(button);
    return button;
}

void AddMenuButton(TWrapToolBar *iToolBar, const QString &iName, const QString &iText, QMenu *iMenu)
{
    // A menu the owner did not supply simply leaves its button out.
    if (!iMenu)
        return;
    auto *button = new QToolButton(iToolBar);
    button->setObjectName(iName);
    button->setText(iText);
    button->setMenu(iMenu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    iToolBar->AddWidget(button);
}

void AddActionButton(TWrapToolBar *iToolBar, const QString &iName, QAction *iAction)
{
    if (!iAction)
        return;
    auto *button = new QToolButton(iToolBar);
    button->setObjectName(iName);
    // The button takes its text and enabled state from the action and follows later changes, so no
    // text is set here.
    button->setDefaultAction(iAction);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    iToolBar->AddWidget(button);
}

TStringGrid *CreateGrid(QWidget *iParent, const QString &iName, QMenu *iPopup)
{
    auto *grid = new TStringGrid(iParent);
    grid->setObjectName(iName);
    grid->SetDefaultColWidth(120);
    grid->SetDefaultRowHeight(20);
    if (iPopup) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports the position in viewport coordinates, so it is mapped from the
        // viewport and not from the grid; otherwise the menu would open off the pointer.
        QObject::connect(
            grid, &QWidget::customContextMenuRequested, grid, [grid, iPopup](QPoint iPos) {
                iPopup->popup(grid->viewport()->mapToGlobal(iPos));
            });
    }
    return grid;
}

} // namespace

// Routines

QString ExecuteOpenDialog(QWidget *iParent, const QString &iFilter)
{
    // A cancelled dialog gives an empty string, which callers take as "do nothing".
    QFileDialog dialog(iParent);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(iFilter);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString ExecuteSaveDialog(QWidget *iParent, const QString &iFileName, const QString &iFilter)
{
    QFileDialog dialog(iParent);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one, so "report" is returned as "report.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(iFilter);
    if (!iFileName.isEmpty())
        dialog.selectFile(iFileName);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

int AskConsole(const QString &iText, bool iCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (iCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Console"), iText, buttons);
    box.setObjectName(QStringLiteral("AskBox"));
    // The text can hold a file name, and plain text keeps characters such as "<" in it from being
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("ButtonYes"));
    box.button(QMessageBox::No)->setObjectName(QStringLiteral("ButtonNo"));
    if (iCancel) {
        box.button(QMessageBox::Cancel)->setObjectName(QStringLiteral("ButtonCancel"));
        box.setEscapeButton(QMessageBox::Cancel);
    }
    const int result = ExecModal(&box);
    // Any other result, such as a box closed without a button, becomes the answer that does least:
    // Cancel where it is offered, else No. Callers need to handle only the buttons they asked for.
    if (result == QMessageBox::Yes || result == QMessageBox::No
        || (iCancel && result == QMessageBox::Cancel))
        return result;
    return iCancel ? QMessageBox::Cancel : QMessageBox::No;
}

bool WriteScriptFile(const QString &iFileName, const QStringList &iLines, QString &oError)
{
    oError.clear();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file as it was.
    QSaveFile file(iFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        oError = file.errorString();
        return false;
    }
    // The text is UTF-8 behind a byte order mark. The length is given explicitly for the three
    // bytes.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF", 3) + JoinTextLines(iLines).toUtf8();
    // A short write skips the commit, so a truncated script can't replace the file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        oError = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// TCommandPage

TCommandPage::TCommandPage(TCommandPageControl *iOwner)
    : QWidget(iOwner)
    , FOwner(iOwner)
{
    // Only the owner and the name are set here. The editor, grids and tabs come with Init, so
    // until then a page can take a file name and caption but no text or run.
    setObjectName(QStringLiteral("CommandPage"));
}

TCommandPage::~TCommandPage() = default;

void TCommandPage::Init()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Neither pane can be dragged shut. The editor takes the extra height when the page grows,
    // while the results keep theirs, by the stretch factors at the end of this method.
    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->setHandleWidth(8);
    FSplitter->setChildrenCollapsible(false);
    layout->addWidget(FSplitter);

    FMemo = new TEditorCommand(FSplitter);
    FMemo->SetPage(this);
    FMemo->SetPage(this);

    FPageControl = new TResultPageControl(FSplitter);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    FPageControl->setTabPosition(QTabWidget::North);
    FPageControl->setMinimumHeight(100);
    FRecordsPage = CreateRecordsPage();
    FColumnsPage = CreateColumnsPage();
    FOutputPage = CreateTextPage(QStringLiteral("Output"), FOutputMemo);
    FStatisticPage = CreateTextPage(QStringLiteral("Statistic"), FStatisticMemo);
    FPageControl->addTab(FRecordsPage, QStringLiteral("Records"));
    FPageControl->addTab(FColumnsPage, QStringLiteral("Columns"));
    FPageControl->addTab(FOutputPage, QStringLiteral("Output"));
    FPageControl->addTab(FStatisticPage, QStringLiteral("Statistic"));
    FPageControl->setCurrentWidget(FRecordsPage);

    FSplitter->addWidget(FMemo);
    FSplitter->addWidget(FPageControl);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
}

QWidget *TCommandPage::CreateRecordsPage()
{
    // The menus and actions belong to the tab control and are used by each of its pages, so a page
    // must not delete or change them.
    const TResultMenus &menus = FOwner->ResultMenus();
    auto *page = new QWidget(FPageControl);
    page->setObjectName(QStringLiteral("RecordsPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FRecordsToolBar = new TWrapToolBar(QStringLiteral("Records"), page);
    FRecordsToolBar->setObjectName(QStringLiteral("RecordsToolBar"));
    FRecordsToolButtonCount = AddCountButton(
        FRecordsToolBar, QStringLiteral("RecordsToolButtonCount"), QStringLiteral("Records: 0"));
    FRecordsToolBar->AddSeparator();
    AddMenuButton(FRecordsToolBar,
                  QStringLiteral("RecordsToolButtonDecimalPlaces"),
                  QStringLiteral("Decimal Places"),
                  menus.RecordsDecimalPlaces);
    AddMenuButton(FRecordsToolBar,
                  QStringLiteral("RecordsToolButtonView"),
                  QStringLiteral("View"),
                  menus.RecordsView);
    AddActionButton(
        FRecordsToolBar, QStringLiteral("RecordsToolButtonColumns"), menus.RecordsColumns);
    AddActionButton(
        FRecordsToolBar, QStringLiteral("RecordsToolButtonExport"), menus.RecordsExport);
    layout->addWidget(FRecordsToolBar);

    FRecordsGrid = CreateGrid(page, QStringLiteral("RecordsGrid"), menus.PopupRecords);
    FRecordsModel = new TRecordsGridModel(this);
    FRecordsGrid->SetGridModel(FRecordsModel);
    // The point (-1, -1) stands for the caret. The modifiers are read by the default argument when
    // the double click comes, so holding Control puts the cell in square brackets here too.
    connect(FRecordsGrid, &TStringGrid::CellDblClick, this, [this] { FMemo->DropRecords(-1, -1); });
    layout->addWidget(FRecordsGrid);
    return page;
}

QWidget *TCommandPage::CreateColumnsPage()
{
    const TResultMenus &menus = FOwner->ResultMenus();
    auto *page = new QWidget(FPageControl);
    page->setObjectName(QStringLiteral("ColumnsPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FColumnsToolBar = new TWrapToolBar(QStringLiteral("Columns"), page);
    FColumnsToolBar->setObjectName(QStringLiteral("ColumnsToolBar"));
    FColumnsToolButtonCount = AddCountButton(
        FColumnsToolBar, QStringLiteral("ColumnsToolButtonCount"), QStringLiteral("Columns: 0"));
    FColumnsToolBar->AddSeparator();
    AddMenuButton(FColumnsToolBar,
                  QStringLiteral("ColumnsToolButtonView"),
                  QStringLiteral("View"),
                  menus.ColumnsView);
    AddActionButton(
        FColumnsToolBar, QStringLiteral("ColumnsToolButtonExport"), menus.ColumnsExport);
    layout->addWidget(FColumnsToolBar);

    FColumnsGrid = CreateGrid(page, QStringLiteral("ColumnsGrid"), menus.PopupColumns);
    FColumnsModel = new TColumnsGridModel(this);
    FColumnsGrid->SetGridModel(FColumnsModel);
    connect(FColumnsGrid, &TStringGrid::CellDblClick, this, [this] { FMemo->DropColumns(-1, -1); });
    layout->addWidget(FColumnsGrid);
    return page;
}

// The name serves both widgets: "Output" gives "OutputPage" and "OutputMemo". The memo is handed
// out through oMemo, since Run later fills it, and the page is returned for its tab.
QWidget *TCommandPage::CreateTextPage(const QString &iName, QPlainTextEdit *&oMemo)
{
    auto *page = new QWidget(FPageControl);
    page->setObjectName(iName + QStringLiteral("Page"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    oMemo = new QPlainTextEdit(page);
    oMemo->setObjectName(iName + QStringLiteral("Memo"));
    oMemo->setReadOnly(true);
    oMemo->setFont(PaneFont());
    oMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    oMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    oMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(oMemo);
    return page;
}

// Runs the whole script of the editor and shows the results. It does nothing without an active
// connection. An empty script is reported, but one that prepares to no commands ends silently and
// leaves the former results on show.
void TCommandPage::Run()
{
    if (!ConsoleConnection || !ConsoleConnection->Active())
        return;
    TScriptRunner runner;
    runner.SetIgnoreErrors(FIgnoreErrors);
    const TScriptRunner::TPrepareResult prepared = runner.Prepare(FMemo->Lines());
    if (prepared == TScriptRunner::prEmpty) {
        ShowErrorDialog(QStringLiteral("Empty command."));
        return;
    }
    if (prepared == TScriptRunner::prNoCommands)
        return;

    // The reports of this run are added to FRun, so it must be cleared before the runner starts.
    // Several must be set by then too, because RunnerCommandDone reads it for the headers.
    FRun = TPageRun();
    FRun.Several = runner.Commands().size() > 1;
    // The connection's messages are kept for the page's own report instead of being shown.
    runner.SetShowMessages(false);
    // Successes and failures go to the same slot, which tells them apart by the report's Success.
    // The connections must be made before Run, as the collected lists are read straight after it.
    connect(&runner, &TScriptRunner::CommandSucceeded, this, &TCommandPage::RunnerCommandDone);
    connect(&runner, &TScriptRunner::CommandFailed, this, &TCommandPage::RunnerCommandDone);
    const TScriptSummary summary = runner.Run();
    // The grids show the table of the last command that ran, whether it succeeded or not.
    LoadRecordsColumns(runner.Command());
    FOutputMemo->setPlainText(FRun.Output.join(u'\n'));
    FStatisticMemo->setPlainText(FRun.Statistic.join(u'\n'));
    // The whole text is offered as a recent command, whether or not its commands succeeded.
    emit FOwner->AddRecentCommand(FMemo->toPlainText());
    ReportRun(summary);
}

void TCommandPage::RunnerCommandDone(const TScriptCommandReport &iReport)
{
    const QString header = CommandHeader(iReport.Number, iReport.Row);
    if (FRun.Several) {
        FRun.Output.append(header);
        FRun.Statistic.append(header);
    }
    FRun.Output.append(iReport.Output);
    FRun.Statistic.append(iReport.Statistic);
    // Only the first failure is kept for the final message. Later ones find the header filled and
    // leave here, with their output already added to the lists.
    if (iReport.Success || !FRun.FailureHeader.isEmpty())
        return;
    FRun.FailureHeader = header;
    FRun.FailureText = iReport.Output.join(CrLf).trimmed();
    // Without output lines (server unreachable, reply without output) the connection's own
    // message tells what went wrong.
    if (FRun.FailureText.isEmpty())
        FRun.FailureText = iReport.Message.trimmed();
}

void TCommandPage::ReportRun(const TScriptSummary &iSummary)
{
    // A script of several commands always ends with its counts, for instance "OK: 3" and "Errors:
    // 1". The first failure's header and text follow only if errors are not ignored. A single
    // command is silent on success and shows just its failure text otherwise.
    if (FRun.Several) {
        QString text = QStringLiteral("OK: %1").arg(iSummary.Ok) + CrLf
            + QStringLiteral("Errors: %1").arg(iSummary.Errors);
        if (iSummary.Errors > 0 && !FIgnoreErrors)
            text += CrLf + FRun.FailureHeader + CrLf + FRun.FailureText;
        ShowInformationDialog(text);
    } else if (iSummary.Errors > 0) {
        ShowErrorDialog(FRun.FailureText);
    }
}

void TCommandPage::LoadRecordsColumns(const TCommand &iCommand)
{
    LoadRecords(iCommand);
    LoadColumns(iCommand);
}

void TCommandPage::LoadRecords(const TCommand &iCommand)
{
    // The table's lists are shared, not copied.
    FLastTable = std::make_shared<const TCommandTable>(iCommand.Table());
    LoadRecordsTable();
}

void TCommandPage::ReloadRecords()
{
    // Rebuilds the grid from the kept table, so a change such as another number of decimal places
    // needs no new run. Before the first load there is no table, and LoadRecordsTable would
    // dereference null.
    if (FLastTable)
        LoadRecordsTable();
}

void TCommandPage::LoadRecordsTable()
{
    FRecordsGrid->BeginUpdate();
    FRecordsModel->Load(FLastTable, FRecordsDecimalPlaces);
    FRecordsToolButtonCount->setText(QStringLiteral("Records: ")
                                     + QString::number(FLastTable->RecordCount()));
    // The fit comes after the load so that it works on the new cells, and inside the update so
    // that both count as one change of the grid.
    BestFitColumns(FRecordsGrid, FRecordsBestFit);
    FRecordsGrid->EndUpdate();
}

void TCommandPage::LoadColumns(const TCommand &iCommand)
{
    FColumnsGrid->BeginUpdate();
    FColumnsModel->Load(iCommand.Table());
    FColumnsToolButtonCount->setText(QStringLiteral("Columns: ")
                                     + QString::number(iCommand.Table().FieldCount()));
    BestFitColumns(FColumnsGrid, FColumnsBestFit);
    FColumnsGrid->EndUpdate();
}

void TCommandPage::SetRecordsBestFit(bool iBestFit)
{
    // Setting the same value again leaves the present column widths alone.
    if (FRecordsBestFit == iBestFit)
        return;
    FRecordsBestFit = iBestFit;
    BestFitColumns(FRecordsGrid, iBestFit);
}

void TCommandPage::SetColumnsBestFit(bool iBestFit)
{
    if (FColumnsBestFit == iBestFit)
        return;
    FColumnsBestFit = iBestFit;
    BestFitColumns(FColumnsGrid, iBestFit);
}

bool TCommandPage::IsRecordsGridEmpty()
{
    // Empty means a single blank cell. A table with column headings but no records doesn't count
    // as empty and can still be exported. The message is shown here, so callers just return.
    if (FRecordsGrid->ColCount() == 1 && FRecordsGrid->RowCount() == 1
        && FRecordsGrid->Cells(0, 0).isEmpty()) {
        ShowErrorDialog(QStringLiteral("No records."));
        return true;
    }
    return false;
}

void TCommandPage::ExportRecords()
{
    if (!IsRecordsGridEmpty())
        ExportGrid(FRecordsGrid);
}

void TCommandPage::ExportColumns()
{
    if (!IsRecordsGridEmpty())
        ExportGrid(FColumnsGrid);
}

void TCommandPage::ExportGrid(TStringGrid *iGrid)
{
    const QString fileName = ExecuteSaveDialog(this, QString(), TextFilter);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!WriteGridText(iGrid, fileName, error))
        ShowErrorDialog(error);
}

void TCommandPage::ShowHideRecords()
{
    if (IsRecordsGridEmpty())
        return;
    // The signal belongs to the tab control, so one connection there serves all its pages.
    emit FOwner->ShowColumnsDialog(FRecordsGrid);
}

// File side

void TCommandPage::SetFileCaption(const QString &iFileCaption)
{
    if (FFileCaption == iFileCaption)
        return;
    FFileCaption = iFileCaption;
    UpdateCaption();
}

void TCommandPage::UpdateCaption()
{
    // A modified "a.txt" shows as "a.txt*". AddModified comes here on every change of the text,
    // and the comparison with the last caption keeps the tab from being set again for each key.
    const QString caption = FModified ? FFileCaption + u'*' : FFileCaption;
    if (caption == FCaption)
        return;
    FCaption = caption;
    const int index = FOwner->indexOf(this);
    // A page not yet in the tab control has index -1. Its caption is then only remembered, and
    // AddPage sets the tab text.
    if (index >= 0)
        FOwner->setTabText(index, EscapeAmpersands(caption));
}

void TCommandPage::AddModified()
{
    FModified = true;
    UpdateCaption();
}

void TCommandPage::DeleteModified()
{
    FModified = false;
    UpdateCaption();
}

bool TCommandPage::WriteFile(const QString &iFileName)
{
    QString error;
    // The error is shown here, so callers only need to stop on false.
    if (!WriteScriptFile(iFileName, FMemo->Lines(), error)) {
        ShowErrorDialog(error);
        return false;
    }
    return true;
}

bool TCommandPage::Save()
{
    if (FFileName.isEmpty()) {
        SaveAs();
        return true;
    }
    if (!WriteFile(FFileName))
        return false;
    // The flag is cleared only after the write succeeded, so a failed save keeps the star.
    DeleteModified();
    return true;
}

void TCommandPage::SaveAs()
{
    const QString fileName = ExecuteSaveDialog(this, FFileName, TextFilter);
    if (fileName.isEmpty() || !WriteFile(fileName))
        return;
    // The page takes the new name only once the file is written. After a cancelled dialog or a
    // failed write it stays bound to its former file.
    FFileName = fileName;
    SetFileCaption(QFileInfo(fileName).fileName());
    UpdateCaption();
    DeleteModified();
    FMemo->setFocus();
    emit FOwner->AddRecentFile(fileName);
}

// TCommandPageControl

TCommandPageControl::TCommandPageControl(QWidget *iOwner)
    : QTabWidget(iOwner)
{
    setObjectName(QStringLiteral("PageControl"));
    setDocumentMode(false);
    setMovable(false);
    connect(this, &QTabWidget::currentChanged, this, [this] { FindDialogFollowPage(); });
}

TCommandPage *TCommandPageControl::Page(int iIndex) const
{
    // An index out of range, or a widget that is no command page, gives null, so callers must
    // check.
    return qobject_cast<TCommandPage *>(widget(iIndex));
}

TCommandPage *TCommandPageControl::ActivePage() const
{
    return qobject_cast<TCommandPage *>(currentWidget());
}

void TCommandPageControl::SetActivePage(TCommandPage *iPage)
{
    if (iPage && indexOf(iPage) >= 0)
        setCurrentWidget(iPage);
}

TCommandPage *TCommandPageControl::FindFileCaption(const QString &iFind) const
{
    const QString find = iFind.trimmed().toUpper();
    for (int i = 0; i < count(); ++i) {
        TCommandPage *page = Page(i);
        // Only pages without a file are compared, ignoring case and outer blanks. A saved file
        // called "New 1" therefore doesn't use up that caption for new pages.
        if (page && page->FileName().isEmpty() && page->FileCaption().trimmed().toUpper() == find)
            return page;
    }
    return nullptr;
}

TCommandPage *TCommandPageControl::FindFileName(const QString &iFind) const
{
    const QString find = iFind.trimmed().toUpper();
    for (int i = 0; i < count(); ++i) {
        TCommandPage *page = Page(i);
        // The counterpart of FindFileCaption: only pages bound to a file are compared, by the text
        // of their names. Two spellings of one path, such as a relative and an absolute one, don't
        // match.
        if (page && !page->FileName().isEmpty() && page->FileName().trimmed().toUpper() == find)
            return page;
    }
    return nullptr;
}

QString TCommandPageControl::NewFileCaption() const
{
    // Takes the lowest free number: with "New 1" and "New 3" open the result is "New 2". The loop
    // ends because only the open pages can occupy numbers.
    for (int n = 1;; ++n) {
        const QString caption = QStringLiteral("New") + u' ' + QString::number(n);
        if (!FindFileCaption(caption))
            return caption;
    }
}

TCommandPage *TCommandPageControl::AddPage(TCommandPage *iPage)
{
    addTab(iPage, QString());
    iPage->UpdateCaption();
    // Needed although UpdateCaption was just called. The caption was usually set before the page
    // had a tab, so UpdateCaption finds it unchanged and returns, and the tab would stay blank.
    setTabText(indexOf(iPage), QString(iPage->Caption()).replace(u'&', QLatin1String("&&")));
    iPage->Init();
    setCurrentWidget(iPage);
    // For the first page, currentChanged already fires inside addTab, before Init has made the
    // editor, and setCurrentWidget then changes nothing. This call passes on the finished editor.
    FindDialogFollowPage();
    return iPage;
}

TCommandPage *TCommandPageControl::NewFile()
{
    auto *page = new TCommandPage(this);
    page->SetFileCaption(NewFileCaption());
    return AddPage(page);
}

void TCommandPageControl::OpenFile()
{
    const QString fileName = ExecuteOpenDialog(this, OpenFilter);
    if (!fileName.isEmpty())
        OpenFile(fileName);
}

TCommandPage *TCommandPageControl::OpenFile(const QString &iFileName)
{
    // A file that is already open is only brought to the front. It isn't read again, so unsaved
    // edits in its page survive.
    if (TCommandPage *page = FindFileName(iFileName)) {
        setCurrentWidget(page);
        return page;
    }
    if (!QFileInfo::exists(iFileName)) {
        ShowErrorDialog(QStringLiteral("File \"%1\" not found.").arg(iFileName));
        // A file that no longer exists is also reported for removal from the recent files.
        emit DeleteRecentFile(iFileName);
        return nullptr;
    }
    // Read before a page exists: a page bound to a file it could not read would later save
    // its empty text over that file.
    QStringList lines;
    QString error;
    if (!LoadTextFileLines(iFileName, lines, error)) {
        ShowErrorDialog(error);
        return nullptr;
    }
    auto *page = new TCommandPage(this);
    page->SetFileName(iFileName);
    page->SetFileCaption(QFileInfo(iFileName).fileName());
    // Must come before the text is loaded, because the editor is created by Init inside AddPage.
    // LoadText then fills it without flagging the new page as modified.
    AddPage(page);
    page->Memo()->LoadText(lines.join(u'\n'));
    emit AddRecentFile(iFileName);
    FindDialogFollowPage();
    return page;
}

void TCommandPageControl::SaveFile()
{
    if (TCommandPage *page = ActivePage())
        page->Save();
}

void TCommandPageControl::SaveFileAs()
{
    if (TCommandPage *page = ActivePage())
        page->SaveAs();
}

bool TCommandPageControl::SaveAllFiles()
{
    for (int i = count() - 1; i >= 0; --i) {
        TCommandPage *page = Page(i);
        // Pages without a file are passed over, so no file dialog opens here. The first failed
        // save ends the loop, and files saved before it stay saved.
        if (!page || page->FileName().isEmpty())
            continue;
        if (!page->Save())
            return false;
    }
    return true;
}

bool TCommandPageControl::CloseFile()
{
    TCommandPage *page = ActivePage();
    if (!page)
        return false;
    if (!page->FileName().isEmpty() && page->Modified()) {
        const int answer
            = AskConsole(QStringLiteral("Save File \"%1\"?").arg(page->FileName()), true);
        // The page stays open on Cancel, and also when the answer was Yes but the write failed, so
        // the edits aren't lost. No falls through and drops them.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !page->Save())) {
            FindDialogFollowPage();
            return false;
        }
    }
    // Deleting the widget also takes its tab out, and another page, if there is one, becomes
    // current.
    delete page;
    FindDialogFollowPage();
    return true;
}

bool TCommandPageControl::CloseAllFiles()
{
    // Each successful close removes the active page, so the loop ends when no page is left. On a
    // refusal the pages closed before it stay closed.
    while (ActivePage()) {
        if (!CloseFile())
            return false;
    }
    return true;
}

void TCommandPageControl::FindDialogFollowPage()
{
    TCommandPage *page = ActivePage();
    // Null is sent when no page is left, so that a listener can let go of the editor that was
    // deleted.
    emit FollowFindDialog(page ? page->Memo() : nullptr);
}
