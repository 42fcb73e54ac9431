// The items filter dialog against the stand-in server: the requests of an opening, a search and
// a limit, the ticks that clicks and the bulk commands leave, what OK writes into the filter and
// sends, failures, and the settings that come back at the next opening.

#include "excel/WinItemsFilter.h"

#include "core/forms/StyleModule.h"
#include "excel/tests/support/FilterDialogServer.h"
#include "platform/grid/GridView.h"
#include "platform/registry/Registry.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using TScript = std::function<int(TWinItemsFilterForm *)>;
// The settings section under which these tests plant and read the dialog's stored values. It has
// to be the section the form itself uses, since the limit stored here is expected to show up in
// the next opening.
const QString Section = "Form\\WinItemsFilterForm";

// The rows in view order: "x" for a tick or "-", the item and Caption 1.
QStringList Rows(const TWinItemsFilterForm *iForm)
{
    // Goes through ViewRecords, so rows hidden by a filter condition are left out and the sort
    // order of the grid shows. Values are read by column index, which also works while the caption
    // column is hidden.
    QStringList rows;
    const TGridTableView *view = iForm->GridItemsView;
    for (int record : view->ViewRecords())
        rows.append(QString(view->Value(record, iForm->GridItemsViewSelected).toBool() ? "x" : "-")
                    + " " + view->Value(record, iForm->GridItemsViewItem).toString() + " "
                    + view->Value(record, iForm->GridItemsViewCaption[0]).toString());
    return rows;
}

// The ticked items in view order.
QStringList Ticked(const TWinItemsFilterForm *iForm)
{
    // Goes over the records rather than the visible rows, so a tick on a row hidden by the filter
    // row still counts. That is what lets the bulk command cases tell a kept tick from a lost one.
    QStringList ticked;
    const TGridTableView *view = iForm->GridItemsView;
    for (int record = 0; record < view->RecordCount(); ++record)
        if (view->Value(record, iForm->GridItemsViewSelected).toBool())
            ticked.append(view->Value(record, iForm->GridItemsViewItem).toString());
    // Sorting by item makes the result independent of the order in which the records were loaded,
    // so expected lists are written alphabetically.
    ticked.sort();
    return ticked;
}

// Gives a record index, not a row on screen; the two differ once the grid is sorted or filtered.
// The comparison is case-sensitive, and a missing item gives -1.
int RecordOf(const TWinItemsFilterForm *iForm, const QString &iItem)
{
    const TGridTableView *view = iForm->GridItemsView;
    for (int record = 0; record < view->RecordCount(); ++record)
        if (view->Value(record, iForm->GridItemsViewItem).toString() == iItem)
            return record;
    return -1;
}

// An empty string stands for "no focused row", so a comparison with an item name fails cleanly
// instead of reading record -1.
QString FocusedItem(const TWinItemsFilterForm *iForm)
{
    const int record = iForm->GridItemsView->FocusedRecordIndex();
    return record < 0 ? QString()
                      : iForm->GridItemsView->Value(record, iForm->GridItemsViewItem).toString();
}

// Sends a mouse click to the row that shows the item, so the tick changes by the same path as for
// a user.
void ClickRow(TWinItemsFilterForm *iForm,
              const QString &iItem,
              Qt::MouseButton iButton = Qt::LeftButton)
{
    TGridTableView *view = iForm->GridItemsView;
    // The record index has to be turned into a view row first, because visualRect works on the
    // model's rows as shown.
    const int row = view->RowOfRecord(RecordOf(iForm, iItem));
    // A failed ASSERT returns from this helper only. The calling script runs on, so its later
    // expectations may fail as well.
    ASSERT_GE(row, 0) << qPrintable(iItem);
    ClickInView(view, view->visualRect(view->model()->index(row, 1)), iButton);
}

QStringList ColumnCaptions(const TWinItemsFilterForm *iForm)
{
    QStringList captions;
    for (int n = 0; n < 3; ++n)
        captions.append(iForm->GridItemsView->Column(iForm->GridItemsViewCaption[n]).Caption);
    return captions;
}

// Adds the item dialog's form type and request shape to the shared fixture. The script runs while
// the dialog is open, and the value returned by OpenItems is the dialog's result code.
class ItemsFilterDialog : public TFilterDialogTest
{
protected:
    int OpenItems(TItemsFilter *iFilter, const TScript &iScript)
    {
        return Open<TWinItemsFilterForm>(iFilter, iScript);
    }

    // The lines of an items request in the order sent; the order counts because whole lists are
    // compared. The default "1000" is the limit used when nothing is stored, and the dimension is
    // fixed to Region.
    static QStringList ItemsRequest(const QString &iFind, const QString &iMax = "1000")
    {
        return { "SHOW ITEMS", "DIMENSION=[Region]", "FIND=" + iFind, "MAXRECORDS=" + iMax };
    }
};

} // namespace

// Covers an opening from the request sequence to the initial ticks, focus and sizes, then a second
// dimension with more members than the limit allows.
TEST_F(ItemsFilterDialog, APlainOpeningListsTheItemsSortedWithTheFiltersTicks)
{
    TItemsFilter *region = Filter<TItemsFilter>("Region");
    const int result = OpenItems(region, [&](TWinItemsFilterForm *iForm) {
        EXPECT_EQ(iForm->windowTitle(), "Region");
        EXPECT_EQ(Rows(iForm),
                  QStringList({ "x DE Deutschland",
                                "x FR Frankreich",
                                "- US Vereinigte Staaten",
                                "- X Übrige" }));
        // Two titles come from the server's caption reply. The third column has none there and
        // keeps its built-in text, which is why it changes with the language in the German test.
        EXPECT_EQ(ColumnCaptions(iForm), QStringList({ "Deutsch", "English", "Caption 3" }));
        // DE is the first ticked row, and with no earlier focus to restore the first tick gets it.
        EXPECT_EQ(FocusedItem(iForm), "DE");
        EXPECT_EQ(iForm->Items(), QStringList({ "DE=Deutschland", "FR=Frankreich" }));
        EXPECT_EQ(iForm->size(), QSize(384, 361));
        EXPECT_EQ(iForm->minimumSize(), QSize(305, 200));
        iForm->ButtonCancel->click();
        return 0;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // Caption titles at LoadFilter and again after the items reply.
    EXPECT_EQ(Bodies(),
              QList<QByteArray>({ Request(CaptionRequest("Region")),
                                  Request(ItemsRequest("")),
                                  Request(CaptionRequest("Region")) }));
    EXPECT_TRUE(FMessages.isEmpty());

    // "Day" with the limit 100: the first hundred days.
    StoreMenuValue(Section, "MaxRecords", 0);
    // The stored 0 is an index into the limit list, whose first entry is 100, not a limit of zero.
    TItemsFilter *period = Filter<TItemsFilter>("Period");
    // Emptying the log makes the positions below count from this opening: 0 is the caption
    // request, 1 the items request.
    ASSERT_TRUE(FServer->ClearLog());
    OpenItems(period, [&](TWinItemsFilterForm *iForm) {
        const QList<int> records = iForm->GridItemsView->ViewRecords();
        EXPECT_EQ(records.size(), 100);
        // January, February and March 2023 have 31 + 28 + 31 = 90 days, so the hundredth day from
        // 2023-01-01 is April 10.
        EXPECT_EQ(iForm->GridItemsView->Value(records.last(), iForm->GridItemsViewItem),
                  "2023-04-10");
        // Nothing of the filter is among them: the first row has the focus.
        EXPECT_EQ(FocusedItem(iForm), "2023-01-01");
        return 0;
    });
    // QList::value returns an empty list when the request is absent, so a missing request shows as
    // a failed comparison and not as a crash.
    EXPECT_EQ(Requests().value(1),
              QStringList({ "SHOW ITEMS", "DIMENSION=[Day]", "FIND=", "MAXRECORDS=100" }));
}

// A change of the find text reloads at once, without a delay or an Enter key: the rows are checked
// directly after the edit.
TEST_F(ItemsFilterDialog, EveryFindKeystrokeAsksItemsAndCaptions)
{
    OpenItems(Filter<TItemsFilter>("Region"), [&](TWinItemsFilterForm *iForm) {
        // Cleared inside the script, so the opening's own three requests are not part of the
        // comparison at the end.
        EXPECT_TRUE(FServer->ClearLog());
        iForm->MenuItemsFind->setFocus();
        // Two separate inserts imitate two keystrokes. A single insert of "an" would be one text
        // change and give one request pair.
        iForm->MenuItemsFind->insert("a");
        iForm->MenuItemsFind->insert("n");
        // Deutschland and Frankreich contain "an"; Vereinigte Staaten and Übrige do not. Both
        // ticks survive the reloads.
        EXPECT_EQ(Rows(iForm), QStringList({ "x DE Deutschland", "x FR Frankreich" }));
        iForm->MenuItemsFind->clear();
        EXPECT_EQ(Rows(iForm).size(), 4);
        return 0;
    });
    const QStringList captions = CaptionRequest("Region");
    // Three edits with an items and a caption request each make six entries. Emptying the field
    // counts as an edit and asks with an empty FIND.
    EXPECT_EQ(Requests(),
              QList<QStringList>({ ItemsRequest("a"),
                                   captions,
                                   ItemsRequest("an"),
                                   captions,
                                   ItemsRequest(""),
                                   captions }));
}

// The registry holds the position in the limit list: 0 is 100, 1 is 500 and 3 is 5000. A missing
// value means 1000, whereas a position outside the list, such as 7 or -1, falls back to 100.
TEST_F(ItemsFilterDialog, MaxRecordsIsStoredAsTheEntrysIndex)
{
    const struct
    {
        const char *Name;
        // Separates "no value" from a stored 0: the first case must leave the registry without an
        // entry, and Stored is then ignored.
        bool Store;
        int Stored;
        QString Sent;
    } cases[] = {
        { "nothing stored", false, 0, "1000" },
        { "a stored 1", true, 1, "500" },
        { "a stored 7", true, 7, "100" },
        { "a stored -1", true, -1, "100" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A closing dialog writes its limit back, so the entry left by the case before has to go
        // or "nothing stored" would find one.
        TRegistry(Section).EraseSection("Menu");
        if (c.Store)
            StoreMenuValue(Section, "MaxRecords", c.Stored);
        ASSERT_TRUE(FServer->ClearLog());
        OpenItems(Filter<TItemsFilter>("Region"), [&](TWinItemsFilterForm *iForm) {
            EXPECT_EQ(iForm->MaxRecordsText(), c.Sent);
            return 0;
        });
        EXPECT_EQ(Requests().value(1), ItemsRequest("", c.Sent));
    }

    // Choosing "5000" reloads at once and is kept as 3 when the dialog closes.
    ASSERT_TRUE(FServer->ClearLog());
    OpenItems(Filter<TItemsFilter>("Region"), [&](TWinItemsFilterForm *iForm) {
        // The menu lists the limits in index order, so position 3 is both the entry to trigger and
        // the number expected in the registry.
        QAction *entry = iForm->MenuItemsMaxRecords->menu()->actions().value(3);
        EXPECT_EQ(entry->text(), "5000");
        entry->trigger();
        EXPECT_TRUE(entry->isChecked());
        // The entries share an action group, so the newly chosen one must also be the group's
        // checked action.
        EXPECT_EQ(iForm->MenuItemsMaxRecordsList->checkedAction(), entry);
        iForm->ButtonCancel->click();
        return 0;
    });
    // Requests 0 to 2 are the opening's captions, items and captions. The reload caused by the
    // menu entry therefore starts at 3.
    EXPECT_EQ(Requests().value(3), ItemsRequest("", "5000"));
    // The default -1 differs from the expected index, so a value that was never written fails
    // here. Cancel stores the limit too; it is a setting of the dialog, not part of the filter.
    EXPECT_EQ(TRegistry(Section).ReadInteger("Menu", "MaxRecords", -1), 3);
}

// ZZ is an item the server does not list. A plain filter carries such a line through OK unchanged,
// while a filter inside a table filter loses it as soon as the dialog has loaded.
TEST_F(ItemsFilterDialog, StaleEntriesStayInAPlainFilterAndLeaveATableFilter)
{
    TItemsFilter *region = Filter<TItemsFilter>("Region");
    region->Items() = { "DE=Deutschland", "FR=Frankreich", "ZZ=Gone" };
    OpenItems(region, [&](TWinItemsFilterForm *iForm) {
        // ZZ has no row and so no tick, yet it stays in the working selection, as the filter's
        // lines after OK show.
        EXPECT_EQ(Ticked(iForm), QStringList({ "DE", "FR" }));
        iForm->ButtonOk->click();
        return 0;
    });
    EXPECT_EQ(region->Items(), QStringList({ "DE=Deutschland", "FR=Frankreich", "ZZ=Gone" }));

    // Inside the table filter: the sibling's sum narrows the rows, and ZZ goes at the opening.
    SalesFilter()->SetSubtable("Q1");
    // A sibling's selection becomes a FILTERTREE line in the child's request. With Hardware
    // selected the server leaves X out, so three rows remain.
    Filter<TTreeFilter>("SalesProducts")->Items() = { "Sum:Hardware=Hardware" };
    TItemsFilter *child = Filter<TItemsFilter>("SalesRegion");
    child->Items() = { "DE=Deutschland", "FR=Frankreich", "ZZ=Gone" };
    ASSERT_TRUE(FServer->ClearLog());
    // Setting up the subtable may have left notices behind; the list is emptied so that the
    // comparison below covers the dialog's run alone.
    FProbe->Notices.clear();
    const int result = OpenItems(child, [&](TWinItemsFilterForm *iForm) {
        EXPECT_EQ(
            Rows(iForm),
            QStringList({ "x DE Deutschland", "x FR Frankreich", "- US Vereinigte Staaten" }));
        // Already pruned before OK is clicked: DE and FR have rows, ZZ has not.
        EXPECT_EQ(iForm->Items(), QStringList({ "DE=Deutschland", "FR=Frankreich" }));
        // A later search that leaves DE out does not drop it.
        iForm->MenuItemsFind->setText("FR");
        // DE has no row under this search, so the grid cannot show its tick. The working selection
        // still holds it, which is why the selection must not be rebuilt from the rows after a
        // search.
        EXPECT_FALSE(Ticked(iForm).contains("DE"));
        EXPECT_EQ(iForm->Items(), QStringList({ "DE=Deutschland", "FR=Frankreich" }));
        iForm->ButtonOk->click();
        return 0;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    QStringList table = {
        "SHOW TABLE ITEMS", "TABLE=[Sales]", "SUBTABLE=[Q1]", "DIMENSION=[Region].[Item].[Name]"
    };
    // Ten caption dimensions follow the item's name in numeric order, ahead of the sibling's
    // condition and the limit.
    for (int n = 1; n <= 10; ++n)
        table.append(QString("DIMENSION=[Region].[Caption%1].[Caption%1]").arg(n));
    table
        += QStringList({ "FILTERTREE=[Product].[Groups].[Hardware]", "FIND=", "MAXRECORDS=1000" });
    EXPECT_EQ(Requests().value(1), table);
    EXPECT_EQ(child->Items(), QStringList({ "DE=Deutschland", "FR=Frankreich" }));
    EXPECT_EQ(FProbe->Notices,
              QStringList({ "nkFilterChange SalesRegion WinItemsFilter_ButtonOk" }));
}

// Each case starts from known lines, runs its steps in one opening and then checks the grid and
// the working selection separately.
TEST_F(ItemsFilterDialog, ClicksAndBulkCommandsLeaveTheseTicks)
{
    enum TStep { ClickDE, ClickFR, ClickUS, RightClickUS, All, None, Invert, ShowOnlyUS };
    const struct
    {
        const char *Name;
        bool MultiSelect;
        QStringList Start;
        QList<TStep> Steps;
        // Ticks and Items differ in one case. With DE and FR ticked but hidden, Invert ticks the
        // visible US and rebuilds the selection from visible rows: the grid then shows DE, FR, US
        // and the selection holds US.
        QStringList Ticks; // in the grid
        QStringList Items; // the working selection's names
    } cases[] = {
        { "a click adds",
          true,
          { "DE", "FR" },
          { ClickUS },
          { "DE", "FR", "US" },
          { "DE", "FR", "US" } },
        { "a click on a ticked row removes",
          true,
          { "DE", "FR" },
          { ClickDE },
          { "FR" },
          { "FR" } },
        { "a right click does nothing", true, { "DE" }, { RightClickUS }, { "DE" }, { "DE" } },
        { "all", true, { "DE" }, { All }, { "DE", "FR", "US", "X" }, { "DE", "FR", "US", "X" } },
        { "none", true, { "DE", "FR" }, { None }, {}, {} },
        { "invert", true, { "DE", "FR" }, { Invert }, { "US", "X" }, { "US", "X" } },
        // Hidden ticked rows keep their tick but leave the selection on Invert...
        { "invert while the filter row hides rows",
          true,
          { "DE", "FR" },
          { ShowOnlyUS, Invert },
          { "DE", "FR", "US" },
          { "US" } },
        // ...and stay on All; hidden unticked ones are not added.
        { "all while the filter row hides rows",
          true,
          { "DE", "FR" },
          { ShowOnlyUS, All },
          { "DE", "FR", "US" },
          { "DE", "FR", "US" } },
        { "single: a click moves the tick", false, { "DE" }, { ClickFR }, { "FR" }, { "FR" } },
        { "single: a click on the ticked row leaves none", false, { "DE" }, { ClickDE }, {}, {} },
        { "single: none", false, { "DE" }, { None }, {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TItemsFilter *region = Filter<TItemsFilter>("Region");
        // The filter object carries its state from case to case. Multiple selection is switched on
        // before the start lines are written, and the case's own mode is set after them.
        region->SetMultiSelect(true);
        region->Items().clear();
        for (const QString &item : c.Start)
            region->Items().append(item + "=old");
        region->SetMultiSelect(c.MultiSelect);
        OpenItems(region, [&](TWinItemsFilterForm *iForm) {
            // Single selection offers neither All nor Invert, on the toolbar or the popup.
            const QList<QAction *> bar = iForm->BarItems->actions();
            const QList<QAction *> popup = iForm->PopupItems->actions();
            // The actions are looked up in the toolbar's and popup's lists, so single selection
            // must take them out; disabling them would not satisfy this.
            EXPECT_EQ(bar.contains(iForm->MenuItemsAll), c.MultiSelect);
            EXPECT_EQ(bar.contains(iForm->MenuItemsInvert), c.MultiSelect);
            EXPECT_EQ(popup.contains(iForm->PopupItemsAll), c.MultiSelect);
            EXPECT_EQ(popup.contains(iForm->PopupItemsInvert), c.MultiSelect);
            // None stays available in both modes, as a single selection can be emptied too.
            EXPECT_TRUE(bar.contains(iForm->MenuItemsNone));
            EXPECT_TRUE(popup.contains(iForm->PopupItemsNone));
            for (TStep step : c.Steps) {
                switch (step) {
                case ClickDE:
                    ClickRow(iForm, "DE");
                    break;
                case ClickFR:
                    ClickRow(iForm, "FR");
                    break;
                case ClickUS:
                    ClickRow(iForm, "US");
                    break;
                case RightClickUS:
                    ClickRow(iForm, "US", Qt::RightButton);
                    break;
                case All:
                    // All goes through the toolbar, while None and Invert below go through the
                    // popup, so both sets of actions are exercised.
                    iForm->MenuItemsAll->trigger();
                    break;
                case None:
                    iForm->PopupItemsNone->trigger();
                    break;
                case Invert:
                    iForm->PopupItemsInvert->trigger();
                    break;
                case ShowOnlyUS:
                    // Hides rows without unloading them: the records stay in the grid with their
                    // ticks, which Ticked still sees.
                    iForm->GridItemsView->SetFilterCondition(iForm->GridItemsViewItem, "US");
                    EXPECT_EQ(iForm->GridItemsView->ViewRecords().size(), 1);
                    break;
                }
            }
            EXPECT_EQ(Ticked(iForm), c.Ticks);
            QStringList names;
            // Takes the part before the first "=". The captions are left out because a start line
            // keeps "old" while a newly ticked one gets the server's text.
            for (const QString &line : iForm->Items())
                names.append(line.section('=', 0, 0));
            EXPECT_EQ(names, c.Items);
            return 0;
        });
    }
}

// The search "an" leaves DE and FR. A focus on FR survives although DE has the tick; a focus on X
// is lost and goes to the ticked FR, not to DE above it; with no tick either, the first row DE
// gets it.
TEST_F(ItemsFilterDialog, AReloadFocusesTheSameItemElseTheFirstTickElseTheFirstRow)
{
    const struct
    {
        const char *Name;
        QStringList Items;
        QString Focus; // before the search
        QString Find;
        QString Expected;
    } cases[] = {
        { "the remembered item", { "DE=x" }, "FR", "an", "FR" },
        { "else the first ticked row", { "FR=x" }, "X", "an", "FR" },
        { "else the first row", {}, "X", "an", "DE" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TItemsFilter *region = Filter<TItemsFilter>("Region");
        region->Items() = c.Items;
        OpenItems(region, [&](TWinItemsFilterForm *iForm) {
            FocusRecordIndex(iForm->GridItemsView, RecordOf(iForm, c.Focus));
            // Confirms the starting focus. Without it, a focus that never moved could pass as a
            // correct fallback.
            EXPECT_EQ(FocusedItem(iForm), c.Focus);
            iForm->MenuItemsFind->setText(c.Find);
            EXPECT_EQ(FocusedItem(iForm), c.Expected);
            return 0;
        });
    }
}

TEST_F(ItemsFilterDialog, OkWritesTheSelectionAndSendsOneNoticeCancelNothing)
{
    TItemsFilter *region = Filter<TItemsFilter>("Region");
    // The order FR before DE and the outdated caption are deliberate: a write of the sorted
    // working selection would be visible as a change in the checks below.
    region->Items() = { "FR=France (old)", "DE=Deutschland" };
    region->SetNotEmpty(true);

    // None on a filter that must not be empty: the message, the dialog stays, nothing changes.
    const int refused = OpenItems(region, [&](TWinItemsFilterForm *iForm) {
        iForm->MenuItemsNone->trigger();
        iForm->ButtonOk->click();
        // Visible after OK, so the refusal left the dialog open. It ends without being accepted,
        // hence Rejected below.
        EXPECT_TRUE(iForm->isVisible());
        return 0;
    });
    EXPECT_EQ(refused, QDialog::Rejected);
    EXPECT_EQ(FMessages, QStringList({ "Filter is empty." }));
    EXPECT_EQ(region->Items(), QStringList({ "FR=France (old)", "DE=Deutschland" }));
    EXPECT_TRUE(FProbe->Notices.isEmpty());

    // Cancel and Escape change and send nothing.
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        const int result = OpenItems(region, [&](TWinItemsFilterForm *iForm) {
            // Changes the working selection, so leaving the filter untouched is a real result and
            // not just the absence of an edit.
            ClickRow(iForm, "US");
            if (escape)
                ModalPressKey(iForm, Qt::Key_Escape);
            else
                iForm->ButtonCancel->click();
            EXPECT_FALSE(iForm->isVisible());
            return 0;
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(region->Items(), QStringList({ "FR=France (old)", "DE=Deutschland" }));
        EXPECT_TRUE(FProbe->Notices.isEmpty());
    }

    // OK: the working order, old captions kept, the new line with the chosen caption.
    region->SetFormatCaption(fcCaption2);
    const int result = OpenItems(region, [&](TWinItemsFilterForm *iForm) {
        // The caption setting picks the text for new lines: Caption 2 is the English one here,
        // where Caption 1 would give "Vereinigte Staaten".
        EXPECT_EQ(iForm->ItemCaption(RecordOf(iForm, "US")), "United States");
        ClickRow(iForm, "US");
        iForm->ButtonOk->click();
        return 0;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(FMessages.isEmpty());
    // The lines are now sorted by name. FR keeps "France (old)" although the server calls it
    // Frankreich; the caption is taken from the grid for the newly ticked US alone.
    EXPECT_EQ(region->Items(),
              QStringList({ "DE=Deutschland", "FR=France (old)", "US=United States" }));
    // The demo's consolidation on Region hears the change and lets its result go.
    EXPECT_EQ(FProbe->Notices,
              QStringList({ "nkDisconnect SalesByRegion ConsolidateRecords_Disconnect",
                            "nkFilterChange Region WinItemsFilter_ButtonOk" }));
}

// The order and the test for duplicates ignore case and look at the whole line, whereas the lookup
// behind a click compares the name part.
TEST_F(ItemsFilterDialog, TheWorkingSelectionKeepsEachLineOnceInTheNoCaseOrder)
{
    TItemsFilter *region = Filter<TItemsFilter>("Region");
    // "FR=B" equals "fr=b" apart from case, so the first spelling stays. "DE=a" and "de=z" share a
    // name but differ in the caption, so both stay and sort by it.
    region->Items() = { "fr=b", "DE=a", "FR=B", "de=z" };
    OpenItems(region, [&](TWinItemsFilterForm *iForm) {
        EXPECT_EQ(iForm->Items(), QStringList({ "DE=a", "de=z", "fr=b" }));
        // Found by the name part whatever its case: the click removes one line named DE.
        ClickRow(iForm, "DE");
        // Both lines match the name DE. The first, "DE=a", goes and "de=z" is left, so one click
        // does not clear duplicates of a name.
        EXPECT_EQ(iForm->Items(), QStringList({ "de=z", "fr=b" }));
        return 0;
    });
}

// Two kinds of failure: a refused request, which is reported, and an incomplete reply, which is
// dropped silently. Neither may clear the grid.
TEST_F(ItemsFilterDialog, FailuresKeepTheRows)
{
    OpenItems(Filter<TItemsFilter>("Region"), [&](TWinItemsFilterForm *iForm) {
        EXPECT_TRUE(FServer->AddRule({ { "Command", "SHOW ITEMS" }, { "Refuse", true } }));
        iForm->MenuItemsFind->setText("a");
        EXPECT_EQ(Rows(iForm).size(), 4);
        // A reply without "Attributes": the rows stay and nothing is said.
        QList<TReplyWriter::TField> fields = { { "Item", "String" } };
        for (int n = 1; n <= 10; ++n)
            fields.append(TReplyWriter::TField { QString("Caption%1").arg(n), "String" });
        // One row of eleven values, the item Q and ten empty captions. Had the reply been taken
        // over, the grid would hold one row instead of four.
        ReplyWith("SHOW ITEMS", Reply(fields, { { "Q", "", "", "", "", "", "", "", "", "", "" } }));
        iForm->MenuItemsFind->setText("ab");
        EXPECT_EQ(Rows(iForm).size(), 4);
        return 0;
    });
    // One message for two failures shows that the incomplete reply was silent. ASSERT is needed
    // because first() must not be called on an empty list.
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages.first().contains("Injected failure")) << qPrintable(FMessages.first());
}

// The first opening changes size, columns and limit and closes with OK; the second must find all
// of it without further steps.
TEST_F(ItemsFilterDialog, PlacementLayoutAndLimitComeBackAtTheNextOpening)
{
    OpenItems(Filter<TItemsFilter>("Region"), [&](TWinItemsFilterForm *iForm) {
        // Larger than the minimum of 305 by 200 and different from the initial 384 by 361, so
        // neither can be mistaken for the restored size.
        iForm->resize(520, 430);
        TGridTableView *view = iForm->GridItemsView;
        view->SetColumnVisible(iForm->GridItemsViewCaption[0], false);
        view->SetColumnVisible(iForm->GridItemsViewAttributes, true);
        view->horizontalHeader()->resizeSection(iForm->GridItemsViewItem, 150);
        // Position 1 is the limit 500, expected again as text in the second opening.
        iForm->MenuItemsMaxRecords->menu()->actions().value(1)->trigger();
        iForm->ButtonOk->click();
        return 0;
    });
    // The kit's layout alone under the view's key: no header state beside it.
    TRegKey key;
    // ASSERT stops the test if the key is missing, since the reads below need it open.
    ASSERT_TRUE(key.Open(
        TRegRoot::CurrentUser, AddinRegistryRoot + "\\" + Section + "\\GridItemsView", false));
    EXPECT_FALSE(key.ReadBinary("GridLayout").isEmpty());
    EXPECT_FALSE(key.ValueExists("Header"));

    OpenItems(Filter<TItemsFilter>("Region"), [&](TWinItemsFilterForm *iForm) {
        EXPECT_EQ(iForm->size(), QSize(520, 430));
        const TGridTableView *view = iForm->GridItemsView;
        EXPECT_FALSE(view->IsColumnVisible(iForm->GridItemsViewCaption[0]));
        EXPECT_TRUE(view->IsColumnVisible(iForm->GridItemsViewAttributes));
        EXPECT_EQ(view->horizontalHeader()->sectionSize(iForm->GridItemsViewItem), 150);
        // The stored index 1 comes back as the text of its entry.
        EXPECT_EQ(iForm->MaxRecordsText(), "500");
        // Rows still go by item.
        EXPECT_EQ(Rows(iForm).value(0).section(' ', 1, 1), "DE");
        // An item's attributes arrive as one text, a line each, separated by CR LF.
        EXPECT_EQ(view->Value(RecordOf(iForm, "US"), iForm->GridItemsViewAttributes),
                  "Currency=USD\r\nLanguage=en\r\nTime zone, UTC=-5");
        return 0;
    });
}

// Checks the labels, menu texts, column titles and the message against the German texts.
TEST_F(ItemsFilterDialog, EveryTextIsGermanInGerman)
{
    TStyleModuleForm style;
    // The language is loaded before the dialog is opened, so the form picks up the German texts as
    // it is set up.
    style.LoadLanguage("German");
    TItemsFilter *region = Filter<TItemsFilter>("Region");
    // Together with the cleared lines this makes OK refuse, which brings up the message whose
    // translation is checked at the end.
    region->SetNotEmpty(true);
    region->Items().clear();
    OpenItems(region, [&](TWinItemsFilterForm *iForm) {
        EXPECT_EQ(iForm->BarItems->windowTitle(), "Elemente");
        EXPECT_EQ(iForm->MenuItemsAll->text(), "Alle");
        EXPECT_EQ(iForm->MenuItemsNone->text(), "Keine");
        EXPECT_EQ(iForm->MenuItemsInvert->text(), "Umkehren");
        EXPECT_EQ(iForm->PopupItemsInvert->text(), "Umkehren");
        EXPECT_EQ(iForm->MenuItemsMaxRecords->text(), "Max. Datensätze");
        EXPECT_EQ(iForm->LabelItemsFind->text(), "Suchen");
        EXPECT_EQ(iForm->ButtonCancel->text(), "Abbrechen");
        const TGridTableView *view = iForm->GridItemsView;
        EXPECT_EQ(view->Column(iForm->GridItemsViewSelected).Caption, "Ausgewählt");
        EXPECT_EQ(view->Column(iForm->GridItemsViewItem).Caption, "Element");
        EXPECT_EQ(view->Column(iForm->GridItemsViewAttributes).Caption, "Attribute");
        // The third caption column is used because the server has no title for it, so the
        // translated built-in text appears with its number.
        EXPECT_EQ(view->Column(iForm->GridItemsViewCaption[2]).Caption, "Beschriftung 3");
        iForm->ButtonOk->click();
        return 0;
    });
    EXPECT_EQ(FMessages, QStringList({ "Filter ist leer." }));
}
