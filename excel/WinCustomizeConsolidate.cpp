#include "excel/WinCustomizeConsolidate.h"

TWinCustomizeConsolidateForm::TWinCustomizeConsolidateForm(QWidget *iParent)
    : TWinFilterDialog(QStringLiteral("WinCustomizeConsolidateForm"), QSize(384, 361), iParent)
{
    PageControl = nullptr;
    TabDimensions = nullptr;
    TabFields = nullptr;
    GridDimensions = nullptr;
    GridDimensionsView = nullptr;
    GridDimensionsViewIndex = GridDimensionsViewActive = GridDimensionsViewDimension = -1;
    GridFields = nullptr;
    GridFieldsView = nullptr;
    GridFieldsViewIndex = GridFieldsViewVisible = GridFieldsViewField = -1;
    PanelButtons = nullptr;
}

TWinCustomizeConsolidateForm::~TWinCustomizeConsolidateForm() = default;

void TWinCustomizeConsolidateForm::LoadConsolidate(TConsolidate *iConsolidate)
{
    FConsolidate = iConsolidate;
}

void TWinCustomizeConsolidateForm::FormCreate() { }

void TWinCustomizeConsolidateForm::FormClose() { }

void TWinCustomizeConsolidateForm::ButtonOkClick()
{
    accept();
}
