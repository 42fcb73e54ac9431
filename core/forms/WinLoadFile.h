#pragma once

#include "core/forms/WinServerFile.h"

class QCheckBox;
class QWidget;

// The download dialog: choose an existing server file. On OK DialogText holds its path ("\"
// separators) and DownloadToWorkingFolder the choice of the check box.
class TWinLoadFileForm : public TWinServerFileForm
{
    Q_OBJECT

public:
    explicit TWinLoadFileForm(QWidget *iParent = nullptr);

    // iFocused: a server path with "/" separators whose folder is shown (may be empty);
    // iRoot: the folder shown when there is none; iInsert: choosing for a navigation cell.
    void LoadFile(const QString &iFocused, const QString &iRoot, bool iInsert);
    bool Insert() const { return FInsert; }

    QWidget *PanelTempDirectory;
    QCheckBox *EditTempDirectory;

    void ButtonOkClick() override;

protected:
    void LoadSettings(TFormRegistry &iRegistry) override;
    void SaveSettings(TFormRegistry &iRegistry) override;
    bool FocusFirstRow() const override { return true; }

private:
    bool FInsert = false;
};
