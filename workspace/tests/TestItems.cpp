// The two item lists against the stand-in server: the requests as sent, the demo's lists,
// replies that lack a field or repeat a name, refused and unsent requests, the setters and
// their disconnects, and the workspace text.

#include "workspace/ConsolidateKinds.h"
#include "workspace/Items.h"
#include "workspace/TreeItems.h"
#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include "core/forms/UtilModal.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

// Tests build lists in the fixture's workspace, connect them to the logged-on server and compare
// three things: the list's content, the request bodies in the server's log, and the notices that
// reach the probe. Since each load leaves a trace in all three, a test clears the log and the
// notices just before the step it examines.
class ItemsServer : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        // Without a ready server there is nothing to log on to; the tear-down still runs and copes
        // with a probe that was never made.
        if (HasFatalFailure())
            return;
        Logon();
        FProbe = new TNoticeProbe;
        FReceivers = std::make_unique<TReceiverGuard>(TWorkspaceControlArray { FProbe });
    }

    void TearDown() override
    {
        // The order counts. The workspace goes first, while the probe can still take notices; then
        // the guard, which was given the probe; then the probe itself. Left to the members' own
        // destruction, the workspace would outlive the probe.
        FWorkspace.reset();
        FReceivers.reset();
        TComponent::Free(FProbe);
        TLogonServerTest::TearDown();
    }

    // Makes a list of either class, owned and parented by the workspace, so the caller never frees
    // it. A name the workspace refuses fails the test but still returns the object.
    template<typename T> T *Add(const QString &iName)
    {
        auto *list = new T(FWorkspace.get());
        QString error;
        EXPECT_TRUE(list->SetName(iName, error));
        list->SetParent(FWorkspace.get());
        return list;
    }

    // The list is always called List, the name the expected notices contain. The setters run after
    // it has joined the workspace and may send notices, so tests that count them call TakeNotices
    // afterwards.
    TItems *Items(const QString &iDimension, int iMaxRecords = TItems::DefaultMaxRecords)
    {
        TItems *items = Add<TItems>("List");
        items->SetDimension(iDimension);
        items->SetMaxRecords(iMaxRecords);
        return items;
    }

    // The counterpart for trees, always called Nodes. An empty subtree stands for the whole tree.
    TTreeItems *
    Tree(const QString &iDimension, const QString &iTree, const QString &iSubtree = QString())
    {
        TTreeItems *tree = Add<TTreeItems>("Nodes");
        tree->SetDimension(iDimension);
        tree->SetTree(iTree);
        tree->SetSubtree(iSubtree);
        return tree;
    }

    // The notices so far, emptied.
    QStringList TakeNotices() { return std::exchange(FProbe->Notices, QStringList()); }

    // A reply of the item fields, the field iDrop left out, with one record per row.
    static QByteArray ItemsReply(const QList<QStringList> &iRows, const QString &iDrop = {})
    {
        // The full set of twelve columns: Item, Caption1 to Caption10, Attributes. The values of a
        // row are given in this order, whichever field is dropped.
        QStringList names = { "Item" };
        for (int i = 1; i <= 10; ++i)
            names.append(QStringLiteral("Caption%1").arg(i));
        names.append("Attributes");
        QList<TReplyWriter::TField> fields;
        // The indices of the columns that stay, used to cut the rows in the same way as the
        // header. Dropping Caption10, index 10, keeps 0 to 9 and 11, so Attributes still gets its
        // own value.
        QList<int> kept;
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i) != iDrop) {
                fields.append({ names.at(i), "String" });
                kept.append(i);
            }
        }
        QList<QVariantList> records;
        // value gives an empty text beyond the end of a row, so a short row is filled up with
        // empty fields.
        for (const QStringList &row : iRows) {
            QVariantList record;
            for (int i : kept)
                record.append(row.value(i));
            records.append(record);
        }
        return Reply(fields, records);
    }

    TOwned<TWorkspace> FWorkspace { new TWorkspace };
    // Freed by hand in TearDown, after the guard that refers to it.
    TNoticeProbe *FProbe = nullptr;
    std::unique_ptr<TReceiverGuard> FReceivers;
};

QStringList Names(const TItems *iItems)
{
    QStringList names;
    for (int i = 0; i < iItems->Count(); ++i)
        names.append(iItems->Items(i).Name);
    return names;
}

// One text per node with name, level and types, such as "EU 2 Sum", so that a whole tree can be
// compared in one step.
QStringList Nodes(const TTreeItems *iTree)
{
    QStringList nodes;
    for (int i = 0; i < iTree->Count(); ++i) {
        const TTreeItem node = iTree->TreeItems(i);
        nodes.append(QStringLiteral("%1 %2 %3").arg(node.Name).arg(node.Level).arg(node.Types));
    }
    return nodes;
}

} // namespace

TEST_F(ItemsServer, RequestsAsSent)
{
    // "MAXRECORDS=" always for items, never for trees; "SUBTREE=" only when set.
    const struct
    {
        const char *Name;
        bool Tree;
        QString Dimension;
        QString TreeName;
        QString Subtree;
        // Used for items only; the tree cases carry 0, which is passed to nothing.
        int MaxRecords;
        QStringList Lines;
        int Count;
    } cases[] = {
        { "items, default limit",
          false,
          "Region",
          {},
          {},
          500000,
          { "SHOW ITEMS", "DIMENSION=[Region]", "MAXRECORDS=500000" },
          4 },
        { "items, limit 100",
          false,
          "Region",
          {},
          {},
          100,
          { "SHOW ITEMS", "DIMENSION=[Region]", "MAXRECORDS=100" },
          4 },
        { "tree without subtree",
          true,
          "Region",
          "Geo",
          {},
          0,
          { "SHOW TREE ITEMS", "DIMENSION=[Region]", "TREE=[Geo]" },
          6 },
        { "tree with subtree",
          true,
          "Region",
          "Geo",
          "Europe",
          0,
          { "SHOW TREE ITEMS", "DIMENSION=[Region]", "TREE=[Geo]", "SUBTREE=[Europe]" },
          3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with an empty workspace, so List and Nodes are free again as names and
        // no earlier list is left behind.
        FWorkspace.reset(new TWorkspace);
        ASSERT_TRUE(FServer->ClearLog());
        // Drops whatever the exchange of the workspace may have sent.
        TakeNotices();
        QString error;
        if (c.Tree) {
            TTreeItems *tree = Tree(c.Dimension, c.TreeName, c.Subtree);
            TakeNotices(); // the setters' own
            ASSERT_TRUE(tree->Connect(error)) << qPrintable(error);
            EXPECT_TRUE(tree->Connected());
            EXPECT_EQ(tree->Count(), c.Count);
            // A successful load sends exactly one notice, made up of the kind, the object's name
            // and the place it came from.
            EXPECT_EQ(TakeNotices(), QStringList { "nkConnect Nodes TreeItems_Connect" });
        } else {
            TItems *items = Items(c.Dimension, c.MaxRecords);
            TakeNotices();
            ASSERT_TRUE(items->Connect(error)) << qPrintable(error);
            EXPECT_TRUE(items->Connected());
            EXPECT_EQ(items->Count(), c.Count);
            EXPECT_EQ(TakeNotices(), QStringList { "nkConnect List Items_Connect" });
        }
        // One request for each load, compared as a whole, so an extra line or a different order
        // fails.
        EXPECT_EQ(Bodies(), QList<QByteArray> { Request(c.Lines) });
    }
}

TEST_F(ItemsServer, TheDemosRegionItemsAndGeoTree)
{
    TItems *items = Items("Region");
    TTreeItems *tree = Tree("Region", "Geo");
    ASSERT_TRUE(items->CheckConnect());
    ASSERT_TRUE(tree->CheckConnect());
    EXPECT_EQ(Names(items), QStringList({ "DE", "FR", "US", "X" }));
    // Nodes arrive with each parent before its children and levels counted from 1: World is the
    // root, EU lies below it, DE and FR belong to EU, and US and X are back on level 2.
    EXPECT_EQ(
        Nodes(tree),
        QStringList(
            { "World 1 Sum", "EU 2 Sum", "DE 3 Item", "FR 3 Item", "US 2 Item", "X 2 Item" }));

    TItem item;
    ASSERT_TRUE(items->FindItem("US", item));
    EXPECT_EQ(item.Name, "US");
    EXPECT_EQ(item.Caption1, "Vereinigte Staaten");
    EXPECT_EQ(item.Caption2, "United States");
    // All attributes come as one text. A comma may stand inside the brackets, as in "Time zone,
    // UTC", so the text cannot simply be split at commas.
    EXPECT_EQ(item.Attributes, "[Currency].[USD],[Language].[en],[Time zone, UTC].[-5]");
    // Exact case; a miss empties the record.
    EXPECT_FALSE(items->FindItem("us", item));
    EXPECT_TRUE(item.Name.isEmpty() && item.Caption1.isEmpty());

    TTreeItem node;
    ASSERT_TRUE(tree->FindTreeItem("EU", node));
    EXPECT_EQ(node.Level, 2);
    EXPECT_EQ(node.Types, "Sum");
    EXPECT_EQ(node.Caption1, "Europa");
    EXPECT_FALSE(tree->FindTreeItem("Archive", node)); // invisible: not sent
    // A miss resets the caller's node too: the level of EU, 2, must not remain.
    EXPECT_EQ(node.Level, 0);

    // Loaded once: checking again and finding cost no request.
    ASSERT_TRUE(FServer->ClearLog());
    EXPECT_TRUE(items->CheckConnect());
    EXPECT_TRUE(tree->CheckConnect());
    // CheckConnect on a connected list returns true from its state alone and does not ask the
    // server again.
    EXPECT_TRUE(Bodies().isEmpty());
}

TEST_F(ItemsServer, RawRepliesAreReadByFieldName)
{
    // Gives each caption a value of its own, C2 to C10 after the passed first one, so a value that
    // lands in the wrong member shows.
    const auto row = [](const QString &iName, const QString &iFirst) {
        QStringList values = { iName, iFirst };
        for (int i = 2; i <= 10; ++i)
            values.append(QStringLiteral("C%1").arg(i));
        values.append("[K].[V]");
        return values;
    };
    TItems *items = Items("Region");
    QString error;

    // One required field missing: an empty list that counts as connected.
    for (const QString &drop : { QString("Item"), QString("Caption10"), QString("Attributes") }) {
        SCOPED_TRACE(qPrintable(drop));
        // The reply holds a record, so the count of 0 comes from the missing field and not from an
        // empty reply.
        ReplyWith("SHOW ITEMS", ItemsReply({ row("A", "first") }, drop));
        TakeNotices();
        // Connect asks the server even if the list is already connected, which CheckConnect would
        // not do; each round depends on that to read its new reply.
        EXPECT_TRUE(items->Connect(error));
        EXPECT_TRUE(items->Connected());
        EXPECT_EQ(items->Count(), 0);
        EXPECT_EQ(TakeNotices(), QStringList { "nkConnect List Items_Connect" });
    }

    // Two records of one name: both listed, the last one found.
    ReplyWith("SHOW ITEMS",
              ItemsReply({ row("A", "first"), row("B", "other"), row("A", "second") }));
    ASSERT_TRUE(items->Connect(error));
    EXPECT_EQ(items->Count(), 3);
    TItem item;
    // The lookup by name lets the later record replace the earlier one, while access by index
    // keeps both in the order of the reply.
    ASSERT_TRUE(items->FindItem("A", item));
    EXPECT_EQ(item.Caption1, "second");
    EXPECT_EQ(items->Items(0).Caption1, "first");
    // Caption9 and Caption10 land in their own members.
    EXPECT_EQ(item.Caption9, "C9");
    EXPECT_EQ(item.Caption10, "C10");
    EXPECT_EQ(item.Attributes, "[K].[V]");

    // The tree's numbers: Level as an integer, Factor as a floating-point number; without
    // "Factor" the list is empty.
    QList<TReplyWriter::TField> fields
        = { { "Level", "Integer" }, { "Type", "String" }, { "Name", "String" } };
    // Grows in step with fields: each value appended must have its column at the same position.
    QVariantList record = { 2, "Sum/Kpi", "K" };
    for (int i = 1; i <= 10; ++i) {
        fields.append(TReplyWriter::TField { QStringLiteral("Caption%1").arg(i), "String" });
        record.append(QStringLiteral("T%1").arg(i));
    }
    fields.append(TReplyWriter::TField { "Attributes", "String" });
    record.append("");
    TTreeItems *tree = Tree("Region", "Geo");
    ReplyWith("SHOW TREE ITEMS", Reply(fields, { record }));
    EXPECT_TRUE(tree->Connect(error));
    // Level, names and captions are all there, and the missing Factor alone empties the list.
    EXPECT_EQ(tree->Count(), 0);
    // Appended as the last column, which is enough because columns are found by name and not by
    // position.
    fields.append(TReplyWriter::TField { "Factor", "Double" });
    record.append(-0.5);
    ReplyWith("SHOW TREE ITEMS", Reply(fields, { record }));
    ASSERT_TRUE(tree->Connect(error));
    TTreeItem node;
    ASSERT_TRUE(tree->FindTreeItem("K", node));
    EXPECT_EQ(node.Level, 2);
    EXPECT_EQ(node.Types, "Sum/Kpi");
    EXPECT_EQ(node.Caption10, "T10");
    // -0.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(node.Factor, -0.5);
}

TEST_F(ItemsServer, AFailedOrUnsentRequestLeavesTheListDisconnected)
{
    const struct
    {
        const char *Name;
        bool Tree;
        QString Dimension;
        QString TreeName;
        QString Subtree;
        bool Refuse; // a Refuse rule on the command
        // A refused request did reach the server and is in its log. Blank values and line breaks
        // are caught beforehand and leave the log empty.
        bool Sent;
        QString Error; // empty: the refusal's own text
        // A blank dimension or tree ends Connect without any notice. A refusal or a line break
        // ends it with one disconnect notice, although the list was not connected before.
        QStringList Notices;
    } cases[] = {
        { "items refused",
          false,
          "Region",
          {},
          {},
          true,
          true,
          {},
          { "nkDisconnect List Items_Disconnect" } },
        { "tree refused",
          true,
          "Region",
          "Geo",
          {},
          true,
          true,
          {},
          { "nkDisconnect Nodes TreeItems_Disconnect" } },
        { "blank dimension", false, " \t", {}, {}, false, false, "No dimension.", {} },
        { "tree, blank dimension", true, "", "Geo", {}, false, false, "No dimension.", {} },
        { "tree, blank tree", true, "Region", "  ", {}, false, false, "No tree.", {} },
        // A crafted workspace: a line break in a value would add lines to the command.
        { "items, line break",
          false,
          "Region\r\nMAXRECORDS=1",
          {},
          {},
          false,
          false,
          "A value holds a line break; the command was not sent.",
          { "nkDisconnect List Items_Disconnect" } },
        { "tree, line break",
          true,
          "Region",
          "Geo\nX",
          {},
          false,
          false,
          "A value holds a line break; the command was not sent.",
          { "nkDisconnect Nodes TreeItems_Disconnect" } },
        { "subtree, line break",
          true,
          "Region",
          "Geo",
          "Europe\r",
          false,
          false,
          "A value holds a line break; the command was not sent.",
          { "nkDisconnect Nodes TreeItems_Disconnect" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FWorkspace.reset(new TWorkspace);
        // Rules stay on the server until they are cleared; the refusal of one case would otherwise
        // hit the next.
        ASSERT_TRUE(FServer->ClearRules());
        if (c.Refuse)
            ASSERT_TRUE(FServer->AddRule(
                { { "Command", c.Tree ? "SHOW TREE ITEMS" : "SHOW ITEMS" }, { "Refuse", true } }));
        ASSERT_TRUE(FServer->ClearLog());
        // All three start with the opposite of what is expected, so each must really be written.
        QString error = "stale";
        bool connected = true;
        bool ok = true;
        if (c.Tree) {
            TTreeItems *tree = Tree(c.Dimension, c.TreeName, c.Subtree);
            TakeNotices();
            ok = tree->Connect(error);
            connected = tree->Connected();
        } else {
            TItems *items = Items(c.Dimension);
            TakeNotices();
            ok = items->Connect(error);
            connected = items->Connected();
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(connected);
        // The refusal's text continues after these words, so only its start is compared.
        if (c.Error.isEmpty())
            EXPECT_TRUE(error.startsWith("Error: Injected failure.")) << qPrintable(error);
        else
            EXPECT_EQ(error, c.Error);
        EXPECT_EQ(Bodies().size(), c.Sent ? 1 : 0);
        // Compared for the unsent cases as well, where an empty list means that nothing was
        // announced.
        EXPECT_EQ(TakeNotices(), c.Notices);
    }
}

TEST_F(ItemsServer, CheckConnectWithoutAnErrorShowsTheText)
{
    // A dimension the demo does not have, so the error comes from the server and not from the
    // check for a blank one.
    TItems *items = Items("Nope");
    QString error;
    // The form with an error argument hands the text to the caller. It runs before the guard
    // exists, so the single box counted below belongs to the second call.
    ASSERT_FALSE(items->CheckConnect(error));
    ASSERT_FALSE(error.isEmpty());
    TModalResponderGuard guard(ModalDone(0));
    EXPECT_FALSE(items->CheckConnect());
    ASSERT_EQ(guard.Shown().size(), 1);
    // Trimmed on both sides, so line breaks at the ends of the shown text do not matter.
    EXPECT_EQ(guard.Shown().at(0).Text.trimmed(), error.trimmed());
}

TEST_F(ItemsServer, SettersDisconnectOnlyOnAChange)
{
    TItems *items = Items("Region");
    TTreeItems *tree = Tree("Region", "Geo");
    ASSERT_TRUE(items->CheckConnect());
    ASSERT_TRUE(tree->CheckConnect());
    TakeNotices();

    // An equal value changes nothing.
    items->SetDimension("Region");
    items->SetMaxRecords(TItems::DefaultMaxRecords);
    tree->SetDimension("Region");
    tree->SetTree("Geo");
    tree->SetSubtree("");
    tree->SetDimensionTree("Region=Geo");
    EXPECT_TRUE(items->Connected());
    EXPECT_TRUE(tree->Connected());
    EXPECT_TRUE(TakeNotices().isEmpty());

    // The entries build on each other. After the earlier ones the tree stands at Product and
    // Other, so "Region=Geo", which changed nothing above, is a real change in the last entry.
    const struct
    {
        const char *Name;
        std::function<void()> Set;
        bool Tree;
    } changes[] = {
        { "Dimension", [&] { items->SetDimension("Product"); }, false },
        { "MaxRecords", [&] { items->SetMaxRecords(100); }, false },
        { "tree Dimension", [&] { tree->SetDimension("Product"); }, true },
        { "Tree", [&] { tree->SetTree("Other"); }, true },
        { "Subtree", [&] { tree->SetSubtree("Europe"); }, true },
        { "DimensionTree", [&] { tree->SetDimensionTree("Region=Geo"); }, true },
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.Name);
        // Sets the state directly on both lists. It sends no notice of its own, since the
        // comparison below allows just the one from the setter.
        items->SetConnected(true);
        tree->SetConnected(true);
        c.Set();
        // The list that was not touched must stay connected: a tree entry leaves the items
        // connected, an items entry leaves the tree connected.
        EXPECT_EQ(items->Connected(), c.Tree);
        EXPECT_EQ(tree->Connected(), !c.Tree);
        // One notice for each change, even for DimensionTree, which replaces both the dimension
        // and the tree in its step.
        EXPECT_EQ(TakeNotices(),
                  QStringList { c.Tree ? "nkDisconnect Nodes TreeItems_Disconnect"
                                       : "nkDisconnect List Items_Disconnect" });
    }
    EXPECT_EQ(items->Count(), 0); // a disconnect drops the list

    // DimensionTree reads Dimension "=" Tree and splits at the first "=".
    const struct
    {
        QString Written;
        QString Dimension;
        QString Tree;
    } splits[] = {
        { "Region=Geo", "Region", "Geo" },
        { "Product", "Product", "" },
        { "A=B=C", "A", "B=C" },
        { "=Geo", "", "Geo" },
    };
    for (const auto &s : splits) {
        SCOPED_TRACE(qPrintable(s.Written));
        tree->SetDimensionTree(s.Written);
        EXPECT_EQ(tree->Dimension(), s.Dimension);
        EXPECT_EQ(tree->Tree(), s.Tree);
        // Reading always includes the "=", so "Product" comes back as "Product=".
        EXPECT_EQ(tree->DimensionTree(), s.Dimension + "=" + s.Tree);
    }

    // While loading the values are stored as they come and nothing disconnects; DimensionTree
    // is ignored.
    TakeNotices();
    items->SetConnected(true);
    tree->SetConnected(true);
    // From here on the setters act as they do while a workspace is read: they store the value but
    // leave connection and notices alone.
    items->SetLoading(true);
    tree->SetLoading(true);
    items->SetDimension("Day");
    items->SetMaxRecords(7);
    tree->SetDimension("Region");
    tree->SetTree("Geo");
    tree->SetSubtree("Europe");
    // Ignored, so the pair set through Dimension and Tree just above stays in force.
    tree->SetDimensionTree("Product=Groups");
    // Even a direct Disconnect has no effect while loading, as the checks of Connected below show.
    items->Disconnect();
    tree->Disconnect();
    EXPECT_EQ(items->Dimension(), "Day");
    EXPECT_EQ(items->MaxRecords(), 7);
    EXPECT_EQ(tree->DimensionTree(), "Region=Geo");
    EXPECT_EQ(tree->Subtree(), "Europe");
    EXPECT_TRUE(items->Connected());
    EXPECT_TRUE(tree->Connected());
    EXPECT_TRUE(TakeNotices().isEmpty());
}

TEST_F(ItemsServer, TheWorkspaceTextKeepsThePublishedPropertiesOnly)
{
    TItems *plain = Items("Region");
    // Connected before saving, to show that neither the state nor the loaded items get into the
    // text.
    ASSERT_TRUE(plain->CheckConnect());
    TItems *limited = Add<TItems>("Limited");
    limited->SetDimension("Day");
    limited->SetMaxRecords(100);
    Tree("Region", "Geo", "Europe");
    QString text;
    QString error;
    ASSERT_TRUE(SaveWorkspaceToText(FWorkspace.get(), text, error));
    // Three objects but one entry: List has the default of 500000, which is not written, Limited
    // has 100, and the tree has no such property.
    EXPECT_EQ(text.count("MaxRecords"), 1);
    EXPECT_TRUE(text.contains("MaxRecords = 100\r\n"));
    // The pair is only another view of Dimension and Tree, which are stored themselves.
    EXPECT_FALSE(text.contains("DimensionTree"));
    EXPECT_TRUE(text.contains("object Nodes: TTreeItems\r\n"));

    // Reading sends nothing, and every list comes back unconnected with its properties.
    ASSERT_TRUE(FServer->ClearLog());
    TakeNotices();
    TOwned<TWorkspace> copy(new TWorkspace);
    ASSERT_TRUE(LoadWorkspaceFromText(copy.get(), text, error)) << qPrintable(error);
    TItems *items = nullptr;
    TTreeItems *tree = nullptr;
    ASSERT_TRUE(copy->FindItems("List", items));
    EXPECT_EQ(items->Dimension(), "Region");
    // Not in the text, so the value comes from the default of the new object.
    EXPECT_EQ(items->MaxRecords(), 500000);
    EXPECT_FALSE(items->Connected());
    ASSERT_TRUE(copy->FindItems("Limited", items));
    EXPECT_EQ(items->MaxRecords(), 100);
    ASSERT_TRUE(copy->FindTreeItems("Nodes", tree));
    EXPECT_EQ(tree->DimensionTree(), "Region=Geo");
    EXPECT_EQ(tree->Subtree(), "Europe");
    EXPECT_FALSE(tree->Connected());
    QString again;
    ASSERT_TRUE(SaveWorkspaceToText(copy.get(), again, error));
    // Saving the copy must give the same text to the letter, so nothing was lost or added on the
    // way.
    EXPECT_EQ(again, text);
    EXPECT_TRUE(Bodies().isEmpty());
    EXPECT_TRUE(TakeNotices().isEmpty());
}

// One pass in owner order reaches item lists and consolidations alike.
TEST_F(ItemsServer, TheWorkspacesDisconnectReachesEveryItemList)
{
    TItems *items = Items("Region");
    // Placed between the two lists to reveal the order: a pass class by class would not report it
    // in the middle. It is never connected here and is still expected to send its notice.
    Add<TConsolidateRecords>("Sales");
    TTreeItems *tree = Tree("Region", "Geo");
    ASSERT_TRUE(items->CheckConnect());
    ASSERT_TRUE(tree->CheckConnect());
    TakeNotices();
    FWorkspace->Disconnect();
    EXPECT_FALSE(items->Connected());
    EXPECT_FALSE(tree->Connected());
    EXPECT_EQ(TakeNotices(),
              QStringList({ "nkDisconnect List Items_Disconnect",
                            "nkDisconnect Sales ConsolidateRecords_Disconnect",
                            "nkDisconnect Nodes TreeItems_Disconnect" }));
}

TEST(ItemLists, FindItemsAndFindTreeItemsWithTheirTexts)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    QString error;
    (new TItems(workspace.get()))->SetName("RegionItems", error);
    (new TTreeItems(workspace.get()))->SetName("GeoItems", error);
    (new TProbeObject(workspace.get()))->SetName("Other", error);

    // Each lookup has three outcomes: found without regard to case, no object of that name, and an
    // object of another class. The message names the object as it was asked for. GeoItems exists
    // but is a tree, so FindItems refuses it, just as FindTreeItems refuses RegionItems.
    const struct
    {
        const char *Name;
        bool Tree;
        bool Found;
        QString Error;
    } cases[] = {
        { "regionitems", false, true, "" },
        { "Missing", false, false, "Items \"Missing\" not found." },
        { "GeoItems", false, false, "\"GeoItems\" is not items." },
        { "GEOITEMS", true, true, "" },
        { "Missing", true, false, "Tree items \"Missing\" not found." },
        { "Other", true, false, "\"Other\" is not tree items." },
        { "RegionItems", true, false, "\"RegionItems\" is not tree items." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A successful lookup must empty the text, so it starts with something in it.
        error = "stale";
        bool found = false;
        if (c.Tree) {
            TTreeItems *tree = nullptr;
            found = workspace->FindTreeItems(c.Name, tree, error);
            // The pointer is set only on success; in the two kinds of failure the caller is left
            // with null.
            EXPECT_EQ(tree != nullptr, c.Found);
        } else {
            TItems *items = nullptr;
            found = workspace->FindItems(c.Name, items, error);
            EXPECT_EQ(items != nullptr, c.Found);
        }
        EXPECT_EQ(found, c.Found);
        EXPECT_EQ(error, c.Error);
    }
}

TEST(ItemLists, ClassesAndTheirDefaults)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    auto *items = new TItems(workspace.get());
    auto *tree = new TTreeItems(workspace.get());
    EXPECT_EQ(items->DesignName(), "Items");
    EXPECT_EQ(items->DesignCaption(), "Items");
    EXPECT_EQ(tree->DesignName(), "TreeItems");
    EXPECT_EQ(tree->DesignCaption(), "Tree Items");
    EXPECT_EQ(items->MaxRecords(), 500000);
    EXPECT_FALSE(items->Connected());
    // Dimension and tree are both empty, which leaves the bare "=".
    EXPECT_EQ(tree->DimensionTree(), "=");
    for (const char *name : { "TItems", "TTreeItems" }) {
        const TWorkspaceClass *type = FindWorkspaceClass(QString::fromLatin1(name));
        ASSERT_NE(type, nullptr);
        ASSERT_NE(type->Create, nullptr);
        // Made without an owner, so the test has to hold and free the object itself.
        TOwned<TWorkspaceControl> made(type->Create(nullptr));
        // Confirms that the class entry found under a name creates an object of that very class.
        EXPECT_EQ(made->ClassName(), QLatin1StringView(name));
    }
    // A record outside the list is empty.
    EXPECT_TRUE(items->Items(0).Name.isEmpty());
    // A negative index is treated like one past the end and gives an empty node with level 0,
    // which no node of a loaded tree above has.
    EXPECT_EQ(tree->TreeItems(-1).Level, 0);
}
