// The list of open workspaces without a server: its two look-ups (the sorted array compares
// whole names ignoring case, the hash list upper-cased, trimmed keys), insertion, removal and
// the selection rules.

#include "workspace/Workspace.h"
#include "workspace/WorkspaceHashList.h"
#include "workspace/WorkspaceList.h"

#include "core/forms/UtilModal.h"
#include "core/logic/UtilNames.h"
#include "core/logic/UtilString.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TWorkspace *NewWorkspace(const QString &iFileName)
{
    auto *workspace = new TWorkspace;
    workspace->SetFileName(iFileName);
    return workspace;
}

QStringList FileNames(const TWorkspaceList &iList)
{
    QStringList names;
    for (int i = 0; i < iList.Count(); ++i)
        names.append(iList.Workspace(i)->FileName());
    return names;
}

// Two names whose keys fall into one bucket of iBuckets.
QPair<QString, QString> SharedBucket(int iBuckets)
{
    QHash<quint32, QString> seen;
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("W%1").arg(i);
        const quint32 bucket
            = TNameHashList::NameHash(TNameHashList::NameKey(name)) % quint32(iBuckets);
        if (seen.contains(bucket))
            return { seen.value(bucket), name };
        seen.insert(bucket, name);
    }
}

} // namespace

TEST(WorkspaceList, TheTwoLookUps)
{
    TWorkspaceList list(1024);
    const auto [first, second] = SharedBucket(1024);
    for (const QString &name : { QString("Sales"), QString("Plan 2024"), first, second })
        ASSERT_TRUE(list.InsertWorkspace(NewWorkspace(name)));
    ASSERT_EQ(list.Hash().BucketOf(first), list.Hash().BucketOf(second));

    const struct
    {
        QString Asked;
        QString Hash; // the file name the hash list finds; empty: none
        QString Array; // the file name FindIndex finds; empty: none
    } cases[] = {
        { "Sales", "Sales", "Sales" },
        { "sALES", "Sales", "Sales" },
        { "  sales\t", "Sales", "" }, // the key is trimmed, the array's comparison is not
        { "plan 2024", "Plan 2024", "Plan 2024" },
        { "Plan2024", "", "" },
        { first.toLower(), first, first },
        { " " + second, second, "" },
        { "", "", "" },
    };
    const QStringList names = FileNames(list);
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(std::is_sorted(
        names.cbegin(), names.cend(), [](const QString &iLeft, const QString &iRight) {
            return CompareTextNoCase(iLeft, iRight) < 0;
        }));
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Asked));
        TWorkspace *found = nullptr;
        EXPECT_EQ(list.FindWorkspace(c.Asked, found), !c.Hash.isEmpty());
        EXPECT_EQ(found ? found->FileName() : QString(), c.Hash);
        EXPECT_EQ(list.FindHashWorkspace(c.Asked), found);
        EXPECT_EQ(list.FindIndex(c.Asked), c.Array.isEmpty() ? -1 : names.indexOf(c.Array));
    }

    // Deleting one of the two sharing a bucket leaves the other findable.
    list.DeleteWorkspace(list.FindWorkspace(first));
    EXPECT_EQ(list.FindHashWorkspace(first), nullptr);
    ASSERT_NE(list.FindHashWorkspace(second), nullptr);
    EXPECT_EQ(list.FindHashWorkspace(second)->FileName(), second);
    EXPECT_EQ(list.Hash().WorkspaceCount(), 3);

    // Where a missing name would go.
    int index = -1;
    EXPECT_EQ(list.FindWorkspace("Q", index), nullptr);
    EXPECT_EQ(index, 1); // after "Plan 2024", before "Sales"
}

TEST(WorkspaceList, TheHashListsBuckets)
{
    // At least 1024 buckets; the bucket of a key is its hash modulo the count (unsigned).
    TWorkspaceHashList small(10);
    EXPECT_EQ(small.Size(), 10);
    EXPECT_EQ(small.BucketCount(), 1024);
    TWorkspaceHashList large(4099);
    EXPECT_EQ(large.BucketCount(), 4099);
    // 5381 * 33 + 'A' for "a"; a name whose hash wraps still lands in range.
    EXPECT_EQ(small.BucketOf(" a "), int((5381u * 33u + 65u) % 1024u));
    const QString wrapping(200, QChar(0xFFFF));
    quint32 h = 5381;
    for (QChar c : wrapping)
        h = h * 33u + c.unicode();
    EXPECT_EQ(large.BucketOf(wrapping), int(h % 4099u));

    // A bucket keeps the order of addition; deleting searches for that very object.
    TOwned<TWorkspace> a(NewWorkspace("Same"));
    TOwned<TWorkspace> b(NewWorkspace("SAME"));
    small.AddWorkspace(a.get());
    small.AddWorkspace(b.get());
    EXPECT_EQ(small.FindWorkspace("same"), a.get());
    qint32 position = -1;
    EXPECT_EQ(small.FindWorkspace("same", small.BucketOf("same"), position), a.get());
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(small.DeleteWorkspace(a.get()));
    EXPECT_FALSE(small.DeleteWorkspace(a.get()));
    EXPECT_EQ(small.FindWorkspace("same"), b.get());
    small.Clear();
    EXPECT_EQ(small.WorkspaceCount(), 0);
    EXPECT_EQ(small.FindWorkspace("same"), nullptr);
}

TEST(WorkspaceList, InsertionRemovalAndSelection)
{
    TWorkspaceList list(1024);
    for (const char *name : { "B", "A", "C" })
        ASSERT_TRUE(list.InsertWorkspace(NewWorkspace(name)));
    EXPECT_EQ(FileNames(list), QStringList({ "A", "B", "C" }));
    EXPECT_EQ(list.Selected(), nullptr);

    // A name already open, letter case ignored, is refused and stays the caller's.
    TOwned<TWorkspace> twin(NewWorkspace("b"));
    EXPECT_FALSE(list.InsertWorkspace(twin.get()));
    EXPECT_EQ(list.Count(), 3);
    // Deleting an object that is not the listed one frees nothing and keeps the selection.
    list.SelectByIndex(2);
    list.DeleteWorkspace(twin.get());
    EXPECT_EQ(FileNames(list), QStringList({ "A", "B", "C" }));
    EXPECT_EQ(list.Selected(), list.Workspace(2));
    EXPECT_EQ(list.FindHashWorkspace("b"), list.Workspace(1));

    // SelectByIndex: -1 clears, another invalid index does nothing.
    list.SelectByIndex(7);
    EXPECT_EQ(list.Selected(), list.Workspace(2));
    list.SelectByIndex(-2);
    EXPECT_EQ(list.Selected(), list.Workspace(2));
    list.SelectByIndex(-1);
    EXPECT_EQ(list.Selected(), nullptr);
    TWorkspace *workspace = nullptr;
    EXPECT_FALSE(list.WorkspaceByIndex(3, workspace));
    EXPECT_TRUE(list.WorkspaceByIndex(1, workspace));
    EXPECT_EQ(workspace->FileName(), "B");

    // Any removal selects the first remaining workspace, also when another was selected.
    list.SelectByIndex(2);
    list.DeleteWorkspace(list.Workspace(1));
    EXPECT_EQ(FileNames(list), QStringList({ "A", "C" }));
    EXPECT_EQ(list.Selected(), list.Workspace(0));
    EXPECT_EQ(list.FindHashWorkspace("B"), nullptr);
    list.DeleteWorkspace(list.Workspace(0));
    EXPECT_EQ(list.Selected(), list.Workspace(0));
    EXPECT_EQ(list.Selected()->FileName(), "C");
    // Close removes through the global list.
    TWorkspaceList *saved = std::exchange(OpenWorkspaces, &list);
    EXPECT_TRUE(list.Selected()->Close());
    OpenWorkspaces = saved;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), nullptr);

    // Clear frees from the last and selects none.
    for (const char *name : { "X", "Y" })
        ASSERT_TRUE(list.InsertWorkspace(NewWorkspace(name)));
    list.SelectByIndex(1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(list.Hash().WorkspaceCount(), 0);
    EXPECT_EQ(list.FindHashWorkspace("X"), nullptr);
}

TEST(WorkspaceList, UpdateCountAndTheSelectedWorkspace)
{
    TWorkspaceList list(1024);
    EXPECT_FALSE(list.InUpdate());
    list.EndUpdate(); // never below 0
    list.BeginUpdate();
    EXPECT_TRUE(list.InUpdate());
    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_TRUE(list.InUpdate());
    list.EndUpdate();
    EXPECT_FALSE(list.InUpdate());

    // Nothing selected: the operations do nothing and CheckSelected says so.
    {
        TModalResponderGuard guard(ModalDone(0));
        EXPECT_FALSE(list.CheckSelected());
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().at(0).Text, "No workspace selected.");
        TWorkspace *workspace = nullptr;
        EXPECT_FALSE(list.LoadSelected(workspace));
        EXPECT_EQ(guard.Shown().size(), 1);
        list.AddUndo();
        list.AddModified();
        EXPECT_FALSE(list.LoadUndo());
        EXPECT_FALSE(list.LoadRedo());
    }

    // Undo, redo and modified marks reach only the selected workspace.
    TWorkspace *a = NewWorkspace("A");
    TWorkspace *b = NewWorkspace("B");
    ASSERT_TRUE(list.InsertWorkspace(a));
    ASSERT_TRUE(list.InsertWorkspace(b));
    list.SetSelected(b);
    list.AddUndo();
    list.AddModified();
    EXPECT_TRUE(b->Modified());
    EXPECT_FALSE(a->Modified());
    EXPECT_FALSE(b->UndoText(0).isEmpty());
    EXPECT_TRUE(a->UndoText(0).isEmpty());
    EXPECT_TRUE(list.LoadUndo());
    EXPECT_FALSE(b->RedoText().isEmpty());
    EXPECT_TRUE(a->RedoText().isEmpty());
    EXPECT_TRUE(list.LoadRedo());
    list.DeleteModified();
    EXPECT_FALSE(b->Modified());
    TWorkspace *selected = nullptr;
    EXPECT_TRUE(list.CheckSelected(selected));
    EXPECT_EQ(selected, b);
}
