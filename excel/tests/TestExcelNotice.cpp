// The notice receiver in the add-in started by a host of this process, logged on to the
// stand-in server: which notices refresh the cells, that every filter pane hears every notice
// after that, and that nothing a pane throws reaches the workspace that sent the notice.

#include "excel/ExcelNotice.h"

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/ExcelWorkbook.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "excel/tests/support/ServerWorkspace.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QDialog>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

const QString FilterMarker = QStringLiteral("<<Filter#Sales=Region>>");
const QString Stale = QStringLiteral("stale");

class TExcelNoticeTest : public TSuiteServerTest<THostedAddinTest>
{
protected:
    // The pane calls in order: "UpdateFilters <book>" and "<book> <kind> <sender> <parameter 1>
    // <parameter 2> <info> <E4 of the first workbook's first sheet as the pane saw it>".
    QStringList Calls;
    // Runs inside the pane's notice entry after the call is noted.
    std::function<void(TAddinTaskPane *iPane, TNoticeKind iKind)> OnNotice;
    // The sheet holding the filter marker in E3; its text goes into E4.
    TComPtr<IWorksheet> MarkerSheet;

    void SetHooks(TAddinHooks &ioHooks) override
    {
        ioHooks.UpdateFilters
            = [this](TAddinTaskPane *iPane) { Calls << "UpdateFilters " + BookName(iPane); };
        ioHooks.ReceiveNotice = [this](TAddinTaskPane *iPane,
                                       TNoticeKind iKind,
                                       TComponent *iSender,
                                       const QString &iParameter1,
                                       const QString &iParameter2,
                                       const QString &iNoticeInfo) {
            Calls << QStringList { BookName(iPane),
                                   QLatin1StringView(NoticeKindNames[iKind]),
                                   iSender ? iSender->Name() : QStringLiteral("-"),
                                   iParameter1,
                                   iParameter2,
                                   iNoticeInfo,
                                   FilterCellText() }
                         .join(u' ');
            if (OnNotice)
                OnNotice(iPane, iKind);
        };
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
    }

    static QString BookName(TAddinTaskPane *iPane)
    {
        const TComPtr<IWorkbook> book = iPane->Workbook();
        return book ? book->Name() : QStringLiteral("-");
    }

    QString FilterCellText() const
    {
        return MarkerSheet ? MarkerSheet->Range(QStringLiteral("E4"))->Value().toString()
                           : QString();
    }

    // Two workbook windows, each with its filter pane; the first one's sheet holds the filter
    // marker over a stale text.
    void OpenTwoWorkbooks()
    {
        THostWindow *first = Windows.NewWorkbook();
        Windows.NewWorkbook();
        MarkerSheet = first->Workbook()->ActiveSheet();
        MarkerSheet->Range(QStringLiteral("E3"))->SetValue(FilterMarker);
        MarkerSheet->Range(QStringLiteral("E4"))->SetValue(Stale);
        ASSERT_EQ(FilterTaskPaneItem->InstanceCount(), 2);
    }

    // The server's workspace Sales, loaded when it is not open.
    static TWorkspace *Sales() { return ServerWorkspace(QStringLiteral("Sales")); }

    static TFilter *Region()
    {
        TWorkspace *workspace = Sales();
        TWorkspaceControl *object = nullptr;
        if (workspace)
            workspace->FindWorkspaceControl(QStringLiteral("Region"), object);
        return dynamic_cast<TFilter *>(object);
    }

    static QStringList Texts(const TModalResponderGuard &iGuard)
    {
        QStringList texts;
        for (const TModalRecord &record : iGuard.Shown())
            texts << record.Text;
        return texts;
    }
};

TEST_F(TExcelNoticeTest, TheReceiverServesFromStartToEnd)
{
    ASSERT_TRUE(NoticeReceiver);
    EXPECT_TRUE(dynamic_cast<TExcelNotice *>(NoticeReceiver));
    EXPECT_EQ(NoticeReceivers, TWorkspaceControlArray { NoticeReceiver });
    EXPECT_EQ(NoticeReceiver->DesignName(), "ExcelNotice");
    EXPECT_EQ(NoticeReceiver->DesignCaption(), "ExcelNotice");
    EXPECT_EQ(NoticeReceiver->Workspace(), nullptr);
    EXPECT_EQ(NoticeReceiver->Owner(), nullptr);
    Addins.End();
    EXPECT_EQ(NoticeReceiver, nullptr);
    EXPECT_TRUE(NoticeReceivers.isEmpty());
}

// Every kind in every state: the four kinds that change cells refresh only when logged on,
// with Automatic Refresh and outside the list's update; a filter delete also rebuilds every
// pane, refreshed or not; every pane then hears the notice, in index order.
TEST_F(TExcelNoticeTest, EachKindRefreshesWhenItMayAndReachesEveryPaneAfterwards)
{
    ASSERT_NO_FATAL_FAILURE(OpenTwoWorkbooks());
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    // Logged on first: the workspace stays open after the logoff.
    for (const bool loggedOn : { true, false }) {
        if (loggedOn) {
            ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        } else {
            Disconnect();
        }
        TWorkspace *sales = Sales();
        ASSERT_TRUE(sales);
        const QString text = Region()->CellText();
        ASSERT_NE(text, Stale);
        for (const bool automatic : { false, true }) {
            for (const bool inUpdate : { false, true }) {
                for (int kind = nkNone; kind <= nkWorkspaceNew; ++kind) {
                    SCOPED_TRACE(QStringLiteral("%1 logged on %2 automatic %3 in update %4")
                                     .arg(QLatin1StringView(NoticeKindNames[kind]))
                                     .arg(loggedOn)
                                     .arg(automatic)
                                     .arg(inUpdate)
                                     .toStdString());
                    MarkerSheet->Range(QStringLiteral("E4"))->SetValue(Stale);
                    AutomaticRefresh = automatic;
                    Calls.clear();
                    if (inUpdate)
                        OpenWorkspaces->BeginUpdate();
                    NoticeReceiver->ReceiveNotice(TNoticeKind(kind),
                                                  sales,
                                                  QStringLiteral("P1"),
                                                  QStringLiteral("P2"),
                                                  QStringLiteral("Info"));
                    if (inUpdate)
                        OpenWorkspaces->EndUpdate();

                    const bool changesCells = kind == nkCustomize || kind == nkFilterChange
                        || kind == nkFilterDelete || kind == nkWorkspaceLoad;
                    const QString cell
                        = changesCells && loggedOn && automatic && !inUpdate ? text : Stale;
                    EXPECT_EQ(FilterCellText(), cell);
                    QStringList calls;
                    if (kind == nkFilterDelete)
                        calls << "UpdateFilters Book1"
                              << "UpdateFilters Book2";
                    for (const char *book : { "Book1", "Book2" })
                        calls << QStringList { QLatin1StringView(book),
                                               QLatin1StringView(NoticeKindNames[kind]),
                                               sales->Name(),
                                               "P1",
                                               "P2",
                                               "Info",
                                               cell }
                                     .join(u' ');
                    EXPECT_EQ(Calls, calls);
                    EXPECT_FALSE(OpenWorkspaces->InUpdate());
                    EXPECT_EQ(ExcelUpdater->UpdateCount(), 0);
                }
            }
        }
    }
    EXPECT_EQ(Texts(guard), QStringList());

    // Without a filter pane only the refresh happens.
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    FilterTaskPaneItem->SetEnabled(false);
    ASSERT_EQ(FilterTaskPaneItem->InstanceCount(), 0);
    AutomaticRefresh = true;
    for (const TNoticeKind kind : { nkFilterChange, nkFilterDelete }) {
        MarkerSheet->Range(QStringLiteral("E4"))->SetValue(Stale);
        Calls.clear();
        NoticeReceiver->ReceiveNotice(kind, Sales(), QString(), QString(), QStringLiteral("Info"));
        EXPECT_EQ(FilterCellText(), Region()->CellText()) << NoticeKindNames[kind];
        EXPECT_EQ(Calls, QStringList()) << NoticeKindNames[kind];
    }
}

// A pane that throws: its text is shown, the other pane still hears the notice and the change
// that sent it is complete.
TEST_F(TExcelNoticeTest, WhatAPaneThrowsIsShownAndTheChangeCompletes)
{
    ASSERT_NO_FATAL_FAILURE(OpenTwoWorkbooks());
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    TFilter *region = Region();
    ASSERT_TRUE(region);
    OnNotice = [](TAddinTaskPane *iPane, TNoticeKind) {
        if (BookName(iPane) == "Book1")
            throw std::runtime_error("The pane failed.");
    };
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    Calls.clear();
    region->SetCaption(QStringLiteral("Area"));
    EXPECT_EQ(region->Caption(), "Area");
    EXPECT_EQ(Texts(guard), QStringList { "The pane failed." });
    ASSERT_EQ(Calls.size(), 2);
    EXPECT_TRUE(Calls.at(0).startsWith("Book1 nkFilterCaption Region")) << qPrintable(Calls.at(0));
    EXPECT_TRUE(Calls.at(1).startsWith("Book2 nkFilterCaption Region")) << qPrintable(Calls.at(1));

    // A rename goes through as well (its consolidation's disconnect notice first): each of
    // its notices reaches both panes and each failure is shown.
    Calls.clear();
    QString error;
    EXPECT_TRUE(region->SetName(QStringLiteral("Area"), error)) << qPrintable(error);
    EXPECT_EQ(region->Name(), "Area");
    EXPECT_EQ(Calls.filter(QRegularExpression("^Book1 ")).size(),
              Calls.filter(QRegularExpression("^Book2 ")).size());
    EXPECT_TRUE(Calls.last().startsWith("Book2 nkFilterName Area")) << qPrintable(Calls.last());
    EXPECT_EQ(Texts(guard).size(), 1 + Calls.size() / 2);
}

// A filter deleted while its marker is on a sheet: its notice comes while the filter is whole,
// the walk writes its text once more, and nothing reads it after it has gone.
TEST_F(TExcelNoticeTest, AFilterDeletedWhileItsMarkerIsOnASheet)
{
    ASSERT_NO_FATAL_FAILURE(OpenTwoWorkbooks());
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    TFilter *region = Region();
    ASSERT_TRUE(region);
    AutomaticRefresh = true;
    const QString text = region->CellText();
    MarkerSheet->Range(QStringLiteral("E4"))->SetValue(Stale);
    QStringList seen;
    OnNotice = [&](TAddinTaskPane *, TNoticeKind iKind) {
        if (iKind == nkFilterDelete)
            seen << region->Name() + "=" + region->CellText();
    };
    Calls.clear();
    TModalResponderGuard guard(ModalDone(QDialog::Accepted));
    TComponent::Free(region);
    OnNotice = nullptr;

    EXPECT_EQ(FilterCellText(), text);
    EXPECT_EQ(seen, QStringList({ "Region=" + text, "Region=" + text }));
    const QStringList deletes
        = Calls.filter(QRegularExpression("^(UpdateFilters|\\S+ nkFilterDelete)"));
    ASSERT_EQ(deletes.size(), 4) << qPrintable(Calls.join("\n"));
    EXPECT_EQ(deletes.mid(0, 2), QStringList({ "UpdateFilters Book1", "UpdateFilters Book2" }));
    EXPECT_TRUE(deletes.at(2).startsWith("Book1 nkFilterDelete Region "))
        << qPrintable(deletes.at(2));
    EXPECT_TRUE(deletes.at(3).startsWith("Book2 nkFilterDelete Region "))
        << qPrintable(deletes.at(3));
    EXPECT_TRUE(deletes.at(3).endsWith(" " + text)) << qPrintable(deletes.at(3));
    TWorkspaceControl *gone = nullptr;
    EXPECT_FALSE(Sales()->FindWorkspaceControl(QStringLiteral("Region"), gone));
    EXPECT_EQ(Texts(guard), QStringList());

    // The marker names nothing now: a refresh leaves the cell below it alone.
    MarkerSheet->Range(QStringLiteral("E4"))->SetValue(Stale);
    EXPECT_TRUE(RefreshWorkbooks(false, QStringLiteral("Test")));
    EXPECT_EQ(FilterCellText(), Stale);
}

// A receiver that is being freed hears nothing more: no refresh, no pane.
TEST_F(TExcelNoticeTest, AReceiverBeingFreedDoesNothing)
{
    // Hands itself a filter change while it is being freed.
    class TLastNotice : public TExcelNotice
    {
    protected:
        void BeforeDestruction() override
        {
            ReceiveNotice(nkFilterDelete, nullptr, QString(), QString(), QStringLiteral("Last"));
            TExcelNotice::BeforeDestruction();
        }
    };
    ASSERT_NO_FATAL_FAILURE(OpenTwoWorkbooks());
    ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
    ASSERT_TRUE(Sales());
    AutomaticRefresh = true;
    MarkerSheet->Range(QStringLiteral("E4"))->SetValue(Stale);
    Calls.clear();
    TComponent::Free(new TLastNotice);
    EXPECT_EQ(Calls, QStringList());
    EXPECT_EQ(FilterCellText(), Stale);
}

} // namespace
