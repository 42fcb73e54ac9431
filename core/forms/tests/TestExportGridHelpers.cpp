// The grid helpers the add-in's views share: the grid view behind a drag source and the focus
// helpers at the edges of a view.

#include "core/forms/UtilGridHelpers.h"
#include "platform/grid/GridView.h"

#include <QDrag>

#include <gtest/gtest.h>

namespace {

// Pairs drag sources with the object GetDragGridView must give back. The grid, its view, the
// view's viewport and a QDrag started from the grid all lead to the same view. A source with no
// grid behind it comes back itself, and a QDrag counts by its source, so the plain widget's drag
// yields the widget and not the drag object.
TEST(GridHelpers, TheGridViewBehindADragSource)
{
    TGrid grid;
    QWidget plain;
    QObject node; // a tree node object, say
    QDrag fromGrid(&grid);
    QDrag fromPlain(&plain);
    QDrag fromNothing(&node);
    struct TCase
    {
        const char *Name;
        QObject *Source;
        QObject *Result;
    };
    const TCase cases[] = {
        { "none", nullptr, nullptr },
        { "grid control", &grid, grid.View() },
        { "table view", grid.View(), grid.View() },
        { "its viewport", grid.View()->viewport(), grid.View() },
        { "drag object of the grid", &fromGrid, grid.View() },
        { "drag object of another control", &fromPlain, &plain },
        { "other object", &node, &node },
        { "other widget", &plain, &plain },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(GetDragGridView(row.Source), row.Result);
    }
}

TEST(GridHelpers, FocusRecordIndexIgnoresIndexesOutsideTheView)
{
    TGrid grid;
    TGridTableView *view = grid.View();
    TGridColumn name;
    name.Name = "GridName";
    view->AddColumn(name);
    FocusRecordIndex(view, -1); // empty view: nothing to focus
    EXPECT_EQ(view->FocusedRecordIndex(), -1);

    view->SetRecordCount(3);
    for (int r = 0; r < 3; ++r)
        view->SetValue(r, 0, QString("R%1").arg(r));
    // With three records the valid indexes are 0 to 2, so 3 is one past the end. Neither index may
    // move the focus from -1, where it still stands.
    for (int index : { 3, -2 }) {
        SCOPED_TRACE(index);
        FocusRecordIndex(view, index);
        EXPECT_EQ(view->FocusedRecordIndex(), -1);
    }
    FocusRecordIndex(view, 2);
    EXPECT_EQ(view->FocusedRecordIndex(), 2);
    EXPECT_EQ(view->SelectedRecords(), QList<int>({ 2 }));
    // On a filled view -1 lands on the first record, and the selection follows from 2 to 0.
    FocusRecordIndex(view, -1);
    EXPECT_EQ(view->FocusedRecordIndex(), 0);
    EXPECT_EQ(view->SelectedRecords(), QList<int>({ 0 }));
}

} // namespace
