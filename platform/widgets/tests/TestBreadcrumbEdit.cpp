// The breadcrumb edit: its node tree, the selection and the row of buttons.

#include "platform/widgets/BreadcrumbEdit.h"
#include "tests/support/PrintQt.h"

#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Collects the captions in row order, so that a test compares the whole row at once.
QStringList ButtonTexts(const TBreadcrumbEdit &iEdit)
{
    QStringList texts;
    for (const QToolButton *button : iEdit.Buttons())
        texts.append(button->text());
    return texts;
}

// Root > A > B > C, each the first child of the one before.
TBreadcrumbNode *AddChain(TBreadcrumbEdit &iEdit, const QStringList &iNames)
{
    // An empty list of names returns the root itself.
    TBreadcrumbNode *node = iEdit.Root();
    for (const QString &name : iNames)
        node = node->AddChild(name);
    return node;
}

TEST(BreadcrumbEdit, TheRootHasANameAndADisplayNameOfItsOwn)
{
    TBreadcrumbEdit edit;
    EXPECT_EQ(edit.Root()->Name(), "Root");
    edit.Root()->SetDisplayName("Root Directory");
    EXPECT_EQ(edit.Root()->Name(), "Root");
    // Nothing was selected yet, so the root stands as the selection. Its button shows the display
    // name, while the path keeps the node's name.
    EXPECT_EQ(edit.Selected(), edit.Root());
    EXPECT_EQ(ButtonTexts(edit), QStringList({ "Root Directory" }));
    EXPECT_EQ(edit.SelectedPath(), "Root");
}

TEST(BreadcrumbEdit, SelectingAPathFindsNodesByNameWithoutRegardToCase)
{
    TBreadcrumbEdit edit;
    // The empty last name makes a node whose path ends in a backslash, so a trailing separator is
    // a real step down and not something to trim.
    TBreadcrumbNode *deepest = AddChain(edit, { "Workspace", "Budget", "" });
    struct TCase
    {
        const char *Path;
        bool Found;
        const char *Selected;
    };
    // The rows run in order on one edit, and a failed lookup keeps the selection of the row before
    // it. A match reads back in the spelling of the nodes, so "root\WORKSPACE" gives
    // "Root\Workspace".
    const TCase cases[] = {
        { "Root\\Workspace\\Budget", true, "Root\\Workspace\\Budget" },
        { "root\\WORKSPACE", true, "Root\\Workspace" },
        { "Root\\Workspace\\Budget\\", true, "Root\\Workspace\\Budget\\" }, // empty name
        { "Root\\Budget", false, "Root\\Workspace\\Budget\\" }, // unchanged
        { "Workspace\\Budget", false, "Root\\Workspace\\Budget\\" }, // not from the root
        { "Root", true, "Root" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Path);
        EXPECT_EQ(edit.SelectPath(row.Path), row.Found);
        EXPECT_EQ(edit.SelectedPath(), row.Selected);
    }
    // The table left the root selected. A node with an empty name still gets its button.
    edit.SetSelected(deepest);
    EXPECT_EQ(ButtonTexts(edit), QStringList({ "Root", "Workspace", "Budget", "" }));
}

TEST(BreadcrumbEdit, AButtonClickSelectsItsNodeAndTellsTheOwner)
{
    TBreadcrumbEdit edit;
    TBreadcrumbNode *deepest = AddChain(edit, { "A", "B", "C" });
    edit.SetSelected(deepest);
    QList<TBreadcrumbNode *> selected;
    QObject::connect(&edit, &TBreadcrumbEdit::NodeSelected, [&](TBreadcrumbNode *iNode) {
        selected.append(iNode);
    });
    // Goes from C up to B, and the call after the check goes back to C: two real changes that must
    // not signal.
    edit.SetSelected(edit.Root()->Item(0)->Item(0));
    EXPECT_TRUE(selected.isEmpty()); // selecting through the code says nothing
    edit.SetSelected(deepest);

    ASSERT_EQ(edit.Buttons().size(), 4);
    // Button 0 belongs to the root, so index 1 is A.
    edit.Buttons().at(1)->click();
    EXPECT_EQ(selected, QList<TBreadcrumbNode *>({ edit.Root()->Item(0) }));
    EXPECT_EQ(edit.SelectedPath(), "Root\\A");
    // The deeper nodes stay until the owner removes them; the buttons end at the selection.
    EXPECT_EQ(edit.Root()->Item(0)->Count(), 1);
    EXPECT_EQ(ButtonTexts(edit), QStringList({ "Root", "A" }));
}

TEST(BreadcrumbEdit, DeletingNodesMovesASelectionAmongThemUp)
{
    TBreadcrumbEdit edit;
    TBreadcrumbNode *deepest = AddChain(edit, { "A", "B", "C" });
    edit.SetSelected(deepest);
    TBreadcrumbNode *a = edit.Root()->Item(0);
    // The selected C lies two levels below A, so the selection has to climb past B to the nearest
    // node that survives.
    a->DeleteChildren();
    EXPECT_EQ(edit.Selected(), a);
    EXPECT_EQ(a->Count(), 0);
    // The node a is removed here too, so from now on only the root is used.
    edit.Root()->DeleteChildren();
    EXPECT_EQ(edit.Selected(), edit.Root());
    EXPECT_EQ(ButtonTexts(edit), QStringList({ "Root" }));
}

TEST(BreadcrumbEdit, ChangesInsideAnUpdateShowOnceAtItsEnd)
{
    TBreadcrumbEdit edit;
    edit.BeginUpdate();
    TBreadcrumbNode *node = AddChain(edit, { "A", "B" });
    edit.SetSelected(node);
    // The selection is already B, but the row still shows the state from before BeginUpdate.
    EXPECT_EQ(ButtonTexts(edit), QStringList({ "Root" }));
    edit.EndUpdate();
    EXPECT_EQ(ButtonTexts(edit), QStringList({ "Root", "A", "B" }));
}

TEST(BreadcrumbEdit, NodesShowTheirImageAndDisplayName)
{
    TBreadcrumbEdit edit;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Index 0 is an empty icon and index 1 the red one. The root is given no index and must show
    // no icon.
    edit.SetImages({ QIcon(), QIcon(red) });
    TBreadcrumbNode *node = edit.Root()->AddChild("Budget");
    node->SetDisplayName("Budget 2024");
    node->SetImageIndex(1);
    edit.SetSelected(node);
    ASSERT_EQ(edit.Buttons().size(), 2);
    EXPECT_TRUE(edit.Buttons().at(0)->icon().isNull());
    EXPECT_FALSE(edit.Buttons().at(1)->icon().isNull());
    EXPECT_EQ(edit.Buttons().at(1)->text(), "Budget 2024");
    // The path is built from the name "Budget", not from the display name "Budget 2024".
    EXPECT_EQ(node->Path(), "Root\\Budget");
    // A node of another edit is never selected; the root is.
    TBreadcrumbEdit other;
    // The selection stood at "Budget". A foreign node resets it to the root, whereas a failed
    // SelectPath keeps the old selection.
    edit.SetSelected(other.Root()->AddChild("X"));
    EXPECT_EQ(edit.Selected(), edit.Root());
}

} // namespace
