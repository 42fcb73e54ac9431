// Task panes in the host windows: one instance per window in window order, the window's
// workbook, re-docking for every window, enabling, and the after-cell-edit event.

#include "platform/excel/HostPaneDocks.h"
#include "platform/excel/HostWindow.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes each event, with the name of its window's workbook, into the test's log.
class TLogPane final : public TTaskPane
{
public:
    explicit TLogPane(QStringList &iLog)
        : FLog(iLog)
    {
    }
    // Set by OnCreate when not empty, as a pane names itself.
    QString Caption;
    // Runs in the after-cell-edit event.
    std::function<void()> AfterCellEdit;

    void OnCreate() override
    {
        Note(QStringLiteral("create"));
        if (!Caption.isEmpty())
            setWindowTitle(Caption);
    }
    void OnDestroy() override { Note(QStringLiteral("destroy")); }
    void OnResize() override { Note(QStringLiteral("resize")); }
    void OnAfterCellEdit() override
    {
        Note(QStringLiteral("after-cell-edit"));
        if (AfterCellEdit)
            AfterCellEdit();
    }

private:
    void Note(const QString &iEvent)
    {
        const TComPtr<IWorkbook> book = Window() ? Window()->Parent() : TComPtr<IWorkbook>();
        FLog << QStringLiteral("%1 %2 %3")
                    .arg(objectName(), iEvent, book ? book->Name() : QStringLiteral("-"));
    }
    QStringList &FLog;
};

class THostPaneTest : public ::testing::Test
{
protected:
    // Before the windows: their panes write into it as they go.
    QStringList Log;
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Set { *App.Get() };
    QPointer<THostWindow> First = Set.NewWorkbook();
    QPointer<THostWindow> Second = Set.NewWorkbook();

    // The two items an add-in starts with: a filter pane at the left with every dock, an
    // object pane at the right with right and left, disabled.
    TTaskPaneItemSettings Settings(const char *iClass, bool iFilter)
    {
        TTaskPaneItemSettings settings;
        settings.PaneClassName = QString::fromLatin1(iClass);
        settings.Factory = [this, iClass] {
            auto *pane = new TLogPane(Log);
            pane->setObjectName(QString::fromLatin1(iClass));
            return pane;
        };
        settings.Position = iFilter ? TTaskPanePosition::pLeft : TTaskPanePosition::pRight;
        settings.AllowedDocks = iFilter
            ? TaskPaneAllDocks
            : TaskPaneDock(TTaskPanePosition::pRight) | TaskPaneDock(TTaskPanePosition::pLeft);
        settings.Enabled = iFilter;
        return settings;
    }
    QDockWidget *Dock(ITaskPaneItem &iItem, THostWindow *iWindow)
    {
        return Set.TaskPanes().Dock(&iItem, iWindow);
    }
};

TEST_F(THostPaneTest, OneInstancePerWindowWhoseParentIsTheWorkbookItself)
{
    ITaskPaneItem &item = Set.AddTaskPaneItem(Settings("FilterPane", true));
    EXPECT_EQ(Log, QStringList({ "FilterPane create Book1", "FilterPane create Book2" }));
    ASSERT_EQ(item.InstanceCount(), 2);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const TComPtr<IWorkbook> book = App->Workbooks()->Item(index + 1);
        const TComPtr<IWorkbook> parent = item.Instance(index)->Window()->Parent();
        EXPECT_EQ(parent.Get(), book.Get());
        EXPECT_TRUE(ComSameObject(parent.Get(), book.Get()));
        EXPECT_EQ(item.Instance(index)->Item(), &item);
    }
    EXPECT_FALSE(item.Instance(2));
    EXPECT_EQ(First->dockWidgetArea(Dock(item, First)), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(Dock(item, First)->features() & QDockWidget::DockWidgetMovable);

    // A third window gets its own; a closed one's goes with it.
    THostWindow *third = Set.NewWorkbook();
    ASSERT_EQ(item.InstanceCount(), 3);
    EXPECT_EQ(item.Instance(2)->Window()->Parent()->Name(), QStringLiteral("Book3"));
    Log.clear();
    ASSERT_TRUE(First->CloseWorkbook());
    EXPECT_EQ(Log, QStringList({ "FilterPane destroy -" }));
    ASSERT_EQ(item.InstanceCount(), 2);
    EXPECT_EQ(item.Instance(0)->Window()->Parent()->Name(), QStringLiteral("Book2"));
    EXPECT_EQ(item.Instance(1)->parentWidget()->window(), third);

    Log.clear();
    Set.RemoveTaskPaneItem(&item);
    EXPECT_EQ(Log, QStringList({ "FilterPane destroy Book2", "FilterPane destroy Book3" }));
    EXPECT_FALSE(third->findChild<QDockWidget *>());
}

TEST_F(THostPaneTest, RedockMovesTheItemsPaneInEveryWindow)
{
    ITaskPaneItem &filter = Set.AddTaskPaneItem(Settings("FilterPane", true));
    ITaskPaneItem &object = Set.AddTaskPaneItem(Settings("ObjectPane", false));
    object.SetEnabled(true);
    Log.clear();

    ASSERT_TRUE(Set.RedockPane(Second, &filter, TTaskPanePosition::pTop));
    EXPECT_EQ(filter.Position(), TTaskPanePosition::pTop);
    for (THostWindow *window : { First.data(), Second.data() }) {
        EXPECT_EQ(window->dockWidgetArea(Dock(filter, window)), Qt::TopDockWidgetArea);
        EXPECT_EQ(window->dockWidgetArea(Dock(object, window)), Qt::RightDockWidgetArea);
    }
    EXPECT_TRUE(Log.contains(QStringLiteral("FilterPane resize Book1")));
    EXPECT_TRUE(Log.contains(QStringLiteral("FilterPane resize Book2")));
    EXPECT_FALSE(Log.filter(QStringLiteral("ObjectPane")).size());

    // The last re-dock wins; a side the item does not allow is refused.
    ASSERT_TRUE(Set.RedockPane(First, &filter, TTaskPanePosition::pBottom));
    EXPECT_EQ(filter.Position(), TTaskPanePosition::pBottom);
    EXPECT_EQ(Second->dockWidgetArea(Dock(filter, Second)), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(Set.RedockPane(First, &object, TTaskPanePosition::pTop));
    EXPECT_EQ(object.Position(), TTaskPanePosition::pRight);
    EXPECT_EQ(First->dockWidgetArea(Dock(object, First)), Qt::RightDockWidgetArea);
    ASSERT_TRUE(Set.RedockPane(First, &object, TTaskPanePosition::pLeft));
    EXPECT_EQ(Second->dockWidgetArea(Dock(object, Second)), Qt::LeftDockWidgetArea);

    // A drop by the user, which the dock reports itself.
    Log.clear();
    First->addDockWidget(Qt::RightDockWidgetArea, Dock(filter, First));
    EXPECT_EQ(filter.Position(), TTaskPanePosition::pRight);
    EXPECT_EQ(Second->dockWidgetArea(Dock(filter, Second)), Qt::RightDockWidgetArea);
    EXPECT_TRUE(Log.contains(QStringLiteral("FilterPane resize Book1")));
    EXPECT_TRUE(Log.contains(QStringLiteral("FilterPane resize Book2")));

    // A window opened later starts where the item is now.
    THostWindow *third = Set.NewWorkbook();
    EXPECT_EQ(third->dockWidgetArea(Dock(filter, third)), Qt::RightDockWidgetArea);
    EXPECT_EQ(third->dockWidgetArea(Dock(object, third)), Qt::LeftDockWidgetArea);
    EXPECT_EQ(filter.Instance(2)->Item()->Position(), TTaskPanePosition::pRight);
}

// The dock shows the caption the pane gives itself, and the pane's first show is told as a
// resize, however the pane came to be made.
TEST_F(THostPaneTest, RedockedDockTakesThePanesExtentOnItsNewSide)
{
    struct TSizedPane final : TTaskPane
    {
        QSize sizeHint() const override { return { 260, 60 }; }
    };
    TTaskPaneItemSettings settings = Settings("FilterPane", true);
    settings.Factory = [] { return new TSizedPane; };
    ITaskPaneItem &filter = Set.AddTaskPaneItem(settings);
    First->resize(1200, 800);
    First->show();
    QDockWidget *dock = Dock(filter, First);
    ASSERT_TRUE(dock);

    // Table: side, then the dock's extent across that side against the pane's own hint.
    const struct
    {
        TTaskPanePosition Position;
        bool Across;
    } cases[] = { { TTaskPanePosition::pTop, true },
                  { TTaskPanePosition::pLeft, false },
                  { TTaskPanePosition::pBottom, true },
                  { TTaskPanePosition::pRight, false } };
    for (const auto &step : cases) {
        // The user made the dock large on its old side.
        const bool across = dock->width() > dock->height();
        First->resizeDocks({ dock }, { 500 }, across ? Qt::Vertical : Qt::Horizontal);
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(Set.RedockPane(First, &filter, step.Position));
        QCoreApplication::sendPostedEvents();
        const QSize hint = dock->sizeHint();
        if (step.Across)
            EXPECT_EQ(dock->height(), hint.height()) << int(step.Position);
        else
            EXPECT_EQ(dock->width(), hint.width()) << int(step.Position);
    }

    // A drop by the user: the window plugs the dock in and then sizes it from the gap it was
    // dragged into, after the dock has told where it went.
    First->addDockWidget(Qt::TopDockWidgetArea, dock);
    First->resizeDocks({ dock }, { 500 }, Qt::Vertical);
    ASSERT_EQ(filter.Position(), TTaskPanePosition::pTop);
    // The fit, then the layout it asks for.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dock->height(), dock->sizeHint().height());
}

TEST_F(THostPaneTest, DockTitleIsThePaneCaptionAndFirstShowIsAResize)
{
    TTaskPaneItemSettings settings = Settings("FilterPane", false);
    settings.Factory = [this] {
        auto *pane = new TLogPane(Log);
        pane->setObjectName(QStringLiteral("FilterPane"));
        pane->Caption = QStringLiteral("Morvex Filter");
        return pane;
    };
    ITaskPaneItem &item = Set.AddTaskPaneItem(settings);
    const struct
    {
        const char *Name;
        std::function<THostWindow *()> Make;
    } cases[] = {
        { "enabled in shown windows",
          [&] {
              item.SetEnabled(true);
              return Second.data();
          } },
        { "a window opened later", [&] { return Set.NewWorkbook(); } },
        { "enabled again",
          [&] {
              item.SetEnabled(false);
              item.SetEnabled(true);
              return First.data();
          } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Name);
        Log.clear();
        THostWindow *window = row.Make();
        QCoreApplication::processEvents();
        const QString book = window->Workbook()->Name();
        const QStringList events = Log.filter(QLatin1Char(' ') + book);
        const qsizetype created = events.indexOf("FilterPane create " + book);
        ASSERT_GE(created, 0) << Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(events.mid(created, 2),
                  QStringList({ "FilterPane create " + book, "FilterPane resize " + book }));
        EXPECT_EQ(Dock(item, window)->windowTitle(), QStringLiteral("Morvex Filter"));
    }

    // A caption set later follows too.
    item.Instance(0)->setWindowTitle(QStringLiteral("Filter"));
    EXPECT_EQ(Dock(item, First)->windowTitle(), QStringLiteral("Filter"));
}

TEST_F(THostPaneTest, DisabledItemShowsNothingUntilEnabledAndShown)
{
    ITaskPaneItem &object = Set.AddTaskPaneItem(Settings("ObjectPane", false));
    EXPECT_EQ(object.InstanceCount(), 0);
    object.ShowTaskPane();
    EXPECT_FALSE(First->findChild<QDockWidget *>());
    EXPECT_TRUE(Log.isEmpty());

    object.SetEnabled(true);
    ASSERT_EQ(object.InstanceCount(), 2);
    EXPECT_EQ(Log, QStringList({ "ObjectPane create Book1", "ObjectPane create Book2" }));
    // The user closed the active window's pane; showing brings that one back only.
    App->ActivateWorkbook(First->Workbook());
    Dock(object, First)->close();
    Dock(object, Second)->close();
    object.ShowTaskPane();
    EXPECT_FALSE(Dock(object, First)->isHidden());
    EXPECT_TRUE(Dock(object, Second)->isHidden());

    Log.clear();
    object.SetEnabled(false);
    EXPECT_EQ(Log, QStringList({ "ObjectPane destroy Book1", "ObjectPane destroy Book2" }));
    EXPECT_EQ(object.InstanceCount(), 0);
    EXPECT_FALSE(Second->findChild<QDockWidget *>());
}

TEST_F(THostPaneTest, PaneClassWithoutFactoryIsReported)
{
    TTaskPaneItemSettings settings = Settings("Missing", true);
    settings.Factory = nullptr;
    try {
        Set.AddTaskPaneItem(settings);
        FAIL() << "no error";
    } catch (const std::invalid_argument &iError) {
        EXPECT_NE(QString::fromUtf8(iError.what()).indexOf(QStringLiteral("\"Missing\"")), -1);
    }
    EXPECT_EQ(Set.TaskPanes().ItemCount(), 0);
    EXPECT_FALSE(First->findChild<QDockWidget *>());

    // A factory that makes nothing: reported in the window, no instance.
    settings.Factory = [] { return nullptr; };
    ITaskPaneItem &item = Set.AddTaskPaneItem(settings);
    EXPECT_EQ(item.InstanceCount(), 0);
    EXPECT_NE(First->statusBar()->currentMessage().indexOf(QStringLiteral("Missing")), -1);
}

TEST_F(THostPaneTest, AfterCellEditReachesThePanesOfTheEditedWindowOnly)
{
    Set.AddTaskPaneItem(Settings("FilterPane", true));
    ITaskPaneItem &object = Set.AddTaskPaneItem(Settings("ObjectPane", false));
    object.SetEnabled(true);
    THostWorksheet *sheet = Second->Sheet();
    sheet->Range(QStringLiteral("B2"), QString())->SetFormula(QStringLiteral("=1+1"));
    QStringList seen;
    // What a pane reads in the event: the edited cell, active, with its old formula.
    Second->AddAfterCellEdit([&](IRange *) {
        seen << App->ActiveCell()->Address() + QLatin1Char(' ') + App->ActiveCell()->Formula();
    });
    Log.clear();

    ASSERT_TRUE(Second->TypeIntoCell(2, 2, QStringLiteral("5")));
    EXPECT_EQ(
        Log,
        QStringList({ "FilterPane after-cell-edit Book2", "ObjectPane after-cell-edit Book2" }));
    EXPECT_EQ(seen, QStringList({ "$B$2 =1+1" }));

    // Object-model writes, a cancelled edit and an edit with events off tell no pane.
    Log.clear();
    sheet->Range(QStringLiteral("C3"), QString())->SetValue(1.0);
    Second->SelectCell(1, 1);
    Second->BeginEdit(QStringLiteral("x"), false);
    Second->CancelEdit();
    App->SetEnableEvents(false);
    ASSERT_TRUE(Second->TypeIntoCell(4, 1, QStringLiteral("7")));
    EXPECT_TRUE(Log.isEmpty());
}

// What a pane reads of the edited cell: the old content in the event, the entry in a call it
// posts from there.
TEST_F(THostPaneTest, PaneSeesTheOldContentInTheEventAndTheEntryAfter)
{
    ITaskPaneItem &item = Set.AddTaskPaneItem(Settings("FilterPane", true));
    auto *pane = static_cast<TLogPane *>(item.Instance(1));
    THostWorksheet *sheet = Second->Sheet();
    const auto cell = [&] { return sheet->Range(QStringLiteral("B2"), QString()); };
    QStringList seen;
    pane->AfterCellEdit = [&] {
        const TComPtr<IRange> active = App->ActiveCell();
        seen << QStringLiteral("event %1 %2 edit-mode=%3")
                    .arg(active->Address(), active->Formula2())
                    .arg(App->EditMode());
        App->PostDeferred([&] {
            seen << QStringLiteral("posted %1 %2 edit-mode=%3")
                        .arg(cell()->Formula2(), cell()->Value().toString())
                        .arg(App->EditMode());
        });
    };
    const struct
    {
        const char *Old;
        const char *Typed;
        QStringList Seen;
    } cases[] = {
        { "=MVX_DB_SETTABLEVALUE(1)",
          "550",
          { "event $B$2 =MVX_DB_SETTABLEVALUE(1) edit-mode=1", "posted 550 550 edit-mode=0" } },
        { "5", "=2*4", { "event $B$2 5 edit-mode=1", "posted =2*4 8 edit-mode=0" } },
        { "=1+1", "", { "event $B$2 =1+1 edit-mode=1", "posted   edit-mode=0" } },
        { "", "abc", { "event $B$2  edit-mode=1", "posted abc abc edit-mode=0" } },
        { "=1+1", "=1+1", { "event $B$2 =1+1 edit-mode=1", "posted =1+1 2 edit-mode=0" } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.Typed);
        cell()->Clear();
        cell()->SetFormula2(QString::fromLatin1(row.Old));
        First->SelectCell(2, 2); // the other window is active
        App->ActivateWorkbook(First->Workbook());
        seen.clear();
        ASSERT_TRUE(Second->TypeIntoCell(2, 2, QString::fromLatin1(row.Typed)));
        App->RunDeferredCalls();
        EXPECT_EQ(seen, row.Seen);
    }
}

TEST_F(THostPaneTest, ClosedWindowMayOutliveItsSet)
{
    auto set = std::make_unique<THostWindowSet>(*App.Get());
    QPointer<THostWindow> window = set->NewWorkbook();
    set->AddTaskPaneItem(Settings("FilterPane", true));
    Log.clear();
    ASSERT_TRUE(window->CloseWorkbook());
    ASSERT_TRUE(window); // its deletion is posted
    set.reset();
    EXPECT_FALSE(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Log, QStringList({ "FilterPane destroy -" }));
}

} // namespace
