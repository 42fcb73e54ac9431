#pragma once

#include "workspace/WinWorkspaceFile.h"

#include <functional>

class QLineEdit;

// Names a workspace file for a new workspace or for save-as: on OK DialogText holds a checked
// name that no server file has.
class TWinSaveWorkspaceForm : public TWinWorkspaceFileForm
{
    Q_OBJECT

public:
    explicit TWinSaveWorkspaceForm(QWidget *iParent = nullptr);

    // Caption "Save Workspace As" or "New Workspace"; EditName = iFile; the list filled and
    // scrolled to the row named iFile.
    void SaveFile(const QString &iFile, bool iSaveAs);

    // Whether an open workspace holds the name: such a name is refused before the server is
    // asked. The server compares names with their letter case, the open workspaces without.
    std::function<bool(const QString &iName)> IsOpen;

    QLineEdit *EditName;

    void ButtonOkClick() override;
    void TreeWorkspaceFocusedChanged(int iNode);

protected:
    bool FocusFirstRow() const override { return false; }
};

// Whether a workspace file may have the name: no control characters, none of the characters
// that file systems forbid, and none of "=", "[" and "]", which would change the command line
// the name goes into.
bool IsValidWorkspaceName(const QString &iName);
