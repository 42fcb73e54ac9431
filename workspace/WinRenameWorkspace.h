#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Renames a workspace file of the server folder "Workspace"; on OK DialogText holds the
// server's new name without its folder. Stores no placement. Freed when closed.
class TWinRenameWorkspaceForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinRenameWorkspaceForm(QWidget *iParent = nullptr);

    void LoadFile(const QString &iFile);
    QString File() const { return FFile; }

    QLabel *LabelOld;
    QLabel *LabelNew;
    QLineEdit *EditOld;
    QLineEdit *EditNew;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    void ButtonOkClick();
    void ButtonCancelClick();

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;

private:
    QString FFile;
};
