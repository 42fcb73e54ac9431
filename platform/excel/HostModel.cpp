/*
 * Runs the spreadsheet object model over the host's own cell storage. The application holds
 * counted references to its workbooks and a workbook to its worksheets, while the pointers going
 * back up are plain ones that Detach sets to null on closing. Collections, outlines and language
 * settings are small objects made on request that hold a reference to what they read. The formula
 * engine reaches cells by sheet id through the application, and the end of an evaluation leads to
 * a posted repaint and to the waiting deferred calls. Object model failures are thrown as
 * TExcelError, whereas the COM plumbing returns HRESULT codes.
 */
#include "platform/excel/HostModel.h"

#include "platform/com/ComVariant.h"
#include "platform/excel/HostCharts.h"
#include "platform/excel/HostTexts.h"

#include <QLocale>
#include <QMetaObject>
#include <QtDebug>

namespace {

// A live view, not a snapshot: Count and Item read the workbook's list at each call, so sheets
// added later show up. The counted reference keeps the workbook object alive as long as the
// collection.
class THostWorksheets final : public THostObject<IWorksheets>
{
public:
    explicit THostWorksheets(THostWorkbook *iWorkbook)
        : FWorkbook(TComPtr<THostWorkbook>::Share(iWorkbook))
    {
    }
    int Count() override { return int(FWorkbook->Sheets().size()); }
    TComPtr<IWorksheet> Item(int iIndex) override
    {
        // Indexes start at 1: with three sheets, Item(3) reads element 2 of the vector, and 0 or 4
        // throws.
        if (iIndex < 1 || iIndex > Count())
            throw TExcelError(QStringLiteral("There is no worksheet %1.").arg(iIndex));
        return TComPtr<IWorksheet>::Share(FWorkbook->Sheets()[size_t(iIndex - 1)].Get());
    }
    TComPtr<IWorksheet> Item(const QString &iName) override
    {
        THostWorksheet *sheet = FWorkbook->FindSheet(iName);
        if (!sheet)
            throw TExcelError(QStringLiteral("There is no worksheet \"%1\".").arg(iName));
        return TComPtr<IWorksheet>::Share(sheet);
    }

private:
    TComPtr<THostWorkbook> FWorkbook;
};

// Reads the application's list at each call, so an index is a position at that moment: closing the
// first workbook moves the second to index 1.
class THostWorkbooks final : public THostObject<IWorkbooks>
{
public:
    explicit THostWorkbooks(THostApplication *iApplication)
        : FApplication(TComPtr<THostApplication>::Share(iApplication))
    {
    }
    int Count() override { return int(FApplication->HostWorkbooks().size()); }
    TComPtr<IWorkbook> Item(int iIndex) override
    {
        if (iIndex < 1 || iIndex > Count())
            throw TExcelError(QStringLiteral("There is no workbook %1.").arg(iIndex));
        return TComPtr<IWorkbook>::Share(FApplication->HostWorkbooks()[size_t(iIndex - 1)].Get());
    }
    TComPtr<IWorkbook> Add() override
    {
        return TComPtr<IWorkbook>::Share(FApplication->AddWorkbook());
    }
    TComPtr<IWorkbook> Open(const QString &iFilename,
                            const QVariant &,
                            const QVariant &iReadOnly,
                            const QVariant &iFormat,
                            const QVariant &iPassword,
                            const QVariant &iWriteResPassword,
                            const QVariant &,
                            const QVariant &iOrigin,
                            const QVariant &iDelimiter,
                            const QVariant &iEditable,
                            const QVariant &,
                            const QVariant &iConverter,
                            const QVariant &,
                            int) override
    {
        // Clear and missing variants both mean that the caller left the option out. An explicit
        // false counts as given, which the test of iEditable below depends on.
        const auto given = [](const QVariant &iOption) {
            return !VarIsClear(iOption) && !VarIsMissing(iOption);
        };
        // These are refused before the file is looked at, so that a caller who passes a password
        // or a format is told, not served without it.
        if (given(iFormat) || given(iPassword) || given(iWriteResPassword) || given(iOrigin)
            || given(iDelimiter) || given(iConverter))
            throw TExcelError(QStringLiteral("Open takes no format, password, origin, delimiter "
                                             "or converter here."));
        // ReadOnly true or Editable false fails; ReadOnly false and Editable true ask for what
        // happens anyway and pass.
        if ((given(iReadOnly) && iReadOnly.toBool()) || (given(iEditable) && !iEditable.toBool()))
            throw TExcelError(QStringLiteral("Open cannot open a workbook read-only here."));
        return TComPtr<IWorkbook>::Share(FApplication->OpenWorkbook(iFilename));
    }

private:
    TComPtr<THostApplication> FApplication;
};

// Keeps no setting of its own, so two outline objects of one sheet agree. Range and mode checks
// are left to the sheet's SetSummaryRow.
class THostOutline final : public THostObject<IOutline>
{
public:
    explicit THostOutline(THostWorksheet *iSheet)
        : FSheet(TComPtr<THostWorksheet>::Share(iSheet))
    {
    }
    int SummaryRow() override { return FSheet->SummaryRow(); }
    void SetSummaryRow(int iSummaryRow) override { FSheet->SetSummaryRow(iSummaryRow); }

private:
    TComPtr<THostWorksheet> FSheet;
};

// Copies the language id when it is made; a later SetLanguageId does not reach an object already
// handed out.
class THostLanguageSettings final : public THostObject<ILanguageSettings>
{
public:
    explicit THostLanguageSettings(int iLanguageId)
        : FLanguageId(iLanguageId)
    {
    }
    int LanguageID(int iType) override
    {
        if (iType != msoLanguageIDUI)
            throw TExcelError(QStringLiteral("There is no language setting %1.").arg(iType));
        return FLanguageId;
    }

private:
    int FLanguageId;
};

} // namespace

// ---- command bars

bool THostCommandBars::GetEnabledMso(const QString &iIdMso)
{
    // The name is only checked for being there. The answer is the same for any command, as it
    // depends on the edit state alone.
    if (iIdMso.isEmpty())
        throw TExcelError(QStringLiteral("GetEnabledMso needs a command name."));
    return !FEditing;
}

void *THostCommandBars::QueryOther(const TGuid &iIid)
{
    // The cast picks the base subobject whose virtual table the caller will use; a plain this
    // converted to void pointer would address another one. QueryInterface adds the reference.
    if (iIid == IID_IConnectionPointContainer)
        return static_cast<IConnectionPointContainer *>(this);
    return nullptr;
}

HRESULT THostCommandBars::FindConnectionPoint(const TGuid &iIid, IConnectionPoint **oPoint)
{
    if (!oPoint)
        return E_POINTER;
    *oPoint = nullptr;
    if (iIid != CommandBarsEventsIid)
        return CONNECT_E_NOCONNECTION;
    // The object is its own connection point, so the reference handed out counts on the command
    // bars themselves and keeps them alive.
    AddRef();
    *oPoint = this;
    return S_OK;
}

HRESULT THostCommandBars::Advise(IUnknown *iSink, std::uint32_t *oCookie)
{
    if (!iSink || !oCookie)
        return E_POINTER;
    void *sink = nullptr;
    // The events interface is tried first, then plain IDispatch. Either way the pointer is kept as
    // an IDispatch, since the sink is only called through Invoke.
    if (Failed(iSink->QueryInterface(CommandBarsEventsIid, &sink))
        && Failed(iSink->QueryInterface(IID_IDispatch, &sink)))
        return CONNECT_E_CANNOTCONNECT;
    *oCookie = FNextCookie++;
    // Adopt takes over the reference that QueryInterface added, so no further AddRef is due.
    // Cookies count up from 1 and do not depend on the position in the list, so removing one sink
    // leaves the others' cookies valid.
    FSinks.push_back({ *oCookie, TComPtr<IDispatch>::Adopt(static_cast<IDispatch *>(sink)) });
    return S_OK;
}

HRESULT THostCommandBars::Unadvise(std::uint32_t iCookie)
{
    for (auto it = FSinks.begin(); it != FSinks.end(); ++it) {
        if (it->Cookie == iCookie) {
            // The sink may free itself on this release; take it out of the list first.
            TComPtr<IDispatch> sink = std::move(it->Sink);
            FSinks.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void THostCommandBars::SetEditing(bool iEditing)
{
    if (FEditing == iEditing)
        return;
    // Set before the sinks are called, so that a sink asking GetEnabledMso from its update gets
    // the new state.
    FEditing = iEditing;
    // A sink may unadvise (and another advise) while it is called.
    std::vector<TComPtr<IDispatch>> sinks;
    // The copies hold references, so a sink that unadvises itself lives until the round ends.
    // Unlike the listeners in Fire, a sink removed during the round is still called in it.
    for (const TSink &sink : FSinks)
        sinks.push_back(sink.Sink);
    for (const TComPtr<IDispatch> &sink : sinks) {
        TDispParams none;
        // The result is ignored, so a sink that fails does not keep the later ones from being
        // called.
        sink->Invoke(
            CommandBarsOnUpdate, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    }
}

// ---- worksheet

THostWorksheet::THostWorksheet(THostWorkbook *iWorkbook, TSheetId iId, const QString &iName)
    : FWorkbook(iWorkbook)
    , FId(iId)
    , FName(iName)
{
}

THostWorksheet::~THostWorksheet()
{
    // For a sheet already detached this returns at once and leaves the chart list alone; the loop
    // then lets go of charts still in it.
    Detach();
    for (const TComPtr<THostChartObject> &chart : FCharts)
        chart->Detach();
}

// Ranges and outlines hold the sheet, so it can outlive its workbook's closing. This check turns
// their later calls into a TExcelError instead of a null access.
void THostWorksheet::CheckAlive() const
{
    if (!FWorkbook)
        throw TExcelError(QStringLiteral("The worksheet \"%1\" is closed.").arg(FName));
}

THostApplication &THostWorksheet::Application() const
{
    CheckAlive();
    THostApplication *application = FWorkbook->Application();
    if (!application)
        throw TExcelError(QStringLiteral("The worksheet \"%1\" is closed.").arg(FName));
    return *application;
}

void THostWorksheet::Detach()
{
    // Makes a repeated call harmless: closing the workbook detaches the sheet, and the destructor
    // does so again.
    if (!FWorkbook)
        return;
    // The application is reached over FWorkbook, so the engine and the id table have to be served
    // before that pointer is cleared.
    if (THostApplication *application = FWorkbook->Application()) {
        if (TFormulaEngine *engine = application->EngineIfAlive())
            engine->RemoveSheet(FId);
        application->UnregisterSheet(FId);
    }
    // From here on CheckAlive throws. The name is kept, as its message needs it.
    FWorkbook = nullptr;
    for (const TComPtr<THostChartObject> &chart : FCharts)
        chart->Detach();
    FCharts.clear();
    FStore.Reset();
    FRowFlags.clear();
    FColumnFlags.clear();
}

void THostWorksheet::Changed()
{
    CheckAlive();
    FWorkbook->Changed();
    Application().ContentChanged();
}

// One failure can be armed at a time; a second call replaces the first.
void THostWorksheet::FailNextWrite(int iRow, int iColumn, const QString &iMessage)
{
    if (iMessage.isEmpty())
        FWriteFailure.reset();
    else
        FWriteFailure = TWriteFailure { iRow, iColumn, iMessage };
}

void THostWorksheet::CheckWrite(const QList<TXlArea> &iAreas)
{
    if (!FWriteFailure)
        return;
    // A failure armed for row 3, column 2 is raised by a write to rows 1 to 5 of columns 1 to 2,
    // not just by a write to that single cell.
    for (const TXlArea &area : iAreas)
        if (area.Contains(FWriteFailure->Row, FWriteFailure->Column)) {
            // Copied because the reset destroys the stored text. Disarming before the throw lets
            // the same write succeed when it is tried again.
            const QString message = FWriteFailure->Message;
            FWriteFailure.reset();
            throw TExcelError(message);
        }
}

QString THostWorksheet::Name()
{
    return FName;
}

TComPtr<IWorkbook> THostWorksheet::Parent()
{
    CheckAlive();
    return TComPtr<IWorkbook>::Share(FWorkbook);
}

TComPtr<IRange> THostWorksheet::UsedRange()
{
    CheckAlive();
    // A store without cells has no bounds; the default area then stands in, so the caller gets a
    // range and not null.
    return THostRange::Make(this, { FStore.Bounds().value_or(TXlArea()) });
}

TComPtr<IRange> THostWorksheet::Cells(int iRow, int iColumn)
{
    CheckAlive();
    return THostRange::Make(this, { TXlArea { iRow, iColumn, iRow, iColumn } });
}

TComPtr<IRange> THostWorksheet::Range(const QString &iCell1, const QString &iCell2)
{
    CheckAlive();
    TXlArea area = ParseAreaAddress(iCell1);
    if (!iCell2.isEmpty()) {
        const TXlArea second = ParseAreaAddress(iCell2);
        // The result is the rectangle around both, whatever their order: C5 and A2 give rows 2 to
        // 5 and columns 1 to 3, that is A2:C5.
        area = { std::min(area.Top, second.Top),
                 std::min(area.Left, second.Left),
                 std::max(area.Bottom, second.Bottom),
                 std::max(area.Right, second.Right) };
    }
    return THostRange::Make(this, { area });
}

TComPtr<IRange> THostWorksheet::Range(IRange *iCell1, IRange *iCell2)
{
    CheckAlive();
    TXlArea area;
    bool first = true;
    for (IRange *cell : { iCell1, iCell2 }) {
        if (!cell)
            continue;
        THostRange &range = THostRange::Of(cell);
        // Areas carry no sheet, so without this test another sheet's coordinates would silently be
        // applied to this one.
        if (&range.Sheet() != this)
            throw TExcelError(QStringLiteral("Range: the cells are on another worksheet."));
        for (const TXlArea &part : range.AreaList()) {
            // The first part replaces the default area, which would otherwise be enclosed in the
            // result as well. Joining the part with itself just below changes nothing.
            if (first)
                area = part;
            area = { std::min(area.Top, part.Top),
                     std::min(area.Left, part.Left),
                     std::max(area.Bottom, part.Bottom),
                     std::max(area.Right, part.Right) };
            first = false;
        }
    }
    // Reached with the flag still set when both arguments are null or hold no areas.
    if (first)
        throw TExcelError(QStringLiteral("Range needs a cell."));
    return THostRange::Make(this, { area });
}

TComPtr<IRange> THostWorksheet::Rows()
{
    CheckAlive();
    // The area is the entire sheet, but the range counts in rows and not in cells.
    return THostRange::Make(
        this, { TXlArea { 1, 1, XlMaxRows, XlMaxColumns } }, THostRange::TCounting::Rows);
}

void THostWorksheet::Activate()
{
    CheckAlive();
    // Set before the workbook is activated, so that a WorkbookActivate listener already finds this
    // sheet active. When the workbook is active already, no event is fired.
    FWorkbook->SetActiveSheet(this);
    Application().ActivateWorkbook(FWorkbook);
}

TComPtr<IOutline> THostWorksheet::Outline()
{
    CheckAlive();
    return HostAdopt<IOutline>(new THostOutline(this));
}

void THostWorksheet::SetSummaryRow(int iSummaryRow)
{
    // Tested before Changed, so a refused value does not mark the workbook as unsaved. Changed in
    // turn throws for a closed sheet before the value is stored.
    if (iSummaryRow != xlSummaryAbove && iSummaryRow != xlSummaryBelow)
        throw TExcelError(QStringLiteral("SummaryRow %1 is none of 0 and 1.").arg(iSummaryRow));
    Changed();
    FSummaryRow = iSummaryRow;
}

void THostWorksheet::SetLineFlags(bool iColumns, int iLine, const TLineFlags &iFlags)
{
    QHash<int, TLineFlags> &flags = iColumns ? FColumnFlags : FRowFlags;
    // Lines with default flags are not stored, so the maps hold just the hidden or grouped ones,
    // and RowFlags and ColumnFlags return the default for the rest. Neither the saved state nor
    // the repaint is touched here.
    if (!iFlags.Hidden && iFlags.Level == 0)
        flags.remove(iLine);
    else
        flags.insert(iLine, iFlags);
}

// ---- workbook

THostWorkbook::THostWorkbook(THostApplication *iApplication,
                             const QString &iName,
                             const QString &iPath)
    : FApplication(iApplication)
    , FName(iName)
    , FPath(iPath)
{
}

THostWorkbook::~THostWorkbook()
{
    Detach();
}

void THostWorkbook::Detach()
{
    // The sheets go first, because each still needs the application through this workbook. They
    // stay in FSheets, so host pointers to them last as long as the workbook object.
    for (const TComPtr<THostWorksheet> &sheet : FSheets)
        sheet->Detach();
    FApplication = nullptr;
    // From now on the weak reference no longer resolves, even while others keep the workbook
    // object alive.
    if (FWeak)
        FWeak->Disconnect();
}

HRESULT THostWorkbook::GetWeakReference(IWeakReference **oReference)
{
    if (!oReference)
        return E_POINTER;
    *oReference = nullptr;
    if (!FApplication)
        return E_FAIL;
    // One weak reference object serves all callers. The workbook keeps its own count on it, and
    // the AddRef below is the caller's.
    if (!FWeak)
        FWeak = TComPtr<TComWeakReference>::Adopt(
            new TComWeakReference(static_cast<IWorkbook *>(this)));
    FWeak->AddRef();
    *oReference = FWeak.Get();
    return S_OK;
}

void *THostWorkbook::QueryOther(const TGuid &iIid)
{
    return iIid == IWeakReferenceSource::Iid ? static_cast<IWeakReferenceSource *>(this) : nullptr;
}

void THostWorkbook::Close()
{
    if (!FApplication)
        throw TExcelError(QStringLiteral("The workbook \"%1\" is closed.").arg(FName));
    // Listeners may cancel the closing. The result is dropped, so a cancelled Close returns
    // normally and the workbook stays open.
    FApplication->CloseWorkbook(this);
}

void THostWorkbook::SetFile(const QString &iName, const QString &iPath)
{
    FName = iName;
    FPath = iPath;
}

void THostWorkbook::SetComments(const QString &iComments)
{
    FComments = iComments;
    FSaved = false;
}

TComPtr<IWorksheets> THostWorkbook::Worksheets()
{
    return HostAdopt<IWorksheets>(new THostWorksheets(this));
}

TComPtr<IWorksheet> THostWorkbook::ActiveSheet()
{
    return TComPtr<IWorksheet>::Share(FActiveSheet);
}

THostWorksheet *THostWorkbook::AddWorksheet(const QString &iName)
{
    if (!FApplication)
        throw TExcelError(QStringLiteral("The workbook \"%1\" is closed.").arg(FName));
    QString name = iName;
    // A given name enters the loop only when it is taken, and then throws. An empty one enters at
    // least once and tries numbers from the sheet count plus one: with Sheet1 and Sheet3 present,
    // n starts at 3, Sheet3 is taken, and the new sheet becomes Sheet4.
    for (int n = int(FSheets.size()) + 1; name.isEmpty() || FindSheet(name); ++n) {
        if (!iName.isEmpty())
            throw TExcelError(QStringLiteral("A worksheet \"%1\" exists already.").arg(iName));
        name = HostText(QStringLiteral("Sheet"), FApplication->LanguageId()) + QString::number(n);
    }
    const auto sheet = TComPtr<THostWorksheet>::Adopt(
        new THostWorksheet(this, FApplication->NewSheetId(), name));
    // The engine's callbacks find sheets by id, so the sheet must be in the table before formulas
    // refer to it. Detach takes it out again.
    FApplication->RegisterSheet(sheet.Get());
    FSheets.push_back(sheet);
    // The first sheet becomes the active one; later ones leave the active sheet as it is.
    if (!FActiveSheet)
        FActiveSheet = sheet.Get();
    FSaved = false;
    return sheet.Get();
}

THostWorksheet *THostWorkbook::FindSheet(const QString &iName) const
{
    // Case is ignored, so "sheet1" finds Sheet1 and AddWorksheet refuses names that differ only in
    // case.
    for (const TComPtr<THostWorksheet> &sheet : FSheets)
        if (sheet->Name().compare(iName, Qt::CaseInsensitive) == 0)
            return sheet.Get();
    return nullptr;
}

// ---- application

THostApplication::THostApplication()
    : FEngine(std::make_unique<TFormulaEngine>(*this))
    , FCommandBars(TComPtr<THostCommandBars>::Adopt(new THostCommandBars))
    , FDeferredContext(std::make_unique<QObject>())
{
    const QLocale locale;
    // Only the first character of a separator is kept, and a locale that has none falls back to a
    // point here and a comma below.
    FDecimal = locale.decimalPoint().isEmpty() ? u'.' : locale.decimalPoint().front();
    FThousands = locale.groupSeparator().isEmpty() ? u',' : locale.groupSeparator().front();
}

THostApplication::~THostApplication()
{
    // Destroyed first: Qt drops the calls still queued for this object, and the null pointer stops
    // ContentChanged and ScheduleDeferred from posting new ones during the teardown.
    FDeferredContext.reset();
    for (const TComPtr<THostWorkbook> &workbook : FWorkbooks)
        workbook->Detach();
    FWorkbooks.clear();
    // Goes after the workbooks, since each sheet removes itself from the engine while detaching.
    FEngine.reset();
}

void THostApplication::RegisterSheet(THostWorksheet *iSheet)
{
    FSheetsById.insert(iSheet->Id(), iSheet);
}

void THostApplication::UnregisterSheet(TSheetId iId)
{
    FSheetsById.remove(iId);
}

THostWorkbook *THostApplication::AddWorkbook(const QString &iName, const QString &iPath)
{
    // The number is used up only for unnamed workbooks and is not given out again after a closing.
    const QString name = iName.isEmpty()
        ? HostText(QStringLiteral("Book"), FLanguageId) + QString::number(FNextBookNumber++)
        : iName;
    QString path = iPath;
    // Trailing separators are cut, so "/data/books//" becomes "/data/books". A path of one
    // character, such as "/", is kept.
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    auto workbook = TComPtr<THostWorkbook>::Adopt(new THostWorkbook(this, name, path));
    workbook->AddWorksheet();
    // AddWorksheet has marked the workbook as unsaved; a new one starts as saved.
    workbook->SetSaved(true);
    // In the list before the activation, so that listeners called by it find the workbook there.
    FWorkbooks.push_back(workbook);
    ActivateWorkbook(workbook.Get());
    if (FWorkbookAdded)
        FWorkbookAdded(workbook.Get());
    return workbook.Get();
}

void THostApplication::ActivateWorkbook(THostWorkbook *iWorkbook)
{
    if (FActiveWorkbook == iWorkbook)
        return;
    // Set before the event, so listeners asking for the active workbook get the new one. Null is
    // allowed and clears it without an event.
    FActiveWorkbook = iWorkbook;
    if (iWorkbook)
        Fire([&](IApplicationEvents *iListener) { iListener->WorkbookActivate(iWorkbook); });
}

bool THostApplication::CloseWorkbook(THostWorkbook *iWorkbook,
                                     const std::function<bool()> &iConfirm)
{
    bool cancel = false;
    // All listeners share one cancel flag. With events disabled none is asked, and iConfirm alone
    // can stop the closing.
    Fire([&](IApplicationEvents *iListener) { iListener->WorkbookBeforeClose(iWorkbook, cancel); });
    if (cancel || (iConfirm && !iConfirm()))
        return false;
    // Searched only now, because the listeners and iConfirm may have changed the list, which would
    // invalidate an iterator taken earlier. A workbook no longer in it gives false.
    const auto it = std::find_if(FWorkbooks.begin(), FWorkbooks.end(), [&](const auto &iItem) {
        return iItem.Get() == iWorkbook;
    });
    if (it == FWorkbooks.end())
        return false;
    // Kept alive until it has let go of its cells and left the list.
    const TComPtr<THostWorkbook> closing = *it;
    FWorkbooks.erase(it);
    closing->Detach();
    if (FActiveWorkbook == iWorkbook) {
        FActiveWorkbook = nullptr;
        // The last workbook in the list takes over: with A, B and C open and C active, closing C
        // activates B. Closing A leaves C active and fires nothing.
        ActivateWorkbook(FWorkbooks.empty() ? nullptr : FWorkbooks.back().Get());
    }
    // By now the workbook is detached, so its Application is null, and its successor is already
    // active.
    if (FWorkbookClosed)
        FWorkbookClosed(closing.Get());
    return true;
}

TComPtr<IWorkbooks> THostApplication::Workbooks()
{
    return HostAdopt<IWorkbooks>(new THostWorkbooks(this));
}

TComPtr<IWorkbook> THostApplication::ActiveWorkbook()
{
    return TComPtr<IWorkbook>::Share(FActiveWorkbook);
}

TComPtr<IWorksheet> THostApplication::ActiveSheet()
{
    return FActiveWorkbook ? FActiveWorkbook->ActiveSheet() : TComPtr<IWorksheet>();
}

TComPtr<IRange> THostApplication::Selection()
{
    THostWorksheet *sheet = FActiveWorkbook ? FActiveWorkbook->ActiveHostSheet() : nullptr;
    return sheet ? THostRange::Make(sheet, sheet->Selection()) : TComPtr<IRange>();
}

TComPtr<IRange> THostApplication::ActiveCell()
{
    THostWorksheet *sheet = FActiveWorkbook ? FActiveWorkbook->ActiveHostSheet() : nullptr;
    if (!sheet)
        return {};
    // value(0) gives a default area when the selection is empty. Otherwise the top left cell of
    // the first area counts: rows 2 to 4 of columns 3 to 5 give row 2, column 3.
    const TXlArea first = sheet->Selection().value(0);
    return THostRange::Make(sheet, { TXlArea { first.Top, first.Left, first.Top, first.Left } });
}

TComPtr<IRange> THostApplication::Union(const QList<IRange *> &iRanges)
{
    THostWorksheet *sheet = nullptr;
    QList<TXlArea> areas;
    for (IRange *item : iRanges) {
        if (!item)
            continue;
        THostRange &range = THostRange::Of(item);
        if (sheet && &range.Sheet() != sheet)
            throw TExcelError(QStringLiteral("Union: the ranges are on different worksheets."));
        sheet = &range.Sheet();
        // Areas are appended in argument order, without merging those that overlap. Null entries
        // have been skipped above.
        areas += range.AreaList();
    }
    if (!sheet)
        throw TExcelError(QStringLiteral("Union needs a range."));
    return THostRange::Make(sheet, areas);
}

int THostApplication::Calculation()
{
    return FEngine->Automatic() ? xlCalculationAutomatic : xlCalculationManual;
}

void THostApplication::SetCalculation(int iCalculation)
{
    if (iCalculation != xlCalculationAutomatic && iCalculation != xlCalculationManual)
        throw TExcelError(
            QStringLiteral("Calculation %1 is no calculation mode.").arg(iCalculation));
    FEngine->SetAutomatic(iCalculation == xlCalculationAutomatic);
}

void THostApplication::CalculateFull()
{
    FEngine->CalculateFull();
}

void THostApplication::Quit()
{
    // Closes nothing itself: it records the wish, which stays set, and leaves the rest to the
    // handler.
    FQuitRequested = true;
    if (FQuitHandler)
        FQuitHandler();
}

TComPtr<ILanguageSettings> THostApplication::LanguageSettings()
{
    return HostAdopt<ILanguageSettings>(new THostLanguageSettings(FLanguageId));
}

QVariant THostApplication::International(int iIndex)
{
    if (iIndex == xlDecimalSeparator)
        return QString(FDecimal);
    if (iIndex == xlThousandsSeparator)
        return QString(FThousands);
    throw TExcelError(QStringLiteral("There is no international setting %1.").arg(iIndex));
}

void THostApplication::SetSeparators(QChar iDecimal, QChar iThousands)
{
    FDecimal = iDecimal;
    FThousands = iThousands;
}

TComPtr<ICommandBars> THostApplication::CommandBars()
{
    return TComPtr<ICommandBars>::Share(FCommandBars.Get());
}

void THostApplication::SetEditMode(bool iEditing)
{
    // Set before the command bars call their sinks, so that these already see the new mode.
    FEditMode = iEditing;
    FCommandBars->SetEditing(iEditing);
}

void THostApplication::AddEventListener(IApplicationEvents *iListener)
{
    // Adding a listener twice has no effect. The pointer is not owned, so a listener has to be
    // removed before it is destroyed.
    if (iListener && !FListeners.contains(iListener))
        FListeners.append(iListener);
}

void THostApplication::RemoveEventListener(IApplicationEvents *iListener)
{
    FListeners.removeAll(iListener);
}

template<typename TFire> void THostApplication::Fire(TFire iFire)
{
    if (!FEnableEvents)
        return;
    // A listener may remove itself or another while it is called.
    const QList<IApplicationEvents *> listeners = FListeners;
    // Walks the copy but asks the current list before each call: a listener removed during the
    // round is skipped, and one added during it waits for the next event.
    for (IApplicationEvents *listener : listeners)
        if (FListeners.contains(listener))
            iFire(listener);
}

bool THostApplication::DoubleClick(IRange *iTarget)
{
    THostRange &target = THostRange::Of(iTarget);
    bool cancel = false;
    Fire([&](IApplicationEvents *iListener) {
        iListener->SheetBeforeDoubleClick(&target.Sheet(), iTarget, cancel);
    });
    // Stays false when events are disabled, since no listener is asked then.
    return cancel;
}

void THostApplication::RaiseWorkbookOpen(IWorkbook *iWorkbook)
{
    Fire([&](IApplicationEvents *iListener) { iListener->WorkbookOpen(iWorkbook); });
}

void THostApplication::RaiseWorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart)
{
    Fire([&](IApplicationEvents *iListener) { iListener->WorkbookNewChart(iWorkbook, iChart); });
}

void THostApplication::PostDeferred(std::function<void()> iCall)
{
    // An empty function would throw when called, so it is not queued.
    if (!iCall)
        return;
    FDeferred.push_back(std::move(iCall));
    ScheduleDeferred();
}

void THostApplication::ScheduleDeferred()
{
    // At most one run is posted at a time; that run takes everything queued by then. Posting
    // through FDeferredContext ties the call to the application's lifetime.
    if (FDeferredScheduled || FDeferred.empty() || !FDeferredContext)
        return;
    FDeferredScheduled = true;
    QMetaObject::invokeMethod(
        FDeferredContext.get(), [this] { RunDeferred(); }, Qt::QueuedConnection);
}

void THostApplication::ReleaseDeferred()
{
    // Only the last of nested holds schedules: going from 2 to 1 does nothing, from 1 to 0 posts a
    // run. A release without a hold is ignored.
    if (FDeferredHolds > 0 && --FDeferredHolds == 0)
        ScheduleDeferred();
}

void THostApplication::RunDeferred()
{
    // Cleared before anything else, so that an early return below or a call that posts another can
    // schedule a new run.
    FDeferredScheduled = false;
    while (!FDeferred.empty()) {
        // EvaluationsDone and ReleaseDeferred schedule the rest once the evaluation or the
        // edit has finished.
        if (FEngine->Evaluating() || FDeferredHolds > 0)
            return;
        // Taken off the queue before it runs, so that a call which spins an event loop or reaches
        // RunDeferredCalls is not started a second time.
        const std::function<void()> call = std::move(FDeferred.front());
        FDeferred.pop_front();
        try {
            call();
        } catch (const std::exception &iError) {
            // Nothing above the event loop could handle it.
            qWarning("A deferred call failed: %s", iError.what());
        }
    }
}

void THostApplication::EvaluationsDone()
{
    ContentChanged();
    ScheduleDeferred();
}

void THostApplication::SetScreenUpdating(bool iUpdating)
{
    // Only the change from off to on repaints; setting it on when it is on already does nothing.
    const bool resumed = iUpdating && !FScreenUpdating;
    FScreenUpdating = iUpdating;
    if (resumed)
        Repaint();
}

void THostApplication::ContentChanged()
{
    if (!FScreenUpdating || FRepaintScheduled || !FRepaint || !FDeferredContext)
        return;
    // Further changes find the flag set, so a hundred writes before the event loop turns cause one
    // repaint.
    FRepaintScheduled = true;
    QMetaObject::invokeMethod(
        FDeferredContext.get(), [this] { Repaint(); }, Qt::QueuedConnection);
}

void THostApplication::Repaint()
{
    // Cleared even when nothing is painted. If screen updating went off after the run was posted,
    // turning it on again paints instead.
    FRepaintScheduled = false;
    if (FRepaint && FScreenUpdating)
        FRepaint();
}

TSheetId THostApplication::FindSheet(TSheetId iFrom, const QString &iName) const
{
    const THostWorksheet *from = Sheet(iFrom);
    // Zero stands for no sheet, as ids start at 1. The name is looked up only in the workbook of
    // the asking sheet.
    if (!from || !from->Workbook())
        return 0;
    const THostWorksheet *sheet = from->Workbook()->FindSheet(iName);
    return sheet ? sheet->Id() : 0;
}

QVariant THostApplication::CellValue(const TCellPos &iCell) const
{
    const THostWorksheet *sheet = Sheet(iCell.Sheet);
    const TCell *cell = sheet ? sheet->Store().Find(iCell.Row, iCell.Column) : nullptr;
    return cell ? cell->Value : QVariant();
}

void THostApplication::SetFormulaResult(const TCellPos &iCell, const QVariant &iValue)
{
    THostWorksheet *sheet = Sheet(iCell.Sheet);
    // A result for a sheet that has gone or for a position outside the sheet's limits is dropped
    // without an error.
    if (!sheet || iCell.Row < 1 || iCell.Row > XlMaxRows || iCell.Column < 1
        || iCell.Column > XlMaxColumns)
        return;
    // An existing cell takes even an empty result, which clears its old value. A missing cell is
    // created only for a valid one, so empty results do not enlarge the used area.
    if (TCell *cell = sheet->Store().Find(iCell.Row, iCell.Column))
        cell->Value = iValue;
    else if (iValue.isValid())
        sheet->Store().Obtain(iCell.Row, iCell.Column).Value = iValue;
}

TCellRect THostApplication::UsedArea(TSheetId iSheet) const
{
    const THostWorksheet *sheet = Sheet(iSheet);
    const std::optional<TXlArea> used = sheet ? sheet->Store().Bounds() : std::nullopt;
    // Rows and columns start at 1, so the zeros cannot be mistaken for a real area.
    if (!used)
        return { iSheet, 0, 0, 0, 0 };
    return { iSheet, used->Top, used->Left, used->Bottom, used->Right };
}

QVariant THostApplication::RangeObject(const TCellRect &iRange)
{
    THostWorksheet *sheet = Sheet(iRange.Sheet);
    if (!sheet)
        return VarError(XL_ERR_REF);
    const TComPtr<IRange> range = THostRange::Make(
        sheet, { TXlArea { iRange.Top, iRange.Left, iRange.Bottom, iRange.Right } });
    return VarDispatch(range.Get());
}
