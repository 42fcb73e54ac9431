/*
 * Shows a small dialog that registers or unregisters the add-in's library by running regsvr32
 * silently, and tells whether the add-in's registry key is there. The constructor builds and
 * connects the controls, then FormCreate derives three possible library locations from one base
 * directory and fills the status and the version list. Each of the two registration buttons first
 * runs its change and then reads the registry again, so the status label reflects the registry and
 * not the tool's answer. Registering first unregisters each library that exists, then registers
 * the chosen one.
 */
#include "registration/WinStart.h"

#include "core/forms/UtilModal.h"
#include "core/forms/WinAbout.h"
#include "core/logic/UtilVersion.h"
#include "platform/com/ComAddin.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The builds share this file name, so only the directory tells them apart.
const QString DllName = QStringLiteral("MorvexAddin.dll");
const QString AddinKey = ComAddinsKey + QStringLiteral("\\MorvexAddin.CoMorvexAddin");

// iDirectory must end in a slash, because the file name is appended as it is.
TDll MakeDll(const QString &iName, const QString &iDirectory)
{
    return { iName, iDirectory, iDirectory + DllName };
}

// A plain message box with an OK button, centred on the screen.
void ShowMessage(const QString &iText)
{
    QMessageBox box(
        QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), iText, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    // The text can hold a file path; as plain text, no character in it is taken for markup.
    box.setTextFormat(Qt::PlainText);
    ExecModal(&box);
}

} // namespace

TStartForm::TStartForm(const QString &iDirectory, QWidget *iParent)
    : QDialog(iParent)
{
    setObjectName(QStringLiteral("StartForm"));
    setWindowTitle(QStringLiteral("MorvexAddin Registration"));
    // Closing deletes the form, so it has to be created with new and not used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    const auto label = [this](const char *iName, const QString &iText) {
        auto *result = new QLabel(iText, this);
        result->setObjectName(QLatin1String(iName));
        result->setTextFormat(Qt::PlainText);
        return result;
    };
    const auto button = [this](const char *iName, const QString &iText) {
        auto *result = new QPushButton(iText, this);
        result->setObjectName(QLatin1String(iName));
        // Push buttons in a dialog are auto-default in Qt, so Enter could press one. With this
        // off, Enter starts no registration.
        result->setAutoDefault(false);
        return result;
    };
    LabelStatusCaption = label("LabelStatusCaption", QStringLiteral("Status"));
    LabelStatus = label("LabelStatus", QString());
    LabelVersion = label("LabelVersion", QStringLiteral("Version"));
    ComboVersion = new QComboBox(this);
    ComboVersion->setObjectName(QStringLiteral("ComboVersion"));
    ComboVersion->setEditable(false);
    ComboVersion->setMinimumWidth(120);
    LabelNote
        = label("LabelNote", QStringLiteral("Make sure Excel\u00AE is closed before register."));
    // "help" is only a marker: a QLabel does not open links by itself unless told to, so a click
    // emits linkActivated, and LinkHelpClick chooses the page.
    LinkHelp = new QLabel(QStringLiteral("<a href=\"help\">Help</a>"), this);
    LinkHelp->setObjectName(QStringLiteral("LinkHelp"));
    LinkHelp->setTextFormat(Qt::RichText);
    LinkHelp->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    ButtonRegister = button("ButtonRegister", QStringLiteral("Register"));
    ButtonUnregister = button("ButtonUnregister", QStringLiteral("Unregister"));
    ButtonExit = button("ButtonExit", QStringLiteral("Exit"));

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(12);
    rows->addWidget(LabelStatusCaption, 0, 0);
    rows->addWidget(LabelStatus, 0, 1);
    rows->addWidget(LabelVersion, 1, 0);
    rows->addWidget(ComboVersion, 1, 1, Qt::AlignLeft);
    rows->addWidget(LabelNote, 2, 0, 1, 2);
    rows->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LinkHelp);
    buttons->addStretch(1);
    buttons->addWidget(ButtonRegister);
    buttons->addWidget(ButtonUnregister);
    buttons->addWidget(ButtonExit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addLayout(rows);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(ButtonRegister, &QPushButton::clicked, this, &TStartForm::ButtonRegisterClick);
    connect(ButtonUnregister, &QPushButton::clicked, this, &TStartForm::ButtonUnregisterClick);
    connect(ButtonExit, &QPushButton::clicked, this, &TStartForm::ButtonExitClick);
    connect(LinkHelp, &QLabel::linkActivated, this, &TStartForm::LinkHelpClick);

    setFixedSize(336, 128);
    // Comes after setFixedSize because rect() must have its final size. For 336 by 128 its centre
    // is (167, 63), so the top left corner goes that far left of and above the centre of the
    // screen's usable area.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs last, since it writes to the status label and the version list made above.
    FormCreate(iDirectory);
}

void TStartForm::FormCreate(const QString &iDirectory)
{
    // Appends to the title set in the constructor, so a second call would add the version twice.
    setWindowTitle(windowTitle() + u' ' + GetExeVersion());
    const QString directory
        = iDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : iDirectory;
    // absolutePath() ends without a slash, and MakeDll needs one. A base of "C:/Tools" gives
    // "C:/Tools/32Bit/MorvexAddin.dll" for the 32-bit library.
    FDirectory = QDir(directory).absolutePath() + u'/';
    FDll32 = MakeDll(QStringLiteral("32 Bit"), FDirectory + QStringLiteral("32Bit/"));
    FDll64 = MakeDll(QStringLiteral("64 Bit"), FDirectory + QStringLiteral("64Bit/"));
    FDllDefault = MakeDll(QStringLiteral("Default"), FDirectory);
    UpdateRegistrationStatus();
    LoadDllVersions();
}

// Being able to open the key is the whole test; no value is read, so it does not tell which of the
// libraries is registered.
bool TStartForm::IsAddinRegistered()
{
    TRegKey key;
    return key.Open(TRegRoot::CurrentUser, AddinKey, false);
}

void TStartForm::UpdateRegistrationStatus()
{
    LabelStatus->setText(IsAddinRegistered()
                             ? QStringLiteral("\"MorvexAddin\" is registered.")
                             : QStringLiteral("\"MorvexAddin\" is not registered."));
}

void TStartForm::LoadDllVersions()
{
    ComboVersion->clear();
    // Each library found becomes the current entry, so the last one wins: Default before 64 Bit
    // before 32 Bit. If none exists the list stays empty, and RegisterAddin then reports that no
    // version is selected.
    for (const TDll *dll : { &FDll32, &FDll64, &FDllDefault }) {
        if (!QFileInfo::exists(dll->FullDll))
            continue;
        ComboVersion->addItem(dll->Name);
        ComboVersion->setCurrentIndex(ComboVersion->count() - 1);
    }
}

// iParameters is split at spaces, so "/s /u MorvexAddin.dll" becomes three arguments and no single
// argument may contain a space. Callers therefore pass the bare file name and give its folder,
// which may contain spaces, as iDirectory.
void TStartForm::RunRegsvr32(const QString &iFile,
                             const QString &iParameters,
                             const QString &iDirectory)
{
    // The tool beside the program first, then the one on the PATH.
    QString program = QDir(FDirectory).filePath(iFile);
    const QFileInfo beside(program);
    if (!beside.isFile() || !beside.isExecutable()) {
        program = QStandardPaths::findExecutable(iFile);
        // With no tool found, the bare name is handed on and the start itself has to resolve it.
        if (program.isEmpty())
            program = iFile;
    }
    // A start failure shows nothing, and the exit code is not evaluated: the status read
    // afterwards shows what came of it.
    ShellStartProgram(
        program, iParameters.split(u' ', Qt::SkipEmptyParts), iDirectory, true, TShellShow::Normal);
}

void TStartForm::UnregisterAddin()
{
    // The status does not say which library is registered, so each one that exists is unregistered
    // from its own folder.
    for (const TDll *dll : { &FDll32, &FDll64, &FDllDefault })
        if (QFileInfo::exists(dll->FullDll))
            RunRegsvr32(
                QStringLiteral("regsvr32"), QStringLiteral("/s /u ") + DllName, dll->Directory);
}

void TStartForm::RegisterAddin()
{
    // Comes before the checks below, so an early return still leaves the existing libraries
    // unregistered.
    UnregisterAddin();
    const QString name = ComboVersion->currentText();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("No version selected."));
        return;
    }
    // The list holds only names, so the choice is mapped back by name; the three names must stay
    // distinct.
    const TDll *chosen = nullptr;
    for (const TDll *dll : { &FDll32, &FDll64, &FDllDefault })
        if (dll->Name == name)
            chosen = dll;
    if (!chosen)
        return;
    // The file may have gone since LoadDllVersions filled the list, so it is looked up again.
    if (QFileInfo::exists(chosen->FullDll))
        RunRegsvr32(QStringLiteral("regsvr32"), QStringLiteral("/s ") + DllName, chosen->Directory);
    else
        ShowMessage(QStringLiteral("File \"%1\" not found.").arg(chosen->FullDll));
}

void TStartForm::ButtonRegisterClick()
{
    RegisterAddin();
    // Needed even if no library was registered, because RegisterAddin has already unregistered the
    // old ones.
    UpdateRegistrationStatus();
}

void TStartForm::ButtonUnregisterClick()
{
    UnregisterAddin();
    UpdateRegistrationStatus();
}

void TStartForm::ButtonExitClick()
{
    // Takes the same path as the title bar's close box, so the form is deleted here too.
    close();
}

void TStartForm::LinkHelpClick()
{
    OpenWebSitePath(QStringLiteral("/applications/addin/"));
}
