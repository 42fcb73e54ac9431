#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

// One build of the add-in library.
struct TDll
{
    QString Name; // "32 Bit", "64 Bit" or "Default"
    QString Directory; // with a trailing separator
    QString FullDll; // Directory + "MorvexAddin.dll"
};

// The registration window: registers one build of the add-in library after unregistering all
// of them, or unregisters all of them, through regsvr32 in each build's folder, and shows
// whether the current user's Excel add-in key exists. It frees itself when it closes.
class TStartForm : public QDialog
{
    Q_OBJECT

public:
    // iDirectory: the folder the builds are looked for in; empty: the program's own folder.
    explicit TStartForm(const QString &iDirectory = QString(), QWidget *iParent = nullptr);

    QLabel *LabelStatusCaption;
    QLabel *LabelStatus;
    QLabel *LabelVersion;
    QComboBox *ComboVersion;
    QLabel *LabelNote;
    QLabel *LinkHelp;
    QPushButton *ButtonRegister;
    QPushButton *ButtonUnregister;
    QPushButton *ButtonExit;

    static bool IsAddinRegistered();

private:
    void FormCreate(const QString &iDirectory);
    void ButtonRegisterClick();
    void ButtonUnregisterClick();
    void ButtonExitClick();
    void LinkHelpClick();

    void UpdateRegistrationStatus();
    void LoadDllVersions();
    void RegisterAddin();
    void UnregisterAddin();
    void RunRegsvr32(const QString &iFile, const QString &iParameters, const QString &iDirectory);

    QString FDirectory;
    TDll FDll32;
    TDll FDll64;
    TDll FDllDefault;
};
