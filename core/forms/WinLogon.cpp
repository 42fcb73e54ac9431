/*
 * Lets the user edit the settings of the shared connection object and logs on with them.
 * LoadConnection copies the settings into the controls, and nothing goes back until ButtonOkClick,
 * which closes the old session, writes the controls to the connection and calls Connect. Success
 * closes the dialog as accepted; failure leaves it open for another try. The recent list only
 * fills the controls, so picking an entry still needs OK. The console and the add-in differ in the
 * workbook field, in when the recent menu is rebuilt and in what follows a logon.
 */
#include "core/forms/WinLogon.h"

#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilString.h"
#include "core/forms/StyleModule.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilTranslate.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// The order is fixed: the widget pointers have no value before CreateComponents, and the three
// later steps use them.
TWinLogonForm::TWinLogonForm(QWidget *iParent)
    : QDialog(iParent)
{
    CreateComponents();
    LayoutComponents();
    ConnectComponents();
    FormCreate();
}

TWinLogonForm::~TWinLogonForm() = default;

bool TWinLogonForm::Execute(QWidget *iParent)
{
    // Allocated on the heap because the form has WA_DeleteOnClose. The result comes from
    // ExecModal, not from the form, which may no longer exist by then.
    auto *form = new TWinLogonForm(iParent);
    form->LoadConnection();
    return ExecModal(form) == QDialog::Accepted;
}

void TWinLogonForm::CreateComponents()
{
    setObjectName(QStringLiteral("WinLogonForm"));
    setWindowTitle(QStringLiteral("Logon"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    const auto named = [](auto *iWidget, const char *iName) {
        iWidget->setObjectName(QString::fromLatin1(iName));
        return iWidget;
    };

    PageControl = named(new QTabWidget(this), "PageControl");
    TabUser = named(new QWidget(PageControl), "TabUser");
    TabConnection = named(new QWidget(PageControl), "TabConnection");

    LabelUser = named(new QLabel(QStringLiteral("User"), TabUser), "LabelUser");
    EditUser = named(new QLineEdit(TabUser), "EditUser");
    LabelPassword = named(new QLabel(QStringLiteral("Password"), TabUser), "LabelPassword");
    EditPassword = named(new QLineEdit(TabUser), "EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    EditSavePassword
        = named(new QCheckBox(QStringLiteral("Save Password"), TabUser), "EditSavePassword");
    LabelDatabase = named(new QLabel(QStringLiteral("Database"), TabUser), "LabelDatabase");
    EditDatabase = named(new QLineEdit(TabUser), "EditDatabase");
    // The console has no workbook.
    if (!ConsoleVariant()) {
        LabelWorkbook = named(new QLabel(QStringLiteral("Workbook"), TabUser), "LabelWorkbook");
        EditWorkbook = named(new QLineEdit(TabUser), "EditWorkbook");
    }

    LabelHost = named(new QLabel(QStringLiteral("Host"), TabConnection), "LabelHost");
    EditHost = named(new QLineEdit(TabConnection), "EditHost");
    LabelPort = named(new QLabel(QStringLiteral("Port"), TabConnection), "LabelPort");
    EditPort = named(new QSpinBox(TabConnection), "EditPort");
    // A spin box clamps what setValue gives it, so a stored port of 70000 would appear, and be
    // written back on OK, as 65535.
    EditPort->setRange(0, 65535);
    LabelTimeout = named(new QLabel(QStringLiteral("Timeout"), TabConnection), "LabelTimeout");
    EditTimeout = named(new QSpinBox(TabConnection), "EditTimeout");
    // A stored timeout of 0 is raised to 1 in the same way when it is loaded.
    EditTimeout->setRange(1, 86400);
    EditTimeout->setSingleStep(10);
    EditTls = named(new QCheckBox(QStringLiteral("TLS"), TabConnection), "EditTls");

    PanelBottom = named(new QWidget(this), "PanelBottom");
    ButtonRecent = named(new QPushButton(QStringLiteral("Recent"), PanelBottom), "ButtonRecent");
    ButtonOk = named(new QPushButton(QStringLiteral("OK"), PanelBottom), "ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = named(new QPushButton(QStringLiteral("Cancel"), PanelBottom), "ButtonCancel");

    PopupRecent = named(new QMenu(this), "PopupRecent");
    MenuRecentList = named(new QActionGroup(PopupRecent), "MenuRecentList");
    // The entries are commands, not alternatives, so the group does not need to keep one of them
    // checked. It serves to find the old entries again when the menu is refilled.
    MenuRecentList->setExclusive(false);
    // Also marks the insertion point: MenuRecentListGetData puts the entries in front of it, which
    // keeps "Clear List" at the bottom.
    MenuRecentSeparator = PopupRecent->addSeparator();
    MenuRecentSeparator->setObjectName(QStringLiteral("MenuRecentSeparator"));
    MenuRecentClear
        = named(new QAction(QStringLiteral("Clear List"), PopupRecent), "MenuRecentClear");
    MenuRecentClear->setToolTip(QStringLiteral("Clear List"));
    MenuRecentClear->setStatusTip(QStringLiteral("Clear List"));
    PopupRecent->addAction(MenuRecentClear);
}

void TWinLogonForm::LayoutComponents()
{
    auto *userLayout = new QFormLayout(TabUser);
    userLayout->addRow(LabelUser, EditUser);
    userLayout->addRow(LabelPassword, EditPassword);
    // The empty label puts the check box in the column of the edits.
    userLayout->addRow(QString(), EditSavePassword);
    userLayout->addRow(LabelDatabase, EditDatabase);
    if (EditWorkbook)
        userLayout->addRow(LabelWorkbook, EditWorkbook);

    auto *connectionLayout = new QFormLayout(TabConnection);
    connectionLayout->addRow(LabelHost, EditHost);
    connectionLayout->addRow(LabelPort, EditPort);
    connectionLayout->addRow(LabelTimeout, EditTimeout);
    connectionLayout->addRow(QString(), EditTls);

    PageControl->addTab(TabUser, QStringLiteral("User"));
    PageControl->addTab(TabConnection, QStringLiteral("Connection"));

    auto *bottomLayout = new QHBoxLayout(PanelBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(ButtonRecent);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(ButtonOk);
    bottomLayout->addWidget(ButtonCancel);

    auto *formLayout = new QVBoxLayout(this);
    formLayout->addWidget(PageControl);
    formLayout->addWidget(PanelBottom);
    formLayout->setSizeConstraint(QLayout::SetFixedSize);
    EditUser->setMinimumWidth(260);
}

void TWinLogonForm::ConnectComponents()
{
    connect(ButtonOk, &QPushButton::clicked, this, &TWinLogonForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinLogonForm::ButtonCancelClick);
    connect(ButtonRecent, &QPushButton::clicked, this, &TWinLogonForm::ButtonRecentClick);
    connect(MenuRecentClear, &QAction::triggered, this, &TWinLogonForm::MenuRecentClearClick);
    // The console rebuilds the list when the button is pressed.
    if (!ConsoleVariant())
        connect(PopupRecent, &QMenu::aboutToShow, this, &TWinLogonForm::MenuRecentListGetData);
    // Keyboard preview: the form sees Enter and Escape before its controls do.
    WatchKeys(this);
}

// Qt delivers a key to the focused control first, so a filter on the form alone would see just the
// keys the controls ignored. The search covers nested children, but only those that exist now; a
// control added later needs its own filter. Menus and widgets inside them are left out so that
// Enter and Escape keep working the open menu.
void TWinLogonForm::WatchKeys(QWidget *iWidget)
{
    iWidget->installEventFilter(this);
    const QList<QWidget *> children = iWidget->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (!qobject_cast<QMenu *>(child) && !qobject_cast<QMenu *>(child->window()))
            child->installEventFilter(this);
    }
}

void TWinLogonForm::FormCreate()
{
    if (!ConsoleVariant()) {
        AssignImages(this);
        TranslateForm(this);
    }
    // The user page must be in front for FormShow, which puts the focus on one of its edits.
    PageControl->setCurrentWidget(TabUser);
}

// With a user name already filled in, the password is what is left to type.
void TWinLogonForm::FormShow()
{
    if (!EditUser->text().isEmpty())
        EditPassword->setFocus();
    else
        EditUser->setFocus();
}

void TWinLogonForm::showEvent(QShowEvent *iEvent)
{
    QDialog::showEvent(iEvent);
    // Spontaneous events come from the window system, for example when the window is restored.
    // Acting on them would pull the focus out of the field being edited.
    if (!iEvent->spontaneous())
        FormShow();
}

// Returning true stops the key here; otherwise QDialog would handle the same Enter or Escape a
// second time. Since the buttons are watched too, Enter acts as OK even while Cancel or Recent has
// the focus. The keypad modifier is allowed because the keypad's Enter key carries it.
bool TWinLogonForm::eventFilter(QObject *iWatched, QEvent *iEvent)
{
    if (iEvent->type() == QEvent::KeyPress) {
        const auto *event = static_cast<QKeyEvent *>(iEvent);
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (FormKeyDown(event->key()))
                return true;
        }
    }
    return QDialog::eventFilter(iWatched, iEvent);
}

bool TWinLogonForm::FormKeyDown(int iKey)
{
    switch (iKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ButtonOkClick();
        return true;
    case Qt::Key_Escape:
        ButtonCancelClick();
        return true;
    default:
        return false;
    }
}

// Without a connection the controls keep their initial values.
void TWinLogonForm::LoadConnection()
{
    const TConnection *connection = LogonConnection();
    if (!connection)
        return;
    EditHost->setText(connection->Host());
    EditPort->setValue(connection->Port());
    EditTls->setChecked(connection->Tls());
    EditTimeout->setValue(connection->Timeout());
    EditUser->setText(connection->User());
    EditPassword->setText(connection->Password());
    EditSavePassword->setChecked(connection->SavePassword());
    EditDatabase->setText(connection->Database());
    // Null in the console, so this pointer doubles as the test for the variant.
    if (EditWorkbook)
        EditWorkbook->setText(connection->Workbook());
}

// The old session is closed before the settings change, and Connect runs after the last of them is
// set. A failed logon therefore leaves the new settings in the connection and no return to the
// previous session, but nothing is saved here.
void TWinLogonForm::ButtonOkClick()
{
    TConnection *connection = LogonConnection();
    if (!connection)
        return;
    // The default is written into the edit, not just used, so the user sees which host was tried.
    if (EditHost->text().trimmed().isEmpty())
        EditHost->setText(QStringLiteral("127.0.0.1"));

    // The session of the previous settings is closed first.
    Disconnect();

    const QString user = EditUser->text();
    // Blanks around the name and its case do not matter for the comparison. The flag is set again
    // at each OK, so a later logon with an ordinary name turns it off.
    FDebugWord = TrimText(user).toUpper() == QString::fromLatin1(DebugUser).toUpper();
    connection->SetHost(EditHost->text());
    connection->SetPort(EditPort->value());
    connection->SetTls(EditTls->isChecked());
    connection->SetTimeout(EditTimeout->value());
    // For the debug name just the first three characters are passed on as the user: "SysTrace"
    // logs on as "Sys", with the password from the dialog. Other names go through unchanged.
    connection->SetUser(FDebugWord ? user.left(3) : user);
    connection->SetPassword(EditPassword->text());
    connection->SetSavePassword(EditSavePassword->isChecked());
    connection->SetDatabase(EditDatabase->text());
    if (EditWorkbook)
        connection->SetWorkbook(EditWorkbook->text());

    const bool ok = Connect();
    if (ConsoleVariant()) {
        // Hooks may be unset and are tested before the call. The debug mode is set before
        // SessionChanged is emitted, so receivers of the signal already find the new mode.
        if (ok && LogonHooks().SetDebugMode)
            LogonHooks().SetDebugMode(FDebugWord);
        // The main window follows the connection, also after a failed logon.
        emit connection->SessionChanged();
        if (!ok)
            return;
        connection->SaveRegistry();
        connection->AddRecent(); // saves the recent list itself
    } else {
        // A failed logon ends here, before the workspaces are emptied, so they survive a mistyped
        // password.
        if (!ok)
            return;
        if (LogonHooks().EmptyWorkspaces)
            LogonHooks().EmptyWorkspaces();
        if (LogonHooks().SetDebugMode)
            LogonHooks().SetDebugMode(FDebugWord);
        connection->SaveRegistry();
        connection->AddRecent();
        connection->SaveRecentRegistry();
    }
    // This result is what makes Execute return true.
    done(QDialog::Accepted);
}

void TWinLogonForm::ButtonCancelClick()
{
    done(QDialog::Rejected);
}

void TWinLogonForm::ButtonRecentClick()
{
    // The console has no aboutToShow connection, so the entries must be rebuilt before the menu
    // opens.
    if (ConsoleVariant())
        MenuRecentListGetData();
    // Places the menu's top left corner at the button's bottom left. popup() returns at once; the
    // choice arrives later through the actions' signals.
    PopupRecent->popup(ButtonRecent->mapToGlobal(QPoint(0, ButtonRecent->height())));
}

void TWinLogonForm::MenuRecentListGetData()
{
    // A copy of the list, so removing actions from the group inside the loop does not disturb the
    // iteration.
    const QList<QAction *> old = MenuRecentList->actions();
    for (QAction *action : old) {
        MenuRecentList->removeAction(action);
        PopupRecent->removeAction(action);
        delete action;
    }
    // The old entries are gone by now, so without a connection the menu shows none.
    const TConnection *connection = LogonConnection();
    if (!connection)
        return;
    const TRecentArray &recent = connection->Recent();
    for (int i = 0; i < recent.size(); ++i) {
        const TRecent &entry = recent.at(i);
        auto *action = new QAction(
            ConnectionCaption(entry.User, entry.Database, entry.Host, entry.Port, false),
            PopupRecent);
        action->setObjectName(QStringLiteral("MenuRecentList%1").arg(i));
        MenuRecentList->addAction(action);
        // Inserting each action before the separator keeps the order of the recent list: indexes
        // 0, 1 and 2 appear from top to bottom.
        PopupRecent->insertAction(MenuRecentSeparator, action);
        // The index is captured, not the entry, so it refers to the list as it is when clicked;
        // MenuRecentListClick checks the range for that reason.
        connect(action, &QAction::triggered, this, [this, i] { MenuRecentListClick(i); });
    }
}

void TWinLogonForm::MenuRecentListClick(int iIndex)
{
    const TConnection *connection = LogonConnection();
    if (!connection || iIndex < 0 || iIndex >= connection->Recent().size())
        return;
    // A copy, so the values used below do not depend on the connection's list staying unchanged.
    const TRecent entry = connection->Recent().at(iIndex);
    EditHost->setText(entry.Host);
    EditPort->setValue(entry.Port);
    EditTls->setChecked(entry.Tls);
    EditTimeout->setValue(entry.Timeout);
    EditUser->setText(entry.User);
    EditPassword->setText(entry.Password);
    EditSavePassword->setChecked(entry.SavePassword);
    EditDatabase->setText(entry.Database);
    if (EditWorkbook)
        EditWorkbook->setText(entry.Workbook);
    PageControl->setCurrentWidget(TabUser);
    EditPassword->setFocus();
    // The stored password is selected, so it can be kept with Enter or replaced by typing.
    EditPassword->selectAll();
}

void TWinLogonForm::MenuRecentClearClick()
{
    TConnection *connection = LogonConnection();
    if (!connection)
        return;
    // Empties the list in memory straight away, even if the dialog is cancelled afterwards. The
    // open menu's actions are replaced at the next rebuild.
    connection->ClearRecent();
    // The add-in's logon saves the list with its OK.
    if (ConsoleVariant())
        connection->SaveRecentRegistry();
}
