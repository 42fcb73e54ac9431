#pragma once

#include "excel/WinFilterForm.h"

class QTabWidget;
class QWidget;
class TConsolidate;
class TFormRegistry;
class TGrid;
class TGridTableView;

// The dialog in which a workbook user switches the released dimensions and value fields of one
// consolidation on and off. Create it, call LoadConsolidate, show it through ExecModal; it frees
// itself when it closes. OK writes the differences into the fields and, when there were any,
// tells the workspace.
class TWinCustomizeConsolidateForm : public TWinFilterDialog
{
    Q_OBJECT

public:
    explicit TWinCustomizeConsolidateForm(QWidget *iParent = nullptr);
    ~TWinCustomizeConsolidateForm() override;

    QTabWidget *PageControl;
    QWidget *TabDimensions;
    QWidget *TabFields;
    TGrid *GridDimensions;
    TGridTableView *GridDimensionsView;
    int GridDimensionsViewIndex; // column indexes
    int GridDimensionsViewActive;
    int GridDimensionsViewDimension;
    TGrid *GridFields;
    TGridTableView *GridFieldsView;
    int GridFieldsViewIndex;
    int GridFieldsViewVisible;
    int GridFieldsViewField;
    QWidget *PanelButtons;

    // Binds the dialog to iConsolidate (not owned) and fills it; once, before it is shown.
    void LoadConsolidate(TConsolidate *iConsolidate);
    // False for formula and tree consolidations, whose dimensions are not offered.
    bool HasDimensions() const { return FHasDimensions; }

    void FormCreate();
    void FormClose() override;
    void ButtonOkClick() override;

private:
    TConsolidate *FConsolidate = nullptr; // Not owned.
    bool FHasDimensions = true;
};
