#pragma once

// The host's implementation of the object model: application, workbooks, worksheets and ranges
// over the cell storage, wired to the formula engine. The members beyond the interfaces are
// what the host's window and tests drive (edit mode, double-clicks, events of files and charts).

#include "platform/excel/ExcelAddin.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelValues.h"
#include "platform/excel/HostCells.h"
#include "platform/excel/formula/FormulaEngine.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <memory>
#include <optional>

class THostApplication;
class THostWorkbook;

// What THostRange answers to QueryInterface with itself; never leaves the host.
constexpr TGuid HostRangeIid = ComGuid("{A1EC1ECE-0A19-471F-AD7C-131226603093}");
class THostWorksheet;
class THostRange;
class THostChartObject;

// IUnknown and a minimal IDispatch for one interface of the model.
template<typename TInterface> class THostObject : public TComObject, public TInterface
{
public:
    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        if (iIid == IID_IUnknown || iIid == IID_IDispatch || iIid == TInterface::Iid)
            *oObject = static_cast<TInterface *>(this);
        else
            *oObject = QueryOther(iIid);
        if (!*oObject)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    HRESULT GetTypeInfoCount(std::uint32_t *oCount) override
    {
        if (!oCount)
            return E_POINTER;
        *oCount = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, ITypeInfo **oInfo) override
    {
        if (oInfo)
            *oInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT
    GetIDsOfNames(const TGuid &, const QString *, std::uint32_t, std::uint32_t, TDispId *) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(TDispId,
                   const TGuid &,
                   std::uint32_t,
                   std::uint16_t,
                   TDispParams *,
                   QVariant *,
                   TExcepInfo *,
                   std::uint32_t *) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    // Further interfaces of the object (without a reference added).
    virtual void *QueryOther(const TGuid &) { return nullptr; }
};

// Adopts a new object into the counted reference of one of its interfaces.
template<typename TInterface, typename TObject> TComPtr<TInterface> HostAdopt(TObject *iObject)
{
    return TComPtr<TInterface>::Adopt(static_cast<TInterface *>(iObject));
}

class THostCommandBars final : public THostObject<ICommandBars>,
                               public IConnectionPointContainer,
                               public IConnectionPoint
{
public:
    // One IUnknown for all three interfaces.
    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        return THostObject::QueryInterface(iIid, oObject);
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    bool GetEnabledMso(const QString &iIdMso) override;

    HRESULT FindConnectionPoint(const TGuid &iIid, IConnectionPoint **oPoint) override;
    HRESULT Advise(IUnknown *iSink, std::uint32_t *oCookie) override;
    HRESULT Unadvise(std::uint32_t iCookie) override;

    // While a cell is edited the commands are disabled; a change calls every sink's OnUpdate.
    void SetEditing(bool iEditing);
    int SinkCount() const { return int(FSinks.size()); }

protected:
    void *QueryOther(const TGuid &iIid) override;

private:
    struct TSink
    {
        std::uint32_t Cookie = 0;
        TComPtr<IDispatch> Sink;
    };
    bool FEditing = false;
    std::uint32_t FNextCookie = 1;
    std::vector<TSink> FSinks;
};

class THostWorksheet final : public THostObject<IWorksheet>
{
public:
    THostWorksheet(THostWorkbook *iWorkbook, TSheetId iId, const QString &iName);
    ~THostWorksheet() override;

    QString Name() override;
    TComPtr<IWorkbook> Parent() override;
    TComPtr<IRange> UsedRange() override;
    TComPtr<IRange> Cells(int iRow, int iColumn) override;
    TComPtr<IRange> Range(const QString &iCell1, const QString &iCell2) override;
    TComPtr<IRange> Range(IRange *iCell1, IRange *iCell2) override;
    TComPtr<IRange> Rows() override;
    void Activate() override;
    TComPtr<IOutline> Outline() override;
    TComPtr<IShapes> Shapes() override;
    TComPtr<IChartObjects> ChartObjects() override;
    using IWorksheet::ChartObjects;

    // Host side.
    TSheetId Id() const { return FId; }
    // Null once its workbook has closed.
    THostWorkbook *Workbook() const { return FWorkbook; }
    THostApplication &Application() const;
    // Throws when the workbook has closed.
    void CheckAlive() const;
    void Detach();
    // The workbook is no longer saved.
    void Changed();
    // Test hook: the next write of a value or formula that reaches the cell throws TExcelError
    // with iMessage, changing nothing; then the hook is gone. An empty message disarms it.
    void FailNextWrite(int iRow, int iColumn, const QString &iMessage);
    // Throws the armed failure, once, when one of the areas holds its cell.
    void CheckWrite(const QList<TXlArea> &iAreas);

    TCellStore &Store() { return FStore; }
    const TCellStore &Store() const { return FStore; }
    QList<TXlArea> Selection() const { return FSelection; }
    void SetSelection(const QList<TXlArea> &iAreas) { FSelection = iAreas; }
    int SummaryRow() const { return FSummaryRow; }
    void SetSummaryRow(int iSummaryRow);

    struct TLineFlags
    {
        bool Hidden = false;
        int Level = 0;
    };
    TLineFlags RowFlags(int iRow) const { return FRowFlags.value(iRow); }
    TLineFlags ColumnFlags(int iColumn) const { return FColumnFlags.value(iColumn); }
    // iColumns: the columns' flags, else the rows'.
    void SetLineFlags(bool iColumns, int iLine, const TLineFlags &iFlags);
    const QHash<int, TLineFlags> &RowFlagMap() const { return FRowFlags; }
    const QHash<int, TLineFlags> &ColumnFlagMap() const { return FColumnFlags; }

    // Embedded charts in the order they were made. A new one is named "Chart n" with the
    // first n from its position on that no chart of the sheet has.
    const std::vector<TComPtr<THostChartObject>> &Charts() const { return FCharts; }
    THostChartObject *FindChart(const QString &iName) const;
    THostChartObject *AddChart(int iRow, int iColumn, const QString &iName = QString());

private:
    THostWorkbook *FWorkbook; // Not owned; null once closed.
    TSheetId FId;
    QString FName;
    TCellStore FStore;
    QList<TXlArea> FSelection { TXlArea() };
    int FSummaryRow = xlSummaryBelow;
    QHash<int, TLineFlags> FRowFlags;
    QHash<int, TLineFlags> FColumnFlags;
    std::vector<TComPtr<THostChartObject>> FCharts;
    struct TWriteFailure
    {
        int Row = 0;
        int Column = 0;
        QString Message;
    };
    std::optional<TWriteFailure> FWriteFailure;
};

// A workbook offers a weak reference that resolves while it is open.
class THostWorkbook final : public THostObject<IWorkbook>, public IWeakReferenceSource
{
public:
    THostWorkbook(THostApplication *iApplication, const QString &iName, const QString &iPath);
    ~THostWorkbook() override;

    // One IUnknown for both interfaces.
    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        return THostObject::QueryInterface(iIid, oObject);
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }
    HRESULT GetWeakReference(IWeakReference **oReference) override;

    QString Name() override { return FName; }
    QString Path() override { return FPath; }
    bool Saved() override { return FSaved; }
    void SetSaved(bool iSaved) override { FSaved = iSaved; }
    void Close() override;
    QString Comments() override { return FComments; }
    void SetComments(const QString &iComments) override;
    TComPtr<IWorksheets> Worksheets() override;
    TComPtr<IWorksheet> ActiveSheet() override;
    void Save() override;
    void SaveAs(const QString &iFilename) override;
    void SaveCopyAs(const QString &iFilename) override;

    // Host side.
    // The file's name and folder, after the workbook was saved as or opened from it.
    void SetFile(const QString &iName, const QString &iPath);
    THostWorksheet *AddWorksheet(const QString &iName = QString());
    const std::vector<TComPtr<THostWorksheet>> &Sheets() const { return FSheets; }
    THostWorksheet *FindSheet(const QString &iName) const;
    THostWorksheet *ActiveHostSheet() const { return FActiveSheet; }
    void SetActiveSheet(THostWorksheet *iSheet) { FActiveSheet = iSheet; }
    // Null once closed.
    THostApplication *Application() const { return FApplication; }
    void Changed() { FSaved = false; }
    // Closes without asking: its sheets let go of their cells.
    void Detach();

protected:
    void *QueryOther(const TGuid &iIid) override;

private:
    THostApplication *FApplication; // Not owned; null once closed.
    TComPtr<TComWeakReference> FWeak; // Made when first asked for.
    QString FName;
    QString FPath;
    QString FComments;
    bool FSaved = true;
    std::vector<TComPtr<THostWorksheet>> FSheets;
    THostWorksheet *FActiveSheet = nullptr; // One of FSheets.
};

class THostApplication final : public THostObject<IApplication>, public IFormulaHost
{
public:
    THostApplication();
    ~THostApplication() override;

    TComPtr<IWorkbooks> Workbooks() override;
    TComPtr<IWorkbook> ActiveWorkbook() override;
    TComPtr<IWorksheet> ActiveSheet() override;
    TComPtr<IRange> ActiveCell() override;
    TComPtr<IRange> Selection() override;
    TComPtr<IRange> Union(const QList<IRange *> &iRanges) override;
    int Calculation() override;
    void SetCalculation(int iCalculation) override;
    bool EnableEvents() override { return FEnableEvents; }
    void SetEnableEvents(bool iEnable) override { FEnableEvents = iEnable; }
    bool ScreenUpdating() override { return FScreenUpdating; }
    // Turning it back on repaints every window at once.
    void SetScreenUpdating(bool iUpdating) override;
    void CalculateFull() override;
    void Quit() override;
    TComPtr<ILanguageSettings> LanguageSettings() override;
    QVariant International(int iIndex) override;
    TComPtr<ICommandBars> CommandBars() override;
    void AddEventListener(IApplicationEvents *iListener) override;
    void RemoveEventListener(IApplicationEvents *iListener) override;
    void PostDeferred(std::function<void()> iCall) override;

    // IFormulaHost.
    TSheetId FindSheet(TSheetId iFrom, const QString &iName) const override;
    QVariant CellValue(const TCellPos &iCell) const override;
    void SetFormulaResult(const TCellPos &iCell, const QVariant &iValue) override;
    QVariant RangeObject(const TCellRect &iRange) override;
    TCellRect UsedArea(TSheetId iSheet) const override;
    void EvaluationsDone() override;

    // Host side: what the window and the workbook files drive.
    THostWorkbook *AddWorkbook(const QString &iName = QString(), const QString &iPath = QString());
    const std::vector<TComPtr<THostWorkbook>> &HostWorkbooks() const { return FWorkbooks; }
    THostWorkbook *ActiveHostWorkbook() const { return FActiveWorkbook; }
    // Makes the workbook active; WorkbookActivate when it was not.
    void ActivateWorkbook(THostWorkbook *iWorkbook);
    // After WorkbookBeforeClose let it and iConfirm (when given) returned true: the workbook
    // leaves the list. False when cancelled.
    bool CloseWorkbook(THostWorkbook *iWorkbook, const std::function<bool()> &iConfirm = {});
    // Told of every workbook that joins the list (after its activation, before WorkbookOpen)
    // and of every one that left it, whichever side added or closed it: the host's windows
    // follow the object model. Either may be empty.
    using TWorkbookHandler = std::function<void(THostWorkbook *iWorkbook)>;
    // Told when the object model selected a range of iSheet (Range.Select), so that the
    // sheet's window moves its cursor there.
    void SetSelectHandler(std::function<void(THostWorksheet *iSheet)> iHandler)
    {
        FSelectHandler = std::move(iHandler);
    }
    void RaiseSelect(THostWorksheet *iSheet)
    {
        if (FSelectHandler)
            FSelectHandler(iSheet);
    }
    // The windows' repaint: run once after changes to the model while ScreenUpdating is on
    // (posted, so that a run of writes repaints once), and when ScreenUpdating turns on.
    void SetRepaintHandler(std::function<void()> iHandler) { FRepaint = std::move(iHandler); }
    // The cells, formats or lines of a sheet changed.
    void ContentChanged();
    void SetWorkbookHandlers(TWorkbookHandler iAdded, TWorkbookHandler iClosed)
    {
        FWorkbookAdded = std::move(iAdded);
        FWorkbookClosed = std::move(iClosed);
    }
    // SheetBeforeDoubleClick; true when a listener cancelled the edit.
    bool DoubleClick(IRange *iTarget);
    void RaiseWorkbookOpen(IWorkbook *iWorkbook);
    void RaiseWorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart);
    // The window's Insert Chart: a chart of the range's cells beside them, then
    // WorkbookNewChart with it. Plots by columns unless the range is wider than high.
    TComPtr<IChart> InsertChart(IRange *iSource);
    // Workbooks.Open: reads the file into a new workbook, adds it, makes it active and fires
    // WorkbookOpen. Throws, adding nothing, when a workbook of the file's name is open or the
    // file cannot be read.
    THostWorkbook *OpenWorkbook(const QString &iFilename);
    void SetEditMode(bool iEditing);
    bool EditMode() const { return FEditMode; }
    void SetSeparators(QChar iDecimal, QChar iThousands);
    QChar DecimalSeparator() const { return FDecimal; }
    QChar ThousandsSeparator() const { return FThousands; }
    void SetLanguageId(int iLanguageId) { FLanguageId = iLanguageId; }
    int LanguageId() const { return FLanguageId; }
    bool QuitRequested() const { return FQuitRequested; }
    void SetQuitHandler(std::function<void()> iHandler) { FQuitHandler = std::move(iHandler); }
    THostCommandBars &HostCommandBars() { return *FCommandBars.Get(); }
    TFormulaEngine &Engine() { return *FEngine; }
    TFormulaEngine *EngineIfAlive() { return FEngine.get(); }
    TFormatPool &Formats() { return FFormats; }
    THostWorksheet *Sheet(TSheetId iId) const { return FSheetsById.value(iId); }
    TSheetId NewSheetId() { return FNextSheetId++; }
    void RegisterSheet(THostWorksheet *iSheet);
    void UnregisterSheet(TSheetId iId);
    size_t DeferredCount() const { return FDeferred.size(); }
    // Runs the waiting deferred calls now, as the event loop would (not inside an evaluation,
    // nor while they are held).
    void RunDeferredCalls() { RunDeferred(); }
    // While held (a window commits a cell edit), deferred calls wait, even when a handler runs
    // a modal loop; the last release schedules them. Calls nest.
    void HoldDeferred() { ++FDeferredHolds; }
    void ReleaseDeferred();

private:
    template<typename TFire> void Fire(TFire iFire);
    void ScheduleDeferred();
    void RunDeferred();
    void Repaint();

    std::vector<TComPtr<THostWorkbook>> FWorkbooks;
    THostWorkbook *FActiveWorkbook = nullptr; // One of FWorkbooks.
    QHash<TSheetId, THostWorksheet *> FSheetsById; // Not owned.
    TSheetId FNextSheetId = 1;
    int FNextBookNumber = 1;
    TFormatPool FFormats;
    std::unique_ptr<TFormulaEngine> FEngine;
    TComPtr<THostCommandBars> FCommandBars;
    QList<IApplicationEvents *> FListeners; // Not owned.
    std::deque<std::function<void()>> FDeferred;
    std::unique_ptr<QObject> FDeferredContext;
    bool FDeferredScheduled = false;
    int FDeferredHolds = 0;
    bool FEnableEvents = true;
    bool FScreenUpdating = true;
    bool FEditMode = false;
    bool FQuitRequested = false;
    std::function<void()> FQuitHandler;
    TWorkbookHandler FWorkbookAdded;
    TWorkbookHandler FWorkbookClosed;
    std::function<void(THostWorksheet *)> FSelectHandler;
    std::function<void()> FRepaint;
    bool FRepaintScheduled = false;
    QChar FDecimal;
    QChar FThousands;
    int FLanguageId = 1033;
};

// Areas of one sheet; counts by cells, rows or columns.
class THostRange final : public THostObject<IRange>, public IRangeConstants
{
public:
    // One IUnknown for both interfaces.
    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        return THostObject::QueryInterface(iIid, oObject);
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    enum class TCounting { Cells, Rows, Columns };

    THostRange(THostWorksheet *iSheet,
               QList<TXlArea> iAreas,
               TCounting iCounting = TCounting::Cells);
    static TComPtr<IRange>
    Make(THostWorksheet *iSheet, QList<TXlArea> iAreas, TCounting iCounting = TCounting::Cells);
    // The host's range behind an interface of the model; throws for a foreign one.
    static THostRange &Of(IRange *iRange);

    TComPtr<IWorksheet> Worksheet() override;
    QVariant Value() override;
    void SetValue(const QVariant &iValue) override { Write(iValue); }
    QVariant Value2() override { return Value(); }
    void SetValue2(const QVariant &iValue) override { Write(iValue); }
    void SetValue2Constants(const QVariant &iValue) override { Write(iValue, true); }
    QString Formula() override;
    void SetFormula(const QVariant &iFormula) override { Write(iFormula); }
    QString Formula2() override { return Formula(); }
    void SetFormula2(const QString &iFormula) override { Write(iFormula); }
    int Row() override;
    int Column() override;
    TComPtr<IRange> Rows() override;
    TComPtr<IRange> Columns() override;
    qint64 Count() override;
    TComPtr<IRange> Cells(int iRow, int iColumn) override;
    TComPtr<IAreas> Areas() override;
    QString Address() override;
    TComPtr<IRange> EntireRow() override;
    TComPtr<IRange> EntireColumn() override;
    void Select() override;
    TComPtr<IInterior> Interior() override;
    TComPtr<IFont> Font() override;
    TComPtr<IBorder> Borders(int iEdge) override;
    int HorizontalAlignment() override;
    void SetHorizontalAlignment(int iAlignment) override;
    int VerticalAlignment() override;
    void SetVerticalAlignment(int iAlignment) override;
    QString NumberFormatLocal() override;
    void SetNumberFormatLocal(const QString &iFormat) override;
    TComPtr<IComment> Comment() override;
    TComPtr<IComment> AddComment(const QString &iText) override;
    void ClearComments() override;
    void Clear() override;
    void ClearFormats() override;
    void ClearOutline() override;
    void Insert(int iShift, int iCopyOrigin) override;
    void Delete(int iShift) override;
    bool Hidden() override;
    void SetHidden(bool iHidden) override;
    void Group() override;

    HRESULT Invoke(TDispId iDispId,
                   const TGuid &iIid,
                   std::uint32_t iLcid,
                   std::uint16_t iFlags,
                   TDispParams *iParams,
                   QVariant *oResult,
                   TExcepInfo *oExcepInfo,
                   std::uint32_t *oArgError) override;

    // Host side.
    THostWorksheet &Sheet() const;
    const QList<TXlArea> &AreaList() const { return FAreas; }
    // The format of the cell on edge iEdge's side of the first area (the first cell for 0).
    const TCellFormat &ReadFormat(int iEdge = 0) const;
    // Changes the format of every cell of the areas, or along one edge of each.
    template<typename TChange> void ChangeFormat(TChange iChange, int iEdge = 0);
    // What the window stores for a typed entry: a text beginning with "=" is a formula, any
    // other text stays a text (the window has read numbers in the host's separators already).
    void WriteEntry(const QVariant &iValue);
    // Throws TExcelError for an entry that WriteEntry would refuse (a formula that does not
    // parse, a failure armed for the cell), changing nothing.
    void CheckEntry(const QVariant &iValue);

protected:
    void *QueryOther(const TGuid &iIid) override;

private:
    // iConstants: texts beginning with "=" are constants too.
    void Write(const QVariant &iValue, bool iConstants = false);
    void WriteMatrix(const QVariantList &iRows, bool iConstants);
    void WriteFormula(const QString &iText);
    void WriteConstant(const QVariant &iValue, bool iKeepTexts = false);
    void ValuesChanged();
    // The areas in the sheet's rows that format writes reach: entire rows and columns end at
    // the cells in use.
    QList<TXlArea> FormatAreas(int iEdge) const;
    const TXlArea &OneArea(const char *iMember) const;
    void SetLines(bool iGroup, int iDelta, bool iHidden);

    TComPtr<THostWorksheet> FSheet;
    QList<TXlArea> FAreas;
    TCounting FCounting;
};
