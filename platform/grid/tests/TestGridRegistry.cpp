// Layouts through the registry layer, inside a registry sandbox.

#include "platform/grid/GridRegistry.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TreeList.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSandbox.h"

#include <gtest/gtest.h>

namespace {

// Both table view tests use this key; the tree list test has its own.
const QString Key = QStringLiteral("Software\\MorvexAddin\\Form\\PreviewItemsForm\\GridItemsView");

// Gives every view the same columns, numbered 0 to 2 in this order, so a layout saved from one
// view fits another.
void AddColumns(TGridTableView &iView)
{
    for (const char *name :
         { "GridItemsViewName", "GridItemsViewCaption1", "GridItemsViewAttributes" }) {
        TGridColumn column;
        column.Name = QString::fromLatin1(name);
        column.Caption = column.Name;
        iView.AddColumn(column);
    }
}

TEST(GridRegistry, LayoutRoundTripKeepsOtherValuesOfTheKey)
{
    TTestSandbox sandbox;
    ASSERT_TRUE(sandbox.IsValid());
    TRegKey key;
    ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, Key, true));
    // These two values stand beside the layout under the same key; saving must leave both
    // unchanged.
    ASSERT_TRUE(key.WriteString(QStringLiteral("FindPanel"), QStringLiteral("1")));
    ASSERT_TRUE(key.WriteBinary(QStringLiteral("HeaderState"), QByteArray("abc")));
    {
        // The inner scope destroys this view before the load, so the state checked on the second
        // view can come only from the registry.
        TGridTableView view;
        AddColumns(view);
        view.SetColumnVisible(2, false);
        view.horizontalHeader()->resizeSection(1, 140);
        view.SetSortOrder({ { 0, Qt::DescendingOrder } });
        QString error;
        ASSERT_TRUE(SaveGridTableViewLayout(&view, Key, &error)) << error.toStdString();
    }
    EXPECT_EQ(key.ReadString(QStringLiteral("FindPanel")), QStringLiteral("1"));
    EXPECT_EQ(key.ReadBinary(QStringLiteral("HeaderState")), QByteArray("abc"));
    EXPECT_EQ(key.DataType(QString::fromLatin1(GridLayoutValueName)), quint32(REG_BINARY));

    TGridTableView view;
    AddColumns(view);
    ASSERT_TRUE(LoadGridTableViewLayout(&view, Key));
    EXPECT_FALSE(view.IsColumnVisible(2));
    EXPECT_EQ(view.columnWidth(1), 140);
    // value(0) yields a default pair, thus ascending, when the list is empty, so a lost sort order
    // fails the check instead of reading out of range.
    EXPECT_EQ(view.SortOrder().value(0).second, Qt::DescendingOrder);
}

TEST(GridRegistry, MissingOrBrokenLayoutLeavesTheViewAsDesigned)
{
    TTestSandbox sandbox;
    TGridTableView view;
    AddColumns(view);
    // Taken before the three failing loads and compared at the end, to show that none of them
    // changed the view even partly.
    const QByteArray designed = view.SaveLayout();
    EXPECT_FALSE(LoadGridTableViewLayout(&view, Key));
    TRegKey key;
    ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, Key, true));
    // First failure after the missing value: the name exists but holds a string, not binary data.
    ASSERT_TRUE(key.WriteString(QString::fromLatin1(GridLayoutValueName), QStringLiteral("text")));
    EXPECT_FALSE(LoadGridTableViewLayout(&view, Key));
    // Now the type is right, but the two bytes are no layout.
    ASSERT_TRUE(key.WriteBinary(QString::fromLatin1(GridLayoutValueName), QByteArray("\xff\xfe")));
    EXPECT_FALSE(LoadGridTableViewLayout(&view, Key));
    EXPECT_EQ(view.SaveLayout(), designed);
}

TEST(GridRegistry, TreeListLayoutRoundTrip)
{
    TTestSandbox sandbox;
    const QString treeKey
        = QStringLiteral("Software\\MorvexAddin\\Form\\PreviewTreeItemsForm\\TreeItems");
    auto build = [](TTreeList &ioTree) {
        for (const char *name : { "TreeItemsType", "TreeItemsName" }) {
            TGridColumn column;
            column.Name = QString::fromLatin1(name);
            ioTree.AddColumn(column);
        }
    };
    {
        TTreeList tree;
        build(tree);
        tree.SetColumnVisible(0, false);
        // The test never opens treeKey itself, so saving must also manage when the key does not
        // exist yet.
        ASSERT_TRUE(SaveTreeListLayout(&tree, treeKey));
    }
    TTreeList tree;
    build(tree);
    ASSERT_TRUE(LoadTreeListLayout(&tree, treeKey));
    // Column 0 was hidden before saving, so of columns 0 and 1 only 1 remains.
    EXPECT_EQ(tree.VisibleColumns(), QList<int>({ 1 }));
}

} // namespace
