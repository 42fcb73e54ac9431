#pragma once

// Value types and constants of the spreadsheet object model, shared by the host and the add-in.
// Header-only: the add-in links none of the host's code.

#include <QString>

#include <stdexcept>

// A sheet is XlMaxRows rows by XlMaxColumns columns, A1 to XFD1048576.
constexpr int XlMaxRows = 1048576;
constexpr int XlMaxColumns = 16384;

// Colours are the platform's numbers: blue * 65536 + green * 256 + red.
constexpr int XlColorWhite = 16777215; // what an unfilled cell's interior reads

constexpr int xlCalculationAutomatic = -4105;
constexpr int xlCalculationManual = -4135;

constexpr int xlGeneral = 1;
constexpr int xlLeft = -4131;
constexpr int xlCenter = -4108;
constexpr int xlRight = -4152;
constexpr int xlTop = -4160;
constexpr int xlBottom = -4107;

constexpr int xlEdgeLeft = 7;
constexpr int xlEdgeTop = 8;
constexpr int xlEdgeBottom = 9;
constexpr int xlEdgeRight = 10;
constexpr int xlContinuous = 1;
constexpr int xlLineStyleNone = -4142;
constexpr int xlThin = 2;

constexpr int xlShiftDown = -4121;
constexpr int xlShiftUp = -4162;
constexpr int xlFormatFromLeftOrAbove = 0;

constexpr int xlDecimalSeparator = 3;
constexpr int xlThousandsSeparator = 4;

constexpr int xlSummaryAbove = 0;
constexpr int xlSummaryBelow = 1;

constexpr int msoLanguageIDUI = 2;

// Shapes and charts.
constexpr int msoChart = 3;
constexpr int xlRows = 1;
constexpr int xlColumns = 2;
constexpr int xlArea = 1;
constexpr int xlLine = 4;
constexpr int xlPie = 5;
constexpr int xlColumnClustered = 51;
constexpr int xlBarClustered = 57;
// At most this many series in one chart; SetSourceData keeps the first ones.
constexpr int XlMaxChartSeries = 255;

// Deepest outline level of a row or column.
constexpr int XlMaxOutlineLevel = 7;

// One rectangle of cells, 1-based and inclusive.
struct TXlArea
{
    int Top = 1;
    int Left = 1;
    int Bottom = 1;
    int Right = 1;

    int RowCount() const { return Bottom - Top + 1; }
    int ColumnCount() const { return Right - Left + 1; }
    qint64 CellCount() const { return qint64(RowCount()) * ColumnCount(); }
    bool EntireRows() const { return Left == 1 && Right == XlMaxColumns; }
    bool EntireColumns() const { return Top == 1 && Bottom == XlMaxRows; }
    bool Contains(int iRow, int iColumn) const
    {
        return iRow >= Top && iRow <= Bottom && iColumn >= Left && iColumn <= Right;
    }
    bool operator==(const TXlArea &) const = default;
};

// Every failure of the object model: a bad argument, an address beyond the sheet, a formula that
// does not parse, an object that is gone. Callers catch it at the levels where they handle
// failures; it crosses into the add-in, hence the default visibility.
class __attribute__((visibility("default"))) TExcelError : public std::runtime_error
{
public:
    explicit TExcelError(const QString &iMessage)
        : std::runtime_error(iMessage.toStdString())
    {
    }
    QString Message() const { return QString::fromStdString(what()); }
};
