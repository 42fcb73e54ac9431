#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;
typedef void CURL;
struct curl_slist;

// What the benches that need a running stand-in share: a data folder holding the demo and a
// large table, the server as a child process, and a bare libcurl client.

// The table "Large" of the large data folder: Region, Product, Day (texts), Amount, Quantity
// (numbers) and Comment (text), as the demo's "Sales".
inline constexpr int LargeRecordTotal = 1000000;
inline const QString LargeTable = QStringLiteral("Large");

// Copies the demo database into iFolder and adds the table "Large" with iRecords records.
bool MakeLargeDataFolder(const QString &iFolder, int iRecords, QString &oError);

// morvex-server on a free loopback port, without test controls, as a user runs it.
class TBenchServer
{
public:
    TBenchServer();
    ~TBenchServer();

    bool Start(const QString &iDataFolder, QString &oError);
    void Stop();
    int Port() const { return FPort; }
    qint64 Pid() const;
    QByteArray Url() const;

private:
    std::unique_ptr<QProcess> FProcess;
    int FPort = 0;
};

// The resident memory of a process (VmRSS), in bytes; -1 when it cannot be read.
qint64 ResidentBytes(qint64 iPid);

// POSTs bodies with one reused handle and the clients' headers; the reply only collected.
class TBareClient
{
public:
    explicit TBareClient(const QByteArray &iUrl);
    ~TBareClient();

    bool Post(const QByteArray &iBody);
    const QByteArray &Reply() const { return FReply; }
    // "CONNECT" as Sys on Demo; the session id is then in Uid().
    bool Logon();
    const QByteArray &Uid() const { return FUid; }

private:
    CURL *FCurl = nullptr;
    curl_slist *FHeaders = nullptr;
    QByteArray FUrl;
    QByteArray FReply;
    QByteArray FUid;
};

// Points the registry, data and log folders of this process and its children into iFolder.
void UsePrivateFolders(const QString &iFolder);

// The lines ended by CR LF, as the clients send them.
QByteArray ScriptBody(const QStringList &iLines);
