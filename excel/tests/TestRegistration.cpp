// Registration through the real chain: regsvr32 as a child process on a copy of the add-in
// library, the registry in a sandbox. The INI file beside the library chooses the road.

#include "tests/support/PrintQt.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// These paths carry no root, because the same path is looked up under CurrentUser and under
// LocalMachine. Their spelling matters: ExpectRows compares it with the stored names letter by
// letter.
const QString ClassKey
    = QStringLiteral("Software\\Classes\\CLSID\\{60D17853-36A1-4DB7-9608-5EAC8F07F95B}");
const QString ProgIdKey = QStringLiteral("Software\\Classes\\MorvexAddin.coMorvexAddin");
const QString LibraryKey
    = QStringLiteral("Software\\Classes\\TypeLib\\{FE766F1E-43BC-4BAA-852E-890ABFA9CA2B}");
// The last name begins with a capital "Co" here and with a small "co" in ProgIdKey. Both are
// expected exactly so, and making them alike would fail the spelling check.
const QString AddinKey
    = QStringLiteral("Software\\Microsoft\\Office\\Excel\\Addins\\MorvexAddin.CoMorvexAddin");

// One expected value: a string, a DWORD, or none (the key only has to exist).
struct TRow
{
    QString Key;
    // Empty for the default value of the key, which then has to appear as an empty name among the
    // stored value names.
    QString Name;
    // Decides which field below is compared: REG_SZ takes Text, REG_DWORD takes Number, and
    // REG_NONE ends the check once the key and its value names are verified.
    quint32 Type = REG_NONE;
    QString Text;
    quint32 Number = 0;
};

// The rows expected from registering the class. iLibrary is the full path of the copy, although
// regsvr32 is given just the bare file name, so the rows also prove that the path was completed.
QList<TRow> ClassRows(const QString &iLibrary)
{
    // InprocServer32 has two rows because it holds two values. A value added to one of these keys
    // needs a row of its own, or the comparison of names in ExpectRows fails.
    return {
        { ClassKey, "", REG_SZ, "MorvexAddin - Excel" },
        { ClassKey + "\\InprocServer32", "", REG_SZ, iLibrary },
        { ClassKey + "\\InprocServer32", "ThreadingModel", REG_SZ, "Apartment" },
        { ClassKey + "\\ProgID", "", REG_SZ, "MorvexAddin.coMorvexAddin" },
        { ClassKey + "\\Programmable", "", REG_NONE, "" },
        { ClassKey + "\\TypeLib", "", REG_SZ, "{FE766F1E-43BC-4BAA-852E-890ABFA9CA2B}" },
        { ProgIdKey, "", REG_SZ, "MorvexAddin - Excel" },
        { ProgIdKey + "\\CLSID", "", REG_SZ, "{60D17853-36A1-4DB7-9608-5EAC8F07F95B}" },
        { LibraryKey + "\\1.0", "", REG_SZ, "MorvexAddin Library" },
        { LibraryKey + "\\1.0\\0\\linux64", "", REG_SZ, iLibrary },
    };
}

// Kept apart from ClassRows because the two sets can land under different roots: without per-user
// privileges the class goes to LocalMachine and these values stay under CurrentUser.
QList<TRow> AddinRows()
{
    return {
        { AddinKey, "LoadBehavior", REG_DWORD, "", 3 },
        { AddinKey, "FriendlyName", REG_SZ, "MorvexAddin" },
        { AddinKey, "Description", REG_SZ, "MorvexAddin" },
    };
}

// A key's path with its names as they are stored.
QString StoredPath(TRegRoot iRoot, const QString &iPath)
{
    // Walks down one level per turn. The names found so far form the path of the next parent, and
    // the first turn opens the empty path, which stands for the root itself.
    QStringList stored;
    for (const QString &part : SplitRegPath(iPath)) {
        TRegKey parent;
        if (!parent.Open(iRoot, stored.join(u'\\'), false))
            return QString();
        const QStringList names = parent.KeyNames();
        const auto found = std::find_if(names.begin(), names.end(), [&](const QString &iName) {
            return iName.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (found == names.end())
            return QString();
        // Takes the stored name, not the one asked for: a part "software" under a stored
        // "Software" yields "Software". The caller sees a difference in case that opening the key
        // would hide.
        stored.append(*found);
    }
    return stored.join(u'\\');
}

// Every row as the table gives it, with nothing more in the keys than the rows name.
void ExpectRows(TRegRoot iRoot, const QList<TRow> &iRows)
{
    for (const TRow &row : iRows) {
        SCOPED_TRACE(qPrintable(RegRootName(iRoot) + "\\" + row.Key + " " + row.Name));
        TRegKey key;
        // A missing key ends this helper, so later rows go unchecked, but the calling test carries
        // on after it.
        ASSERT_TRUE(key.Open(iRoot, row.Key, false));
        // Names as the table spells them (the registry compares them without regard to case).
        EXPECT_EQ(StoredPath(iRoot, row.Key), row.Key);
        // Collects the names from all rows of the same key, not just this one. For InprocServer32
        // that is the empty name and "ThreadingModel"; for Programmable, whose type is REG_NONE,
        // the list stays empty and the key may hold no value.
        QStringList names;
        for (const TRow &other : iRows)
            if (other.Key == row.Key && other.Type != REG_NONE)
                names.append(other.Name);
        QStringList stored = key.ValueNames();
        // Both lists are sorted because the order in which values are enumerated is not part of
        // the expectation.
        stored.sort();
        names.sort();
        EXPECT_EQ(stored, names);
        if (row.Type == REG_NONE)
            continue;
        EXPECT_EQ(key.DataType(row.Name), row.Type);
        if (row.Type == REG_SZ)
            EXPECT_EQ(key.ReadString(row.Name), row.Text);
        else
            EXPECT_EQ(key.ReadDword(row.Name), row.Number);
    }
}

bool KeyExists(TRegRoot iRoot, const QString &iPath)
{
    TRegKey key;
    return key.Open(iRoot, iPath, false);
}

// Nothing of the add-in under a root.
void ExpectNoEntries(TRegRoot iRoot)
{
    SCOPED_TRACE(qPrintable(RegRootName(iRoot)));
    // Four keys are enough: every row of ClassRows and AddinRows lies at or below one of them, and
    // a subkey cannot outlive its parent.
    EXPECT_FALSE(KeyExists(iRoot, ClassKey));
    EXPECT_FALSE(KeyExists(iRoot, ProgIdKey));
    EXPECT_FALSE(KeyExists(iRoot, LibraryKey));
    EXPECT_FALSE(KeyExists(iRoot, AddinKey));
}

// A copy of a library in a folder of the sandbox, with or without an INI file beside it.
class RegistrationChain : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FSandbox.IsValid()); }

    // Sets FFolder, so it has to run before Regsvr32. QFile::copy does not overwrite, which means
    // a second call with the same name needs the folder removed first.
    QString Install(const char *iSource, const QString &iName, std::optional<QByteArray> iIni)
    {
        const QDir folder(FSandbox.Path());
        folder.mkpath(QStringLiteral("addin"));
        FFolder = folder.filePath(QStringLiteral("addin"));
        const QString library = QDir(FFolder).filePath(iName + QStringLiteral(".dll"));
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(iSource), library));
        // No value means no file at all, while an empty array still creates an empty file. The
        // test tables treat these as two cases.
        if (iIni) {
            QFile ini(QDir(FFolder).filePath(iName + QStringLiteral(".ini")));
            EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
            // The file object goes out of scope right after this, which flushes and closes the INI
            // file before the child process can read it.
            ini.write(*iIni);
        }
        return library;
    }

    // Returns the exit code of the child, or -1 if it did not start, ran longer than a minute or
    // crashed. None of the tests expects -1, so these cases fail in the caller.
    int Regsvr32(const QStringList &iArguments)
    {
        QProcess process;
        // Lets the bare library name in the arguments refer to the copy made by Install.
        process.setWorkingDirectory(FFolder);
        process.start(QStringLiteral(REGSVR32_PROGRAM), iArguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        EXPECT_EQ(process.readAll(), QByteArray()) << "silent";
        return process.exitCode();
    }

    TTestSandbox FSandbox;
    QString FFolder;
};

TEST_F(RegistrationChain, TheIniFileChoosesTheRoadAndUnregisteringRemovesIt)
{
    struct TCase
    {
        const char *Name;
        std::optional<QByteArray> Ini;
        bool PerUser;
    };
    // PRIVILEGES counts only inside section CONFIG, and only USER, trimmed and in any case,
    // selects the per-user road. Every other content, or no file, has to end in the all-users
    // road.
    const TCase cases[] = {
        { "USER", QByteArray("[CONFIG]\nPRIVILEGES=USER\n"), true },
        { "user", QByteArray("[CONFIG]\r\nPRIVILEGES=user\r\n"), true },
        { "\" User \" (the value trimmed)", QByteArray("[CONFIG]\nPRIVILEGES= User \n"), true },
        { "section and key in any case", QByteArray("[config]\nprivileges=USER\n"), true },
        { "ADMIN", QByteArray("[CONFIG]\nPRIVILEGES=ADMIN\n"), false },
        { "no section CONFIG", QByteArray("PRIVILEGES=USER\n"), false },
        { "the key in another section",
          QByteArray("[CONFIG]\nNAME=Addin\n[OTHER]\nPRIVILEGES=USER\n"),
          false },
        { "an empty file", QByteArray(), false },
        { "no file", std::nullopt, false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // Lives for one case and is not named below. Install still copies into the folder of
        // FSandbox.
        TTestSandbox sandbox;
        const QString library = Install(ADDIN_LIBRARY, QStringLiteral("MorvexAddin"), row.Ini);

        ASSERT_EQ(Regsvr32({ "/s", "MorvexAddin.dll" }), 0);
        if (row.PerUser) {
            ExpectRows(TRegRoot::CurrentUser, ClassRows(library) + AddinRows());
            ExpectNoEntries(TRegRoot::LocalMachine);
        } else {
            // The module registers with RegisterForAllUsers false: the add-in key stays the
            // current user's.
            ExpectRows(TRegRoot::LocalMachine, ClassRows(library));
            ExpectRows(TRegRoot::CurrentUser, AddinRows());
            // The two halves must not be doubled: neither the class under the current user nor the
            // add-in key under the machine.
            EXPECT_FALSE(KeyExists(TRegRoot::CurrentUser, ClassKey));
            EXPECT_FALSE(KeyExists(TRegRoot::LocalMachine, AddinKey));
        }

        // The INI file is still there: the same road removes what it wrote.
        ASSERT_EQ(Regsvr32({ "/s", "/u", "MorvexAddin.dll" }), 0);
        ExpectNoEntries(TRegRoot::CurrentUser);
        ExpectNoEntries(TRegRoot::LocalMachine);
        ASSERT_EQ(Regsvr32({ "/s", "/u", "MorvexAddin.dll" }), 0) << "nothing left to remove";

        // Without this the next copy would fail, and the INI file of the case "an empty file"
        // would still lie there for the case "no file".
        QDir(FFolder).removeRecursively();
    }
}

// A factory that fails half-way used to leave the per-user entries written so far and report
// success; now the entries go and regsvr32 sees the failure.
TEST_F(RegistrationChain, AFactoryFailingHalfWayLeavesNothing)
{
    const QString faultClass
        = QStringLiteral("Software\\Classes\\CLSID\\{0C3B0E52-6A0B-4B8E-9D2C-7F1E3A5B9C03}");
    const QString failingClass
        = QStringLiteral("Software\\Classes\\CLSID\\{0C3B0E52-6A0B-4B8E-9D2C-7F1E3A5B9C04}");
    const QString faultAddin
        = QStringLiteral("Software\\Microsoft\\Office\\Excel\\Addins\\FaultAddin.CoFaultAddin");
    struct TCase
    {
        const char *Name;
        std::optional<QByteArray> Ini;
    };
    const TCase cases[] = {
        { "per user", QByteArray("[CONFIG]\nPRIVILEGES=USER\n") },
        { "all users", std::nullopt },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TTestSandbox sandbox;
        Install(FAULT_LIBRARY, QStringLiteral("FaultAddin"), row.Ini);
        // Not an ASSERT, so the search for leftovers below runs even when the exit code is wrong.
        EXPECT_EQ(Regsvr32({ "/s", "FaultAddin.dll" }), 5);
        // Both roots are searched in both cases, since the all-users road can write to either, as
        // the test above shows.
        for (TRegRoot root : { TRegRoot::CurrentUser, TRegRoot::LocalMachine }) {
            SCOPED_TRACE(qPrintable(RegRootName(root)));
            EXPECT_FALSE(KeyExists(root, faultClass));
            EXPECT_FALSE(KeyExists(root, failingClass));
            EXPECT_FALSE(KeyExists(root, faultAddin));
            EXPECT_FALSE(
                KeyExists(root, QStringLiteral("Software\\Classes\\FaultAddin.coFaultAddin")));
            EXPECT_FALSE(KeyExists(
                root,
                QStringLiteral(
                    "Software\\Classes\\TypeLib\\{0C3B0E52-6A0B-4B8E-9D2C-7F1E3A5B9C01}")));
        }
        // Stricter than the loop above: a per-user run must not even create the top key under
        // LocalMachine.
        if (row.Ini) {
            EXPECT_FALSE(KeyExists(TRegRoot::LocalMachine, QStringLiteral("Software")))
                << "no all-users entries after a per-user failure";
        }
        QDir(FFolder).removeRecursively();
    }
}

} // namespace
