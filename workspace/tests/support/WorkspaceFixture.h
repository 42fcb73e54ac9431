#pragma once

// A workspace with a notice probe in NoticeReceivers.

#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <QString>

#include <gtest/gtest.h>

class WorkspaceFixture : public ::testing::Test
{
protected:
    WorkspaceFixture()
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

    TOwned<TWorkspace> FWorkspace;
    TOwned<TNoticeProbe> FProbe;
    TReceiverGuard FReceivers;
};
