// Server files: listing, reading and writing in both forms, folders, renames, deletes, and
// paths that try to leave the data folder.

#include "ServerTestClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

// A file that cannot be opened yields the text "<missing>" instead of empty bytes, so a comparison
// with an empty QByteArray passes only for a file that exists and holds nothing.
// SetFileTextLinesComeBackUnchanged relies on this after a save without TEXT lines.
QByteArray ReadFile(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The function returns void because ASSERT_TRUE needs that. A failed open leaves only this helper,
// and the calling test runs on with the failure recorded. The QFile closes on return, so the bytes
// are on disk before the next request is sent.
void WriteFile(const QString &iPath, const QByteArray &iData)
{
    QFile file(iPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << iPath.toStdString();
    file.write(iData);
}

// Every file below a folder with its bytes, links as "-> target".
QMap<QString, QByteArray> Snapshot(const QString &iFolder)
{
    QMap<QString, QByteArray> files;
    // Subdirectories is given without FollowSymlinks, so a link to a folder is listed but not
    // entered. The System flag is what brings in links whose target does not exist, such as
    // Workspace/dangling.
    QDirIterator it(iFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Keys are relative to the folder and the map sorts them, so two snapshots compare equal
        // whatever order the disk returns its entries in.
        const QString name = QDir(iFolder).relativeFilePath(info.filePath());
        // The link test has to come first, since isDir and reading both follow a link: a link to a
        // folder would be noted as "<dir>" and a link to a file would show its target's bytes.
        if (info.isSymLink())
            files.insert(name, "-> " + info.symLinkTarget().toUtf8());
        else
            files.insert(name, info.isDir() ? QByteArray("<dir>") : ReadFile(info.filePath()));
    }
    return files;
}

// One hash over a folder tree: names, kinds, link texts, bytes and modes.
std::string TreeHash(const QString &iFolder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QMap<QString, QByteArray> files = Snapshot(iFolder);
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QFileInfo info(iFolder + '/' + it.key());
        // The zero bytes mark where a name ends and its content begins; without them a file "ab"
        // holding "c" and a file "a" holding "bc" would feed the hash the same bytes. The mode is
        // added because Snapshot does not record it.
        hash.addData(it.key().toUtf8() + '\0' + it.value() + '\0'
                     + QByteArray::number(int(info.permissions())) + '\0');
    }
    return hash.result().toHex().toStdString();
}

// Gives repeatable bytes counting 0 to 250 and starting again, so 1000 bytes hold three full
// rounds and 247 more. They include zero, line breaks (from size 14 on) and values above 127,
// which a text path would damage.
QByteArray Opaque(int iSize)
{
    QByteArray bytes;
    for (int i = 0; i < iSize; ++i)
        bytes.append(char(i % 251));
    return bytes;
}

} // namespace

// The tests count on the demo files being in their starting state: one deletes Workspace/Sales
// while others expect its 216 lines or 5764 bytes. They change files directly through Local as
// well as through server commands.
class Files : public TServerTest
{
protected:
    // Joins the host path as given. Unlike the server's commands it does not ignore case on a
    // case-sensitive disk, so callers pass the stored spelling and forward slashes.
    QString Local(const QString &iPath) const { return FServer.FilesDir() + '/' + iPath; }
    // A demo file's size in bytes, as the listing shows it.
    QString Size(const QString &iPath) const { return QString::number(QFileInfo(Local(iPath)).size()); }
};

TEST_F(Files, ShowFilesListsFoldersFirstWithSizes)
{
    TTestReply reply = Accepted({ "SHOW FILES", "DIRECTORY=", "SUBDIRECTORIES=False" });
    EXPECT_EQ(reply.FieldNames(), (QStringList { "Kind", "Name", "Size" }));
    EXPECT_EQ(reply.FieldTypes(), (QStringList { "String", "String", "Int64" }));
    // Turns each record into one "Kind Name Size" string, so a single comparison covers the values
    // and the order of the records.
    const auto rows = [](const TTestReply &iReply) {
        QStringList result;
        for (qint32 r = 0; r < iReply.Table.RecordCount(); ++r) {
            result.append(iReply.Value(r, "Kind").toString() + ' '
                          + iReply.Value(r, "Name").toString() + ' '
                          + iReply.Value(r, "Size").toString());
        }
        return result;
    };
    // Folders come before files and show size 0. The 20 is the length of the demo readme.txt, so
    // editing that file means changing this number.
    EXPECT_EQ(rows(reply),
              (QStringList { "Directory Workspace 0",
                             "Directory Workspace_SpreadSheet 0",
                             "File readme.txt 20" }));
    // Three spellings of one folder: backslashes, other letter case with a trailing slash, and a
    // leading separator with a doubled one inside. All must give the same listing.
    for (const char *folder : { "DIRECTORY=Workspace_SpreadSheet\\Budget",
                                "DIRECTORY=workspace_spreadsheet/BUDGET/",
                                "DIRECTORY=\\Workspace_SpreadSheet\\\\Budget" }) {
        SCOPED_TRACE(folder);
        reply = Accepted({ "SHOW FILES", folder, "SUBDIRECTORIES=False" });
        EXPECT_EQ(rows(reply),
                  (QStringList { "File Plan.xlsx " + Size("Workspace_SpreadSheet/Budget/Plan.xlsx"),
                                 "File Small.xlsx "
                                     + Size("Workspace_SpreadSheet/Budget/Small.xlsx") }));
    }
    // Names are relative to the listed folder and joined with a backslash, whichever separator the
    // request used. A folder's contents follow it directly, so Budget\Small.xlsx stands before the
    // top-level Plan.xlsx.
    reply = Accepted({ "SHOW FILES", "DIRECTORY=Workspace_SpreadSheet", "SUBDIRECTORIES=True" });
    EXPECT_EQ(rows(reply),
              (QStringList { "Directory Budget 0",
                             "File Budget\\Plan.xlsx " + Size("Workspace_SpreadSheet/Budget/Plan.xlsx"),
                             "File Budget\\Small.xlsx " + Size("Workspace_SpreadSheet/Budget/Small.xlsx"),
                             "File Plan.xlsx " + Size("Workspace_SpreadSheet/Plan.xlsx") }));
    // The message quotes the path as it was sent and names the command on a second line. A path
    // that leads to a file gets the same "not found" as one that leads nowhere.
    EXPECT_EQ(Refused({ "SHOW FILES", "DIRECTORY=Nope", "SUBDIRECTORIES=False" }),
              QStringLiteral("Error: Directory \"Nope\" not found.\nCommand: SHOW FILES"));
    EXPECT_EQ(Refused({ "SHOW FILES", "DIRECTORY=readme.txt", "SUBDIRECTORIES=False" }),
              QStringLiteral("Error: Directory \"readme.txt\" not found.\nCommand: SHOW FILES"));
}

TEST_F(Files, CheckFileIsTrueOnlyForAnExistingFile)
{
    struct TCase
    {
        const char *Line;
        bool Exists;
    };
    // Brackets around the path are optional, and case and separator do not matter. A folder, a
    // missing parent folder and an empty path are answered with False, not refused.
    const TCase cases[] = {
        { "FILE=Workspace/Sales", true },
        { "FILE=[Workspace/Sales]", true },
        { "FILE=[workspace\\SALES]", true },
        { "FILE=[Workspace/Nope]", false },
        { "FILE=[Workspace]", false },
        { "FILE=[Nope/Deeper/x]", false },
        { "FILE=[]", false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Line);
        const TTestReply reply = Accepted({ "CHECK FILE", row.Line });
        EXPECT_EQ(reply.FieldTypes(), QStringList { "Boolean" });
        // An assertion, not an expectation, because the next line reads record 0.
        ASSERT_EQ(reply.Table.RecordCount(), 1);
        EXPECT_EQ(reply.Value(0, "Exists").toBool(), row.Exists);
    }
}

TEST_F(Files, GetFileAsLinesAndAsBase64)
{
    TTestReply reply = Accepted({ "GET FILE", "FILE=[Workspace/Sales]" });
    EXPECT_EQ(reply.FieldNames(), QStringList { "Text" });
    ASSERT_EQ(reply.Table.RecordCount(), 216);
    EXPECT_EQ(reply.Value(0, "Text").toString(), QStringLiteral("object TWorkspace"));
    EXPECT_EQ(reply.Value(2, "Text").toString(), QStringLiteral("  Color = mcDefault"));
    // Joining the records with CR LF and adding a final one gives back the exact file, which also
    // requires the demo file to use CR LF throughout and to end with it.
    EXPECT_EQ((reply.Column("Text").join("\r\n") + "\r\n").toUtf8(),
              ReadFile(Local("Workspace/Sales")));

    // An empty file still returns the Text field, with no records, so it can be told from a
    // missing file, which is refused.
    reply = Accepted({ "GET FILE", "FILE=[Workspace/Empty]" });
    EXPECT_EQ(reply.FieldNames(), QStringList { "Text" });
    EXPECT_EQ(reply.Table.RecordCount(), 0);

    // Any line break ends a line; a final one adds no empty record.
    WriteFile(Local("Workspace/Mixed"), "a\r\nb\nc\rd\r\n");
    // CR LF has to count as one break; taken as two it would put an empty record between "a" and
    // "b".
    EXPECT_EQ(Accepted({ "GET FILE", "FILE=[Workspace/Mixed]" }).Column("Text"),
              (QStringList { "a", "b", "c", "d" }));

    // The base64 text comes in lines of at most 76 characters, each carrying 57 bytes when full.
    // The pieces are joined before decoding, and the check that the first line has exactly 76
    // shows that lines are filled, not merely kept short.
    reply = Accepted(
        { "GET FILE", "BASE64=True", "FILE=[Workspace_SpreadSheet\\Budget\\Plan.xlsx]" });
    QString joined;
    for (const QString &line : reply.Column("Text")) {
        EXPECT_LE(line.size(), 76);
        joined += line;
    }
    EXPECT_EQ(reply.Value(0, "Text").toString().size(), 76);
    EXPECT_EQ(QByteArray::fromBase64(joined.toLatin1()),
              ReadFile(Local("Workspace_SpreadSheet/Budget/Plan.xlsx")));

    EXPECT_EQ(Refused({ "GET FILE", "FILE=[Workspace/Nope]" }),
              QStringLiteral("Error: File \"Workspace/Nope\" not found.\nCommand: GET FILE"));
    EXPECT_EQ(Refused({ "GET FILE", "FILE=[Workspace]" }),
              QStringLiteral("Error: File \"Workspace\" not found.\nCommand: GET FILE"));
}

TEST_F(Files, SetFileTextLinesComeBackUnchanged)
{
    // Each line tests something a parser could lose: leading blanks, a second "TEXT=" that belongs
    // to the content, a tab, characters outside ASCII, an empty line and a line of blanks only.
    const QStringList lines {
        "object TWorkspace", "  Uid = '{x}'", "TEXT=inner", "\tTabbed = 1", "Grüße – ✓", "", "   "
    };
    QStringList request { "SET FILE", "FILE=[Workspace/Q3]" };
    for (const QString &line : lines)
        request.append("TEXT=" + line);
    Accepted(request);
    // Every TEXT line is stored as UTF-8 and ended with CR LF, the last one too. That final break
    // adds no record when the file is read back, so the lines match again.
    EXPECT_EQ(ReadFile(Local("Workspace/Q3")), (lines.join("\r\n") + "\r\n").toUtf8());
    EXPECT_EQ(Accepted({ "GET FILE", "FILE=[Workspace/Q3]" }).Column("Text"), lines);

    // A save without OVERWRITE replaces the file; no TEXT line makes it empty.
    Accepted({ "SET FILE", "FILE=[Workspace/Q3]" });
    EXPECT_EQ(ReadFile(Local("Workspace/Q3")), QByteArray());
    EXPECT_EQ(Refused({ "SET FILE", "FILE=[Workspace/Sales]", "OVERWRITE=False", "TEXT=x" }),
              QStringLiteral("Error: File \"Workspace/Sales\" already exists.\nCommand: SET FILE"));
    // The refused save must leave the file alone; its size is compared with the demo file's known
    // length.
    EXPECT_EQ(ReadFile(Local("Workspace/Sales")).size(), 5764);
    // The stored spelling of an existing name is kept.
    Accepted({ "SET FILE", "FILE=[WORKSPACE/empty]", "TEXT=now" });
    EXPECT_EQ(ReadFile(Local("Workspace/Empty")), QByteArray("now\r\n"));
    // On a case-sensitive disk a save could create a second folder spelled WORKSPACE beside the
    // existing one; this checks that it went to the stored name instead.
    EXPECT_FALSE(QFileInfo::exists(FServer.FilesDir() + "/WORKSPACE"));
}

TEST_F(Files, SetFileBase64)
{
    // 57 bytes are exactly one line of 76 characters.
    const QByteArray bytes = Opaque(57);
    // CREATEDIRECTORY makes both missing levels, Up and Load. The later saves to Up/b.bin and
    // Up/c.bin leave the option out and need the Up folder created here.
    Accepted({ "SET FILE",
               "BASE64=True",
               "CREATEDIRECTORY=True",
               "FILE=[Up\\Load\\a.bin]",
               "OVERWRITE=True",
               "TEXT=" + QString::fromLatin1(bytes.toBase64()) });
    EXPECT_EQ(ReadFile(Local("Up/Load/a.bin")), bytes);

    // Any split works and blanks are ignored.
    const QString text = QString::fromLatin1(Opaque(1000).toBase64());
    // 1000 bytes make 1336 characters, cut here into 10, 500 and 826. Neither cut falls on a
    // multiple of four, so the server must join the lines before decoding; decoding them one by
    // one would give other bytes.
    Accepted({ "SET FILE",
               "BASE64=True",
               "FILE=[Up/b.bin]",
               "TEXT=" + text.left(10),
               "TEXT= " + text.mid(10, 500),
               "TEXT=" + text.mid(510) });
    EXPECT_EQ(ReadFile(Local("Up/b.bin")), Opaque(1000));

    EXPECT_EQ(Refused({ "SET FILE", "BASE64=True", "FILE=[Up/c.bin]", "TEXT=@@@@" }),
              QStringLiteral("Error: Invalid base64 text.\nCommand: SET FILE"));
    EXPECT_FALSE(QFileInfo::exists(Local("Up/c.bin")));
    // AAAA is valid base64, so the refusal can only come from the missing folder. Without
    // CREATEDIRECTORY that folder must not appear either, as the next check shows.
    EXPECT_EQ(Refused({ "SET FILE", "BASE64=True", "FILE=[Nope/c.bin]", "TEXT=AAAA" }),
              QStringLiteral("Error: Directory \"Nope\" not found.\nCommand: SET FILE"));
    EXPECT_FALSE(QFileInfo::exists(Local("Nope")));
    EXPECT_EQ(Refused({ "SET FILE", "FILE=[Workspace]", "TEXT=x" }),
              QStringLiteral("Error: File \"Workspace\" is a directory.\nCommand: SET FILE"));
}

TEST_F(Files, FoldersRenamesAndDeletes)
{
    // The reply holds only the last part of the path, so "/Q3" and a deeper path both come back as
    // a bare name. A leading separator means the top of the data folder.
    TTestReply reply = Accepted({ "CREATE DIRECTORY", "DIRECTORY=[/Q3]" });
    EXPECT_EQ(reply.FieldNames(), QStringList { "Directory" });
    EXPECT_EQ(reply.Column("Directory"), QStringList { "Q3" });
    EXPECT_TRUE(QFileInfo(Local("Q3")).isDir());
    EXPECT_EQ(Accepted({ "CREATE DIRECTORY", "DIRECTORY=[Workspace_SpreadSheet\\Budget/Q4]" })
                  .Column("Directory"),
              QStringList { "Q4" });
    EXPECT_TRUE(QFileInfo(Local("Workspace_SpreadSheet/Budget/Q4")).isDir());
    // Q3 exists by now, and "/q3" clashes with it because names are compared without regard to
    // case. The message keeps the spelling that was sent.
    EXPECT_EQ(
        Refused({ "CREATE DIRECTORY", "DIRECTORY=[/q3]" }),
        QStringLiteral("Error: Directory \"/q3\" already exists.\nCommand: CREATE DIRECTORY"));
    // When a parent is missing the message names that parent, "Nope", and not the folder that was
    // to be created.
    EXPECT_EQ(Refused({ "CREATE DIRECTORY", "DIRECTORY=[/Nope/Q5]" }),
              QStringLiteral("Error: Directory \"Nope\" not found.\nCommand: CREATE DIRECTORY"));

    reply = Accepted({ "RENAME FILE", "FILE=[Workspace/Empty]", "NAME=[Blank]" });
    EXPECT_EQ(reply.FieldNames(), QStringList { "File" });
    EXPECT_EQ(reply.Column("File"), QStringList { "Blank" });
    EXPECT_TRUE(QFileInfo::exists(Local("Workspace/Blank")));
    EXPECT_FALSE(QFileInfo::exists(Local("Workspace/Empty")));
    // The command renames folders too, and their contents move along, as the check for
    // Plans/Small.xlsx shows.
    EXPECT_EQ(Accepted({ "RENAME FILE", "FILE=[Workspace_SpreadSheet\\Budget]", "NAME=[Plans]" })
                  .Column("File"),
              QStringList { "Plans" });
    EXPECT_TRUE(QFileInfo::exists(Local("Workspace_SpreadSheet/Plans/Small.xlsx")));
    // The clash with Sales is found ignoring case, and the message shows the would-be path built
    // from the folder and the new name as typed.
    EXPECT_EQ(
        Refused({ "RENAME FILE", "FILE=[Workspace/Blank]", "NAME=[sales]" }),
        QStringLiteral("Error: File \"Workspace/sales\" already exists.\nCommand: RENAME FILE"));
    EXPECT_EQ(Refused({ "RENAME FILE", "FILE=[Workspace/Nope]", "NAME=[Other]" }),
              QStringLiteral("Error: File \"Workspace/Nope\" not found.\nCommand: RENAME FILE"));
    // NAME must be a bare name; a path in it would turn the rename into a move to another folder.
    EXPECT_EQ(Refused({ "RENAME FILE", "FILE=[Workspace/Blank]", "NAME=[../Blank]" }),
              QStringLiteral("Error: Invalid name \"../Blank\".\nCommand: RENAME FILE"));
    EXPECT_TRUE(QFileInfo::exists(Local("Workspace/Blank")));

    // One missing file refuses the whole command.
    EXPECT_EQ(Refused({ "DELETE FILE", "FILE=[Workspace/Blank]", "FILE=[Workspace/Nope]" }),
              QStringLiteral("Error: File \"Workspace/Nope\" not found.\nCommand: DELETE FILE"));
    // Blank stood first in the refused command and is still there, so all names must be checked
    // before the first delete.
    EXPECT_TRUE(QFileInfo::exists(Local("Workspace/Blank")));
    Accepted({ "DELETE FILE", "FILE=[Workspace/Blank]", "FILE=[Workspace/sales]" });
    EXPECT_EQ(QDir(Local("Workspace")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());

    // The folder still holds Plan.xlsx and the renamed Plans with files and a subfolder in it, so
    // the delete has to work through the whole tree.
    Accepted({ "DELETE DIRECTORY", "DIRECTORY=[Workspace_SpreadSheet]" });
    EXPECT_FALSE(QFileInfo::exists(Local("Workspace_SpreadSheet")));
    EXPECT_EQ(
        Refused({ "DELETE DIRECTORY", "DIRECTORY=[\\]" }),
        QStringLiteral("Error: The top folder cannot be deleted.\nCommand: DELETE DIRECTORY"));
    EXPECT_EQ(
        Refused({ "DELETE DIRECTORY", "DIRECTORY=[readme.txt]" }),
        QStringLiteral("Error: Directory \"readme.txt\" not found.\nCommand: DELETE DIRECTORY"));
}

// Every path is resolved inside the data folder. The attempts aim at a sacrificial folder
// beside it, through "..", drive and UNC forms and links placed in the files.
TEST_F(Files, PathsThatLeaveTheDataFolderAreRefused)
{
    const QString sacrificial = FServer.SacrificialDir();
    WriteFile(sacrificial + "/victim.txt", "keep me");
    QDir().mkpath(sacrificial + "/folder");
    WriteFile(sacrificial + "/folder/inner.txt", "keep me too");
    ASSERT_TRUE(QFile::link(sacrificial, Local("Workspace/out")));
    ASSERT_TRUE(QFile::link(sacrificial + "/victim.txt", Local("Workspace/victim-link")));
    // This link's target does not exist. Writing through it would create created.txt outside, so a
    // check that only looks at existing targets would not be enough.
    ASSERT_TRUE(QFile::link(sacrificial + "/created.txt", Local("Workspace/dangling")));
    const QMap<QString, QByteArray> before = Snapshot(sacrificial);
    // Taken after the links are in place, so that the comparison at the end also shows that none
    // of them was renamed, replaced or deleted.
    const QMap<QString, QByteArray> filesBefore = Snapshot(FServer.FilesDir());

    // "./Workspace/Sales" names a file inside the data folder and is refused all the same, because
    // a "." part is not accepted. A doubled separator at the start is refused as a network path,
    // while a single one means the top folder.
    const QStringList escapes { "..\\sacrificial\\victim.txt",
                                "../sacrificial/victim.txt",
                                "Workspace/../../sacrificial/victim.txt",
                                "./Workspace/Sales",
                                "C:\\sacrificial\\victim.txt",
                                "\\\\localhost\\share\\victim.txt",
                                "//localhost/share/victim.txt",
                                "Workspace/out/victim.txt",
                                "Workspace/out/folder",
                                "Workspace/victim-link",
                                "Workspace/dangling",
                                "Workspace/out/new.txt",
                                "Workspace/out" };
    for (const QString &path : escapes) {
        // Ten commands for each of thirteen paths. CHECK FILE must refuse too, since answering
        // True or False would tell whether a file outside exists. DELETE FILE names the valid
        // Workspace/Sales first, which must survive the refusal of the second path.
        const QList<QStringList> attempts {
            { "GET FILE", "FILE=[" + path + "]" },
            { "GET FILE", "BASE64=True", "FILE=[" + path + "]" },
            { "CHECK FILE", "FILE=[" + path + "]" },
            { "SHOW FILES", "DIRECTORY=" + path, "SUBDIRECTORIES=True" },
            { "SET FILE", "FILE=[" + path + "]", "TEXT=overwritten" },
            { "SET FILE",
              "BASE64=True",
              "CREATEDIRECTORY=True",
              "FILE=[" + path + "/x]",
              "TEXT=AAAA" },
            { "CREATE DIRECTORY", "DIRECTORY=[" + path + "/made]" },
            { "RENAME FILE", "FILE=[" + path + "]", "NAME=[renamed]" },
            { "DELETE FILE", "FILE=[Workspace/Sales]", "FILE=[" + path + "]" },
            { "DELETE DIRECTORY", "DIRECTORY=[" + path + "]" },
        };
        for (const QStringList &attempt : attempts) {
            SCOPED_TRACE((attempt.join('|')).toStdString());
            const QString error = Refused(attempt);
            // Only the start is compared because some commands add "/x" or "/made" to the path.
            EXPECT_TRUE(error.startsWith("Error: Invalid path \"")) << error.toStdString();
        }
    }
    // Both trees are compared once after all attempts, so a difference here says that some attempt
    // had an effect but not which one.
    EXPECT_EQ(Snapshot(sacrificial), before);
    EXPECT_EQ(Snapshot(FServer.FilesDir()), filesBefore);

    // A leading separator is the top folder, not the machine's root.
    EXPECT_EQ(Refused({ "GET FILE", "FILE=[/etc/hostname]" }),
              QStringLiteral("Error: File \"/etc/hostname\" not found.\nCommand: GET FILE"));
    // Listings leave the links out; deleting the folder that holds them removes the links only.
    EXPECT_EQ(
        Accepted({ "SHOW FILES", "DIRECTORY=Workspace", "SUBDIRECTORIES=True" }).Column("Name"),
        (QStringList { "Empty", "Sales" }));
    Accepted({ "DELETE DIRECTORY", "DIRECTORY=[Workspace]" });
    EXPECT_FALSE(QFileInfo::exists(Local("Workspace")));
    EXPECT_EQ(Snapshot(sacrificial), before);
}

// A link's text may lead out of the data folder when read lexically from where the path
// reached it, while the link itself resolves inside: "Hop" is a link to the folder Deep/a/b,
// whose link "x" reads "../../../sacrificial/x.txt". Resolved, that is files/sacrificial/x.txt;
// read from "Hop" lexically it is the sacrificial folder beside the data folder. Every
// command must act on the resolved path.
TEST_F(Files, LinksAreResolvedOnceAndActedOnWhereTheyResolve)
{
    const QString sacrificial = FServer.SacrificialDir();
    // The relative links below reach the outer folder only if it is called "sacrificial" and sits
    // beside the data folder. Without these two conditions a wrong resolution would miss it and
    // the test would pass for nothing.
    ASSERT_EQ(QFileInfo(sacrificial).fileName(), "sacrificial");
    ASSERT_EQ(QFileInfo(FServer.DataDir()).dir().absolutePath(),
              QFileInfo(sacrificial).dir().absolutePath());
    WriteFile(sacrificial + "/x.txt", "keep me");
    QDir().mkpath(sacrificial + "/folder");
    WriteFile(sacrificial + "/folder/inner.txt", "keep me too");
    const std::string before = TreeHash(sacrificial);

    ASSERT_TRUE(QDir().mkpath(Local("Deep/a/b")));
    // A folder of the same name and layout inside the data folder is the right target, so both
    // readings of the links lead to something real and the contents show which one was used.
    ASSERT_TRUE(QDir().mkpath(Local("sacrificial/folder")));
    WriteFile(Local("sacrificial/x.txt"), "inside");
    ASSERT_TRUE(QFile::link(Local("Deep/a/b"), Local("Hop")));
    // From Deep/a/b the three ".." climb out of b, a and Deep and end at the top of the files,
    // which gives the inner sacrificial/x.txt. Counted from Hop, which lies directly in the files,
    // the same three climb beyond them.
    ASSERT_TRUE(QFile::link("../../../sacrificial/x.txt", Local("Deep/a/b/x")));
    ASSERT_TRUE(QFile::link("../../../sacrificial", Local("Deep/a/b/y")));

    // The cases run in order and build on each other: x is renamed to x2 before x2 is deleted, and
    // the folder that gets "sub" is deleted last. Writing goes through a final link, while
    // renaming and deleting act on the link itself.
    const struct
    {
        const char *Name;
        QStringList Lines;
        std::function<void()> Check; // the effect inside the data folder
    } cases[] = {
        { "SET FILE writes the resolved file",
          { "SET FILE", "FILE=[Hop/x]", "TEXT=overwritten" },
          [&] { EXPECT_EQ(ReadFile(Local("sacrificial/x.txt")), QByteArray("overwritten\r\n")); } },
        { "SET FILE creates folders below the resolved one",
          { "SET FILE", "CREATEDIRECTORY=True", "FILE=[Hop/y/made/new.txt]", "TEXT=new" },
          [&] { EXPECT_EQ(ReadFile(Local("sacrificial/made/new.txt")), QByteArray("new\r\n")); } },
        { "CREATE DIRECTORY in the resolved folder",
          { "CREATE DIRECTORY", "DIRECTORY=[Hop/y/folder/sub]" },
          [&] { EXPECT_TRUE(QFileInfo(Local("sacrificial/folder/sub")).isDir()); } },
        { "RENAME FILE renames the link itself",
          { "RENAME FILE", "FILE=[Hop/x]", "NAME=[x2]" },
          [&] {
              EXPECT_TRUE(QFileInfo(Local("Deep/a/b/x2")).isSymLink());
              EXPECT_TRUE(QFileInfo(Local("sacrificial/x.txt")).isFile());
          } },
        { "DELETE FILE deletes the link itself",
          { "DELETE FILE", "FILE=[Hop/x2]" },
          [&] {
              // isSymLink looks at the link itself; exists would follow it and could not tell a
              // removed link from one whose target is gone.
              EXPECT_FALSE(QFileInfo(Local("Deep/a/b/x2")).isSymLink());
              EXPECT_TRUE(QFileInfo(Local("sacrificial/x.txt")).isFile());
          } },
        { "DELETE DIRECTORY deletes the resolved folder",
          { "DELETE DIRECTORY", "DIRECTORY=[Hop/y/folder]" },
          [&] { EXPECT_FALSE(QFileInfo::exists(Local("sacrificial/folder"))); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Accepted(c.Lines);
        c.Check();
        // Compared after every case, so that the trace names the command that touched the outer
        // folder.
        EXPECT_EQ(TreeHash(sacrificial), before);
    }
}
