/*
 * Sets up a real server process for benches and talks to it over HTTP with little client code.
 * MakeLargeDataFolder copies the demo data and adds one table of a chosen size; Start launches the
 * server on a data folder and learns its port from its output. Url is built from that port, so it
 * is of use only after Start has returned true. A TBareClient posts scripts to such an address and
 * keeps the reply bytes, from which Logon takes the Uid. UsePrivateFolders has to run before Start
 * if the server is to see those folders, since a child process inherits the environment at launch.
 */
#include "bench/BenchServer.h"

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <curl/curl.h>

namespace {

// Lists files only, hidden ones included, so an empty folder is not recreated. QFile::copy does
// not overwrite: a file already present in iTo ends the copying with an error, and what was copied
// before stays.
bool CopyFolder(const QString &iFrom, const QString &iTo, QString &oError)
{
    QDirIterator it(iFrom, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = iTo + u'/' + QDir(iFrom).relativeFilePath(from);
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to)) {
            oError = QStringLiteral("Cannot copy \"%1\" to \"%2\".").arg(from, to);
            return false;
        }
    }
    return true;
}

// libcurl may call this many times for one reply, so the pieces are appended. Returning anything
// but the number of bytes received would make it abort the transfer.
size_t Collect(char *iData, size_t iSize, size_t iCount, void *iBuffer)
{
    static_cast<QByteArray *>(iBuffer)->append(iData, qsizetype(iSize * iCount));
    return iSize * iCount;
}

} // namespace

void UsePrivateFolders(const QString &iFolder)
{
    for (const char *name :
         { "MORVEX_REGISTRY_DIR", "MORVEX_DATA_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        qputenv(name, (iFolder + u'/' + QString::fromLatin1(name).toLower()).toLocal8Bit());
}

QByteArray ScriptBody(const QStringList &iLines)
{
    QByteArray body;
    for (const QString &line : iLines)
        body += line.toUtf8() + "\r\n";
    return body;
}

bool MakeLargeDataFolder(const QString &iFolder, int iRecords, QString &oError)
{
    if (!CopyFolder(QStringLiteral(MORVEX_SOURCE_DIR "/server/demo"), iFolder, oError))
        return false;
    const QString tablesPath = iFolder + QStringLiteral("/tables.json");
    QFile tablesFile(tablesPath);
    if (!tablesFile.open(QIODevice::ReadOnly)) {
        oError = QStringLiteral("Cannot read \"%1\".").arg(tablesPath);
        return false;
    }
    QJsonObject root = QJsonDocument::fromJson(tablesFile.readAll()).object();
    tablesFile.close();
    QJsonArray tables = root.value(QStringLiteral("Tables")).toArray();
    QJsonArray fields;
    for (const auto &[name, kind] : { std::pair { "Region", "Dimension" },
                                      { "Product", "Dimension" },
                                      { "Day", "Dimension" },
                                      { "Amount", "Double" },
                                      { "Quantity", "Double" },
                                      { "Comment", "String" } })
        fields.append(QJsonObject { { QStringLiteral("Name"), QString::fromLatin1(name) },
                                    { QStringLiteral("Kind"), QString::fromLatin1(kind) } });
    // The records are written as text: a JSON array of a million records is slow to build.
    tables.append(QJsonObject { { QStringLiteral("Name"), LargeTable },
                                { QStringLiteral("Fields"), fields },
                                { QStringLiteral("Records"), QJsonArray() } });
    root.insert(QStringLiteral("Tables"), tables);
    QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // The text appended below relies on the new table's Records closing the whole document.
    // QJsonObject writes its keys sorted, so Records comes after Fields and Name; a root key
    // sorting after Tables would break this and is reported as an error.
    const QByteArray empty = "\"Records\":[]}]}";
    if (!text.endsWith(empty)) {
        oError = QStringLiteral("Unexpected layout of tables.json.");
        return false;
    }
    text.chop(empty.size());
    text += "\"Records\":[";
    static const char *const regions[] = { "DE", "FR", "US", "X" };
    static const char *const products[] = { "A", "B1", "B2", "C" };
    for (int r = 0; r < iRecords; ++r) {
        if (r > 0)
            text += ',';
        // Row 5 becomes ["FR","B1","2024-06-06",1.25,5,"Comment 0000005"]. Days stop at 28, so the
        // date exists in every month. Region, product and date together repeat after 336 rows,
        // while the comment still differs.
        text += QStringLiteral("[\"%1\",\"%2\",\"2024-%3-%4\",%5,%6,\"Comment %7\"]")
                    .arg(QLatin1String(regions[r % 4]), QLatin1String(products[(r / 4) % 4]))
                    .arg(1 + r % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + r % 28, 2, 10, QLatin1Char('0'))
                    .arg(r * 0.25)
                    .arg(r % 7)
                    .arg(r, 7, 10, QLatin1Char('0'))
                    .toLatin1();
    }
    text += "]}]}";
    if (!tablesFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || tablesFile.write(text) != text.size()) {
        oError = QStringLiteral("Cannot write \"%1\".").arg(tablesPath);
        return false;
    }
    return true;
}

TBenchServer::TBenchServer() = default;

TBenchServer::~TBenchServer()
{
    Stop();
}

bool TBenchServer::Start(const QString &iDataFolder, QString &oError)
{
    Stop();
    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(QStringLiteral(MORVEX_BINARY_DIR "/server/morvex-server"));
    // With port 0 the number is not known beforehand, so it is read from the output below.
    FProcess->setArguments({ QStringLiteral("--port"),
                             QStringLiteral("0"),
                             QStringLiteral("--bind"),
                             QStringLiteral("127.0.0.1"),
                             QStringLiteral("--data"),
                             iDataFolder,
                             QStringLiteral("--exit-with-parent") });
    FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess->start();
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    // Output is gathered across reads because the marker may arrive in pieces. The loop also gives
    // up when the process failed to start or has exited, or after 600,000 ms, which is ten
    // minutes; waiting 200 ms at a time keeps these checks going.
    while (!output.contains("morvex-server: ready")) {
        if (FProcess->state() == QProcess::NotRunning || timer.elapsed() > 600000) {
            oError = QStringLiteral("morvex-server did not get ready.");
            return false;
        }
        FProcess->waitForReadyRead(200);
        output += FProcess->readAllStandardOutput();
    }
    static const QRegularExpression listening(
        QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/rpc"));
    // Without a match captured(1) is empty and toInt gives 0, which the check below refuses. The
    // address has to be printed before the ready marker, as later output is not read here.
    FPort = listening.match(QString::fromLocal8Bit(output)).captured(1).toInt();
    if (FPort <= 0) {
        oError = QStringLiteral("morvex-server named no port.");
        return false;
    }
    return true;
}

void TBenchServer::Stop()
{
    if (!FProcess)
        return;
    // The server is asked to end and gets ten seconds to do so before it is killed.
    FProcess->terminate();
    if (!FProcess->waitForFinished(10000))
        FProcess->kill();
    FProcess->waitForFinished();
    FProcess.reset();
}

qint64 TBenchServer::Pid() const
{
    return FProcess ? FProcess->processId() : -1;
}

QByteArray TBenchServer::Url() const
{
    return "http://127.0.0.1:" + QByteArray::number(FPort) + "/rpc";
}

qint64 ResidentBytes(qint64 iPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(iPid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

TBareClient::TBareClient(const QByteArray &iUrl)
    : FCurl(curl_easy_init())
    , FUrl(iUrl)
{
    FHeaders = curl_slist_append(FHeaders, "Accept: application/octet-stream");
    FHeaders = curl_slist_append(FHeaders, "Content-Type: text/plain; charset=utf-8");
    FHeaders = curl_slist_append(FHeaders, "User-Agent: Windows Console");
    // The empty header stops libcurl from sending "Expect: 100-continue" with larger bodies and
    // waiting for an answer, which would add to the time of a post.
    FHeaders = curl_slist_append(FHeaders, "Expect:");
    curl_easy_setopt(FCurl, CURLOPT_URL, FUrl.constData());
    curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, FHeaders);
    curl_easy_setopt(FCurl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &Collect);
    // libcurl holds the address of FReply, so the client must stay where it was constructed.
    curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &FReply);
}

TBareClient::~TBareClient()
{
    curl_slist_free_all(FHeaders);
    curl_easy_cleanup(FCurl);
}

bool TBareClient::Post(const QByteArray &iBody)
{
    FReply.clear();
    // libcurl keeps only this pointer, so iBody has to live until curl_easy_perform returns.
    // FReply is emptied first because Collect appends.
    curl_easy_setopt(FCurl, CURLOPT_POSTFIELDS, iBody.constData());
    curl_easy_setopt(FCurl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(iBody.size()));
    return curl_easy_perform(FCurl) == CURLE_OK && !FReply.isEmpty();
}

bool TBareClient::Logon()
{
    if (!Post(ScriptBody({ "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" })))
        return false;
    TConnectionStream stream;
    stream.Write(FReply);
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    QString error;
    if (!stream.Load(output, statistic, table, error))
        return false;
    // A reply that loads but carries no Uid counts as a failed logon.
    FUid = table.FieldValue(QStringLiteral("Uid")).toString().toUtf8();
    return !FUid.isEmpty();
}
