/*
 * Runs a morvex-server process on temporary data and talks to it over hand-written HTTP/1.1. Start
 * builds the folders, launches the process and reads its standard output for the ports, which
 * Exchange then connects to. Post, PostWith and Control end in Exchange, and the log, table and
 * dimension helpers go through Control. An exchange opens its own connection and blocks until the
 * server closes it, so calls share no connection. Stop ends the process and clears the ports but
 * keeps the temporary folder and the collected error output.
 */
#include "tests/support/ServerFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Applied twice in Start, to the launch and then to the wait for the ready text, so the two
// together can last about 60 seconds.
constexpr int StartTimeoutMs = 30000;

// Copies a folder's files into another; files already there are replaced.
bool CopyTree(const QString &iFrom, const QString &iTo, QString &oError)
{
    const QDir from(iFrom);
    // mkpath also succeeds for a folder that exists, which the second copy into the merged fixture
    // relies on.
    if (!from.exists() || !QDir().mkpath(iTo)) {
        oError = QStringLiteral("Cannot copy the data from \"%1\".").arg(iFrom);
        return false;
    }
    // QFile::copy makes no folders, so a folder has to be reached, and made, before the files in
    // it.
    QDirIterator it(iFrom,
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Links are left out, so writing to the copy cannot reach back through a link into the
        // source.
        if (info.isSymLink())
            continue;
        // With iFrom "/a" and iTo "/b", the file "/a/files/x.txt" goes to "/b/files/x.txt".
        const QString target = QDir(iTo).filePath(from.relativeFilePath(info.filePath()));
        // QFile::copy refuses to overwrite, so an existing file has to go first.
        if (!info.isDir() && QFileInfo::exists(target))
            QFile::remove(target);
        const bool ok = info.isDir() ? QDir().mkpath(target) : QFile::copy(info.filePath(), target);
        if (!ok) {
            oError = QStringLiteral("Cannot copy \"%1\".").arg(info.filePath());
            return false;
        }
        // QFile::copy carries the source's permissions over; a read-only source would otherwise
        // give a file the server cannot write.
        if (!info.isDir())
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

// The body of a "Transfer-Encoding: chunked" reply; false when it is cut short.
bool DecodeChunked(const QByteArray &iBody, QByteArray &oData)
{
    oData.clear();
    qsizetype at = 0;
    for (;;) {
        // A chunk is a hexadecimal size line, that many bytes and CR LF. For
        // "4\r\nWiki\r\n0\r\n\r\n" the first pass finds end 1 and size 4, takes the bytes 3 to 6
        // and moves to 9, where size 0 ends the body.
        const qsizetype end = iBody.indexOf("\r\n", at);
        if (end < 0)
            return false;
        bool ok = false;
        // What follows a semicolon in the size line is a chunk extension and is dropped before the
        // conversion.
        const qint64 size
            = iBody.mid(at, end - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
        // The closing CR LF must be there too, also after the zero chunk: a body that stops right
        // after "0\r\n" counts as cut short.
        if (!ok || size < 0 || end + 2 + size + 2 > iBody.size())
            return false;
        if (size == 0)
            return true;
        oData += iBody.mid(end + 2, size);
        at = end + 2 + size + 2;
    }
}

} // namespace

TServerFixture::TServerFixture() = default;

// Stopping here, before the members go, means the server has ended by the time FDir removes the
// folder with its data.
TServerFixture::~TServerFixture()
{
    Stop();
}

bool TServerFixture::Start(QString &oError)
{
    return Start(TOptions(), oError);
}

// Needs FDir, so Start calls it after making the temporary folder. The paths stay in FCertificate
// and FKey for the server's arguments and for CaCertificate().
bool TServerFixture::MakeCertificate(QString &oError)
{
    FCertificate = QDir(FDir->path()).filePath(QStringLiteral("tls/cert.pem"));
    FKey = QDir(FDir->path()).filePath(QStringLiteral("tls/key.pem"));
    // openssl does not make the folder of its output files.
    QDir().mkpath(QFileInfo(FCertificate).absolutePath());
    QProcess openssl;
    // "-nodes" leaves the key without a passphrase, which nobody could type here. The alternative
    // names are what a client compares with the host it connects to, and CA:TRUE lets the
    // certificate stand in a trust store as its own issuer.
    openssl.start(QStringLiteral("openssl"),
                  { QStringLiteral("req"),
                    QStringLiteral("-x509"),
                    QStringLiteral("-newkey"),
                    QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"),
                    FKey,
                    QStringLiteral("-out"),
                    FCertificate,
                    QStringLiteral("-days"),
                    QStringLiteral("2"),
                    QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost"),
                    QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE") });
    // waitForFinished also gives false when the program could not be started, so a missing openssl
    // ends here too, with nothing after the colon of the message.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        oError = QStringLiteral("openssl could not make a certificate: %1")
                     .arg(QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

// Can be called again on the same fixture: the former server is stopped and the new one gets a new
// folder. Once the process has launched, a failure stops it again before returning.
bool TServerFixture::Start(const TOptions &iOptions, QString &oError)
{
    // The old server has to end before FDir is replaced below, since that deletes the folder it
    // works in.
    Stop();
    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid()) {
        oError = QStringLiteral("No temporary folder.");
        return false;
    }
    QDir root(FDir->path());
    root.mkpath(QStringLiteral("sacrificial"));
    // The fixture the server starts from, and restores on a reset: the demo, with the files
    // of another data folder over it.
    QString fixture = QStringLiteral(MORVEX_SOURCE_DIR "/server/demo");
    if (!iOptions.DataFolder.isEmpty()) {
        // The demo is copied first and the other folder second, because in CopyTree the later file
        // wins. Merging in the temporary folder leaves the source tree unchanged.
        const QString merged = root.filePath(QStringLiteral("fixture"));
        if (!CopyTree(fixture, merged, oError) || !CopyTree(iOptions.DataFolder, merged, oError))
            return false;
        fixture = merged;
    }
    // The server works on a copy of its own, apart from the fixture, so that changed data does not
    // alter what a reset restores from.
    if (!CopyTree(fixture, DataDir(), oError))
        return false;
    // Port 0 lets the system choose a free port, so servers running side by side do not collide.
    // The real number comes back in the "listening on" lines.
    QStringList arguments {
        QStringLiteral("--port"),          QStringLiteral("0"),
        QStringLiteral("--data"),          DataDir(),
        QStringLiteral("--demo"),          fixture,
        QStringLiteral("--test-controls"), QStringLiteral("--exit-with-parent")
    };
    if (iOptions.Strict)
        arguments << QStringLiteral("--strict");
    if (iOptions.Https) {
        if (!MakeCertificate(oError))
            return false;
        arguments << QStringLiteral("--tls-cert") << FCertificate << QStringLiteral("--tls-key")
                  << FKey << QStringLiteral("--tls-port") << QStringLiteral("0");
    }
    arguments << iOptions.Arguments;

    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(QStringLiteral(MORVEX_BINARY_DIR "/server/morvex-server"));
    FProcess->setArguments(arguments);
    FProcess->start();
    // This shows only that the program was launched; whether it serves requests is found out
    // below.
    if (!FProcess->waitForStarted(StartTimeoutMs)) {
        oError = QStringLiteral("morvex-server did not start: %1").arg(FProcess->errorString());
        return false;
    }
    // The server names its listeners, then "ready".
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    static const QRegularExpression listening(
        QStringLiteral("listening on (https?)://127\\.0\\.0\\.1:(\\d+)/rpc"));
    // The output can arrive in pieces, so it is gathered up to the ready text and searched for
    // ports afterwards; a port number cut in two would otherwise be read wrongly.
    while (!output.contains("morvex-server: ready")) {
        // A server that has exited ends the wait at once. The short wait below makes this check
        // come round about every 200 ms even when nothing is printed.
        if (FProcess->state() != QProcess::Running || timer.elapsed() > StartTimeoutMs) {
            oError = QStringLiteral("morvex-server did not get ready: %1").arg(ServerErrors());
            Stop();
            return false;
        }
        FProcess->waitForReadyRead(200);
        output += FProcess->readAllStandardOutput();
    }
    auto it = listening.globalMatch(QString::fromLocal8Bit(output));
    while (it.hasNext()) {
        const auto match = it.next();
        (match.captured(1) == QLatin1String("https") ? FHttpsPort : FPort)
            = match.captured(2).toInt();
    }
    QJsonObject reply;
    // The ping proves a whole exchange works. A missing plain HTTP port is a failure even with
    // HTTPS on, because Exchange speaks plain HTTP.
    if (FPort <= 0 || !Control(QStringLiteral("ping"), {}, reply, oError)) {
        oError = QStringLiteral("morvex-server does not answer: %1 %2").arg(oError, ServerErrors());
        Stop();
        return false;
    }
    return true;
}

// May be called without a process and more than once. It asks politely and waits up to 10 seconds,
// then kills and waits up to 5 more. FDir stays, so a test can still look at the data folder
// afterwards.
void TServerFixture::Stop()
{
    if (FProcess) {
        if (FProcess->state() != QProcess::NotRunning) {
            FProcess->terminate();
            if (!FProcess->waitForFinished(10000)) {
                FProcess->kill();
                FProcess->waitForFinished(5000);
            }
        }
        // Taken before the process object goes, since its unread output goes with it;
        // ServerErrors() then still works after a stop.
        FErrors += FProcess->readAllStandardError();
        FProcess.reset();
    }
    // Start takes a port above 0 as found, so one left from an earlier server would hide a missing
    // line of the next.
    FPort = 0;
    FHttpsPort = 0;
}

// QProcess itself gives 0 once the process has ended, so both cases look the same to the caller.
qint64 TServerFixture::ProcessId() const
{
    return FProcess ? FProcess->processId() : 0;
}

bool TServerFixture::IsRunning() const
{
    return FProcess && FProcess->state() == QProcess::Running;
}

// The port in it is 0 before a start and after Stop.
QString TServerFixture::Url() const
{
    return QStringLiteral("http://127.0.0.1:%1/rpc").arg(FPort);
}

QString TServerFixture::HttpsUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/rpc").arg(FHttpsPort);
}

// Empty until the first Start has made a folder; after Stop it still names the last server's
// folder.
QString TServerFixture::DataDir() const
{
    return FDir ? QDir(FDir->path()).filePath(QStringLiteral("data")) : QString();
}

QString TServerFixture::FilesDir() const
{
    return FDir ? QDir(DataDir()).filePath(QStringLiteral("files")) : QString();
}

QString TServerFixture::SacrificialDir() const
{
    return FDir ? QDir(FDir->path()).filePath(QStringLiteral("sacrificial")) : QString();
}

// Reading empties the process's buffer, so the text is added to FErrors and the next call can give
// it again. That is why FErrors is mutable; it also keeps the output of earlier servers of this
// fixture.
QString TServerFixture::ServerErrors() const
{
    if (FProcess)
        FErrors += FProcess->readAllStandardError();
    return QString::fromLocal8Bit(FErrors);
}

// The path is not checked here; a name without a folder makes Start fail in CopyTree.
QString TServerFixture::TestDataFolder(const QString &iName)
{
    return QStringLiteral(MORVEX_SOURCE_DIR "/tests/support/data/") + iName;
}

// Host, Connection and Content-Length are absent because Exchange writes them itself; headers
// given to PostWith that repeat them would be sent twice.
TServerFixture::THeaders TServerFixture::ClientHeaders(const QByteArray &iUserAgent)
{
    return { { "Accept", "application/octet-stream" },
             { "Content-Type", "text/plain; charset=utf-8" },
             { "User-Agent", iUserAgent } };
}

// The lines "A" and "B" give "A\r\nB\r\n"; an empty list gives an empty body.
QByteArray TServerFixture::Script(const QStringList &iLines)
{
    QByteArray body;
    for (const QString &line : iLines)
        body += line.toUtf8() + "\r\n";
    return body;
}

// One HTTP/1.1 exchange with "Connection: close"; the reply body runs to Content-Length, to
// the last chunk or to the end of the connection.
bool TServerFixture::Exchange(const QByteArray &iMethod,
                              const QByteArray &iPath,
                              const QByteArray &iBody,
                              const THeaders &iHeaders,
                              int &oStatus,
                              QByteArray &oBody,
                              QString &oError,
                              THeaders *oReplyHeaders)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) {
        oError = QStringLiteral("No socket.");
        return false;
    }
    // For failures while the socket is open. The checks after the close set oError directly, since
    // closing twice could hit a descriptor that has been given out again.
    const auto fail = [&](const QString &iText) {
        ::close(socket);
        oError = iText;
        return false;
    };
    // Limits one send or recv, not the whole exchange: 120 seconds without data make recv fail, so
    // a reply that is held back cannot hang the test for good.
    timeval timeout { 120, 0 };
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(FPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return fail(QStringLiteral("Cannot connect to port %1.").arg(FPort));
    // The read loop below ends when the server closes the connection, so "Connection: close" is
    // essential; with a kept connection it would run into the timeout.
    QByteArray request = iMethod + ' ' + iPath
        + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(FPort) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : iHeaders)
        request += name + ": " + value + "\r\n";
    request += "Content-Length: " + QByteArray::number(iBody.size()) + "\r\n\r\n" + iBody;
    // send may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a closed connection into an error instead of a SIGPIPE that would end the test
    // program.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n = ::send(
            socket, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return fail(QStringLiteral("The request could not be sent."));
        sent += n;
    }
    QByteArray response;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n < 0)
            return fail(QStringLiteral("The reply could not be read."));
        if (n == 0)
            break;
        response.append(buffer, n);
    }
    ::close(socket);
    const qsizetype headerEnd = response.indexOf("\r\n\r\n");
    if (!response.startsWith("HTTP/1.") || headerEnd < 0) {
        oError = QStringLiteral("No HTTP reply.");
        return false;
    }
    // In "HTTP/1.1 200 OK" the characters 9 to 11 are the status.
    oStatus = response.mid(9, 3).toInt();
    oBody = response.mid(headerEnd + 4);
    THeaders headers;
    // mid(1) drops the status line and trimmed() the CR left by the split. The split at the first
    // colon keeps later ones in the value, as in a Location with a port. Lower-case names make the
    // comparisons below independent of the server's spelling.
    for (const QByteArray &line : response.left(headerEnd).split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.append({ line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed() });
    }
    // Handed over before the body is decoded, so the caller has the headers even when a chunked
    // body turns out to be cut short.
    if (oReplyHeaders)
        *oReplyHeaders = headers;
    for (const auto &[name, value] : std::as_const(headers)) {
        if (name == "content-length") {
            oBody.truncate(value.toLongLong());
        } else if (name == "transfer-encoding" && value.toLower() == "chunked") {
            // Decoded into a separate array, so oBody still holds the raw bytes when decoding
            // fails.
            QByteArray data;
            if (!DecodeChunked(oBody, data)) {
                oError = QStringLiteral("The chunked reply is cut short.");
                return false;
            }
            oBody = data;
        }
    }
    return true;
}

bool TServerFixture::Post(const QByteArray &iBody,
                          QByteArray &oReply,
                          QString &oError,
                          int *oStatus)
{
    return PostWith(ClientHeaders(), iBody, oReply, oError, oStatus);
}

// True means that a reply was read, whatever its status: a 404 gives true as well, and oStatus
// tells the difference. oStatus is written on success only.
bool TServerFixture::PostWith(const THeaders &iHeaders,
                              const QByteArray &iBody,
                              QByteArray &oReply,
                              QString &oError,
                              int *oStatus,
                              THeaders *oReplyHeaders)
{
    int status = 0;
    if (!Exchange("POST", "/rpc", iBody, iHeaders, status, oReply, oError, oReplyHeaders))
        return false;
    if (oStatus)
        *oStatus = status;
    return true;
}

// The timeout travels in the request, so the waiting happens within one exchange. A failed
// exchange and a reply whose "Ok" is not true both give false.
bool TServerFixture::WaitStalled(int iCount, int iTimeoutMs)
{
    QJsonObject reply;
    QString error;
    return Control(QStringLiteral("stalled"),
                   { { "Count", iCount }, { "TimeoutMs", iTimeoutMs } },
                   reply,
                   error)
        && reply.value(QStringLiteral("Ok")).toBool();
}

// Unlike PostWith, this counts a status other than 200 as a failure.
bool TServerFixture::Control(const QString &iCommand,
                             const QJsonObject &iRequest,
                             QJsonObject &oReply,
                             QString &oError)
{
    int status = 0;
    QByteArray body;
    if (!Exchange("POST",
                  "/control/" + iCommand.toUtf8(),
                  QJsonDocument(iRequest).toJson(QJsonDocument::Compact),
                  { { "Content-Type", "application/json" } },
                  status,
                  body,
                  oError))
        return false;
    // A body that is no JSON object gives an empty oReply and is no failure in itself. The message
    // below then falls back to, for example, "HTTP status 404".
    oReply = QJsonDocument::fromJson(body).object();
    if (status != 200) {
        oError = oReply.value(QStringLiteral("Error"))
                     .toString(QStringLiteral("HTTP status %1").arg(status));
        return false;
    }
    return true;
}

// For callers that need neither the reply nor the reason of a failure; both are dropped.
bool TServerFixture::Control(const QString &iCommand, const QJsonObject &iRequest)
{
    QJsonObject reply;
    QString error;
    return Control(iCommand, iRequest, reply, error);
}

// A failed request and a log without matching entries both give an empty array.
QJsonArray TServerFixture::RequestLog(const QString &iCommand, qint64 iSince)
{
    QJsonObject reply;
    QString error;
    QJsonObject request { { QStringLiteral("Since"), iSince } };
    if (!iCommand.isEmpty())
        request.insert(QStringLiteral("Command"), iCommand);
    if (!Control(QStringLiteral("log"), request, reply, error))
        return {};
    return reply.value(QStringLiteral("Entries")).toArray();
}

QJsonObject TServerFixture::TableRecords(const QString &iTable)
{
    QJsonObject reply;
    QString error;
    // Control fills reply on an error status too, so the error object is replaced by an empty one
    // that callers can test for.
    return Control(QStringLiteral("table"), { { QStringLiteral("Table"), iTable } }, reply, error)
        ? reply
        : QJsonObject();
}

bool TServerFixture::SetTableRecords(const QString &iTable, const QJsonArray &iRecords)
{
    return Control(
        QStringLiteral("table/set"),
        { { QStringLiteral("Table"), iTable }, { QStringLiteral("Records"), iRecords } });
}

QJsonObject TServerFixture::DimensionItems(const QString &iDimension)
{
    QJsonObject reply;
    QString error;
    return Control(QStringLiteral("dimension"),
                   { { QStringLiteral("Dimension"), iDimension } },
                   reply,
                   error)
        ? reply
        : QJsonObject();
}

// The array has the form of "Items" in the reply of DimensionItems, so a test can read it, change
// it and send it back.
bool TServerFixture::SetDimensionItems(const QString &iDimension, const QJsonArray &iItems)
{
    return Control(
        QStringLiteral("dimension/set"),
        { { QStringLiteral("Dimension"), iDimension }, { QStringLiteral("Items"), iItems } });
}
