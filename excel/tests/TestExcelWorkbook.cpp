// Server workbooks opened from the working folder, and the file marker in a workbook's comments.

#include "excel/ExcelWorkbook.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "excel/UtilCell.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostModel.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TLines = QStringList;

// A file that is missing or can't be opened reads as an empty array, the same as a file of no
// bytes. The failure table relies on this: an empty Local there stands for "no local copy".
QByteArray ReadFile(const QString &iFile)
{
    QFile file(iFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The comments as the marker routines read and write them, in a headless host's workbook.
class WorkbookMarker : public ::testing::Test
{
protected:
    // App has to stay declared before Book. Members are initialised in the order of declaration
    // and Book's initializer calls App; they are destroyed in reverse, so the workbook's pointer
    // goes before the host's.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
};

} // namespace

// Each row is read, then written, then read again. With several marker lines the last one counts
// for reading (B/Two.xlsx, not A/One.xlsx), while writing drops all of them and appends a single
// new line ending in CR LF.
TEST_F(WorkbookMarker, ReadsTheLowestMarkerLineAndReplacesEveryOneByOneAtTheEnd)
{
    const struct
    {
        const char *Comments;
        bool Found;
        // What the out parameter holds after the first read; "" where no marker was found.
        const char *Path;
        // After SetWorkbookFileMarker(Book, "New/Plan.xlsx").
        const char *Written;
    } cases[] = {
        { "", false, "", "<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        { "<<MorvexAddinFile=A/One.xlsx>>\r\nmine\r\n<<MorvexAddinFile=B/Two.xlsx>>",
          true,
          "B/Two.xlsx",
          "mine\r\n<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        { "<<morvexaddinFILE=a/b.xlsx>>",
          true,
          "a/b.xlsx",
          "<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        // Kept as given, untrimmed; an empty path is still a marker.
        { "<<MorvexAddinFile= a b >>\n", true, " a b ", "<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        { "<<MorvexAddinFile=>>", true, "", "<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        // Not marker lines: text before it, text after the ">>", a ">>" inside the path.
        { "See <<MorvexAddinFile=a.xlsx>>",
          false,
          "",
          "See <<MorvexAddinFile=a.xlsx>>\r\n<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        { "<<MorvexAddinFile=a.xlsx>> ",
          false,
          "",
          "<<MorvexAddinFile=a.xlsx>> \r\n<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        { "<<MorvexAddinFile=a>>b.xlsx>>",
          false,
          "",
          "<<MorvexAddinFile=a>>b.xlsx>>\r\n<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        { " <<MorvexAddinFile=a.xlsx>>",
          false,
          "",
          " <<MorvexAddinFile=a.xlsx>>\r\n<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
        // The user's lines in their order, whatever their line ends; blank lines stay.
        { "one\rtwo\n<<MorvexAddinFile=x.xlsx>>\r\n\r\nthree",
          true,
          "x.xlsx",
          "one\r\ntwo\r\n\r\nthree\r\n<<MorvexAddinFile=New/Plan.xlsx>>\r\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Comments);
        // Replaces the whole text, so one workbook can serve all rows without anything left over
        // from the row before.
        Book->SetComments(QString::fromUtf8(c.Comments));
        // A value no row expects: it shows that the reader sets the path even when it returns
        // false, rather than leaving the caller's old text in it.
        QString path = QStringLiteral("stale");
        EXPECT_EQ(GetWorkbookFileMarker(Book.Get(), path), c.Found);
        EXPECT_EQ(path, QString::fromUtf8(c.Path));

        // In the last row CR, LF and CR LF each end one line, giving "one", "two", the marker, a
        // blank line and "three". The marker drops out, the other four are joined again with CR
        // LF, and the new marker follows them.
        SetWorkbookFileMarker(Book.Get(), QStringLiteral("New/Plan.xlsx"));
        EXPECT_EQ(Book->Comments(), QString::fromUtf8(c.Written));
        // True for the rows with Found false as well: the near-markers stay as plain lines, and
        // the line just appended is the one read.
        EXPECT_TRUE(GetWorkbookFileMarker(Book.Get(), path));
        EXPECT_EQ(path, "New/Plan.xlsx");
    }
}

// The writer takes the path as it is, and the old.xlsx line is dropped all the same. Afterwards
// the workbook has no readable marker, not the previous one, because the reader does not accept a
// ">>" within the path.
TEST_F(WorkbookMarker, APathHoldingTheEndMarkIsWrittenButNotReadBack)
{
    Book->SetComments(QStringLiteral("<<MorvexAddinFile=old.xlsx>>"));
    SetWorkbookFileMarker(Book.Get(), QStringLiteral("a>>b.xlsx"));
    EXPECT_EQ(Book->Comments(), "<<MorvexAddinFile=a>>b.xlsx>>\r\n");
    QString path;
    EXPECT_FALSE(GetWorkbookFileMarker(Book.Get(), path));
    EXPECT_EQ(path, "");
}

namespace {

// Logged on to the stand-in, with a headless host as the add-in's application and a working
// folder in the test's sandbox.
class ServerWorkbook : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // A failed ASSERT in the base's SetUp only returns from that function, so it has to be
        // asked for here before logging on.
        if (HasFatalFailure())
            return;
        Logon();
        FSavedApplication = ExcelApplication;
        // The global gets a plain pointer to the fixture's host. App is released with the fixture
        // object, which happens after TearDown has put the old pointer back, so the global does
        // not outlast the host.
        ExcelApplication = App.Get();
        FSavedWorkingFolder = WorkingFolder;
        WorkingFolder = FSandbox.TempDir() + QStringLiteral("/MorvexAddin");
        ASSERT_TRUE(QDir().mkpath(WorkingFolder));
    }

    void TearDown() override
    {
        WorkingFolder = FSavedWorkingFolder;
        ExcelApplication = FSavedApplication;
        TLogonServerTest::TearDown();
    }

    // A workbook the host saved as iFile, its cell A1 holding iText.
    static void SaveWorkbook(const QString &iFile, const QString &iText)
    {
        // SaveCopyAs needs the target's folder, and paths such as
        // Workspace_SpreadSheet/Q1/Real.xlsx name folders that may not be there yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(iFile).path()));
        // A host of its own, because the tests count the workbooks in App and this one must not be
        // among them.
        TComPtr<THostApplication> host = TComPtr<THostApplication>::Adopt(new THostApplication);
        TComPtr<IWorkbook> book = host->Workbooks()->Add();
        book->Worksheets()->Item(1)->Range(QStringLiteral("A1"))->SetValue(iText);
        // One line of the user's and one marker with another path, so that a test can tell that
        // opening keeps the first and replaces the second.
        book->SetComments(QStringLiteral("Quarterly\r\n<<MorvexAddinFile=Elsewhere.xlsx>>\r\n"));
        book->SaveCopyAs(iFile);
    }

    // The same under the server's files.
    static void PutServerWorkbook(const QString &iPath, const QString &iText)
    {
        // Written straight into the server's folder, without a request, so the requests a test
        // compares come from the opening and not from its preparation.
        SaveWorkbook(QDir(FServer->FilesDir()).filePath(iPath), iText);
    }

    // Sorted names, hidden files included, so a temporary file left behind by a download would
    // show up too. Subfolders are not listed.
    QStringList LocalFiles() const
    {
        return QDir(WorkingFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);

private:
    IApplication *FSavedApplication = nullptr;
    QString FSavedWorkingFolder;
};

// The lines of one expected request: the command first, then its parameter with the path in
// brackets. For "a.xlsx" that is "CHECK FILE", "FILE=[a.xlsx]".
const TLines CheckRequest(const char *iPath)
{
    return { "CHECK FILE", QStringLiteral("FILE=[%1]").arg(QString::fromUtf8(iPath)) };
}

// Lists are compared in order, so BASE64 has to stand between the command and FILE, as it is sent.
const TLines GetRequest(const char *iPath)
{
    return { "GET FILE", "BASE64=True", QStringLiteral("FILE=[%1]").arg(QString::fromUtf8(iPath)) };
}

} // namespace

TEST_F(ServerWorkbook, OpensTheDownloadMarkedAndUnsaved)
{
    PutServerWorkbook("Workspace_SpreadSheet/Q1/Real.xlsx", "first quarter");
    bool opened = false;
    // ShownMessages returns the texts of the messages, so the result of the call itself comes out
    // through the captured variable.
    EXPECT_EQ(
        ShownMessages([&] { opened = OpenServerWorkbook("Workspace_SpreadSheet/Q1/Real.xlsx"); }),
        TLines());
    ASSERT_TRUE(opened);
    // The file is checked before it is fetched, and both requests carry the full server path, not
    // just the name.
    EXPECT_EQ(Requests(),
              QList<TLines>({ CheckRequest("Workspace_SpreadSheet/Q1/Real.xlsx"),
                              GetRequest("Workspace_SpreadSheet/Q1/Real.xlsx") }));
    EXPECT_EQ(StrictReasons(), TLines());

    ASSERT_EQ(App->Workbooks()->Count(), 1);
    const TComPtr<IWorkbook> book = App->Workbooks()->Item(1);
    EXPECT_EQ(book->Name(), "Real.xlsx");
    // The temporary folder may be reached through a symbolic link, so both sides are resolved
    // before they are compared.
    EXPECT_EQ(QFileInfo(book->Path()).canonicalFilePath(),
              QFileInfo(WorkingFolder).canonicalFilePath());
    EXPECT_EQ(book->Worksheets()->Item(1)->Range("A1")->Value().toString(), "first quarter");
    // The user's line stays; the marker brought along from elsewhere gives way.
    EXPECT_EQ(book->Comments(),
              "Quarterly\r\n<<MorvexAddinFile=Workspace_SpreadSheet/Q1/Real.xlsx>>\r\n");
    EXPECT_FALSE(book->Saved());
    // The server's folders are not rebuilt locally: Q1 is dropped, and the file lies directly in
    // the working folder with nothing beside it.
    EXPECT_EQ(LocalFiles(), TLines({ "Real.xlsx" }));
}

// The local name is only the last part of the server path, so both downloads become Same.xlsx and
// the second overwrites the first. The marker is what still tells which server file it was.
TEST_F(ServerWorkbook, TheSameNameFromTwoFoldersLeavesTheLaterDownload)
{
    PutServerWorkbook("Workspace_SpreadSheet/A/Same.xlsx", "from A");
    PutServerWorkbook("Workspace_SpreadSheet/B/Deeper/Same.xlsx", "from B");
    // Answers any dialog at once, so an unexpected question would not block the test but be
    // recorded, and the check of guard.Shown() would fail.
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    ASSERT_TRUE(OpenServerWorkbook("Workspace_SpreadSheet/A/Same.xlsx"));
    // With the first workbook closed, Item(1) below is the second download.
    App->Workbooks()->Item(1)->Close();
    // Backslashes separate folders just as slashes do when the local name is taken, yet the marker
    // keeps the path exactly as it was passed.
    ASSERT_TRUE(OpenServerWorkbook("Workspace_SpreadSheet\\B\\Deeper\\Same.xlsx"));
    EXPECT_TRUE(guard.Shown().isEmpty());

    EXPECT_EQ(LocalFiles(), TLines({ "Same.xlsx" }));
    // The file on disk is the server's, byte for byte. The new marker is in the open workbook's
    // comments only; a file with it written in would differ.
    EXPECT_EQ(ReadFile(WorkingFolder + "/Same.xlsx"),
              ReadFile(FServer->FilesDir() + "/Workspace_SpreadSheet/B/Deeper/Same.xlsx"));
    ASSERT_EQ(App->Workbooks()->Count(), 1);
    const TComPtr<IWorkbook> book = App->Workbooks()->Item(1);
    EXPECT_EQ(book->Worksheets()->Item(1)->Range("A1")->Value().toString(), "from B");
    QString path;
    EXPECT_TRUE(GetWorkbookFileMarker(book.Get(), path));
    EXPECT_EQ(path, "Workspace_SpreadSheet\\B\\Deeper\\Same.xlsx");
}

TEST_F(ServerWorkbook, FailuresShowOneMessageAndOpenNothing)
{
    // A workbook of its own, so that opening it in place of the download would show.
    SaveWorkbook(FSandbox.Path() + "/Stale.xlsx", "an earlier download");
    const QByteArray stale = ReadFile(FSandbox.Path() + "/Stale.xlsx");
    ASSERT_FALSE(stale.isEmpty());
    // Nothing is cleaned up after the host refused the copy of a server file that is no
    // workbook.
    QByteArray opaque;
    // Bytes 0 to 250 over and over, ending at 240 (2499 % 251). They include zeros and line ends,
    // so comparing the local copy with them also shows that the transfer changes nothing.
    for (int i = 0; i < 2500; ++i)
        opaque.append(char(i % 251));
    {
        // The block closes the file, and so writes out its buffer, before the server has to read
        // it.
        QFile file(FServer->FilesDir() + "/Workspace_SpreadSheet/Q1/Opaque.xlsx");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(opaque), opaque.size());
    }
    const struct
    {
        const char *Name;
        QString Path;
        // Runs once the working folder has been emptied and before the log is cleared, so it can
        // lay down files and rules without adding to the expected requests. Null: nothing to
        // prepare.
        std::function<void()> Arrange;
        QList<TLines> Requests;
        // The one message shown, given the local copy's name; null: the server's refusal.
        std::function<QString(const QString &iLocalFile)> Message;
        // What the local copy holds afterwards (empty: there is none).
        QByteArray Local;
    } cases[] = {
        { "CHECK FILE refused",
          "Workspace_SpreadSheet/Q1/Real.xlsx",
          [] {
              ASSERT_TRUE(FServer->AddRule({ { "Command", "CHECK FILE" }, { "Refuse", true } }));
          },
          { CheckRequest("Workspace_SpreadSheet/Q1/Real.xlsx") },
          nullptr,
          {} },
        { "missing file",
          "Workspace_SpreadSheet/Nope.xlsx",
          nullptr,
          { CheckRequest("Workspace_SpreadSheet/Nope.xlsx") },
          [](const QString &) {
              return QStringLiteral("File \"Workspace_SpreadSheet/Nope.xlsx\" not found.");
          },
          {} },
        { "GET FILE refused",
          "Workspace_SpreadSheet/Q1/Real.xlsx",
          [] {
              ASSERT_TRUE(FServer->AddRule({ { "Command", "GET FILE" }, { "Refuse", true } }));
          },
          { CheckRequest("Workspace_SpreadSheet/Q1/Real.xlsx"),
            GetRequest("Workspace_SpreadSheet/Q1/Real.xlsx") },
          nullptr,
          {} },
        // The earlier download of that name is left alone and not opened in its place.
        { "reply without a file",
          "Workspace_SpreadSheet/Q1/Real.xlsx",
          [&] {
              // A well-formed reply with one text column and no file content, so the failure comes
              // from reading the reply and not from a refusal.
              ReplyWith("GET FILE", Reply({ { "Name", "String" } }, { { "Real.xlsx" } }));
              ASSERT_TRUE(
                  QFile::copy(FSandbox.Path() + "/Stale.xlsx", WorkingFolder + "/Real.xlsx"));
          },
          { CheckRequest("Workspace_SpreadSheet/Q1/Real.xlsx"),
            GetRequest("Workspace_SpreadSheet/Q1/Real.xlsx") },
          [](const QString &) { return QStringLiteral("The reply holds no file."); },
          stale },
        // Opaque bytes: the host's own message.
        { "not a workbook",
          "Workspace_SpreadSheet/Q1/Opaque.xlsx",
          nullptr,
          { CheckRequest("Workspace_SpreadSheet/Q1/Opaque.xlsx"),
            GetRequest("Workspace_SpreadSheet/Q1/Opaque.xlsx") },
          [&](const QString &iLocalFile) {
              // A second host opens the same local copy to supply the expected text, so the test
              // does not repeat the host's wording. Had that host opened the file, the text in
              // brackets below would make the comparison fail.
              TComPtr<THostApplication> host
                  = TComPtr<THostApplication>::Adopt(new THostApplication);
              try {
                  host->Workbooks()->Open(iLocalFile);
              } catch (const TExcelError &iError) {
                  return iError.Message();
              }
              return QStringLiteral("(the host opened it)");
          },
          opaque },
        { "path with CR LF",
          "Workspace_SpreadSheet/a.xlsx\r\nDELETE FILE",
          nullptr,
          {},
          [](const QString &) {
              // Requests is empty here: a request is made of lines, so a path with a line break is
              // turned down before even CHECK FILE goes out.
              return QStringLiteral("A value holds a line break; the command was not sent.");
          },
          {} },
        { "path with LF",
          "Workspace_SpreadSheet/a.xlsx\nFILE=[Workspace/Sales]",
          nullptr,
          {},
          [](const QString &) {
              return QStringLiteral("A value holds a line break; the command was not sent.");
          },
          {} },
        // A missing file, so that a download could not reach the top folder even if tried.
        { "no working folder",
          "Workspace_SpreadSheet/Nope.xlsx",
          [] { WorkingFolder.clear(); },
          {},
          [](const QString &) { return QStringLiteral("The working folder is not available."); },
          {} },
    };
    PutServerWorkbook("Workspace_SpreadSheet/Q1/Real.xlsx", "first quarter");
    const QString workingFolder = WorkingFolder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Has to come before the folder is removed. A case may have cleared the global, and an
        // empty path means the current directory to QDir, which would then be deleted.
        WorkingFolder = workingFolder;
        QDir(WorkingFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(WorkingFolder));
        if (c.Arrange)
            c.Arrange();
        ASSERT_TRUE(FServer->ClearLog());

        // Starts as true, so that the false below must come from the call.
        bool opened = true;
        const TLines shown = ShownMessages([&] { opened = OpenServerWorkbook(c.Path); });
        EXPECT_FALSE(opened);
        EXPECT_EQ(Requests(), c.Requests);
        EXPECT_EQ(App->Workbooks()->Count(), 0);
        // Built from the saved folder, because the global is empty after the last case.
        const QString localFile = workingFolder + "/" + QFileInfo(c.Path).fileName();
        EXPECT_EQ(ReadFile(localFile), c.Local);
        // Cleared before the ASSERT below, which leaves the test on failure: the server outlives a
        // single test, and a refusal rule left in it would reach the next one.
        ASSERT_TRUE(FServer->ClearRules());
        ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join(" | "));
        if (c.Message)
            EXPECT_EQ(shown.first(), c.Message(localFile));
        else
            EXPECT_TRUE(shown.first().contains("Injected failure.")) << qPrintable(shown.first());
    }
}

TEST_F(ServerWorkbook, ADownloadCellOpensTheWorkbook)
{
    PutServerWorkbook("Workspace_SpreadSheet/Q1/Real.xlsx", "first quarter");
    const TComPtr<IWorkbook> book = App->Workbooks()->Add();
    const TComPtr<IWorksheet> sheet = book->Worksheets()->Item(1);
    // The text is in B2 but the action is run for B3: the cell directly below is what sets off the
    // download.
    sheet->Range("B2")->SetValue(
        QStringLiteral("<<DownloadWorkbook#Workspace_SpreadSheet/Q1/Real.xlsx>>"));
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    EXPECT_TRUE(RunCellAction(sheet.Get(), sheet->Range("B3").Get()));
    EXPECT_TRUE(guard.Shown().isEmpty());
    ASSERT_EQ(App->Workbooks()->Count(), 2);
    // The workbook with the cell is the first, so the download is added behind it and does not
    // replace it.
    EXPECT_EQ(App->Workbooks()->Item(2)->Name(), "Real.xlsx");
    EXPECT_FALSE(App->Workbooks()->Item(2)->Saved());
}
