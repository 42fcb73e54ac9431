#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Makes a folder on the server below FDirectory; on OK DialogText holds the server's name of
// the new folder. Freed when closed.
class TWinNewDirectoryForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinNewDirectoryForm(QWidget *iParent = nullptr);

    void LoadDirectory(const QString &iDirectory);
    QString Directory() const { return FDirectory; }

    QLabel *LabelDirectory;
    QLineEdit *EditDirectory;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    void ButtonOkClick();
    void ButtonCancelClick();

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;

private:
    void FormCreate();

    QString FDirectory;
};
