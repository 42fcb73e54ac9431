#pragma once

#include "server/TypeServer.h"
#include "server/UtilRequestScript.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

// The stand-in's test controls (only with --test-controls): the request log and the rules
// that shape replies. They are reached as JSON requests under "/control/".
namespace MorvexServer {

using THeaderList = QList<QPair<QString, QString>>;

struct TLogEntry
{
    qint64 Seq = 0;
    QDateTime Time;
    QString Client;
    QString Method;
    QString Path;
    QString Version;
    THeaderList Headers;
    QByteArray Body; // "PASSWORD=" values masked unless masking is off
    QList<TScriptLine> Lines;
    TRpcInfo Info;
    int Status = 200;
    THeaderList ReplyHeaders;
    QByteArray Reply; // as sent
    QByteArray ReplyUncompressed; // before a compression rule
    qint64 Milliseconds = 0;
};

// A rule matches all requests, one command's (Command) or those with a key value
// (Key, Value); it applies to the next Count matching requests, or to all without Count.
struct TReplyRule
{
    qint64 Id = 0;
    QString Command; // upper case, single blanks; empty for all
    QString Key;
    QString Value; // compared exactly
    qint64 Remaining = -1;
    int DelayMs = 0;
    int Status = 0;
    QString Location;
    std::optional<QByteArray> Raw;
    QString Compression; // "gzip", "deflate" (zlib) or "rawdeflate"
    std::optional<QStringList> Refuse;
    bool EmptyBody = false;
};

// What the matching rules ask of one reply.
struct TReplyShape
{
    int DelayMs = 0;
    int Status = 200;
    QString Location;
    std::optional<QByteArray> Raw;
    QString Compression;
    std::optional<QStringList> Refuse;
    bool EmptyBody = false;
};

class TServerControls
{
public:
    explicit TServerControls(TMorvexServer &iServer);

    // A control request; returns the HTTP status and the JSON reply.
    int Handle(const QString &iCommand, const QByteArray &iBody, QByteArray &oReply);

    // Applies and uses up the rules that match the request.
    TReplyShape ShapeFor(const TRequestScript &iScript);
    void Log(TLogEntry iEntry);
    QByteArray MaskPasswords(const QByteArray &iBody) const;

    static bool Compress(const QByteArray &iData, const QString &iMethod, QByteArray &oData);

private:
    QJsonObject LogJson(qint64 iSince, const QString &iCommand) const;
    bool AddRule(const QJsonObject &iRule, qint64 &oId, QString &oError);

    TMorvexServer &FServer;
    mutable std::mutex FMutex;
    std::condition_variable FLogChanged;
    QList<TLogEntry> FLog;
    qint64 FNextSeq = 1;
    bool FMask = true;
    QList<TReplyRule> FRules;
    qint64 FNextRule = 1;
};

} // namespace MorvexServer
