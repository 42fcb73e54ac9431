// The cell unit: cell values as command text, markers, cell actions and input comments.

#include "excel/UtilCell.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilNames.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/formula/FormulaEngine.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/PrintQt.h"
#include "workspace/Consolidate.h"
#include "workspace/FieldCollection.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"
#include "workspace/tests/support/ConsolidateServerFixture.h"

#include <QDialog>
#include <QJsonArray>

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One workbook of one sheet in a headless host.
class HostSheet : public ::testing::Test
{
protected:
    // Adopt takes over the reference that new created. The three members are initialised in the
    // order of their declaration and each one uses the one before, so App must stay first and
    // Sheet last.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->Worksheets()->Item(1);

    TComPtr<IRange> Cell(const char *iAddress) { return Sheet->Range(QString::fromUtf8(iAddress)); }
};

} // namespace

using CellValueText = HostSheet;

TEST_F(CellValueText, WritesAPointAndFifteenDigitsWhateverTheLocale)
{
    // German writes a decimal comma, so a conversion that followed the default locale would give
    // "2,5" for 2.5 and fail here.
    const TLocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
    // Fifteen significant digits hide the rounding error of 0.1 + 0.2, which is stored as slightly
    // more than 0.3. Exponents carry no plus sign and no leading zero, as in "1E20" and "1E-6".
    // Texts pass unchanged, so "2,5" keeps its comma, and an error value gives the same empty text
    // as an empty cell.
    const struct
    {
        QVariant Value;
        const char *Expected;
    } cases[] = {
        { 2.0, "2" },
        { 2.5, "2.5" },
        { 0.1 + 0.2, "0.3" },
        { 1.0 / 3.0, "0.333333333333333" },
        { 1e20, "1E20" },
        { 1e-6, "1E-6" },
        { -1234.5, "-1234.5" },
        { true, "True" },
        { false, "False" },
        { VarError(XL_ERR_NA), "" },
        { QStringLiteral("x"), "x" },
        { QStringLiteral("2,5"), "2,5" },
        { QVariant(), "" },
    };
    // Through a cell, as the host stores and gives them back.
    for (const auto &c : cases) {
        // The same cell serves all rows, as each SetValue replaces the value before it.
        const TComPtr<IRange> cell = Cell("B2");
        cell->SetValue(c.Value);
        EXPECT_EQ(CellValueToText(cell->Value()), QString::fromUtf8(c.Expected)) << c.Expected;
    }
    // Whole numbers of both widths as variants hold them.
    EXPECT_EQ(CellValueToText(QVariant(qint64(123456789012345678))), "123456789012345678");
    // Eighteen digits are more than the fifteen that a floating-point value is written with, so
    // whole numbers must take a path of their own. Sent through a double, this one would lose its
    // last digits.
    EXPECT_EQ(CellValueToText(QVariant(qint64(-123456789012345678))), "-123456789012345678");
    EXPECT_EQ(CellValueToText(QVariant(int(-42))), "-42");
    EXPECT_EQ(CellValueToText(QVariant(int(7))), "7");
}

// Marker texts as the cell holds them, against what the parse and the split give.
TEST(CellMarker, ParsesAndSplitsTheTextAsItStands)
{
    // A marker starts with "<<" and its first ">>" is also its end, so "<<Filter#a>>b>>" is none,
    // and neither is a text with blanks outside. The first "#" ends the word and the first "="
    // ends the workspace name, so "a=b=c" splits into "a" and "b=c". An unknown word still makes a
    // marker, with caNone, but "<<Hide>>" does not. Download keeps its argument whole as the path,
    // even with "=" in it.
    const struct
    {
        const char *Text;
        bool Marker;
        TCellAction Action;
        // The argument is trimmed at its ends alone, so "Sales = Region" keeps its inner blanks
        // here. The split then trims both parts again.
        const char *Argument;
        const char *Workspace;
        const char *Object;
        const char *Path;
    } cases[] = {
        { "<<closefile>>", true, caClose, "", "", "", "" },
        { "<<CLOSEWORKBOOK>>", true, caClose, "", "", "", "" },
        { "<<consolidate#Sales=SalesByRegion>>",
          true,
          caConsolidate,
          "Sales=SalesByRegion",
          "Sales",
          "SalesByRegion",
          "" },
        { "<<customizeCONSOLIDATE#Sales=SalesByRegion>>",
          true,
          caCustomizeConsolidate,
          "Sales=SalesByRegion",
          "Sales",
          "SalesByRegion",
          "" },
        { "<<downloadfile#a=b.xlsx>>", true, caDownload, "a=b.xlsx", "", "", "a=b.xlsx" },
        { "<<DownloadWorkbook#Workspace_SpreadSheet/Plan.xlsx>>",
          true,
          caDownload,
          "Workspace_SpreadSheet/Plan.xlsx",
          "",
          "",
          "Workspace_SpreadSheet/Plan.xlsx" },
        { "<<FILTER#Sales=Region>>", true, caFilter, "Sales=Region", "Sales", "Region", "" },
        { "<<filterpane#Sales=Region>>",
          true,
          caFilterPane,
          "Sales=Region",
          "Sales",
          "Region",
          "" },
        { "<<FilterTASKPane#Sales=Region>>",
          true,
          caFilterPane,
          "Sales=Region",
          "Sales",
          "Region",
          "" },
        { "<<qUIT>>", true, caQuit, "", "", "", "" },
        { "<< Filter # Sales = Region >>",
          true,
          caFilter,
          "Sales = Region",
          "Sales",
          "Region",
          "" },
        { "<<Filter # Sales = Region >>", true, caFilter, "Sales = Region", "Sales", "Region", "" },
        { "<<Filter#a=b=c>>", true, caFilter, "a=b=c", "a", "b=c", "" },
        { "<<Filter#a#b>>", true, caFilter, "a#b", "a#b", "", "" },
        { "<<Other#Sales=X>>", true, caNone, "Sales=X", "Sales", "X", "" },
        { "<<Other>>", true, caNone, "", "", "", "" },
        { "<<>>", true, caNone, "", "", "", "" },
        { "<<Hide>>", false, caNone, "", "", "", "" },
        { " <<hide>> ", false, caNone, "", "", "", "" },
        { " <<Quit>>", false, caNone, "", "", "", "" },
        { "<<Quit>> ", false, caNone, "", "", "", "" },
        { "<<Filter#a>>b>>", false, caNone, "", "", "", "" },
        { "<<Quit", false, caNone, "", "", "", "" },
        { "Quit>>", false, caNone, "", "", "", "" },
        { "<<>", false, caNone, "", "", "", "" },
        { "", false, caNone, "", "", "", "" },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        // The outputs start with values that a text without a marker must not leave behind. The
        // parse has to set caNone and an empty argument even when it returns false.
        TCellAction action = caClose;
        QString argument = "stale";
        EXPECT_EQ(ParseCellMarker(text, action, argument), c.Marker) << c.Text;
        EXPECT_EQ(action, c.Action) << c.Text;
        EXPECT_EQ(argument, QString::fromUtf8(c.Argument)) << c.Text;
        // The three parts start stale for the same reason: for a download the names must be
        // emptied, and for the other actions the path.
        QString workspace = "stale";
        QString object = "stale";
        QString path = "stale";
        EXPECT_EQ(SplitCellMarker(text, action, workspace, object, path), c.Marker) << c.Text;
        EXPECT_EQ(action, c.Action) << c.Text;
        EXPECT_EQ(workspace, QString::fromUtf8(c.Workspace)) << c.Text;
        EXPECT_EQ(object, QString::fromUtf8(c.Object)) << c.Text;
        EXPECT_EQ(path, QString::fromUtf8(c.Path)) << c.Text;
    }
    // The word alone is trimmed and read in any case. "Hide" has no action, which agrees with the
    // table above.
    EXPECT_EQ(TextToCellAction(" quit\t"), caQuit);
    EXPECT_EQ(TextToCellAction("Hide"), caNone);
}

using InputCommentText = HostSheet;

// IsInputCell wants the marker exactly at the start; the parse is lenient about case and blank
// lines and keeps everything after a line's first "=".
TEST_F(InputCommentText, RecognisedAndParsed)
{
    // The first line that is not blank must be the marker, otherwise no later line is read, as
    // with "Note" in front. COMMAND lines are collected in their order and joined by "\r\n", while
    // unknown keys are skipped. Keys are trimmed but values are not, so "OLDVALUE= 2 " gives " 2
    // ". A missing or unreadable record gives -1 and a missing or empty colour 0, which keeps
    // record 0 distinct from no record.
    const struct
    {
        const char *Comment;
        // This is the result of IsInputCell, which is stricter than the parse. A marker in lower
        // case or behind a blank fails here although its lines can still be parsed.
        bool Input;
        const char *Command;
        const char *Name;
        const char *Field;
        const char *Caption;
        int Record;
        int Color;
        const char *OldValue;
    } cases[] = {
        { "<<MorvexAddinInput>>\r\nCOMMAND=SET\r\nCOMMAND=TABLE=[Sales]\r\nCONSOLIDATENAME=C\r\n"
          "CONSOLIDATEFIELDNAME=F\r\nCONSOLIDATEFIELDCAPTION=Cap = x\r\nCONSOLIDATERECORD=3\r\n"
          "INPUTCOLOR=255\r\nOLDVALUE=440\r\n",
          true,
          "SET\r\nTABLE=[Sales]",
          "C",
          "F",
          "Cap = x",
          3,
          255,
          "440" },
        { "<<morvexaddininput>>\r\nCOMMAND=X\r\n", false, "X", "", "", "", -1, 0, "" },
        { "\r\n  \r\n <<MORVEXADDININPUT>> \n\n command =FILTER=[a].[b]\rOther=1\r\n"
          "consolidaterecord=x\r\nOLDVALUE= 2 \r\n",
          false,
          "FILTER=[a].[b]",
          "",
          "",
          "",
          -1,
          0,
          " 2 " },
        { "<<MorvexAddinInput>>\r\nCONSOLIDATERECORD=0\r\nINPUTCOLOR=\r\n",
          true,
          "",
          "",
          "",
          "",
          0,
          0,
          "" },
        { "Note\r\n<<MorvexAddinInput>>\r\nCOMMAND=X\r\nCONSOLIDATERECORD=2\r\n",
          false,
          "",
          "",
          "",
          "",
          -1,
          0,
          "" },
        { " <<MorvexAddinInput>>\r\nCOMMAND=X\r\n", false, "X", "", "", "", -1, 0, "" },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.Comment);
        const TComPtr<IRange> cell = Cell("C3");
        // The text goes through a real comment, so that IsInputCell reads it the way it does in a
        // sheet. The parse below gets the text directly.
        SetCellComment(cell.Get(), text);
        EXPECT_EQ(IsInputCell(cell.Get()), c.Input) << c.Comment;
        QString command = "stale", name = "stale", field = "stale", caption = "stale",
                oldValue = "stale";
        // 99 is none of the expected numbers, so a record or colour that the parse leaves
        // untouched is noticed.
        int record = 99;
        int color = 99;
        ParseInputComment(text, command, name, field, caption, record, color, oldValue);
        EXPECT_EQ(command, QString::fromUtf8(c.Command)) << c.Comment;
        EXPECT_EQ(name, QString::fromUtf8(c.Name)) << c.Comment;
        EXPECT_EQ(field, QString::fromUtf8(c.Field)) << c.Comment;
        EXPECT_EQ(caption, QString::fromUtf8(c.Caption)) << c.Comment;
        EXPECT_EQ(record, c.Record) << c.Comment;
        EXPECT_EQ(color, c.Color) << c.Comment;
        EXPECT_EQ(oldValue, QString::fromUtf8(c.OldValue)) << c.Comment;
    }
    ClearCellComment(Cell("C3").Get());
    EXPECT_FALSE(IsInputCell(Cell("C3").Get()));
    QString text = "stale";
    // Without a comment the function returns false and also empties the text, so a caller cannot
    // go on with the text of an earlier cell.
    EXPECT_FALSE(GetCellComment(Cell("C3").Get(), text));
    EXPECT_EQ(text, "");
    // An empty text leaves no comment; clearing a cell without one is harmless.
    SetCellComment(Cell("C3").Get(), "x");
    SetCellComment(Cell("C3").Get(), "");
    EXPECT_FALSE(Cell("C3")->Comment());
    // The comment is already gone at this point, so this call covers clearing a cell that has
    // none.
    ClearCellComment(Cell("C3").Get());
}

// Lines are removed only below a marker, which may differ in case and have blanks around it. The
// key is what stands before the first "=", trimmed and in any case. So " oldvalue =2" goes, while
// "COMMAND=OLDVALUE=3" stays because its key is COMMAND. All kept lines are written with "\r\n",
// also the last one and those of an ordinary note, but an empty text stays empty.
TEST(InputComment, RemovesOnlyOldValueLinesOfAnInputComment)
{
    const struct
    {
        const char *Text;
        const char *Expected;
    } cases[] = {
        { "<<MorvexAddinInput>>\r\nCOMMAND=A\r\nOLDVALUE=1\r\n oldvalue =2\r\nINPUTCOLOR=5",
          "<<MorvexAddinInput>>\r\nCOMMAND=A\r\nINPUTCOLOR=5\r\n" },
        { " <<morvexaddininput>> \nOLDVALUE=1\rCOMMAND=OLDVALUE=3\n",
          " <<morvexaddininput>> \r\nCOMMAND=OLDVALUE=3\r\n" },
        { "Note\r\nOLDVALUE=1", "Note\r\nOLDVALUE=1\r\n" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoveOldValueLines(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected))
            << c.Text;
}

namespace {

// Logged on to the stand-in with an empty list of open workspaces and a headless host whose
// application the add-in's globals name.
class CellServer : public ConsolidateServer
{
protected:
    void SetUp() override
    {
        ConsolidateServer::SetUp();
        if (HasFatalFailure())
            return;
        // The two globals are saved before they are replaced, since cell actions find their
        // workspaces and the application through them and not through parameters.
        FSavedWorkspaces = OpenWorkspaces;
        OpenWorkspaces = &FWorkspaces;
        FSavedApplication = ExcelApplication;
        // The global is a plain pointer, and the reference stays with App. It must therefore be
        // put back before the fixture releases the host.
        ExcelApplication = App.Get();
    }

    void TearDown() override
    {
        // A test may install a hook that refers to its own local variables. These are gone once
        // the test body ends, so the hook must not outlive it.
        OpenServerWorkbookHook = nullptr;
        ExcelApplication = FSavedApplication;
        OpenWorkspaces = FSavedWorkspaces;
        ConsolidateServer::TearDown();
    }

    TComPtr<IRange> Cell(const char *iAddress) { return Sheet->Range(QString::fromUtf8(iAddress)); }

    // The first lines of the requests since the log was cleared.
    static QStringList Commands()
    {
        QStringList commands;
        // Reducing each request to its first line lets a test compare the order of commands
        // without spelling out their parameters.
        for (const QByteArray &body : Bodies())
            commands.append(QString::fromUtf8(body).section(QStringLiteral("\r\n"), 0, 0));
        return commands;
    }

    // The connected consolidation SalesByRegion of the server's workspace Sales.
    TConsolidate *SalesByRegion()
    {
        TWorkspace *workspace = nullptr;
        QString error;
        // EXPECT is used because ASSERT cannot leave a function that returns a value. A failed
        // load is recorded here, and the null pointer returned below is what the caller has to
        // check.
        EXPECT_TRUE(FWorkspaces.Load("Sales", workspace, error)) << qPrintable(error);
        TWorkspaceControl *object = nullptr;
        if (!workspace || !workspace->FindWorkspaceControl("SalesByRegion", object))
            return nullptr;
        // The lookup gives the base type, so the cast decides whether it is a consolidation. The
        // test for null stands before CheckConnect so that an object of another type fails the
        // check without being called. A failed connection is reported but the object is still
        // returned.
        auto *consolidate = dynamic_cast<TConsolidate *>(object);
        EXPECT_TRUE(consolidate && consolidate->CheckConnect(error)) << qPrintable(error);
        return consolidate;
    }

    TWorkspaceList FWorkspaces { 16 };
    TWorkspaceList *FSavedWorkspaces = nullptr;
    IApplication *FSavedApplication = nullptr;
    // The host objects depend on one another in this order: the workbook comes from App and the
    // sheet from the workbook. Being declared last, they are also released before the workspace
    // list.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->Worksheets()->Item(1);
};

// The six COMMAND lines together are the command that a later save sends, with <<Value>> marking
// where the typed value goes. The lines after them describe the field, the record, the colour and
// the value before the edit. Several tests replace parts of this text by exact match, so a changed
// line must be changed there too.
const char *const SalesInputComment = "<<MorvexAddinInput>>\r\n"
                                      "COMMAND=SPREAD RECORDS\r\n"
                                      "COMMAND=TABLE=[Sales]\r\n"
                                      "COMMAND=DISTRIBUTION=[Amount].[<<Value>>]\r\n"
                                      "COMMAND=CREATE=False\r\n"
                                      "COMMAND=NEEDALLDIMENSIONS=False\r\n"
                                      "COMMAND=FILTER=[Region].[DE]\r\n"
                                      "CONSOLIDATENAME=SalesByRegion\r\n"
                                      "CONSOLIDATEFIELDNAME=Amount\r\n"
                                      "CONSOLIDATEFIELDCAPTION=Amount\r\n"
                                      "CONSOLIDATERECORD=0\r\n"
                                      "INPUTCOLOR=255\r\n"
                                      "OLDVALUE=440\r\n";

} // namespace

// One walk over many cells asks the server once for each workspace it lacks.
TEST_F(CellServer, ParseCellActionTriesEachMissingWorkspaceOnce)
{
    // The list collects the names of workspaces that could not be loaded. It is handed to each
    // call of the walk, and that is how a later cell knows not to ask again.
    TNameHashList missing(16);
    int found = 0;
    for (int i = 0; i < 50; ++i) {
        // Even cells name a workspace that does not exist and odd cells one that does, 25 of each.
        // The blanks around "nope" must not make it a different name.
        const QString text = i % 2 ? "<<Consolidate#Sales=SalesByRegion>>"
                                   : "<<Consolidate# nope =SalesByRegion>>";
        TCellAction action = caNone;
        TWorkspace *workspace = nullptr;
        TWorkspaceControl *object = nullptr;
        QString path;
        if (ParseCellAction(text, &missing, action, workspace, object, path)) {
            ++found;
            EXPECT_EQ(action, caConsolidate);
            EXPECT_EQ(object->Name(), "SalesByRegion");
        }
    }
    EXPECT_EQ(found, 25);
    // The name was written as " nope " in the cells and is found as "Nope", so the list holds it
    // trimmed and compares it without regard to case.
    EXPECT_TRUE(missing.FindName("Nope"));
    EXPECT_FALSE(missing.FindName("Sales"));
    // Cell 0 asks for the missing workspace and gets no further than the check. Cell 1 checks and
    // fetches Sales. The remaining 48 cells are answered from the two lists.
    EXPECT_EQ(Commands(), QStringList({ "CHECK FILE", "CHECK FILE", "GET FILE" }));
    EXPECT_TRUE(Bodies().value(0).contains("nope")) << Bodies().value(0).constData();

    // Close, download and quit need no workspace; an unknown object or a missing workspace
    // name gives False; nothing is shown and nothing more is asked.
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    // The log is emptied but the list of missing names is kept, so "NOPE" in the table below is
    // refused without another request.
    ASSERT_TRUE(FServer->ClearLog());
    // True means that whatever the marker refers to was found, not that the action is known, so
    // "Other" with a valid object gives true and caNone. On false the action is still the one read
    // from the marker, and a caller can tell a broken filter marker from a text that is no marker.
    const struct
    {
        const char *Text;
        bool Result;
        TCellAction Action;
    } cases[] = {
        { "<<CloseWorkbook>>", true, caClose },
        { "<<Quit>>", true, caQuit },
        { "<<DownloadWorkbook#Workspace_SpreadSheet/Plan.xlsx>>", true, caDownload },
        { "<<Consolidate#Sales=Unknown>>", false, caConsolidate },
        { "<<Other#Sales=Region>>", true, caNone },
        { "<<Filter#Sales>>", false, caFilter },
        { "<<Filter#=Region>>", false, caFilter },
        { "<<Filter#NOPE=Region>>", false, caFilter },
        { " <<Quit>>", false, caNone },
    };
    for (const auto &c : cases) {
        TCellAction action = caNone;
        TWorkspace *workspace = nullptr;
        TWorkspaceControl *object = nullptr;
        QString path;
        EXPECT_EQ(ParseCellAction(c.Text, &missing, action, workspace, object, path), c.Result)
            << c.Text;
        EXPECT_EQ(action, c.Action) << c.Text;
        // An object is handed out only on success and only for markers that name one. Close, quit
        // and download succeed with a null object, so a caller must look at the action before
        // using it.
        EXPECT_EQ(object != nullptr,
                  c.Result && c.Action != caClose && c.Action != caQuit && c.Action != caDownload)
            << c.Text;
    }
    EXPECT_TRUE(guard.Shown().isEmpty());
    EXPECT_TRUE(Commands().isEmpty()) << qPrintable(Commands().join(", "));
}

// A double-click below each marker, as a table of marker, result and effect.
TEST_F(CellServer, RunCellActionActsOnTheMarkerAbove)
{
    QStringList downloads;
    // The hook returns this variable, and the first download row switches it to false once it has
    // been checked. The second download row then expects false, so the order of the two rows
    // matters.
    bool downloadResult = true;
    // Putting a function here keeps a download from opening a workbook and records the path it was
    // asked for.
    OpenServerWorkbookHook = [&](const QString &iPath) {
        downloads.append(iPath);
        return downloadResult;
    };
    // A row without an effect must show no dialog and request no quit. Filter and
    // CustomizeConsolidate give false when the object is of another type. Consolidate and
    // FilterPane are known words but are not run by a double-click. The quit row comes last
    // because the rows without effect expect that no quit was requested. Its outer blanks are
    // accepted here, although ParseCellMarker alone would refuse them.
    const struct
    {
        const char *Marker;
        bool Result;
        std::function<void(const TModalResponderGuard &)> Effect;
    } cases[] = {
        { "<<Filter#Sales=Region>>",
          true,
          [&](const TModalResponderGuard &iGuard) {
              ASSERT_EQ(iGuard.Shown().size(), 1);
              EXPECT_EQ(iGuard.Shown().at(0).FormName, "WinItemsFilterForm");
              // The filter dialog needs the dimension's items, and they are to be asked for once
              // while it opens.
              EXPECT_EQ(Commands().count("SHOW DIMENSIONS"), 1) << qPrintable(Commands().join(","));
          } },
        { "<<Filter#Sales=RegionItems>>", false, nullptr },
        { "<<customizeconsolidate#Sales=SalesByRegion>>",
          true,
          [&](const TModalResponderGuard &iGuard) {
              ASSERT_EQ(iGuard.Shown().size(), 1);
              EXPECT_EQ(iGuard.Shown().at(0).FormName, "WinCustomizeConsolidateForm");
          } },
        { "<<CustomizeConsolidate#Sales=Region>>", false, nullptr },
        { "<<Consolidate#Sales=SalesByRegion>>", false, nullptr },
        { "<<FilterPane#Sales=Region>>", false, nullptr },
        { "<<Other#Sales=Region>>", false, nullptr },
        { "<<DownloadWorkbook# Workspace_SpreadSheet/Plan.xlsx >>",
          true,
          [&](const TModalResponderGuard &) {
              // The blanks around the path in the marker are gone when the hook receives it.
              EXPECT_EQ(downloads, QStringList({ "Workspace_SpreadSheet/Plan.xlsx" }));
              downloadResult = false;
          } },
        { "<<downloadfile#b.xlsx>>",
          false,
          [&](const TModalResponderGuard &) { EXPECT_EQ(downloads.value(1), "b.xlsx"); } },
        { "<<Quit", false, nullptr },
        { "  <<quit>>  ",
          true,
          [&](const TModalResponderGuard &) { EXPECT_TRUE(App->QuitRequested()); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Marker);
        // Requests are counted per row, so those of the row before must be gone.
        ASSERT_TRUE(FServer->ClearLog());
        // Dialogs are answered with a rejection, yet the filter and customize rows expect true.
        // The result thus says that the action was run, not that the user confirmed it.
        TModalResponderGuard guard(ModalDone(QDialog::Rejected));
        // The marker goes into D4 and D5 is the cell acted on, as a marker applies to the cell
        // directly below it.
        Cell("D4")->SetValue(QString::fromUtf8(c.Marker));
        EXPECT_EQ(RunCellAction(Sheet.Get(), Cell("D5").Get()), c.Result);
        if (c.Effect) {
            c.Effect(guard);
            continue;
        }
        EXPECT_TRUE(guard.Shown().isEmpty());
        EXPECT_FALSE(App->QuitRequested());
    }
    // Nothing above row 1; a number above is no marker.
    Cell("D1")->SetValue("<<Quit>>");
    // The marker is in D1 itself and there is no row above, so a cell does not act on its own
    // text.
    EXPECT_FALSE(RunCellAction(Sheet.Get(), Cell("D1").Get()));
    Cell("E1")->SetValue(2.0);
    EXPECT_FALSE(RunCellAction(Sheet.Get(), Cell("E2").Get()));
}

// Close takes the active workbook away without asking to save it.
TEST_F(CellServer, CloseWorkbookClosesTheActiveOneUnsaved)
{
    // The workbook added last is the active one, so the close is expected to hit this one and to
    // leave Book open.
    TComPtr<IWorkbook> second = App->Workbooks()->Add();
    TComPtr<IWorksheet> sheet = second->Worksheets()->Item(1);
    sheet->Range("B1")->SetValue("<<CloseWorkbook>>");
    // Writing the marker left the workbook unsaved. This makes sure that there is a change to ask
    // about, without which the missing question would prove nothing.
    ASSERT_FALSE(second->Saved());
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    EXPECT_TRUE(RunCellAction(sheet.Get(), sheet->Range("B2").Get()));
    EXPECT_EQ(App->Workbooks()->Count(), 1);
    // The count alone would not tell which workbook was closed, so the remaining one is compared
    // by identity.
    EXPECT_TRUE(ComSameObject(App->Workbooks()->Item(1).Get(), Book.Get()));
    EXPECT_TRUE(guard.Shown().isEmpty());
}

// The comment of the DE amount, byte for byte; a field without an input kind writes nothing.
TEST_F(CellServer, WriteInputCommentCarriesTheWriteBackCommand)
{
    TConsolidate *consolidate = SalesByRegion();
    ASSERT_TRUE(consolidate);
    const TComPtr<IRange> cell = Cell("B2");
    // The arguments 0 and "440" reappear in the comment as CONSOLIDATERECORD and OLDVALUE. The
    // filter line with DE is taken from that record.
    WriteInputComment(
        consolidate, consolidate->FindFieldItemByCaption("Amount"), 0, cell.Get(), "440");
    QString text;
    ASSERT_TRUE(GetCellComment(cell.Get(), text));
    EXPECT_EQ(text, QString::fromUtf8(SalesInputComment));
    EXPECT_TRUE(IsInputCell(cell.Get()));

    const TComPtr<IRange> region = Cell("A2");
    WriteInputComment(
        consolidate, consolidate->FindFieldItemByCaption("Region"), 0, region.Get(), "DE");
    // Region is a dimension that takes no input, so the cell must be left without a comment and
    // not with an empty one.
    EXPECT_FALSE(region->Comment());
}

// A typed value goes to the server in the stored command, then the old value line goes.
TEST_F(CellServer, SaveInputCellRunsTheStoredCommand)
{
    const TComPtr<IRange> cell = Cell("C3");
    // This is the stored command with 880 in the place of <<Value>>. The other lines must go out
    // unchanged and in the same order.
    const QStringList lines
        = { "SPREAD RECORDS", "TABLE=[Sales]",           "DISTRIBUTION=[Amount].[880]",
            "CREATE=False",   "NEEDALLDIMENSIONS=False", "FILTER=[Region].[DE]" };
    // After a successful save the comment is expected to lose exactly this line, while the stored
    // command stays for the next edit.
    QString withoutOld = QString::fromUtf8(SalesInputComment);
    withoutOld.remove("OLDVALUE=440\r\n");

    // Colour flag set: the cell takes the comment's colour.
    SetCellComment(cell.Get(), QString::fromUtf8(SalesInputComment));
    cell->SetValue(880.0);
    // The cell starts in a colour other than the comment's 255, so that both a change and its
    // absence can be seen.
    cell->Interior()->SetColor(0x00FF00);
    QString error = "stale";
    ASSERT_TRUE(SaveInputCell(cell.Get(), true, error)) << qPrintable(error);
    EXPECT_EQ(error, "");
    // Comparing the whole list shows that there was one request, and that the number 880.0 was
    // written as "880" without decimals.
    EXPECT_EQ(Bodies(), QList<QByteArray>({ Request(lines) }));
    EXPECT_TRUE(StrictReasons().isEmpty()) << qPrintable(StrictReasons().join("; "));
    EXPECT_EQ(cell->Interior()->Color(), 255);
    QString text;
    ASSERT_TRUE(GetCellComment(cell.Get(), text));
    EXPECT_EQ(text, withoutOld);

    // Without the flag the colour stays; the placeholder is found in any case.
    ASSERT_TRUE(FServer->ClearLog());
    // The comment has to be written again because the save above removed its old value line.
    SetCellComment(cell.Get(), QString(SalesInputComment).replace("<<Value>>", "<<VALUE>>"));
    cell->Interior()->SetColor(0x00FF00);
    ASSERT_TRUE(SaveInputCell(cell.Get(), false, error)) << qPrintable(error);
    EXPECT_EQ(Bodies(), QList<QByteArray>({ Request(lines) }));
    EXPECT_EQ(cell->Interior()->Color(), 0x00FF00);

    // A refusal keeps comment and colour and gives the server's text.
    ASSERT_TRUE(FServer->ClearLog());
    // The rule also applies to later writes, so the refused save has to follow the successful
    // ones.
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SPREAD RECORDS" }, { "Refuse", true } }));
    SetCellComment(cell.Get(), QString::fromUtf8(SalesInputComment));
    EXPECT_FALSE(SaveInputCell(cell.Get(), true, error));
    EXPECT_TRUE(error.contains("Injected failure")) << qPrintable(error);
    ASSERT_TRUE(GetCellComment(cell.Get(), text));
    EXPECT_EQ(text, QString::fromUtf8(SalesInputComment));
    // The colour flag was set, yet the cell keeps its colour, because comment and colour are
    // changed only after the server has accepted the command.
    EXPECT_EQ(cell->Interior()->Color(), 0x00FF00);
    EXPECT_EQ(Bodies().size(), 1);

    // No comment, and a comment without a command: nothing sent, no error text.
    ASSERT_TRUE(FServer->ClearLog());
    // The rows are no comment at all, a marker without a COMMAND line, and a COMMAND line without
    // a marker. A false result with an empty error tells the caller that there was nothing to
    // save, as opposed to a refused write.
    const struct
    {
        const char *Comment;
    } empties[] = { { "" }, { "<<MorvexAddinInput>>\r\nOLDVALUE=1\r\n" }, { "COMMAND=X\r\n" } };
    for (const auto &c : empties) {
        SetCellComment(cell.Get(), QString::fromUtf8(c.Comment));
        // The old text must be cleared, or the caller would show the error of an earlier cell.
        error = "stale";
        EXPECT_FALSE(SaveInputCell(cell.Get(), true, error)) << c.Comment;
        EXPECT_EQ(error, "") << c.Comment;
    }
    EXPECT_TRUE(Bodies().isEmpty());
}

// Line breaks never become command lines: a typed one sends nothing, and texts from the
// workspace or the server stay on their own comment line.
TEST_F(CellServer, LineBreaksNeverBecomeCommandLines)
{
    const TComPtr<IRange> cell = Cell("C3");
    SetCellComment(cell.Get(), QString::fromUtf8(SalesInputComment));
    // Put into the DISTRIBUTION line as it is, this value would end that line early and add a
    // second TABLE line to the command. The save is therefore refused before anything is sent.
    cell->SetValue("1\r\nTABLE=[Plan]");
    QString error;
    EXPECT_FALSE(SaveInputCell(cell.Get(), true, error));
    EXPECT_EQ(error, "A value holds a line break; the command was not sent.");
    EXPECT_TRUE(Bodies().isEmpty());
    QString text;
    ASSERT_TRUE(GetCellComment(cell.Get(), text));
    // The old value line is still there, so the failed edit can be corrected and saved again.
    EXPECT_EQ(text, QString::fromUtf8(SalesInputComment));

    TConsolidate *consolidate = SalesByRegion();
    ASSERT_TRUE(consolidate);
    TFieldItem *amount = consolidate->FindFieldItemByCaption("Amount");
    ASSERT_TRUE(amount);
    // As a shared workspace file may hold it, set without disconnecting.
    WhileLoading(consolidate, [&] { amount->SetCaption("Amount\r\nCOMMAND=DELETE FILE\nx\ry"); });
    // The consolidation has to be still connected at this point, as the comment is built from its
    // loaded records.
    ASSERT_TRUE(consolidate->Connected());
    WriteInputComment(consolidate, amount, 0, cell.Get(), "440\r\nCOMMAND=DELETE FILE");
    ASSERT_TRUE(GetCellComment(cell.Get(), text));
    QString expected = QString::fromUtf8(SalesInputComment);
    // Each break becomes one blank, with "\r\n" counting as one, so the caption ends as "Amount
    // COMMAND=DELETE FILE x y" on a single line. The old value is treated in the same way.
    expected.replace("CONSOLIDATEFIELDCAPTION=Amount\r\n",
                     "CONSOLIDATEFIELDCAPTION=Amount COMMAND=DELETE FILE x y\r\n");
    expected.replace("OLDVALUE=440\r\n", "OLDVALUE=440 COMMAND=DELETE FILE\r\n");
    EXPECT_EQ(text, expected);
    QString command, name, field, caption, oldValue;
    int record = 0, color = 0;
    // Reading the comment back is the real proof. The parse takes a key from the start of a line,
    // so the text inside the caption and the old value adds nothing to the command.
    ParseInputComment(text, command, name, field, caption, record, color, oldValue);
    EXPECT_EQ(command,
              "SPREAD RECORDS\r\nTABLE=[Sales]\r\nDISTRIBUTION=[Amount].[<<Value>>]\r\n"
              "CREATE=False\r\nNEEDALLDIMENSIONS=False\r\nFILTER=[Region].[DE]");
}
