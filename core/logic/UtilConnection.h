#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <memory>

class TCommandTable;
class TConnectionStream;
typedef void CURL;
struct curl_slist;

// One recent connection.
struct TRecent
{
    QString Host;
    int Port = 8700;
    bool Tls = false;
    int Timeout = 300; // seconds
    QString User;
    QString Password;
    bool SavePassword = false;
    QString Database;
    QString Workbook;
};
using TRecentArray = QList<TRecent>;

// The one session with the analysis server: settings, session id, rights of the logon, recent
// connections, and Send, which posts a command script to "/rpc" and parses the binary reply.
// The exchange is synchronous on the calling thread (libcurl's easy interface).
//
// The server's certificate is checked against the system's CA store; the environment
// variable MORVEX_CA_FILE names another CA bundle to trust instead (tests use a throwaway CA).
class TConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxRecent = 10;
    static constexpr int ConnectionTimeoutMs = 10000;
    // The most the reply buffer reserves from a reply's Content-Length at once.
    static constexpr qint64 MaxReplyReserve = qint64(256) << 20;
    // The most a reply may inflate to; the largest real replies stay far below it.
    static constexpr qint64 DefaultReplyLimit = qint64(1) << 30;
    // A compressed reply past this many bytes may not inflate more than MaxReplyRatio times.
    static constexpr qint64 ReplyRatioFloor = qint64(16) << 20;
    static constexpr qint64 MaxReplyRatio = 400;

    explicit TConnection(QObject *iOwner = nullptr);
    ~TConnection() override;

    // One exchange; a failure gives the reason, worded for the program (see TClientPolicy).
    // The "Uid=" line appended for iNeedUid is gone again when Send returns in the add-in and
    // stays in iInput in the console.
    bool Send(QStringList &iInput,
              QStringList &iOutput,
              QStringList &iStatistic,
              TCommandTable &iCommandTable,
              bool iNeedUid,
              QString &iError);
    // The same; with iMessage a failure is shown through the message sink.
    bool Send(QStringList &iInput,
              QStringList &iOutput,
              QStringList &iStatistic,
              TCommandTable &iCommandTable,
              bool iNeedUid,
              bool iMessage);
    // Copies the settings and the session id of another connection, not its rights.
    void AssignConnection(const TConnection &iConnection);

    void LoadRegistry();
    void SaveRegistry();
    void LoadRecentRegistry();
    void SaveRecentRegistry();
    void AddRecent();
    void ClearRecent();

    bool Active() const { return !FUid.isEmpty(); }
    bool Localhost() const;

    QString Uid() const { return FUid; }
    void SetUid(const QString &iUid) { FUid = iUid; }
    QString Host() const { return FHost; }
    void SetHost(const QString &iHost) { FHost = iHost; }
    int Port() const { return FPort; }
    void SetPort(int iPort) { FPort = iPort; }
    bool Tls() const { return FTls; }
    void SetTls(bool iTls) { FTls = iTls; }
    // Whole seconds: the send time-out in milliseconds divided by 1000.
    int Timeout() const { return FSendTimeout / 1000; }
    // Sets the send and the response time-out; the connection time-out stays fixed.
    void SetTimeout(int iSeconds);
    QString User() const { return FUser; }
    void SetUser(const QString &iUser) { FUser = iUser; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString &iPassword) { FPassword = iPassword; }
    bool SavePassword() const { return FSavePassword; }
    void SetSavePassword(bool iSavePassword) { FSavePassword = iSavePassword; }
    QString Database() const { return FDatabase; }
    void SetDatabase(const QString &iDatabase) { FDatabase = iDatabase; }
    QString Workbook() const { return FWorkbook; }
    void SetWorkbook(const QString &iWorkbook) { FWorkbook = iWorkbook; }
    bool Sys() const { return FSys; }
    void SetSys(bool iSys) { FSys = iSys; }
    bool Admin() const { return FAdmin; }
    void SetAdmin(bool iAdmin) { FAdmin = iAdmin; }
    bool Designer() const { return FDesigner; }
    void SetDesigner(bool iDesigner) { FDesigner = iDesigner; }
    QString Domain() const { return FDomain; }
    void SetDomain(const QString &iDomain) { FDomain = iDomain; }
    int MinYear() const { return FMinYear; }
    void SetMinYear(int iMinYear) { FMinYear = iMinYear; }
    int MaxYear() const { return FMaxYear; }
    void SetMaxYear(int iMaxYear) { FMaxYear = iMaxYear; }
    const TRecentArray &Recent() const { return FRecent; }
    TConnectionStream *Stream() const { return FStream.get(); }

    // Bytes; a reply that inflates past it is malformed ("ReplyLimit" in MiB in the settings).
    qint64 ReplyLimit() const { return FReplyLimit; }
    void SetReplyLimit(qint64 iBytes) { FReplyLimit = iBytes; }
    // Whether the last failed exchange failed in the transport (no connection, a time-out, a
    // reset): the server is gone, not refusing.
    bool TransportFailed() const { return FTransportFailed; }

    // While one is alive, a transport failure is kept: every later Send fails at once with the
    // same text instead of waiting for the gone server again (a refresh walk, a save of many
    // cells). Failure() is the kept text, empty when the server answered throughout.
    class TTransportFailureScope
    {
    public:
        explicit TTransportFailureScope(TConnection *iConnection);
        ~TTransportFailureScope();
        TTransportFailureScope(const TTransportFailureScope &) = delete;
        TTransportFailureScope &operator=(const TTransportFailureScope &) = delete;
        QString Failure() const;

    private:
        TConnection *FConnection;
    };

    // The HTTP client's time-outs in milliseconds.
    int SendTimeoutMs() const { return FSendTimeout; }
    int ResponseTimeoutMs() const { return FResponseTimeout; }
    int ConnectTimeoutMs() const { return ConnectionTimeoutMs; }

    // The settings root in the registry: "Software\MorvexAddin" or "Software\MorvexConsole".
    static QString RegistryRoot();
    static QString UserAgent();

signals:
    // The session or the settings changed in a way the program's windows follow (the
    // console's logon sends it after OK, also when the logon failed).
    void SessionChanged();

private:
    // The connection's settings as one entry of the recent list.
    TRecent CurrentEntry() const;

    // POSTs the script and parses the reply; false with the transport's or the parser's message.
    bool Exchange(const QStringList &iInput,
                  QStringList &iOutput,
                  QStringList &iStatistic,
                  TCommandTable &iCommandTable,
                  QString &iError);
    bool Post(const QByteArray &iBody, QString &iError);
    static size_t WriteReply(char *iData, size_t iSize, size_t iCount, void *iConnection);
    // False, with FReplyRefusal, when a reply growing to iAfter bytes passes a limit.
    bool CheckReplySize(qint64 iBefore, qint64 iAfter);
    // Sizes the reply buffer once from the reply's Content-Length (capped).
    void ReserveReply();

    QString FUid;
    QString FHost;
    int FPort = 8700;
    bool FTls = false;
    QString FUser;
    QString FPassword;
    bool FSavePassword = false;
    QString FDatabase;
    QString FWorkbook;
    bool FSys = false;
    bool FAdmin = false;
    bool FDesigner = false;
    QString FDomain;
    int FMinYear = 2000;
    int FMaxYear = 2100;
    TRecentArray FRecent;
    std::unique_ptr<TConnectionStream> FStream; // Owned.
    QReadWriteLock FLock;
    int FSendTimeout = 300000;
    int FResponseTimeout = 300000;
    qint64 FReplyLimit = DefaultReplyLimit;
    QString FReplyRefusal; // why WriteReply stopped the reply
    bool FTransportFailed = false;
    int FFailureScopes = 0;
    QString FKeptFailure; // the transport failure kept while FFailureScopes > 0
    CURL *FCurl = nullptr; // Owned; kept so that the server connection is reused.
    curl_slist *FHeaders = nullptr; // Owned.
    QByteArray FCurlUrl; // as last set on FCurl
    QByteArray FCurlCaFile; // as last set on FCurl
};

// The URL of the server's "/rpc": a host that contains ":" is put in brackets.
QString ServerUrl(const QString &iHost, int iPort, bool iTls);

// Escapes a free text for one parameter line: "&" first, then tab, line breaks, "=", "[", "]"
// as numeric character references.
QString EncodeHtmlText(const QString &iText);
// Decodes character references, then "<LineBreak>" and "<NewLine>" to CR LF and "<Tab>" to a
// tab, without regard to case.
QString DecodeHtmlText(const QString &iText);

// The add-in's one connection; set and freed by the add-in's global state (defined with the
// client policy, so that the core links on its own).
extern TConnection *AddinConnection;
