/*
 * Builds the frame that the open and save dialogs share: a file list between a tool bar and a
 * button bar, with rename and delete on the bar and in a popup menu. A descendant's constructor
 * adds its own widgets to BodyLayout and then calls FormCreate; the list is filled later by
 * LoadFileList, which asks the server anew at each call. Rename and delete send their change and
 * then fill the list again instead of editing rows, so the rows show what the server reports.
 * Accept and reject both end in done, which stores placement and list layout.
 */
#include "workspace/WinWorkspaceFile.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilFormRegistry.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinMessage.h"
#include "core/forms/WinServerFile.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "platform/grid/GridRegistry.h"
#include "platform/grid/TreeList.h"
#include "workspace/WinRenameWorkspace.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

TWinWorkspaceFileForm::TWinWorkspaceFileForm(const QString &iFormName,
                                             const QString &iCaption,
                                             QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(iFormName);
    setWindowTitle(iCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    setMinimumSize(305, 200);
    resize(420, 380);

    // Gives the component back in its own type, so it can be assigned directly. The name of
    // TreeWorkspace is also part of the key for its stored layout.
    const auto named = [](auto *iComponent, const char *iName) {
        iComponent->setObjectName(QLatin1String(iName));
        return iComponent;
    };

    BarWorkspace = named(new QToolBar(QStringLiteral("Workspace"), this), "BarWorkspace");
    BarWorkspace->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    MenuWorkspaceRename = named(new QAction(QStringLiteral("Rename"), this), "MenuWorkspaceRename");
    MenuWorkspaceDelete = named(new QAction(QStringLiteral("Delete"), this), "MenuWorkspaceDelete");
    BarWorkspace->addAction(MenuWorkspaceRename);
    BarWorkspace->addAction(MenuWorkspaceDelete);

    TreeWorkspace = named(new TTreeList(this), "TreeWorkspace");
    // Also sets the two column indexes, which the list cannot be filled or captioned without.
    SetupFileList(TreeWorkspace,
                  QStringLiteral("TreeWorkspaceName"),
                  QStringLiteral("TreeWorkspaceSize"),
                  TreeWorkspaceName,
                  TreeWorkspaceSize);
    TreeWorkspace->SetMultiSelect(true);

    PopupWorkspace = named(new QMenu(this), "PopupWorkspace");
    PopupWorkspaceRename
        = named(new QAction(QStringLiteral("Rename"), this), "PopupWorkspaceRename");
    PopupWorkspaceDelete
        = named(new QAction(QStringLiteral("Delete"), this), "PopupWorkspaceDelete");
    PopupWorkspace->addAction(PopupWorkspaceRename);
    PopupWorkspace->addAction(PopupWorkspaceDelete);
    // Bar and popup have their own actions; each pair gets one image here and one handler below.
    for (QAction *action : { MenuWorkspaceRename, PopupWorkspaceRename })
        SetImageIndex(action, ImageRename);
    for (QAction *action : { MenuWorkspaceDelete, PopupWorkspaceDelete })
        SetImageIndex(action, ImageDelete);

    // Sets both button pointers, so the connects below depend on it.
    StatusBar = BuildButtonBar(this, ButtonOk, ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BarWorkspace);
    BodyLayout = new QVBoxLayout;
    BodyLayout->setContentsMargins(0, 0, 0, 0);
    BodyLayout->setSpacing(4);
    // The list takes the spare height; a widget added after it keeps its own height beneath.
    BodyLayout->addWidget(TreeWorkspace, 1);
    layout->addLayout(BodyLayout, 1);
    layout->addWidget(StatusBar);

    connect(TreeWorkspace->View(),
            &QWidget::customContextMenuRequested,
            this,
            [this](const QPoint &iPos) {
                // The view reports the position in viewport coordinates, so the viewport has to
                // map it to the screen.
                PopupWorkspace->popup(TreeWorkspace->View()->viewport()->mapToGlobal(iPos));
            });
    for (QAction *action : { MenuWorkspaceRename, PopupWorkspaceRename })
        connect(
            action, &QAction::triggered, this, &TWinWorkspaceFileForm::MenuWorkspaceRenameClick);
    for (QAction *action : { MenuWorkspaceDelete, PopupWorkspaceDelete })
        connect(
            action, &QAction::triggered, this, &TWinWorkspaceFileForm::MenuWorkspaceDeleteClick);
    // Calls the virtual method at click time, so the descendant's version runs.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinWorkspaceFileForm::ButtonCancelClick);

    // The starting place, before FormCreate loads a stored one. With a free area of 1920 x 1040 at
    // the origin and the size 420 x 380, the centers are (959, 519) and (209, 189), which puts the
    // dialog at (750, 330).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TWinWorkspaceFileForm::SettingsKey() const
{
    // The form's name keeps the settings of the dialogs apart, as in "Form\WinLoadWorkspaceForm".
    return QStringLiteral("Form\\") + objectName();
}

void TWinWorkspaceFileForm::FormCreate()
{
    {
        TFormRegistry registry(SettingsKey());
        registry.LoadForm(this);
        LoadTreeListLayout(TreeWorkspace,
                           registry.FileName() + u'\\' + TreeWorkspace->objectName());
    }
    SetSmallImages(TreeWorkspace);
    AssignImages(this);
    TranslateForm(this);
    // The form translation does not reach the kit's headers.
    TreeWorkspace->SetColumnCaption(TreeWorkspaceName, TranslateText(QStringLiteral("Name")));
    TreeWorkspace->SetColumnCaption(TreeWorkspaceSize, TranslateText(QStringLiteral("Size")));
}

void TWinWorkspaceFileForm::done(int iResult)
{
    // Saves at the first call only. It comes before QDialog::done, which closes the form and, with
    // WA_DeleteOnClose, has it freed.
    if (!FClosed) {
        FClosed = true;
        TFormRegistry registry(SettingsKey());
        registry.SaveForm(this);
        SaveTreeListLayout(TreeWorkspace,
                           registry.FileName() + u'\\' + TreeWorkspace->objectName());
    }
    QDialog::done(iResult);
}

void TWinWorkspaceFileForm::keyPressEvent(QKeyEvent *iEvent)
{
    if (!ClickDialogButton(iEvent, ButtonOk, ButtonCancel))
        QDialog::keyPressEvent(iEvent);
}

void TWinWorkspaceFileForm::ButtonCancelClick()
{
    reject();
}

void TWinWorkspaceFileForm::LoadFileList(const QString &iFocus)
{
    // Emptied before the command runs, so a failure leaves an empty list instead of outdated rows.
    TreeWorkspace->BeginUpdate();
    TreeWorkspace->Clear();
    TreeWorkspace->EndUpdate();

    TCommand command(true);
    if (!command.Run(QStringList { QStringLiteral("SHOW FILES"),
                                   QStringLiteral("DIRECTORY=Workspace"),
                                   QStringLiteral("SUBDIRECTORIES=False") }))
        return;
    const TCommandTable &table = command.Table();
    const int kindField = table.FindFieldIndex(QStringLiteral("Kind"));
    const int nameField = table.FindFieldIndex(QStringLiteral("Name"));
    const int sizeField = table.FindFieldIndex(QStringLiteral("Size"));
    // All three columns are needed; without one of them the list stays empty.
    if (kindField < 0 || nameField < 0 || sizeField < 0)
        return;

    int focused = -1;
    TreeWorkspace->BeginUpdate();
    for (int record = 0; record < table.RecordCount(); ++record) {
        // Entries of any other kind get no row.
        if (table.GetValue(record, kindField).toString()
            != QLatin1String(TWinServerFileForm::KindFile))
            continue;
        const QString name = table.GetValue(record, nameField).toString();
        bool ok = false;
        const qint64 bytes = table.GetValue(record, sizeField).toLongLong(&ok);
        const int node = TreeWorkspace->AddNode();
        TreeWorkspace->SetValue(node, TreeWorkspaceName, name);
        // A size that is not a number shows as an empty cell, not as zero.
        TreeWorkspace->SetValue(
            node, TreeWorkspaceSize, ok ? QVariant(KilobytesOf(bytes)) : QVariant());
        TreeWorkspace->SetImageIndex(node, TWinServerFileForm::ImageFile);
        // Exactly: the server's names are case-sensitive.
        if (focused < 0 && !iFocus.isEmpty() && name == iFocus)
            focused = node;
    }
    TreeWorkspace->EndUpdate();

    // value(0, -1) gives -1 when no row is shown, and then nothing is focused.
    if (focused < 0 && FocusFirstRow())
        focused = TreeWorkspace->Model()->ShownChildren(-1).value(0, -1);
    if (focused >= 0)
        TreeWorkspace->SetFocusedNode(focused);
}

int TWinWorkspaceFileForm::FocusedRow() const
{
    const int node = TreeWorkspace->FocusedNode();
    // A number that is not a node of the list comes out as -1, so callers need to test only for a
    // negative value.
    return TreeWorkspace->IsNode(node) ? node : -1;
}

QString TWinWorkspaceFileForm::RowName(int iNode) const
{
    return TreeWorkspace->Value(iNode, TreeWorkspaceName).toString();
}

void TWinWorkspaceFileForm::MenuWorkspaceRenameClick()
{
    const int node = FocusedRow();
    if (node < 0) {
        ShowMessageTranslated(QStringLiteral("Nothing selected."));
        return;
    }
    // The form frees itself when it closes, so it is not used after ExecModal; the new name comes
    // from DialogText.
    auto *form = new TWinRenameWorkspaceForm(this);
    form->LoadFile(RowName(node));
    if (ExecModal(form) != QDialog::Accepted)
        return;
    // Focuses the renamed row, found under the name that the server gave.
    LoadFileList(DialogText);
    TreeWorkspace->View()->setFocus();
}

void TWinWorkspaceFileForm::MenuWorkspaceDeleteClick()
{
    QStringList names;
    for (int node : TreeWorkspace->SelectedNodes())
        names.append(RowName(node));
    if (names.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("Nothing selected."));
        return;
    }
    // Sorted for the question; the FILE lines of the command follow the same order.
    std::stable_sort(names.begin(), names.end(), [](const QString &iLeft, const QString &iRight) {
        return CompareTextNoCase(iLeft, iRight) < 0;
    });
    const auto quoted = [](const QString &iName) { return u'"' + iName + u'"'; };
    int answer;
    // A single name gets its quotes from the format, several get theirs from quoted. For a, b and
    // c the question reads: Delete workspaces "a", "b" and "c"?
    if (names.size() == 1) {
        answer = AskFormatted(QStringLiteral("Delete workspace \"%s\"?"), names.first());
    } else {
        QStringList first;
        for (qsizetype i = 0; i + 1 < names.size(); ++i)
            first.append(quoted(names.at(i)));
        answer = AskFormatted(QStringLiteral("Delete workspaces %s and %s?"),
                              first.join(QStringLiteral(", ")),
                              quoted(names.last()));
    }
    // Only answer 0 goes on to delete.
    if (answer != 0)
        return;
    // One command carries all the files, with a FILE line for each.
    QStringList input { QStringLiteral("DELETE FILE") };
    for (const QString &name : std::as_const(names))
        input.append(QStringLiteral("FILE=[Workspace/") + name + u']');
    TCommand command(true);
    // Filled again also after a failure: some of the files may be gone.
    command.Run(input);
    LoadFileList();
    TreeWorkspace->View()->setFocus();
}
