#pragma once

// The spreadsheet object model as the add-in sees it: abstract interfaces, members named as the
// object model's. The host implements them; the add-in holds counted references (TComPtr) and
// asks for kinds and identity through QueryInterface, never through the C++ type system.
// Indexes are 1-based. Every failure throws TExcelError. One thread only.

#include "platform/com/ComConnection.h"
#include "platform/com/ComTypes.h"
#include "platform/excel/ExcelTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class IApplication;
class IWorkbook;
class IWorksheet;
class IRange;

// The interface iId of iObject (with a reference of its own), or nothing.
template<typename TInterface> TComPtr<TInterface> ComQuery(IUnknown *iObject)
{
    void *result = nullptr;
    if (!iObject || Failed(iObject->QueryInterface(TInterface::Iid, &result)))
        return {};
    return TComPtr<TInterface>::Adopt(static_cast<TInterface *>(result));
}

// True when both references name one object (compared by their IUnknown).
inline bool ComSameObject(IUnknown *iFirst, IUnknown *iSecond)
{
    if (!iFirst || !iSecond)
        return iFirst == iSecond;
    void *first = nullptr;
    void *second = nullptr;
    iFirst->QueryInterface(IID_IUnknown, &first);
    iSecond->QueryInterface(IID_IUnknown, &second);
    const bool same = first && first == second;
    if (first)
        static_cast<IUnknown *>(first)->Release();
    if (second)
        static_cast<IUnknown *>(second)->Release();
    return same;
}

class IInterior : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{E75B2E88-39F4-4508-B9A4-33D12411AC7C}");
    virtual int Color() = 0;
    virtual void SetColor(int iColor) = 0;

protected:
    ~IInterior() = default;
};

class IFont : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{23CDBD97-950D-46B3-A5A9-055E4E4A53E0}");
    virtual int Color() = 0;
    virtual void SetColor(int iColor) = 0;
    virtual bool Bold() = 0;
    virtual void SetBold(bool iBold) = 0;

protected:
    ~IFont() = default;
};

// One edge (xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight) of the cells along that side.
class IBorder : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{3B11B70D-3C8B-4D4E-ABC5-627A84C85B6B}");
    virtual int Color() = 0;
    virtual void SetColor(int iColor) = 0;
    virtual int LineStyle() = 0;
    virtual void SetLineStyle(int iStyle) = 0;
    virtual int Weight() = 0;
    virtual void SetWeight(int iWeight) = 0;

protected:
    ~IBorder() = default;
};

class IComment : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{902B66EB-820A-4D7C-B29D-F4A98567F547}");
    virtual QString Text() = 0;

protected:
    ~IComment() = default;
};

class IAreas : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{A3F119D2-48F7-48E6-A197-FC6FD293D9DB}");
    virtual int Count() = 0;
    virtual TComPtr<IRange> Item(int iIndex) = 0;

protected:
    ~IAreas() = default;
};

// Cells of one worksheet in one or more rectangular areas. A range is a value: it names cells
// by position and stays valid across inserts, deletes and a closed workbook (which then throws).
class IRange : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{93304C12-C1A3-4FFC-9E84-B10B4F04562F}");

    virtual TComPtr<IWorksheet> Worksheet() = 0;

    // One cell: its value (Empty, double, QString, bool, an error). More: a 2-D matrix of the
    // first area, a QVariantList of rows, each a QVariantList.
    virtual QVariant Value() = 0;
    // A scalar goes into every cell, a 2-D matrix into the first cells of every area, a text
    // beginning with "=" is a formula.
    virtual void SetValue(const QVariant &iValue) = 0;
    virtual QVariant Value2() = 0;
    virtual void SetValue2(const QVariant &iValue) = 0;
    // The formula text of the first cell; of a constant its text, of an empty cell "".
    virtual QString Formula() = 0;
    // As SetValue: a number, a Boolean or an error value is stored as that constant, a text
    // beginning with "=" is a formula, other text a constant.
    virtual void SetFormula(const QVariant &iFormula) = 0;
    virtual QString Formula2() = 0;
    virtual void SetFormula2(const QString &iFormula) = 0;

    virtual int Row() = 0;
    virtual int Column() = 0;
    // The range counted by rows or columns: Rows()->Count() is its number of rows.
    virtual TComPtr<IRange> Rows() = 0;
    virtual TComPtr<IRange> Columns() = 0;
    virtual qint64 Count() = 0;
    // Relative to the first cell of the first area.
    virtual TComPtr<IRange> Cells(int iRow, int iColumn) = 0;
    virtual TComPtr<IAreas> Areas() = 0;
    // "$B$7", "$A$2:$B$6", "$3:$4", "$C:$C"; areas joined by ",".
    virtual QString Address() = 0;
    virtual TComPtr<IRange> EntireRow() = 0;
    virtual TComPtr<IRange> EntireColumn() = 0;
    virtual void Select() = 0;

    virtual TComPtr<IInterior> Interior() = 0;
    virtual TComPtr<IFont> Font() = 0;
    virtual TComPtr<IBorder> Borders(int iEdge) = 0;
    virtual int HorizontalAlignment() = 0;
    virtual void SetHorizontalAlignment(int iAlignment) = 0;
    virtual int VerticalAlignment() = 0;
    virtual void SetVerticalAlignment(int iAlignment) = 0;
    // In the host's separators (International(3) and (4)).
    virtual QString NumberFormatLocal() = 0;
    virtual void SetNumberFormatLocal(const QString &iFormat) = 0;

    // Nothing, or the comment of the first cell.
    virtual TComPtr<IComment> Comment() = 0;
    // On the first cell; throws when it has a comment already.
    virtual TComPtr<IComment> AddComment(const QString &iText) = 0;
    virtual void ClearComments() = 0;

    // Contents, formats and comments.
    virtual void Clear() = 0;
    virtual void ClearFormats() = 0;
    // Outline levels of the range's rows (columns, for entire columns) back to 0.
    virtual void ClearOutline() = 0;
    virtual void Insert(int iShift = xlShiftDown, int iCopyOrigin = xlFormatFromLeftOrAbove) = 0;
    virtual void Delete(int iShift = xlShiftUp) = 0;
    // Entire rows or entire columns only.
    virtual bool Hidden() = 0;
    virtual void SetHidden(bool iHidden) = 0;
    // One outline level more for the range's rows (columns, for entire columns).
    virtual void Group() = 0;

protected:
    ~IRange() = default;
};

// One series of a chart: "=SERIES(name,categories,values,order)" with sheet-qualified absolute
// references ('My Data'!$B$2:$B$4); name and categories may be empty.
class ISeries : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{6C3E7A51-2B0F-4C0E-9E55-7B8C0D0A4E21}");
    virtual QString Formula() = 0;
    // Kept as given, so that a test can give a series what a workbook from a file may hold
    // (a defined name, "#REF!", a text no chart would take); a text of the form
    // "=SERIES(name,categories,values[,order])" also becomes the parts that a file keeps.
    virtual void SetFormula(const QString &iFormula) = 0;

protected:
    ~ISeries() = default;
};

class ISeriesCollection : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{0F5B7F0E-3A58-4C7B-8E0D-1A2B9C6E5D43}");
    virtual int Count() = 0;
    virtual TComPtr<ISeries> Item(int iIndex) = 0;

protected:
    ~ISeriesCollection() = default;
};

class IChart : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{4B1D8E22-6F3A-4D1C-A0B7-2E9F5C3D7A65}");
    virtual TComPtr<ISeriesCollection> SeriesCollection() = 0;
    // Replaces the series by those of the range's one area: with xlColumns the first row gives
    // the series names, the first column the categories when it holds text, one series per
    // remaining column; xlRows is the transpose.
    virtual void SetSourceData(IRange *iSource, int iPlotBy = xlColumns) = 0;

protected:
    ~IChart() = default;
};

// A chart embedded in a worksheet; its shape has the same name.
class IChartObject : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{9A2C6D13-5E7B-4F80-B1C4-3D6E8F0A2B87}");
    virtual QString Name() = 0;
    virtual TComPtr<IChart> Chart() = 0;

protected:
    ~IChartObject() = default;
};

class IChartObjects : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{2E7F9B34-8C1D-4A63-9D25-6F0B1E3C5A98}");
    virtual int Count() = 0;
    virtual TComPtr<IChartObject> Item(int iIndex) = 0;
    // Exactly as named.
    virtual TComPtr<IChartObject> Item(const QString &iName) = 0;

protected:
    ~IChartObjects() = default;
};

class IShape : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{7D4A1F56-0B9E-4C27-8E31-5A6C2D8F4B09}");
    // msoChart for a chart.
    virtual int Type() = 0;
    virtual QString Name() = 0;

protected:
    ~IShape() = default;
};

class IShapes : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{C5E8B267-1D3F-4A90-8B42-7E9D0F6A1C3B}");
    virtual int Count() = 0;
    virtual TComPtr<IShape> Item(int iIndex) = 0;

protected:
    ~IShapes() = default;
};

class IOutline : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{A67B5463-E788-4BA1-AF47-4FA5C18A5C4C}");
    virtual int SummaryRow() = 0;
    virtual void SetSummaryRow(int iSummaryRow) = 0;

protected:
    ~IOutline() = default;
};

class IWorksheet : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{5A1749A3-40B2-41BA-90AC-2251A34FF3C1}");
    virtual QString Name() = 0;
    virtual TComPtr<IWorkbook> Parent() = 0;
    // The bounding box of the cells holding a value, formula, format or comment; A1 when none.
    virtual TComPtr<IRange> UsedRange() = 0;
    virtual TComPtr<IRange> Cells(int iRow, int iColumn) = 0;
    // "B2", "$A$1:C3", "3:5", "C:D"; with iCell2 the rectangle spanning both.
    virtual TComPtr<IRange> Range(const QString &iCell1, const QString &iCell2 = QString()) = 0;
    virtual TComPtr<IRange> Range(IRange *iCell1, IRange *iCell2) = 0;
    // The whole sheet, counted by rows.
    virtual TComPtr<IRange> Rows() = 0;
    virtual void Activate() = 0;
    virtual TComPtr<IOutline> Outline() = 0;
    // The embedded charts, in the order they were made.
    virtual TComPtr<IShapes> Shapes() = 0;
    virtual TComPtr<IChartObjects> ChartObjects() = 0;
    TComPtr<IChartObject> ChartObjects(const QString &iName) { return ChartObjects()->Item(iName); }

protected:
    ~IWorksheet() = default;
};

class IWorksheets : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{954319FE-D2C2-4030-B0F3-09DF91382042}");
    virtual int Count() = 0;
    virtual TComPtr<IWorksheet> Item(int iIndex) = 0;
    // Without regard to case.
    virtual TComPtr<IWorksheet> Item(const QString &iName) = 0;

protected:
    ~IWorksheets() = default;
};

class IWorkbook : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{5BF4F852-AF48-43C0-A4F3-E544C73646F7}");
    virtual QString Name() = 0;
    // The folder, without a trailing separator; "" while never saved.
    virtual QString Path() = 0;
    // False after any change.
    virtual bool Saved() = 0;
    virtual void SetSaved(bool iSaved) = 0;
    // Without saving. Does nothing when WorkbookBeforeClose cancels.
    virtual void Close() = 0;
    // The document property "Comments".
    virtual QString Comments() = 0;
    virtual void SetComments(const QString &iComments) = 0;
    virtual TComPtr<IWorksheets> Worksheets() = 0;
    virtual TComPtr<IWorksheet> ActiveSheet() = 0;
    // Writes the workbook to Path and Name as an ".xlsx" file; Saved becomes True.
    virtual void Save() = 0;
    // Writes it to iFilename, which becomes its Name and Path; Saved becomes True.
    virtual void SaveAs(const QString &iFilename) = 0;
    // Writes a copy to iFilename; Name, Path and Saved stay as they are.
    virtual void SaveCopyAs(const QString &iFilename) = 0;

protected:
    ~IWorkbook() = default;
};

class IWorkbooks : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{85705337-D7EF-466A-8FCF-9E6247DE9281}");
    virtual int Count() = 0;
    // In open order.
    virtual TComPtr<IWorkbook> Item(int iIndex) = 0;
    // A new workbook with one sheet, made active.
    virtual TComPtr<IWorkbook> Add() = 0;
    // Opens an ".xlsx" file as a new workbook, made active, after which WorkbookOpen fires.
    // Throws, leaving the collection as it was, when the file cannot be read or a workbook of
    // its name is open. Options as the object model's: Null (or Empty) is "not given";
    // a password, a format, an origin, a delimiter or a converter is refused, and so are
    // ReadOnly True and Editable False (every workbook here is editable).
    virtual TComPtr<IWorkbook> Open(const QString &iFilename,
                                    const QVariant &iUpdateLinks,
                                    const QVariant &iReadOnly,
                                    const QVariant &iFormat,
                                    const QVariant &iPassword,
                                    const QVariant &iWriteResPassword,
                                    const QVariant &iIgnoreReadOnlyRecommended,
                                    const QVariant &iOrigin,
                                    const QVariant &iDelimiter,
                                    const QVariant &iEditable,
                                    const QVariant &iNotify,
                                    const QVariant &iConverter,
                                    const QVariant &iAddToMru,
                                    int iLcid)
        = 0;
    TComPtr<IWorkbook> Open(const QString &iFilename)
    {
        return Open(iFilename, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0);
    }

protected:
    ~IWorkbooks() = default;
};

// Office's command bars. Its connection point for CommandBarsEventsIid takes IDispatch sinks
// and calls their Invoke with DISPID 1 (OnUpdate) when the state of the commands changes.
class ICommandBars : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{000C0302-0000-0000-C000-000000000046}");
    virtual bool GetEnabledMso(const QString &iIdMso) = 0;

protected:
    ~ICommandBars() = default;
};

constexpr TGuid CommandBarsEventsIid = ComGuid("{000C0352-0000-0000-C000-000000000046}");
constexpr TDispId CommandBarsOnUpdate = 1;

class ILanguageSettings : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{88B4A424-7ABB-4938-BE20-4D730BB4D139}");
    // A locale identifier; msoLanguageIDUI is the user interface's.
    virtual int LanguageID(int iType) = 0;

protected:
    ~ILanguageSettings() = default;
};

// The application's events, for a listener that the add-in registers. Not fired while
// EnableEvents is False.
class IApplicationEvents
{
public:
    // ioCancel set to true: the double-click does not start editing the cell.
    virtual void SheetBeforeDoubleClick(IWorksheet *iSheet, IRange *iTarget, bool &ioCancel);
    virtual void WorkbookActivate(IWorkbook *iWorkbook);
    // ioCancel set to true: the workbook stays open.
    virtual void WorkbookBeforeClose(IWorkbook *iWorkbook, bool &ioCancel);
    virtual void WorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart);
    virtual void WorkbookOpen(IWorkbook *iWorkbook);

protected:
    ~IApplicationEvents() = default;
};

inline void IApplicationEvents::SheetBeforeDoubleClick(IWorksheet *, IRange *, bool &) { }
inline void IApplicationEvents::WorkbookActivate(IWorkbook *) { }
inline void IApplicationEvents::WorkbookBeforeClose(IWorkbook *, bool &) { }
inline void IApplicationEvents::WorkbookNewChart(IWorkbook *, IDispatch *) { }
inline void IApplicationEvents::WorkbookOpen(IWorkbook *) { }

class IApplication : public IDispatch
{
public:
    static constexpr TGuid Iid = ComGuid("{EB2BE7D1-76EC-434B-956A-C248BBA35E41}");

    virtual TComPtr<IWorkbooks> Workbooks() = 0;
    // Nothing when no workbook is open.
    virtual TComPtr<IWorkbook> ActiveWorkbook() = 0;
    virtual TComPtr<IWorksheet> ActiveSheet() = 0;
    virtual TComPtr<IRange> ActiveCell() = 0;
    virtual TComPtr<IRange> Selection() = 0;
    // The areas of all ranges in argument order; all on one sheet.
    virtual TComPtr<IRange> Union(const QList<IRange *> &iRanges) = 0;

    virtual int Calculation() = 0;
    virtual void SetCalculation(int iCalculation) = 0;
    virtual bool EnableEvents() = 0;
    virtual void SetEnableEvents(bool iEnable) = 0;
    virtual bool ScreenUpdating() = 0;
    virtual void SetScreenUpdating(bool iUpdating) = 0;
    // Every formula of every open workbook, once, in either calculation mode.
    virtual void CalculateFull() = 0;
    // A request that the host's window carries out.
    virtual void Quit() = 0;
    virtual TComPtr<ILanguageSettings> LanguageSettings() = 0;
    // xlDecimalSeparator or xlThousandsSeparator: the host's separator as text.
    virtual QVariant International(int iIndex) = 0;
    virtual TComPtr<ICommandBars> CommandBars() = 0;

    // The listener is not owned; remove it before it goes.
    virtual void AddEventListener(IApplicationEvents *iListener) = 0;
    virtual void RemoveEventListener(IApplicationEvents *iListener) = 0;
    // Runs iCall after the current event handler has returned, in posting order, never inside a
    // formula evaluation.
    virtual void PostDeferred(std::function<void()> iCall) = 0;

protected:
    ~IApplication() = default;
};
