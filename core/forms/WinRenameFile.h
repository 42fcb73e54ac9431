#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Renames a server file or folder; on OK DialogText holds the server's new name. Freed when
// closed.
class TWinRenameFileForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinRenameFileForm(QWidget *iParent = nullptr);

    // iFile: the entry's server path ("/" or "\" separators).
    void LoadFile(const QString &iFile);
    QString Directory() const { return FDirectory; }
    QString File() const { return FFile; }

    QLabel *LabelDirectory;
    QLabel *LabelOld;
    QLabel *LabelNew;
    QLineEdit *EditDirectory;
    QLineEdit *EditOld;
    QLineEdit *EditNew;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    void ButtonOkClick();
    void ButtonCancelClick();

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;

private:
    void FormCreate();

    QString FDirectory;
    QString FFile;
};
