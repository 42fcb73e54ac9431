// The filter pane's row of filter edits on a probe pane of an offscreen host window, against the
// stand-in server's demo workspace: where the edits and the Refresh button go, which notices
// change which edit, the edits' dialogs, and rebuilds that start while one runs or while an
// edit's own dialog is open.

#include "excel/FilterScrollBox.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "excel/FilterEdit.h"
#include "excel/tests/support/FilterPaneProbe.h"
#include "platform/excel/ExcelTypes.h"
#include "tests/support/PrintQt.h"
#include "workspace/ItemsFilter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

const QString RegionText = QStringLiteral("Region: DE, FR (2)");
const QString PeriodText = QStringLiteral("Period: 2024-03-01 .. 2024-03-03 (3)");
const QString ProductsText = QStringLiteral("Products: Hardware");

class FilterScrollBox : public TFilterPaneProbeTest
{
protected:
    // A box on iWindow's pane that hears the pane's notices.
    TFilterScrollBox *NewBox(THostWindow *iWindow)
    {
        TAddinTaskPane *pane = ProbePane(iWindow);
        EXPECT_TRUE(pane);
        auto *box = PutOnPane(pane, new TFilterScrollBox);
        PassNoticesTo(box);
        return box;
    }

    // A window whose workbook names iFilters of Sales, in that order, with a box on its pane.
    TFilterScrollBox *BoxOver(const QStringList &iFilters)
    {
        THostWindow *window = NewWindow();
        if (!window)
            return nullptr;
        WriteMarkers(window, "Sales", iFilters);
        return NewBox(window);
    }

    // The row as "<left> <workspace>/<filter> <text>" per edit, then "Refresh <left>"; a size,
    // top, hint or visibility off the rule is added to its entry.
    static QStringList Row(const TFilterScrollBox *iBox)
    {
        QStringList row;
        for (const TFilterEdit *edit : iBox->Edits()) {
            QString entry = QStringLiteral("%1 %2/%3 %4")
                                .arg(edit->x())
                                .arg(edit->WorkspaceName(), edit->FilterName(), edit->text());
            if (edit->size() != QSize(200, 25) || edit->y() != 8)
                entry += QStringLiteral(" at %1,%2 %3x%4")
                             .arg(edit->x())
                             .arg(edit->y())
                             .arg(edit->width())
                             .arg(edit->height());
            if (edit->toolTip() != edit->text())
                entry += " hint " + edit->toolTip();
            if (edit->isHidden())
                entry += " hidden";
            row << entry;
        }
        const QPushButton *button = iBox->RefreshButton();
        QString entry = QStringLiteral("Refresh %1").arg(button->x());
        if (button->size() != QSize(81, 25) || button->y() != 8)
            entry += QStringLiteral(" %1x%2 top %3")
                         .arg(button->width())
                         .arg(button->height())
                         .arg(button->y());
        if (button->isHidden())
            entry += " hidden";
        row << entry;
        return row;
    }

    // The edits waiting for deletion go.
    static void DeletePending()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Answers every dialog with iAnswer after noting its form name.
    static TModalResponder Note(QStringList &oShown, int iAnswer = QDialog::Rejected)
    {
        return [&oShown, iAnswer](QDialog *iDialog) {
            oShown << iDialog->objectName();
            return iAnswer;
        };
    }
};

void DoubleClick(QWidget *iWidget)
{
    const QPointF at(iWidget->width() / 2.0, iWidget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick,
                      at,
                      iWidget->mapToGlobal(at),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(iWidget, &event);
}

} // namespace

TEST_F(FilterScrollBox, TheRowFollowsTheWorkbooksPaneFilters)
{
    struct TCase
    {
        const char *Name;
        bool Workbook;
        QList<QPair<QString, QString>> Cells;
        const char *Deleted;
        QStringList Row;
    };
    const auto marker = [](const char *iFilter) { return Marker("Sales", iFilter); };
    const TCase cases[] = {
        { "no workbook", false, {}, nullptr, { "Refresh 8" } },
        { "no pane markers",
          true,
          { { "A1", "<<Filter#Sales=Region>>" }, { "B2", "text" } },
          nullptr,
          { "Refresh 8" } },
        { "one filter",
          true,
          { { "C3", marker("Period") } },
          nullptr,
          { "8 Sales/Period " + PeriodText, "Refresh 216" } },
        { "three filters",
          true,
          { { "B1", marker("Region") }, { "A2", marker("Period") }, { "B2", marker("Products") } },
          nullptr,
          { "8 Sales/Region " + RegionText,
            "216 Sales/Period " + PeriodText,
            "424 Sales/Products " + ProductsText,
            "Refresh 632" } },
        { "three, the second deleted",
          true,
          { { "B1", marker("Region") }, { "A2", marker("Period") }, { "B2", marker("Products") } },
          "Period",
          { "8 Sales/Region " + RegionText, "216 Sales/Products " + ProductsText, "Refresh 424" } },
        { "the only one deleted", true, { { "A1", marker("Region") } }, "Region", { "Refresh 8" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // A pane in no window has no workbook.
        TAddinTaskPane loose;
        std::unique_ptr<TFilterScrollBox> unplaced;
        TFilterScrollBox *box = nullptr;
        if (!row.Workbook) {
            unplaced = std::make_unique<TFilterScrollBox>();
            box = unplaced.get();
            box->SetFilterTaskPane(&loose);
        } else {
            THostWindow *window = NewWindow();
            ASSERT_TRUE(window);
            WriteCells(window, row.Cells);
            box = NewBox(window);
        }
        // A row built before goes whole.
        TFilter *deleted = row.Deleted ? FindFilter(row.Deleted) : nullptr;
        box->UpdateFilters();
        box->UpdateFilters(deleted);
        EXPECT_EQ(Row(box), row.Row);
        // The content holds the whole row: a long one scrolls sideways.
        const QRect button = box->RefreshButton()->geometry();
        EXPECT_GE(box->widget()->width(), button.right() + 8);
        EXPECT_GE(box->widget()->height(), button.bottom());
    }
}

TEST_F(FilterScrollBox, OneFilterNameInTwoWorkspaces)
{
    ASSERT_NO_FATAL_FAILURE(CopyServerFile("Workspace/Sales", "Workspace/Sales2"));
    THostWindow *window = NewWindow();
    ASSERT_TRUE(window);
    WriteCells(window,
               { { "A1", Marker("Sales", "Region") }, { "A2", Marker("Sales2", "Region") } });
    TFilterScrollBox *box = NewBox(window);
    box->UpdateFilters();
    EXPECT_EQ(
        Row(box),
        QStringList(
            { "8 Sales/Region " + RegionText, "216 Sales2/Region " + RegionText, "Refresh 424" }));

    FindFilter("Region", "Sales2")->SetCaption("Copy");
    FindFilter("Region")->SetCaption("Area");
    EXPECT_EQ(Row(box),
              QStringList({ "8 Sales/Region Area: DE, FR (2)",
                            "216 Sales2/Region Copy: DE, FR (2)",
                            "Refresh 424" }));
}

TEST_F(FilterScrollBox, NoticesChangeOnlyTheirFiltersEdit)
{
    TFilterScrollBox *box = BoxOver({ "Region", "Period", "Products" });
    ASSERT_TRUE(box);
    box->UpdateFilters();
    const QList<TFilterEdit *> built = box->Edits();
    ASSERT_EQ(built.size(), 3);
    TFilter *region = FindFilter("Region");
    TFilter *products = FindFilter("Products");
    TWorkspace *sales = OpenWorkspace();

    // Caption and selection: the one edit, in place.
    region->SetCaption("Area");
    products->Items() = QStringList({ "Sum:Software=Software" });
    products->SendWorkspaceNotice(nkFilterChange, "Test");
    EXPECT_EQ(box->Edits(), built);
    EXPECT_EQ(Row(box),
              QStringList({ "8 Sales/Region Area: DE, FR (2)",
                            "216 Sales/Period " + PeriodText,
                            "424 Sales/Products Products: Software",
                            "Refresh 632" }));

    // Senders that are no filter are ignored by the three filter reactions.
    for (TComponent *sender :
         { static_cast<TComponent *>(sales), static_cast<TComponent *>(nullptr) }) {
        box->ReceiveNoticeFilterCaption(sender, "Test");
        box->ReceiveNoticeFilterChange(sender, "Test");
        box->ReceiveNoticeFilterDelete(sender, "Test");
    }
    EXPECT_EQ(box->Edits(), built);
    EXPECT_EQ(built.first()->text(), "Area: DE, FR (2)");

    // A filter of the same name in no workspace is no shown filter.
    TOwned<TItemsFilter> loose { new TItemsFilter(nullptr) };
    QString error;
    ASSERT_TRUE(loose->SetName("Region", error)) << qPrintable(error);
    loose->SetCaption("Loose");
    box->ReceiveNoticeFilterCaption(loose.get(), "Test");
    box->ReceiveNoticeFilterDelete(loose.get(), "Test");
    EXPECT_EQ(box->Edits(), built);
    EXPECT_EQ(built.first()->text(), "Area: DE, FR (2)");

    // Names match trimmed and without regard to case.
    built.at(1)->SetWorkspaceName(" SALES ");
    built.at(1)->SetFilterName("period ");
    FindFilter("Period")->SetCaption("Days");
    EXPECT_EQ(built.at(1)->text(), "Days: 2024-03-01 .. 2024-03-03 (3)");
    FindFilter("Period")->SetCaption("Period");

    // A workspace load rebuilds, whatever the sender.
    box->ReceiveNoticeWorkspaceLoad(nullptr, "Test");
    EXPECT_NE(box->Edits().first(), built.first());
    EXPECT_EQ(box->Edits().first()->text(), "Area: DE, FR (2)");

    // Deleting a filter that is not shown changes nothing and asks the server nothing.
    const QList<TFilterEdit *> rebuilt = box->Edits();
    TFilter *hidden = FindFilter("SalesRegion");
    ASSERT_TRUE(hidden);
    ASSERT_TRUE(FServer->ClearLog());
    TComponent::Free(hidden);
    EXPECT_EQ(box->Edits(), rebuilt);
    EXPECT_EQ(Commands(), QStringList());

    // Deleting a shown one rebuilds the row without it.
    TComponent::Free(region);
    EXPECT_EQ(Row(box),
              QStringList({ "8 Sales/Period " + PeriodText,
                            "216 Sales/Products Products: Software",
                            "Refresh 424" }));
    DeletePending();
    EXPECT_EQ(box->widget()->findChildren<TFilterEdit *>().size(), 2);
}

TEST_F(FilterScrollBox, AnEditOpensItsFiltersDialog)
{
    TFilterScrollBox *box = BoxOver({ "Region", "Period", "Products" });
    ASSERT_TRUE(box);
    box->UpdateFilters();
    ASSERT_EQ(box->Edits().size(), 3);
    QStringList shown;
    {
        TModalResponderGuard guard(Note(shown));
        for (TFilterEdit *edit : box->Edits()) {
            edit->Button()->trigger();
            DoubleClick(edit);
        }
    }
    EXPECT_EQ(shown,
              QStringList({ "WinItemsFilterForm",
                            "WinItemsFilterForm",
                            "WinItemsFilterDayForm",
                            "WinItemsFilterDayForm",
                            "WinTreeFilterForm",
                            "WinTreeFilterForm" }));

    // With its workspace closed the edit only says so.
    TFilterEdit *first = box->Edits().first();
    ASSERT_TRUE(OpenWorkspace()->Close());
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    first->Button()->trigger();
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().first().FormName, "WinMessageDialogForm");
    EXPECT_EQ(guard.Shown().first().Text, "Workspace \"Sales\" not found.");
}

// The workspace is not open: collecting the filters loads it, and the load's notice asks for a
// rebuild while the first one runs. It follows the first one instead of nesting in it.
TEST_F(FilterScrollBox, ALoadDuringTheRebuildShowsEachFilterOnce)
{
    TFilterScrollBox *box = BoxOver({ "Region", "Period", "Products" });
    ASSERT_TRUE(box);
    ASSERT_EQ(OpenWorkspaces->FindWorkspace("Sales"), nullptr);
    ASSERT_FALSE(AutomaticRefresh);
    box->UpdateFilters();

    bool heardLoad = false;
    for (const TPaneNotice &notice : Notices)
        heardLoad = heardLoad || notice.Kind == nkWorkspaceLoad;
    EXPECT_TRUE(heardLoad);
    EXPECT_EQ(Row(box),
              QStringList({ "8 Sales/Region " + RegionText,
                            "216 Sales/Period " + PeriodText,
                            "424 Sales/Products " + ProductsText,
                            "Refresh 632" }));
    DeletePending();
    EXPECT_EQ(box->widget()->findChildren<TFilterEdit *>().size(), 3);
    EXPECT_EQ(CountRequests("GET FILE"), 1) << qPrintable(Commands().join(u','));
    EXPECT_EQ(CountRequests("GET FILE", "FILE=[Workspace/Sales]"), 1);
}

// An edit's dialog closes with OK after a workspace load arrived while it was open: the row is
// rebuilt under the edit, which goes only once its own handler has returned.
TEST_F(FilterScrollBox, ARebuildFromInsideAnEditsDialog)
{
    TFilterScrollBox *box = BoxOver({ "Region", "Period", "Products" });
    ASSERT_TRUE(box);
    box->UpdateFilters();
    QPointer<TFilterEdit> edit = box->Edits().first();
    TWorkspace *sales = OpenWorkspace();
    int rebuiltInside = 0;
    TModalResponderGuard guard([&](QDialog *iDialog) {
        NoticeReceiver->ReceiveNotice(nkWorkspaceLoad, sales, {}, {}, "Test");
        rebuiltInside = int(box->Edits().size());
        EXPECT_FALSE(box->Edits().contains(edit.data()));
        ModalClickButton(iDialog, "ButtonOk");
        return iDialog->result();
    });
    edit->Button()->trigger();
    EXPECT_EQ(rebuiltInside, 3);
    EXPECT_EQ(Shown(guard).size(), 1);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isHidden());
    DeletePending();
    EXPECT_FALSE(edit);
    EXPECT_EQ(Row(box),
              QStringList({ "8 Sales/Region " + RegionText,
                            "216 Sales/Period " + PeriodText,
                            "424 Sales/Products " + ProductsText,
                            "Refresh 632" }));

    // The same through a double-click.
    edit = box->Edits().at(1);
    DoubleClick(edit);
    DeletePending();
    EXPECT_FALSE(edit);
    EXPECT_EQ(box->Edits().size(), 3);
}

TEST_F(FilterScrollBox, EnableDisableReachesEveryEditAndTheButton)
{
    TFilterScrollBox *box = BoxOver({ "Region", "Period" });
    ASSERT_TRUE(box);
    box->UpdateFilters();
    for (const bool enabled : { false, true }) {
        box->EnableDisable(enabled);
        for (const TFilterEdit *edit : box->Edits())
            EXPECT_EQ(edit->isEnabled(), enabled) << qPrintable(edit->FilterName());
        EXPECT_EQ(box->RefreshButton()->isEnabled(), enabled);
    }
}

// A workbook whose second sheet has closed: the collection throws to the caller, the row is left
// empty, and the next rebuild builds it again.
TEST_F(FilterScrollBox, AnObjectModelErrorLeavesTheRowEmptyAndReady)
{
    THostWindow *good = NewWindow();
    THostWindow *broken = NewWindow();
    ASSERT_TRUE(good && broken);
    WriteMarkers(good, "Sales", { "Region", "Period" });
    WriteMarkers(broken, "Sales", { "Products" });
    WriteCells(broken, { { "A1", Marker("Sales", "Region") } }, 2);
    broken->Workbook()->Sheets().at(1)->Detach();
    TFilterScrollBox *box = NewBox(good);
    box->UpdateFilters();
    ASSERT_EQ(box->Edits().size(), 2);

    box->SetFilterTaskPane(ProbePane(broken));
    EXPECT_THROW(box->UpdateFilters(), TExcelError);
    EXPECT_EQ(Row(box), QStringList({ "Refresh 8" }));
    // The button's click shows what it threw.
    {
        TModalResponderGuard guard(ModalDone(QDialog::Accepted));
        box->RefreshButton()->click();
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().first().FormName, "WinMessageDialogForm");
        EXPECT_TRUE(guard.Shown().first().Text.contains("closed"))
            << qPrintable(guard.Shown().first().Text);
    }

    box->SetFilterTaskPane(ProbePane(good));
    box->UpdateFilters();
    EXPECT_EQ(
        Row(box),
        QStringList(
            { "8 Sales/Region " + RegionText, "216 Sales/Period " + PeriodText, "Refresh 424" }));
}
