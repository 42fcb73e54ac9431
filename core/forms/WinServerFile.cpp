/*
 * Holds the server file browser that the upload dialog extends, and the path, command and transfer
 * helpers that the smaller name dialogs share. The breadcrumb is the record of the current folder:
 * its nodes form one chain of first children, which GetBreadcrumbPath reads and Reload sends to
 * the server. Moving to another folder therefore changes the chain first and reloads after. The
 * New Directory and Rename dialogs answer through DialogText, which names the row to focus next. A
 * derived form calls FormCreate once its own widgets exist, and done stores the settings when the
 * form ends.
 */
#include "core/forms/WinServerFile.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/forms/UtilModal.h"
#include "core/forms/UtilFormRegistry.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "core/forms/WinMessage.h"
#include "core/forms/WinNewDirectory.h"
#include "core/forms/WinRenameFile.h"
#include "platform/grid/GridRegistry.h"
#include "platform/grid/TreeList.h"
#include "platform/widgets/BreadcrumbEdit.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValidator>

// ---- Path and breadcrumb routines

QString SlashToBackslash(const QString &iText)
{
    // QString::replace changes the text in place, so it works on a copy.
    QString text = iText;
    return text.replace(u'/', u'\\');
}

QString BackslashToSlash(const QString &iText)
{
    QString text = iText;
    return text.replace(u'\\', u'/');
}

namespace {

// The deepest node of the chain of first children (the root when it has none).
TBreadcrumbNode *DeepestNode(const TBreadcrumbEdit *iEdit)
{
    TBreadcrumbNode *node = iEdit->Root();
    while (node->Count() > 0)
        node = node->Item(0);
    return node;
}

} // namespace

// Joins the names below the root; the root is only a caption and is left out. Root > A > B gives
// "A\B", and a bare root gives an empty string. The loop ends when a node has no first child.
QString GetBreadcrumbPath(const TBreadcrumbEdit *iEdit)
{
    QStringList names;
    for (TBreadcrumbNode *node = iEdit->Root()->Item(0); node; node = node->Item(0))
        names.append(node->DisplayName());
    return names.join(u'\\');
}

QString GetBreadcrumbFilePath(const TBreadcrumbEdit *iEdit, const QString &iName)
{
    const QString path = GetBreadcrumbPath(iEdit);
    // At the root the name stands alone, without a leading "\": "x.txt" stays "x.txt", while in
    // folder A it becomes "A\x.txt".
    return path.isEmpty() ? iName : path + u'\\' + iName;
}

void ResetBreadcrumb(TBreadcrumbEdit *iEdit, const QString &iCaption)
{
    iEdit->BeginUpdate();
    // The old chain must go first: a second child beside it would never be reached, since paths
    // are read through Item(0) alone.
    iEdit->Root()->DeleteChildren();
    TBreadcrumbNode *node = iEdit->Root()->AddChild(iCaption);
    node->SetDisplayName(iCaption);
    iEdit->SetSelected(node);
    iEdit->EndUpdate();
}

// Builds the chain from the top down, each folder as the child of the one before. An empty list
// leaves the root selected, which stands for the root directory.
void LoadBreadcrumbPath(TBreadcrumbEdit *iEdit, const QStringList &iFolders)
{
    iEdit->BeginUpdate();
    iEdit->Root()->DeleteChildren();
    TBreadcrumbNode *node = iEdit->Root();
    for (const QString &folder : iFolders) {
        node = node->AddChild(folder);
        node->SetDisplayName(folder);
    }
    // The deepest node itself, not a path to look up: a folder name may hold a "\".
    iEdit->SetSelected(node);
    iEdit->EndUpdate();
}

// Cuts the chain below the selected node. With A > B > C and A selected the path becomes "A" and
// the result is true. When the deepest node is selected nothing changes, and false tells the
// caller that no reload is needed.
bool TruncateBreadcrumbPath(TBreadcrumbEdit *iEdit)
{
    TBreadcrumbNode *selected = iEdit->Selected();
    if (selected->Count() == 0)
        return false;
    selected->DeleteChildren();
    return true;
}

void AddBreadcrumbFolder(TBreadcrumbEdit *iEdit, const QString &iName)
{
    iEdit->BeginUpdate();
    TBreadcrumbNode *node = DeepestNode(iEdit)->AddChild(iName);
    node->SetDisplayName(iName);
    // The new node has no children, so if this selection reaches EditDirectorySelected,
    // TruncateBreadcrumbPath returns false and the list is not loaded there as well.
    iEdit->SetSelected(node);
    iEdit->EndUpdate();
}

QStringList ServerPathFolders(const QString &iPath)
{
    QStringList parts;
    SplitTextToList(iPath, parts, QStringLiteral("/"), false, false, false);
    // The last part is the file name: "A/B/c.txt" leaves A and B, "c.txt" leaves no folders. The
    // test is needed because removeLast must not run on an empty list.
    if (!parts.isEmpty())
        parts.removeLast();
    return parts;
}

namespace {

// Refuses control characters and the marks that frame a command value, as in NAME=[x]. Such a
// character makes the input Invalid, so the line edit rejects the keystroke or paste. Empty text
// is Acceptable; whoever needs a name has to check for that.
class TCommandNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &iInput, int &iPosition) const override
    {
        Q_UNUSED(iPosition)
        for (const QChar c : std::as_const(iInput))
            if (c.unicode() < 32 || c == u'=' || c == u'[' || c == u']')
                return Invalid;
        return Acceptable;
    }
};

} // namespace

void RefuseCommandCharacters(QLineEdit *iEdit)
{
    // setValidator does not take ownership, so the edit is made the validator's parent and frees
    // it.
    iEdit->setValidator(new TCommandNameValidator(iEdit));
}

// Runs a command whose reply must be one record holding iField, and hands that value on in
// DialogText. On false DialogText keeps its earlier value, so callers may read it only after true.
bool RunDialogCommand(const QStringList &iInput, const QString &iField)
{
    TCommand command(true);
    if (!command.Run(iInput))
        return false;
    const TCommandTable &table = command.Table();
    const int field = table.FindFieldIndex(iField);
    if (table.RecordCount() != 1 || field < 0)
        return false;
    DialogText = table.GetValue(0, field).toString();
    return true;
}

void BuildNameDialog(QDialog *iForm, QFormLayout *iFields, QPushButton *&oOk, QPushButton *&oCancel)
{
    oOk = new QPushButton(QStringLiteral("OK"), iForm);
    oOk->setObjectName(QStringLiteral("ButtonOk"));
    oCancel = new QPushButton(QStringLiteral("Cancel"), iForm);
    oCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // With auto-default off, Qt does not pick a button for Enter by itself; the key is left to
    // ClickDialogButton.
    oOk->setAutoDefault(false);
    oCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(oOk);
    buttons->addWidget(oCancel);
    auto *layout = new QVBoxLayout(iForm);
    layout->addLayout(iFields);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint, so it grows when translated texts need more room and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ClickDialogButton(QKeyEvent *iEvent, QPushButton *iOk, QPushButton *iCancel)
{
    // Enter on the number pad arrives with KeypadModifier and must still count. Shift+Enter or
    // Ctrl+Enter gives false and stays with the caller.
    if (iEvent->modifiers() != Qt::NoModifier && iEvent->modifiers() != Qt::KeypadModifier)
        return false;
    if (iEvent->key() == Qt::Key_Return || iEvent->key() == Qt::Key_Enter) {
        // True means the key is used up, even when the button is disabled and click does nothing.
        iOk->click();
        return true;
    }
    if (iEvent->key() == Qt::Key_Escape) {
        iCancel->click();
        return true;
    }
    return false;
}

void ForceDirectory(const QString &iPath)
{
    // mkdir makes only the last folder of the path, so its parent has to exist.
    if (!iPath.isEmpty() && !QFileInfo(iPath).isDir())
        QDir().mkdir(iPath);
}

// Removes a folder with all it holds, depth first, since rmdir takes only empty folders. A path
// that does not exist counts as success; a plain file gives false and is kept.
bool DeleteDirectory(const QString &iPath)
{
    const QFileInfo info(iPath);
    // Links are tested before exists, which follows them: a link with a missing target would pass
    // as absent, and a link to a folder would have the target's contents deleted.
    if (info.isSymLink())
        return QFile::remove(iPath);
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    // Hidden and system entries are listed too, as one left behind would make the final rmdir
    // fail. "." and ".." must stay out, or the recursion would never end.
    const QFileInfoList entries = QDir(iPath).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.filePath();
        const bool removed
            = entry.isDir() && !entry.isSymLink() ? DeleteDirectory(path) : QFile::remove(path);
        // The first failure stops the work; entries removed before it stay removed.
        if (!removed)
            return false;
    }
    return QDir().rmdir(iPath);
}

// Rounds to the nearest thousand, with an exact half going to the even neighbour: 1500 gives 2,
// 2500 also gives 2, 2501 gives 3.
qint64 KilobytesOf(qint64 iBytes)
{
    qint64 quotient = iBytes / 1000;
    qint64 remainder = iBytes % 1000;
    // C++ division cuts toward zero, so negative input is moved to a remainder of 0 to 999 first.
    // -1500 turns from -1 and -500 into -2 and 500, and stays -2 because that is even.
    if (remainder < 0) {
        quotient -= 1;
        remainder += 1000;
    }
    if (remainder > 500 || (remainder == 500 && (quotient & 1)))
        ++quotient;
    return quotient;
}

void SetupFileList(TTreeList *iTree,
                   const QString &iNameColumn,
                   const QString &iSizeColumn,
                   int &oName,
                   int &oSize)
{
    TGridColumn name;
    name.Name = iNameColumn;
    name.Caption = QStringLiteral("Name");
    name.Width = 200;
    // The index from AddColumn is the key for later SetValue and Value calls, so it goes back to
    // the caller.
    oName = iTree->AddColumn(name);
    TGridColumn size;
    size.Name = iSizeColumn;
    size.Caption = QStringLiteral("Size");
    size.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The cells hold whole kilobytes from KilobytesOf, so the format only groups the digits and
    // adds the unit.
    size.Editor.DisplayFormat = QStringLiteral("#,###,###,##0 KB");
    oSize = iTree->AddColumn(size);
    iTree->SetEditable(false);
    iTree->SetAllowSorting(false);
    iTree->SetColumnAutoWidth(true);
    iTree->View()->setRootIsDecorated(false);
    // Without this policy the view would not emit customContextMenuRequested, on which the popup
    // menu depends.
    iTree->View()->setContextMenuPolicy(Qt::CustomContextMenu);
}

QStatusBar *BuildButtonBar(QWidget *iForm, QPushButton *&oOk, QPushButton *&oCancel)
{
    auto *bar = new QStatusBar(iForm);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    oOk = new QPushButton(QStringLiteral("OK"), bar);
    oOk->setObjectName(QStringLiteral("ButtonOk"));
    oCancel = new QPushButton(QStringLiteral("Cancel"), bar);
    oCancel->setObjectName(QStringLiteral("ButtonCancel"));
    oOk->setAutoDefault(false);
    oCancel->setAutoDefault(false);
    // Permanent widgets sit at the right end of a status bar, in the order they are added.
    bar->addPermanentWidget(oOk);
    bar->addPermanentWidget(oCancel);
    return bar;
}

// ---- Server file transfer

bool DownloadServerFile(const QString &iServerPath, const QString &iLocalFile)
{
    TCommand command(true);
    return DownloadServerFile(command, iServerPath, iLocalFile);
}

// Fetches the file as Base64 text and decodes it into iLocalFile. If the command fails, this
// function shows no message of its own; if the decoding or writing fails, it shows the error text.
bool DownloadServerFile(TCommand &iCommand, const QString &iServerPath, const QString &iLocalFile)
{
    if (!iCommand.Run(QStringList { QStringLiteral("GET FILE"),
                                    QStringLiteral("BASE64=True"),
                                    QStringLiteral("FILE=[") + iServerPath + u']' }))
        return false;
    QString error;
    if (!iCommand.Base64ToFile(iLocalFile, error)) {
        ShowMessageText(error);
        return false;
    }
    return true;
}

bool UploadServerFile(const QString &iLocalFile, const QString &iServerPath)
{
    TCommand command(true);
    // The request already carries OVERWRITE=True, so any question to the user has to be asked
    // before this call.
    command.Input() = QStringList { QStringLiteral("SET FILE"),
                                    QStringLiteral("BASE64=True"),
                                    QStringLiteral("CREATEDIRECTORY=True"),
                                    QStringLiteral("FILE=[") + iServerPath + u']',
                                    QStringLiteral("OVERWRITE=True") };
    QString error;
    // An unreadable file used to go up as an empty one, replacing the server's copy.
    if (!command.FileToBase64(iLocalFile, error)) {
        ShowMessageText(error);
        return false;
    }
    return command.Run(true);
}

// ---- TWinServerFileForm

TWinServerFileForm::TWinServerFileForm(const QString &iFormName,
                                       const QString &iCaption,
                                       const QString &iPopupName,
                                       const QString &iBarCaption,
                                       QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(iFormName);
    setWindowTitle(iCaption);
    // The form is deleted once closed, so the chosen path has to outlive it in DialogText.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    setMinimumSize(305, 200);
    resize(520, 420);

    // Returns the component with its own type, so that creating, naming and storing fit in one
    // statement. The names matter beyond lookup: the registry paths are built from those of the
    // form and the list, and a changed name would no longer find its stored settings.
    const auto named = [](auto *iComponent, const char *iName) {
        iComponent->setObjectName(QLatin1String(iName));
        return iComponent;
    };

    EditDirectory = named(new TBreadcrumbEdit(this), "EditDirectory");
    EditDirectory->Root()->SetName(QStringLiteral("Root"));
    EditDirectory->Root()->SetDisplayName(QStringLiteral("Root Directory"));
    EditDirectory->Root()->SetImageIndex(ImageDirectory);

    BarFile = named(new QToolBar(iBarCaption, this), "BarFile");
    BarFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    MenuFileNewDirectory
        = named(new QAction(QStringLiteral("New Directory"), this), "MenuFileNewDirectory");
    MenuFileRename = named(new QAction(QStringLiteral("Rename"), this), "MenuFileRename");
    MenuFileDelete = named(new QAction(QStringLiteral("Delete"), this), "MenuFileDelete");
    BarFile->addAction(MenuFileNewDirectory);
    BarFile->addSeparator();
    BarFile->addAction(MenuFileRename);
    BarFile->addAction(MenuFileDelete);

    TreeFiles = named(new TTreeList(this), "TreeFiles");
    // The kind is kept in a hidden column because the sort order and the tests for folder and file
    // rows read it from there.
    TGridColumn kind;
    kind.Name = QStringLiteral("TreeFilesKind");
    kind.Caption = QStringLiteral("Kind");
    kind.Visible = false;
    kind.Offered = false;
    TreeFilesKind = TreeFiles->AddColumn(kind);
    SetupFileList(TreeFiles,
                  QStringLiteral("TreeFilesName"),
                  QStringLiteral("TreeFilesSize"),
                  TreeFilesName,
                  TreeFilesSize);

    PopupFiles = new QMenu(this);
    PopupFiles->setObjectName(iPopupName);
    // The popup has its own actions beside those of the toolbar; both sets lead to the same slots
    // below.
    PopupFileNewDirectory
        = named(new QAction(QStringLiteral("New Directory"), this), "PopupFileNewDirectory");
    PopupFileRename = named(new QAction(QStringLiteral("Rename"), this), "PopupFileRename");
    PopupFileDelete = named(new QAction(QStringLiteral("Delete"), this), "PopupFileDelete");
    PopupFiles->addAction(PopupFileNewDirectory);
    PopupFiles->addSeparator();
    PopupFiles->addAction(PopupFileRename);
    PopupFiles->addAction(PopupFileDelete);
    for (QAction *action : { MenuFileNewDirectory, PopupFileNewDirectory })
        SetImageIndex(action, ImageNewDirectory);
    for (QAction *action : { MenuFileRename, PopupFileRename })
        SetImageIndex(action, ImageRename);
    for (QAction *action : { MenuFileDelete, PopupFileDelete })
        SetImageIndex(action, ImageDelete);

    StatusBar = BuildButtonBar(this, ButtonOk, ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(EditDirectory);
    layout->addWidget(BarFile);
    // Kept as a member so that a derived form can add widgets under the list, as TWinSaveFileForm
    // does. The stretch gives the spare height to the list.
    BodyLayout = new QVBoxLayout;
    BodyLayout->setContentsMargins(0, 0, 0, 0);
    BodyLayout->setSpacing(4);
    BodyLayout->addWidget(TreeFiles, 1);
    layout->addLayout(BodyLayout, 1);
    layout->addWidget(StatusBar);

    connect(EditDirectory,
            &TBreadcrumbEdit::NodeSelected,
            this,
            &TWinServerFileForm::EditDirectorySelected);
    connect(TreeFiles, &TTreeList::NodeDblClick, this, [this](int iNode, int) {
        TreeFilesDblClick(iNode);
    });
    connect(TreeFiles->View(),
            &QWidget::customContextMenuRequested,
            this,
            &TWinServerFileForm::TreeFilesContextMenu);
    // The kit signals only focus changes made through SetFocusedNode; the user's moves come
    // from the view's selection model.
    connect(TreeFiles->View()->selectionModel(),
            &QItemSelectionModel::currentChanged,
            this,
            [this](const QModelIndex &iCurrent) {
                // The current index may be invalid, for instance when the list is emptied, so an
                // override has to test the node before reading its row.
                TreeFilesFocusedChanged(TreeFiles->Model()->NodeOfIndex(iCurrent));
            });
    for (QAction *action : { MenuFileNewDirectory, PopupFileNewDirectory })
        connect(action, &QAction::triggered, this, &TWinServerFileForm::MenuFileNewDirectoryClick);
    for (QAction *action : { MenuFileRename, PopupFileRename })
        connect(action, &QAction::triggered, this, &TWinServerFileForm::MenuFileRenameClick);
    for (QAction *action : { MenuFileDelete, PopupFileDelete })
        connect(action, &QAction::triggered, this, &TWinServerFileForm::MenuFileDeleteClick);
    // The call is virtual and made at click time, so the derived form's OK handling runs.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinServerFileForm::ButtonCancelClick);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TWinServerFileForm::FormCreate()
{
    {
        // The inner block ends the registry object's life before the rest of the setup. FormClose
        // builds the same path, so that what is stored there is found here.
        TFormRegistry registry(QStringLiteral("Form\\") + objectName());
        LoadSettings(registry);
    }
    // A stored layout may carry a user's order; the rows always go by kind, then name.
    TreeFiles->SetSortOrder(
        { { TreeFilesKind, Qt::AscendingOrder }, { TreeFilesName, Qt::AscendingOrder } });

    SetSmallImages(TreeFiles);
    SetSmallImages(EditDirectory);
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
    // Neither the kit's headers nor the breadcrumb's root are known to the form translation.
    TreeFiles->SetColumnCaption(TreeFilesName, TranslateText(QStringLiteral("Name")));
    TreeFiles->SetColumnCaption(TreeFilesSize, TranslateText(QStringLiteral("Size")));
    TreeFiles->SetColumnCaption(TreeFilesKind, TranslateText(QStringLiteral("Kind")));
    EditDirectory->Root()->SetDisplayName(TranslateText(QStringLiteral("Root Directory")));
}

void TWinServerFileForm::LoadSettings(TFormRegistry &iRegistry)
{
    iRegistry.LoadForm(this);
    // Must build the same key as SaveSettings, or the list layout is not found again.
    LoadTreeListLayout(TreeFiles, iRegistry.FileName() + u'\\' + TreeFiles->objectName());
}

void TWinServerFileForm::SaveSettings(TFormRegistry &iRegistry)
{
    iRegistry.SaveForm(this);
    SaveTreeListLayout(TreeFiles, iRegistry.FileName() + u'\\' + TreeFiles->objectName());
}

void TWinServerFileForm::FormClose()
{
    // Settings are stored once for each form, however often done is reached.
    if (FClosed)
        return;
    FClosed = true;
    TFormRegistry registry(QStringLiteral("Form\\") + objectName());
    SaveSettings(registry);
}

void TWinServerFileForm::done(int iResult)
{
    // accept, reject and the window's close box all end in done, so this one place covers them.
    // Saving comes first, while the form is still open.
    FormClose();
    QDialog::done(iResult);
}

void TWinServerFileForm::keyPressEvent(QKeyEvent *iEvent)
{
    if (!ClickDialogButton(iEvent, ButtonOk, ButtonCancel))
        QDialog::keyPressEvent(iEvent);
}

void TWinServerFileForm::ButtonCancelClick()
{
    reject();
}

void TWinServerFileForm::LoadFileList()
{
    // The upload form answers with the name in its edit field, so the matching row gets the focus.
    Reload(DefaultFocusName());
}

void TWinServerFileForm::LoadFileList(const QString &iFocus)
{
    Reload(iFocus);
}

void TWinServerFileForm::Reload(const QString &iFocus)
{
    // The old rows go before the command runs, so a failed request shows an empty list and not the
    // contents of another folder.
    TreeFiles->BeginUpdate();
    TreeFiles->Clear();
    TreeFiles->EndUpdate();

    TCommand command(true);
    if (!command.Run(QStringList { QStringLiteral("SHOW FILES"),
                                   QStringLiteral("DIRECTORY=") + GetBreadcrumbPath(EditDirectory),
                                   QStringLiteral("SUBDIRECTORIES=False") }))
        return;
    const TCommandTable &table = command.Table();
    const int kindField = table.FindFieldIndex(QStringLiteral("Kind"));
    const int nameField = table.FindFieldIndex(QStringLiteral("Name"));
    const int sizeField = table.FindFieldIndex(QStringLiteral("Size"));
    // All three columns are needed to fill a row; a reply without one of them leaves the list
    // empty.
    if (kindField < 0 || nameField < 0 || sizeField < 0)
        return;

    // The wanted name is trimmed and put in upper case once, then compared with each row in the
    // same form: " Readme.txt" finds "README.TXT".
    const QString focus = iFocus.trimmed().toUpper();
    int focused = -1;
    TreeFiles->BeginUpdate();
    for (int record = 0; record < table.RecordCount(); ++record) {
        const QString kind = table.GetValue(record, kindField).toString();
        const QString name = table.GetValue(record, nameField).toString();
        // Stays invalid for folders and for sizes that are not numbers, which leaves the cell
        // without a value instead of showing 0.
        QVariant size;
        if (kind == QLatin1String(KindFile)) {
            bool ok = false;
            const qint64 bytes = table.GetValue(record, sizeField).toLongLong(&ok);
            if (ok)
                size = KilobytesOf(bytes);
        } else if (kind != QLatin1String(KindDirectory)) {
            // Rows of a kind other than file or folder are not shown.
            continue;
        }
        const int node = TreeFiles->AddNode();
        TreeFiles->SetValue(node, TreeFilesKind, kind);
        TreeFiles->SetValue(node, TreeFilesName, name);
        TreeFiles->SetValue(node, TreeFilesSize, size);
        TreeFiles->SetImageIndex(node,
                                 kind == QLatin1String(KindFile) ? ImageFile : ImageDirectory);
        // The first match in the server's order wins.
        if (focused < 0 && !focus.isEmpty() && name.trimmed().toUpper() == focus)
            focused = node;
    }
    TreeFiles->EndUpdate();

    // Asked after EndUpdate, so the first row is taken as shown and not as received. An empty list
    // gives -1 and no focus is set.
    if (focused < 0 && FocusFirstRow())
        focused = TreeFiles->Model()->ShownChildren(-1).value(0, -1);
    if (focused >= 0)
        TreeFiles->SetFocusedNode(focused);
}

int TWinServerFileForm::FocusedRow() const
{
    const int node = TreeFiles->FocusedNode();
    // Turns a focus that is not on a real row into -1, the one value callers have to test.
    return TreeFiles->IsNode(node) ? node : -1;
}

QString TWinServerFileForm::RowKind(int iNode) const
{
    return TreeFiles->Value(iNode, TreeFilesKind).toString();
}

QString TWinServerFileForm::RowName(int iNode) const
{
    return TreeFiles->Value(iNode, TreeFilesName).toString();
}

bool TWinServerFileForm::IsDirectoryRow(int iNode) const
{
    // IsNode comes first, so -1 may be passed and simply gives false.
    return TreeFiles->IsNode(iNode) && RowKind(iNode) == QLatin1String(KindDirectory);
}

bool TWinServerFileForm::IsFileRow(int iNode) const
{
    return TreeFiles->IsNode(iNode) && RowKind(iNode) == QLatin1String(KindFile);
}

void TWinServerFileForm::EditDirectorySelected()
{
    // Selecting the folder already shown cuts nothing and so costs no request.
    if (TruncateBreadcrumbPath(EditDirectory))
        LoadFileList();
}

void TWinServerFileForm::TreeFilesDblClick(int iNode)
{
    if (IsDirectoryRow(iNode)) {
        // The name is read before the reload, which clears the row.
        AddBreadcrumbFolder(EditDirectory, RowName(iNode));
        LoadFileList();
    } else if (IsFileRow(iNode)) {
        // Goes through the button, so a disabled OK also stops the double click.
        ButtonOk->click();
    }
}

void TWinServerFileForm::TreeFilesContextMenu(const QPoint &iPos)
{
    // The position is relative to the viewport, not the view, whose header would shift the menu.
    PopupFiles->popup(TreeFiles->View()->viewport()->mapToGlobal(iPos));
}

void TWinServerFileForm::MenuFileNewDirectoryClick()
{
    auto *form = new TWinNewDirectoryForm(this);
    form->LoadDirectory(GetBreadcrumbPath(EditDirectory));
    // The form may be gone once ExecModal returns, so only DialogText is read afterwards.
    if (ExecModal(form) != QDialog::Accepted)
        return;
    // Focuses the name the server reported, which need not equal the typed one.
    LoadFileList(DialogText);
    TreeFiles->View()->setFocus();
}

void TWinServerFileForm::MenuFileRenameClick()
{
    const int node = FocusedRow();
    if (node < 0)
        return;
    auto *form = new TWinRenameFileForm(this);
    // The dialog gets the full path and splits off the name itself.
    form->LoadFile(GetBreadcrumbFilePath(EditDirectory, RowName(node)));
    if (ExecModal(form) != QDialog::Accepted)
        return;
    LoadFileList(DialogText);
    TreeFiles->View()->setFocus();
}

void TWinServerFileForm::MenuFileDeleteClick()
{
    const int node = FocusedRow();
    if (node < 0)
        return;
    const QString name = RowName(node);
    if (AskFormatted(QStringLiteral("Delete \"%s\"?"), name) != 0)
        return;
    // Path and kind are worked out while the row still exists; the folder or file command depends
    // on the kind.
    const QString path = GetBreadcrumbFilePath(EditDirectory, name);
    const bool directory = IsDirectoryRow(node);
    TCommand command(true);
    const QStringList input = directory
        ? QStringList { QStringLiteral("DELETE DIRECTORY"),
                        QStringLiteral("DIRECTORY=[") + path + u']' }
        : QStringList { QStringLiteral("DELETE FILE"), QStringLiteral("FILE=[") + path + u']' };
    // When the server refuses, the list and its focus stay as they are.
    if (command.Run(input))
        LoadFileList();
}
