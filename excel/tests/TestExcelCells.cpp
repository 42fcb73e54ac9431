// The cell walks outside the refresh, against the stand-in server in a headless host: saving a
// sheet's input cells and collecting the filters its filter-pane markers name.

#include "excel/ExcelCells.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilTranslate.h"
#include "excel/ExcelConsolidate.h"
#include "excel/UtilCell.h"
#include "platform/excel/HostModel.h"
#include "tests/support/PrintQt.h"
#include "workspace/Consolidate.h"
#include "workspace/FieldCollection.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"
#include "workspace/tests/support/ConsolidateServerFixture.h"

#include <QDialog>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Logged on, with a headless host, an update guard and an empty workspace list in the add-in's
// globals.
class ExcelCells : public ConsolidateServer
{
protected:
    void SetUp() override
    {
        ConsolidateServer::SetUp();
        if (HasFatalFailure())
            return;
        FSavedWorkspaces = std::exchange(OpenWorkspaces, &FWorkspaces);
        FSavedApplication = std::exchange(ExcelApplication, App.Get());
        FSavedUpdater = std::exchange(ExcelUpdater, &FUpdater);
    }

    void TearDown() override
    {
        ExcelUpdater = FSavedUpdater;
        ExcelApplication = FSavedApplication;
        OpenWorkspaces = FSavedWorkspaces;
        ConsolidateServer::TearDown();
    }

    static TComPtr<IRange> Cell(IWorksheet *iSheet, const char *iAddress)
    {
        return iSheet->Range(QString::fromUtf8(iAddress));
    }

    // The object of the server's workspace Sales, loaded when it is not open.
    TWorkspaceControl *SalesObject(const char *iName)
    {
        TWorkspace *workspace = FWorkspaces.FindWorkspace("Sales");
        QString error;
        if (!workspace) {
            EXPECT_TRUE(FWorkspaces.Load("Sales", workspace, error)) << qPrintable(error);
        }
        TWorkspaceControl *object = nullptr;
        if (workspace) {
            EXPECT_TRUE(workspace->FindWorkspaceControl(QString::fromUtf8(iName), object));
        }
        return object;
    }

    // The server's SalesByRegion rendered below its marker in B3 of iSheet: the header in
    // row 4, DE 440 and FR 600 in rows 5 and 6, the amounts in column C input cells.
    void WriteSalesBlock(IWorksheet *iSheet)
    {
        TWorkspaceControl *object = nullptr;
        ASSERT_NO_FATAL_FAILURE(object = SalesObject("SalesByRegion"));
        auto *consolidate = dynamic_cast<TConsolidate *>(object);
        ASSERT_TRUE(consolidate);
        iSheet->Rows()->Clear();
        const QString marker = QStringLiteral("<<Consolidate#Sales=SalesByRegion>>");
        Cell(iSheet, "B3")->SetValue(marker);
        WriteConsolidate(consolidate, marker, Book, iSheet, 4, 2);
        ASSERT_EQ(Cell(iSheet, "B6")->Value().toString(), "FR");
        ASSERT_TRUE(IsInputCell(Cell(iSheet, "C5").Get()));
        ASSERT_TRUE(FServer->ClearLog());
    }

    // The text of every message shown while iWork ran (each answered with OK).
    template<typename TWork> static QStringList Shown(TWork iWork)
    {
        TModalResponderGuard guard(ModalDone(QDialog::Accepted));
        iWork();
        QStringList texts;
        for (const TModalRecord &record : guard.Shown())
            texts << record.Text;
        return texts;
    }

    // The value line and the filter line of each request since the log was cleared.
    static QStringList SentValues()
    {
        QStringList values;
        for (const QStringList &request : Requests())
            values << request.value(0) + " " + request.filter("DISTRIBUTION=").join(",") + " "
                    + request.filter("FILTER=").join(",");
        return values;
    }

    TWorkspaceList FWorkspaces { 16 };
    TExcelUpdate FUpdater;
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWorkbook *Book = App->AddWorkbook();
    THostWorksheet *Sales = Book->AddWorksheet("Sales");

private:
    TWorkspaceList *FSavedWorkspaces = nullptr;
    IApplication *FSavedApplication = nullptr;
    TExcelUpdate *FSavedUpdater = nullptr;
};

} // namespace

// Every input cell row by row, left to right; the first failure stops the walk with its
// message; texts and cells that are no input cells are left alone.
TEST_F(ExcelCells, SaveCellValuesSendsEachInputCellUntilTheFirstFailure)
{
    ASSERT_NO_FATAL_FAILURE(WriteSalesBlock(Sales));
    // The input marker after other text is no input cell.
    Cell(Sales, "D5")->SetValue(1.0);
    SetCellComment(Cell(Sales, "D5").Get(), "Note <<MorvexAddinInput>>\r\nCOMMAND=X\r\n");
    Cell(Sales, "C5")->SetValue(880.0);
    const QString de = "SPREAD RECORDS DISTRIBUTION=[Amount].[880] FILTER=[Region].[DE]";
    const QString fr = "SPREAD RECORDS DISTRIBUTION=[Amount].[600] FILTER=[Region].[FR]";
    const QString refusal = "Error: Injected failure.";

    // DE, then FR; both cells take the input colour and lose their old values.
    int count = -1;
    bool result = false;
    EXPECT_EQ(Shown([&] { result = SaveCellValues(Sales, count); }), QStringList());
    EXPECT_TRUE(result);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SentValues(), QStringList({ de, fr }));
    EXPECT_TRUE(StrictReasons().isEmpty()) << qPrintable(StrictReasons().join("; "));
    for (const char *address : { "C5", "C6" }) {
        SCOPED_TRACE(address);
        EXPECT_EQ(Cell(Sales, address)->Interior()->Color(), 255);
        QString comment;
        ASSERT_TRUE(GetCellComment(Cell(Sales, address).Get(), comment));
        EXPECT_TRUE(comment.startsWith("<<MorvexAddinInput>>\r\n"));
        EXPECT_FALSE(comment.contains("OLDVALUE")) << qPrintable(comment);
    }
    EXPECT_EQ(FUpdater.UpdateCount(), 0);

    // The second refused: the first stays saved, the message names sheet and cell, the error
    // follows untranslated after an empty line; the two words follow the language.
    TLocalizer localizer;
    ASSERT_TRUE(localizer.LoadResource());
    const struct
    {
        int Language;
        const char *Worksheet;
        const char *Cell;
    } languages[] = { { -1, "Worksheet", "Cell" }, { 0, "Arbeitsblatt", "Zelle" } };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.Language);
        localizer.SetLanguageIndex(language.Language);
        ASSERT_NO_FATAL_FAILURE(WriteSalesBlock(Sales));
        ASSERT_TRUE(FServer->AddRule(
            { { "Key", "FILTER" }, { "Value", "[Region].[FR]" }, { "Refuse", true } }));
        const QStringList shown = Shown([&] { result = SaveCellValues(Sales, count); });
        EXPECT_FALSE(result);
        EXPECT_EQ(count, 1);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.at(0).startsWith(
            QStringLiteral("%1: Sales\r\n%2: $C$6\r\n\r\n")
                .arg(QLatin1StringView(language.Worksheet), QLatin1StringView(language.Cell))))
            << qPrintable(shown.at(0));
        EXPECT_TRUE(shown.at(0).contains(refusal)) << qPrintable(shown.at(0));
        EXPECT_EQ(Requests().size(), 2);
        EXPECT_EQ(Cell(Sales, "C5")->Interior()->Color(), 255);
        EXPECT_NE(Cell(Sales, "C6")->Interior()->Color(), 255);
        QString comment;
        ASSERT_TRUE(GetCellComment(Cell(Sales, "C6").Get(), comment));
        EXPECT_TRUE(comment.contains("OLDVALUE=600")) << qPrintable(comment);
        EXPECT_EQ(FUpdater.UpdateCount(), 0);
        ASSERT_TRUE(FServer->ClearRules());
    }
}

// Nothing to save is a success; a sheet whose workbook has gone is a failure without a word.
TEST_F(ExcelCells, SaveCellValuesWithoutInputCellsOrWithoutItsWorkbook)
{
    Cell(Sales, "B2")->SetValue("plain");
    SetCellComment(Cell(Sales, "C3").Get(), "a note");
    int count = -1;
    bool result = false;
    EXPECT_EQ(Shown([&] { result = SaveCellValues(Sales, count); }), QStringList());
    EXPECT_TRUE(result);
    EXPECT_EQ(count, 0);

    const TComPtr<IWorksheet> gone = TComPtr<IWorksheet>::Share(Sales);
    ASSERT_TRUE(App->CloseWorkbook(Book));
    count = -1;
    EXPECT_EQ(Shown([&] { result = SaveCellValues(gone.Get(), count); }), QStringList());
    EXPECT_FALSE(result);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(FUpdater.UpdateCount(), 0);
    EXPECT_TRUE(Requests().isEmpty());
}

// Each row: the cells of two sheets, the filters collected and the requests sent (a
// workspace not open is loaded once, one that cannot be loaded is asked for once per call).
TEST_F(ExcelCells, CollectWorkbookFiltersTakesEachPaneFilterOnceInOrder)
{
    THostWorksheet *second = Book->AddWorksheet("Second");
    const QStringList load = { "CHECK FILE", "GET FILE" };
    const struct
    {
        const char *Name;
        QList<std::pair<const char *, const char *>> First;
        QList<std::pair<const char *, const char *>> Second;
        QStringList Filters;
        QStringList Commands;
    } cases[] = {
        { "one filter named twice",
          { { "A1", "<<FilterPane#Sales=Region>>" },
            { "C4", " <<filterpane# sales = region >> " } },
          {},
          { "Region" },
          load },
        { "the longer word",
          { { "B2", "<<FilterTaskPane#Sales=Products>>" } },
          {},
          { "Products" },
          load },
        { "a filter marker and an item list",
          { { "A1", "<<Filter#Sales=Region>>" },
            { "A2", "<<FilterPane#Sales=RegionItems>>" },
            { "A3", "<<FilterPane#Sales=SalesByRegion>>" },
            { "A4", "<<FilterPane#Sales=Nothing>>" } },
          {},
          {},
          load },
        { "sheets in order, rows top down, columns left to right",
          { { "C1", "<<FilterPane#Sales=Products>>" },
            { "B2", "<<FilterPane#Sales=Region>>" },
            { "A2", "<<FilterPane#Sales=Period>>" },
            { "A3", "<<FilterPane#Sales=Products>>" } },
          { { "A1", "<<FilterPane#Sales=SalesRegion>>" }, { "B1", "<<FilterPane#Sales=Period>>" } },
          { "Products", "Period", "Region", "SalesRegion" },
          load },
        { "a missing workspace",
          { { "A1", "<<FilterPane#Nope=Region>>" },
            { "B1", "<<FilterPane#Nope=Products>>" },
            { "B2", "<<FilterPane#Sales=Region>>" } },
          { { "A1", "<<FilterPane#nope=Region>>" } },
          { "Region" },
          { "CHECK FILE", "CHECK FILE", "GET FILE" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FWorkspaces.Clear();
        for (THostWorksheet *sheet : { Sales, second })
            sheet->Rows()->Clear();
        for (const auto &[address, text] : c.First)
            Cell(Sales, address)->SetValue(QString::fromUtf8(text));
        for (const auto &[address, text] : c.Second)
            Cell(second, address)->SetValue(QString::fromUtf8(text));
        // Not a text: never a marker.
        Cell(second, "D9")->SetValue(7.0);
        ASSERT_TRUE(FServer->ClearLog());

        QList<TFilter *> filters { nullptr };
        EXPECT_EQ(Shown([&] { CollectWorkbookFilters(Book, filters); }), QStringList());
        QStringList names;
        for (const TFilter *filter : filters)
            names << (filter ? filter->Name() : QStringLiteral("null"));
        EXPECT_EQ(names, c.Filters);
        QStringList commands;
        for (const QStringList &request : Requests())
            commands << request.value(0);
        EXPECT_EQ(commands, c.Commands);
        EXPECT_TRUE(StrictReasons().isEmpty()) << qPrintable(StrictReasons().join("; "));
    }

    // A second call asks for the missing workspace again, once.
    ASSERT_TRUE(FServer->ClearLog());
    QList<TFilter *> filters;
    CollectWorkbookFilters(Book, filters);
    QStringList commands;
    for (const QStringList &request : Requests())
        commands << request.value(0);
    EXPECT_EQ(commands, QStringList { "CHECK FILE" });
}

// The filter's text under its caption or alone, as a value; the cell's format stays.
TEST_F(ExcelCells, WriteFilterCellTextWritesTheCellText)
{
    auto *filter = dynamic_cast<TFilter *>(SalesObject("Region"));
    ASSERT_TRUE(filter);
    ASSERT_FALSE(filter->Text().isEmpty());
    Cell(Sales, "C7")->SetNumberFormatLocal("@");
    for (const bool caption : { true, false }) {
        filter->SetShowCaptionInCell(caption);
        WriteFilterCellText(Sales, filter, 7, 3);
        EXPECT_EQ(Cell(Sales, "C7")->Value().toString(),
                  caption ? "Region: " + filter->Text() : filter->Text());
    }
    EXPECT_EQ(Cell(Sales, "C7")->NumberFormatLocal(), "@");
}
