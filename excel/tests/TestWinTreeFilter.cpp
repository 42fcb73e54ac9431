// The tree filter dialog against the stand-in server: the requests of an opening, the tree it
// builds (order, parents, images, bold sums), All, clicks, levels, what OK writes, records out of
// order, failures, and the settings that come back at the next opening.

#include "excel/WinTreeFilter.h"

#include "core/forms/StyleModule.h"
#include "excel/tests/support/FilterDialogServer.h"
#include "platform/grid/TreeList.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using TScript = std::function<int(TWinTreeFilterForm *)>;

QString Name(const TWinTreeFilterForm *iForm, int iNode)
{
    return iForm->TreeItems->Value(iNode, iForm->TreeItemsName).toString();
}

// Every node in tree order: indentation by depth, the name, "x" when ticked.
QStringList Nodes(const TWinTreeFilterForm *iForm)
{
    // Two blanks for each level and " x" for a tick put order, depth and ticks into one list: "
    // Hardware x" is a ticked node one level below the top.
    QStringList nodes;
    const TTreeList *tree = iForm->TreeItems;
    for (int node : tree->AllNodes())
        nodes.append(QString(tree->NodeLevel(node) * 2, u' ') + Name(iForm, node)
                     + (tree->Value(node, iForm->TreeItemsSelected).toBool() ? " x" : ""));
    return nodes;
}

QStringList Ticked(const TWinTreeFilterForm *iForm)
{
    QStringList ticked;
    for (int node : iForm->TreeItems->AllNodes())
        if (iForm->TreeItems->Value(node, iForm->TreeItemsSelected).toBool())
            ticked.append(Name(iForm, node));
    return ticked;
}

// Gives the first match in tree order, or -1 when no node has the name; ClickNode then relies on
// its validity check to report it.
int NodeNamed(const TWinTreeFilterForm *iForm, const QString &iName)
{
    for (int node : iForm->TreeItems->AllNodes())
        if (Name(iForm, node) == iName)
            return node;
    return -1;
}

void ClickNode(TWinTreeFilterForm *iForm, const QString &iName)
{
    TTreeList *tree = iForm->TreeItems;
    const QModelIndex index = tree->Model()->IndexOfNode(NodeNamed(iForm, iName), 1);
    // ASSERT leaves this helper only, so the calling test goes on to its own checks. It also
    // requires that the function returns void.
    ASSERT_TRUE(index.isValid()) << qPrintable(iName);
    ClickInView(tree->View(), tree->View()->visualRect(index));
}

// One record of a tree reply, before ReplyNodes fills up the remaining fields. Level is the depth,
// normally counted from 1. Type is a word such as "Sum", "Item" or "Sum/Kpi", and together with
// Name it makes the key in the filter's lines, as in "Item:A".
struct TNodeRecord
{
    int Level;
    QString Type;
    QString Name;
};

class TreeFilterDialog : public TFilterDialogTest
{
protected:
    // A script may return while the dialog is still open; the opening then ends as
    // QDialog::Rejected.
    int OpenTree(TTreeFilter *iFilter, const TScript &iScript)
    {
        return Open<TWinTreeFilterForm>(iFilter, iScript);
    }

    // The next tree reply (of iCommand) holds these records; iAttributes false leaves that
    // field out.
    static void ReplyNodes(const QList<TNodeRecord> &iRecords,
                           bool iAttributes = true,
                           const QString &iCommand = "SHOW TREE ITEMS")
    {
        // The values below have to match this list in order and number: Level, Type, Name, ten
        // captions and, if wanted, Attributes. That makes 14 values for each record, or 13 without
        // the last.
        QList<TReplyWriter::TField> fields
            = { { "Level", "Integer" }, { "Type", "String" }, { "Name", "String" } };
        for (int n = 1; n <= 10; ++n)
            fields.append(TReplyWriter::TField { QString("Caption%1").arg(n), "String" });
        if (iAttributes)
            fields.append(TReplyWriter::TField { "Attributes", "String" });
        QList<QVariantList> records;
        for (const TNodeRecord &record : iRecords) {
            QVariantList values = { record.Level, record.Type, record.Name };
            // The first caption is made from the name, so a written line shows where its caption
            // came from: item A is written as "Item:A=A one". The other nine captions stay empty.
            values.append(record.Name + " one");
            for (int n = 2; n <= 10; ++n)
                values.append(QString());
            if (iAttributes)
                values.append(QString());
            records.append(values);
        }
        ReplyWith(iCommand, Reply(fields, records));
    }

    TTreeFilter *Products()
    {
        // On the demo data this filter starts with the line "Sum:Hardware=Hardware", which is why
        // a plain opening shows Hardware ticked.
        TTreeFilter *products = Filter<TTreeFilter>("Products");
        return products;
    }

    TStyleModuleForm FStyle;
};

} // namespace

TEST_F(TreeFilterDialog, APlainOpeningListsTheTreeInServerOrderExpanded)
{
    const int result = OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        EXPECT_EQ(iForm->windowTitle(), "Product/Groups");
        EXPECT_EQ(iForm->size(), QSize(401, 359));
        EXPECT_EQ(
            Nodes(iForm),
            QStringList({ "All", "  Hardware x", "    A", "    B1", "  Net", "    B2", "    C" }));
        TTreeList *tree = iForm->TreeItems;
        QStringList images, bold;
        for (int node : tree->AllNodes()) {
            // Nodes without children are exempt, because there is nothing in them to expand.
            EXPECT_TRUE(tree->IsExpanded(node) || tree->NodeChildren(node).isEmpty());
            images.append(QString::number(tree->ImageIndex(node)));
            const QModelIndex index = tree->Model()->IndexOfNode(node, iForm->TreeItemsName);
            if (tree->Model()->data(index, Qt::FontRole).value<QFont>().bold())
                bold.append(Name(iForm, node));
        }
        // The images stand in the order of the nodes above: All and Hardware have 178, the rest
        // 211. Net is of type "Sum/Kpi" and gets the same image as the items, although it has a
        // child.
        EXPECT_EQ(images, QStringList({ "178", "178", "211", "211", "211", "211", "211" }));
        // "Sum/Kpi" is no sum here.
        EXPECT_EQ(bold, QStringList({ "All", "Hardware" }));
        EXPECT_TRUE(iForm->HasLevels());
        EXPECT_TRUE(iForm->HasItems());
        EXPECT_TRUE(tree->IsFindPanelVisible());
        EXPECT_EQ(tree->Column(iForm->TreeItemsCaption[0]).Caption, "Product");
        EXPECT_EQ(tree->Column(iForm->TreeItemsCaption[1]).Caption, "Brand");
        EXPECT_FALSE(tree->IsColumnVisible(iForm->TreeItemsType));
        iForm->ButtonCancel->click();
        return 0;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // The whole log is compared, so any further request would fail the test. An opening costs one
    // request for the captions and one for the tree, in this order.
    EXPECT_EQ(Bodies(),
              QList<QByteArray>({ Request(CaptionRequest("Product")),
                                  Request({ "SHOW TREE ITEMS",
                                            "DIMENSION=[Product]",
                                            "TREE=[Groups]",
                                            "LEVEL=0",
                                            "SUMSONLY=False",
                                            "INVISIBLES=False" }) }));
}

TEST_F(TreeFilterDialog, TheTableVariantListsWhatTheSiblingsLeave)
{
    // The sibling's choice has to narrow the child's tree: X arrives in the request as
    // FILTER=[Region].[X], and of the product tree only Net with B2 is left.
    Filter<TItemsFilter>("SalesRegion")->Items() = { "X=Übrige" };
    TTreeFilter *child = Filter<TTreeFilter>("SalesProducts");
    OpenTree(child, [&](TWinTreeFilterForm *iForm) {
        EXPECT_EQ(Nodes(iForm), QStringList({ "All", "  Net", "    B2" }));
        return 0;
    });
    // The tree request comes second in an opening, after the one for the captions. value() gives
    // an empty list if it is absent, so the comparison fails instead of reading past the end.
    EXPECT_EQ(Requests().value(1),
              QStringList({ "SHOW TABLE TREE",
                            "TABLE=[Sales]",
                            "TREE=[Product].[Groups]",
                            "FILTER=[Region].[X]",
                            "LEVEL=0",
                            "SUMSONLY=False",
                            "INVISIBLES=False" }));

    // Subtable and subtree stand in their places.
    SalesFilter()->SetSubtable("Q1");
    child->SetSubtree("HardwareOnly");
    child->SetLevel(2);
    // Without clearing the log, entry 1 would still be the tree request of the first opening.
    ASSERT_TRUE(FServer->ClearLog());
    OpenTree(child, [&](TWinTreeFilterForm *) { return 0; });
    EXPECT_EQ(Requests().value(1),
              QStringList({ "SHOW TABLE TREE",
                            "TABLE=[Sales]",
                            "SUBTABLE=[Q1]",
                            "TREE=[Product].[Groups]",
                            "SUBTREE=[HardwareOnly]",
                            "FILTER=[Region].[X]",
                            "LEVEL=2",
                            "SUMSONLY=False",
                            "INVISIBLES=False" }));
}

TEST_F(TreeFilterDialog, AllTicksByTheShapeOfTheTree)
{
    const struct
    {
        const char *Name;
        QList<TNodeRecord> Reply; // empty: the demo's Groups
        bool SumsOnly;
        bool MultiSelect;
        bool AllOffered;
        QStringList Ticked;
    } cases[] = {
        { "a flat list: every node",
          { { 1, "Sum", "S" }, { 1, "Item", "I" }, { 1, "Sum/Kpi", "K" } },
          false,
          true,
          true,
          { "S", "I", "K" } },
        { "levels and items: exactly the item nodes",
          {},
          false,
          true,
          true,
          { "A", "B1", "B2", "C" } },
        // Geo's sums are all "Sum" (Groups' "Net" is "Sum/Kpi", which counts as an item).
        { "levels and sums only: no All", {}, true, true, false, {} },
        { "single selection: no All", {}, false, false, false, { "Hardware" } },
    };
    // The rows show what decides about All. Without levels it ticks each node, sums included; with
    // levels and items it ticks the items alone. With nothing but sums, or in single selection, it
    // is not offered, while None stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTreeFilter *filter = Products();
        filter->SetSumsOnly(c.SumsOnly);
        if (c.SumsOnly) {
            filter->SetDimension("Region");
            filter->SetTree("Geo");
        }
        filter->SetMultiSelect(c.MultiSelect);
        if (!c.Reply.isEmpty())
            ReplyNodes(c.Reply);
        OpenTree(filter, [&](TWinTreeFilterForm *iForm) {
            EXPECT_EQ(iForm->BarItems->actions().contains(iForm->MenuItemsAll), c.AllOffered);
            EXPECT_EQ(iForm->PopupItems->actions().contains(iForm->PopupItemsAll), c.AllOffered);
            EXPECT_TRUE(iForm->BarItems->actions().contains(iForm->MenuItemsNone));
            // Sums only: no node images.
            const QModelIndex first
                = iForm->TreeItems->Model()->IndexOfNode(iForm->TreeItems->AllNodes().value(0), 1);
            EXPECT_EQ(iForm->TreeItems->Model()->data(first, Qt::DecorationRole).isValid(),
                      !c.SumsOnly);
            // Where All is not offered nothing is pressed, and the ticks are those from loading:
            // Hardware in the single selection row, and none in the Geo row, whose tree does not
            // have that node.
            if (c.AllOffered)
                iForm->MenuItemsAll->trigger();
            EXPECT_EQ(Ticked(iForm), c.Ticked);
            return 0;
        });
        // The rows work on the same filter, so each one undoes its settings; the next expects the
        // Groups tree with Hardware as the one chosen line.
        filter->SetSumsOnly(false);
        filter->SetMultiSelect(true);
        filter->SetDimension("Product");
        filter->SetTree("Groups");
        filter->Items() = { "Sum:Hardware=Hardware" };
    }
}

TEST_F(TreeFilterDialog, AClickTogglesOneNodeAndInSingleSelectionMovesTheTick)
{
    for (const bool multi : { true, false }) {
        SCOPED_TRACE(multi ? "multi" : "single");
        TTreeFilter *filter = Products();
        filter->SetMultiSelect(multi);
        OpenTree(filter, [&](TWinTreeFilterForm *iForm) {
            ClickNode(iForm, "B2");
            EXPECT_EQ(Ticked(iForm),
                      multi ? QStringList({ "Hardware", "B2" }) : QStringList({ "B2" }));
            // The second click takes the tick away again. In single selection this leaves nothing
            // ticked; the tick does not go back to Hardware.
            ClickNode(iForm, "B2");
            EXPECT_EQ(Ticked(iForm), multi ? QStringList({ "Hardware" }) : QStringList());
            return 0;
        });
        filter->SetMultiSelect(true);
        filter->Items() = { "Sum:Hardware=Hardware" };
    }
}

TEST_F(TreeFilterDialog, OkWritesEachTickedSubtreeOnce)
{
    TTreeFilter *filter = Products();
    // A sum and one of its items: only the sum.
    filter->Items() = { "Sum:Hardware=Hardware", "Item:A=Alpha" };
    int result = OpenTree(filter, [&](TWinTreeFilterForm *iForm) {
        // Loading ticks both lines as they stand. The item is dropped only at OK, because the
        // ticked sum above it already covers it.
        EXPECT_EQ(Ticked(iForm), QStringList({ "Hardware", "A" }));
        iForm->ButtonOk->click();
        return 0;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(filter->Items(), QStringList({ "Sum:Hardware=Hardware" }));
    EXPECT_EQ(FProbe->Notices, QStringList({ "nkFilterChange Products WinTreeFilter_ButtonOk" }));

    // One item under two sums, ticked under both by its key: written once, and the nodes after
    // it follow.
    filter->Items() = { "item:a=old", "Item:B=old" };
    ReplyNodes({ { 1, "Sum", "S1" },
                 { 2, "Item", "A" },
                 { 1, "Sum", "S2" },
                 { 2, "Item", "A" },
                 { 2, "Item", "B" } });
    OpenTree(filter, [&](TWinTreeFilterForm *iForm) {
        // Lines are matched by type and name without regard to case, so "item:a" finds Item A, and
        // the old captions play no part. The one line ticks both nodes named A.
        EXPECT_EQ(Ticked(iForm), QStringList({ "A", "A", "B" }));
        iForm->ButtonOk->click();
        return 0;
    });
    // The lines are built from the server's records, so "item:a=old" becomes "Item:A=A one". The
    // second A is skipped as already written, and the walk still goes on to B.
    EXPECT_EQ(filter->Items(), QStringList({ "Item:A=A one", "Item:B=B one" }));

    // Nothing ticked on a filter that must not be empty.
    filter->SetNotEmpty(true);
    filter->Items() = { "Item:A=Alpha" };
    // The OKs above left their notices. Without clearing them, the check at the end that none was
    // sent would fail.
    FProbe->Notices.clear();
    result = OpenTree(filter, [&](TWinTreeFilterForm *iForm) {
        // Collapsing first makes sure that None also takes the ticks from nodes that are not on
        // view.
        iForm->MenuItemsCollapse->trigger();
        iForm->MenuItemsNone->trigger();
        iForm->ButtonOk->click();
        EXPECT_TRUE(iForm->isVisible());
        return 0;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(FMessages, QStringList({ "Filter is empty." }));
    EXPECT_EQ(filter->Items(), QStringList({ "Item:A=Alpha" }));
    EXPECT_TRUE(FProbe->Notices.isEmpty());
}

// The empty check counts the ticks of collapsed nodes too.
TEST_F(TreeFilterDialog, OkAfterCollapseStillWritesTheCollapsedTicks)
{
    TTreeFilter *filter = Products();
    filter->SetNotEmpty(true);
    filter->Items() = { "Item:A=Alpha" };
    OpenTree(filter, [&](TWinTreeFilterForm *iForm) {
        // A lies two levels below All and is out of sight after this. A count of the shown nodes
        // would find no tick and refuse the OK.
        iForm->MenuItemsCollapse->trigger();
        iForm->ButtonOk->click();
        return 0;
    });
    EXPECT_EQ(filter->Items(), QStringList({ "Item:A=Alpha" }));
}

TEST_F(TreeFilterDialog, TheLevelEntriesShowThatManyLevels)
{
    OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        EXPECT_EQ(iForm->MenuItemsLevelList.size(), 10);
        EXPECT_EQ(iForm->MenuItemsLevelList.value(9)->text(), "Level 10");
        const auto expanded = [&] {
            QStringList names;
            for (int node : iForm->TreeItems->AllNodes())
                if (iForm->TreeItems->IsExpanded(node)
                    && !iForm->TreeItems->NodeChildren(node).isEmpty())
                    names.append(Name(iForm, node));
            return names;
        };
        // The entry for level n shows n levels and so opens n - 1 of them: Level 1 leaves All
        // closed, Level 2 opens All and shows Hardware and Net closed. The demo tree has three
        // levels, so Expand opens those two as well.
        iForm->MenuItemsLevelList.at(0)->trigger();
        EXPECT_EQ(expanded(), QStringList());
        iForm->MenuItemsLevelList.at(1)->trigger();
        EXPECT_EQ(expanded(), QStringList({ "All" }));
        iForm->MenuItemsExpand->trigger();
        EXPECT_EQ(expanded(), QStringList({ "All", "Hardware", "Net" }));
        return 0;
    });
}

TEST_F(TreeFilterDialog, TheFirstTickedNodeShowsThreeRowsBelowTheTop)
{
    QList<TNodeRecord> records;
    // Gives N00 to N79, enough rows for the view to scroll. In a short list the ticked node could
    // not be brought up to its place near the top.
    for (int n = 0; n < 80; ++n)
        records.append({ 1, "Item", QString("N%1").arg(n, 2, 10, QChar('0')) });
    ReplyNodes(records);
    TTreeFilter *filter = Products();
    filter->Items() = { "Item:N40=x", "Item:N60=y" };
    OpenTree(filter, [&](TWinTreeFilterForm *iForm) {
        // N40 is the first ticked node, and 40 - 3 = 37. N60 is ticked too, to show that the first
        // one counts and not the last.
        EXPECT_EQ(Name(iForm, iForm->TreeItems->TopVisibleNode()), "N37");
        return 0;
    });
}

TEST_F(TreeFilterDialog, RecordsOutOfOrderAreAttachedNotLost)
{
    // Level 3 first (no level above yet), a level 3 with no level 2 before it, its child, and a
    // level 0.
    ReplyNodes({ { 3, "Item", "Early" },
                 { 1, "Sum", "Top" },
                 { 3, "Item", "Skip" },
                 { 4, "Item", "Under" },
                 { 0, "Item", "Zero" },
                 { 2, "Item", "Second" } });
    OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        // The depth comes from the parent found, not from the record's Level. Early finds none and
        // stands at the top; Skip, of level 3, hangs directly under Top, and Under beneath Skip.
        // Zero stands at the top and from then on counts as the latest node of level 1, so Second
        // becomes its child and not Top's.
        EXPECT_EQ(Nodes(iForm),
                  QStringList({ "Early",
                                "Top",
                                "  Skip",
                                "    Under",
                                "Zero",
                                // The most recent node of level 1 anywhere in the load.
                                "  Second" }));
        return 0;
    });
}

TEST_F(TreeFilterDialog, FailuresLeaveTheTreeEmpty)
{
    ASSERT_TRUE(FServer->AddRule({ { "Command", "SHOW TREE ITEMS" }, { "Refuse", true } }));
    OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        EXPECT_TRUE(iForm->TreeItems->AllNodes().isEmpty());
        return 0;
    });
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages.first().contains("Injected failure")) << qPrintable(FMessages.first());

    ASSERT_TRUE(FServer->ClearRules());
    // The record itself is complete in level, type and name, but the reply lacks the Attributes
    // field, and then none of its nodes are shown.
    ReplyNodes({ { 1, "Item", "A" } }, false);
    OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        EXPECT_TRUE(iForm->TreeItems->AllNodes().isEmpty());
        return 0;
    });
    // The refused request gave one message; a reply that lacks a field gives none.
    EXPECT_TRUE(FMessages.isEmpty());
}

TEST_F(TreeFilterDialog, PlacementAndLayoutComeBackAtTheNextOpening)
{
    OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        iForm->resize(480, 420);
        iForm->TreeItems->SetColumnVisible(iForm->TreeItemsCaption[1], true);
        iForm->TreeItems->Header()->resizeSection(iForm->TreeItemsName, 240);
        // Size, column choice and column width have to be kept even though the dialog ends with
        // Cancel.
        iForm->ButtonCancel->click();
        return 0;
    });
    OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        EXPECT_EQ(iForm->size(), QSize(480, 420));
        EXPECT_TRUE(iForm->TreeItems->IsColumnVisible(iForm->TreeItemsCaption[1]));
        EXPECT_EQ(iForm->TreeItems->Header()->sectionSize(iForm->TreeItemsName), 240);
        return 0;
    });
}

TEST_F(TreeFilterDialog, EveryTextIsGermanInGerman)
{
    FStyle.LoadLanguage("German");
    OpenTree(Products(), [&](TWinTreeFilterForm *iForm) {
        EXPECT_EQ(iForm->BarItems->windowTitle(), "Elemente");
        EXPECT_EQ(iForm->MenuItemsAll->text(), "Alle");
        EXPECT_EQ(iForm->MenuItemsNone->text(), "Keine");
        EXPECT_EQ(iForm->MenuItemsExpand->text(), "Erweitern");
        EXPECT_EQ(iForm->PopupItemsCollapse->text(), "Reduzieren");
        EXPECT_EQ(iForm->MenuItemsLevel->title(), "Ebene");
        // The number follows the translated word, and the entries count from 1, so index 1 is
        // level 2.
        EXPECT_EQ(iForm->MenuItemsLevelList.at(1)->text(), "Ebene 2");
        EXPECT_EQ(iForm->ButtonCancel->text(), "Abbrechen");
        const TTreeList *tree = iForm->TreeItems;
        EXPECT_EQ(tree->Column(iForm->TreeItemsType).Caption, "Typ");
        EXPECT_EQ(tree->Column(iForm->TreeItemsSelected).Caption, "Ausgewählt");
        EXPECT_EQ(tree->Column(iForm->TreeItemsAttributes).Caption, "Attribute");
        return 0;
    });
    FStyle.LoadLanguage(QString());
}
