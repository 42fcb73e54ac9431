#pragma once

#include "core/logic/UtilRegistry.h"

class QTabWidget;
class QTableView;
class QTreeView;
class QWidget;

// The add-in's settings store with the placement of forms and the layouts of views and page
// controls.
class TFormRegistry : public TRegistry
{
public:
    using TRegistry::TRegistry;

    // Placement in subkey "Form": "Top", "Left", "Height", "Width", "Maximized".
    void LoadForm(QWidget *iForm);
    void SaveForm(QWidget *iForm);
    // Header layout (order, widths, visibility, sorting) in the value "Header" of the subkey
    // named after the view. Other values under that subkey are left alone. A grid of the kit
    // (TGridTableView) keeps the kit's whole layout there instead (GridRegistry.h), and no
    // header state beside it.
    void LoadGridTableView(QTableView *iGridTableView);
    void SaveGridTableView(QTableView *iGridTableView);
    // "Index" of the active page in the subkey named after the control.
    void LoadPageControl(QTabWidget *iPageControl);
    void SavePageControl(QTabWidget *iPageControl);
    // Header layout as for grids, and the expanded nodes in the value "Expanded".
    void LoadTreeList(QTreeView *iTreeList);
    void SaveTreeList(QTreeView *iTreeList);
};
