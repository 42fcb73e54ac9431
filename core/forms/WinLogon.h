#pragma once

#include <QDialog>

class QActionGroup;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

// The modal logon dialog: edits the settings of the one connection and logs on with them.
// Freed when closed. The opener calls LoadConnection before showing it; the result is
// Accepted after a successful logon, Rejected otherwise.
class TWinLogonForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinLogonForm(QWidget *iParent = nullptr);
    ~TWinLogonForm() override;

    // Creates the dialog, loads the connection into it and shows it modally; true after a
    // successful logon.
    static bool Execute(QWidget *iParent = nullptr);

    void LoadConnection();
    // Whether the debug word was typed at the last OK.
    bool DebugWord() const { return FDebugWord; }

    // The built-in debug user name.
    static constexpr const char *DebugUser = "SysTrace";

    QTabWidget *PageControl;
    QWidget *TabUser;
    QWidget *TabConnection;
    QLabel *LabelUser;
    QLineEdit *EditUser;
    QLabel *LabelPassword;
    QLineEdit *EditPassword;
    QCheckBox *EditSavePassword;
    QLabel *LabelDatabase;
    QLineEdit *EditDatabase;
    QLabel *LabelWorkbook = nullptr; // the add-in's only
    QLineEdit *EditWorkbook = nullptr;
    QLabel *LabelHost;
    QLineEdit *EditHost;
    QLabel *LabelPort;
    QSpinBox *EditPort;
    QLabel *LabelTimeout;
    QSpinBox *EditTimeout;
    QCheckBox *EditTls;
    QWidget *PanelBottom;
    QPushButton *ButtonRecent;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
    QMenu *PopupRecent;
    QActionGroup *MenuRecentList; // the entries of the recent list, one action each
    QAction *MenuRecentSeparator;
    QAction *MenuRecentClear;

    void FormCreate();
    void FormShow();
    // Enter acts as OK, Escape as Cancel; true when the key was taken.
    bool FormKeyDown(int iKey);
    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonRecentClick();
    // Fills the entries with the short caption of every recent connection, newest first.
    void MenuRecentListGetData();
    void MenuRecentListClick(int iIndex);
    void MenuRecentClearClick();

protected:
    bool eventFilter(QObject *iWatched, QEvent *iEvent) override;
    void showEvent(QShowEvent *iEvent) override;

private:
    void CreateComponents();
    void LayoutComponents();
    void ConnectComponents();
    void WatchKeys(QWidget *iWidget);

    bool FDebugWord = false;
};
