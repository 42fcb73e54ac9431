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

// How the reply body travels: with Content-Length (the default), chunked, or delimited by the
// end of the connection; in pieces of ChunkBytes with PauseMs between them when both are set.
struct TReplyTransfer
{
    bool Chunked = false;
    bool CloseDelimited = false;
    int ChunkBytes = 0;
    int PauseMs = 0;

    bool IsPlain() const { return !Chunked && !CloseDelimited && ChunkBytes <= 0; }
};

// Reads a reply with the clients' reader and writes it again changed as iShape asks:
// "Output" (the output lines; [] for none), "RenameFields" ({old: new}), "DropFields" ([name]),
// "AddFields" ([{"Name", "Type", "Value" or "Values", "At"}]), "RetypeFields" ({name: type}),
// "SetValues" ({name: value or [values]}), "OrderFields" ([name]: these first, in this order),
// "AddRecords" ([{name: value}], the rest copied from the first record), "AddStatistic"
// ([line]), "ServerMilliseconds" ("Drop", "First", "Middle" or "Last"), "FixedMilliseconds" (n).
bool ReshapeReply(const QByteArray &iReply,
                  const QJsonObject &iShape,
                  QByteArray &oReply,
                  QString &oError);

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
    bool Stall = false;
    std::optional<QJsonObject> Shape;
    TReplyTransfer Transfer;
};

// What the matching rules ask of one reply.
struct TReplyShape
{
    int DelayMs = 0;
    bool Stall = false; // held until the "release" control
    int Status = 200;
    QString Location;
    std::optional<QByteArray> Raw;
    QString Compression;
    std::optional<QStringList> Refuse;
    bool EmptyBody = false;
    std::optional<QJsonObject> Shape; // see ReshapeReply
    TReplyTransfer Transfer;
};

class TServerControls
{
public:
    explicit TServerControls(TMorvexServer &iServer);

    // A control request; returns the HTTP status and the JSON reply.
    int Handle(const QString &iCommand, const QByteArray &iBody, QByteArray &oReply);

    // Applies and uses up the rules that match the request.
    TReplyShape ShapeFor(const TRequestScript &iScript);
    // Holds the calling request until "release", a reset or Stop.
    void Stall();
    // Lets every held request go; with iStopping, also every later one.
    void ReleaseStalled(bool iStopping = false);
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
    std::condition_variable FStallChanged;
    int FStalled = 0;
    qint64 FReleases = 0;
    bool FStopping = false;
};

} // namespace MorvexServer
