#pragma once

#include "core/forms/UtilGlobals.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QVBoxLayout;
class TBreadcrumbEdit;
class TCommand;
class TTreeList;

// The server file dialogs hand their result to the caller through the globals DialogText and
// DownloadToWorkingFolder, read after the dialog closed with OK.

// ---- Path and breadcrumb routines

// Server paths in the dialogs are folder names joined by "\"; the top folder is the empty path.
QString SlashToBackslash(const QString &iText);
QString BackslashToSlash(const QString &iText);

// The display names of the nodes from the root's first child down the chain of first
// children, joined by "\"; empty when the root has no child.
QString GetBreadcrumbPath(const TBreadcrumbEdit *iEdit);
// GetBreadcrumbPath + "\" + iName, or iName alone for the top folder.
QString GetBreadcrumbFilePath(const TBreadcrumbEdit *iEdit, const QString &iName);
// One node below the root, with iCaption as its name, selected.
void ResetBreadcrumb(TBreadcrumbEdit *iEdit, const QString &iCaption);
// One node per folder, each below the previous, the deepest selected.
void LoadBreadcrumbPath(TBreadcrumbEdit *iEdit, const QStringList &iFolders);
// When the selected node has child nodes, deletes them and gives true.
bool TruncateBreadcrumbPath(TBreadcrumbEdit *iEdit);
// A node below the deepest node of the chain, selected.
void AddBreadcrumbFolder(TBreadcrumbEdit *iEdit, const QString &iName);
// The folders of a server path with "/" separators: the empty parts between separators
// stay, the last part (the file name) goes.
QStringList ServerPathFolders(const QString &iPath);

// The name boxes of the small dialogs refuse "=", "[" and "]", which would change the command
// line the name goes into, and control characters, which would break it into two; a pasted
// text that holds one is refused whole.
void RefuseCommandCharacters(class QLineEdit *iEdit);
// Runs a file command of the small name dialogs; when its one record holds iField, that value
// becomes DialogText and the result is true.
bool RunDialogCommand(const QStringList &iInput, const QString &iField);
// The small name dialogs' frame: OK and Cancel (named, no auto default) right-aligned under
// iFields, the dialog at its fitting size.
void BuildNameDialog(QDialog *iForm,
                     class QFormLayout *iFields,
                     QPushButton *&oOk,
                     QPushButton *&oCancel);
// Return or Enter clicks iOk and Escape clicks iCancel; false for any other key.
bool ClickDialogButton(class QKeyEvent *iEvent, QPushButton *iOk, QPushButton *iCancel);

// Bytes to kilobytes as the file lists show them: divided by 1000, halves to the even
// neighbour (1,500 and 2,500 both give 2).
qint64 KilobytesOf(qint64 iBytes);
// The file lists' name and size columns ("#,###,###,##0 KB"), their indexes in oName and
// oSize, and their common options: read only, not sorted by the user, columns fitted to the
// width, flat rows, a popup menu of the caller's.
void SetupFileList(TTreeList *iTree,
                   const QString &iNameColumn,
                   const QString &iSizeColumn,
                   int &oName,
                   int &oSize);
// A status bar "StatusBar" with the buttons "ButtonOk" and "ButtonCancel" (no auto default)
// at its right end.
QStatusBar *BuildButtonBar(QWidget *iForm, QPushButton *&oOk, QPushButton *&oCancel);

// Local folders.
// Creates the folder (one level) when it does not exist.
void ForceDirectory(const QString &iPath);
// Deletes the folder with everything in it; true when it is gone (also when it never was).
// The first entry that cannot be removed stops the walk. Symbolic links are removed
// themselves, never followed.
bool DeleteDirectory(const QString &iPath);

// ---- Server file transfer (the ribbon's download and upload use them)

// "GET FILE" in base64 into iLocalFile; failures are shown, the local file is then left as
// it was.
bool DownloadServerFile(const QString &iServerPath, const QString &iLocalFile);
// The same through iCommand, whose input it replaces.
bool DownloadServerFile(TCommand &iCommand, const QString &iServerPath, const QString &iLocalFile);
// "SET FILE" of iLocalFile's content to iServerPath, creating folders and overwriting. A local
// file that cannot be read is refused with a message and nothing is sent.
bool UploadServerFile(const QString &iLocalFile, const QString &iServerPath);

// ---- The download and upload dialogs' shared part

// Browses the server's folders: a breadcrumb of the current folder, the list of its folders
// and files, a toolbar and a popup menu to make, rename and delete entries. Freed when closed.
class TWinServerFileForm : public QDialog
{
    Q_OBJECT

public:
    // Row kinds as the server sends them.
    static constexpr const char *KindDirectory = "Directory";
    static constexpr const char *KindFile = "File";
    static constexpr int ImageDirectory = 178;
    static constexpr int ImageFile = 46;
    static constexpr int ImageNewDirectory = 324;
    static constexpr int ImageRename = 252;
    static constexpr int ImageDelete = 312;

    TBreadcrumbEdit *EditDirectory;
    QToolBar *BarFile;
    QAction *MenuFileNewDirectory;
    QAction *MenuFileRename;
    QAction *MenuFileDelete;
    TTreeList *TreeFiles;
    int TreeFilesKind; // column indexes
    int TreeFilesName;
    int TreeFilesSize;
    QMenu *PopupFiles; // PopupDirectory or PopupFile
    QAction *PopupFileNewDirectory;
    QAction *PopupFileRename;
    QAction *PopupFileDelete;
    QStatusBar *StatusBar;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    // Empties the list and fills it with the current folder's entries, focusing the row named
    // iFocus (trimmed, case ignored). Without a name the dialog's own choice applies.
    void LoadFileList();
    void LoadFileList(const QString &iFocus);

    // The focused row: its node, kind and name; -1 and empty texts without one.
    int FocusedRow() const;
    QString RowKind(int iNode) const;
    QString RowName(int iNode) const;
    bool IsDirectoryRow(int iNode) const;
    bool IsFileRow(int iNode) const;

    void EditDirectorySelected();
    void TreeFilesDblClick(int iNode);
    void MenuFileNewDirectoryClick();
    void MenuFileRenameClick();
    void MenuFileDeleteClick();
    virtual void ButtonOkClick() = 0;
    void ButtonCancelClick();

protected:
    TWinServerFileForm(const QString &iFormName,
                       const QString &iCaption,
                       const QString &iPopupName,
                       const QString &iBarCaption,
                       QWidget *iParent);

    // Builds and connects the shared components; the descendant adds its own to BodyLayout
    // between the list and the status bar, then calls FormCreate.
    void FormCreate();
    virtual void LoadSettings(class TFormRegistry &iRegistry);
    virtual void SaveSettings(class TFormRegistry &iRegistry);
    virtual QString DefaultFocusName() const { return QString(); }
    virtual bool FocusFirstRow() const { return false; }
    virtual void TreeFilesFocusedChanged(int iNode) { Q_UNUSED(iNode); }
    void FormClose();

    void done(int iResult) override;
    void keyPressEvent(QKeyEvent *iEvent) override;

    QVBoxLayout *BodyLayout;

private:
    void TreeFilesContextMenu(const QPoint &iPos);
    void Reload(const QString &iFocus);

    bool FClosed = false;
};
