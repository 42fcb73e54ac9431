// Charts: shapes and chart objects of a sheet, series formulas from SetSourceData, the window's
// Insert Chart and its WorkbookNewChart.

#include "HostFixture.h"

#include "platform/excel/HostCharts.h"

namespace {

// Plots small blocks of cells and compares the resulting SERIES formulas as text, since they show
// which cells became a series' name, categories and values. Block fills a sheet, SetSourceData or
// InsertChart derives the series, and Formulas reads them back in order. Further tests follow
// chart names through shapes and chart objects, use charts after their workbook has closed, and
// listen for the event of a new chart. A refusal is expected as a TExcelError. The last test
// checks on its own how sheet names are quoted in references.
class TCharts : public THostFixture
{
protected:
    // A rendered block on sheet iName: header row, three records (text first column), a sum
    // row "Total" in row 5.
    TComPtr<IWorksheet> Block(const QString &iName)
    {
        THostWorksheet *sheet = App->HostWorkbooks().front()->AddWorksheet(iName);
        // SetValue takes a list of rows, each a list of cells, so the nesting must match the
        // range: five rows of three cells for A1:C5.
        sheet->Range(QStringLiteral("A1:C5"), QString())
            ->SetValue(QVariantList {
                QVariantList { "Region", "Plan", "Actual" },
                QVariantList { "North", 1.0, 2.0 },
                QVariantList { "South", 3.0, 4.0 },
                QVariantList { "West", 5.0, 6.0 },
                QVariantList { "Total", 9.0, 12.0 },
            });
        // A second block with numbers in both columns under its header, for the case in which no
        // column can give the categories.
        sheet->Range(QStringLiteral("E1:F4"), QString())
            ->SetValue(QVariantList {
                QVariantList { "Q1", "Q2" },
                QVariantList { 1.0, 2.0 },
                QVariantList { 3.0, 4.0 },
                QVariantList { 5.0, 6.0 },
            });
        return TComPtr<IWorksheet>::Share(sheet);
    }

    static QStringList Formulas(IChart *iChart)
    {
        QStringList result;
        const TComPtr<ISeriesCollection> series = iChart->SeriesCollection();
        // The collection counts from 1, so Count itself is the last valid index. A chart without
        // series gives an empty list.
        for (int i = 1; i <= series->Count(); ++i)
            result << series->Item(i)->Formula();
        return result;
    }
};

TEST_F(TCharts, SetSourceDataDerivesSeriesByOurRule)
{
    struct TCase
    {
        const char *Name;
        const char *Range;
        int PlotBy;
        QStringList Formulas; // with "S!" standing for the sheet's reference prefix
    };
    // The arguments of SERIES are name, categories, values and position. A1:C4 by columns has
    // texts in A2:A4, which become the categories; B1 names the first series and B2:B4 are its
    // values. In E1:F4 the first column holds numbers, so the second argument stays empty and E
    // becomes a series itself. A5:C5 has no header row, so the names stay empty.
    const TCase cases[] = {
        { "columns, text first column gives the categories",
          "A1:C4",
          xlColumns,
          { "=SERIES(S!$B$1,S!$A$2:$A$4,S!$B$2:$B$4,1)",
            "=SERIES(S!$C$1,S!$A$2:$A$4,S!$C$2:$C$4,2)" } },
        { "columns, numbers in the first column make it a series",
          "E1:F4",
          xlColumns,
          { "=SERIES(S!$E$1,,S!$E$2:$E$4,1)", "=SERIES(S!$F$1,,S!$F$2:$F$4,2)" } },
        { "rows: the transpose",
          "A1:C3",
          xlRows,
          { "=SERIES(S!$A$2,S!$B$1:$C$1,S!$B$2:$C$2,1)",
            "=SERIES(S!$A$3,S!$B$1:$C$1,S!$B$3:$C$3,2)" } },
        { "a block of one row holds values only",
          "A5:C5",
          xlColumns,
          { "=SERIES(,S!$A$5,S!$B$5,1)", "=SERIES(,S!$A$5,S!$C$5,2)" } },
        { "one cell", "B2", xlColumns, { "=SERIES(,,S!$B$2,1)" } },
    };
    // One name can stand bare in a reference; the other contains a space and must be quoted.
    for (const QString &sheetName : { QStringLiteral("Sales"), QStringLiteral("My Data") }) {
        const TComPtr<IWorksheet> sheet = Block(sheetName);
        THostWorksheet &host = *App->HostWorkbooks().front()->FindSheet(sheetName);
        // One chart serves all cases of a sheet, so each SetSourceData must replace the earlier
        // series and not add to them.
        const TComPtr<IChart> chart = host.AddChart(1, 8)->Chart();
        const QString prefix
            = sheetName == u"Sales" ? QStringLiteral("Sales!") : QStringLiteral("'My Data'!");
        for (const TCase &row : cases) {
            SCOPED_TRACE(sheetName.toStdString() + ": " + row.Name);
            chart->SetSourceData(sheet->Range(QString::fromLatin1(row.Range)).Get(), row.PlotBy);
            QStringList expected = row.Formulas;
            // For the second sheet, S!$B$1 becomes 'My Data'!$B$1. The word SERIES is left alone,
            // as no S in it stands before an exclamation mark.
            expected.replaceInStrings(QStringLiteral("S!"), prefix);
            EXPECT_EQ(Formulas(chart.Get()), expected);
        }
    }
}

TEST_F(TCharts, SetSourceDataRefusesWhatItCannotPlot)
{
    const TComPtr<IWorksheet> sheet = Block(QStringLiteral("Sales"));
    const TComPtr<IChart> chart = HostSheet().AddChart(1, 1)->Chart();
    chart->SetSourceData(sheet->Range(QStringLiteral("A1:C4")).Get(), xlColumns);
    // A valid source comes first, so there are series that a refused call could damage. They are
    // compared again after the last refusal.
    const QStringList before = Formulas(chart.Get());
    // 3 is neither xlRows nor xlColumns.
    EXPECT_THROW(chart->SetSourceData(sheet->Range(QStringLiteral("A1:C4")).Get(), 3), TExcelError);
    const TComPtr<IRange> twoAreas = App->Union(
        { sheet->Range(QStringLiteral("A1:B2")).Get(), sheet->Range(QStringLiteral("C3")).Get() });
    EXPECT_THROW(chart->SetSourceData(twoAreas.Get(), xlColumns), TExcelError);
    // The range of a second workbook is valid in itself; it is refused because the chart belongs
    // to the first.
    const TComPtr<IWorkbook> other = App->Workbooks()->Add();
    EXPECT_THROW(chart->SetSourceData(other->ActiveSheet()->Range(QStringLiteral("A1")).Get()),
                 TExcelError);
    EXPECT_EQ(Formulas(chart.Get()), before) << "a refused source changes nothing";
}

TEST_F(TCharts, SeriesFormulaSetStandsAsGivenAndNamesTheParts)
{
    const TComPtr<IWorksheet> sheet = Block(QStringLiteral("Sales"));
    THostChartObject *host = HostSheet().AddChart(1, 8);
    const TComPtr<IChart> chart = host->Chart();
    chart->SetSourceData(sheet->Range(QStringLiteral("A1:C4")).Get(), xlColumns);
    // A comma separates arguments only outside quotes, as in 'My, Data' and "a, b". The keyword
    // may be in lower case, blanks around arguments are dropped, and the fourth argument is not
    // kept among the parts. Two arguments, five arguments, an open quote or a missing SERIES leave
    // the parts empty, yet the text is still stored as given.
    const struct
    {
        const char *Formula;
        TChartSeries Parts; // what a file keeps; none for a text that is no series
    } cases[] = {
        { "=SERIES(Sales!$B$1,Sales!$A$2:$A$4,Sales!$B$2:$B$4,1)",
          { "Sales!$B$1", "Sales!$A$2:$A$4", "Sales!$B$2:$B$4", {} } },
        { "=series( 'My, Data'!$A$1 , ,'My, Data'!$B$2:$B$4)",
          { "'My, Data'!$A$1", "", "'My, Data'!$B$2:$B$4", {} } },
        { "=SERIES(\"a, b\",Data!Sales,Data!#REF!,2)",
          { "\"a, b\"", "Data!Sales", "Data!#REF!", {} } },
        { "=SERIES(Sales!$B$1,1)", {} },
        { "=SERIES(a,b,c,d,e)", {} },
        { "=SERIES('open,b,c)", {} },
        { "", {} },
        { "Sales!$B$2:$B$4", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Formula);
        // Reset in every round, so that the check of Saved below shows that this very SetFormula
        // marked the workbook as changed, even for a text without parts.
        Book->SetSaved(true);
        const QString formula = QString::fromUtf8(c.Formula);
        chart->SeriesCollection()->Item(2)->SetFormula(formula);
        EXPECT_EQ(chart->SeriesCollection()->Item(2)->Formula(), formula);
        // Series() counts from 0 and Item from 1, so both reach the second series.
        TChartSeries parts = host->Series()[1];
        EXPECT_EQ(parts.Formula, formula);
        // The text has just been compared. It is cleared so that the remaining parts can be
        // compared with a value whose Formula is unset.
        parts.Formula.reset();
        EXPECT_EQ(parts, c.Parts);
        EXPECT_FALSE(Book->Saved());
        EXPECT_EQ(chart->SeriesCollection()->Item(1)->Formula(),
                  "=SERIES(Sales!$B$1,Sales!$A$2:$A$4,Sales!$B$2:$B$4,1)")
            << "the other series stays";
    }
    chart->SetSourceData(sheet->Range(QStringLiteral("A1:C4")).Get(), xlColumns);
    EXPECT_EQ(chart->SeriesCollection()->Item(2)->Formula(),
              "=SERIES(Sales!$C$1,Sales!$A$2:$A$4,Sales!$C$2:$C$4,2)")
        << "new source data replaces the text";
    const TComPtr<ISeries> second = chart->SeriesCollection()->Item(2);
    // B1:B4 gives a single series, so the second one held above no longer exists. Setting its
    // formula must throw instead of writing past the end.
    chart->SetSourceData(sheet->Range(QStringLiteral("B1:B4")).Get(), xlColumns);
    EXPECT_THROW(second->SetFormula(QStringLiteral("=SERIES(,,Sales!$B$2,1)")), TExcelError)
        << "a series that is gone";
}

TEST_F(TCharts, SeriesStopAtTheChartsLimit)
{
    const TComPtr<IChart> chart = HostSheet().AddChart(1, 1)->Chart();
    // Plotted by rows, 1000 rows ask for 1000 series. The surplus is dropped without an exception.
    chart->SetSourceData(Sheet->Range(QStringLiteral("A1:A1000")).Get(), xlRows);
    EXPECT_EQ(chart->SeriesCollection()->Count(), XlMaxChartSeries);
}

TEST_F(TCharts, ShapesAndChartObjectsNameTheSameCharts)
{
    THostWorksheet &sheet = HostSheet();
    sheet.AddChart(2, 2);
    sheet.AddChart(20, 2);
    // The collection is fetched once and keeps showing the sheet's current charts, including the
    // name given further down.
    const TComPtr<IShapes> shapes = Sheet->Shapes();
    ASSERT_EQ(shapes->Count(), 2);
    EXPECT_EQ(shapes->Item(1)->Type(), msoChart);
    EXPECT_EQ(shapes->Item(1)->Name(), "Chart 1");
    EXPECT_EQ(shapes->Item(2)->Name(), "Chart 2");
    EXPECT_EQ(Sheet->ChartObjects()->Count(), 2);
    EXPECT_EQ(Sheet->ChartObjects(QStringLiteral("Chart 2"))->Name(), "Chart 2");
    EXPECT_TRUE(Sheet->ChartObjects(QStringLiteral("Chart 2"))->Chart());
    EXPECT_THROW(Sheet->ChartObjects(QStringLiteral("chart 2")), TExcelError) << "exact names";
    EXPECT_THROW(shapes->Item(3), TExcelError);
    EXPECT_THROW(sheet.AddChart(1, 1, QStringLiteral("Chart 1")), TExcelError);
    // A name taken by a chart read from a file is skipped.
    sheet.AddChart(1, 1, QStringLiteral("Chart 4"));
    // Chart 1, Chart 2 and Chart 4 exist by now. The unused name Chart 3 is not filled in.
    EXPECT_EQ(sheet.AddChart(1, 1)->Name(), "Chart 5");
    // Renamed: found under the new name only; a taken or empty name is refused.
    sheet.Charts()[1]->SetName(QStringLiteral("Sales"));
    EXPECT_EQ(shapes->Item(2)->Name(), "Sales");
    EXPECT_EQ(Sheet->ChartObjects(QStringLiteral("Sales"))->Name(), "Sales");
    EXPECT_THROW(Sheet->ChartObjects(QStringLiteral("Chart 2")), TExcelError);
    // Both refusals must leave the chart usable; the index counts from 0, so this is the chart
    // that Item(2) names.
    EXPECT_THROW(sheet.Charts()[1]->SetName(QStringLiteral("Chart 1")), TExcelError);
    EXPECT_THROW(sheet.Charts()[1]->SetName(QString()), TExcelError);
}

TEST_F(TCharts, ChartsOfAClosedWorkbookThrow)
{
    const TComPtr<IChart> chart = HostSheet().AddChart(1, 1)->Chart();
    const TComPtr<IChartObject> object = Sheet->ChartObjects()->Item(1);
    const TComPtr<IShapes> shapes = Sheet->Shapes();
    // The three objects above were fetched before the close and are still held. They must answer
    // with an exception instead of reaching into the closed workbook.
    Book->Close();
    EXPECT_THROW(chart->SeriesCollection(), TExcelError);
    EXPECT_THROW(object->Name(), TExcelError);
    EXPECT_THROW(shapes->Count(), TExcelError);
}

class TNewChartRecorder : public IApplicationEvents
{
public:
    QStringList Lines;
    void WorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart) override
    {
        // The event hands the chart over as a plain IDispatch. If that gives no IChart, the line
        // says "none" and the comparison fails.
        const TComPtr<IChart> chart = ComQuery<IChart>(iChart);
        // Reading the first series inside the handler also proves that the chart had its source
        // data before the event was fired.
        Lines << iWorkbook->Name() + u' '
                + (chart ? chart->SeriesCollection()->Item(1)->Formula() : QStringLiteral("none"));
    }
};

TEST_F(TCharts, InsertChartFiresWorkbookNewChartWithTheChartUnlessEventsAreOff)
{
    const TComPtr<IWorksheet> sheet = Block(QStringLiteral("Sales"));
    TNewChartRecorder recorder;
    App->AddEventListener(&recorder);
    // No direction is given, so the shape of the range decides: A1:C4 is higher than wide and is
    // plotted by columns, while A1:C2 below is plotted by rows.
    const TComPtr<IChart> chart = App->InsertChart(sheet->Range(QStringLiteral("A1:C4")).Get());
    EXPECT_EQ(recorder.Lines,
              QStringList { "Book1 =SERIES(Sales!$B$1,Sales!$A$2:$A$4,Sales!$B$2:$B$4,1)" });
    EXPECT_EQ(sheet->Shapes()->Count(), 1);
    EXPECT_EQ(sheet->Shapes()->Item(1)->Name(), "Chart 1");

    App->SetEnableEvents(false);
    App->InsertChart(sheet->Range(QStringLiteral("A1:C2")).Get());
    App->SetEnableEvents(true);
    EXPECT_EQ(recorder.Lines.size(), 1) << "no event while events are off";
    EXPECT_EQ(sheet->Shapes()->Count(), 2) << "the chart is made all the same";
    EXPECT_EQ(sheet->ChartObjects(QStringLiteral("Chart 2"))
                  ->Chart()
                  ->SeriesCollection()
                  ->Item(1)
                  ->Formula(),
              "=SERIES(Sales!$A$2,Sales!$B$1:$C$1,Sales!$B$2:$C$2,1)")
        << "wider than high: plotted by rows";
    // The recorder is a local of this test and App outlives it, so it has to be taken out before
    // the test returns.
    App->RemoveEventListener(&recorder);
}

TEST(ChartSheetNames, AreQuotedWhereAReferenceNeedsIt)
{
    // A name is quoted if it could be read as something else: A1 and xfd7 are cells, R1C1 and C
    // belong to row and column notation. ABCD1 has four letters, which lies beyond the last column
    // XFD, so it stays bare. An apostrophe inside a quoted name is doubled, as in 'O''Brien'.
    const QList<QPair<QString, QString>> cases {
        { "Sales", "Sales" },
        { "My Data", "'My Data'" },
        { "Q1-2026", "'Q1-2026'" },
        { "O'Brien", "'O''Brien'" },
        { "A1", "'A1'" },
        { "xfd7", "'xfd7'" },
        { "R1C1", "'R1C1'" },
        { "C", "'C'" },
        { "1Q", "'1Q'" },
        { "Übersicht", "Übersicht" },
        { "_Data.2026", "_Data.2026" },
        { "ABCD1", "ABCD1" },
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(QuotedSheetName(name), expected) << name.toStdString();
}

} // namespace
