#pragma once

#include <QDialog>
#include <QPointer>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The "Find and Replace" window: at most one, not modal, on top of the main window, working on
// the editor of the active command page. Its texts, options and position are kept in the
// console's settings ("Form\WinFindForm") and written when it closes.
class TWinFindForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWinFindForm(QWidget *iOwner = nullptr);
    ~TWinFindForm() override;

    // The open window, or null.
    static TWinFindForm *FindForm();
    // Brings the open window to the front unchanged, or creates it on iMemo and shows it.
    static TWinFindForm *ShowFindForm(QWidget *iOwner, QPlainTextEdit *iMemo);
    // Points the open window, when there is one, at another editor (or none).
    static void FollowMemo(QPlainTextEdit *iMemo);
    // Closes the open window, storing its settings.
    static void CloseFindForm();

    QPlainTextEdit *Memo() const { return FMemo.data(); }
    void SetMemo(QPlainTextEdit *iMemo) { FMemo = iMemo; }
    // Binds the window to an editor; a non-empty selection becomes the find text.
    void LoadMemo(QPlainTextEdit *iMemo);

    // Handlers.
    void FormCreate();
    void FormActivate();
    void FormDeactivate();
    void ButtonFindFirstClick();
    void ButtonFindNextClick();
    void ButtonReplaceSelectionClick();
    void ButtonReplaceAllClick();
    void ButtonCloseClick();

    // Components.
    QLabel *LabelFind;
    QLineEdit *EditFind;
    QLabel *LabelReplace;
    QLineEdit *EditReplace;
    QCheckBox *EditWholeWord;
    QCheckBox *EditMatchCase;
    QPushButton *ButtonFindFirst;
    QPushButton *ButtonFindNext;
    QPushButton *ButtonReplaceSelection;
    QPushButton *ButtonReplaceAll;
    QPushButton *ButtonClose;

protected:
    void showEvent(QShowEvent *iEvent) override;
    void closeEvent(QCloseEvent *iEvent) override;
    void keyPressEvent(QKeyEvent *iEvent) override;
    void changeEvent(QEvent *iEvent) override;
    bool eventFilter(QObject *iObject, QEvent *iEvent) override;

private:
    QTextDocument::FindFlags FindFlags() const;
    void MoveToStart();
    void SaveSettings();

    QPointer<QPlainTextEdit> FMemo; // Not owned; null once its page is gone.
    bool FSaved = false;
    bool FPlaced = false; // A stored position was applied, or the window was shown.
};
