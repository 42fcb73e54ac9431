#pragma once

// A workspace with a notice probe in NoticeReceivers, for the consolidation tests.

#include "workspace/ConsolidateKinds.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class ConsolidateFixture : public ::testing::Test
{
protected:
    ConsolidateFixture()
        : FWorkspace(new TWorkspace)
        , FProbe(new TNoticeProbe)
        , FReceivers({ FProbe.get() })
    {
    }

    // A named object of the workspace under iParent (the workspace by default); the probe's
    // log starts empty.
    template<typename T> T *Make(const QString &iName, TWorkspaceControl *iParent = nullptr)
    {
        auto *object = new T(FWorkspace.get());
        QString error;
        EXPECT_TRUE(object->SetName(iName, error)) << qPrintable(error);
        object->SetParent(iParent ? iParent : FWorkspace.get());
        FProbe->Notices.clear();
        return object;
    }

    // The nkDisconnect notices received since the last call, and the log emptied.
    int TakeDisconnects()
    {
        const int count = int(FProbe->Notices.filter(QStringLiteral("nkDisconnect ")).size());
        FProbe->Notices.clear();
        return count;
    }

    TOwned<TWorkspace> FWorkspace;
    TOwned<TNoticeProbe> FProbe;
    TReceiverGuard FReceivers;
};

// Runs iSet while iObject loads, so that every setter stores as it comes.
template<typename F> void WhileLoading(TComponent *iObject, F &&iSet)
{
    const bool loading = iObject->IsLoading();
    iObject->SetLoading(true);
    iSet();
    iObject->SetLoading(loading);
}
