#pragma once

#include "core/forms/WinServerFile.h"

class QLineEdit;

// The upload dialog: choose a server folder and a name to store a file under. On OK
// DialogText holds the path ("\" separators).
class TWinSaveFileForm : public TWinServerFileForm
{
    Q_OBJECT

public:
    explicit TWinSaveFileForm(QWidget *iParent = nullptr);

    // iPath: a server path with "/" separators (may be empty); iRoot: the folder shown when
    // iPath names none.
    void LoadFile(const QString &iPath, const QString &iRoot);

    QLineEdit *EditName;

    void ButtonOkClick() override;

protected:
    QString DefaultFocusName() const override;
    void TreeFilesFocusedChanged(int iNode) override;
};
