/*
 * Lets a test steer and watch the server while it runs. Handle maps a control name and a JSON body
 * to an HTTP status and a JSON reply. Rules added there wait in FRules until ShapeFor merges those
 * that match a request into one TReplyShape; ReshapeReply decodes a reply, edits its table and
 * encodes it again. Log collects entries for the log controls, and Stall holds its thread until
 * ReleaseStalled. FMutex guards rules, log, mask flag and stall counters, so a method that locks
 * it must not be called while it is held.
 */
#include "server/UtilTestControls.h"

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "server/UtilDataControls.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <zlib.h>

#include <chrono>

namespace MorvexServer {

namespace {

// Pairs in an array rather than an object, because a header name may occur twice and the order
// matters; an object would keep one value per name and sort the names.
QJsonArray HeadersJson(const THeaderList &iHeaders)
{
    QJsonArray array;
    for (const auto &[name, value] : iHeaders)
        array.append(QJsonArray { name, value });
    return array;
}

QJsonObject EntryJson(const TLogEntry &iEntry)
{
    // Script lines stay pairs for the same reason as headers: repeated keys and their order
    // survive.
    QJsonArray lines;
    for (const TScriptLine &line : iEntry.Lines)
        lines.append(QJsonArray { line.Key, line.Value });
    QJsonObject object;
    object.insert(QStringLiteral("Seq"), iEntry.Seq);
    object.insert(QStringLiteral("Time"), iEntry.Time.toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("Client"), iEntry.Client);
    object.insert(QStringLiteral("Method"), iEntry.Method);
    object.insert(QStringLiteral("Path"), iEntry.Path);
    object.insert(QStringLiteral("Version"), iEntry.Version);
    object.insert(QStringLiteral("Headers"), HeadersJson(iEntry.Headers));
    // Base64, because a body may hold bytes that are not valid text, such as compressed data, and
    // a JSON string cannot carry them unchanged.
    object.insert(QStringLiteral("Body"), QString::fromLatin1(iEntry.Body.toBase64()));
    object.insert(QStringLiteral("Command"), iEntry.Info.Words);
    object.insert(QStringLiteral("Lines"), lines);
    object.insert(QStringLiteral("Uid"), iEntry.Info.Uid);
    object.insert(QStringLiteral("User"), iEntry.Info.User);
    object.insert(QStringLiteral("UnknownKeys"),
                  QJsonArray::fromStringList(iEntry.Info.UnknownKeys));
    object.insert(QStringLiteral("Strict"), iEntry.Info.StrictReason);
    object.insert(QStringLiteral("Accepted"), iEntry.Info.Accepted);
    object.insert(QStringLiteral("Status"), iEntry.Status);
    object.insert(QStringLiteral("ReplyHeaders"), HeadersJson(iEntry.ReplyHeaders));
    object.insert(QStringLiteral("Reply"), QString::fromLatin1(iEntry.Reply.toBase64()));
    object.insert(QStringLiteral("ReplyUncompressed"),
                  QString::fromLatin1(iEntry.ReplyUncompressed.toBase64()));
    object.insert(QStringLiteral("Milliseconds"), iEntry.Milliseconds);
    return object;
}

QByteArray JsonText(const QJsonObject &iObject)
{
    return QJsonDocument(iObject).toJson(QJsonDocument::Compact);
}

QByteArray JsonError(const QString &iText)
{
    return JsonText({ { QStringLiteral("Error"), iText } });
}

// One field of a decoded reply with its values, one per record. ReshapeReply works by column so
// that renaming, dropping or moving a field is a single list operation; the Values of all columns
// must stay equally long.
struct TShapeColumn
{
    QString Name;
    QString Type;
    QVariantList Values;
};

// A value as a field of another type carries it: a Boolean as String is "True" or "False".
QVariant ValueAs(const QVariant &iValue, const QString &iType)
{
    if (iType == QLatin1String("String") && iValue.typeId() == QMetaType::Bool)
        return iValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Other combinations keep their value unchanged, so changing the type to Integer, for
    // instance, alters only the type word that is written, not the value.
    return iValue;
}

// Finds the first column of that name, case-sensitively, or returns -1. With duplicate names the
// later columns cannot be reached.
qsizetype ColumnIndex(const QList<TShapeColumn> &iColumns, const QString &iName)
{
    for (qsizetype i = 0; i < iColumns.size(); ++i) {
        if (iColumns.at(i).Name == iName)
            return i;
    }
    return -1;
}

QStringList JsonStrings(const QJsonValue &iValue)
{
    // A missing or non-array value gives an empty list, and an element that is not a string
    // becomes an empty line.
    QStringList lines;
    for (const QJsonValue &line : iValue.toArray())
        lines.append(line.toString());
    return lines;
}

// The statistic lines with "Server Milliseconds" moved, dropped or fixed.
QStringList ShapeStatistic(const QStringList &iLines, const QJsonObject &iShape)
{
    // The server line is taken out first and put back at the end, so its position can be chosen
    // among the lines that remain. "at" remembers its old index in "others", or -1 if the reply
    // had none.
    QStringList others;
    QString server;
    qsizetype at = -1;
    for (const QString &line : iLines) {
        // Compares only the text before the first "=", ignoring case. Once one line is found, a
        // further one counts as an ordinary line.
        if (at < 0
            && line.section(QLatin1Char('='), 0, 0)
                    .compare(QLatin1String("Server Milliseconds"), Qt::CaseInsensitive)
                == 0) {
            server = line;
            at = others.size();
        } else {
            others.append(line);
        }
    }
    // Added lines join before the position is worked out, so "Last" puts the server line behind
    // them too, while without a position it keeps its old index ahead of them.
    others += JsonStrings(iShape.value(QStringLiteral("AddStatistic")));
    // Replaces the measured time, or creates the line if the reply had none, which makes the
    // statistic repeatable.
    if (iShape.contains(QStringLiteral("FixedMilliseconds")))
        server = QStringLiteral("Server Milliseconds=%1")
                     .arg(iShape.value(QStringLiteral("FixedMilliseconds")).toInteger());
    const QString position = iShape.value(QStringLiteral("ServerMilliseconds")).toString();
    // "Drop" wins over FixedMilliseconds, since it is tested after the line was built.
    if (position == QLatin1String("Drop") || (server.isEmpty()))
        return others;
    // A line that the reply did not hold has no old index and goes to the end unless "First" is
    // given. "Middle" rounds up: among 3 other lines the index is (3 + 1) / 2 = 2, among 4 it is 5
    // / 2 = 2.
    if (position == QLatin1String("First"))
        at = 0;
    else if (position == QLatin1String("Last") || at < 0)
        at = others.size();
    else if (position == QLatin1String("Middle"))
        at = (others.size() + 1) / 2;
    others.insert(at, server);
    return others;
}

} // namespace

// Decodes the reply into columns, applies the edits in a fixed order and writes a new reply. The
// order decides which names a step sees: fields are renamed first, so every later step must use
// the new names. oReply is set only on success; on failure oError holds the reason.
bool ReshapeReply(const QByteArray &iReply,
                  const QJsonObject &iShape,
                  QByteArray &oReply,
                  QString &oError)
{
    static const QStringList known {
        QStringLiteral("Output"),
        QStringLiteral("RenameFields"),
        QStringLiteral("DropFields"),
        QStringLiteral("AddFields"),
        QStringLiteral("RetypeFields"),
        QStringLiteral("SetValues"),
        QStringLiteral("OrderFields"),
        QStringLiteral("AddRecords"),
        QStringLiteral("AddStatistic"),
        QStringLiteral("ServerMilliseconds"),
        QStringLiteral("FixedMilliseconds"),
    };
    // A misspelt key is refused instead of ignored, as otherwise a test would run against an
    // unchanged reply without noticing. A new reshaping must be added to "known" as well.
    for (const QString &key : iShape.keys()) {
        if (!known.contains(key)) {
            oError = QStringLiteral("Unknown reshaping \"%1\"; known are %2.")
                         .arg(key, known.join(QStringLiteral(", ")));
            return false;
        }
    }
    static const QStringList positions { QString(),
                                         QStringLiteral("Drop"),
                                         QStringLiteral("First"),
                                         QStringLiteral("Middle"),
                                         QStringLiteral("Last") };
    // An absent key reads as an empty text, which is in the list and means that the line keeps its
    // place.
    if (!positions.contains(iShape.value(QStringLiteral("ServerMilliseconds")).toString())) {
        oError
            = QStringLiteral("ServerMilliseconds is \"Drop\", \"First\", \"Middle\" or \"Last\".");
        return false;
    }

    TConnectionStream stream;
    stream.Write(iReply);
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    QString error;
    if (!stream.Load(output, statistic, table, error)) {
        oError = QStringLiteral("The reply cannot be reshaped: %1").arg(error);
        return false;
    }
    // Counts the rows of every column from here on; AddRecords raises it together with the column
    // lengths.
    qsizetype records = table.RecordCount();
    QList<TShapeColumn> columns;
    for (const TField &field : table.Fields()) {
        TShapeColumn column { field.Name, FieldTypeWord(field.FieldType), {} };
        for (qint32 r = 0; r < records; ++r)
            column.Values.append(table.GetValue(r, field.Index));
        columns.append(column);
    }

    // Replaces the whole output when the key is present, so an empty array removes all output
    // lines.
    if (iShape.contains(QStringLiteral("Output")))
        output = JsonStrings(iShape.value(QStringLiteral("Output")));
    // Renames run one after another in alphabetical order of the old names, and each sees the
    // result of the previous: {"A":"B","B":"C"} turns a lone field A into C. Names that the reply
    // lacks are skipped.
    const QJsonObject renames = iShape.value(QStringLiteral("RenameFields")).toObject();
    for (auto it = renames.begin(); it != renames.end(); ++it) {
        const qsizetype i = ColumnIndex(columns, it.key());
        if (i >= 0)
            columns[i].Name = it.value().toString();
    }
    for (const QString &name : JsonStrings(iShape.value(QStringLiteral("DropFields")))) {
        const qsizetype i = ColumnIndex(columns, name);
        if (i >= 0)
            columns.removeAt(i);
    }
    // The values must follow the new type where ValueAs knows how: a Boolean field retyped to
    // String then carries "True" or "False".
    const QJsonObject types = iShape.value(QStringLiteral("RetypeFields")).toObject();
    for (auto it = types.begin(); it != types.end(); ++it) {
        const qsizetype i = ColumnIndex(columns, it.key());
        if (i < 0)
            continue;
        columns[i].Type = it.value().toString();
        for (QVariant &value : columns[i].Values)
            value = ValueAs(value, columns[i].Type);
    }
    // Runs after the retyping, so these values are written as given and do not pass through
    // ValueAs.
    const QJsonObject values = iShape.value(QStringLiteral("SetValues")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const qsizetype i = ColumnIndex(columns, it.key());
        if (i < 0)
            continue;
        for (qsizetype r = 0; r < records; ++r) {
            // A single value fills all records, an array gives one value per record. Reading past
            // the array's end yields undefined, which keeps the old value: [7, 8] on 3 records
            // changes the first two. A JSON null is not undefined and does overwrite.
            const QJsonValue value = it.value().isArray() ? it.value().toArray().at(r) : it.value();
            if (!value.isUndefined())
                columns[i].Values[r] = value.toVariant();
        }
    }
    // Added fields come after SetValues, which therefore cannot reach them; they bring their own
    // "Values" per record or one "Value" for all. The type is String unless named.
    for (const QJsonValue &entry : iShape.value(QStringLiteral("AddFields")).toArray()) {
        const QJsonObject added = entry.toObject();
        TShapeColumn column {
            added.value(QStringLiteral("Name")).toString(),
            added.value(QStringLiteral("Type")).toString(QStringLiteral("String")),
            {}
        };
        const QJsonArray list = added.value(QStringLiteral("Values")).toArray();
        for (qsizetype r = 0; r < records; ++r)
            column.Values.append(added.contains(QStringLiteral("Values"))
                                     ? list.at(r).toVariant()
                                     : added.value(QStringLiteral("Value")).toVariant());
        // "At" counts in the list as it stands, including fields added just before. It is clamped,
        // since inserting outside the list is not allowed: with 4 columns, 9 becomes 4 and -1
        // becomes 0; without "At" the field goes last.
        const qsizetype at = added.value(QStringLiteral("At")).toInteger(columns.size());
        columns.insert(qBound(qsizetype(0), at, columns.size()), column);
    }
    // Each new record must extend every column, or the rows would no longer line up. A field that
    // it does not name copies the value of the first record, or an invalid QVariant if there is
    // none yet.
    for (const QJsonValue &entry : iShape.value(QStringLiteral("AddRecords")).toArray()) {
        const QJsonObject record = entry.toObject();
        for (TShapeColumn &column : columns) {
            column.Values.append(record.contains(column.Name)
                                     ? record.value(column.Name).toVariant()
                                     : column.Values.value(0));
        }
        ++records;
    }
    // Named fields are moved out of "columns" in the order given, and the rest follow in their old
    // order: A, B, C, D with ["C", "A"] becomes C, A, B, D. Taking them out prevents a name listed
    // twice from doubling its field.
    QList<TShapeColumn> ordered;
    for (const QString &name : JsonStrings(iShape.value(QStringLiteral("OrderFields")))) {
        const qsizetype i = ColumnIndex(columns, name);
        if (i >= 0)
            ordered.append(columns.takeAt(i));
    }
    columns = ordered + columns;

    QList<TReplyWriter::TField> fields;
    for (const TShapeColumn &column : std::as_const(columns))
        fields.append({ column.Name, column.Type });
    TReplyWriter writer;
    writer.WriteOutput(output);
    writer.WriteStatistic(ShapeStatistic(statistic, iShape));
    writer.WriteFields(fields);
    writer.BeginRecords(qint32(records));
    // Turns the columns back into rows; each row lists its values in the same order as "fields".
    for (qsizetype r = 0; r < records; ++r) {
        QVariantList record;
        for (const TShapeColumn &column : std::as_const(columns))
            record.append(column.Values.value(r));
        writer.WriteRecord(record);
    }
    writer.WriteEnd();
    oReply = writer.Take();
    return true;
}

TServerControls::TServerControls(TMorvexServer &iServer)
    : FServer(iServer)
{
}

// Compresses in one step. iMethod picks the wrapper through zlib's window bits: 15 alone writes a
// zlib header, adding 16 writes a gzip header, and a negative value writes raw deflate data with
// no header. False for another name, with oData untouched. Empty data is allowed, which AddRule
// uses to test a name.
bool TServerControls::Compress(const QByteArray &iData, const QString &iMethod, QByteArray &oData)
{
    int windowBits = 0;
    if (iMethod == QLatin1String("gzip"))
        windowBits = 15 + 16;
    else if (iMethod == QLatin1String("deflate"))
        windowBits = 15;
    else if (iMethod == QLatin1String("rawdeflate"))
        windowBits = -15;
    else
        return false;
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return false;
    // deflateBound gives the largest size the result can have, so a single deflate call with
    // Z_FINISH has enough room and no loop is needed.
    oData.resize(qsizetype(deflateBound(&stream, uLong(iData.size()))));
    // The cast is needed because zlib's input pointer is not const by default; deflate only reads
    // from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(iData.constData()));
    stream.avail_in = uInt(iData.size());
    stream.next_out = reinterpret_cast<Bytef *>(oData.data());
    stream.avail_out = uInt(oData.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cuts the buffer from the upper bound to the bytes really written. total_out is read before
    // deflateEnd releases the stream.
    oData.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

// Replaces the value of every PASSWORD line by "***" while masking is on. Other lines keep their
// exact bytes.
QByteArray TServerControls::MaskPasswords(const QByteArray &iBody) const
{
    {
        // The lock covers only the flag; the text work runs on the caller's data and needs none.
        std::lock_guard lock(FMutex);
        if (!FMask)
            return iBody;
    }
    QList<QByteArray> lines = iBody.split('\n');
    for (QByteArray &line : lines) {
        const qsizetype equal = line.indexOf('=');
        // The key is compared trimmed and in upper case, so "Password = x" also matches and
        // becomes "Password =***".
        if (equal < 0 || line.left(equal).trimmed().toUpper() != "PASSWORD")
            continue;
        // Splitting at "\n" leaves a "\r" at the end of the value; it is put back so that the line
        // ending stays the same.
        const bool cr = line.endsWith('\r');
        line = line.left(equal + 1) + "***" + (cr ? "\r" : "");
    }
    return lines.join('\n');
}

// Merges every matching rule, in the order they were added. Delays add up, flags stay on once set,
// and for the rest a later rule replaces an earlier one: delays of 100 and 200 give 300, statuses
// 500 and 503 give 503. Each call also uses up one turn of every counted rule it matches, so it
// should run once per request.
TReplyShape TServerControls::ShapeFor(const TRequestScript &iScript)
{
    std::lock_guard lock(FMutex);
    TReplyShape shape;
    // No increment in the loop header, because removing a rule moves the next one to index i.
    for (qsizetype i = 0; i < FRules.size();) {
        TReplyRule &rule = FRules[i];
        // An empty Command or Key matches any request. AddRule stored the command in upper case
        // with single spaces, the form compared here.
        const bool commandMatches = rule.Command.isEmpty() || rule.Command == iScript.CommandKey();
        bool keyMatches = rule.Key.isEmpty();
        // One line with the key and value is enough, even if the key occurs several times. The key
        // ignores case, the value does not.
        for (const TScriptLine &line : iScript.Lines()) {
            if (!keyMatches && line.Key.compare(rule.Key, Qt::CaseInsensitive) == 0
                && line.Value == rule.Value)
                keyMatches = true;
        }
        if (!commandMatches || !keyMatches) {
            ++i;
            continue;
        }
        shape.DelayMs += rule.DelayMs;
        shape.Stall = shape.Stall || rule.Stall;
        if (rule.Shape)
            shape.Shape = rule.Shape;
        if (!rule.Transfer.IsPlain())
            shape.Transfer = rule.Transfer;
        // Zero means that the rule sets no status, so an earlier rule's status stays.
        if (rule.Status)
            shape.Status = rule.Status;
        if (!rule.Location.isEmpty())
            shape.Location = rule.Location;
        if (rule.Raw)
            shape.Raw = rule.Raw;
        if (!rule.Compression.isEmpty())
            shape.Compression = rule.Compression;
        if (rule.Refuse)
            shape.Refuse = rule.Refuse;
        shape.EmptyBody = shape.EmptyBody || rule.EmptyBody;
        // A rule without Count holds -1 and is not counted down. Count 2 goes to 1 on the first
        // match and to 0 on the second, which removes the rule after it was applied. The reference
        // "rule" is invalid after removeAt and must not be used below.
        if (rule.Remaining > 0 && --rule.Remaining == 0)
            FRules.removeAt(i);
        else
            ++i;
    }
    return shape;
}

// Blocks the calling thread until the next ReleaseStalled, or returns at once when the server is
// stopping.
void TServerControls::Stall()
{
    std::unique_lock lock(FMutex);
    // Remembers the release count at entry and waits for it to change. With 3 at entry the thread
    // wakes at 4, and if another thread stalls right after that release, it waits for 5. A plain
    // flag would need someone to reset it.
    const qint64 releases = FReleases;
    ++FStalled;
    // Wakes the "stalled" control, which waits on the same condition variable for FStalled to
    // grow. Hence notify_all: threads with different conditions share it.
    FStallChanged.notify_all();
    FStallChanged.wait(lock, [&] { return FStopping || FReleases != releases; });
    --FStalled;
}

// Frees the threads that are in Stall now; one that arrives later waits for the next release.
// iStopping is kept once true, so that later calls of Stall do not block.
void TServerControls::ReleaseStalled(bool iStopping)
{
    {
        std::lock_guard lock(FMutex);
        ++FReleases;
        FStopping = FStopping || iStopping;
    }
    FStallChanged.notify_all();
}

void TServerControls::Log(TLogEntry iEntry)
{
    {
        std::lock_guard lock(FMutex);
        // The number is given under the same lock as the append, so entries stand in FLog in
        // rising Seq order even when several threads log.
        iEntry.Seq = FNextSeq++;
        FLog.append(std::move(iEntry));
    }
    FLogChanged.notify_all();
}

// Returns the entries with a Seq above iSince, for one command or, if iCommand is empty, for all.
QJsonObject TServerControls::LogJson(qint64 iSince, const QString &iCommand) const
{
    std::lock_guard lock(FMutex);
    QJsonArray entries;
    for (const TLogEntry &entry : FLog) {
        if (entry.Seq <= iSince)
            continue;
        // Only the entry's words are normalised here; the caller must pass iCommand already
        // simplified and in upper case, as Handle does.
        if (!iCommand.isEmpty() && entry.Info.Words.simplified().toUpper() != iCommand)
            continue;
        entries.append(EntryJson(entry));
    }
    return { { QStringLiteral("Entries"), entries }, { QStringLiteral("Next"), FNextSeq } };
}

// Reads and checks the whole rule before it touches FRules, so a refused rule leaves nothing
// behind and uses no id.
bool TServerControls::AddRule(const QJsonObject &iRule, qint64 &oId, QString &oError)
{
    TReplyRule rule;
    rule.Command = iRule.value(QStringLiteral("Command")).toString().simplified().toUpper();
    rule.Key = iRule.value(QStringLiteral("Key")).toString().trimmed();
    rule.Value = iRule.value(QStringLiteral("Value")).toString();
    // Without Count the rule gets -1 and stays until the rules are cleared; a Count of 0 is
    // refused below.
    rule.Remaining = iRule.value(QStringLiteral("Count")).toInteger(-1);
    rule.DelayMs = iRule.value(QStringLiteral("DelayMs")).toInt();
    rule.Status = iRule.value(QStringLiteral("Status")).toInt();
    rule.Location = iRule.value(QStringLiteral("Location")).toString();
    rule.Compression = iRule.value(QStringLiteral("Compression")).toString();
    rule.EmptyBody = iRule.value(QStringLiteral("EmptyBody")).toBool();
    rule.Stall = iRule.value(QStringLiteral("Stall")).toBool();
    rule.Transfer.Chunked = iRule.value(QStringLiteral("Chunked")).toBool();
    rule.Transfer.CloseDelimited = iRule.value(QStringLiteral("CloseDelimited")).toBool();
    const QJsonObject slow = iRule.value(QStringLiteral("SlowBody")).toObject();
    rule.Transfer.ChunkBytes = slow.value(QStringLiteral("Bytes")).toInt();
    rule.Transfer.PauseMs = slow.value(QStringLiteral("PauseMs")).toInt();
    // Tries the reshaping on a minimal "OK" reply, so that an unknown key is reported to the test
    // that adds the rule and not later, when a client's request meets it. Field names are not
    // checked by this, as ReshapeReply skips those it cannot find.
    if (iRule.contains(QStringLiteral("Shape"))) {
        rule.Shape = iRule.value(QStringLiteral("Shape")).toObject();
        QByteArray probe;
        TReplyWriter writer;
        writer.WriteReply({ QStringLiteral("OK") }, {}, {}, {});
        if (!ReshapeReply(writer.Take(), *rule.Shape, probe, oError))
            return false;
    }
    if (rule.Transfer.Chunked && rule.Transfer.CloseDelimited) {
        oError = QStringLiteral("Chunked and CloseDelimited exclude each other.");
        return false;
    }
    if (rule.Transfer.ChunkBytes < 0 || rule.Transfer.PauseMs < 0
        || rule.Transfer.PauseMs > 60000) {
        oError = QStringLiteral("SlowBody needs Bytes >= 0 and PauseMs from 0 to 60000.");
        return false;
    }
    // RawBase64 wins if both raw forms are given. Decoding stops at a wrong character instead of
    // skipping it, which would give other bytes than intended.
    if (iRule.contains(QStringLiteral("RawBase64"))) {
        const auto raw = QByteArray::fromBase64Encoding(
            iRule.value(QStringLiteral("RawBase64")).toString().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!raw) {
            oError = QStringLiteral("RawBase64 is not base64.");
            return false;
        }
        rule.Raw = *raw;
    } else if (iRule.contains(QStringLiteral("RawHex"))) {
        QByteArray hex = iRule.value(QStringLiteral("RawHex")).toString().toLatin1();
        // Allows grouped hex digits: "0D 0A" gives the two bytes 13 and 10.
        hex.replace(' ', QByteArray()).replace('\n', QByteArray());
        rule.Raw = QByteArray::fromHex(hex);
    }
    const QJsonValue refuse = iRule.value(QStringLiteral("Refuse"));
    // An array gives the lines of the refusal, and true gives an empty list. That differs from
    // leaving Refuse unset, which means no refusal and is what false or a missing key does;
    // ShapeFor tests whether it is set, not whether it has lines.
    if (refuse.isArray()) {
        QStringList lines;
        for (const QJsonValue &line : refuse.toArray())
            lines.append(line.toString());
        rule.Refuse = lines;
    } else if (refuse.toBool()) {
        rule.Refuse = QStringList();
    }
    QByteArray probe;
    // Compresses empty data only to learn whether the name is known, so the list of names lives in
    // Compress alone.
    if (!rule.Compression.isEmpty() && !Compress({}, rule.Compression, probe)) {
        oError = QStringLiteral("Compression is \"gzip\", \"deflate\" or \"rawdeflate\".");
        return false;
    }
    if (rule.DelayMs < 0 || rule.DelayMs > 600000 || rule.Remaining == 0) {
        oError = QStringLiteral("DelayMs is 0 to 600000 and Count is positive.");
        return false;
    }
    // Locked only now, as the checks above work on local data. Id and append share the lock, which
    // keeps ids in list order.
    std::lock_guard lock(FMutex);
    rule.Id = FNextRule++;
    oId = rule.Id;
    FRules.append(rule);
    return true;
}

// Runs one control and returns the HTTP status: 400 for a bad request, 404 for an unknown name,
// 500 when a reset fails. oReply is set on every path.
int TServerControls::Handle(const QString &iCommand, const QByteArray &iBody, QByteArray &oReply)
{
    QJsonObject request;
    // An empty body counts as an empty object, so controls without parameters, and those whose
    // defaults suit, need no body.
    if (!iBody.trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(iBody, &error);
        if (!document.isObject()) {
            oReply = JsonError(QStringLiteral("The control request is not a JSON object."));
            return 400;
        }
        request = document.object();
    }
    const QJsonObject ok { { QStringLiteral("Ok"), true } };
    QJsonObject data;
    int status = 200;
    // The data controls are asked first, and a true result ends the request with the status and
    // data they filled in. A name they handle would hide one of the same name below.
    if (HandleDataControl(FServer, iCommand, request, status, data)) {
        oReply = JsonText(data);
        return status;
    }
    if (iCommand == QLatin1String("ping")) {
        oReply = JsonText(ok);
        return 200;
    }
    // The server is reset first; if that fails, log, rules and mask stay as they were.
    if (iCommand == QLatin1String("reset")) {
        QString error;
        if (!FServer.Reset(error)) {
            oReply = JsonError(error);
            return 500;
        }
        FServer.Sessions().SetSequentialIds(false);
        // Must come before the lock below, because ReleaseStalled locks FMutex itself. It frees
        // requests that a rule of the previous test still holds.
        ReleaseStalled();
        std::lock_guard lock(FMutex);
        // FNextSeq and FNextRule are not set back here, so numbers from before the reset are not
        // given out again.
        FLog.clear();
        FRules.clear();
        FMask = true;
        oReply = JsonText(ok);
        return 200;
    }
    if (iCommand == QLatin1String("log")) {
        oReply = JsonText(
            LogJson(request.value(QStringLiteral("Since")).toInteger(0),
                    request.value(QStringLiteral("Command")).toString().simplified().toUpper()));
        return 200;
    }
    if (iCommand == QLatin1String("log/clear")) {
        std::lock_guard lock(FMutex);
        FLog.clear();
        oReply = JsonText(ok);
        return 200;
    }
    if (iCommand == QLatin1String("log/mask")) {
        std::lock_guard lock(FMutex);
        // Masking is on unless the request says false, the same state that a reset restores.
        FMask = request.value(QStringLiteral("Mask")).toBool(true);
        oReply = JsonText(ok);
        return 200;
    }
    // Waits until the log holds Count entries in total, not Count new ones, so entries left from
    // earlier steps count too. The wait gives up the lock, which lets Log append meanwhile.
    if (iCommand == QLatin1String("log/wait")) {
        const qsizetype count = request.value(QStringLiteral("Count")).toInteger(1);
        const int timeout = request.value(QStringLiteral("TimeoutMs")).toInt(5000);
        std::unique_lock lock(FMutex);
        const bool reached = FLogChanged.wait_for(
            lock, std::chrono::milliseconds(timeout), [&] { return FLog.size() >= count; });
        // A timeout is still status 200; "Ok" false tells the caller that the count was not
        // reached.
        oReply = JsonText(
            { { QStringLiteral("Ok"), reached }, { QStringLiteral("Count"), FLog.size() } });
        return 200;
    }
    if (iCommand == QLatin1String("rules")) {
        qint64 id = 0;
        QString error;
        if (!AddRule(request, id, error)) {
            oReply = JsonError(error);
            return 400;
        }
        oReply = JsonText({ { QStringLiteral("Id"), id } });
        return 200;
    }
    if (iCommand == QLatin1String("rules/clear")) {
        std::lock_guard lock(FMutex);
        FRules.clear();
        oReply = JsonText(ok);
        return 200;
    }
    if (iCommand == QLatin1String("release")) {
        ReleaseStalled();
        oReply = JsonText(ok);
        return 200;
    }
    // Waits until Count threads are inside Stall. A release frees only threads already there, so a
    // test that wants to free a stalled request has to see it here before it sends "release".
    if (iCommand == QLatin1String("stalled")) {
        const int count = request.value(QStringLiteral("Count")).toInt(1);
        const int timeout = request.value(QStringLiteral("TimeoutMs")).toInt(5000);
        std::unique_lock lock(FMutex);
        const bool reached = FStallChanged.wait_for(
            lock, std::chrono::milliseconds(timeout), [&] { return FStalled >= count; });
        oReply = JsonText(
            { { QStringLiteral("Ok"), reached }, { QStringLiteral("Count"), FStalled } });
        return 200;
    }
    if (iCommand == QLatin1String("strict")) {
        // A request without "On" switches strict mode on.
        FServer.Strict().SetOn(request.value(QStringLiteral("On")).toBool(true));
        oReply = JsonText(ok);
        return 200;
    }
    if (iCommand == QLatin1String("strict/variant")) {
        QString error;
        if (!FServer.Strict().SetVariant(request.value(QStringLiteral("Command")).toString(),
                                         request.value(QStringLiteral("Variant")).toString(),
                                         error)) {
            oReply = JsonError(error);
            return 400;
        }
        oReply = JsonText(ok);
        return 200;
    }
    // No Uid, or an empty one, means all sessions and not an error.
    if (iCommand == QLatin1String("sessions/expire")) {
        const QString uid = request.value(QStringLiteral("Uid")).toString();
        if (uid.isEmpty())
            FServer.Sessions().CloseAll();
        else
            FServer.Sessions().Close(uid);
        oReply = JsonText(ok);
        return 200;
    }
    if (iCommand == QLatin1String("sessions/sequential")) {
        FServer.Sessions().SetSequentialIds(request.value(QStringLiteral("On")).toBool(true));
        oReply = JsonText(ok);
        return 200;
    }
    // Reached only when no branch above returned, so each new control must return on its own.
    oReply = JsonError(QStringLiteral("Unknown control \"%1\".").arg(iCommand));
    return 404;
}

} // namespace MorvexServer
