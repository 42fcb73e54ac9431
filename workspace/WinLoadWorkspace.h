#pragma once

#include "workspace/WinWorkspaceFile.h"

// Opens workspace files: on OK DialogTexts holds the selected names in the order they were
// selected.
class TWinLoadWorkspaceForm : public TWinWorkspaceFileForm
{
    Q_OBJECT

public:
    explicit TWinLoadWorkspaceForm(QWidget *iParent = nullptr);

    // Fills the list, the first row focused.
    void LoadFile();

    void ButtonOkClick() override;
    void TreeWorkspaceDblClick();

protected:
    bool FocusFirstRow() const override { return true; }
};
