// The registration window offscreen: the builds it finds, the regsvr32 runs it starts (a shell
// handler records them and writes or deletes the add-in key as the library would), its
// messages and the status after each action.

#include "tests/support/PrintQt.h"
#include "registration/WinStart.h"

#include "core/forms/UtilModal.h"
#include "core/logic/UtilVersion.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "tests/support/TestSandbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The path is relative to the current user's root. StartForm's handler creates and deletes this
// key, and the expected status follows from whether it exists.
const QString AddinKey
    = QStringLiteral("Software\\Microsoft\\Office\\Excel\\Addins\\MorvexAddin.CoMorvexAddin");
const QString Registered = QStringLiteral("\"MorvexAddin\" is registered.");
const QString NotRegistered = QStringLiteral("\"MorvexAddin\" is not registered.");

// The content is a script that exits with 0, even for a file named as a library, because the
// recorded tests need the file to exist and never load it. The ASSERT leaves just this helper, so
// a failed open marks the test as failed but does not stop it.
void WriteFile(const QString &iPath, bool iExecutable = false)
{
    // mkpath makes missing parent folders and also succeeds when the folder is already there, so a
    // test can add "32Bit/" without creating it first.
    QDir().mkpath(QFileInfo(iPath).path());
    QFile file(iPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    if (iExecutable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// One start of regsvr32 as the handler saw it.
struct TStart
{
    QString Program;
    QStringList Arguments;
    QString Directory;
    bool operator==(const TStart &) const = default;
};

// GoogleTest finds this by argument lookup and uses it when two lists of starts differ, so a
// failure shows command lines instead of raw bytes.
void PrintTo(const TStart &iStart, std::ostream *oStream)
{
    *oStream << qPrintable(iStart.Program + " " + iStart.Arguments.join(' ') + " in "
                           + iStart.Directory);
}

// The window on a program folder of the sandbox; the shell handler stands in for regsvr32.
class StartForm : public ::testing::Test
{
protected:
    // The handler captures this fixture, so it must not stay installed after the test; TearDown
    // puts the previous one back.
    void SetUp() override
    {
        ASSERT_TRUE(FSandbox.IsValid());
        // The trailing separator matters: AddBuild, Unregister and Register append the subfolder
        // directly, as in FProgram + "32Bit/".
        FProgram = QDir(FSandbox.Path()).filePath(QStringLiteral("program")) + u'/';
        QDir().mkpath(FProgram);
        // No regsvr32 on the PATH unless a test puts one there.
        FPath = qgetenv("PATH");
        FPathDir = QDir(FSandbox.Path()).filePath(QStringLiteral("bin"));
        QDir().mkpath(FPathDir);
        qputenv("PATH", FPathDir.toLocal8Bit());
        FPrevious = SetShellHandler([this](const TShellCall &iCall) {
            // Any other shell call is kept apart and answered as a success, so the Help test can
            // inspect it and FStarts holds nothing but program starts.
            if (iCall.Kind != TShellKind::StartProgram) {
                FOther.append(iCall);
                return TShellResult { true, 0, QString() };
            }
            FStarts.append({ iCall.Target, iCall.Arguments, iCall.Directory });
            // Each run has to finish before the next one starts, or an unregistration could undo
            // the registration that follows it.
            EXPECT_TRUE(iCall.Wait);
            // What the library's registration does to the add-in key.
            TRegKey key;
            // A run without "/u" creates the key, one with it deletes the key below "Software".
            // Three unregistrations followed by one registration therefore leave the key present.
            if (!iCall.Arguments.contains(QStringLiteral("/u")))
                key.Open(TRegRoot::CurrentUser, AddinKey, true);
            else if (key.Open(TRegRoot::CurrentUser, QStringLiteral("Software"), false))
                key.DeleteKey(
                    QStringLiteral("Microsoft\\Office\\Excel\\Addins\\MorvexAddin.CoMorvexAddin"));
            return TShellResult { true, 0, QString() };
        });
    }
    void TearDown() override
    {
        // The window goes first, while the handler and the changed PATH still apply. After the
        // exit test the pointer is already null, and deleting null does nothing.
        delete FForm.data();
        SetShellHandler(FPrevious);
        qputenv("PATH", FPath);
    }

    // An empty subfolder puts the library in the program folder itself, which is the "Default"
    // build. The tests call this before Open, so that the window finds the file.
    void AddBuild(const QString &iSubFolder)
    {
        WriteFile(FProgram + iSubFolder + "MorvexAddin.dll");
    }
    // Meant for one call per test: a second one would replace the pointer, and TearDown would free
    // just the newer window.
    TStartForm *Open()
    {
        FForm = new TStartForm(FProgram);
        return FForm;
    }
    QStringList Versions() const
    {
        QStringList names;
        for (int i = 0; i < FForm->ComboVersion->count(); ++i)
            names.append(FForm->ComboVersion->itemText(i));
        return names;
    }
    // The library is named without its path and the build's folder is the working directory. The
    // bare "regsvr32" holds as long as neither the program folder nor the PATH contains one.
    TStart Unregister(const QString &iFolder) const
    {
        return { "regsvr32", { "/s", "/u", "MorvexAddin.dll" }, FProgram + iFolder };
    }
    TStart Register(const QString &iFolder) const
    {
        return { "regsvr32", { "/s", "MorvexAddin.dll" }, FProgram + iFolder };
    }

    TTestSandbox FSandbox;
    QString FProgram;
    // Becomes null by itself when the window is deleted, which the exit test checks and TearDown
    // relies on.
    QPointer<TStartForm> FForm;
    QList<TStart> FStarts;
    QList<TShellCall> FOther;
    TShellHandler FPrevious;
    QByteArray FPath;
    QString FPathDir;
};

TEST_F(StartForm, WindowCaptionSizeAndControls)
{
    TStartForm *form = Open();
    EXPECT_EQ(form->windowTitle(), "MorvexAddin Registration " + GetExeVersion());
    EXPECT_FALSE(GetExeVersion().isEmpty());
    EXPECT_EQ(form->size(), QSize(336, 128));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->LabelStatusCaption->text(), "Status");
    EXPECT_EQ(form->LabelVersion->text(), "Version");
    EXPECT_EQ(form->LabelNote->text(), "Make sure Excel\u00AE is closed before register.");
    EXPECT_FALSE(form->ComboVersion->isEditable());
    form->show();
    // Rows top to bottom; the buttons along the bottom from left to right, Help at the left.
    EXPECT_LT(form->LabelStatus->y(), form->ComboVersion->y());
    EXPECT_LT(form->ComboVersion->y(), form->LabelNote->y());
    EXPECT_LT(form->LabelNote->y(), form->ButtonRegister->y());
    EXPECT_LT(form->LinkHelp->x(), form->ButtonRegister->x());
    EXPECT_LT(form->ButtonRegister->x(), form->ButtonUnregister->x());
    EXPECT_LT(form->ButtonUnregister->x(), form->ButtonExit->x());
    EXPECT_LE(form->ButtonExit->geometry().right(), 336);
    EXPECT_LE(form->ButtonExit->geometry().bottom(), 128);
}

TEST_F(StartForm, AllThreeBuilds)
{
    AddBuild("32Bit/");
    AddBuild("64Bit/");
    AddBuild("");
    TStartForm *form = Open();
    EXPECT_EQ(Versions(), QStringList({ "32 Bit", "64 Bit", "Default" }));
    // The preselected build is the last of the three here, not the first one in the list.
    EXPECT_EQ(form->ComboVersion->currentText(), "Default");
    EXPECT_EQ(form->LabelStatus->text(), NotRegistered);

    TModalResponderGuard guard(ModalClick("ButtonOk"));
    form->ButtonRegister->click();
    // Every build is unregistered before the chosen one is registered: three runs with "/u", then
    // one without, and the key exists at the end.
    EXPECT_EQ(FStarts,
              QList<TStart>(
                  { Unregister("32Bit/"), Unregister("64Bit/"), Unregister(""), Register("") }));
    EXPECT_EQ(form->LabelStatus->text(), Registered);

    // Without this the next comparison would still contain the four runs of the registration.
    FStarts.clear();
    form->ButtonUnregister->click();
    EXPECT_EQ(FStarts,
              QList<TStart>({ Unregister("32Bit/"), Unregister("64Bit/"), Unregister("") }));
    EXPECT_EQ(form->LabelStatus->text(), NotRegistered);
    EXPECT_TRUE(guard.Shown().isEmpty());
}

TEST_F(StartForm, OnlyThe64BitBuild)
{
    AddBuild("64Bit/");
    TStartForm *form = Open();
    EXPECT_EQ(Versions(), QStringList({ "64 Bit" }));
    EXPECT_EQ(form->ComboVersion->currentText(), "64 Bit");
    form->ButtonRegister->click();
    // Builds that were not found get no run, so there are two starts here instead of four.
    EXPECT_EQ(FStarts, QList<TStart>({ Unregister("64Bit/"), Register("64Bit/") }));
    EXPECT_EQ(form->LabelStatus->text(), Registered);
}

TEST_F(StartForm, NoBuild)
{
    // Registered by an earlier run; nothing here can change that.
    TRegKey key;
    // Creating the key before the window opens shows that the first status comes from the registry
    // and not from the builds found.
    ASSERT_TRUE(key.Open(TRegRoot::CurrentUser, AddinKey, true));
    TStartForm *form = Open();
    EXPECT_TRUE(Versions().isEmpty());
    EXPECT_EQ(form->LabelStatus->text(), Registered);

    TModalResponderGuard guard(ModalClick("ButtonOk"));
    form->ButtonRegister->click();
    EXPECT_TRUE(FStarts.isEmpty());
    // An ASSERT, because the next line reads the first entry and must not do so on an empty list.
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown()[0].Text, "No version selected.");
    EXPECT_EQ(form->LabelStatus->text(), Registered);
}

TEST_F(StartForm, ABuildRemovedAfterStart)
{
    AddBuild("32Bit/");
    AddBuild("64Bit/");
    AddBuild("");
    TStartForm *form = Open();
    // Removed after the window has listed it, so "Default" is still selected although its file is
    // gone.
    ASSERT_TRUE(QFile::remove(FProgram + "MorvexAddin.dll"));

    TModalResponderGuard guard(ModalClick("ButtonOk"));
    form->ButtonRegister->click();
    // The missing build gets neither an unregistration nor a registration, while the two others
    // are still unregistered. One message names the full path, and with no registration run the
    // key stays absent.
    EXPECT_EQ(FStarts, QList<TStart>({ Unregister("32Bit/"), Unregister("64Bit/") }));
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown()[0].Text, "File \"" + FProgram + "MorvexAddin.dll\" not found.");
    EXPECT_EQ(form->LabelStatus->text(), NotRegistered);
}

TEST_F(StartForm, Regsvr32BesideTheProgramBeforeThePath)
{
    AddBuild("");
    TStartForm *form = Open();
    // Written after the window was opened: regsvr32 is looked up at each click, not once at the
    // start. The first click finds the one on the PATH, the second prefers the one in the program
    // folder.
    WriteFile(FPathDir + "/regsvr32", true);
    form->ButtonUnregister->click();
    WriteFile(FProgram + "regsvr32", true);
    form->ButtonUnregister->click();
    ASSERT_EQ(FStarts.size(), 2);
    EXPECT_EQ(FStarts[0].Program, FPathDir + "/regsvr32");
    EXPECT_EQ(FStarts[1].Program, FProgram + "regsvr32");
}

TEST_F(StartForm, HelpOpensTheAddinPage)
{
    TStartForm *form = Open();
    // The signal is emitted directly, so the test does not depend on where the link is drawn. The
    // handler records the call and no browser opens.
    emit form->LinkHelp->linkActivated(QStringLiteral("help"));
    ASSERT_EQ(FOther.size(), 1);
    EXPECT_EQ(FOther[0].Kind, TShellKind::OpenUrl);
    EXPECT_EQ(FOther[0].Target, "https://www.morvex.example/applications/addin/");
}

TEST_F(StartForm, ExitClosesAndFreesTheWindow)
{
    TStartForm *form = Open();
    form->show();
    form->ButtonExit->click();
    // The window is freed by a deferred delete, which waits for an event loop. None runs in the
    // test, so the event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FForm.isNull());
}

// The real chain from the output folder: the window, the real shell, the regsvr32 beside it
// and the add-in library with its INI file (per user), the registry in a sandbox.
TEST(StartFormChain, RegistersAndUnregistersTheDefaultBuild)
{
    TTestSandbox sandbox;
    QPointer<TStartForm> form = new TStartForm(QStringLiteral(ADDIN_DIR));
    EXPECT_EQ(form->ComboVersion->currentText(), "Default");
    EXPECT_EQ(form->LabelStatus->text(), NotRegistered);

    form->ButtonRegister->click();
    EXPECT_EQ(form->LabelStatus->text(), Registered);
    TRegKey key;
    EXPECT_TRUE(
        key.Open(TRegRoot::CurrentUser,
                 "Software\\Classes\\CLSID\\{60D17853-36A1-4DB7-9608-5EAC8F07F95B}\\InprocServer32",
                 false));
    // COM loads an in-process server from the path stored under this key, so it has to be the full
    // path of the library and not the bare name given to regsvr32.
    EXPECT_EQ(key.ReadString(QString()), QStringLiteral(ADDIN_DIR) + "/MorvexAddin.dll");

    form->ButtonUnregister->click();
    EXPECT_EQ(form->LabelStatus->text(), NotRegistered);
    // This path is one level shorter than the one above: the whole class key has to be gone, not
    // just its InprocServer32 subkey.
    EXPECT_FALSE(key.Open(TRegRoot::CurrentUser,
                          "Software\\Classes\\CLSID\\{60D17853-36A1-4DB7-9608-5EAC8F07F95B}",
                          false));
    delete form.data();
}

} // namespace
