#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QVBoxLayout;
class TTreeList;

// The workspace files of the server folder "Workspace" in one list, with rename and delete;
// the open and the save dialog build on it. The dialogs hand their result to the caller
// through DialogText and DialogTexts, read after the dialog closed with OK. Freed when closed.
class TWinWorkspaceFileForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ImageRename = 252;
    static constexpr int ImageDelete = 312;

    QToolBar *BarWorkspace;
    QAction *MenuWorkspaceRename;
    QAction *MenuWorkspaceDelete;
    TTreeList *TreeWorkspace;
    int TreeWorkspaceName; // column indexes
    int TreeWorkspaceSize;
    QMenu *PopupWorkspace;
    QAction *PopupWorkspaceRename;
    QAction *PopupWorkspaceDelete;
    QStatusBar *StatusBar;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    // Empties the list and fills it with the folder's files, focusing the row named exactly
    // iFocus.
    void LoadFileList(const QString &iFocus = QString());

    // The focused row's node and name; -1 and empty without one.
    int FocusedRow() const;
    QString RowName(int iNode) const;

    void MenuWorkspaceRenameClick();
    void MenuWorkspaceDeleteClick();
    virtual void ButtonOkClick() = 0;
    void ButtonCancelClick();

protected:
    TWinWorkspaceFileForm(const QString &iFormName, const QString &iCaption, QWidget *iParent);

    // Reads placement and list layout, gives the images and translates; the descendant calls
    // it once its own components are in BodyLayout.
    void FormCreate();
    // Open dialog: without a named row the first one is focused.
    virtual bool FocusFirstRow() const = 0;

    void done(int iResult) override;
    void keyPressEvent(QKeyEvent *iEvent) override;

    QVBoxLayout *BodyLayout;

private:
    QString SettingsKey() const;
    bool FClosed = false;
};
