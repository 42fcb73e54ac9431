// The object pane in host windows of this process, with the module started and logged on
// against the stand-in server as a designer: the tree of the selected workspace, the
// workspace list, the toolbar and popup, the double-click into the placing hook, the
// finders and the walks over every workbook's panes.

#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "excel/ObjectTaskPane.h"
#include "excel/ObjectTree.h"
#include "excel/TaskPaneFinder.h"
#include "excel/UtilAddinHooks.h"
#include "excel/tests/support/AddinLogon.h"
#include "excel/tests/support/WindowSite.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostPaneDocks.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/PrintQt.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"
#include "workspace/TreeSettings.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Stands for the filter pane, which a later unit builds: the walks reach it through the hook.
class TFilterProbe final : public TAddinTaskPane
{
};

// The names of the Name column as the view shows them, one line per node, two spaces per level.
void DumpRows(const QAbstractItemModel *iModel,
              int iColumn,
              const QModelIndex &iParent,
              int iLevel,
              QStringList &ioLines)
{
    for (int row = 0; row < iModel->rowCount(iParent); ++row) {
        const QModelIndex index = iModel->index(row, iColumn, iParent);
        ioLines << QString(iLevel * 2, u' ') + index.data().toString();
        // The text comes from iColumn, but the parent handed down is the index in column 0,
        // because Qt models by convention hang child rows under the first column. A child of a
        // group is at level 1 and so gets two spaces, as in "  Alpha".
        DumpRows(iModel, iColumn, iModel->index(row, 0, iParent), iLevel + 1, ioLines);
    }
}

QStringList Dump(TObjectTree *iTree)
{
    QStringList lines;
    DumpRows(iTree->Model(), iTree->NameColumn(), QModelIndex(), 0, lines);
    return lines;
}

// The node whose Name is iName.
int NodeNamed(TObjectTree *iTree, const QString &iName)
{
    for (int node : iTree->AllNodes())
        if (iTree->Value(node, iTree->NameColumn()).toString() == iName)
            return node;
    // The first match wins, so a name looked up here should occur once in the tree. Without a
    // match the result is -1, which is no node.
    return -1;
}

// Imitates the four mouse events Qt delivers for a real double-click: press, release,
// double-click, release. They go straight to the viewport and are handled before sendEvent
// returns, so a test can look at the recorded calls right after this function.
void DoubleClick(TObjectTree *iTree, int iNode)
{
    // Scrolling comes before the rectangle is read, because visualRect is relative to the
    // viewport. For a row scrolled out of sight the centre would lie outside the viewport and the
    // click would miss it.
    iTree->View()->scrollTo(iTree->Model()->IndexOfNode(iNode, iTree->NameColumn()));
    const QPoint at = iTree->View()
                          ->visualRect(iTree->Model()->IndexOfNode(iNode, iTree->NameColumn()))
                          .center();
    QWidget *viewport = iTree->View()->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    for (QEvent::Type type : { QEvent::MouseButtonPress,
                               QEvent::MouseButtonRelease,
                               QEvent::MouseButtonDblClick,
                               QEvent::MouseButtonRelease }) {
        // The fourth argument is the button that caused the event, the fifth the buttons still
        // held after it. A release therefore names the left button as its cause but reports none
        // as held.
        QMouseEvent event(type,
                          QPointF(at),
                          global,
                          Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

// Gives the workspace names stored in the entries' data, in menu order. oChecked is written only
// when an entry is checked, so a caller that starts with an empty string can tell that none was.
QStringList Entries(TadxExcelTaskPane2 *iPane, QString *oChecked = nullptr)
{
    QStringList entries;
    for (QAction *action : iPane->MenuObjectsWorkspaceList->actions()) {
        entries << action->data().toString();
        if (oChecked && action->isChecked())
            *oChecked = action->data().toString();
    }
    return entries;
}

// Zeta stands before Alpha in the text but after it in the expected tree, which shows that the
// pane sorts by name. Only Zeta has a colour, so Alpha serves as the uncoloured counterpart in the
// style test.
const char *const TwoConsolidations = R"(object TWorkspace
  object Zeta: TConsolidateRecords
    Color = mcRed
  end
  object Alpha: TConsolidateFormula
  end
end
)";

// SetUp puts recorders into the add-in's hooks, a test then calls Start, and TearDown stops the
// module and puts the hooks back. Calls is the shared log: the recorders append to it, and tests
// compare its lines and their order.
class TObjectPaneTest : public TSuiteServerTest<>
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves only the function it stands in. The wrapper passes a failure
        // inside ResetServer on, so that SetUp stops too and the test body does not run.
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_TRUE(Sandbox.IsValid());
        // AddinHooks gives a reference to state that outlives this fixture. The copy is taken
        // before the first hook is replaced, since TearDown restores the whole set from it.
        FPreviousHooks = AddinHooks();
        // Writes each placement as one line, such as "insert Sales Region plain in-cell", and
        // reports success. The lambda holds this fixture's address, so it must not stay installed
        // after the test.
        AddinHooks().InsertObjectInCell = [this](const QString &iWorkspace,
                                                 const QString &iObject,
                                                 bool iCustomize,
                                                 bool iFilterSelectionInCell) {
            Calls << QStringLiteral("insert %1 %2 %3 %4")
                         .arg(iWorkspace,
                              iObject,
                              iCustomize ? QStringLiteral("customise") : QStringLiteral("plain"),
                              iFilterSelectionInCell ? QStringLiteral("in-cell")
                                                     : QStringLiteral("pane"));
            return true;
        };
        AddinHooks().UpdateFilters = [this](TAddinTaskPane *iPane) {
            const TComPtr<IWorkbook> book = iPane->Workbook();
            Calls << QStringLiteral("filter ") + (book ? book->Name() : QStringLiteral("-"));
        };
        // Registering returns the class that was registered before, which TearDown needs to put
        // back. It happens before Start, so the probe is already known when the module starts and
        // its panes are made.
        FPreviousFilter = RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane1"),
                                                [] { return new TFilterProbe; });
    }

    void TearDown() override
    {
        // The module goes first, while the recorders and the probe class are still in place. Only
        // then are the former class and hooks restored, so the running module never sees them
        // change.
        Stop();
        RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane1"), FPreviousFilter);
        AddinHooks() = FPreviousHooks;
        for (const QString &file : Written)
            QFile::remove(file);
    }

    // The module started in that language and logged on as the designer "Sys": the object
    // pane shows in every window.
    void Start(int iLanguageId = 1033)
    {
        // The language is set before the module is created and initialised, so that its texts are
        // loaded in that language: 1033 gives the English captions, 1031 the German ones.
        App->SetLanguageId(iLanguageId);
        Module = std::make_unique<TAddinModule>(App.Get(), Site.Get());
        Module->Initialize();
        ASSERT_NO_FATAL_FAILURE(LogonAddin(*FServer));
        // Comes after the logon, because which panes show depends on the user logged on. The
        // assertion below then makes sure that both windows have a pane, so the tests can use
        // Pane(First) and Pane(Second) without checking for null.
        Module->UpdateRibbonAndTaskPane();
        ASSERT_TRUE(Pane(First) && Pane(Second));
    }
    void Stop()
    {
        // Without a module there is nothing to stop, so TearDown may call this even for a test
        // that never got as far as Start. Otherwise the order is fixed: finalise the module,
        // destroy it, then end the site it was given.
        if (!Module)
            return;
        Module->Finalize();
        Module.reset();
        Site->End();
    }

    // The object pane of the window, found by its workbook.
    TadxExcelTaskPane2 *Pane(THostWindow *iWindow) const
    {
        // Matches by the identity of the workbook interface and not by name. The window's workbook
        // is cast to IWorkbook first, so that both sides of the comparison are pointers of the
        // same interface. The result is null when the window has no object pane.
        for (TAddinTaskPane *pane : AddinTaskPanes(ObjectTaskPaneItem))
            if (pane->Workbook().Get() == static_cast<IWorkbook *>(iWindow->Workbook()))
                return dynamic_cast<TadxExcelTaskPane2 *>(pane);
        return nullptr;
    }

    // A workspace file of the stand-in server, removed after the test.
    void WriteWorkspace(const QString &iName, const QString &iText)
    {
        const QString folder = FServer->FilesDir() + QStringLiteral("/Workspace");
        QDir().mkpath(folder);
        // The local QFile closes when the function returns, which writes out what is still
        // buffered. A Load directly after this call therefore reads the complete text. A file of
        // the same name is overwritten.
        QFile file(folder + u'/' + iName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(iText.toUtf8());
        Written << file.fileName();
    }
    TWorkspace *Load(const QString &iName)
    {
        TWorkspace *workspace = nullptr;
        QString error;
        // ASSERT cannot be used in a function that returns a value, so a failed load is only
        // recorded here. The test goes on with the pointer as the call left it, which starts as
        // null.
        EXPECT_TRUE(OpenWorkspaces->FindOrLoad(iName, workspace, error)) << qPrintable(error);
        return workspace;
    }

    // Alpha (two consolidations, Zeta red) and the demo's Sales, Sales selected.
    void LoadAlphaAndSales(TWorkspace *&oAlpha, TWorkspace *&oSales)
    {
        // In the workspace list Alpha then comes before Sales, and the tests rely on that when
        // they trigger entry 0 to choose Alpha.
        WriteWorkspace(QStringLiteral("Alpha"), QString::fromLatin1(TwoConsolidations));
        oAlpha = Load(QStringLiteral("Alpha"));
        oSales = Load(QStringLiteral("Sales"));
        OpenWorkspaces->SetSelected(oSales);
    }


    TTestSandbox Sandbox;
    QStringList Calls;
    QStringList Written;
    // The order of these members matters. Set is built from App, the windows from Set, and Site
    // from Set again; destruction runs backwards, so the module goes first and App outlives
    // everything built on it.
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostWindowSet Set { *App.Get() };
    // A QPointer does not own the window and turns null when the window is deleted, so a stale
    // window cannot be mistaken for a live one.
    QPointer<THostWindow> First = Set.NewWorkbook();
    QPointer<THostWindow> Second = Set.NewWorkbook();
    TComPtr<TWindowSite> Site = TComPtr<TWindowSite>::Adopt(new TWindowSite(Set));
    std::unique_ptr<TAddinModule> Module;

private:
    TAddinHooks FPreviousHooks;
    TAddinTaskPaneClass FPreviousFilter;
};

// An item list is neither a consolidation nor a filter. The expected tree is completely empty,
// which shows that a group without objects does not appear either.
const char *const OnlyItemLists = R"(object TWorkspace
  object Regions: TItems
    Dimension = 'Region'
  end
end
)";

// The table filter Outer is not expected in the tree, but Inner inside it is. Inner stands
// directly under the group, on one level with Branches, so the nesting of the workspace text is
// not carried over.
const char *const BelowTableFilter = R"(object TWorkspace
  object Outer: TTableFilter
    Table = 'Sales'
    object Inner: TItemsFilter
      Dimension = 'Region'
    end
  end
  object Calc: TConsolidateFormula
  end
  object Branches: TTreeFilter
    Dimension = 'Product'
  end
end
)";

TEST_F(TObjectPaneTest, TheTreeListsConsolidationsAndFiltersOfTheSelectedWorkspace)
{
    struct TCase
    {
        const char *Name;
        const char *Text; // null: no workspace selected
        QStringList Rows;
    };
    const TCase cases[] = {
        { "two consolidations, no filter",
          TwoConsolidations,
          { "Consolidate", "  Alpha", "  Zeta" } },
        { "only item lists", OnlyItemLists, {} },
        { "a filter below a table filter",
          BelowTableFilter,
          { "Consolidate", "  Calc", "Filter", "  Branches", "  Inner" } },
        { "no selected workspace", nullptr, {} },
    };
    Start();
    TadxExcelTaskPane2 *pane = Pane(First);
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // The case name doubles as the workspace's file name, with blanks turned into underscores.
        // "only item lists" is stored as "only_item_lists", and the title must then read "Morvex
        // Objects (only_item_lists)".
        const QString name = QString::fromLatin1(row.Name).replace(u' ', u'_');
        if (row.Text) {
            WriteWorkspace(name, QString::fromLatin1(row.Text));
            OpenWorkspaces->SetSelected(Load(name));
        } else {
            // The case before this one left five rows and a workspace name in the title, so an
            // empty tree and the bare title show that the update clears old content as well as
            // filling in new.
            OpenWorkspaces->SetSelected(nullptr);
        }
        pane->UpdateAll();
        EXPECT_EQ(Dump(pane->ObjectTree()), row.Rows);
        EXPECT_EQ(pane->windowTitle(),
                  row.Text ? QStringLiteral("Morvex Objects (%1)").arg(name)
                           : QStringLiteral("Morvex Objects"));
        // Every node is expanded.
        for (int node : pane->ObjectTree()->AllNodes())
            EXPECT_TRUE(pane->ObjectTree()->NodeChildren(node).isEmpty()
                        || pane->ObjectTree()->View()->isExpanded(
                            pane->ObjectTree()->Model()->IndexOfNode(node)));
    }
}

TEST_F(TObjectPaneTest, SalesShowsItsObjectsWithTheirImagesColoursAndNames)
{
    Start();
    WriteWorkspace(QStringLiteral("Alpha"), QString::fromLatin1(TwoConsolidations));
    Load(QStringLiteral("Alpha"));
    TWorkspace *sales = Load(QStringLiteral("Sales"));
    OpenWorkspaces->SetSelected(sales);
    TadxExcelTaskPane2 *pane = Pane(First);
    // The title set at creation survives the form's translation.
    EXPECT_EQ(Set.TaskPanes().Dock(ObjectTaskPaneItem, First)->windowTitle(),
              QStringLiteral("Morvex Objects"));
    // Sales was already selected when the bare title was checked above, so selecting alone does
    // not touch the pane. This call brings the title, the dock's title, the workspace list and the
    // tree up to date.
    pane->UpdateAll();

    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Morvex Objects (Sales)"));
    EXPECT_EQ(Set.TaskPanes().Dock(ObjectTaskPaneItem, First)->windowTitle(),
              QStringLiteral("Morvex Objects (Sales)"));
    QString checked;
    // Alpha is open but not selected: it has to be listed, while the check mark belongs to Sales
    // alone.
    EXPECT_EQ(Entries(pane, &checked), QStringList({ "Alpha", "Sales" }));
    EXPECT_EQ(checked, QStringLiteral("Sales"));
    // Two groups with five objects each make twelve rows, the size the refresh test later expects
    // for Sales. Groups and objects are both in alphabetical order.
    const QStringList rows
        = { "Consolidate",     "  PlanRecords", "  ProductTree",   "  RegionFormula",
            "  SalesByRegion", "  SalesTotals", "Filter",          "  Period",
            "  Products",      "  Region",      "  SalesProducts", "  SalesRegion" };
    EXPECT_EQ(Dump(pane->ObjectTree()), rows);

    TObjectTree *tree = pane->ObjectTree();
    // A group is no object of the workspace. Its workspace cell and its drag text are therefore
    // empty, so dragging it offers nothing that could be placed.
    const int group = NodeNamed(tree, QStringLiteral("Consolidate"));
    EXPECT_EQ(tree->ImageIndex(group), 178);
    EXPECT_EQ(tree->Value(group, tree->ColorColumn()).toString(), QStringLiteral("Default"));
    EXPECT_EQ(tree->Value(group, tree->WorkspaceColumn()).toString(), QString());
    for (const char *name : { "Region", "Products", "SalesByRegion", "ProductTree" }) {
        const int node = NodeNamed(tree, QString::fromLatin1(name));
        // The expected image and colour are taken from the workspace's own object, so the check
        // holds whatever the demo file sets. The cast gives null both for a missing component and
        // for one of another type, and the assertion stops before it is used.
        auto *object
            = dynamic_cast<TWorkspaceControl *>(sales->FindComponent(QString::fromLatin1(name)));
        ASSERT_TRUE(object) << name;
        EXPECT_EQ(tree->ImageIndex(node), GetControlClassImageIndex(object->MetaObject())) << name;
        EXPECT_EQ(tree->Value(node, tree->WorkspaceColumn()).toString(), QStringLiteral("Sales"));
        EXPECT_EQ(tree->Value(node, tree->ColorColumn()).toString(),
                  MainColorToText(object->Color()));
    }
    EXPECT_EQ(tree->DragText(NodeNamed(tree, QStringLiteral("Region"))),
              QStringLiteral("Sales=Region"));
    EXPECT_EQ(tree->DragText(group), QString());
    // Only the names show, without headers, and nothing is edited.
    EXPECT_TRUE(tree->Header()->isHidden());
    EXPECT_FALSE(tree->IsEditable());
    EXPECT_EQ(tree->VisibleColumns(), QList<int>({ tree->NameColumn() }));
}

TEST_F(TObjectPaneTest, ARedObjectIsDrawnInTheRedStyleAndAGroupInTheDefault)
{
    Start();
    WriteWorkspace(QStringLiteral("Alpha"), QString::fromLatin1(TwoConsolidations));
    OpenWorkspaces->SetSelected(Load(QStringLiteral("Alpha")));
    TadxExcelTaskPane2 *pane = Pane(First);
    pane->UpdateAll();
    TObjectTree *tree = pane->ObjectTree();
    // The node's colours are compared with the style's own data and not with fixed values, so the
    // test still holds when the red style is given other colours.
    const TContentStyle *red = StyleModuleForm->StyleMainRed;
    const QModelIndex zeta
        = tree->Model()->IndexOfNode(NodeNamed(tree, QStringLiteral("Zeta")), tree->NameColumn());
    EXPECT_EQ(zeta.data(Qt::ForegroundRole), red->Data(Qt::ForegroundRole));
    EXPECT_EQ(zeta.data(Qt::BackgroundRole), red->Data(Qt::BackgroundRole));
    for (const char *name : { "Consolidate", "Alpha" }) {
        const QModelIndex index = tree->Model()->IndexOfNode(
            NodeNamed(tree, QString::fromLatin1(name)), tree->NameColumn());
        EXPECT_NE(index.data(Qt::ForegroundRole), red->Data(Qt::ForegroundRole)) << name;
    }
}

TEST_F(TObjectPaneTest, TheWorkspaceListSelectsForTheWholeAddinAndRefreshKeepsIt)
{
    Start();
    TWorkspace *alpha = nullptr;
    TWorkspace *sales = nullptr;
    LoadAlphaAndSales(alpha, sales);
    TadxExcelTaskPane2 *pane = Pane(First);
    TadxExcelTaskPane2 *other = Pane(Second);
    pane->UpdateAll();
    other->UpdateAll();

    // Choosing Alpha in the first pane selects it add-in-wide; the second pane follows only
    // at its next update.
    pane->MenuObjectsWorkspaceList->actions().at(0)->trigger();
    // Triggering the entry does everything at once: it changes the selection shared by all panes
    // and refills this pane's title and tree, with no UpdateAll needed here.
    EXPECT_EQ(OpenWorkspaces->Selected(), alpha);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Morvex Objects (Alpha)"));
    EXPECT_EQ(Dump(pane->ObjectTree()), QStringList({ "Consolidate", "  Alpha", "  Zeta" }));
    EXPECT_EQ(other->windowTitle(), QStringLiteral("Morvex Objects (Sales)"));
    other->UpdateAll();
    EXPECT_EQ(other->windowTitle(), QStringLiteral("Morvex Objects (Alpha)"));

    // Refresh rebuilds the tree only: a workspace opened meanwhile is not listed yet.
    WriteWorkspace(QStringLiteral("Beta"), QString::fromLatin1(OnlyItemLists));
    Load(QStringLiteral("Beta"));
    // Changes the selection behind the pane's back, so the refresh below meets a pane that still
    // names Alpha while Sales is selected.
    OpenWorkspaces->SetSelected(sales);
    pane->MenuObjectsRefresh->trigger();
    EXPECT_EQ(Dump(pane->ObjectTree()).value(0), QStringLiteral("Consolidate"));
    // Twelve rows are those of Sales; Alpha would give three. Refresh thus reads the current
    // selection for the tree, while the title and the workspace list keep what the last full
    // update or choice put there.
    EXPECT_EQ(Dump(pane->ObjectTree()).size(), 12);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Morvex Objects (Alpha)"));
    EXPECT_EQ(Entries(pane), QStringList({ "Alpha", "Sales" }));

    // Collapse and Expand, from the toolbar and the popup.
    pane->PopupObjectsCollapse->trigger();
    EXPECT_FALSE(pane->ObjectTree()->IsExpanded(NodeNamed(pane->ObjectTree(), "Filter")));
    pane->MenuObjectsExpand->trigger();
    EXPECT_TRUE(pane->ObjectTree()->IsExpanded(NodeNamed(pane->ObjectTree(), "Filter")));
    // Collapses again first, so that the expanded state checked below must come from the popup's
    // command and cannot be left over from the toolbar's.
    pane->MenuObjectsCollapse->trigger();
    pane->PopupObjectsExpand->trigger();
    EXPECT_TRUE(pane->ObjectTree()->IsExpanded(NodeNamed(pane->ObjectTree(), "Filter")));
}

TEST_F(TObjectPaneTest, AStaleEntryEmptiesTheTreeAndSaysSo)
{
    Start();
    TWorkspace *alpha = nullptr;
    TWorkspace *sales = nullptr;
    LoadAlphaAndSales(alpha, sales);
    TadxExcelTaskPane2 *pane = Pane(First);
    pane->UpdateAll();
    // The pane is not updated after this, so its list still offers Alpha as entry 0 although the
    // workspace is gone. The pointer alpha must not be used from here on.
    OpenWorkspaces->DeleteWorkspace(alpha);
    OpenWorkspaces->SetSelected(sales);

    // The guard must exist before the entry is triggered: it answers the message box in place of a
    // user, so the test does not wait for one, and it keeps the text for the check below.
    TModalResponderGuard guard(ModalDone(0));
    pane->MenuObjectsWorkspaceList->actions().at(0)->trigger();
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().at(0).Text, QStringLiteral("Workspace \"Alpha\" not found."));
    // Only the tree is emptied. The title and the shared selection stay with Sales, because the
    // choice of the missing workspace did not go through.
    EXPECT_TRUE(Dump(pane->ObjectTree()).isEmpty());
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Morvex Objects (Sales)"));
    EXPECT_EQ(OpenWorkspaces->Selected(), sales);
}

TEST_F(TObjectPaneTest, ADoubleClickPlacesAnObjectWithTheOptionAndIgnoresAGroup)
{
    Start();
    OpenWorkspaces->SetSelected(Load(QStringLiteral("Sales")));
    TadxExcelTaskPane2 *pane = Pane(First);
    pane->UpdateAll();
    TObjectTree *tree = pane->ObjectTree();
    // Gives the tree room for its rows, so that the centre of a row lies inside the viewport and
    // the simulated clicks hit it.
    tree->resize(200, 600);

    DoubleClick(tree, NodeNamed(tree, QStringLiteral("Filter")));
    EXPECT_TRUE(Calls.isEmpty());
    // By default a Qt tree view folds or unfolds a node on a double-click. The group must still be
    // open here, so the click neither places anything nor folds it.
    EXPECT_TRUE(tree->IsExpanded(NodeNamed(tree, QStringLiteral("Filter"))));

    DoubleClick(tree, NodeNamed(tree, QStringLiteral("Region")));
    // Switches the option between two double-clicks on the same object, so the two recorded lines
    // differ only in their last word, first "pane" and then "in-cell". The option stays on for
    // SalesTotals.
    pane->MenuObjectsFilterSelectionInCell->trigger();
    DoubleClick(tree, NodeNamed(tree, QStringLiteral("Region")));
    DoubleClick(tree, NodeNamed(tree, QStringLiteral("SalesTotals")));
    // The other window's pane keeps its own choice.
    Pane(Second)->UpdateAll();
    DoubleClick(Pane(Second)->ObjectTree(),
                NodeNamed(Pane(Second)->ObjectTree(), QStringLiteral("Region")));
    EXPECT_EQ(Calls,
              QStringList({ "insert Sales Region plain pane",
                            "insert Sales Region plain in-cell",
                            "insert Sales SalesTotals plain in-cell",
                            "insert Sales Region plain pane" }));
    EXPECT_NE(Pane(Second)->ObjectTree(), tree);
}

TEST_F(TObjectPaneTest, TextsAreGerman)
{
    Start(1031);
    OpenWorkspaces->SetSelected(Load(QStringLiteral("Sales")));
    TadxExcelTaskPane2 *pane = Pane(First);
    pane->UpdateAll();
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Morvex Objekte (Sales)"));
    EXPECT_EQ(pane->MenuObjectsWorkspace->title(), QStringLiteral("Arbeitsbereich"));
    EXPECT_EQ(pane->MenuObjectsOptions->title(), QStringLiteral("Optionen"));
    EXPECT_EQ(pane->MenuObjectsFilterSelectionInCell->text(),
              QStringLiteral("Filterauswahl in Zelle"));
    EXPECT_EQ(pane->MenuObjectsExpand->text(), QStringLiteral("Erweitern"));
    EXPECT_EQ(pane->PopupObjectsCollapse->text(), QStringLiteral("Reduzieren"));
    EXPECT_EQ(pane->PopupObjectsRefresh->text(), QStringLiteral("Aktualisieren"));
    EXPECT_EQ(pane->BarVertical->windowTitle(), QStringLiteral("Objekte"));
    // The groups sort by their German words.
    const QStringList rows = Dump(pane->ObjectTree());
    // Objects are indented by two spaces, so a pattern that wants a non-blank at the start of the
    // line keeps only the groups. In English "Consolidate" comes before "Filter"; in German the
    // order turns round.
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^\\S"))),
              QStringList({ "Filter", "Konsolidierung" }));
}

TEST_F(TObjectPaneTest, EnableDisableSparesOnlyTheFilterSelectionButton)
{
    Start();
    TadxExcelTaskPane2 *pane = Pane(First);
    OpenWorkspaces->SetSelected(Load(QStringLiteral("Sales")));
    pane->UpdateAll();
    // Disabling comes first, so the second round shows that everything comes back. The filter
    // selection option is the exception and must stay usable in both rounds.
    for (bool enabled : { false, true }) {
        SCOPED_TRACE(enabled);
        // The module passes its state to every instance.
        Module->SetEnabled(enabled);
        for (TadxExcelTaskPane2 *each : { pane, Pane(Second) }) {
            EXPECT_EQ(each->ObjectTree()->isEnabled(), enabled);
            for (QAction *action : { each->MenuObjectsWorkspace->menuAction(),
                                     each->MenuObjectsOptions->menuAction(),
                                     each->MenuObjectsExpand,
                                     each->MenuObjectsCollapse,
                                     each->MenuObjectsRefresh,
                                     each->PopupObjectsExpand,
                                     each->PopupObjectsCollapse,
                                     each->PopupObjectsRefresh })
                EXPECT_EQ(action->isEnabled(), enabled) << qPrintable(action->objectName());
            EXPECT_EQ(each->MenuObjectsWorkspaceList->isEnabled(), enabled);
            EXPECT_TRUE(each->MenuObjectsFilterSelectionInCell->isEnabled());
        }
        // Entries made while disabled stay disabled.
        pane->UpdateAll();
        // The update above fills the list again, so these entries are checked for taking over the
        // pane's current state and not just for having been switched along with the others.
        for (QAction *entry : pane->MenuObjectsWorkspaceList->actions())
            EXPECT_EQ(entry->isEnabled(), enabled);
    }
}

TEST_F(TObjectPaneTest, TheFindersGiveEachWorkbookItsOwnPane)
{
    Start();
    // The host's workbook collection counts from 1 in the order the workbooks were made, so First
    // is item 1 and Second item 2.
    for (THostWindow *window : { First.data(), Second.data() }) {
        // Another interface of the same workbook finds it too.
        TComPtr<IWorkbook> book = App->Workbooks()->Item(window == First ? 1 : 2);
        TadxExcelTaskPane2 *object = nullptr;
        ASSERT_TRUE(FindObjectTaskPane(book.Get(), object));
        EXPECT_EQ(object, Pane(window));
        TAddinTaskPane *filter = nullptr;
        ASSERT_TRUE(FindFilterTaskPane(book.Get(), filter));
        EXPECT_EQ(filter->Workbook().Get(), book.Get());
        EXPECT_NE(static_cast<TAddinTaskPane *>(object), filter);
    }
    EXPECT_NE(Pane(First), Pane(Second));
    EXPECT_NE(Pane(First)->ObjectTree(), Pane(Second)->ObjectTree());

    // The finders for the active pane and ShowObjectTaskPane take no workbook; they go by the
    // host's active one. Activating the second workbook makes it differ from the first, which a
    // search that just took the first pane would return.
    App->ActivateWorkbook(Second->Workbook());
    TAddinTaskPane *active = nullptr;
    ASSERT_TRUE(FindActiveFilterTaskPane(active));
    EXPECT_EQ(active->Workbook().Get(), static_cast<IWorkbook *>(Second->Workbook()));

    // ShowObjectTaskPane shows the active window's pane only.
    QDockWidget *firstDock = Set.TaskPanes().Dock(ObjectTaskPaneItem, First);
    QDockWidget *secondDock = Set.TaskPanes().Dock(ObjectTaskPaneItem, Second);
    firstDock->hide();
    secondDock->hide();
    ShowObjectTaskPane();
    // isHidden tells only whether the dock itself was hidden. isVisible would also need all its
    // parent windows to be on screen, which would make the check depend on the host window.
    EXPECT_FALSE(secondDock->isHidden());
    EXPECT_TRUE(firstDock->isHidden());

    // No instance: false, and the out parameter untouched.
    TComPtr<IWorkbook> book = App->Workbooks()->Item(1);
    // With both items disabled there is no pane left to find, in either workbook. This stands at
    // the end because the pane pointers obtained above should not be used afterwards.
    ObjectTaskPaneItem->SetEnabled(false);
    FilterTaskPaneItem->SetEnabled(false);
    TadxExcelTaskPane2 *none = nullptr;
    EXPECT_FALSE(FindObjectTaskPane(book.Get(), none));
    EXPECT_EQ(none, nullptr);
    TAddinTaskPane *noFilter = nullptr;
    EXPECT_FALSE(FindFilterTaskPane(book.Get(), noFilter));
    EXPECT_FALSE(FindActiveFilterTaskPane(noFilter));
    // A null workbook is answered with false as well, so callers may pass on what they have
    // without checking it first.
    EXPECT_FALSE(FindObjectTaskPane(nullptr, none));
}

TEST_F(TObjectPaneTest, TheWalksUpdateTheFilterPaneBeforeTheObjectPaneBookByBook)
{
    Start();
    OpenWorkspaces->SetSelected(Load(QStringLiteral("Sales")));
    for (THostWindow *window : { First.data(), Second.data() }) {
        const QString name = window->Workbook()->Name();
        // A reset of the model is the sign that the tree was rebuilt. It goes into the same log as
        // the filter hook, which makes the order between the two kinds of pane visible. The pane
        // is the context object, so the connection ends with it.
        QObject::connect(Pane(window)->ObjectTree()->Model(),
                         &QAbstractItemModel::modelReset,
                         Pane(window),
                         [this, name] { Calls << QStringLiteral("object ") + name; });
    }
    const QString first = First->Workbook()->Name();
    const QString second = Second->Workbook()->Name();
    struct TCase
    {
        const char *Name;
        std::function<void()> Walk;
        QStringList Calls;
    };
    const TCase cases[] = {
        { "all",
          [] { UpdateAllTaskPanes(QStringLiteral("test")); },
          { "filter " + first, "object " + first, "filter " + second, "object " + second } },
        { "filter panes",
          [] { UpdateAllFilterTaskPanes(); },
          { "filter " + first, "filter " + second } },
        { "object panes",
          [] { UpdateAllObjectTaskPanes(); },
          { "object " + first, "object " + second } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // Drops what the case before has logged, so each walk is compared with its own lines only.
        Calls.clear();
        row.Walk();
        // One update may reset the model more than once. Removing repeats keeps the first of each
        // line, so "object" logged twice for a workbook counts once and the order between panes
        // and workbooks is still checked.
        Calls.removeDuplicates();
        EXPECT_EQ(Calls, row.Calls);
    }
    // The walk filled each pane.
    EXPECT_EQ(Pane(Second)->windowTitle(), QStringLiteral("Morvex Objects (Sales)"));
}

} // namespace
