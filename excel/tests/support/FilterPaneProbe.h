#pragma once

// The filter pane's controls under test: the add-in started in an offscreen host of the test's
// own process, logged on to the suite's stand-in server, a probe pane per window (registered
// under the filter pane's class name) on which a test puts the control, and a probe that hands
// the notices the pane would hear to the test. Helpers open the server's workspaces, write
// filter-pane markers into a window's workbook and read the server's request log.

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilAddinHooks.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/HostedAddin.h"
#include "excel/tests/support/ServerWorkspace.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/SuiteServer.h"
#include "workspace/Filter.h"
#include "workspace/TypeNotice.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// A notice as the pane hears it.
struct TPaneNotice
{
    TAddinTaskPane *Pane = nullptr;
    TNoticeKind Kind = nkNone;
    TComponent *Sender = nullptr;
    QString NoticeInfo;
};

class TFilterPaneProbeTest : public TSuiteServerTest<THostedAddinTest>
{
protected:
    // Runs for every notice that reaches a filter pane, after it is noted in Notices (the
    // add-in's receiver catches what it throws and shows it, as it does for the pane).
    std::function<void(const TPaneNotice &iNotice)> OnNotice;
    // Runs for every pane-wide rebuild the add-in asks for (a filter delete asks every pane).
    std::function<void(TAddinTaskPane *iPane)> OnUpdateFilters;
    // Every notice that reached a filter pane, oldest first.
    QList<TPaneNotice> Notices;

    void SetHooks(TAddinHooks &ioHooks) override
    {
        ioHooks.UpdateFilters = [this](TAddinTaskPane *iPane) {
            if (OnUpdateFilters)
                OnUpdateFilters(iPane);
        };
        ioHooks.ReceiveNotice = [this](TAddinTaskPane *iPane,
                                       TNoticeKind iKind,
                                       TComponent *iSender,
                                       const QString &,
                                       const QString &,
                                       const QString &iNoticeInfo) {
            const TPaneNotice notice { iPane, iKind, iSender, iNoticeInfo };
            Notices.append(notice);
            if (OnNotice)
                OnNotice(notice);
        };
    }

    // A fresh server, the add-in started and logged on, Automatic Refresh off (no cell walk
    // between a notice and the pane).
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_NO_FATAL_FAILURE(THostedAddinTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        AutomaticRefresh = false;
        ASSERT_TRUE(FServer->ClearLog());
    }

    void TearDown() override
    {
        OnNotice = nullptr;
        OnUpdateFilters = nullptr;
        THostedAddinTest::TearDown();
    }

    // A new workbook window; its filter pane is ProbePane(window).
    THostWindow *NewWindow()
    {
        THostWindow *window = Windows.NewWorkbook();
        EXPECT_TRUE(window);
        EXPECT_TRUE(window && ProbePane(window)) << "no filter pane in the new window";
        return window;
    }

    // The filter pane of iWindow: the probe the host made from the pane class.
    static TAddinTaskPane *ProbePane(THostWindow *iWindow)
    {
        for (TAddinTaskPane *pane : AddinTaskPanes(FilterTaskPaneItem))
            if (pane->Workbook().Get() == static_cast<IWorkbook *>(iWindow->Workbook()))
                return pane;
        return nullptr;
    }

    // Puts iControl on iPane, filling it; the pane owns it from now on. A filter control is
    // told its pane.
    template<typename TControl>
    static TControl *PutOnPane(TAddinTaskPane *iPane, TControl *iControl)
    {
        auto *layout = qobject_cast<QVBoxLayout *>(iPane->layout());
        if (!layout) {
            layout = new QVBoxLayout(iPane);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(iControl);
        if constexpr (requires { iControl->SetFilterTaskPane(iPane); })
            iControl->SetFilterTaskPane(iPane);
        return iControl;
    }

    // Hands the four notices a filter control reacts to, as its pane hears them, to iControl
    // (replaces OnNotice).
    template<typename TControl> void PassNoticesTo(TControl *iControl)
    {
        OnNotice = [iControl](const TPaneNotice &iNotice) {
            if (iNotice.Pane != iControl->FilterTaskPane())
                return;
            switch (iNotice.Kind) {
            case nkFilterCaption:
                iControl->ReceiveNoticeFilterCaption(iNotice.Sender, iNotice.NoticeInfo);
                break;
            case nkFilterChange:
                iControl->ReceiveNoticeFilterChange(iNotice.Sender, iNotice.NoticeInfo);
                break;
            case nkFilterDelete:
                iControl->ReceiveNoticeFilterDelete(iNotice.Sender, iNotice.NoticeInfo);
                break;
            case nkWorkspaceLoad:
                iControl->ReceiveNoticeWorkspaceLoad(iNotice.Sender, iNotice.NoticeInfo);
                break;
            default:
                break;
            }
        };
    }

    // The marker text that names a filter for the pane.
    static QString Marker(const QString &iWorkspace, const QString &iFilter)
    {
        return QStringLiteral("<<FilterPane#%1=%2>>").arg(iWorkspace, iFilter);
    }

    // Writes iCells (address, text) into the sheet iSheet (1-based, added as needed) of
    // iWindow's workbook.
    static void
    WriteCells(THostWindow *iWindow, const QList<QPair<QString, QString>> &iCells, int iSheet = 1)
    {
        THostWorkbook *book = iWindow->Workbook();
        while (int(book->Sheets().size()) < iSheet)
            book->AddWorksheet();
        IWorksheet *sheet = book->Sheets().at(size_t(iSheet - 1)).Get();
        for (const auto &[address, text] : iCells)
            sheet->Range(address)->SetValue(text);
    }

    // Markers of iFilters of iWorkspace in column A of the first sheet, from A1 down.
    static void
    WriteMarkers(THostWindow *iWindow, const QString &iWorkspace, const QStringList &iFilters)
    {
        QList<QPair<QString, QString>> cells;
        for (int index = 0; index < iFilters.size(); ++index)
            cells.append(
                { QStringLiteral("A%1").arg(index + 1), Marker(iWorkspace, iFilters[index]) });
        WriteCells(iWindow, cells);
    }

    // The open workspace of that file name, loaded from the server when it is not open.
    static TWorkspace *OpenWorkspace(const QString &iFile = QStringLiteral("Sales"))
    {
        return ServerWorkspace(iFile);
    }

    // The filter of an open workspace (loaded when needed); null when there is none.
    static TFilter *FindFilter(const QString &iName, const QString &iFile = QStringLiteral("Sales"))
    {
        TWorkspace *workspace = OpenWorkspace(iFile);
        TFilter *filter = nullptr;
        if (workspace)
            workspace->FindFilter(iName, filter);
        return filter;
    }

    // Puts a copy of the server file iFrom under iTo (both as "Workspace/Sales"); a reset of
    // the server removes it again.
    static void CopyServerFile(const QString &iFrom, const QString &iTo)
    {
        const QString from = FServer->FilesDir() + u'/' + iFrom;
        const QString to = FServer->FilesDir() + u'/' + iTo;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << qPrintable(from + " -> " + to);
    }

    // The server's requests since the last ClearLog, each as its lines (no session line).
    static QList<QStringList> Requests() { return LoggedRequests(*FServer); }
    // Their first lines.
    static QStringList Commands() { return LoggedCommands(*FServer); }
    // How many requests began with iCommand and named iArgument in a later line ("" any).
    static int CountRequests(const QString &iCommand, const QString &iArgument = QString())
    {
        int count = 0;
        for (const QStringList &request : Requests())
            if (request.value(0) == iCommand
                && (iArgument.isEmpty() || request.mid(1).contains(iArgument)))
                ++count;
        return count;
    }

    // "<form name>|<caption>|<text>" of every dialog iGuard answered.
    static QStringList Shown(const TModalResponderGuard &iGuard)
    {
        QStringList shown;
        for (const TModalRecord &record : iGuard.Shown())
            shown << record.FormName + u'|' + record.Caption + u'|' + record.Text;
        return shown;
    }
};
