#include "excel/ObjectTaskPane.h"

TadxExcelTaskPane2::TadxExcelTaskPane2(QWidget *iParent)
    : TAddinTaskPane(iParent)
{
}

TadxExcelTaskPane2::~TadxExcelTaskPane2() = default;

void TadxExcelTaskPane2::UpdateAll() { }

void TadxExcelTaskPane2::EnableDisable(bool iEnabled)
{
    TAddinTaskPane::EnableDisable(iEnabled);
}

bool RegisterObjectTaskPaneClass()
{
    RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane2"),
                          []() -> TAddinTaskPane * { return new TadxExcelTaskPane2; });
    return true;
}
