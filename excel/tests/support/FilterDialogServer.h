#pragma once

// The filter dialogs' test base: a logged-on connection to the stand-in server (strict mode), the
// demo workspace "Workspace/Sales" with its filters, a notice probe among the receivers and a
// registry sandbox. Dialogs are opened with LoadFilter and ExecModal; a script answers them.

#include "core/forms/UtilModal.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilRegistry.h"
#include "tests/support/LogonServerFixture.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>

#include <functional>

// A left (or other) click in the middle of iRect of iView's viewport.
inline void
ClickInView(QAbstractItemView *iView, const QRect &iRect, Qt::MouseButton iButton = Qt::LeftButton)
{
    const QPointF at = iRect.center();
    const QPointF global = iView->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, iButton, iButton, Qt::NoModifier);
    QApplication::sendEvent(iView->viewport(), &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, global, iButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(iView->viewport(), &release);
}

class TFilterDialogTest : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        if (HasFatalFailure())
            return;
        Logon();
        if (HasFatalFailure())
            return;
        QFile file(qEnvironmentVariable("MORVEX_SOURCE_DIR")
                   + "/server/demo/files/Workspace/Sales");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        QString error;
        ASSERT_TRUE(
            LoadWorkspaceFromText(FWorkspace.get(), QString::fromUtf8(file.readAll()), error))
            << qPrintable(error);
        FProbe->Notices.clear();
    }

    template<typename T> T *Filter(const QString &iName)
    {
        TFilter *filter = nullptr;
        EXPECT_TRUE(FWorkspace->FindFilter(iName, filter)) << qPrintable(iName);
        return static_cast<T *>(filter);
    }

    TTableFilter *SalesFilter()
    {
        TWorkspaceControl *control = nullptr;
        EXPECT_TRUE(FWorkspace->FindWorkspaceControl("SalesFilter", control));
        return static_cast<TTableFilter *>(control);
    }

    // Opens a new dialog of type TForm on iFilter and lets iScript answer it; messages shown
    // meanwhile are closed and their texts kept in FMessages. The dialog's result.
    template<typename TForm, typename TFilterKind>
    int Open(TFilterKind *iFilter, const std::function<int(TForm *)> &iScript)
    {
        FMessages.clear();
        FRequests.clear();
        TModalResponderGuard guard([&](QDialog *iDialog) -> int {
            if (auto *form = qobject_cast<TForm *>(iDialog)) {
                QPointer<TForm> alive(form);
                const int result = iScript(form);
                return alive ? alive->result() : result;
            }
            return QDialog::Rejected; // a message: closed
        });
        auto *form = new TForm;
        form->LoadFilter(iFilter);
        const int result = ExecModal(form);
        for (const TModalRecord &record : guard.Shown())
            if (record.FormName == "WinMessageDialogForm")
                FMessages.append(record.Text);
        return result;
    }

    static QStringList CaptionRequest(const QString &iDimension)
    {
        return { "SHOW DIMENSION", "DIMENSION=[" + iDimension + "]" };
    }

    static void StoreMenuValue(const QString &iSection, const QString &iName, int iValue)
    {
        TRegistry(iSection).WriteInteger("Menu", iName, iValue);
    }

    TOwned<TWorkspace> FWorkspace { new TWorkspace };
    TOwned<TNoticeProbe> FProbe { new TNoticeProbe };
    TReceiverGuard FReceivers { { FProbe.get() } };
    QStringList FMessages;
    QList<QStringList> FRequests;
};
