#pragma once

#include <QDialog>
#include <QPointer>

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class QToolBar;
class TStringGrid;

// The "Columns" dialog: shows and hides the columns of a grid by ticking them in a list. A
// hidden column has the width -1; a column shown again gets the grid's default width.
class TWinColumnsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinColumnsForm(QWidget *iOwner = nullptr);
    ~TWinColumnsForm() override;

    // Fills the list from the grid's header row; once, after creation.
    void LoadColumns(TStringGrid *iGrid);

    // Handlers.
    void FormCreate();
    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonColumnsAllClick();
    void ButtonColumnsNoneClick();

    // Components.
    QToolBar *ToolBarColumns;
    QAction *ButtonColumnsAll;
    QAction *ButtonColumnsNone;
    QListWidget *CheckColumns;
    QMenu *PopupColumns;
    QAction *PopupColumnsAll;
    QAction *PopupColumnsNone;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

protected:
    void done(int iResult) override;

private:
    void CheckAll(bool iChecked);

    QPointer<TStringGrid> FGrid; // Not owned.
    bool FSaved = false;
};

// Opens the dialog modally on the grid; nothing for a grid without columns.
void ShowColumnsDialog(TStringGrid *iGrid);
