#pragma once

// The signals carry these types: moc needs them complete.
#include "console/EditorCommand.h"
#include "console/UtilGrid.h"

#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class TColumnsGridModel;
class TCommand;
class TCommandPageControl;
class TCommandTable;
class TRecordsGridModel;
class TWrapToolBar;
struct TScriptCommandReport;
struct TScriptSummary;

// The main window's menus that the result toolbars and the grids' popup menus use. Missing
// entries leave their button or menu out.
struct TResultMenus
{
    QMenu *RecordsDecimalPlaces = nullptr;
    QMenu *RecordsView = nullptr;
    QAction *RecordsColumns = nullptr;
    QAction *RecordsExport = nullptr;
    QMenu *ColumnsView = nullptr;
    QAction *ColumnsExport = nullptr;
    QMenu *PopupRecords = nullptr;
    QMenu *PopupColumns = nullptr;
};

// One tab of the editor page control: the script editor over the result tabs Records, Columns,
// Output and Statistic. Run sends the editor's commands one after the other; the grids show the
// result of the last command that ran.
class TCommandPage : public QWidget
{
    Q_OBJECT

public:
    explicit TCommandPage(TCommandPageControl *iOwner);
    ~TCommandPage() override;

    // Builds the controls; once, after the page was attached to its page control.
    void Init();

    // Runs the editor's script; nothing without an open session.
    void Run();
    void LoadRecordsColumns(const TCommand &iCommand);
    void LoadRecords(const TCommand &iCommand);
    void LoadColumns(const TCommand &iCommand);
    // Fills the records grid again from the last result, in the current decimal places. Sends
    // nothing.
    void ReloadRecords();

    void ExportRecords();
    void ExportColumns();
    void ShowHideRecords();
    // True, after the message "No records.", while the records grid holds no result.
    bool IsRecordsGridEmpty();

    // File side.
    void UpdateCaption();
    void AddModified();
    void DeleteModified();
    // Without a file name: Save As, and true whatever happened there.
    bool Save();
    void SaveAs();

    bool IgnoreErrors() const { return FIgnoreErrors; }
    void SetIgnoreErrors(bool iIgnoreErrors) { FIgnoreErrors = iIgnoreErrors; }
    bool RecordsBestFit() const { return FRecordsBestFit; }
    void SetRecordsBestFit(bool iBestFit);
    bool ColumnsBestFit() const { return FColumnsBestFit; }
    void SetColumnsBestFit(bool iBestFit);
    int RecordsDecimalPlaces() const { return FRecordsDecimalPlaces; }
    // Used at the next filling of the records grid.
    void SetRecordsDecimalPlaces(int iDecimalPlaces) { FRecordsDecimalPlaces = iDecimalPlaces; }

    bool Modified() const { return FModified; }
    QString FileCaption() const { return FFileCaption; }
    void SetFileCaption(const QString &iFileCaption);
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &iFileName) { FFileName = iFileName; }
    // The tab's caption as shown: the file caption, with "*" while modified.
    QString Caption() const { return FCaption; }

    TCommandPageControl *PageControl() const { return FOwner; }
    TEditorCommand *Memo() const { return FMemo; }
    TWrapToolBar *RecordsToolBar() const { return FRecordsToolBar; }
    TStringGrid *RecordsGrid() const { return FRecordsGrid; }
    TWrapToolBar *ColumnsToolBar() const { return FColumnsToolBar; }
    TStringGrid *ColumnsGrid() const { return FColumnsGrid; }
    QToolButton *RecordsCountButton() const { return FRecordsToolButtonCount; }
    QToolButton *ColumnsCountButton() const { return FColumnsToolButtonCount; }
    QTabWidget *ResultPageControl() const { return FPageControl; }
    QPlainTextEdit *OutputMemo() const { return FOutputMemo; }
    QPlainTextEdit *StatisticMemo() const { return FStatisticMemo; }
    // The result table the records grid shows; null before the first run.
    const TCommandTable *LastTable() const { return FLastTable.get(); }

private:
    // What a run collects from the runner's reports for the panes and the closing box.
    struct TPageRun
    {
        bool Several = false;
        QStringList Output;
        QStringList Statistic;
        QString FailureHeader; // of the first failed command
        QString FailureText;
    };

    void RunnerCommandDone(const TScriptCommandReport &iReport);
    void ReportRun(const TScriptSummary &iSummary);
    QWidget *CreateRecordsPage();
    QWidget *CreateColumnsPage();
    QWidget *CreateTextPage(const QString &iName, QPlainTextEdit *&oMemo);
    void LoadRecordsTable();
    void ExportGrid(TStringGrid *iGrid);
    bool WriteFile(const QString &iFileName);

    TCommandPageControl *FOwner; // Not owned.
    bool FIgnoreErrors = false;
    TEditorCommand *FMemo = nullptr;
    QSplitter *FSplitter = nullptr;
    QTabWidget *FPageControl = nullptr;
    QWidget *FRecordsPage = nullptr;
    TWrapToolBar *FRecordsToolBar = nullptr;
    QToolButton *FRecordsToolButtonCount = nullptr;
    TStringGrid *FRecordsGrid = nullptr;
    TRecordsGridModel *FRecordsModel = nullptr;
    bool FRecordsBestFit = true;
    int FRecordsDecimalPlaces = 2;
    QWidget *FColumnsPage = nullptr;
    TWrapToolBar *FColumnsToolBar = nullptr;
    QToolButton *FColumnsToolButtonCount = nullptr;
    TStringGrid *FColumnsGrid = nullptr;
    TColumnsGridModel *FColumnsModel = nullptr;
    bool FColumnsBestFit = true;
    QWidget *FOutputPage = nullptr;
    QPlainTextEdit *FOutputMemo = nullptr;
    QWidget *FStatisticPage = nullptr;
    QPlainTextEdit *FStatisticMemo = nullptr;
    bool FModified = false;
    QString FFileCaption;
    QString FFileName;
    QString FCaption;
    std::shared_ptr<const TCommandTable> FLastTable; // The records grid's model reads it.
    TPageRun FRun;
};

// The editor pages of the main window.
class TCommandPageControl : public QTabWidget
{
    Q_OBJECT

public:
    explicit TCommandPageControl(QWidget *iOwner = nullptr);

    int PageCount() const { return count(); }
    TCommandPage *Page(int iIndex) const;
    TCommandPage *ActivePage() const;
    void SetActivePage(TCommandPage *iPage);

    // The first untitled page whose caption equals iFind, both upper-cased and trimmed.
    TCommandPage *FindFileCaption(const QString &iFind) const;
    // The first page with a file name equal to iFind, both upper-cased and trimmed.
    TCommandPage *FindFileName(const QString &iFind) const;
    // "New" and the smallest number that no untitled page has.
    QString NewFileCaption() const;

    TCommandPage *NewFile();
    // Asks for a file, then opens it.
    void OpenFile();
    // Activates the page of the file, or opens the file in a new page. Null when the file is
    // missing or cannot be read; no page is made for it then.
    TCommandPage *OpenFile(const QString &iFileName);
    void SaveFile();
    void SaveFileAs();
    // From the last page to the first, the pages with a file; stops at the first failure.
    bool SaveAllFiles();
    // Closes the active page, asking first when it has a file and is modified.
    bool CloseFile();
    bool CloseAllFiles();
    // Points the find window at the active page's editor; set by the find window's unit.
    void FindDialogFollowPage();

    void SetResultMenus(const TResultMenus &iMenus) { FResultMenus = iMenus; }
    const TResultMenus &ResultMenus() const { return FResultMenus; }

signals:
    // For the main window's recent lists.
    void AddRecentFile(const QString &iFileName);
    void DeleteRecentFile(const QString &iFileName);
    void AddRecentCommand(const QString &iCommand);
    // The active page's editor (or none) whenever the find window must follow.
    void FollowFindDialog(TEditorCommand *iMemo);
    // A page asks for the Columns dialog on its records grid.
    void ShowColumnsDialog(TStringGrid *iGrid);

private:
    TCommandPage *AddPage(TCommandPage *iPage);

    TResultMenus FResultMenus;
};

// The file dialogs of the console (through the modal seam, form names "OpenDialog" and
// "SaveDialog"). Empty when cancelled.
QString ExecuteOpenDialog(QWidget *iParent, const QString &iFilter);
QString ExecuteSaveDialog(QWidget *iParent, const QString &iFileName, const QString &iFilter);
// A system message box titled "Console" with Yes and No (and Cancel); the button chosen as a
// QMessageBox::StandardButton, Cancel (or No without Cancel) when it was closed otherwise.
int AskConsole(const QString &iText, bool iCancel);
// Writes the lines as UTF-8 text with a byte-order mark, each line ended by CR LF; the target is
// replaced only when the whole text was written.
bool WriteScriptFile(const QString &iFileName, const QStringList &iLines, QString &oError);
