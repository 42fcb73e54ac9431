#pragma once

// Charts embedded in the host's worksheets: the chart objects with their shapes, the series
// and the rule by which SetSourceData derives series from a block of cells.

#include "platform/excel/HostModel.h"

#include <optional>
#include <vector>

// One series as its formula's parts: each a sheet-qualified absolute reference
// ("Sales!$B$2:$B$4", "'My Data'!$A$1"), a quoted text (only the name: "\"Total\"") or empty.
struct TChartSeries
{
    QString Name;
    QString Categories;
    QString Values;
    // The text set through the series' Formula, shown as it stands; none when the series was
    // derived by SetSourceData or read from a file.
    std::optional<QString> Formula;
    bool operator==(const TChartSeries &) const = default;
};

// A chart, its chart object and its shape: one object that shows the faces the object model
// asks for. Lives in its worksheet's list; knows its worksheet until the worksheet closes.
class THostChartObject final : public THostObject<IChartObject>
{
public:
    THostChartObject(THostWorksheet *iSheet, const QString &iName, int iRow, int iColumn);

    QString Name() override;
    TComPtr<IChart> Chart() override;

    // Host side.
    THostWorksheet &Sheet() const;
    // A new name for the chart, its object and its shape, as the user gives one; throws when
    // it is empty or another chart of the sheet has it.
    void SetName(const QString &iName);
    // The worksheet has closed: every member throws from now on.
    void Detach() { FSheet = nullptr; }
    // The cell under the chart's top-left corner.
    int Row() const { return FRow; }
    int Column() const { return FColumn; }
    // xlColumnClustered, xlBarClustered, xlLine, xlPie or xlArea.
    int ChartType() const { return FChartType; }
    void SetChartType(int iType) { FChartType = iType; }
    const std::vector<TChartSeries> &Series() const { return FSeries; }
    void SetSeries(std::vector<TChartSeries> iSeries);
    // "=SERIES(name,categories,values,order)" of series iIndex (0-based), or the text it was
    // given.
    QString SeriesFormula(size_t iIndex) const;
    // Series.Formula := iFormula (see ISeries).
    void SetSeriesFormula(size_t iIndex, const QString &iFormula);

private:
    THostWorksheet *FSheet; // Not owned; null once the worksheet has closed.
    QString FName;
    int FRow;
    int FColumn;
    int FChartType = xlColumnClustered;
    std::vector<TChartSeries> FSeries;
};

// The sheet name as a reference writes it: quoted when it is no plain name ('My Data',
// 'Q1-2026', 'A1', 'O''Brien').
QString QuotedSheetName(const QString &iName);
// The series SetSourceData makes of iArea on iSheetName's sheet, read from iStore.
std::vector<TChartSeries> SourceDataSeries(const TCellStore &iStore,
                                           const QString &iSheetName,
                                           const TXlArea &iArea,
                                           int iPlotBy);
