#pragma once

// The object pane: the selected workspace's consolidations and filters as a tree, the list of
// open workspaces to choose from, and the placing of an object into the active cell.

#include "excel/TypeTaskPane.h"

class TadxExcelTaskPane2 : public TAddinTaskPane
{
public:
    explicit TadxExcelTaskPane2(QWidget *iParent = nullptr);
    ~TadxExcelTaskPane2() override;

    // Caption, workspace list and tree brought up to date.
    void UpdateAll();
    void EnableDisable(bool iEnabled) override;
};

// Registers the pane class under "TadxExcelTaskPane2"; the library's start calls it.
bool RegisterObjectTaskPaneClass();
