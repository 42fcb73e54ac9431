// Server files: SHOW FILES, CHECK FILE, GET FILE, SET FILE, CREATE DIRECTORY, RENAME FILE,
// DELETE FILE, DELETE DIRECTORY.

#include "server/TypeServerCommand.h"
#include "server/UtilServerFiles.h"

#include <QRegularExpression>

namespace MorvexServer {

namespace {

// Counted in encoded characters, not file bytes: GetFile cuts its Base64 output into records of
// this size.
constexpr qsizetype Base64LineLength = 76;

// Fails only when the key is absent from the script; a key that is present with an empty value
// passes, so judging the path itself is left to the file calls. On failure oPath keeps its old
// value and oError names the key. RenameFile also uses it for NAME.
bool NeededPath(const TRequestScript &iScript, const QString &iKey, QString &oPath, QString &oError)
{
    if (!iScript.Has(iKey)) {
        oError = MissingKey(iKey);
        return false;
    }
    oPath = Unbracket(iScript.Value(iKey));
    return true;
}

bool ShowFiles(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    // DIRECTORY is optional here, unlike in the other directory commands, so there is no check for
    // the key.
    const QString path = Unbracket(ioContext.Script.Value(QStringLiteral("DIRECTORY")));
    const bool recursive = ScriptBool(ioContext.Script.Value(QStringLiteral("SUBDIRECTORIES")));
    QList<TFileEntry> entries;
    if (!ioContext.Files.List(path, recursive, entries, oError))
        return false;
    oReply.AddStringFields({ QStringLiteral("Kind"), QStringLiteral("Name") });
    oReply.AddField(QStringLiteral("Size"), QStringLiteral("Int64"));
    for (const TFileEntry &entry : std::as_const(entries)) {
        // Values are matched to fields by position, so this order must stay Kind, Name, Size as
        // declared above.
        oReply.AddRecord({ entry.Directory ? QStringLiteral("Directory") : QStringLiteral("File"),
                           entry.Name,
                           entry.Size });
    }
    return true;
}

// The return value tells whether the check could be made; the answer itself travels in the record.
// A false Exists is therefore a successful reply, not an error.
bool CheckFile(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString path;
    bool exists = false;
    if (!NeededPath(ioContext.Script, QStringLiteral("FILE"), path, oError)
        || !ioContext.Files.Exists(path, exists, oError))
        return false;
    oReply.AddField(QStringLiteral("Exists"), QStringLiteral("Boolean"));
    oReply.AddRecord({ exists });
    return true;
}

// An empty file gives the Text field with no records in both modes. Without BASE64 the bytes are
// decoded as UTF-8, which replaces invalid sequences, so binary content survives only with BASE64.
bool GetFile(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString path;
    QByteArray data;
    if (!NeededPath(ioContext.Script, QStringLiteral("FILE"), path, oError)
        || !ioContext.Files.Read(path, data, oError))
        return false;
    oReply.AddField(QStringLiteral("Text"), QStringLiteral("String"));
    if (ScriptBool(ioContext.Script.Value(QStringLiteral("BASE64")))) {
        const QByteArray encoded = data.toBase64();
        // For example, 100 bytes encode to 136 characters and give two records, of 76 and 60;
        // mid() shortens the last one by itself.
        for (qsizetype i = 0; i < encoded.size(); i += Base64LineLength)
            oReply.AddRecord({ QString::fromLatin1(encoded.mid(i, Base64LineLength)) });
        return true;
    }
    // CR LF, LF or CR ends a line; a final line break adds no empty record.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // CR LF stands first in the pattern so that it counts as one break, not two.
    QStringList lines = QString::fromUtf8(data).split(lineBreak);
    // "a\r\nb\r\n" splits into "a", "b" and "", and the last is dropped. Only one is removed, so
    // "a\n\n" still yields "a" and one empty record.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines))
        oReply.AddRecord({ line });
    return true;
}

bool SetFile(TCommandContext &ioContext, TServerReply &, QString &oError)
{
    const TRequestScript &script = ioContext.Script;
    QString path;
    if (!NeededPath(script, QStringLiteral("FILE"), path, oError))
        return false;
    // With no texts, data stays empty and is still passed to Write.
    const QStringList texts = script.Values(QStringLiteral("TEXT"));
    QByteArray data;
    if (ScriptBool(script.Value(QStringLiteral("BASE64")))) {
        // The lines are joined before decoding because a group of four Base64 characters may run
        // across two TEXT lines.
        QByteArray encoded = texts.join(QString()).toLatin1();
        // The strict decoding below rejects blanks and tabs, so they are taken out first.
        encoded.replace(' ', QByteArray()).replace('\t', QByteArray());
        const auto decoded
            = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        // Latin-1 and UTF-8 bytes agree only for pure ASCII, so the comparison rejects other
        // characters: "é" is one byte in the first and two in the second.
        if (!decoded || texts.join(QString()).toLatin1() != texts.join(QString()).toUtf8()) {
            oError = QStringLiteral("Invalid base64 text.");
            return false;
        }
        data = *decoded;
    } else {
        // Every line gets CR LF, the last one too: "a" and "b" become 6 bytes. Text read by
        // GetFile and sent back here thus ends up with CR LF, whatever breaks it had.
        for (const QString &text : texts)
            data += text.toUtf8() + "\r\n";
    }
    // The workspace save sends no OVERWRITE line and must replace its file.
    const bool overwrite = !script.Has(QStringLiteral("OVERWRITE"))
        || ScriptBool(script.Value(QStringLiteral("OVERWRITE")));
    const bool createDirectories = ScriptBool(script.Value(QStringLiteral("CREATEDIRECTORY")));
    return ioContext.Files.Write(path, data, overwrite, createDirectories, oError);
}

bool CreateDirectory(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString path;
    QString name;
    if (!NeededPath(ioContext.Script, QStringLiteral("DIRECTORY"), path, oError)
        || !ioContext.Files.CreateDirectory(path, name, oError))
        return false;
    // The reply carries the name filled in by the file call, not the path from the script.
    oReply.AddField(QStringLiteral("Directory"), QStringLiteral("String"));
    oReply.AddRecord({ name });
    return true;
}

bool RenameFile(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString path;
    QString newName;
    QString name;
    // The order decides the error: when both keys are missing, FILE is the one reported.
    if (!NeededPath(ioContext.Script, QStringLiteral("FILE"), path, oError)
        || !NeededPath(ioContext.Script, QStringLiteral("NAME"), newName, oError)
        || !ioContext.Files.Rename(path, newName, name, oError))
        return false;
    oReply.AddField(QStringLiteral("File"), QStringLiteral("String"));
    oReply.AddRecord({ name });
    return true;
}

// FILE may be repeated. All paths go to the file call in one list, so NeededPath, which yields a
// single value, does not fit, and the missing key is detected by the empty list.
bool DeleteFile(TCommandContext &ioContext, TServerReply &, QString &oError)
{
    QStringList paths;
    for (const QString &value : ioContext.Script.Values(QStringLiteral("FILE")))
        paths.append(Unbracket(value));
    if (paths.isEmpty()) {
        oError = MissingKey(QStringLiteral("FILE"));
        return false;
    }
    return ioContext.Files.Delete(paths, oError);
}

bool DeleteDirectory(TCommandContext &ioContext, TServerReply &, QString &oError)
{
    QString path;
    return NeededPath(ioContext.Script, QStringLiteral("DIRECTORY"), path, oError)
        && ioContext.Files.DeleteDirectory(path, oError);
}

} // namespace

// The handlers are local to this file, so a new one can be reached only after it is added here.
void RegisterFileCommands(TCommandRegistry &ioRegistry)
{
    // iChanges becomes NeedsWriteRight, so a command that alters files or directories must pass
    // true.
    const auto add = [&](const QString &iWords, const TCommandHandler &iHandler, bool iChanges) {
        TServerCommand command { iWords, iHandler };
        command.NeedsWriteRight = iChanges;
        command.Lock = TDatabaseLock::None; // the files have their own lock
        ioRegistry.Add(command);
    };
    add(QStringLiteral("SHOW FILES"), ShowFiles, false);
    add(QStringLiteral("CHECK FILE"), CheckFile, false);
    add(QStringLiteral("GET FILE"), GetFile, false);
    add(QStringLiteral("SET FILE"), SetFile, true);
    add(QStringLiteral("CREATE DIRECTORY"), CreateDirectory, true);
    add(QStringLiteral("RENAME FILE"), RenameFile, true);
    add(QStringLiteral("DELETE FILE"), DeleteFile, true);
    add(QStringLiteral("DELETE DIRECTORY"), DeleteDirectory, true);
}

} // namespace MorvexServer
