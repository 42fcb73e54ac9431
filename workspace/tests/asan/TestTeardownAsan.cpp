// Every teardown path under AddressSanitizer: the probe's pre-destroy step reads its owner,
// its parent and its children and sends a notice through the workspace, so an object freed too
// early, or a destructor that reached a freed one, stops the program with a report.

#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include <gtest/gtest.h>

namespace {

TProbeObject *Probe(TComponent *iOwner, const QString &iName, TWorkspaceControl *iParent)
{
    auto *probe = new TProbeObject(iOwner);
    QString error;
    probe->SetName(iName, error);
    probe->SetParent(iParent);
    return probe;
}

// A workspace with a tree three levels deep, an object placed nowhere and a receiver.
void Fill(TWorkspace *iWorkspace)
{
    TProbeObject *a = Probe(iWorkspace, "A", iWorkspace);
    TProbeObject *b = Probe(iWorkspace, "B", a);
    Probe(iWorkspace, "C", b);
    Probe(iWorkspace, "D", a);
    Probe(iWorkspace, "E", iWorkspace);
    Probe(iWorkspace, "Unplaced", nullptr);
}

class TeardownAsan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TProbeObject::Register();
        ProbeLog().clear();
        FReceiver = Probe(nullptr, "Receiver", nullptr);
        NoticeReceivers = { FReceiver };
    }
    void TearDown() override
    {
        NoticeReceivers.clear();
        TComponent::Free(FReceiver);
        // Every object whose step ran was deleted afterwards.
        EXPECT_EQ(ProbeLog().filter("destroy ").size(), ProbeLog().filter("delete ").size());
    }
    TProbeObject *FReceiver = nullptr;
};

} // namespace

TEST_F(TeardownAsan, FreeingTheWorkspace)
{
    auto *workspace = new TWorkspace;
    Fill(workspace);
    TComponent::Free(workspace);
    EXPECT_EQ(ProbeLog().filter("destroy ").size(), 6);
}

TEST_F(TeardownAsan, ClearingAndFreeingObjects)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    Fill(workspace.get());
    TComponent::Free(workspace->FindComponent("B")); // a middle object: C goes with it
    EXPECT_EQ(workspace->ComponentCount(), 4);
    workspace->Clear(); // the tree; the unplaced object stays
    EXPECT_EQ(workspace->ComponentCount(), 1);
    Fill(workspace.get());
}

TEST_F(TeardownAsan, AReceiverThatFreesObjectsWhileANoticeRuns)
{
    // A notice handled by freeing the sender's sibling: the fan-out must not touch it.
    struct TFreeing : TProbeObject
    {
        using TProbeObject::TProbeObject;
        void ReceiveNotice(
            TNoticeKind, TComponent *, const QString &, const QString &, const QString &) override
        {
            if (TComponent *victim = Workspace() ? Workspace()->FindComponent("E") : nullptr)
                TComponent::Free(victim);
        }
    };
    TOwned<TWorkspace> workspace(new TWorkspace);
    auto *freeing = new TFreeing(workspace.get());
    freeing->SetParent(workspace.get());
    Fill(workspace.get());
    workspace->SendNotice(nkFilterChange, "Test");
    EXPECT_EQ(workspace->FindComponent("E"), nullptr);
}

TEST_F(TeardownAsan, ReadingThatFailsFreesThePartlyReadObjects)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    QString error;
    EXPECT_FALSE(LoadWorkspaceFromText(workspace.get(),
                                       "object TWorkspace\r\n"
                                       "  object A: TProbeObject\r\n"
                                       "    object B: TProbeObject\r\n"
                                       "    end\r\n"
                                       "    object C: TProbeObject\r\n"
                                       "      Count = = 1\r\n"
                                       "    end\r\n"
                                       "  end\r\n"
                                       "end\r\n",
                                       error));
    EXPECT_EQ(workspace->ComponentCount(), 0);
    QList<TComponent *> list;
    EXPECT_TRUE(LoadComponentsFromText("object A: TProbeObject\r\n  object B: TProbeObject\r\n"
                                       "  end\r\nend\r\n",
                                       workspace.get(),
                                       workspace.get(),
                                       list,
                                       error));
    workspace->AddUndo();
    workspace->Clear();
    EXPECT_TRUE(workspace->LoadUndo());
    EXPECT_EQ(workspace->ComponentCount(), 2);
    EXPECT_TRUE(workspace->LoadRedo()); // back to the cleared state
    EXPECT_EQ(workspace->ComponentCount(), 0);
}
