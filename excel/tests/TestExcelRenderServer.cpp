// Consolidations rendered end to end: the demo workspace "Sales" loaded from the stand-in server
// (strict mode) and its five consolidations written under markers by WriteConsolidate in a host
// of the test's own process, with the add-in started; a refused connect; a chart on another
// sheet following the block; server texts that look like formulas; an object-model error in
// the middle of a rendering.
//
// With MORVEX_RENDER_DIR set, DemoWorkbooksForTheHostWindow saves two rendered workbooks there
// for a look in morvex-host (by hand, under Xvfb).

#include "excel/ExcelConsolidate.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "excel/tests/support/SheetSnapshot.h"
#include "platform/excel/ExcelTypes.h"
#include "platform/excel/HostCharts.h"
#include "platform/excel/HostModel.h"
#include "tests/support/ConnectedConsolidate.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The block starts under a marker in B3.
constexpr int MarkerRow = 3;
constexpr int StartRow = 4;
constexpr int StartColumn = 2;

class TRenderServerTest : public TSuiteServerTest<THostedAddinTest>
{
protected:
    void SetHooks(TAddinHooks &) override { }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        THostedAddinTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        Book = App->AddWorkbook();
        QString error;
        ASSERT_TRUE(OpenWorkspaces->FindOrLoad(QStringLiteral("Sales"), Sales, error))
            << qPrintable(error);
        ASSERT_TRUE(FServer->ClearLog());
    }

    // The requests since the log was cleared, without the session line.
    static QList<QStringList> Requests() { return LoggedRequests(*FServer); }
    static QStringList Commands() { return LoggedCommands(*FServer); }

    TConsolidate *Consolidation(const QString &iName) const
    {
        TConsolidate *consolidate = nullptr;
        EXPECT_TRUE(Sales->FindConsolidate(iName, consolidate)) << qPrintable(iName);
        return consolidate;
    }

    // A new sheet of the workbook.
    IWorksheet *Sheet(const QString &iName) { return Book->AddWorksheet(iName); }

    // The marker in iColumn of the marker row, then the rendering under it, inside an update
    // level as the refresh walk calls it.
    void Render(TConsolidate *iConsolidate, IWorksheet *iSheet, int iColumn = StartColumn)
    {
        const QString marker = QStringLiteral("<<Consolidate#Sales=%1>>").arg(iConsolidate->Name());
        iSheet->Cells(MarkerRow, iColumn)->SetValue(marker);
        ExcelUpdater->BeginUpdate();
        struct TEnd
        {
            ~TEnd() { ExcelUpdater->EndUpdate(); }
        } end;
        WriteConsolidate(iConsolidate, marker, iSheet->Parent().Get(), iSheet, StartRow, iColumn);
    }

    // The series formulas of a chart.
    static QStringList Series(THostChartObject *iChart)
    {
        QStringList formulas;
        for (size_t i = 0; i < iChart->Series().size(); ++i)
            formulas << iChart->SeriesFormula(i);
        return formulas;
    }

    THostWorkbook *Book = nullptr;
    TWorkspace *Sales = nullptr;
};

} // namespace

// The expected sheet of a demo consolidation: excel/tests/data/render/<name>.txt, the snapshot's
// lines.
QStringList ExpectedSheet(const QString &iName)
{
    QFile file(qEnvironmentVariable("MORVEX_SOURCE_DIR") + "/excel/tests/data/render/" + iName
               + ".txt");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Each consolidation of the demo workspace under a marker in B3 of a sheet of its own, against
// its expected sheet: one CONSOLIDATE request each, none for a second rendering while
// connected, and the same sheets again.
TEST_F(TRenderServerTest, DemoConsolidationsRenderUnderTheirMarkers)
{
    const struct
    {
        const char *Name;
        const char *Command;
    } cases[] = {
        { "SalesByRegion", "CONSOLIDATE RECORDS" },
        { "PlanRecords", "CONSOLIDATE RECORDS" },
        { "SalesTotals", "CONSOLIDATE RECORDS WITH TOTALS" },
        { "ProductTree", "CONSOLIDATE TREE" },
        { "RegionFormula", "CONSOLIDATE FORMULA" },
    };
    QStringList commands;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Name);
        IWorksheet *sheet = Sheet(name);
        ASSERT_NO_THROW(Render(Consolidation(name), sheet));
        EXPECT_EQ(SheetSnapshot(sheet), ExpectedSheet(name));
        commands << QString::fromLatin1(c.Command);
    }
    EXPECT_EQ(Commands(), commands);
    // The request of SalesByRegion as the server's contract gives it.
    const QStringList salesByRegion { "CONSOLIDATE RECORDS",
                                      "TABLE=[Sales]",
                                      "GROUPSTOFILTERS=False",
                                      "MAXRECORDS=500000",
                                      "NULLFACTOR=True",
                                      "NULLS=False",
                                      "PARALLEL=True",
                                      "DIMENSION=[Region].[Region].[]",
                                      "SUM=[Amount].[Amount].[None]",
                                      "FILTER=[Region].[DE]",
                                      "FILTER=[Region].[FR]" };
    EXPECT_EQ(Requests().value(0), salesByRegion);

    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Name);
        IWorksheet *sheet = Book->FindSheet(name);
        ASSERT_NO_THROW(Render(Consolidation(name), sheet));
        EXPECT_EQ(SheetSnapshot(sheet), ExpectedSheet(name));
    }
    EXPECT_EQ(Commands(), commands);
}

// A refused connect removes the old block and leaves the refusal on one line in a one-cell
// block; a chart that showed the old block keeps its series; the next success clears the cell.
TEST_F(TRenderServerTest, RefusedConnectLeavesTheMessageInTheStartCell)
{
    TConsolidate *sales = Consolidation(QStringLiteral("SalesByRegion"));
    IWorksheet *data = Sheet(QStringLiteral("Data"));
    ASSERT_NO_THROW(Render(sales, data));
    const QStringList rendered = SheetSnapshot(data);
    THostChartObject *chart = Book->AddWorksheet(QStringLiteral("Report"))->AddChart(2, 2);
    chart->Chart()->SetSourceData(data->Range(QStringLiteral("B4:C6")).Get(), xlColumns);
    const QStringList series = Series(chart);

    // The second request is refused with two output lines.
    sales->Disconnect();
    ASSERT_TRUE(FServer->AddRule(
        { { "Command", "CONSOLIDATE RECORDS" }, { "Count", 1 }, { "Refuse", true } }));
    ASSERT_NO_THROW(Render(sales, data));
    EXPECT_FALSE(sales->Connected());
    const QStringList refused {
        "SummaryRow 1",
        "B3 \"<<Consolidate#Sales=SalesByRegion>>\"",
        "B4 \"#Error: Injected failure. # Command: CONSOLIDATE RECORDS\" top=65793/1/2 "
        "left=65793/1/2 bottom=65793/1/2 right=65793/1/2",
    };
    EXPECT_EQ(SheetSnapshot(data), refused);
    EXPECT_EQ(Series(chart), series);

    ASSERT_NO_THROW(Render(sales, data));
    EXPECT_EQ(SheetSnapshot(data), rendered);
    EXPECT_EQ(Commands(), QStringList(3, QStringLiteral("CONSOLIDATE RECORDS")));
}

// A chart on another sheet whose series showed the old block shows the new one after the block
// grew, plotted by rows for cpRows and by columns otherwise.
TEST_F(TRenderServerTest, ChartOnAnotherSheetFollowsTheBlock)
{
    const struct
    {
        const char *Name;
        TChartPlotBy PlotBy;
        QStringList Series;
    } cases[] = {
        { "Rows",
          cpRows,
          { "=SERIES(DataRows!$B$5,DataRows!$C$4,DataRows!$C$5,1)",
            "=SERIES(DataRows!$B$6,DataRows!$C$4,DataRows!$C$6,2)",
            "=SERIES(DataRows!$B$7,DataRows!$C$4,DataRows!$C$7,3)",
            "=SERIES(DataRows!$B$8,DataRows!$C$4,DataRows!$C$8,4)" } },
        { "Columns",
          cpColumns,
          { "=SERIES(DataColumns!$C$4,DataColumns!$B$5:$B$8,DataColumns!$C$5:$C$8,1)" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TConsolidate *sales = Consolidation(QStringLiteral("SalesByRegion"));
        if (!sales->FindFilter(QStringLiteral("Region")))
            sales->AddFilter(QStringLiteral("Region"));
        sales->Layout()->SetChartPlotBy(c.PlotBy);
        IWorksheet *data = Sheet(QStringLiteral("Data") + QLatin1StringView(c.Name));
        ASSERT_NO_THROW(Render(sales, data));
        THostWorksheet *report
            = Book->AddWorksheet(QStringLiteral("Report") + QLatin1StringView(c.Name));
        THostChartObject *chart = report->AddChart(2, 2);
        chart->Chart()->SetSourceData(data->Range(QStringLiteral("B4:C6")).Get(), xlColumns);

        // Without the filter all four regions come: two rows more.
        ASSERT_TRUE(sales->DeleteFilter(QStringLiteral("Region")));
        ASSERT_NO_THROW(Render(sales, data));
        EXPECT_EQ(data->Cells(9, 2)->Value(), QVariant());
        EXPECT_NE(data->Cells(8, 2)->Value(), QVariant());
        EXPECT_EQ(Series(chart), c.Series);
    }
}

// Server texts never become formulas: a number column delivered as "=1+1" and a field column
// named "=2+2" are texts in their cells, and nothing is evaluated or sent.
TEST_F(TRenderServerTest, ServerTextsThatLookLikeFormulasStayTexts)
{
    TConsolidate *sales = Consolidation(QStringLiteral("SalesByRegion"));
    sales->Fields()->Items(0)->SetCaption(QStringLiteral("=2+2"));
    ASSERT_TRUE(FServer->AddRule(
        { { "Command", "CONSOLIDATE RECORDS" },
          { "Shape",
            QJsonObject { { "RetypeFields", QJsonObject { { "Amount", "String" } } },
                          { "SetValues", QJsonObject { { "Amount", "=1+1" } } } } } }));
    IWorksheet *sheet = Sheet(QStringLiteral("Data"));
    ASSERT_NO_THROW(Render(sales, sheet));
    ASSERT_TRUE(sales->Connected());
    App->CalculateFull();
    // Each cell's line begins with its address and its value; a formula would follow as {=...}.
    const QStringList cells
        = SheetSnapshot(sheet, StartRow, StartColumn, StartRow + 2, StartColumn + 1);
    const QStringList starts {
        "B4 \"=2+2\" fmt=\"@\" ",        "C4 \"Amount\" ", "B5 \"DE\" ",
        "C5 \"=1+1\" fmt=\"#,##0.00\" ", "B6 \"FR\" ",     "C6 \"=1+1\" fmt=\"#,##0.00\" "
    };
    ASSERT_EQ(cells.size(), starts.size()) << qPrintable(cells.join(u'\n'));
    for (qsizetype i = 0; i < cells.size(); ++i) {
        EXPECT_TRUE(cells.at(i).startsWith(starts.at(i))) << qPrintable(cells.at(i));
        EXPECT_FALSE(cells.at(i).contains(QStringLiteral("{="))) << qPrintable(cells.at(i));
    }
    EXPECT_EQ(Commands(), QStringList { "CONSOLIDATE RECORDS" });
}

// An object-model error inside a kind writer, here the row groups of a tree deeper than the
// host's outline levels, ends the rendering after the values were written; the next rendering
// finds that block by its borders and replaces it.
TEST_F(TRenderServerTest, ObjectModelErrorPropagatesAndTheNextRenderingReplacesTheBlock)
{
    auto *tree = new TConsolidateTree(Sales);
    QString error;
    ASSERT_TRUE(tree->SetName(QStringLiteral("DeepTree"), error)) << qPrintable(error);
    tree->SetParent(Sales);
    tree->SetDimension(QStringLiteral("Product"));
    tree->SetTree(QStringLiteral("Groups"));
    TFieldItem *amount
        = tree->AddFieldItem(QStringLiteral("Amount"), QStringLiteral("Amount"), fkDouble, -1);
    tree->Layout()->SetGrouping(true);

    const int depth = XlMaxOutlineLevel + 2;
    TGivenResult deep(tree);
    deep.Field(amount);
    for (int level = 1; level <= depth; ++level)
        deep.Record(QLatin1StringView(level < depth ? "Sum" : "Item"),
                    level,
                    QStringLiteral("L%1").arg(level),
                    { double(level) });
    ASSERT_NO_FATAL_FAILURE(deep.Connect());
    IWorksheet *sheet = Sheet(QStringLiteral("Deep"));
    // A cell below the block, which every rendering moves by the change of height.
    const int belowRow = StartRow + depth + 2;
    sheet->Cells(belowRow, StartColumn)->SetValue(QStringLiteral("below"));
    EXPECT_THROW(Render(tree, sheet), TExcelError);
    // Every value is in its cell.
    EXPECT_EQ(sheet->Cells(StartRow + 1, StartColumn + 1)->Value(), QVariant(1.0));
    EXPECT_EQ(sheet->Cells(StartRow + depth, StartColumn + 1)->Value(), QVariant(double(depth)));

    TGivenResult shallow(tree);
    shallow.Field(amount)
        .Record(QStringLiteral("Sum"), 1, QStringLiteral("All"), { 3.0 })
        .Record(QStringLiteral("Item"), 2, QStringLiteral("A"), { 1.0 })
        .Record(QStringLiteral("Item"), 2, QStringLiteral("B"), { 2.0 });
    ASSERT_NO_FATAL_FAILURE(shallow.Connect());
    ASSERT_NO_THROW(Render(tree, sheet));
    IWorksheet *fresh = Sheet(QStringLiteral("Fresh"));
    fresh->Cells(belowRow, StartColumn)->SetValue(QStringLiteral("below"));
    ASSERT_NO_THROW(Render(tree, fresh));
    EXPECT_EQ(SheetSnapshot(sheet), SheetSnapshot(fresh));
}

// Not a check: with MORVEX_RENDER_DIR set, two rendered workbooks for a look in morvex-host.
// "Demo.xlsx" holds the five demo consolidations, a sheet each; "Variant.xlsx" the product tree
// with Grouping, ShowLevel, sums below and a user formula above a second number column, and
// beside it a consolidation whose connect the server refused.
TEST_F(TRenderServerTest, DemoWorkbooksForTheHostWindow)
{
    const QString folder = qEnvironmentVariable("MORVEX_RENDER_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set MORVEX_RENDER_DIR to write the workbooks";
    for (const char *name :
         { "SalesByRegion", "PlanRecords", "SalesTotals", "ProductTree", "RegionFormula" }) {
        IWorksheet *sheet = Sheet(QString::fromLatin1(name));
        ASSERT_NO_THROW(Render(Consolidation(QString::fromLatin1(name)), sheet));
    }
    ASSERT_NO_THROW(Book->SaveAs(QDir(folder).filePath(QStringLiteral("Demo.xlsx"))));

    THostWorkbook *variant = App->AddWorkbook();
    IWorksheet *sheet = variant->Sheets().front().Get();
    TConsolidate *tree = Consolidation(QStringLiteral("ProductTree"));
    TFieldItem *net
        = tree->AddFieldItem(QStringLiteral("Quantity"), QStringLiteral("Net"), fkDouble, -1);
    net->SetDecimalPlaces(2);
    tree->Layout()->SetGrouping(true);
    tree->Layout()->SetShowLevel(true);
    tree->Layout()->SetSumPosition(spBottom);
    tree->Layout()->SetRecordSecondFillColor(TConsolidateLayout::RecordSecondFillColorDefault);
    sheet->Cells(1, 5)->SetValue(QStringLiteral("Net factor"));
    sheet->Cells(1, 6)->SetValue(0.84);
    sheet->Cells(MarkerRow, 4)->SetFormula(QStringLiteral("=C3*$F$1"));
    ASSERT_NO_THROW(Render(tree, sheet));
    TConsolidate *sales = Consolidation(QStringLiteral("SalesByRegion"));
    sales->Disconnect();
    ASSERT_TRUE(FServer->AddRule({ { "Command", "CONSOLIDATE RECORDS" }, { "Refuse", true } }));
    ASSERT_NO_THROW(Render(sales, sheet, 8));
    ASSERT_NO_THROW(variant->SaveAs(QDir(folder).filePath(QStringLiteral("Variant.xlsx"))));
}
