#pragma once

class QObject;

// Focusing and showing records (FocusRecordIndex, FocusSelectedEdge, RefocusGridItem) are
// helpers of the grid kit itself, in platform/grid/GridView.h.

// The grid view behind a drag source: a drag object gives its source control, a grid control
// (the site of a view) the table view it shows, and a table view's viewport the view. Any other
// source, or none, comes back unchanged; callers then test for the view they expect.
QObject *GetDragGridView(QObject *iSource);
