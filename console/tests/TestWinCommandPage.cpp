// Command pages against the stand-in server: running scripts with their headers, summaries and
// grids; and the pages' files: new, open, save, close, encodings.

#include "console/EditorCommand.h"
#include "console/CommandPage.h"
#include "console/UtilGrid.h"
#include "console/UtilVariable.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/console/ConsoleFixture.h"
#include "tests/support/PrintQt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Box texts and saved files break their lines with CRLF, while QPlainTextEdit::toPlainText() joins
// its lines with a plain line feed. Expected values therefore need CrLf for boxes and bytes, but
// not for panes and memos.
const QString CrLf = QStringLiteral("\r\n");

// A file that cannot be opened reads as empty, the same as a file without content. Comparing with
// non-empty bytes catches both; comparing with an empty array would not tell them apart.
QByteArray ReadFile(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper, so after a failed open the
// calling test still runs on. The file is opened without QIODevice::Text, so "\r\n" and byte-order
// marks reach the disk unchanged. It is closed when `file` goes out of scope.
void WriteFile(const QString &iPath, const QByteArray &iBytes)
{
    QFile file(iPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(iBytes);
}

// Answers a file dialog with a path.
TModalResponder ChooseFile(const QString &iPath)
{
    // The path is captured by value because the responder is called later, when the argument of
    // ChooseFile may be gone.
    return [iPath](QDialog *iDialog) {
        auto *dialog = qobject_cast<QFileDialog *>(iDialog);
        // A message box that turns up in place of the file dialog is rejected here, so it cannot
        // pass for a chosen file.
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->selectFile(iPath);
        return int(QDialog::Accepted);
    };
}

// The texts come in the order the boxes appeared. An empty list means that no box was shown while
// the guard was in place.
QStringList Texts(const TModalResponderGuard &iGuard)
{
    QStringList texts;
    for (const TModalRecord &record : iGuard.Shown())
        texts.append(record.Text);
    return texts;
}

// Each test gets its own console, server log and page control with one untitled page. The signals
// meant for the host window are collected in lists, so a test can check what would have entered or
// left the recent files and commands.
class CommandPageTest : public TConsoleServerTest
{
protected:
    void SetUp() override
    {
        // StartConsole can fail with an ASSERT of its own, which would not stop SetUp by itself.
        // The wrapper ends SetUp there, with FPages still null; TearDown copes with that, because
        // resetting an empty unique_ptr does nothing.
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        FPages = std::make_unique<TCommandPageControl>();
        // The signals are connected before NewFile, so nothing that the first page causes can be
        // missed.
        QObject::connect(FPages.get(),
                         &TCommandPageControl::AddRecentFile,
                         [this](const QString &iName) { FRecentFiles.append(iName); });
        QObject::connect(FPages.get(),
                         &TCommandPageControl::DeleteRecentFile,
                         [this](const QString &iName) { FDeleted.append(iName); });
        QObject::connect(FPages.get(),
                         &TCommandPageControl::AddRecentCommand,
                         [this](const QString &iText) { FRecentCommands.append(iText); });
        FPages->resize(800, 600);
        // This page is "New 1", and the numbers expected in later tests count on it. The pointer
        // is not cleared when a test closes the page.
        FPage = FPages->NewFile();
    }

    void TearDown() override
    {
        // The reverse of SetUp: the pages were made after the console had started, so they go
        // before it stops.
        FPages.reset();
        StopConsole();
    }

    // Runs the script on the page; every box is answered with OK and recorded.
    QStringList Run(const QString &iScript, bool iIgnoreErrors = false)
    {
        // SetText counts as an edit: the page is marked as modified afterwards. The script also
        // stays in the editor after the run, so tests that look at inserted text must empty the
        // memo first.
        FPage->Memo()->SetText(iScript);
        // Set on each call, so that a run with errors ignored does not carry over into the next
        // run on the same page.
        FPage->SetIgnoreErrors(iIgnoreErrors);
        // The guard must be in place before Run, because a modal box would otherwise wait for an
        // answer and Run would not return.
        TModalResponderGuard guard(ModalDone(QMessageBox::Ok));
        FPage->Run();
        return Texts(guard);
    }

    // Splitting an empty text still gives one empty string, so first() on the result is valid for
    // an empty pane too.
    QStringList Pane(QPlainTextEdit *iPane) const { return iPane->toPlainText().split(u'\n'); }
    // Counts since the last Server->ClearLog(), or since the start of the test when the log was
    // not cleared.
    int Requests(const QString &iCommand) const { return int(Server->RequestLog(iCommand).size()); }
    QString Path(const QString &iName) const { return FDir.filePath(iName); }

    TTestSandbox FSandbox;
    QTemporaryDir FDir;
    std::unique_ptr<TCommandPageControl> FPages;
    TCommandPage *FPage = nullptr;
    QStringList FRecentFiles;
    QStringList FDeleted;
    QStringList FRecentCommands;
};

// The stand-in refuses with two output lines.
const QString UnknownLine = QStringLiteral("Error: Unknown command \"SHOW UNICORNS\".");
// UnknownLine has to stand above: constants of one source file are initialised in the order they
// are written. The box shows both lines joined by CRLF, whereas a pane is compared line by line
// and therefore with UnknownLine alone.
const QString UnknownText = UnknownLine + QStringLiteral("\r\nCommand: SHOW UNICORNS");

// The separators take rows 2 and 4, so the commands start in rows 1, 3 and 5. The second one is
// refused, which leaves one command on either side of the failure.
const QString ThreeCommands = QStringLiteral("SHOW TABLES\n"
                                             "---\n"
                                             "SHOW UNICORNS\n"
                                             "---\n"
                                             "SHOW DIMENSIONS\n");

TEST_F(CommandPageTest, StopsAtTheFirstFailureWithItsHeaderInTheSummary)
{
    const QStringList boxes = Run(ThreeCommands);

    ASSERT_EQ(boxes.size(), 1);
    // The counts cover only what was run: one success and one failure, with no mention of the
    // third command. The header and the server's output follow because the run ended at this
    // command.
    EXPECT_EQ(boxes.first(),
              QStringLiteral("OK: 1") + CrLf + QStringLiteral("Errors: 1") + CrLf
                  + QStringLiteral("--- Command 2 (Row 3) ---") + CrLf + UnknownText);
    // The server's log shows that the third command was not even sent, which the panes alone could
    // not prove.
    EXPECT_EQ(Requests(QStringLiteral("SHOW DIMENSIONS")), 0);

    const QStringList output = Pane(FPage->OutputMemo());
    EXPECT_EQ(output.first(), QStringLiteral("--- Command 1 (Row 1) ---"));
    EXPECT_EQ(output.value(1), QStringLiteral("OK"));
    // The position is looked up because it depends on how many lines the first command printed.
    // The check against 1 also covers a missing header, for which indexOf gives -1.
    const qsizetype second = output.indexOf(QStringLiteral("--- Command 2 (Row 3) ---"));
    ASSERT_GT(second, 1);
    EXPECT_EQ(output.value(second + 1), UnknownLine);
    EXPECT_FALSE(output.contains(QStringLiteral("--- Command 3 (Row 5) ---")));
    const QStringList statistic = Pane(FPage->StatisticMemo());
    // The statistic pane carries the same headers as the output pane, the failed command included.
    EXPECT_EQ(statistic.first(), QStringLiteral("--- Command 1 (Row 1) ---"));
    EXPECT_TRUE(statistic.contains(QStringLiteral("--- Command 2 (Row 3) ---")));

    // The grids show the failed command's empty result.
    EXPECT_EQ(FPage->RecordsGrid()->RowCount(), 1);
    // The grid keeps one row without records, and the buttons count the rows below the first: 1 -
    // 1 = 0.
    EXPECT_EQ(FPage->RecordsCountButton()->text(), QStringLiteral("Records: 0"));
    EXPECT_EQ(FPage->ColumnsCountButton()->text(), QStringLiteral("Columns: 0"));
    // The script is remembered once and as a whole, not command by command, and also when it
    // fails.
    EXPECT_EQ(FRecentCommands, QStringList { ThreeCommands });
}

TEST_F(CommandPageTest, IgnoreErrorsRunsEverythingAndShowsTheLastResult)
{
    const QStringList boxes = Run(ThreeCommands, true);

    // With errors ignored the box holds the counts alone; header and output of the failed command
    // are found only in the panes.
    EXPECT_EQ(boxes, QStringList { QStringLiteral("OK: 2") + CrLf + QStringLiteral("Errors: 1") });
    EXPECT_EQ(Requests(QStringLiteral("SHOW DIMENSIONS")), 1);
    EXPECT_TRUE(Pane(FPage->OutputMemo()).contains(QStringLiteral("--- Command 3 (Row 5) ---")));

    const TStringGrid *records = FPage->RecordsGrid();
    // Cells takes the column first and then the row. Row 0 holds the field names, so the first
    // record is in row 1.
    EXPECT_EQ(records->Cells(0, 0), QStringLiteral("Dimension"));
    EXPECT_EQ(records->FixedRows(), 1);
    EXPECT_EQ(records->Cells(0, 1), QStringLiteral("Region"));
    EXPECT_EQ(FPage->RecordsCountButton()->text(),
              QStringLiteral("Records: %1").arg(records->RowCount() - 1));
    const TStringGrid *columns = FPage->ColumnsGrid();
    // The columns grid turns the result on its side: each field is a row, with its name in column
    // 0 and its type in column 1. Cells(1, 2) is thus the type of the second field.
    EXPECT_EQ(columns->Cells(0, 1), QStringLiteral("Dimension"));
    EXPECT_EQ(columns->Cells(1, 1), QStringLiteral("String"));
    EXPECT_EQ(columns->Cells(1, 2), QStringLiteral("Boolean"));
    EXPECT_EQ(FPage->ColumnsCountButton()->text(),
              QStringLiteral("Columns: %1").arg(columns->RowCount() - 1));
}

TEST_F(CommandPageTest, SingleCommandsShowNoHeaders)
{
    // A single command that succeeds gives no box at all; the count summary belongs to scripts
    // with several commands.
    EXPECT_EQ(Run(QStringLiteral("SHOW TABLES")), QStringList());
    EXPECT_EQ(Pane(FPage->OutputMemo()).first(), QStringLiteral("OK"));
    EXPECT_EQ(FPage->RecordsGrid()->Cells(0, 1), QStringLiteral("Sales"));

    // A single failure shows its trimmed output in an error box, also with Ignore Errors.
    for (const bool ignore : { false, true }) {
        // The final line break does not start a second command, so neither a count nor a header
        // appears. The expected text has no line break at its end.
        const QStringList boxes = Run(QStringLiteral("SHOW UNICORNS\n"), ignore);
        EXPECT_EQ(boxes, QStringList { UnknownText });
        EXPECT_EQ(Pane(FPage->OutputMemo()).first(), UnknownLine);
    }
}

TEST_F(CommandPageTest, RowsCountFromTheTextAfterTheMarkers)
{
    // Blank lines belong to no command; a lower-case <nl> is a line break before the cut.
    Run(QStringLiteral("\n\nSHOW TABLES\n--\nSHOW DIMENSIONS<nl>\n-----\n\nSHOW TABLES"));
    // With <nl> turned into a line break the rows are: 1 and 2 blank, 3 the first command, 4 a
    // separator, 5 the second command, 6 blank, 7 a separator, 8 blank, 9 the third command.
    // Without that break the last command would start in row 8. Separators of two and of five
    // dashes both count.
    const QStringList output = Pane(FPage->OutputMemo());
    EXPECT_TRUE(output.contains(QStringLiteral("--- Command 1 (Row 3) ---")));
    EXPECT_TRUE(output.contains(QStringLiteral("--- Command 2 (Row 5) ---")));
    EXPECT_TRUE(output.contains(QStringLiteral("--- Command 3 (Row 9) ---")));
}

TEST_F(CommandPageTest, NothingToRun)
{
    // This run fills the output pane, so that "unchanged" below can be told from "emptied".
    Run(QStringLiteral("SHOW TABLES"));
    const QString before = FPage->OutputMemo()->toPlainText();
    Server->ClearLog();

    // Separator lines only: nothing is sent, shown or changed.
    EXPECT_EQ(Run(QStringLiteral("----\n--\n")), QStringList());
    EXPECT_EQ(FPage->OutputMemo()->toPlainText(), before);
    EXPECT_EQ(Server->RequestLog().size(), 0);

    // Blank text without a separator is another case than separators alone: here the user is told.
    EXPECT_EQ(Run(QStringLiteral("  \n\t\n")), QStringList { QStringLiteral("Empty command.") });

    // Without a session the page does nothing (the menu reports it).
    Disconnect();
    // Cleared after Disconnect, so that whatever was logged up to then cannot be mistaken for a
    // request of the run.
    Server->ClearLog();
    EXPECT_EQ(Run(QStringLiteral("SHOW TABLES")), QStringList());
    EXPECT_EQ(Server->RequestLog().size(), 0);
}

TEST_F(CommandPageTest, AnUnreachableServerGivesOneBoxWithTheReason)
{
    // Only the port changes and the session is kept. The page therefore does try to send, unlike
    // in the case without a session.
    ConsoleConnection->SetPort(1); // nothing listens there
    const QStringList boxes = Run(QStringLiteral("SHOW TABLES"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Unable to connect to server.")))
        << boxes.first().toStdString();

    // With two commands the same reason comes inside the summary, below the header of the first
    // command. Errors are not ignored here, so the run ends with that one.
    const QStringList summary = Run(QStringLiteral("SHOW TABLES\n--\nSHOW DIMENSIONS"));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_TRUE(summary.first().contains(QStringLiteral("--- Command 1 (Row 1) ---") + CrLf
                                         + QStringLiteral("Unable to connect to server.")))
        << summary.first().toStdString();
}

TEST_F(CommandPageTest, DecimalPlacesRefillFromTheLastResultWithoutSending)
{
    // The script is one command over three lines, without separators. Column 3 is asserted to be
    // Amount first, since the checks below rest on it.
    Run(QStringLiteral("SHOW RECORDS\nTABLE=[Sales]\nMAXRECORDS=3"));
    const TStringGrid *grid = FPage->RecordsGrid();
    ASSERT_EQ(grid->Cells(3, 0), QStringLiteral("Amount"));
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("100.00"));
    Server->ClearLog();

    // One value is shown in three ways: 100.00 after the run, then 100, then 100.0000. Going from
    // no decimals to four works only from the number itself, not from the text shown before.
    FPage->SetRecordsDecimalPlaces(0);
    FPage->ReloadRecords();
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("100"));
    FPage->SetRecordsDecimalPlaces(4);
    FPage->ReloadRecords();
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("100.0000"));
    // The log was cleared after the run, so an empty log proves that both refills used the kept
    // result.
    EXPECT_EQ(Server->RequestLog().size(), 0);
}

TEST_F(CommandPageTest, DoubleClickPutsTheCellIntoTheEditor)
{
    Run(QStringLiteral("SHOW TABLES"));
    TStringGrid *grid = FPage->RecordsGrid();
    // Column 0, row 2 is the second record, because row 0 is the header.
    grid->SetCurrentCell(0, 2);
    FPage->Memo()->LoadText(QString());
    // The plain drop inserts the current cell as it is, and the drop with Ctrl puts it in
    // brackets. The second lands behind the first: "Calls" and then "[Calls]".
    FPage->Memo()->DropRecords(-1, -1, Qt::NoModifier);
    FPage->Memo()->DropRecords(-1, -1, Qt::ControlModifier);
    EXPECT_EQ(FPage->Memo()->toPlainText(), QStringLiteral("Calls[Calls]"));
    EXPECT_TRUE(FPage->Modified());

    // Through the mouse: a double-click on a cell below the header row.
    FPages->show();
    // visualRect is only useful for a grid that is laid out, so its tab is brought to the front
    // once the window is shown.
    FPage->ResultPageControl()->setCurrentWidget(grid->parentWidget());
    FPage->Memo()->LoadText(QString());
    // Model rows do not count the fixed header, so index (0, 0) is the cell that the grid calls
    // column 0, row 1.
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    // The press has to come first: QAbstractItemView treats a double-click on a cell that was not
    // pressed before as a mere press. Both events go to the viewport, which is where an item view
    // receives its mouse input.
    QMouseEvent press(QEvent::MouseButtonPress,
                      cell.center(),
                      grid->viewport()->mapToGlobal(cell.center()),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent click(QEvent::MouseButtonDblClick,
                      cell.center(),
                      grid->viewport()->mapToGlobal(cell.center()),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &click);
    // Before the click the second record was current. "Sales" instead of "Calls" shows that the
    // click itself chose the cell.
    EXPECT_EQ(FPage->Memo()->toPlainText(), QStringLiteral("Sales"));

    // The columns grid drops its cells the same way.
    FPage->ColumnsGrid()->SetCurrentCell(0, 1);
    FPage->Memo()->LoadText(QString());
    FPage->Memo()->DropColumns(-1, -1, Qt::NoModifier);
    EXPECT_EQ(FPage->Memo()->toPlainText(), QStringLiteral("Table"));
}

TEST_F(CommandPageTest, ExportNeedsARecordsResult)
{
    {
        // Nothing has been run yet, so each export ends with its own box and no file dialog. The
        // inner block removes this guard before the next one is set.
        TModalResponderGuard guard(ModalDone(QMessageBox::Ok));
        FPage->ExportRecords();
        FPage->ExportColumns();
        EXPECT_EQ(Texts(guard), QStringList({ "No records.", "No records." }));
    }
    Run(QStringLiteral("SHOW TABLES"));
    const QString path = Path(QStringLiteral("columns.txt"));
    {
        TModalResponderGuard guard(ChooseFile(path));
        FPage->ExportColumns();
    }
    // The dashes are as long as the heading above them, four for both Name and Type. The single
    // field of SHOW TABLES gives the one row below.
    EXPECT_EQ(ReadFile(path),
              QByteArray("\xEF\xBB\xBFName\tType\r\n----\t----\r\nTable\tString\r\n"));
}

// Files

TEST_F(CommandPageTest, NewPagesTakeTheSmallestFreeNumber)
{
    // SetUp has already made "New 1", so this is the second page and the next one the third.
    TCommandPage *second = FPages->NewFile();
    FPages->NewFile();
    EXPECT_EQ(second->Caption(), QStringLiteral("New 2"));
    // CloseFile closes the active page, hence the switch to the second page first.
    FPages->SetActivePage(second);
    ASSERT_TRUE(FPages->CloseFile());
    // With 1 and 3 still open, 2 is the smallest free number; counting on would have given 4.
    EXPECT_EQ(FPages->NewFile()->Caption(), QStringLiteral("New 2"));

    // A file named like an untitled page does not take its number.
    WriteFile(Path(QStringLiteral("New 4")), "x");
    TCommandPage *file = FPages->OpenFile(Path(QStringLiteral("New 4")));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Caption(), QStringLiteral("New 4"));
    // Untitled pages hold 1 to 3, so 4 is free although a file page shows the same caption.
    // Captions are therefore not unique and cannot serve to identify a page.
    EXPECT_EQ(FPages->NewFile()->Caption(), QStringLiteral("New 4"));
}

TEST_F(CommandPageTest, OpeningAnOpenFileActivatesItsPage)
{
    const QString path = Path(QStringLiteral("script.txt"));
    WriteFile(path, "SHOW TABLES\r\n");
    TCommandPage *page = FPages->OpenFile(path);
    ASSERT_TRUE(page);
    FPages->NewFile();
    const int count = FPages->PageCount();
    // The names are matched without regard to case and to spaces at the end, and each spelling
    // must lead to the same page.
    for (const QString &other : { path.toUpper(), path + QStringLiteral("  "), path }) {
        // Another page is made active each time, or the check of ActivePage would pass without any
        // switch.
        FPages->SetActivePage(FPage);
        EXPECT_EQ(FPages->OpenFile(other), page);
        EXPECT_EQ(FPages->ActivePage(), page);
        EXPECT_EQ(FPages->PageCount(), count);
    }
    // Only the first opening is reported as a recent file; activating the page again adds nothing.
    EXPECT_EQ(FRecentFiles, QStringList { path });
}

TEST_F(CommandPageTest, MissingAndUnreadableFilesMakeNoPage)
{
    const int count = FPages->PageCount();
    const QString missing = Path(QStringLiteral("missing.txt"));
    {
        TModalResponderGuard guard(ModalDone(QMessageBox::Ok));
        EXPECT_FALSE(FPages->OpenFile(missing));
        EXPECT_EQ(Texts(guard),
                  QStringList { QStringLiteral("File \"%1\" not found.").arg(missing) });
    }
    // The name is handed out for removal from the recent files, so that a vanished file is not
    // offered again.
    EXPECT_EQ(FDeleted, QStringList { missing });

    // A folder exists but cannot be read as a file: no page may stay bound to it, or a later
    // save would put an empty text in its place.
    const QString folder = Path(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    {
        TModalResponderGuard guard(ModalDone(QMessageBox::Ok));
        EXPECT_FALSE(FPages->OpenFile(folder));
        EXPECT_EQ(guard.Shown().size(), 1);
    }
    EXPECT_EQ(FPages->PageCount(), count);
    // Neither of the two failed attempts may enter the recent files.
    EXPECT_TRUE(FRecentFiles.isEmpty());
}

TEST_F(CommandPageTest, FilesOpenInTheirEncodingAndSaveBackAsUtf8)
{
    // The euro sign is the telling character: it exists in windows-1252 but not in Latin-1, and
    // takes three bytes in UTF-8.
    const QString text = QStringLiteral("SHOW ITEMS\nDIMENSION=[Größe Ä€]");
    // The memo holds line feeds and no final break; the file has CRLF throughout and one more at
    // its end. Opening and saving must convert between the two forms.
    const QString crlf = QString(text).replace(u'\n', CrLf) + CrLf;
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // Each character here fits into one UTF-16 unit. The euro sign, U+20AC, becomes AC 20 in
    // little-endian and 20 AC in big-endian order.
    for (const QChar c : crlf) {
        const char16_t u = c.unicode();
        utf16le.append(char(u & 0xFF)).append(char(u >> 8));
        utf16be.append(char(u >> 8)).append(char(u & 0xFF));
    }
    // The text is cut before the euro sign, because toLatin1 cannot express it; its byte is added
    // by hand.
    QByteArray latin1 = QStringLiteral("SHOW ITEMS\r\nDIMENSION=[Größe Ä").toLatin1();
    latin1.append('\x80').append("]\r\n"); // the euro sign of windows-1252
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
    };
    // "utf8" and "ansi" carry no byte-order mark, so nothing but their content can tell them
    // apart.
    const TCase cases[] = {
        { "utf16le", utf16le },    { "utf16be", utf16be },
        { "utf8", crlf.toUtf8() }, { "utf8bom", QByteArray("\xEF\xBB\xBF") + crlf.toUtf8() },
        { "ansi", latin1 },        { "lf", QString(text + u'\n').toUtf8() },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        const QString path = Path(QString::fromLatin1(row.Name) + QStringLiteral(".txt"));
        WriteFile(path, row.Bytes);
        TCommandPage *page = FPages->OpenFile(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->Memo()->toPlainText(), text);
        EXPECT_FALSE(page->Modified());
        // The text is left as loaded and only marked as modified, so the bytes below show what
        // saving alone does to it.
        page->AddModified();
        ASSERT_TRUE(page->Save());
        EXPECT_FALSE(page->Modified());
        EXPECT_EQ(ReadFile(path), QByteArray("\xEF\xBB\xBF") + crlf.toUtf8());
        // Without closing the page first, OpenFile would just activate it and the saved file would
        // not be read back.
        FPages->SetActivePage(page);
        ASSERT_TRUE(FPages->CloseFile());
        TCommandPage *again = FPages->OpenFile(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->Memo()->toPlainText(), text);
    }
}

TEST_F(CommandPageTest, SaveOfAnUntitledPageIsSaveAs)
{
    FPage->Memo()->SetText(QStringLiteral("SHOW TABLES"));
    EXPECT_EQ(FPage->Caption(), QStringLiteral("New 1*"));
    const QString path = Path(QStringLiteral("saved.txt"));
    {
        TModalResponderGuard guard(ChooseFile(path));
        EXPECT_TRUE(FPage->Save());
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().FormName, QStringLiteral("SaveDialog"));
    }
    EXPECT_EQ(FPage->FileName(), path);
    EXPECT_EQ(FPage->Caption(), QStringLiteral("saved.txt"));
    // Saving ends the last line with CRLF although the memo has no final line break.
    EXPECT_EQ(ReadFile(path), QByteArray("\xEF\xBB\xBFSHOW TABLES\r\n"));
    EXPECT_EQ(FRecentFiles, QStringList { path });

    // Cancelled: still true, nothing written.
    TCommandPage *other = FPages->NewFile();
    other->Memo()->SetText(QStringLiteral("x"));
    TModalResponderGuard guard(ModalDone(QDialog::Rejected));
    // The result is true both for a saved file and for a cancelled dialog, so a caller cannot take
    // it as proof of writing. FileName and Modified tell the difference.
    EXPECT_TRUE(other->Save());
    EXPECT_TRUE(other->FileName().isEmpty());
    EXPECT_TRUE(other->Modified());
}

TEST_F(CommandPageTest, SaveAllGoesFromTheLastPageAndStopsAtAFailure)
{
    // The first file gets a folder of its own: removing the folder later makes exactly this file
    // impossible to write.
    const QString gone = Path(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(gone));
    WriteFile(gone + QStringLiteral("/a.txt"), "a\r\n");
    WriteFile(Path(QStringLiteral("b.txt")), "b\r\n");
    WriteFile(Path(QStringLiteral("c.txt")), "c\r\n");
    TCommandPage *a = FPages->OpenFile(gone + QStringLiteral("/a.txt"));
    TCommandPage *b = FPages->OpenFile(Path(QStringLiteral("b.txt")));
    // The pages now stand as New 1, a, b, untitled, c. Going from the end, c is saved, the
    // untitled page is passed over, b is saved and a fails, so a comes last.
    FPages->NewFile()->Memo()->SetText(QStringLiteral("untitled"));
    TCommandPage *c = FPages->OpenFile(Path(QStringLiteral("c.txt")));
    ASSERT_TRUE(a && b && c);
    for (TCommandPage *page : { a, b, c })
        page->Memo()->SetText(page->Memo()->toPlainText() + QStringLiteral("2"));
    // a can no longer be written.
    ASSERT_TRUE(QDir(gone).removeRecursively());

    TModalResponderGuard guard(ModalDone(QMessageBox::Ok));
    EXPECT_FALSE(FPages->SaveAllFiles());
    EXPECT_EQ(guard.Shown().size(), 1); // a's error; no save dialog for the untitled page
    EXPECT_EQ(ReadFile(Path(QStringLiteral("c.txt"))),
              QByteArray("\xEF\xBB\xBF"
                         "c2\r\n"));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("b.txt"))),
              QByteArray("\xEF\xBB\xBF"
                         "b2\r\n"));
    EXPECT_TRUE(a->Modified());
    EXPECT_FALSE(c->Modified());

    // The walk stops at the failure: pages before it stay unsaved.
    WriteFile(Path(QStringLiteral("d.txt")), "d\r\n");
    // The page whose folder is gone is closed without saving, so that it cannot cause the next
    // failure.
    FPages->SetActivePage(a);
    TModalResponderGuard no(ModalClick(QStringLiteral("ButtonNo")));
    ASSERT_TRUE(FPages->CloseFile());
    TCommandPage *d = FPages->OpenFile(Path(QStringLiteral("d.txt")));
    d->Memo()->SetText(QStringLiteral("d2"));
    ASSERT_TRUE(QDir().mkdir(gone));
    WriteFile(gone + QStringLiteral("/e.txt"), "e\r\n");
    // Opened last, e is the first page of the next walk. Its failure ends the walk before d is
    // reached.
    TCommandPage *e = FPages->OpenFile(gone + QStringLiteral("/e.txt"));
    e->Memo()->SetText(QStringLiteral("e2"));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    TModalResponderGuard ok(ModalDone(QMessageBox::Ok));
    EXPECT_FALSE(FPages->SaveAllFiles());
    // The old bytes, still without a byte-order mark, show that d was not written at all.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("d.txt"))), QByteArray("d\r\n"));
    EXPECT_TRUE(d->Modified());
}

TEST_F(CommandPageTest, ClosingAsksOnlyForModifiedFiles)
{
    const QString path = Path(QStringLiteral("close.txt"));
    WriteFile(path, "old\r\n");
    TCommandPage *page = FPages->OpenFile(path);
    ASSERT_TRUE(page);
    page->Memo()->SetText(QStringLiteral("new"));
    EXPECT_EQ(page->Caption(), QStringLiteral("close.txt*"));
    {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonCancel")));
        // False means that the page is still there. Cancel therefore has to stop anything that
        // depends on the page being closed.
        EXPECT_FALSE(FPages->CloseFile());
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().Caption, QStringLiteral("Console"));
        // The question names the full path, while the caption of the page shows only the file
        // name.
        EXPECT_EQ(guard.Shown().first().Text, QStringLiteral("Save File \"%1\"?").arg(path));
    }
    EXPECT_EQ(FPages->ActivePage(), page);
    {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonNo")));
        EXPECT_TRUE(FPages->CloseFile());
    }
    // Even a save of the same text would have added a byte-order mark, so these bytes prove that
    // No writes nothing.
    EXPECT_EQ(ReadFile(path), QByteArray("old\r\n"));

    // The old pointer belongs to the closed page and must not be used again; opening the file
    // gives a new one.
    page = FPages->OpenFile(path);
    page->Memo()->SetText(QStringLiteral("new"));
    {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonYes")));
        EXPECT_TRUE(FPages->CloseFile());
    }
    EXPECT_EQ(ReadFile(path), QByteArray("\xEF\xBB\xBFnew\r\n"));

    // An untitled page goes without a question, whatever it holds.
    FPages->SetActivePage(FPage);
    FPage->Memo()->SetText(QStringLiteral("typed"));
    {
        // The guard is here to record a question if one came; the list must stay empty.
        TModalResponderGuard guard(ModalDone(QMessageBox::Ok));
        EXPECT_TRUE(FPages->CloseFile());
        EXPECT_TRUE(guard.Shown().isEmpty());
    }
    EXPECT_EQ(FPages->PageCount(), 0);
    // With no page left, closing one file reports false, but closing all reports true, since
    // nothing is left open.
    EXPECT_FALSE(FPages->CloseFile());
    EXPECT_TRUE(FPages->CloseAllFiles());
}

} // namespace
