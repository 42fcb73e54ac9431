#include "server/UtilTestControls.h"

#include "server/UtilDataControls.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <zlib.h>

#include <chrono>

namespace MorvexServer {

namespace {

QJsonArray HeadersJson(const THeaderList &iHeaders)
{
    QJsonArray array;
    for (const auto &[name, value] : iHeaders)
        array.append(QJsonArray { name, value });
    return array;
}

QJsonObject EntryJson(const TLogEntry &iEntry)
{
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
    object.insert(QStringLiteral("Body"), QString::fromLatin1(iEntry.Body.toBase64()));
    object.insert(QStringLiteral("Command"), iEntry.Info.Words);
    object.insert(QStringLiteral("Lines"), lines);
    object.insert(QStringLiteral("Uid"), iEntry.Info.Uid);
    object.insert(QStringLiteral("User"), iEntry.Info.User);
    object.insert(QStringLiteral("UnknownKeys"),
                  QJsonArray::fromStringList(iEntry.Info.UnknownKeys));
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

} // namespace

TServerControls::TServerControls(TMorvexServer &iServer)
    : FServer(iServer)
{
}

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
    oData.resize(qsizetype(deflateBound(&stream, uLong(iData.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(iData.constData()));
    stream.avail_in = uInt(iData.size());
    stream.next_out = reinterpret_cast<Bytef *>(oData.data());
    stream.avail_out = uInt(oData.size());
    const int result = deflate(&stream, Z_FINISH);
    oData.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

QByteArray TServerControls::MaskPasswords(const QByteArray &iBody) const
{
    {
        std::lock_guard lock(FMutex);
        if (!FMask)
            return iBody;
    }
    QList<QByteArray> lines = iBody.split('\n');
    for (QByteArray &line : lines) {
        const qsizetype equal = line.indexOf('=');
        if (equal < 0 || line.left(equal).trimmed().toUpper() != "PASSWORD")
            continue;
        const bool cr = line.endsWith('\r');
        line = line.left(equal + 1) + "***" + (cr ? "\r" : "");
    }
    return lines.join('\n');
}

TReplyShape TServerControls::ShapeFor(const TRequestScript &iScript)
{
    std::lock_guard lock(FMutex);
    TReplyShape shape;
    for (qsizetype i = 0; i < FRules.size();) {
        TReplyRule &rule = FRules[i];
        const bool commandMatches = rule.Command.isEmpty() || rule.Command == iScript.CommandKey();
        bool keyMatches = rule.Key.isEmpty();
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
        if (rule.Remaining > 0 && --rule.Remaining == 0)
            FRules.removeAt(i);
        else
            ++i;
    }
    return shape;
}

void TServerControls::Log(TLogEntry iEntry)
{
    {
        std::lock_guard lock(FMutex);
        iEntry.Seq = FNextSeq++;
        FLog.append(std::move(iEntry));
    }
    FLogChanged.notify_all();
}

QJsonObject TServerControls::LogJson(qint64 iSince, const QString &iCommand) const
{
    std::lock_guard lock(FMutex);
    QJsonArray entries;
    for (const TLogEntry &entry : FLog) {
        if (entry.Seq <= iSince)
            continue;
        if (!iCommand.isEmpty() && entry.Info.Words.simplified().toUpper() != iCommand)
            continue;
        entries.append(EntryJson(entry));
    }
    return { { QStringLiteral("Entries"), entries }, { QStringLiteral("Next"), FNextSeq } };
}

bool TServerControls::AddRule(const QJsonObject &iRule, qint64 &oId, QString &oError)
{
    TReplyRule rule;
    rule.Command = iRule.value(QStringLiteral("Command")).toString().simplified().toUpper();
    rule.Key = iRule.value(QStringLiteral("Key")).toString().trimmed();
    rule.Value = iRule.value(QStringLiteral("Value")).toString();
    rule.Remaining = iRule.value(QStringLiteral("Count")).toInteger(-1);
    rule.DelayMs = iRule.value(QStringLiteral("DelayMs")).toInt();
    rule.Status = iRule.value(QStringLiteral("Status")).toInt();
    rule.Location = iRule.value(QStringLiteral("Location")).toString();
    rule.Compression = iRule.value(QStringLiteral("Compression")).toString();
    rule.EmptyBody = iRule.value(QStringLiteral("EmptyBody")).toBool();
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
        hex.replace(' ', QByteArray()).replace('\n', QByteArray());
        rule.Raw = QByteArray::fromHex(hex);
    }
    const QJsonValue refuse = iRule.value(QStringLiteral("Refuse"));
    if (refuse.isArray()) {
        QStringList lines;
        for (const QJsonValue &line : refuse.toArray())
            lines.append(line.toString());
        rule.Refuse = lines;
    } else if (refuse.toBool()) {
        rule.Refuse = QStringList();
    }
    QByteArray probe;
    if (!rule.Compression.isEmpty() && !Compress({}, rule.Compression, probe)) {
        oError = QStringLiteral("Compression is \"gzip\", \"deflate\" or \"rawdeflate\".");
        return false;
    }
    if (rule.DelayMs < 0 || rule.DelayMs > 600000 || rule.Remaining == 0) {
        oError = QStringLiteral("DelayMs is 0 to 600000 and Count is positive.");
        return false;
    }
    std::lock_guard lock(FMutex);
    rule.Id = FNextRule++;
    oId = rule.Id;
    FRules.append(rule);
    return true;
}

int TServerControls::Handle(const QString &iCommand, const QByteArray &iBody, QByteArray &oReply)
{
    QJsonObject request;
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
    if (HandleDataControl(FServer, iCommand, request, status, data)) {
        oReply = JsonText(data);
        return status;
    }
    if (iCommand == QLatin1String("ping")) {
        oReply = JsonText(ok);
        return 200;
    }
    if (iCommand == QLatin1String("reset")) {
        QString error;
        if (!FServer.Reset(error)) {
            oReply = JsonError(error);
            return 500;
        }
        FServer.Sessions().SetSequentialIds(false);
        std::lock_guard lock(FMutex);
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
        FMask = request.value(QStringLiteral("Mask")).toBool(true);
        oReply = JsonText(ok);
        return 200;
    }
    if (iCommand == QLatin1String("log/wait")) {
        const qsizetype count = request.value(QStringLiteral("Count")).toInteger(1);
        const int timeout = request.value(QStringLiteral("TimeoutMs")).toInt(5000);
        std::unique_lock lock(FMutex);
        const bool reached = FLogChanged.wait_for(
            lock, std::chrono::milliseconds(timeout), [&] { return FLog.size() >= count; });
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
    oReply = JsonError(QStringLiteral("Unknown control \"%1\".").arg(iCommand));
    return 404;
}

} // namespace MorvexServer
