#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The maker's web site: a secure address without a trailing "/".
inline const QString WebSiteUrl = QStringLiteral("https://www.morvex.example");

// Trims the address and, when something is left, opens it with the shell in a normal window.
// A failure of the shell is not reported.
void OpenUrl(const QString &iUrl);
// Trims the path; a blank one does nothing. The web site followed by the path, which gets a
// leading "/" when it lacks one, is opened with OpenUrl.
void OpenWebSitePath(const QString &iPath);

// The about box: product name, version, the maker's notice and the web site's link. Freed
// when closed.
class TWinInfoForm : public QDialog
{
public:
    explicit TWinInfoForm(QWidget *iParent = nullptr);

    // Creates the about box and shows it modally.
    static void Execute(QWidget *iParent = nullptr);

    // The product's name: the console's or the add-in's; the other stays null.
    QLabel *LabelConsole = nullptr;
    QLabel *LabelMorvexAddin = nullptr;
    QLabel *LabelVersion;
    QLabel *LabelCopyright;
    // The web site: the console's link label, or the add-in's label that looks like a link
    // and reacts to a click; the other stays null.
    QLabel *LinkUrl = nullptr;
    QLabel *LabelUrl = nullptr;
    QPushButton *ButtonClose;

    void ButtonCloseClick();
    void LinkUrlClick(const QString &iLink);
    void LabelUrlClick();

protected:
    void keyPressEvent(QKeyEvent *iEvent) override;
    bool eventFilter(QObject *iWatched, QEvent *iEvent) override;

private:
    void FormCreate();
    // Enter and Escape click Close; true when the key was taken.
    bool FormKeyDown(int iKey);
};
