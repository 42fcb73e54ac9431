/*
 * Gives the charts of a worksheet their object-model faces and turns a block of cells into chart
 * series. The state lives in THostChartObject, which the worksheet keeps in its list; the series,
 * chart and shape classes are thin faces made on request that share it by counted reference. Calls
 * through a face go through Sheet(), which throws once the sheet has closed. SetSourceData leads
 * from a range through SourceDataSeries to SetSeries, while a series' Formula goes through
 * SetSeriesFormula and SeriesParts. InsertChart joins these steps: it adds the chart, sets its
 * source and then raises the new-chart event.
 */
#include "platform/excel/HostCharts.h"

#include "platform/com/ComVariant.h"

#include <algorithm>

namespace {

// Keeps the chart and a position, not the series itself. SetSeries may replace the whole list
// between two calls, so both members check the position again; after such a change the face shows
// whatever series now stands there.
class THostSeries final : public THostObject<ISeries>
{
public:
    THostSeries(THostChartObject *iChart, size_t iIndex)
        : FChart(TComPtr<THostChartObject>::Share(iChart))
        , FIndex(iIndex)
    {
    }
    QString Formula() override
    {
        // Called for its throw on a closed chart; the returned sheet is not needed.
        FChart->Sheet();
        if (FIndex >= FChart->Series().size())
            throw TExcelError(QStringLiteral("The series is gone."));
        return FChart->SeriesFormula(FIndex);
    }
    void SetFormula(const QString &iFormula) override
    {
        FChart->Sheet();
        if (FIndex >= FChart->Series().size())
            throw TExcelError(QStringLiteral("The series is gone."));
        FChart->SetSeriesFormula(FIndex, iFormula);
    }

private:
    TComPtr<THostChartObject> FChart;
    size_t FIndex;
};

class THostSeriesCollection final : public THostObject<ISeriesCollection>
{
public:
    explicit THostSeriesCollection(THostChartObject *iChart)
        : FChart(TComPtr<THostChartObject>::Share(iChart))
    {
    }
    int Count() override
    {
        FChart->Sheet();
        return int(FChart->Series().size());
    }
    TComPtr<ISeries> Item(int iIndex) override
    {
        // Count() throws when the chart has closed, so this line makes both checks. iIndex counts
        // from 1, the list from 0.
        if (iIndex < 1 || iIndex > Count())
            throw TExcelError(QStringLiteral("There is no series %1.").arg(iIndex));
        return HostAdopt<ISeries>(new THostSeries(FChart.Get(), size_t(iIndex - 1)));
    }

private:
    TComPtr<THostChartObject> FChart;
};

class THostChart final : public THostObject<IChart>
{
public:
    explicit THostChart(THostChartObject *iChart)
        : FChart(TComPtr<THostChartObject>::Share(iChart))
    {
    }
    TComPtr<ISeriesCollection> SeriesCollection() override
    {
        FChart->Sheet();
        return HostAdopt<ISeriesCollection>(new THostSeriesCollection(FChart.Get()));
    }
    // Narrows the source to one block of cells and replaces the chart's series by those derived
    // from it. The checks come before the first change, so a refused call leaves the old series in
    // place.
    void SetSourceData(IRange *iSource, int iPlotBy) override
    {
        THostWorksheet &chartSheet = FChart->Sheet();
        if (iPlotBy != xlRows && iPlotBy != xlColumns)
            throw TExcelError(
                QStringLiteral("SetSourceData: PlotBy %1 is none of xlRows 1 and xlColumns 2.")
                    .arg(iPlotBy));
        THostRange &source = THostRange::Of(iSource);
        if (source.AreaList().size() != 1)
            throw TExcelError(QStringLiteral("SetSourceData takes one area, not %1.")
                                  .arg(source.AreaList().size()));
        THostWorksheet &sheet = source.Sheet();
        // Another sheet of the same workbook is fine, since the references carry the sheet's name,
        // but they have no place for a workbook.
        if (sheet.Workbook() != chartSheet.Workbook())
            throw TExcelError(QStringLiteral("SetSourceData: the cells are in another workbook."));
        TXlArea area = source.AreaList().first();
        if (area.EntireRows() || area.EntireColumns()) {
            // Whole rows or columns: the cells in use.
            const std::optional<TXlArea> used = sheet.Store().Bounds();
            const TXlArea bounds = used.value_or(TXlArea());
            // The overlap of both areas: columns B:C on a sheet used in A1:D10 become B1:C10.
            area = { std::max(area.Top, bounds.Top),
                     std::max(area.Left, bounds.Left),
                     std::min(area.Bottom, bounds.Bottom),
                     std::min(area.Right, bounds.Right) };
            // No overlap leaves the edges crossed: column F with A1:D10 in use gives left 6 and
            // right 4. The first used cell is then plotted, so the area is never inverted.
            if (area.Top > area.Bottom || area.Left > area.Right)
                area = { bounds.Top, bounds.Left, bounds.Top, bounds.Left };
        }
        FChart->SetSeries(SourceDataSeries(sheet.Store(), sheet.Name(), area, iPlotBy));
        // The chart's own sheet has changed; the sheet that the cells come from has not.
        chartSheet.Changed();
    }

private:
    TComPtr<THostChartObject> FChart;
};

class THostShape final : public THostObject<IShape>
{
public:
    explicit THostShape(THostChartObject *iChart)
        : FChart(TComPtr<THostChartObject>::Share(iChart))
    {
    }
    int Type() override
    {
        FChart->Sheet();
        return msoChart;
    }
    QString Name() override { return FChart->Name(); }

private:
    TComPtr<THostChartObject> FChart;
};

// The sheet's charts as they are when an item is asked for.
template<typename TInterface, typename TItem, typename TMake>
class THostChartList : public THostObject<TInterface>
{
public:
    // iMake turns a chart object into the item that the collection hands out; shapes and chart
    // objects differ in nothing else here.
    THostChartList(THostWorksheet *iSheet, TMake iMake)
        : FSheet(TComPtr<THostWorksheet>::Share(iSheet))
        , FMake(iMake)
    {
    }
    int Count() override
    {
        FSheet->CheckAlive();
        return int(FSheet->Charts().size());
    }
    TComPtr<TItem> Item(int iIndex) override
    {
        if (iIndex < 1 || iIndex > Count())
            throw TExcelError(QStringLiteral("There is no chart %1 on the worksheet \"%2\".")
                                  .arg(iIndex)
                                  .arg(FSheet->Name()));
        return FMake(FSheet->Charts()[size_t(iIndex - 1)].Get());
    }

protected:
    TComPtr<THostWorksheet> FSheet;

private:
    TMake FMake;
};

TComPtr<IShape> MakeShape(THostChartObject *iChart)
{
    return HostAdopt<IShape>(new THostShape(iChart));
}

// The chart object is itself the item, so it is shared, where MakeShape creates a new shape on
// each call.
TComPtr<IChartObject> MakeChartObject(THostChartObject *iChart)
{
    return TComPtr<IChartObject>::Share(iChart);
}

class THostShapes final : public THostChartList<IShapes, IShape, decltype(&MakeShape)>
{
public:
    explicit THostShapes(THostWorksheet *iSheet)
        : THostChartList(iSheet, &MakeShape)
    {
    }
};

class THostChartObjects final
    : public THostChartList<IChartObjects, IChartObject, decltype(&MakeChartObject)>
{
public:
    explicit THostChartObjects(THostWorksheet *iSheet)
        : THostChartList(iSheet, &MakeChartObject)
    {
    }
    using THostChartList::Item;
    // The using declaration above keeps the look-up by position visible, which this overload would
    // otherwise hide.
    TComPtr<IChartObject> Item(const QString &iName) override
    {
        FSheet->CheckAlive();
        THostChartObject *chart = FSheet->FindChart(iName);
        if (!chart)
            throw TExcelError(QStringLiteral("There is no chart \"%1\" on the worksheet \"%2\".")
                                  .arg(iName, FSheet->Name()));
        return TComPtr<IChartObject>::Share(chart);
    }
};

bool IsText(const TCell &iCell)
{
    return iCell.Value.metaType().id() == QMetaType::QString;
}

// True when a stored cell of column iColumn between the rows holds a text.
bool ColumnHoldsText(const TCellStore &iStore, int iColumn, int iTop, int iBottom)
{
    const TCellStore::TColumn &cells = iStore.Column(iColumn);
    const auto [first, last] = TCellStore::Span(cells, iTop, iBottom);
    return std::any_of(cells.begin() + qsizetype(first), cells.begin() + qsizetype(last), IsText);
}

bool RowHoldsText(const TCellStore &iStore, int iRow, int iLeft, int iRight)
{
    // Stops at the last stored column, so a very wide row costs no look-ups in columns that hold
    // nothing.
    for (int c = iLeft; c <= std::min(iRight, iStore.ColumnCount()); ++c)
        if (const TCell *cell = iStore.Find(iRow, c); cell && IsText(*cell))
            return true;
    return false;
}

// The name, categories and values of "=SERIES(name,categories,values[,order])", split at the
// commas outside quoted sheet names and texts; nothing for any other text.
std::optional<TChartSeries> SeriesParts(const QString &iFormula)
{
    const QString text = iFormula.trimmed();
    static const QString lead = QStringLiteral("=SERIES(");
    if (!text.startsWith(lead, Qt::CaseInsensitive) || !text.endsWith(u')'))
        return std::nullopt;
    QStringList parts { QString() };
    QChar quote;
    // Walks the text between the brackets; chopped(1) leaves out the closing one. A comma splits
    // only while no quote is open: 'A,B'!$A$1,,Data!$B$2:$B$4,1 gives four parts, the second
    // empty.
    for (const QChar c : QStringView(text).mid(lead.size()).chopped(1)) {
        if (quote.isNull() && c == u',') {
            parts.append(QString());
            continue;
        }
        // A doubled quote inside quotes closes and opens again, which comes to the same.
        if (c == quote)
            quote = QChar();
        else if (quote.isNull() && (c == u'\'' || c == u'"'))
            quote = c;
        parts.last() += c;
    }
    // An open quote at the end or a wrong number of parts means no series formula. The fourth
    // part, the order, is accepted and then dropped.
    if (!quote.isNull() || parts.size() < 3 || parts.size() > 4)
        return std::nullopt;
    return TChartSeries { parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed(), {} };
}

} // namespace

QString QuotedSheetName(const QString &iName)
{
    bool plain = !iName.isEmpty() && (iName.front().isLetter() || iName.front() == u'_');
    for (const QChar c : iName)
        plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    if (plain) {
        // A name that reads as a cell ("A1", "xfd7") or in R1C1 style ("R", "C2", "R1C1") needs
        // its quotes too.
        const QString upper = iName.toUpper();
        // Counts the leading letters; one to three of them followed by digits alone read as a
        // cell. "Q12026" has one letter and is quoted, "ABCD12" has four and stays plain.
        qsizetype letters = 0;
        while (letters < upper.size() && upper[letters] >= u'A' && upper[letters] <= u'Z')
            ++letters;
        // Starts false when nothing follows the letters, so "Tax" is not taken for a cell.
        bool digitsOnly = letters < upper.size();
        for (qsizetype i = letters; i < upper.size(); ++i)
            digitsOnly = digitsOnly && upper[i] >= u'0' && upper[i] <= u'9';
        const bool cell = letters > 0 && letters <= 3 && digitsOnly;
        bool r1c1 = upper == u"R" || upper == u"C";
        for (const QChar lead : { QChar(u'R'), QChar(u'C') })
            if (upper.front() == lead && upper.size() > 1) {
                bool rest = true;
                // After a leading R or C, digits and further Rs and Cs count as R1C1 style: "R1C1"
                // and "RC" are quoted, while "Rate" fails at its A and stays plain.
                for (qsizetype i = 1; i < upper.size(); ++i)
                    rest = rest
                        && ((upper[i] >= u'0' && upper[i] <= u'9') || upper[i] == u'R'
                            || upper[i] == u'C');
                r1c1 = r1c1 || rest;
            }
        if (!cell && !r1c1)
            return iName;
    }
    QString quoted = iName;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Works in length and breadth so that one loop serves both directions. For A1:C4 on "Sales" by
// columns, with texts in A2:A4, the length runs from row 1 to 4 and the breadth from column 1 to
// 3. The first series gets the name Sales!$B$1, the categories Sales!$A$2:$A$4 and the values
// Sales!$B$2:$B$4; the second the same of column C.
std::vector<TChartSeries> SourceDataSeries(const TCellStore &iStore,
                                           const QString &iSheetName,
                                           const TXlArea &iArea,
                                           int iPlotBy)
{
    const QString sheet = QuotedSheetName(iSheetName) + u'!';
    const auto reference = [&](const TXlArea &iPart) { return sheet + AreaAddress(iPart); };
    const bool byColumns = iPlotBy == xlColumns;
    // Along a series (the block's length) and across the series (its breadth).
    const int lengthFirst = byColumns ? iArea.Top : iArea.Left;
    const int lengthLast = byColumns ? iArea.Bottom : iArea.Right;
    const int breadthFirst = byColumns ? iArea.Left : iArea.Top;
    const int breadthLast = byColumns ? iArea.Right : iArea.Bottom;
    // Turns length and breadth back into top, left, bottom, right.
    const auto part = [&](int iLengthFirst, int iLengthLast, int iBreadth) {
        return byColumns ? TXlArea { iLengthFirst, iBreadth, iLengthLast, iBreadth }
                         : TXlArea { iBreadth, iLengthFirst, iBreadth, iLengthLast };
    };

    // A block of one line holds values only; otherwise its first line names the series.
    const bool names = lengthLast > lengthFirst;
    const int valuesFirst = lengthFirst + (names ? 1 : 0);
    // The first line across holds categories only when it has a text below the names; a line of
    // numbers is plotted as a series. A breadth of at least two ensures that a series is left
    // over.
    const bool categories = breadthLast > breadthFirst
        && (byColumns ? ColumnHoldsText(iStore, breadthFirst, valuesFirst, lengthLast)
                      : RowHoldsText(iStore, breadthFirst, valuesFirst, lengthLast));
    std::vector<TChartSeries> result;
    for (int b = breadthFirst + (categories ? 1 : 0);
         b <= breadthLast && int(result.size()) < XlMaxChartSeries;
         ++b) {
        TChartSeries series;
        if (names)
            series.Name = reference(part(lengthFirst, lengthFirst, b));
        if (categories)
            series.Categories = reference(part(valuesFirst, lengthLast, breadthFirst));
        series.Values = reference(part(valuesFirst, lengthLast, b));
        result.push_back(std::move(series));
    }
    return result;
}

// ---- chart object

THostChartObject::THostChartObject(THostWorksheet *iSheet,
                                   const QString &iName,
                                   int iRow,
                                   int iColumn)
    : FSheet(iSheet)
    , FName(iName)
    , FRow(iRow)
    , FColumn(iColumn)
{
}

// The gate of the other members: throws after Detach and when the sheet itself is no longer alive.
THostWorksheet &THostChartObject::Sheet() const
{
    if (!FSheet)
        throw TExcelError(QStringLiteral("The chart \"%1\" is closed.").arg(FName));
    FSheet->CheckAlive();
    return *FSheet;
}

QString THostChartObject::Name()
{
    Sheet();
    return FName;
}

void THostChartObject::SetName(const QString &iName)
{
    THostWorksheet &sheet = Sheet();
    // Finding this chart under the name is no clash, so giving a chart its present name succeeds.
    const THostChartObject *other = sheet.FindChart(iName);
    if (iName.isEmpty() || (other && other != this))
        throw TExcelError(QStringLiteral("A chart cannot be named \"%1\" on the worksheet \"%2\".")
                              .arg(iName, sheet.Name()));
    FName = iName;
    sheet.Changed();
}

TComPtr<IChart> THostChartObject::Chart()
{
    Sheet();
    return HostAdopt<IChart>(new THostChart(this));
}

// Does not report a change to the worksheet; SetSourceData does that after the call.
void THostChartObject::SetSeries(std::vector<TChartSeries> iSeries)
{
    FSeries = std::move(iSeries);
}

QString THostChartObject::SeriesFormula(size_t iIndex) const
{
    // A text set by the user comes back unchanged, even when SeriesParts could not read it.
    const TChartSeries &series = FSeries.at(iIndex);
    if (series.Formula)
        return *series.Formula;
    return QStringLiteral("=SERIES(%1,%2,%3,%4)")
        .arg(series.Name, series.Categories, series.Values)
        .arg(iIndex + 1);
}

void THostChartObject::SetSeriesFormula(size_t iIndex, const QString &iFormula)
{
    TChartSeries &series = FSeries.at(iIndex);
    // A text that does not parse leaves name, categories and values empty, so the old references
    // do not outlive the formula that replaced them.
    series = SeriesParts(iFormula).value_or(TChartSeries());
    series.Formula = iFormula;
    Sheet().Changed();
}

// ---- worksheet and application

TComPtr<IShapes> THostWorksheet::Shapes()
{
    CheckAlive();
    return HostAdopt<IShapes>(new THostShapes(this));
}

TComPtr<IChartObjects> THostWorksheet::ChartObjects()
{
    CheckAlive();
    return HostAdopt<IChartObjects>(new THostChartObjects(this));
}

THostChartObject *THostWorksheet::FindChart(const QString &iName) const
{
    // The comparison is exact, case included. Name() checks the sheet, so a closed sheet throws
    // here.
    for (const TComPtr<THostChartObject> &chart : FCharts)
        if (chart->Name() == iName)
            return chart.Get();
    return nullptr;
}

THostChartObject *THostWorksheet::AddChart(int iRow, int iColumn, const QString &iName)
{
    CheckAlive();
    if (iRow < 1 || iRow > XlMaxRows || iColumn < 1 || iColumn > XlMaxColumns)
        throw TExcelError(
            QStringLiteral("A chart cannot stand at row %1, column %2.").arg(iRow).arg(iColumn));
    QString name = iName;
    // Starts one past the number of charts and goes on until a name is free: with "Chart 1" and
    // "Chart 3" present it tries "Chart 3", finds it taken and settles on "Chart 4".
    if (name.isEmpty())
        for (size_t n = FCharts.size() + 1; name.isEmpty() || FindChart(name); ++n)
            name = QStringLiteral("Chart %1").arg(n);
    else if (FindChart(name))
        throw TExcelError(QStringLiteral("A chart \"%1\" exists already on the worksheet \"%2\".")
                              .arg(name, FName));
    FCharts.push_back(
        TComPtr<THostChartObject>::Adopt(new THostChartObject(this, name, iRow, iColumn)));
    Changed();
    // The worksheet's list owns the chart; the caller gets a plain pointer.
    return FCharts.back().Get();
}

TComPtr<IChart> THostApplication::InsertChart(IRange *iSource)
{
    THostRange &source = THostRange::Of(iSource);
    THostWorksheet &sheet = source.Sheet();
    const TXlArea &area = source.AreaList().first();
    // Leaves one free column beside the data: for A1:B5 the chart stands in column 4. At the
    // sheet's right edge it is held at the last column.
    THostChartObject *chart = sheet.AddChart(area.Top, std::min(area.Right + 2, int(XlMaxColumns)));
    const TComPtr<IChart> result = chart->Chart();
    // The longer side becomes the length of the series; a square block is plotted by columns.
    result->SetSourceData(iSource, area.ColumnCount() > area.RowCount() ? xlRows : xlColumns);
    // Raised after the source is set, so a listener finds the series in place.
    RaiseWorkbookNewChart(sheet.Workbook(), result.Get());
    return result;
}
