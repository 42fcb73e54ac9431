#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Runs the built stand-in server (morvex-server) for one test: on a free loopback port, with a
// fresh temporary copy of the demo data, the test controls and strict mode on, stopped when the
// fixture goes. The HTTPS variant adds a listener with a throwaway self-signed certificate, made
// with the openssl tool, that the client trusts through CaCertificate().
//
// Targets whose tests use it must depend on morvex-server (add_dependencies). The server ends
// with the thread that started it: start it on the test's own thread.
class TServerFixture
{
public:
    struct TOptions
    {
        bool Https = false;
        // Refuse what no client sends (section "Strict mode" of the server's README). Tests
        // that send such requests on purpose switch it off.
        bool Strict = true;
        // A folder whose files replace the demo's (the others stay), for example
        // TestDataFolder("tag-day"); a reset restores it.
        QString DataFolder;
        // Further command-line options, for example {"--max-body", "4096"}.
        QStringList Arguments;
    };
    using THeaders = QList<QPair<QByteArray, QByteArray>>;

    TServerFixture();
    ~TServerFixture();
    TServerFixture(const TServerFixture &) = delete;
    TServerFixture &operator=(const TServerFixture &) = delete;

    // Starts the server and waits until it answers; false with a message when it cannot.
    bool Start(QString &oError);
    bool Start(const TOptions &iOptions, QString &oError);
    void Stop();
    bool IsRunning() const;
    // The server process, for its own accounting in /proc (0 when it is not running).
    qint64 ProcessId() const;

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return FPort; }
    // "http://127.0.0.1:<port>/rpc"
    QString Url() const;
    int HttpsPort() const { return FHttpsPort; }
    // "https://127.0.0.1:<port>/rpc"; the certificate names 127.0.0.1, ::1 and localhost.
    QString HttpsUrl() const;
    // The PEM certificate for the client's trust store (HTTPS variant).
    QString CaCertificate() const { return FCertificate; }

    // The server's data folder (database files; server files under "files") and, beside it,
    // a folder that path-escape tests may aim at.
    QString DataDir() const;
    QString FilesDir() const;
    QString SacrificialDir() const;

    // POSTs a request body to "/rpc" over plain HTTP with the add-in's headers and gives the
    // reply body (a chunked body decoded).
    bool Post(const QByteArray &iBody, QByteArray &oReply, QString &oError, int *oStatus = nullptr);
    // The same with other request headers; oReplyHeaders gets the reply's (names lower-cased).
    bool PostWith(const THeaders &iHeaders,
                  const QByteArray &iBody,
                  QByteArray &oReply,
                  QString &oError,
                  int *oStatus = nullptr,
                  THeaders *oReplyHeaders = nullptr);
    // "Accept", "Content-Type" and "User-Agent" as the add-in sends them; iUserAgent "Windows
    // Console" gives the console's.
    static THeaders ClientHeaders(const QByteArray &iUserAgent = "Windows Manager");
    // The lines joined and ended by CR LF, as the clients send them.
    static QByteArray Script(const QStringList &iLines);
    // A data folder of tests/support/data, for TOptions::DataFolder.
    static QString TestDataFolder(const QString &iName);

    // Test controls: "/control/<iCommand>" with a JSON object. The commands are "ping",
    // "reset", "log" ({"Since", "Command"}), "log/clear", "log/mask" ({"Mask"}), "log/wait"
    // ({"Count", "TimeoutMs"}), "rules" (a rule object), "rules/clear", "release",
    // "stalled" ({"Count", "TimeoutMs"}), "sessions/expire" ({"Uid"} or all),
    // "sessions/sequential" ({"On"}), "strict" ({"On"}), "strict/variant" ({"Command",
    // "Variant"}). server/README.md describes each.
    bool Control(const QString &iCommand,
                 const QJsonObject &iRequest,
                 QJsonObject &oReply,
                 QString &oError);
    bool Control(const QString &iCommand, const QJsonObject &iRequest = QJsonObject());

    // The request log entries (oldest first), optionally only one command's.
    QJsonArray RequestLog(const QString &iCommand = QString(), qint64 iSince = 0);
    bool ClearLog() { return Control(QStringLiteral("log/clear")); }
    // A reply rule: {"Command", "Key", "Value", "Count", "DelayMs", "Stall", "Status",
    // "Location", "RawBase64" or "RawHex", "Compression" ("gzip", "deflate", "rawdeflate"),
    // "Refuse" (true or output lines), "EmptyBody", "Shape" (a reshaping object), "Chunked",
    // "CloseDelimited", "SlowBody" ({"Bytes", "PauseMs"})}; server/README.md describes each.
    bool AddRule(const QJsonObject &iRule) { return Control(QStringLiteral("rules"), iRule); }
    bool ClearRules() { return Control(QStringLiteral("rules/clear")); }
    bool Reset() { return Control(QStringLiteral("reset")); }
    bool ExpireSessions() { return Control(QStringLiteral("sessions/expire")); }
    // Strict mode on or off until the next reset, which restores the start-up setting.
    bool SetStrict(bool iOn) { return Control(QStringLiteral("strict"), { { "On", iOn } }); }
    // Names the variant of a command whose variants bracket a key differently ("SHOW
    // DIMENSION": "Captions" or "StandardAttributes"; "CHECK FILE": "Path" or "SaveDialog");
    // an empty variant accepts both forms again.
    bool SetStrictVariant(const QString &iCommand, const QString &iVariant)
    {
        return Control(QStringLiteral("strict/variant"),
                       { { "Command", iCommand }, { "Variant", iVariant } });
    }
    // Waits until at least iCount replies are held by a "Stall" rule.
    bool WaitStalled(int iCount, int iTimeoutMs = 10000);
    // Lets every held reply go.
    bool ReleaseStalled() { return Control(QStringLiteral("release")); }

    // A table's records as {"Fields": [{"Name", "Kind"}], "Records": [[value per field]]}
    // (items by name) and a dimension's items as {"Items": [{"Name", "Captions",
    // "Attributes"}]}, read and replaced directly; empty objects or false on failure.
    QJsonObject TableRecords(const QString &iTable);
    bool SetTableRecords(const QString &iTable, const QJsonArray &iRecords);
    QJsonObject DimensionItems(const QString &iDimension);
    bool SetDimensionItems(const QString &iDimension, const QJsonArray &iItems);

    // The server's standard error so far, for failure messages.
    QString ServerErrors() const;

private:
    bool Exchange(const QByteArray &iMethod,
                  const QByteArray &iPath,
                  const QByteArray &iBody,
                  const THeaders &iHeaders,
                  int &oStatus,
                  QByteArray &oBody,
                  QString &oError,
                  THeaders *oReplyHeaders = nullptr);
    bool MakeCertificate(QString &oError);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QProcess> FProcess;
    int FPort = 0;
    int FHttpsPort = 0;
    QString FCertificate;
    QString FKey;
    mutable QByteArray FErrors;
};
