// Application events, the command bars' connection point and the deferred-call queue.

#include "HostFixture.h"

#include <QCoreApplication>

namespace {

// Records every event as one line; cancels what it is told to.
class TRecorder : public IApplicationEvents
{
public:
    QStringList Lines;
    bool CancelDoubleClick = false;
    bool CancelClose = false;

    void SheetBeforeDoubleClick(IWorksheet *iSheet, IRange *iTarget, bool &ioCancel) override
    {
        // The line is written before the flag is changed, so it shows the value the host passed
        // in: 0 for a flag that starts out false.
        Lines << QStringLiteral("SheetBeforeDoubleClick %1 %2 %3")
                     .arg(iSheet->Name(), iTarget->Address())
                     .arg(ioCancel);
        ioCancel = CancelDoubleClick;
    }
    void WorkbookActivate(IWorkbook *iWorkbook) override
    {
        Lines << QStringLiteral("WorkbookActivate %1").arg(iWorkbook->Name());
    }
    void WorkbookBeforeClose(IWorkbook *iWorkbook, bool &ioCancel) override
    {
        Lines << QStringLiteral("WorkbookBeforeClose %1 %2").arg(iWorkbook->Name()).arg(ioCancel);
        ioCancel = CancelClose;
    }
    void WorkbookNewChart(IWorkbook *iWorkbook, IDispatch *iChart) override
    {
        // Records only whether a chart argument came along, so any object will do for it.
        Lines << QStringLiteral("WorkbookNewChart %1 %2").arg(iWorkbook->Name()).arg(bool(iChart));
    }
    void WorkbookOpen(IWorkbook *iWorkbook) override
    {
        Lines << QStringLiteral("WorkbookOpen %1").arg(iWorkbook->Name());
    }
};

// Puts a recorder on the application's listeners for the length of a test. RaiseAll then sets off
// the events in a fixed order, and the recorded lines can be compared as one list.
class TEvents : public THostFixture
{
protected:
    TRecorder Recorder;
    void SetUp() override { App->AddEventListener(&Recorder); }
    // Takes the recorder out while both it and the application still exist.
    void TearDown() override { App->RemoveEventListener(&Recorder); }

    // Every event source once; what the recorder saw.
    QStringList RaiseAll()
    {
        Recorder.Lines.clear();
        App->DoubleClick(Cell("C4").Get());
        // Adding a workbook activates it, which gives the first WorkbookActivate line. The open
        // and new chart events are raised by hand.
        THostWorkbook *second = App->AddWorkbook(QStringLiteral("Second"));
        App->RaiseWorkbookOpen(second);
        App->RaiseWorkbookNewChart(second, Book.Get());
        // Closing gives two lines: the question before the close, then the activation of Book1,
        // which is left as the active workbook.
        second->Close();
        return Recorder.Lines;
    }
};

TEST_F(TEvents, CarryTheirArgumentsAndStopWhileEventsAreDisabled)
{
    EXPECT_EQ(RaiseAll(),
              QStringList({
                  "SheetBeforeDoubleClick Sheet1 $C$4 0",
                  "WorkbookActivate Second",
                  "WorkbookOpen Second",
                  "WorkbookNewChart Second 1",
                  "WorkbookBeforeClose Second 0",
                  "WorkbookActivate Book1",
              }));
    App->SetEnableEvents(false);
    EXPECT_EQ(RaiseAll(), QStringList());
    // The second workbook was added and closed without events, so the count is back at one.
    EXPECT_EQ(App->Workbooks()->Count(), 1) << "the work goes on without its events";
    App->SetEnableEvents(true);
    EXPECT_EQ(RaiseAll().size(), 6);
}

TEST_F(TEvents, CancelFlagsAreHonoured)
{
    // DoubleClick returns the cancel flag as the listener left it.
    EXPECT_FALSE(App->DoubleClick(Cell("C4").Get()));
    Recorder.CancelDoubleClick = true;
    EXPECT_TRUE(App->DoubleClick(Cell("C4").Get()));

    Recorder.CancelClose = true;
    // A cancelled close returns without an exception, and the workbook stays usable. The same call
    // succeeds once the listener stops cancelling.
    Book->Close();
    EXPECT_EQ(App->Workbooks()->Count(), 1);
    EXPECT_EQ(Cell("A1")->Address(), QStringLiteral("$A$1")) << "still open";
    Recorder.CancelClose = false;
    Book->Close();
    EXPECT_EQ(App->Workbooks()->Count(), 0);
}

TEST_F(TEvents, AListenerMayLeaveWhileItIsCalled)
{
    struct TLeaver : IApplicationEvents
    {
        IApplication *Application = nullptr;
        int Calls = 0;
        void WorkbookActivate(IWorkbook *) override
        {
            ++Calls;
            // Leaves from inside its own call, so the host must stand a change to its listeners
            // while it goes through them.
            Application->RemoveEventListener(this);
        }
    } leaver;
    leaver.Application = App.Get();
    App->AddEventListener(&leaver);
    App->Workbooks()->Add();
    App->Workbooks()->Add();
    EXPECT_EQ(leaver.Calls, 1);
    // The other listener gets both activations, so the departure costs it no event.
    EXPECT_EQ(Recorder.Lines.size(), 2);
}

using TCommandBars = THostFixture;

TEST_F(TCommandBars, OnUpdateOnlyOnAChangeAndUnadviseReleasesTheSink)
{
    const TComPtr<ICommandBars> bars = App->CommandBars();
    const TComPtr<IConnectionPoint> point = EventPoint(bars.Get());
    auto *sink = new TSink;
    bool enabled = true;
    // The button's state is read inside the callback, so the host must have switched it before it
    // notifies.
    sink->OnUpdate = [&] { enabled = bars->GetEnabledMso(QStringLiteral("FileNewDefault")); };
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    // One reference is the test's own from new, the second is held by the connection point.
    EXPECT_EQ(sink->Count, 2u);

    // Calls is a running total. Setting the mode it already has adds nothing, so two changes in
    // four steps give 1, 1, 2, 2.
    const struct
    {
        const char *Name;
        bool Editing;
        int Calls;
        bool Enabled;
    } steps[] = {
        { "edit starts", true, 1, false },
        { "still editing", true, 1, false },
        { "edit ends", false, 2, true },
        { "not editing", false, 2, true },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Name);
        App->SetEditMode(step.Editing);
        EXPECT_EQ(sink->Calls.size(), step.Calls);
        EXPECT_EQ(enabled, step.Enabled);
    }
    EXPECT_EQ(sink->Calls, QList<TDispId>({ CommandBarsOnUpdate, CommandBarsOnUpdate }));

    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    // Unadvise gave back the connection's reference, so this one is the last. The sink must not be
    // used afterwards, which is why its calls are compared earlier.
    EXPECT_EQ(sink->Release(), 0u);
    EXPECT_EQ(App->HostCommandBars().SinkCount(), 0);
}

TEST_F(TCommandBars, ASinkMayUnadviseItselfWhileCalled)
{
    const TComPtr<IConnectionPoint> point = EventPoint(App->CommandBars().Get());
    auto *sink = new TSink;
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    // The connection's reference goes while the sink is still running; the test's own reference
    // keeps it alive until the call returns.
    sink->OnUpdate = [&] { point->Unadvise(cookie); };
    App->SetEditMode(true);
    EXPECT_EQ(sink->Count, 1u);
    App->SetEditMode(false);
    // The second change reaches nobody, so the count stays at the one call before it left.
    EXPECT_EQ(sink->Calls.size(), 1);
    sink->Release();

    TComPtr<IConnectionPoint> none;
    const TComPtr<IConnectionPointContainer> container
        = ComQuery<IConnectionPointContainer>(App->CommandBars().Get());
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, none.Receive()),
              CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
}

using TDeferred = THostFixture;

TEST_F(TDeferred, CallsRunInPostingOrderAfterTheCurrentHandler)
{
    QStringList ran;
    App->PostDeferred([&] {
        ran << QStringLiteral("first");
        // Posted from inside a deferred call: runs after it, not within.
        App->PostDeferred([&] { ran << QStringLiteral("third"); });
        ran << QStringLiteral("first done");
    });
    App->PostDeferred([&] { ran << QStringLiteral("second"); });
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs inside the posting call";
    QCoreApplication::processEvents();
    // The third call is posted while the first one runs, so it may need a second round of the
    // event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList({ "first", "first done", "second", "third" }));
    EXPECT_EQ(App->DeferredCount(), 0u);
}

TEST_F(TDeferred, AFailingCallDoesNotStopTheQueue)
{
    QStringList ran;
    // The exception must not come out of processEvents, and the call queued behind it still runs
    // in the same round.
    App->PostDeferred([&] { throw TExcelError(QStringLiteral("broken")); });
    App->PostDeferred([&] { ran << QStringLiteral("after"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList({ "after" }));
}

TEST_F(TDeferred, CallsPendingWhenTheApplicationGoesAreDropped)
{
    bool ran = false;
    App->PostDeferred([&] { ran = true; });
    // Gives up the test's reference before any event is processed, with the call still queued.
    App = TComPtr<THostApplication>();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST_F(THostFixture, QuitIsARequestForTheWindow)
{
    int handled = 0;
    App->SetQuitHandler([&] { ++handled; });
    EXPECT_FALSE(App->QuitRequested());
    // Quit sets the flag and calls the handler once; closing is left to whoever set the handler.
    App->Quit();
    EXPECT_TRUE(App->QuitRequested());
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(App->Workbooks()->Count(), 1) << "the host closes nothing itself";
}

} // namespace
