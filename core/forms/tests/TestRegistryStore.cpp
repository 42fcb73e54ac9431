/*
 * Checks how form state goes into the registry and comes back: single values, the active tab,
 * window placement, grid and tree layouts. The tests write through a TFormRegistry on one section
 * and read back through a second TFormRegistry or a raw TRegKey on the same key, so the stored
 * form of a value is checked as well as the round trip. Tab controls, grids and trees use their
 * object name as the subkey, so the widget that saves and the one that loads must share a name; a
 * form uses the subkey Form. The table-driven tests erase their subkey before each row, because
 * the rows share one key.
 */
#include "core/forms/UtilFormRegistry.h"
#include "platform/grid/GridRegistry.h"
#include "platform/grid/GridView.h"
#include "tests/support/TestSandbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Relative to AddinRegistryRoot. The backslash makes this two key levels, and the subkeys the
// tests use come one level further down: the subkey Grid is found at Form\WinTestForm\Grid.
const QString Section = QStringLiteral("Form\\WinTestForm");

// The available geometry leaves out space the desktop reserves, such as a task bar, so it can be
// smaller than the screen. A QApplication with at least one screen has to exist, since
// primaryScreen() returns null without one.
QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Reads the section without going through TFormRegistry, so a test sees the value types and names
// really stored. With the default empty subkey it is used to look at the section key itself. The
// result of Open is not checked here; a section that could not be opened shows up as a failed
// expectation in the caller.
TRegKey SectionKey(const QString &iSubKey = QString())
{
    TRegKey key;
    key.Open(TRegRoot::CurrentUser, AddinRegistryRoot + u'\\' + Section, false);
    return key.SubKey(iSubKey);
}

// GoogleTest builds a new fixture object for each test, so each test also gets its own sandbox
// object, which lives until the test is over.
class RegistryStoreTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to the registry
    // when the sandbox could not be set up.
    void SetUp() override { ASSERT_TRUE(FSandbox.IsValid()); }

    TTestSandbox FSandbox;
};

TEST_F(RegistryStoreTest, SectionsNestBelowTheAddinRoot)
{
    {
        // The inner block ends the life of this object before the raw key reads the value, so the
        // test does not depend on the writer still being open.
        TFormRegistry registry(Section);
        EXPECT_EQ(registry.FileName(), QStringLiteral("Software\\MorvexAddin\\Form\\WinTestForm"));
        ASSERT_TRUE(registry.WriteString(
            QStringLiteral("Download"), QStringLiteral("TempDirectory"), QStringLiteral("/tmp/x")));
    }
    TRegKey key;
    ASSERT_TRUE(
        key.Open(TRegRoot::CurrentUser, QStringLiteral("Software\\MorvexAddin\\Form"), false));
    // KeyNames lists direct children only: WinTestForm shows up below Form, while Download, one
    // level deeper, does not.
    EXPECT_EQ(key.KeyNames(), QStringList { QStringLiteral("WinTestForm") });
    EXPECT_EQ(key.SubKey(QStringLiteral("WinTestForm\\Download"))
                  .ReadString(QStringLiteral("TempDirectory")),
              QStringLiteral("/tmp/x"));
    // Opening creates the key even when nothing is written.
    TFormRegistry other(QStringLiteral("Settings"));
    // The object called other has written nothing, so Settings can be opened here only if its
    // constructor made the key.
    EXPECT_TRUE(
        key.Open(TRegRoot::CurrentUser, QStringLiteral("Software\\MorvexAddin\\Settings"), false));
}

// Stored value, default, list length and the index that comes out.
TEST_F(RegistryStoreTest, ReadItemIndexFallsBackToZeroNotToTheDefault)
{
    // A row without a Stored value stands for a value that is absent from the registry, which is
    // not the same as a stored 0.
    struct TCase
    {
        const char *Name;
        std::optional<int> Stored;
        int Default;
        int Count;
        int Expected;
    };
    // The default counts only while nothing is stored, and it has to pass the range check as well.
    // A stored 5 with 3 entries gives 0 and not the default 2; an absent value with default 9 and
    // 3 entries gives 0 too. An empty list has no valid index, yet the result is still 0, so
    // callers cannot take the result as proof that an entry exists.
    const TCase cases[] = {
        { "absent gives the default", std::nullopt, 2, 7, 2 },
        { "stored in range", 6, 2, 7, 6 },
        { "stored beyond the list", 5, 2, 3, 0 },
        { "stored negative", -1, 2, 3, 0 },
        { "absent with a default beyond the list", std::nullopt, 9, 3, 0 },
        { "empty list", 0, 2, 0, 0 },
        { "empty list, absent value", std::nullopt, 2, 0, 0 },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TFormRegistry registry(Section);
        // Without this, the 6 written by the second row would still be there for a later row that
        // expects no stored value.
        registry.EraseSection(QStringLiteral("Menu"));
        if (row.Stored)
            registry.WriteInteger(
                QStringLiteral("Menu"), QStringLiteral("MaxRecords"), *row.Stored);
        // Only the length of the list matters to the result; the entries are filler.
        QStringList list;
        for (int i = 0; i < row.Count; ++i)
            list += QString::number(i);
        EXPECT_EQ(registry.ReadItemIndex(
                      QStringLiteral("Menu"), QStringLiteral("MaxRecords"), row.Default, list),
                  row.Expected);
    }
}

// An integer write keeps the type a value already has. Width starts as the string "12", reads as
// the number 12, and after WriteInteger(13) is still REG_SZ with the text "13". A value with no
// earlier type becomes REG_DWORD, as the form placement test shows for its own Width.
TEST_F(RegistryStoreTest, IntegerTypesFollowTheStoredValue)
{
    TFormRegistry registry(Section);
    ASSERT_TRUE(registry.WriteString(
        QStringLiteral("Grid"), QStringLiteral("Width"), QStringLiteral("12")));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Grid"), QStringLiteral("Width"), 0), 12);
    ASSERT_TRUE(registry.WriteInteger(QStringLiteral("Grid"), QStringLiteral("Width"), 13));
    EXPECT_EQ(SectionKey(QStringLiteral("Grid")).DataType(QStringLiteral("Width")),
              quint32(REG_SZ));
    EXPECT_EQ(SectionKey(QStringLiteral("Grid")).ReadString(QStringLiteral("Width")),
              QStringLiteral("13"));
}

// Page count 3; which tabs are hidden; stored "Index"; the page that becomes active.
TEST_F(RegistryStoreTest, LoadPageControlPicksAVisiblePageInRange)
{
    struct TCase
    {
        const char *Name;
        std::optional<int> Stored;
        QList<int> Hidden;
        int Expected;
    };
    // Two steps decide the page. An index outside 0 to 2 becomes 0, then a hidden page gives way
    // to the first visible one. Stored 9 with page 0 hidden goes 9, 0, 1; stored 1 with pages 0
    // and 1 hidden goes to 2. When all three are hidden there is nothing to move to, and the
    // stored 1 stays.
    const TCase cases[] = {
        { "stored page", 2, {}, 2 },
        { "never stored", std::nullopt, {}, 0 },
        { "index 7 of 3 pages", 7, {}, 0 },
        { "negative index", -4, {}, 0 },
        { "hidden page goes to the first visible", 1, { 0, 1 }, 2 },
        { "out of range onto a hidden first page", 9, { 0 }, 1 },
        { "no visible page keeps the index", 1, { 0, 1, 2 }, 1 },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        QTabWidget pages;
        // LoadPageControl looks for Index under the object name, so this must match the subkey
        // written further down.
        pages.setObjectName(QStringLiteral("PageControlMain"));
        for (int i = 0; i < 3; ++i)
            pages.addTab(new QWidget, QString::number(i));
        // Pages are hidden before loading, because the choice of page depends on visibility at the
        // moment LoadPageControl runs. Hiding the current tab can also move the current index,
        // which the load then has to overrule.
        for (int page : row.Hidden)
            pages.setTabVisible(page, false);
        TFormRegistry registry(Section);
        registry.EraseSection(QStringLiteral("PageControlMain"));
        if (row.Stored)
            registry.WriteInteger(
                QStringLiteral("PageControlMain"), QStringLiteral("Index"), *row.Stored);
        registry.LoadPageControl(&pages);
        EXPECT_EQ(pages.currentIndex(), row.Expected);
    }
}

TEST_F(RegistryStoreTest, ActivePageComesBack)
{
    QTabWidget pages;
    pages.setObjectName(QStringLiteral("PageControlMain"));
    for (int i = 0; i < 3; ++i)
        pages.addTab(new QWidget, QString::number(i));
    pages.setCurrentIndex(2);
    TFormRegistry(Section).SavePageControl(&pages);
    EXPECT_EQ(SectionKey(QStringLiteral("PageControlMain")).ReadDword(QStringLiteral("Index")), 2u);
    // Moves away from the saved page first; otherwise the last check would pass even if loading
    // did nothing.
    pages.setCurrentIndex(0);
    TFormRegistry(Section).LoadPageControl(&pages);
    EXPECT_EQ(pages.currentIndex(), 2);
}

// Adds a form factory and a way to put a placement into the registry by hand, so that loading can
// be tested with bounds no real form ever saved.
class FormPlacementTest : public RegistryStoreTest
{
protected:
    // The caller owns the form, which is returned hidden. Tests that need a real window frame call
    // show() themselves.
    std::unique_ptr<QWidget> NewForm(const QRect &iGeometry)
    {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("WinTestForm"));
        form->setGeometry(iGeometry);
        return form;
    }
    // Writes the same five values that LoadForm reads, bypassing SaveForm. The four bounds go in
    // as integers and the flag through WriteBool, which the tests see in the registry as the text
    // "0" or "1".
    void Store(int iLeft, int iTop, int iWidth, int iHeight, bool iMaximized)
    {
        TFormRegistry registry(Section);
        registry.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), iLeft);
        registry.WriteInteger(QStringLiteral("Form"), QStringLiteral("Top"), iTop);
        registry.WriteInteger(QStringLiteral("Form"), QStringLiteral("Width"), iWidth);
        registry.WriteInteger(QStringLiteral("Form"), QStringLiteral("Height"), iHeight);
        registry.WriteBool(QStringLiteral("Form"), QStringLiteral("Maximized"), iMaximized);
    }
};

TEST_F(FormPlacementTest, PlacementComesBack)
{
    auto form = NewForm(QRect(100, 120, 300, 200));
    form->show();
    // Moving after show() makes the saved position differ from the one the form was built with, so
    // a save that used the designed geometry would be noticed.
    form->move(110, 130);
    // Both are kept because they measure different things: geometry() is the client area, pos() is
    // the corner of the window frame. Restoring one as if it were the other would shift the form
    // by the frame's width at each load.
    const QRect before = form->geometry();
    const QPoint position = form->pos();
    TFormRegistry(Section).SaveForm(form.get());
    EXPECT_EQ(SectionKey(QStringLiteral("Form")).ReadString(QStringLiteral("Maximized")),
              QStringLiteral("0"));
    EXPECT_EQ(SectionKey(QStringLiteral("Form")).DataType(QStringLiteral("Width")),
              quint32(REG_DWORD));

    // Starts from another place and size, so that equal bounds afterwards can only come from the
    // registry.
    auto again = NewForm(QRect(10, 10, 100, 100));
    again->show();
    TFormRegistry(Section).LoadForm(again.get());
    EXPECT_EQ(again->pos(), position);
    EXPECT_EQ(again->geometry(), before);
    EXPECT_FALSE(again->isMaximized());
}

TEST_F(FormPlacementTest, AMaximizedFormIgnoresTheStoredBounds)
{
    // The stored bounds differ from the designed ones in position and size, so applying them by
    // mistake could not go unnoticed.
    Store(40, 50, 200, 100, true);
    auto form = NewForm(QRect(100, 120, 300, 200));
    TFormRegistry(Section).LoadForm(form.get());
    EXPECT_TRUE(form->isMaximized());
    // The designed bounds have to survive because they are what the form returns to when the user
    // leaves the maximized state.
    EXPECT_EQ(form->geometry(), QRect(100, 120, 300, 200));

    // Saved while maximized, and then loaded again: maximized.
    form->show();
    TFormRegistry(Section).SaveForm(form.get());
    EXPECT_EQ(SectionKey(QStringLiteral("Form")).ReadString(QStringLiteral("Maximized")),
              QStringLiteral("1"));
    auto again = NewForm(QRect(100, 120, 300, 200));
    TFormRegistry(Section).LoadForm(again.get());
    EXPECT_TRUE(again->isMaximized());

    // A stored "0" makes a maximized form normal and applies the bounds.
    Store(40, 50, 200, 100, false);
    // Uses the form that is maximized from the step before, so loading has to clear that state and
    // not merely leave it unset.
    TFormRegistry(Section).LoadForm(again.get());
    EXPECT_FALSE(again->isMaximized());
    EXPECT_EQ(again->size(), QSize(200, 100));
}

// Where a shown form ends up against the work area of the (offscreen) screen.
TEST_F(FormPlacementTest, FormsArePulledIntoTheWorkArea)
{
    const QRect work = WorkArea();
    // 200 wider and 100 higher than the work area, so that neither dimension can fit whatever the
    // size of the test screen.
    const QRect big(0, 0, work.width() + 200, work.height() + 100);
    struct TCase
    {
        const char *Name;
        std::optional<QRect> Stored; // Left, Top, Width, Height
        QRect Designed;
        bool FixedSize;
        // Gets the form and its frame separately, since the limits apply to the frame while the
        // size checks apply to the client area.
        std::function<void(const QWidget &iForm, const QRect &iFrame)> Check;
    };
    // Several lambdas hold references to work and big, which is fine because the table is used
    // only inside this test. Shifting comes before cutting: a form that fits keeps its size and is
    // moved. For the designed x of work.right() - 50 and a width of 200, the right edge lies 149
    // pixels outside, so a form without a frame moves left by 149.
    const TCase cases[] = {
        { "never stored and fitting: designed placement",
          std::nullopt,
          QRect(50, 60, 200, 100),
          false,
          [](const QWidget &iForm, const QRect &) {
              EXPECT_EQ(iForm.pos(), QPoint(50, 60));
              EXPECT_EQ(iForm.size(), QSize(200, 100));
          } },
        { "never stored, beyond the right edge",
          std::nullopt,
          QRect(work.right() - 50, 60, 200, 100),
          false,
          [&work](const QWidget &iForm, const QRect &iFrame) {
              EXPECT_EQ(iFrame.right(), work.right());
              EXPECT_EQ(iForm.pos().y(), 60);
              EXPECT_EQ(iForm.size(), QSize(200, 100));
          } },
        { "stored off every screen",
          QRect(5000, 6000, 200, 100),
          QRect(50, 60, 200, 100),
          false,
          [&work](const QWidget &iForm, const QRect &iFrame) {
              EXPECT_EQ(iFrame.bottomRight(), work.bottomRight());
              EXPECT_EQ(iForm.size(), QSize(200, 100));
          } },
        { "stored left of and above the screen",
          QRect(-900, -700, 200, 100),
          QRect(50, 60, 200, 100),
          false,
          [&work](const QWidget &, const QRect &iFrame) {
              EXPECT_EQ(iFrame.topLeft(), work.topLeft());
          } },
        { "stored larger than the work area: cut to it",
          big,
          QRect(50, 60, 200, 100),
          false,
          [&work](const QWidget &, const QRect &iFrame) { EXPECT_EQ(iFrame, work); } },
        { "fixed size larger than the work area: not cut, left and top on screen",
          std::nullopt,
          big.translated(30, 30),
          true,
          [&work, &big](const QWidget &iForm, const QRect &iFrame) {
              EXPECT_EQ(iForm.size(), big.size());
              EXPECT_EQ(iFrame.topLeft(), work.topLeft());
          } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TFormRegistry(Section).EraseSection(QStringLiteral("Form"));
        // Maximized is stored as false, because a maximized form would skip the bounds these rows
        // are about.
        if (row.Stored)
            Store(row.Stored->left(),
                  row.Stored->top(),
                  row.Stored->width(),
                  row.Stored->height(),
                  false);
        auto form = NewForm(row.Designed);
        // Fixing the size sets minimum and maximum to the same value, which is how this row
        // differs from the one that gets cut.
        if (row.FixedSize)
            form->setFixedSize(row.Designed.size());
        form->show();
        // setGeometry placed the client area; move() places the frame. After this, pos() equals
        // the designed corner, which the rows that expect an unchanged position compare with.
        form->move(row.Designed.topLeft());
        TFormRegistry(Section).LoadForm(form.get());
        row.Check(*form, form->frameGeometry());
    }
}

class ViewLayoutTest : public RegistryStoreTest
{
protected:
    // Each of the three rows holds one number in all its columns: row * 7 % 3 gives 0, 1 and 2.
    // The rows therefore start in ascending order, and a descending sort on any column must bring
    // "2" to the top. A view does not own its model, so the tests declare the model before the
    // view to have it outlive the view.
    static std::unique_ptr<QStandardItemModel> TableModel(int iColumns)
    {
        auto model = std::make_unique<QStandardItemModel>(3, iColumns);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < iColumns; ++column)
                model->setItem(
                    row, column, new QStandardItem(QStringLiteral("%1").arg((row * 7) % 3)));
        return model;
    }
};

TEST_F(ViewLayoutTest, GridHeaderLayoutComesBackBesideOtherValues)
{
    auto model = TableModel(3);
    QTableView view;
    view.setObjectName(QStringLiteral("GridFieldsView"));
    view.setModel(model.get());
    view.setSortingEnabled(true);
    QHeaderView *header = view.horizontalHeader();
    header->resizeSection(2, 177);
    // Sizes and hiding go by logical column, moving by visual place. Moving place 0 to place 2
    // leaves the visual order 1, 2, 0, which is why visualIndex(0) must be 2 after loading.
    header->moveSection(0, 2);
    header->hideSection(1);
    view.sortByColumn(2, Qt::DescendingOrder);
    // The grid kit keeps its own values under the same subkey.
    TFormRegistry opened(Section);
    TRegKey gridKey = SectionKey(QStringLiteral("GridFieldsView"));
    // Saving must add the Header value beside this one and not clear the subkey first; otherwise
    // the other values kept here would be lost with each save.
    ASSERT_TRUE(gridKey.WriteString(QStringLiteral("Grouping"), QStringLiteral("kit value")));
    TFormRegistry(Section).SaveGridTableView(&view);
    EXPECT_EQ(gridKey.ReadString(QStringLiteral("Grouping")), QStringLiteral("kit value"));
    EXPECT_EQ(gridKey.DataType(QStringLiteral("Header")), quint32(REG_BINARY));

    auto fresh = TableModel(3);
    QTableView again;
    again.setObjectName(QStringLiteral("GridFieldsView"));
    again.setModel(fresh.get());
    again.setSortingEnabled(true);
    TFormRegistry(Section).LoadGridTableView(&again);
    QHeaderView *restored = again.horizontalHeader();
    EXPECT_EQ(restored->sectionSize(2), 177);
    EXPECT_EQ(restored->visualIndex(0), 2);
    EXPECT_TRUE(restored->isSectionHidden(1));
    EXPECT_EQ(restored->sortIndicatorSection(), 2);
    EXPECT_EQ(restored->sortIndicatorOrder(), Qt::DescendingOrder);
    // The rows are sorted too, not only the indicator.
    EXPECT_EQ(fresh->item(0, 2)->text(), QStringLiteral("2"));
}

// A layout stored for another set of columns never gives the view columns its model lacks.
TEST_F(ViewLayoutTest, AStoredLayoutForOtherColumnsIsHandledSafely)
{
    // The views in this test share one object name and so one stored Header value. Each save
    // replaces the one before, which makes the order of the steps part of the test.
    auto wide = TableModel(4);
    QTableView stored;
    stored.setObjectName(QStringLiteral("GridFieldsView"));
    stored.setModel(wide.get());
    stored.horizontalHeader()->resizeSection(0, 150);
    TFormRegistry(Section).SaveGridTableView(&stored);

    auto narrow = TableModel(3);
    QTableView fewer;
    fewer.setObjectName(QStringLiteral("GridFieldsView"));
    fewer.setModel(narrow.get());
    // Taken before loading, as the width that must still be there when the four-column layout is
    // turned down for this three-column model.
    const int designed = fewer.horizontalHeader()->sectionSize(0);
    TFormRegistry(Section).LoadGridTableView(&fewer);
    EXPECT_EQ(fewer.horizontalHeader()->count(), 3);
    EXPECT_EQ(fewer.horizontalHeader()->sectionSize(0), designed);

    // Stored for fewer columns: applied, and the new column stays visible.
    auto three = TableModel(3);
    QTableView small;
    small.setObjectName(QStringLiteral("GridFieldsView"));
    small.setModel(three.get());
    small.horizontalHeader()->resizeSection(0, 140);
    TFormRegistry(Section).SaveGridTableView(&small);
    auto five = TableModel(5);
    QTableView more;
    more.setObjectName(QStringLiteral("GridFieldsView"));
    more.setModel(five.get());
    TFormRegistry(Section).LoadGridTableView(&more);
    EXPECT_EQ(more.horizontalHeader()->count(), 5);
    EXPECT_EQ(more.horizontalHeader()->sectionSize(0), 140);
    EXPECT_FALSE(more.horizontalHeader()->isSectionHidden(4));

    // Bytes that are no header state change nothing.
    ASSERT_TRUE(
        SectionKey(QStringLiteral("GridFieldsView")).WriteBinary(QStringLiteral("Header"), "junk"));
    QTableView junk;
    junk.setObjectName(QStringLiteral("GridFieldsView"));
    junk.setModel(narrow.get());
    TFormRegistry(Section).LoadGridTableView(&junk);
    EXPECT_EQ(junk.horizontalHeader()->sectionSize(0), designed);
}

TEST_F(ViewLayoutTest, TreeListLayoutAndExpansionComeBack)
{
    auto makeModel = [] {
        auto model = std::make_unique<QStandardItemModel>(0, 2);
        // Each branch has the same children A and B, so the text of a node alone does not identify
        // it; its parents count too. The leaf rows give A and B something to expand.
        for (const char *top : { "Region", "Year", "Product" }) {
            auto *item = new QStandardItem(QString::fromLatin1(top));
            for (const char *child : { "A", "B" }) {
                auto *sub = new QStandardItem(QString::fromLatin1(child));
                sub->appendRow(new QStandardItem(QStringLiteral("leaf")));
                item->appendRow({ sub, new QStandardItem(QStringLiteral("x")) });
            }
            model->appendRow({ item, new QStandardItem(QStringLiteral("y")) });
        }
        return model;
    };
    auto model = makeModel();
    QTreeView tree;
    tree.setObjectName(QStringLiteral("TreeDimensions"));
    tree.setModel(model.get());
    tree.header()->resizeSection(0, 222);
    const QModelIndex region = model->index(0, 0);
    const QModelIndex product = model->index(2, 0);
    tree.expand(region);
    tree.expand(model->index(1, 0, region)); // Region\B
    tree.expand(product);
    // The view remembers this node as expanded although its parent is closed, which sets up the
    // case of a node that must not be saved.
    tree.expand(model->index(0, 0, model->index(1, 0))); // Year\A under a collapsed Year
    TFormRegistry(Section).SaveTreeList(&tree);

    auto fresh = makeModel();
    QTreeView again;
    again.setObjectName(QStringLiteral("TreeDimensions"));
    again.setModel(fresh.get());
    TFormRegistry(Section).LoadTreeList(&again);
    EXPECT_EQ(again.header()->sectionSize(0), 222);
    const QModelIndex freshRegion = fresh->index(0, 0);
    EXPECT_TRUE(again.isExpanded(freshRegion));
    EXPECT_TRUE(again.isExpanded(fresh->index(1, 0, freshRegion)));
    // Region\A stays closed while its sibling Region\B is open, so expansion is restored node by
    // node and not for a whole level.
    EXPECT_FALSE(again.isExpanded(fresh->index(0, 0, freshRegion)));
    EXPECT_TRUE(again.isExpanded(fresh->index(2, 0)));
    EXPECT_FALSE(again.isExpanded(fresh->index(1, 0)));
    // Only nodes visible through expanded parents are kept.
    EXPECT_FALSE(again.isExpanded(fresh->index(0, 0, fresh->index(1, 0))));

    // Nodes that are gone are skipped.
    auto other = std::make_unique<QStandardItemModel>(0, 2);
    // Product now sits in row 0 with a different child. The stored entries for Region and Region\B
    // have no counterpart here and must not keep Product from being expanded.
    other->appendRow(new QStandardItem(QStringLiteral("Product")));
    other->item(0)->appendRow(new QStandardItem(QStringLiteral("Z")));
    QTreeView changed;
    changed.setObjectName(QStringLiteral("TreeDimensions"));
    changed.setModel(other.get());
    TFormRegistry(Section).LoadTreeList(&changed);
    EXPECT_TRUE(changed.isExpanded(other->index(0, 0)));
}

// A grid of the kit goes to the kit's layout: widths, visibility and sorting come back, and no
// header state is stored beside it (two layouts under one key would fight at the next load).
TEST_F(ViewLayoutTest, AKitGridHandsItsLayoutToTheKit)
{
    // Both grids get identical column names in the same order, so the layout saved from one
    // describes the other.
    const auto makeGrid = [](TGridTableView &ioView) {
        ioView.setObjectName(QStringLiteral("GridItemsView"));
        for (const char *name :
             { "GridItemsViewItem", "GridItemsViewCaption1", "GridItemsViewAttributes" }) {
            TGridColumn column;
            column.Name = QString::fromLatin1(name);
            column.Caption = column.Name;
            ioView.AddColumn(column);
        }
    };
    TGridTableView view;
    makeGrid(view);
    view.SetColumnVisible(2, false);
    view.horizontalHeader()->resizeSection(1, 171);
    view.SetSortOrder({ { 1, Qt::DescendingOrder } });
    TFormRegistry(Section).SaveGridTableView(&view);
    TRegKey key = SectionKey(QStringLiteral("GridItemsView"));
    EXPECT_FALSE(key.ValueExists(QStringLiteral("Header")));
    // The stored bytes must equal what the grid itself returns from SaveLayout, so the registry
    // class passes them on without adding anything of its own.
    EXPECT_EQ(key.ReadBinary(QString::fromLatin1(GridLayoutValueName)), view.SaveLayout());

    TGridTableView again;
    makeGrid(again);
    TFormRegistry(Section).LoadGridTableView(&again);
    EXPECT_FALSE(again.IsColumnVisible(2));
    EXPECT_EQ(again.horizontalHeader()->sectionSize(1), 171);
    EXPECT_EQ(again.SortOrder(), view.SortOrder());
}

// An empty object name gives no subkey to save under. The check looks at the section key itself,
// because that is where a layout saved under an empty subkey name would end up.
TEST_F(ViewLayoutTest, ViewsWithoutNameOrStoredLayoutStayAsDesigned)
{
    auto model = TableModel(3);
    QTableView unnamed;
    unnamed.setModel(model.get());
    unnamed.horizontalHeader()->resizeSection(0, 133);
    TFormRegistry(Section).SaveGridTableView(&unnamed);
    EXPECT_FALSE(SectionKey().ValueExists(QStringLiteral("Header")));

    QTableView view;
    view.setObjectName(QStringLiteral("GridOtherView"));
    view.setModel(model.get());
    const int designed = view.horizontalHeader()->sectionSize(0);
    TFormRegistry(Section).LoadGridTableView(&view);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), designed);
}

} // namespace
