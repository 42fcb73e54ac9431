#pragma once

// The workspace fixture with what the consolidation tests add to it.

#include "workspace/ConsolidateKinds.h"
#include "workspace/tests/support/WorkspaceFixture.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class ConsolidateFixture : public WorkspaceFixture
{
protected:
    // The nkDisconnect notices received since the last call, and the log emptied.
    int TakeDisconnects()
    {
        const int count = int(FProbe->Notices.filter(QStringLiteral("nkDisconnect ")).size());
        FProbe->Notices.clear();
        return count;
    }
};

// Runs iSet while iObject loads, so that every setter stores as it comes.
template<typename F> void WhileLoading(TComponent *iObject, F &&iSet)
{
    const bool loading = iObject->IsLoading();
    iObject->SetLoading(true);
    iSet();
    iObject->SetLoading(loading);
}
