// Every teardown path under AddressSanitizer: the probe's pre-destroy step reads its owner,
// its parent and its children and sends a notice through the workspace, so an object freed too
// early, or a destructor that reached a freed one, stops the program with a report.

#include "workspace/ConsolidateKinds.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"
#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"
#include "workspace/tests/support/TestObjects.h"

#include "tests/support/PrintQt.h"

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

namespace {

template<typename T>
T *Placed(TWorkspace *iWorkspace, const QString &iName, TWorkspaceControl *iParent)
{
    auto *object = new T(iWorkspace);
    QString error;
    EXPECT_TRUE(object->SetName(iName, error));
    object->SetParent(iParent);
    return object;
}

// A table filter with an items filter and a tree filter, and a filter of its own.
void FillFilters(TWorkspace *iWorkspace)
{
    auto *table = Placed<TTableFilter>(iWorkspace, "Table", iWorkspace);
    Placed<TItemsFilter>(iWorkspace, "Region", table)->Items() = { "N=North", "S=South" };
    Placed<TTreeFilter>(iWorkspace, "Products", table)->Items() = { "Sum:HW=Hardware" };
    Placed<TItemsFilter>(iWorkspace, "Alone", iWorkspace)->Items() = { "A" };
}

} // namespace

// A filter's delete notice goes out while its entries are whole, whichever way it is freed;
// a receiver reads them.
TEST_F(TeardownAsan, FiltersAnnounceTheirDeleteWithTheirEntries)
{
    TNoticeProbe *reader = new TNoticeProbe;
    NoticeReceivers = { reader };
    TOwned<TWorkspace> workspace(new TWorkspace);
    const QString region = "nkFilterDelete Region Filter_Destroy entries=N,S text=N, S";
    const QString products = "nkFilterDelete Products Filter_Destroy entries=Sum:HW text=HW";
    const QString alone = "nkFilterDelete Alone Filter_Destroy entries= text=A";
    const struct
    {
        const char *Name;
        void (*Free)(TWorkspace *);
        QStringList Notices;
    } cases[] = {
        { "a filter freed alone",
          [](TWorkspace *iWorkspace) { TComponent::Free(iWorkspace->FindComponent("Products")); },
          { products } },
        { "Clear of its table filter",
          [](TWorkspace *iWorkspace) {
              static_cast<TTableFilter *>(iWorkspace->FindComponent("Table"))->Clear();
          },
          { region, products } },
        { "the table filter freed",
          [](TWorkspace *iWorkspace) { TComponent::Free(iWorkspace->FindComponent("Table")); },
          { region, products } },
        { "Clear of the workspace",
          [](TWorkspace *iWorkspace) { iWorkspace->Clear(); },
          { region, products, alone } },
        { "undo: cleared, then read again",
          [](TWorkspace *iWorkspace) {
              iWorkspace->AddUndo();
              EXPECT_TRUE(iWorkspace->LoadUndo());
          },
          { region, products, alone } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        workspace->Clear();
        FillFilters(workspace.get());
        reader->Notices.clear();
        c.Free(workspace.get());
        EXPECT_EQ(reader->Notices, c.Notices);
    }
    // The workspace's own freeing delivers nothing.
    reader->Notices.clear();
    workspace.reset();
    EXPECT_TRUE(reader->Notices.isEmpty());
    NoticeReceivers = { FReceiver };
    TComponent::Free(reader);
}

// Consolidations that use the filters, in the workspace before and after them: the filters'
// delete notices reach consolidations that are whole or already gone, in every way the
// workspace empties; fields, groups and references go with their consolidation.
TEST_F(TeardownAsan, ConsolidationsHearTheirFiltersGo)
{
    TNoticeProbe *reader = new TNoticeProbe;
    NoticeReceivers = { reader };
    const auto fill = [](TWorkspace *iWorkspace) {
        auto *before = Placed<TConsolidateRecords>(iWorkspace, "Before", iWorkspace);
        FillFilters(iWorkspace);
        auto *after = Placed<TConsolidateTree>(iWorkspace, "After", iWorkspace);
        for (TConsolidate *consolidate : QList<TConsolidate *>({ before, after })) {
            consolidate->AddFilter("Region");
            TFieldItem *field = consolidate->AddFieldItem("Amount", "Amount", fkDouble, -1);
            field->Groups()->Add()->SetFilter("Products");
            consolidate->SetVisualScript({ "GROUP=Amount", "ITEM=Lookup", "ITEMINPUT=[Alone]" });
            consolidate->CopyFieldItem(field, "Copy");
        }
    };
    TOwned<TWorkspace> workspace(new TWorkspace);
    fill(workspace.get());
    workspace->Clear();
    fill(workspace.get());
    workspace->AddUndo();
    EXPECT_TRUE(workspace->LoadUndo());
    TConsolidate *after = nullptr;
    ASSERT_TRUE(workspace->FindConsolidate("After", after));
    after->DeleteFieldItemsByUid({ after->Fields()->Items(0)->Uid() });
    TComponent::Free(workspace->FindComponent("Table"));
    TComponent::Free(after);
    reader->Notices.clear();
    workspace.reset();
    EXPECT_TRUE(reader->Notices.isEmpty());
    NoticeReceivers = { FReceiver };
    TComponent::Free(reader);
}

// The list of open workspaces frees what it owns and nothing else: a refused workspace stays
// its caller's, and removing an object of a listed name that is not the listed one used to
// free the listed one while the hash list kept it.
TEST_F(TeardownAsan, TheWorkspaceList)
{
    TWorkspaceList list(1024);
    QString error;
    auto *sales = new TWorkspace;
    sales->SetFileName("Sales");
    Fill(sales);
    (new TItems(sales))->SetName("RegionItems", error);
    ASSERT_TRUE(list.InsertWorkspace(sales));
    auto *twin = new TWorkspace;
    twin->SetFileName("sales");
    EXPECT_FALSE(list.InsertWorkspace(twin));
    list.DeleteWorkspace(twin);
    TComponent::Free(twin);
    ASSERT_EQ(list.FindHashWorkspace("SALES"), sales);
    EXPECT_EQ(list.FindHashWorkspace("sales")->FileName(), "Sales");

    TWorkspaceList *saved = std::exchange(OpenWorkspaces, &list);
    auto *plan = new TWorkspace;
    plan->SetFileName("Plan");
    (new TTreeItems(plan))->SetName("GeoItems", error);
    ASSERT_TRUE(list.InsertWorkspace(plan));
    plan->Disconnect();
    EXPECT_TRUE(plan->Close());
    OpenWorkspaces = saved;
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.FindHashWorkspace("Sales"), nullptr);
}
