// The list of open workspaces against the stand-in server: find-or-load, loading with its
// existence check, a name open in other letter case, saving all, and the logon's hooks.

#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"
#include "workspace/UtilGlobalState.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"
#include "workspace/tests/support/TestObjects.h"

#include "core/forms/WinLogon.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Puts the test's own list in place of the global OpenWorkspaces, because a workspace's Close
// removes itself through that global. There is no logon here: each test logs on itself, since one
// of them first checks what happens without a connection. Tests then compare the request bodies
// the server received, in order, with bodies built by Check and Get, and read the notices the
// probe collected since they were last taken.
class WorkspaceListServer : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the rest must
        // not go on without a server.
        if (HasFatalFailure())
            return;
        // MineText contains an object of this class, so the class has to be known before such a
        // file is read.
        TProbeObject::Register();
        // The probe log is not part of the fixture and may still hold entries of an earlier test.
        ProbeLog().clear();
        FProbe = new TNoticeProbe;
        FReceivers = std::make_unique<TReceiverGuard>(TWorkspaceControlArray { FProbe });
        FSaved = std::exchange(OpenWorkspaces, &FList);
    }

    void TearDown() override
    {
        // The global is put back before FList ends with the fixture, so it does not go on pointing
        // to a destroyed list.
        OpenWorkspaces = FSaved;
        FList.Clear();
        FReceivers.reset();
        TComponent::Free(FProbe);
        TLogonServerTest::TearDown();
    }

    // A workspace file on the server, written as the stand-in keeps it.
    static void PutFile(const QString &iName, const QString &iText)
    {
        const QString folder = FServer->FilesDir() + QStringLiteral("/Workspace");
        QFile file(folder + u'/' + iName);
        // Writes straight into the server's folder, without a request, so the command log stays
        // untouched. An existing file is replaced.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(iText.toUtf8());
    }

    static QByteArray Check(const QString &iName)
    {
        // The body a request for this file must have, for comparing with Bodies(). The name goes
        // in brackets behind the folder: "Mine" gives FILE=[Workspace/Mine].
        return Request({ "CHECK FILE", "FILE=[Workspace/" + iName + "]" });
    }
    static QByteArray Get(const QString &iName)
    {
        return Request({ "GET FILE", "FILE=[Workspace/" + iName + "]" });
    }

    // Reading empties the record, so each check sees only the notices since the one before.
    // Calling it without using the result discards what earlier steps caused.
    QStringList TakeNotices() { return std::exchange(FProbe->Notices, QStringList()); }

    TWorkspaceList FList { 1024 };
    // The global list found in SetUp, given back in TearDown.
    TWorkspaceList *FSaved = nullptr;
    TNoticeProbe *FProbe = nullptr;
    std::unique_ptr<TReceiverGuard> FReceivers;
};

// The classes of a workspace's objects in owner order, as "Name: Class".
QStringList Objects(const TWorkspace *iWorkspace)
{
    QStringList objects;
    for (int i = 0; i < iWorkspace->ComponentCount(); ++i)
        objects.append(iWorkspace->Components(i)->Name() + ": "
                       + iWorkspace->Components(i)->ClassName());
    return objects;
}

// Four objects of different classes, so that the order of reading can be checked. Watcher logs the
// notices that reach a workspace's own objects; the two item lists can be filled from the server.
const char *const MineText = "object TWorkspace\r\n"
                             "  Info = 'Mine'\r\n"
                             "  object Region: TItemsFilter\r\n"
                             "    Dimension = 'Region'\r\n"
                             "    Items.Strings = (\r\n"
                             "      'DE=Deutschland')\r\n"
                             "  end\r\n"
                             "  object Watcher: TProbeObject\r\n"
                             "  end\r\n"
                             "  object RegionItems: TItems\r\n"
                             "    Dimension = 'Region'\r\n"
                             "    MaxRecords = 10\r\n"
                             "  end\r\n"
                             "  object GeoItems: TTreeItems\r\n"
                             "    Dimension = 'Region'\r\n"
                             "    Tree = 'Geo'\r\n"
                             "    Subtree = 'Europe'\r\n"
                             "  end\r\n"
                             "end\r\n";

} // namespace

TEST_F(WorkspaceListServer, LoadChecksTheFileFirst)
{
    // Without a logon nothing is sent.
    TWorkspace *workspace = reinterpret_cast<TWorkspace *>(1);
    QString error;
    EXPECT_FALSE(FList.Load("Sales", workspace, error));
    EXPECT_EQ(workspace, nullptr);
    EXPECT_EQ(error, "Not connected.");
    // The refusal comes from the client alone; not even the existence check is sent.
    EXPECT_TRUE(Bodies().isEmpty());

    Logon();
    PutFile("Mine", QString::fromLatin1(MineText));
    const struct
    {
        QString Name;
        bool Ok;
        QString Error;
        QStringList Objects;
        int Count; // open workspaces afterwards
        QString Selected;
    } cases[] = {
        { "Nope", false, "Workspace \"Nope\" not found.", {}, 0, "" },
        { "Empty", true, "", {}, 1, "Empty" },
        // A second load leaves the selection where it is.
        { "Mine",
          true,
          "",
          { "Region: TItemsFilter",
            "Watcher: TProbeObject",
            "RegionItems: TItems",
            "GeoItems: TTreeItems" },
          2,
          "Empty" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Name));
        ASSERT_TRUE(FServer->ClearLog());
        TakeNotices();
        ProbeLog().clear();
        // The variables are shared by all cases, so leftovers of the case before would show: after
        // "Nope" the error must be empty again for "Empty".
        EXPECT_EQ(FList.Load(c.Name, workspace, error), c.Ok);
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(FList.Count(), c.Count);
        // The first workspace loaded into a list without a selection becomes the selected one;
        // "Mine" comes second, and "Empty" stays selected.
        EXPECT_EQ(FList.Selected() ? FList.Selected()->FileName() : QString(), c.Selected);
        if (!c.Ok) {
            EXPECT_EQ(workspace, nullptr);
            // The failed check ends the load: no GET FILE follows and no notice is sent.
            EXPECT_EQ(Bodies(), QList<QByteArray> { Check(c.Name) });
            EXPECT_TRUE(TakeNotices().isEmpty());
            continue;
        }
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(workspace->FileName(), c.Name);
        EXPECT_EQ(FList.FindIndex(c.Name) >= 0, true);
        EXPECT_EQ(Objects(workspace), c.Objects);
        // Reading sets the properties of the objects, yet the workspace must not count as changed
        // afterwards.
        EXPECT_FALSE(workspace->Modified());
        EXPECT_EQ(Bodies(), QList<QByteArray>({ Check(c.Name), Get(c.Name) }));
        // The notice of the workspace itself, without a sender, to its objects and the
        // receivers.
        EXPECT_EQ(TakeNotices(), QStringList { "nkWorkspaceLoad - WorkspaceList_Load" });
        // Only "Mine" has a Watcher to log anything. The filter keeps the notice entries, since
        // the probe may log other events as well.
        if (!c.Objects.isEmpty())
            EXPECT_EQ(ProbeLog().filter("notice "),
                      QStringList { "notice Watcher nkWorkspaceLoad - WorkspaceList_Load" });
    }

    // What was read is ready to use: the item lists load on first use.
    TItems *items = nullptr;
    ASSERT_TRUE(FList.FindWorkspace("Mine")->FindItems("RegionItems", items));
    EXPECT_EQ(items->MaxRecords(), 10);
    // Loading a workspace creates its item lists unconnected; CheckConnect fetches the items. The
    // 4 items are below the limit of 10 from the file, so nothing is cut off.
    EXPECT_FALSE(items->Connected());
    EXPECT_TRUE(items->CheckConnect());
    EXPECT_EQ(items->Count(), 4);
}

TEST_F(WorkspaceListServer, TheDemosSalesWorkspace)
{
    Logon();
    TWorkspace *workspace = nullptr;
    QString error;
    ASSERT_TRUE(FList.Load("Sales", workspace, error)) << qPrintable(error);
    EXPECT_EQ(FList.Selected(), workspace);
    EXPECT_EQ(workspace->Info(), "Demo workspace");
    // Every object of the file, each of its own class, in the file's order.
    EXPECT_EQ(Objects(workspace),
              QStringList({ "Region: TItemsFilter",
                            "Period: TItemsFilter",
                            "Products: TTreeFilter",
                            "SalesFilter: TTableFilter",
                            "SalesRegion: TItemsFilter",
                            "SalesProducts: TTreeFilter",
                            "RegionItems: TItems",
                            "GeoItems: TTreeItems",
                            "SalesByRegion: TConsolidateRecords",
                            "PlanRecords: TConsolidateRecords",
                            "SalesTotals: TConsolidateRecordsWithTotals",
                            "ProductTree: TConsolidateTree",
                            "RegionFormula: TConsolidateFormula" }));
    TTreeItems *tree = nullptr;
    ASSERT_TRUE(workspace->FindTreeItems("GeoItems", tree, error)) << qPrintable(error);
    // The name of the dimension and that of the tree are joined with an equals sign.
    EXPECT_EQ(tree->DimensionTree(), "Region=Geo");
    EXPECT_TRUE(tree->CheckConnect());
    TTreeItem node;
    // The look-up by name works only on loaded items, hence the CheckConnect before it.
    EXPECT_TRUE(tree->FindTreeItem("EU", node));
}

TEST_F(WorkspaceListServer, FindOrLoadAsksTheServerOnlyOnce)
{
    Logon();
    TWorkspace *first = nullptr;
    QString error;
    ASSERT_TRUE(FList.FindOrLoad("Sales", first, error)) << qPrintable(error);
    // The first load had to ask the server; from here on the log must stay empty as long as the
    // workspace is found in the list.
    ASSERT_TRUE(FServer->ClearLog());
    TakeNotices();
    // The last spelling is the telling one: the hash list trims its keys and finds " sales\t",
    // while the sorted array's comparison would miss it.
    for (const char *name : { "Sales", "SALES", " sales\t" }) {
        SCOPED_TRACE(name);
        TWorkspace *found = nullptr;
        // Filled beforehand to show that a success clears the text and does not just leave it
        // alone.
        error = "stale";
        EXPECT_TRUE(FList.FindOrLoad(name, found, error));
        EXPECT_EQ(found, first);
        EXPECT_TRUE(error.isEmpty());
    }
    EXPECT_TRUE(Bodies().isEmpty());
    EXPECT_TRUE(TakeNotices().isEmpty());
    EXPECT_EQ(FList.Count(), 1);

    // A name that is not there is looked for.
    TWorkspace *missing = nullptr;
    EXPECT_FALSE(FList.FindOrLoad("Nope", missing, error));
    EXPECT_EQ(error, "Workspace \"Nope\" not found.");
    // Not found in the list, so the load starts with its existence check and ends there, without a
    // GET FILE.
    EXPECT_EQ(Bodies(), QList<QByteArray> { Check("Nope") });
}

// The server's names are case-sensitive: "sales" may exist beside an open "Sales". The list
// refuses it, and the new workspace used to be handed out all the same, owned by nobody; its
// Close then freed the listed "Sales" while the hash list kept it.
TEST_F(WorkspaceListServer, ANameOpenInOtherLetterCaseGivesTheOpenWorkspace)
{
    Logon();
    TWorkspace *sales = nullptr;
    ASSERT_TRUE(FList.Load("Sales", sales));
    // Never put into the list, this workspace serves only to write the file "sales" beside
    // "Sales", and is freed before the load.
    TOwned<TWorkspace> other(new TWorkspace);
    other->SetFileName("sales");
    QString error;
    ASSERT_TRUE(other->Save(error)) << qPrintable(error);
    other.reset();
    TakeNotices();

    TWorkspace *loaded = nullptr;
    // A success, although the file asked for is not the one returned: the caller gets the listed
    // object and no second one is created.
    EXPECT_TRUE(FList.Load("sales", loaded, error)) << qPrintable(error);
    EXPECT_EQ(loaded, sales);
    EXPECT_EQ(FList.Count(), 1);
    EXPECT_EQ(FList.Hash().WorkspaceCount(), 1);
    EXPECT_TRUE(TakeNotices().isEmpty());

    // Close works through the global list, which is FList here, and frees the workspace. Both
    // loaded and sales are dangling afterwards; only the list may be asked.
    EXPECT_TRUE(loaded->Close());
    EXPECT_EQ(FList.Count(), 0);
    EXPECT_EQ(FList.FindHashWorkspace("Sales"), nullptr);
}

TEST_F(WorkspaceListServer, SaveAllStopsAtTheFirstFailure)
{
    Logon();
    for (const char *name : { "A", "B", "C" }) {
        TWorkspace *workspace = new TWorkspace;
        workspace->SetFileName(name);
        // The mark is what the test follows: a saved workspace loses it, one that failed or was
        // not reached keeps it.
        workspace->SetModified(true);
        ASSERT_TRUE(FList.InsertWorkspace(workspace));
    }
    // The rule refuses only the write of "B", so that "A" before it succeeds and "C" after it
    // would have.
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SET FILE" },
                                   { "Key", "FILE" },
                                   { "Value", "[Workspace/B]" },
                                   { "Refuse", true } }));
    ASSERT_TRUE(FServer->ClearLog());
    TModalResponderGuard guard(ModalDone(0));
    EXPECT_FALSE(FList.SaveAll());
    ASSERT_EQ(guard.Shown().size(), 1);
    // The message begins with the name of the workspace that failed, then gives the server's error
    // on the next line.
    EXPECT_TRUE(guard.Shown().at(0).Text.startsWith("B\r\nError: Injected failure."))
        << qPrintable(guard.Shown().at(0).Text);
    // "A" was written before the failure and stays saved; there is no rollback.
    EXPECT_FALSE(FList.Workspace(0)->Modified());
    EXPECT_TRUE(FList.Workspace(1)->Modified());
    EXPECT_TRUE(FList.Workspace(2)->Modified());
    const QList<QByteArray> bodies = Bodies();
    // The requests for "A" and "B"; for "C" none is sent, as the loop ends with the refusal.
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies.at(0).contains("FILE=[Workspace/A]"));
    EXPECT_TRUE(bodies.at(1).contains("FILE=[Workspace/B]"));

    ASSERT_TRUE(FServer->ClearRules());
    EXPECT_TRUE(FList.SaveAll());
    for (int i = 0; i < FList.Count(); ++i)
        EXPECT_FALSE(FList.Workspace(i)->Modified());
    // Still the one message from the first run: a complete success is silent.
    EXPECT_EQ(guard.Shown().size(), 1);
}

TEST_F(WorkspaceListServer, TheListsDisconnectReachesEveryWorkspace)
{
    Logon();
    PutFile("Mine", QString::fromLatin1(MineText));
    TWorkspace *sales = nullptr;
    TWorkspace *mine = nullptr;
    ASSERT_TRUE(FList.Load("Sales", sales));
    ASSERT_TRUE(FList.Load("Mine", mine));
    TItems *salesItems = nullptr;
    TTreeItems *mineTree = nullptr;
    ASSERT_TRUE(sales->FindItems("RegionItems", salesItems));
    ASSERT_TRUE(mine->FindTreeItems("GeoItems", mineTree));
    // Just one object in each workspace is connected, so that the notices below show the others
    // being reached too.
    ASSERT_TRUE(salesItems->CheckConnect());
    ASSERT_TRUE(mineTree->CheckConnect());
    TakeNotices();
    // Nine notices are expected: two from "Mine", whose filter and Watcher send none, and seven
    // from "Sales", whose six filters send none.
    FList.Disconnect();
    EXPECT_FALSE(salesItems->Connected());
    EXPECT_FALSE(mineTree->Connected());
    // Every item list and consolidation, connected or not, in array order ("Mine" before
    // "Sales"), each workspace's in owner order.
    EXPECT_EQ(TakeNotices(),
              QStringList({ "nkDisconnect RegionItems Items_Disconnect",
                            "nkDisconnect GeoItems TreeItems_Disconnect",
                            "nkDisconnect RegionItems Items_Disconnect",
                            "nkDisconnect GeoItems TreeItems_Disconnect",
                            "nkDisconnect SalesByRegion ConsolidateRecords_Disconnect",
                            "nkDisconnect PlanRecords ConsolidateRecords_Disconnect",
                            "nkDisconnect SalesTotals ConsolidateRecordsWithTotals_Disconnect",
                            "nkDisconnect ProductTree ConsolidateTree_Disconnect",
                            "nkDisconnect RegionFormula ConsolidateFormula_Disconnect" }));
    // The next use asks the server again.
    ASSERT_TRUE(FServer->ClearLog());
    EXPECT_TRUE(salesItems->CheckConnect());
    // One request is enough to fill the list again, which shows that the items were dropped by the
    // disconnect and not kept.
    EXPECT_EQ(Bodies().size(), 1);
}

TEST_F(WorkspaceListServer, ALogonEmptiesTheListAndSetsTheDebugMode)
{
    // The hooks as the add-in's start fills them, on this test's list and the start's
    // connection.
    delete LogonConnection();
    // The fixture's connection has just been deleted, so the global pointer must not keep its
    // address when the start sets up a connection of its own.
    SetConnection(nullptr);
    InitializeGlobals();
    // InitializeGlobals has put its own list into the global. It is kept here while FList takes
    // its place, so that the logon's hook empties the list this test can inspect.
    std::unique_ptr<TWorkspaceList> started(std::exchange(OpenWorkspaces, &FList));
    // The start's connection knows nothing of the test server, so it needs the address before the
    // first logon.
    LogonConnection()->SetHost(FServer->Host());
    LogonConnection()->SetPort(FServer->Port());

    const struct
    {
        const char *User;
        bool Ok;
        bool Debug;
    } cases[] = {
        { "SysTrace", true, true },
        { "Nobody", false, true }, // refused: list and mode stay
        { "Sys", true, false },
    };
    // The cases build on each other: "Nobody" must find the debug mode that "SysTrace" switched
    // on, and "Sys" must switch it off again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        for (const char *name : { "X", "Y" }) {
            // After the refused logon "X" and "Y" are still open, and inserting them again would
            // be refused. After a successful one the list is empty and both are made anew.
            if (!FList.FindWorkspace(name)) {
                auto *workspace = new TWorkspace;
                workspace->SetFileName(name);
                ASSERT_TRUE(FList.InsertWorkspace(workspace));
            }
        }
        // The first responder answers the logon form, the second a message that may follow it,
        // such as the one for a refused user.
        TModalResponderGuard guard({ [&](QDialog *iDialog) {
                                        auto *form = qobject_cast<TWinLogonForm *>(iDialog);
                                        form->EditUser->setText(c.User);
                                        form->EditPassword->clear();
                                        form->ButtonOk->click();
                                        // A refused logon leaves the form open for another try;
                                        // Cancel ends it, so that Execute returns false.
                                        if (form->isVisible())
                                            form->ButtonCancel->click();
                                        return form->result();
                                    },
                                     ModalDone(0) });
        EXPECT_EQ(TWinLogonForm::Execute(), c.Ok);
        // A successful logon empties the list through the hook; after a refusal both workspaces
        // must still be there.
        EXPECT_EQ(FList.Count(), c.Ok ? 0 : 2);
        EXPECT_EQ(DebugMode, c.Debug);
    }
    // The start's list goes back into the global, so that FinalizeGlobals meets the list
    // InitializeGlobals made and not FList, which belongs to the fixture. Hence release and not
    // reset: the unique_ptr must not free it.
    OpenWorkspaces = started.release();
    FinalizeGlobals();
    // With both hooks cleared, a logon in a later test cannot reach the globals that were just
    // taken down.
    EXPECT_TRUE(LogonHooks().EmptyWorkspaces == nullptr);
    EXPECT_TRUE(LogonHooks().SetDebugMode == nullptr);
}
