// What the host window shows after the add-in renders inside its update guard: with no input
// after Recalc or after OK in a filter dialog, the view paints the new values.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnection.h"
#include "excel/UtilRibbon.h"
#include "excel/WinItemsFilter.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/FilterDialogServer.h"
#include "excel/tests/support/HostedAddin.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "platform/excel/tests/support/PaintedCells.h"
#include "platform/grid/GridView.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"

#include <QCoreApplication>
#include <QMap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a hosted add-in against the test server and checks what the grid really draws, not what
// the cell model holds. One workbook gets two template cells and a logon, then a recording
// delegate replaces the grid's own. Each case clears the recording, acts, lets the event loop turn
// and compares the painted texts by cell address. The cases share the window and run in order, so
// the filter case starts from the sheet that Recalc filled.
class TAddinRepaintTest : public TSuiteServerTest<THostedAddinTest>
{
protected:
    void SetHooks(TAddinHooks &) override { }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
    }

    static void Click(const char *iId)
    {
        TRibbonControl *control = nullptr;
        // A failed lookup leaves Click here, before the null control is dereferenced; the calling
        // test itself runs on.
        ASSERT_TRUE(
            FindRibbonControl(AddinModule->RibbonWalk(), QString::fromLatin1(iId), control));
        AddinModule->RibbonClick(control->OnAction, *control);
    }

    // The event loop's turns, as after the user's last action, with no input.
    static void Settle(THostWindow *iWindow)
    {
        // Waiting for exposure is bounded at 50 rounds, so a window that never appears fails the
        // test's own check instead of hanging it.
        for (int round = 0; round < 50 && !iWindow->windowHandle()->isExposed(); ++round)
            QCoreApplication::processEvents();
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }
};

TEST_F(TAddinRepaintTest, TheSheetShowsARenderAtOnce)
{
    THostWindow *window = Windows.NewWorkbook();
    // Rows and columns count from 1: this is B3 and the filter goes into E3. Both render from the
    // row below, hence B4 and E4 in the expected values.
    ASSERT_TRUE(window->TypeIntoCell(3, 2, QStringLiteral("<<Consolidate#Sales=SalesByRegion>>")));
    ASSERT_TRUE(window->TypeIntoCell(3, 5, QStringLiteral("<<Filter#Sales=Region>>")));
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    auto *cells = new TPaintedCells(window->Grid());
    window->Grid()->setItemDelegate(cells);
    Settle(window);
    ASSERT_TRUE(window->windowHandle()->isExposed());

    struct TCase
    {
        const char *Name;
        std::function<void()> Act;
        QMap<QString, QString> Shown;
    };
    // With DE filtered out, FR moves up from row 6 to row 5, and row 6 must be painted blank.
    const TCase cases[] = {
        { "Recalc",
          [] { Click("ButtonUpdateRecalc"); },
          { { "B4", "Region" },
            { "C4", "Amount" },
            { "B5", "DE" },
            { "C5", "440.00" },
            { "B6", "FR" },
            { "C6", "600.00" },
            { "E4", "Region: DE, FR" } } },
        { "OK in the filter dialog",
          [window] {
              // DE unticked, OK.
              TModalResponderGuard guard([](QDialog *iDialog) {
                  auto *form = qobject_cast<TWinItemsFilterForm *>(iDialog);
                  // Any other dialog is rejected, so an unexpected one cannot block the run.
                  if (!form)
                      return int(QDialog::Rejected);
                  TGridTableView *view = form->GridItemsView;
                  for (int record = 0; record < view->RecordCount(); ++record)
                      if (view->Value(record, form->GridItemsViewItem).toString() == u"DE")
                          ClickInView(
                              view,
                              view->visualRect(view->model()->index(view->RowOfRecord(record), 1)));
                  form->ButtonOk->click();
                  return form->result();
              });
              // The guard must already exist here, because it answers the dialog that the double
              // click on E4 opens.
              window->DoubleClickCell(4, 5);
              ASSERT_EQ(guard.Shown().size(), 1);
          },
          { { "B5", "FR" },
            { "C5", "600.00" },
            { "B6", "" },
            { "C6", "" },
            { "E4", "Region: FR" } } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        cells->Painted.clear();
        row.Act();
        Settle(window);
        QMap<QString, QString> shown;
        // A cell that was not drawn since the clear gets a marker, which keeps it distinct from B6
        // and C6 being painted as empty text.
        for (auto cell = row.Shown.begin(); cell != row.Shown.end(); ++cell)
            shown.insert(cell.key(),
                         cells->Painted.value(cell.key(), QStringLiteral("(not painted)")));
        EXPECT_EQ(shown, row.Shown);
    }
}

} // namespace
