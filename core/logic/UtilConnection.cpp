/*
 * Carries text commands to the server as HTTP POST requests over libcurl and keeps the
 * connection's settings and recent list in the registry. Send checks the command, adds the session
 * id and calls Exchange, which has Post fill FStream through the WriteReply callback and then lets
 * FStream parse the reply into output, statistic and table. One curl handle serves an object's
 * requests, so Post sets just what can differ between them. A refusal by the callback takes
 * precedence over libcurl's own error text. The functions at the end escape and unescape text as
 * character references.
 */
#include "core/logic/UtilConnection.h"

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilProtect.h"
#include "core/logic/UtilVariant.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilRegistry.h"
#include "core/logic/UtilTranslate.h"
#include "platform/registry/RegistryIniFile.h"

#include <QScopeGuard>

#include <curl/curl.h>

#include <climits>
#include <mutex>

namespace {
const QString CrLf = QStringLiteral("\r\n");

void InitCurlOnce()
{
    // The global set-up must not run twice at once, even when several threads make their first
    // connection together; call_once makes the others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl's built-in CA bundle: the system's store.
QByteArray SystemCaFile()
{
    static const QByteArray file = [] {
        // The path belongs to libcurl, so it is copied before the handle is cleaned up. A null
        // path or a failed handle gives an empty array.
        char *path = nullptr;
        CURL *curl = curl_easy_init();
        if (curl) {
            curl_easy_getinfo(curl, CURLINFO_CAINFO, &path);
            const QByteArray copy(path);
            curl_easy_cleanup(curl);
            return copy;
        }
        return QByteArray();
    }();
    return file;
}

QByteArray RequestBody(const QStringList &iInput)
{
    qsizetype size = 0;
    for (const QString &line : iInput)
        size += line.size() + 2;
    QByteArray body;
    // The sizes count UTF-16 units, while the body holds UTF-8. Half as much again leaves room for
    // non-ASCII text: "CONNECT" and "USER=Sys" count 9 + 10 = 19, and 28 bytes are reserved.
    body.reserve(size + size / 2);
    for (const QString &line : iInput) {
        body += line.toUtf8();
        body += "\r\n";
    }
    return body;
}
// Every output line followed by CR LF, the last one too.
QString OutputText(const QStringList &iOutput)
{
    QString text;
    for (const QString &line : iOutput)
        text += line + CrLf;
    return text;
}

// Host, port, user, database and workbook make the identity. Tls, time-out and password do not
// count, so a logon that changes just those replaces the old entry in AddRecent.
bool SameRecent(const TRecent &iLeft, const TRecent &iRight)
{
    bool same = iLeft.Host.compare(iRight.Host, Qt::CaseInsensitive) == 0
        && iLeft.Port == iRight.Port && iLeft.User.compare(iRight.User, Qt::CaseInsensitive) == 0
        && iLeft.Database.compare(iRight.Database, Qt::CaseInsensitive) == 0;
    // The console leaves the workbook empty.
    same = same && iLeft.Workbook.compare(iRight.Workbook, Qt::CaseInsensitive) == 0;
    return same;
}
} // namespace

TConnection::TConnection(QObject *iOwner)
    : QObject(iOwner)
    , FUser(QStringLiteral("Sys"))
    , FDatabase(QStringLiteral("Demo"))
    , FStream(std::make_unique<TConnectionStream>())
{
    if (ConsoleVariant())
        FHost = QStringLiteral("127.0.0.1");
    SetTimeout(300);

    // Has to precede the first handle, which SystemCaFile makes on its first call.
    InitCurlOnce();
    SystemCaFile();
    FCurl = curl_easy_init();
    const QByteArray agent = "User-Agent: " + UserAgent().toUtf8();
    // curl_slist_append copies each string, so agent may go out of scope. The handle keeps just a
    // pointer to the list, which therefore lives until the destructor.
    FHeaders = curl_slist_append(FHeaders, "Accept: application/octet-stream");
    FHeaders = curl_slist_append(FHeaders, "Content-Type: text/plain; charset=utf-8");
    FHeaders = curl_slist_append(FHeaders, agent.constData());
    // No "Expect: 100-continue" round trip before larger bodies.
    FHeaders = curl_slist_append(FHeaders, "Expect:");
    if (FCurl) {
        // Keeps libcurl from using signals for time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(FCurl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, FHeaders);
        curl_easy_setopt(FCurl, CURLOPT_POST, 1L);
        // Announces and decodes gzip and deflate replies.
        curl_easy_setopt(FCurl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(FCurl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectionTimeoutMs));
        // One option value holds both bounds: TLS 1.2 is the lowest version accepted, 1.3 the
        // highest.
        curl_easy_setopt(FCurl,
                         CURLOPT_SSLVERSION,
                         long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_3));
        // The certificate chain and the host name are checked separately; the name check needs the
        // value 2.
        curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(FCurl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &TConnection::WriteReply);
        // WriteReply gets this pointer back as iConnection, so the object must outlive the handle.
        curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, this);
    }
}

TConnection::~TConnection()
{
    // The handle goes first because it still points to the header list.
    if (FCurl)
        curl_easy_cleanup(FCurl);
    curl_slist_free_all(FHeaders);
}

QString TConnection::RegistryRoot()
{
    return ConsoleVariant() ? QStringLiteral("Software\\MorvexConsole") : AddinRegistryRoot;
}

QString TConnection::UserAgent()
{
    return ConsoleVariant() ? QStringLiteral("Windows Console") : QStringLiteral("Windows Manager");
}

void TConnection::SetTimeout(int iSeconds)
{
    // A stored value of any size must not overflow the milliseconds.
    const int milliseconds = int(qBound(qint64(INT_MIN), qint64(iSeconds) * 1000, qint64(INT_MAX)));
    FSendTimeout = milliseconds;
    FResponseTimeout = milliseconds;
}

bool TConnection::Localhost() const
{
    const QString host = FHost.toUpper().trimmed();
    return host == QLatin1String("LOCALHOST") || host == QLatin1String("127.0.0.1")
        || host == QLatin1String("::1") || host == QLatin1String("0:0:0:0:0:0:0:1");
}

QString ServerUrl(const QString &iHost, int iPort, bool iTls)
{
    // A colon marks an IPv6 address, which a URL must hold in brackets to set it off from the
    // port.
    const QString host = iHost.contains(u':') ? u'[' + iHost + u']' : iHost;
    return (iTls ? QStringLiteral("https") : QStringLiteral("http")) + QStringLiteral("://") + host
        + u':' + QString::number(iPort) + QStringLiteral("/rpc");
}

namespace {
// The server is out of reach: nothing sent to it now gets an answer.
bool IsTransportFailure(CURLcode iCode)
{
    // These codes let Send keep the failure for an open TTransportFailureScope. Others, such as a
    // failed certificate check or the write error of a refused reply, do not count as out of
    // reach.
    switch (iCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
        return true;
    default:
        return false;
    }
}
} // namespace

// libcurl calls this for each decoded block of a reply. The stream's size tells the first block
// from later ones, and the size check comes before the write, so that a refused block is not
// stored.
size_t TConnection::WriteReply(char *iData, size_t iSize, size_t iCount, void *iConnection)
{
    auto *connection = static_cast<TConnection *>(iConnection);
    const size_t bytes = iSize * iCount;
    const qint64 before = connection->FStream->Size();
    if (before == 0)
        connection->ReserveReply();
    // A short count makes libcurl end the transfer with a write error.
    if (!connection->CheckReplySize(before, before + qint64(bytes)))
        return 0;
    return connection->FStream->Write(iData, qsizetype(bytes)) ? bytes : 0;
}

// Two bounds on the decoded size: the fixed FReplyLimit and, above ReplyRatioFloor, a ratio to the
// bytes received. A refusal leaves its text in FReplyRefusal, which Post reports in place of
// libcurl's write error. iBefore serves the message alone.
bool TConnection::CheckReplySize(qint64 iBefore, qint64 iAfter)
{
    if (iAfter > FReplyLimit) {
        FReplyRefusal = QStringLiteral("Malformed reply at byte %1: the reply is larger than "
                                       "the limit of %2 bytes.")
                            .arg(iBefore)
                            .arg(FReplyLimit);
        return false;
    }
    if (iAfter <= ReplyRatioFloor)
        return true;
    // The bytes received so far, before decoding; one read of them may not be counted yet.
    curl_off_t received = 0;
    curl_easy_getinfo(FCurl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    // Dividing the decoded size avoids the overflow that multiplying the received size could
    // bring. The dropped remainder works in the reply's favour.
    if (iAfter / MaxReplyRatio <= qint64(received) + CURL_MAX_WRITE_SIZE)
        return true;
    FReplyRefusal = QStringLiteral("Malformed reply at byte %1: the compressed reply inflates "
                                   "more than %2 times.")
                        .arg(iBefore)
                        .arg(MaxReplyRatio);
    return false;
}

void TConnection::ReserveReply()
{
    // The announced length, as far as it can be trusted: a longer reply grows the buffer, a
    // shorter one leaves room that the reader gives back.
    curl_off_t length = -1;
    // Without an announced length libcurl gives -1 and nothing is reserved. For a compressed reply
    // the length is that of the packed bytes, so the buffer may still grow while decoding.
    if (curl_easy_getinfo(FCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK
        && length > 0)
        FStream->Reserve(qsizetype(qMin<curl_off_t>(length, MaxReplyReserve)));
}

// Sends one body and waits for the whole reply, which WriteReply has put into FStream by the time
// this returns true. On failure, iError gets the text and FTransportFailed tells whether the
// server was out of reach.
bool TConnection::Post(const QByteArray &iBody, QString &iError)
{
    if (!FCurl) {
        iError = QStringLiteral("Failed to initialize the HTTP client.");
        return false;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = ServerUrl(FHost, FPort, FTls).toUtf8();
    // Read on each call, so a changed variable counts from the next request on. Unset or empty, it
    // gives way to the system's path.
    QByteArray caFile = qgetenv("MORVEX_CA_FILE");
    if (caFile.isEmpty())
        caFile = SystemCaFile();

    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl parses a URL when it is set: only a changed one is set again.
    if (url != FCurlUrl) {
        curl_easy_setopt(FCurl, CURLOPT_URL, url.constData());
        FCurlUrl = url;
    }
    curl_easy_setopt(FCurl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(iBody.size()));
    // libcurl does not copy the body with this option: iBody must stay unchanged until
    // curl_easy_perform returns.
    curl_easy_setopt(FCurl, CURLOPT_POSTFIELDS, iBody.constData());
    curl_easy_setopt(FCurl, CURLOPT_TIMEOUT_MS, long(FResponseTimeout));
    // Unlike the body, the path is copied by libcurl, so a local array is enough. FCurlCaFile
    // remembers what the handle holds now.
    if (caFile != FCurlCaFile) {
        curl_easy_setopt(FCurl, CURLOPT_CAINFO, caFile.isEmpty() ? nullptr : caFile.constData());
        FCurlCaFile = caFile;
    }

    // A refusal left by an earlier request would otherwise replace this request's error.
    FReplyRefusal.clear();
    const CURLcode code = curl_easy_perform(FCurl);

    // The options above point into locals of this call.
    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(FCurl, CURLOPT_POSTFIELDS, nullptr);

    // Cleared before the early returns, so that neither a success nor a refused reply counts as a
    // transport failure.
    FTransportFailed = false;
    // CURLE_OK speaks of the transfer alone. The HTTP status is not looked at here, so the body of
    // an error status goes on to the parser as well.
    if (code == CURLE_OK)
        return true;
    if (!FReplyRefusal.isEmpty()) {
        iError = FReplyRefusal;
        return false;
    }
    FTransportFailed = IsTransportFailure(code);
    // libcurl may leave the buffer empty; then the general text for the code is used.
    iError = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                            : QString::fromUtf8(curl_easy_strerror(code));
    return false;
}

// The lock spans clearing, posting and parsing, because the handle and the stream are shared by
// the calls on this object. With a null lock QWriteLocker does nothing.
bool TConnection::Exchange(const QStringList &iInput,
                           QStringList &iOutput,
                           QStringList &iStatistic,
                           TCommandTable &iCommandTable,
                           QString &iError)
{
    // The add-in's workspaces may send from several threads; the console sends from one.
    QWriteLocker locker(ConsoleVariant() ? nullptr : &FLock);
    // Each exchange parses only its own reply, whatever a failed one left behind.
    FStream->Clear();
    const QByteArray body = RequestBody(iInput);
    if (!Post(body, iError)) {
        // Drops the part of a reply that came in before the failure.
        FStream->Clear();
        return false;
    }
    return FStream->Load(iOutput, iStatistic, iCommandTable, iError);
}

bool TConnection::Send(QStringList &iInput,
                       QStringList &iOutput,
                       QStringList &iStatistic,
                       TCommandTable &iCommandTable,
                       bool iNeedUid,
                       QString &iError)
{
    // Emptied before the checks, so that a command refused below does not leave an earlier reply's
    // results with the caller.
    iError.clear();
    iOutput.clear();
    iStatistic.clear();
    iCommandTable.Clear();
    FTransportFailed = false;
    // The console words its failures itself and untranslated.
    const bool console = ConsoleVariant();
    const auto failure = [console](const char *iText) {
        const QString text = QString::fromLatin1(iText);
        return console ? QStringLiteral("Error: ") + text : TranslateText(text);
    };

    if (iInput.isEmpty()) {
        iError = failure("Empty command.");
        return false;
    }
    if (iNeedUid && !Active()) {
        iError = failure("Not connected.");
        return false;
    }
    // Inside a TTransportFailureScope, a send that follows one that could not reach the server
    // ends here with the same error instead of waiting for another time-out.
    if (!FKeptFailure.isEmpty()) {
        iError = FKeptFailure;
        FTransportFailed = true;
        return false;
    }
    const bool isConnect = iInput.first().startsWith(QLatin1String("CONNECT"), Qt::CaseInsensitive);

    // Taken before the Uid line is appended: with 3 lines passed in, the fourth is removed again
    // on leaving, by the early returns too.
    const qsizetype inputCount = iInput.size();
    // The add-in's input never keeps the session id, whatever happens below.
    const auto restoreInput = qScopeGuard([&] {
        while (!console && iInput.size() > inputCount)
            iInput.removeLast();
    });
    if (iNeedUid)
        iInput.append(QStringLiteral("Uid=") + FUid);

    QString error;
    bool exchanged = false;
    // An exception leaves exchanged false, so its text is reported on the same path as a failed
    // exchange.
    try {
        exchanged = Exchange(iInput, iOutput, iStatistic, iCommandTable, error);
    } catch (const std::exception &iException) {
        error = QString::fromLocal8Bit(iException.what());
    }
    if (!exchanged) {
        // Just failures to reach the server are kept, and just while a scope is open; after a
        // malformed reply the next command is sent as usual.
        if (FTransportFailed && FFailureScopes > 0)
            FKeptFailure = error;
        iError = error;
        if (console) {
            QString text = QStringLiteral("Unable to connect to server.");
            if (isConnect)
                text += QStringLiteral(" Please check connection parameters.");
            iError = text + CrLf + CrLf + error;
        }
        return false;
    }

    if (iOutput.isEmpty()) {
        iError = failure("No \"OK\"");
        return false;
    }
    // The transfer succeeded, but the first output line decides. Anything other than exactly "OK"
    // makes the whole output the error text, one line each.
    if (iOutput.first() != QLatin1String("OK")) {
        iError = OutputText(iOutput);
        return false;
    }
    if (isConnect) {
        const QVariant uid = iCommandTable.FieldValue(QStringLiteral("Uid"));
        // A reply without a Uid value clears the id, so that no id of an earlier session stays in
        // use.
        FUid = VarIsClear(uid) ? QString() : uid.toString();
    }
    return true;
}

bool TConnection::Send(QStringList &iInput,
                       QStringList &iOutput,
                       QStringList &iStatistic,
                       TCommandTable &iCommandTable,
                       bool iNeedUid,
                       bool iMessage)
{
    QString error;
    if (Send(iInput, iOutput, iStatistic, iCommandTable, iNeedUid, error))
        return true;
    if (iMessage)
        ReportMessage(error);
    return false;
}

TConnection::TTransportFailureScope::TTransportFailureScope(TConnection *iConnection)
    : FConnection(iConnection)
{
    if (FConnection)
        ++FConnection->FFailureScopes;
}

TConnection::TTransportFailureScope::~TTransportFailureScope()
{
    // Nested scopes share one kept failure. With two open, ending the inner one lowers the count
    // to 1 and keeps the failure; ending the outer one reaches 0 and clears it, so that the next
    // send tries the server again.
    if (FConnection && --FConnection->FFailureScopes == 0)
        FConnection->FKeptFailure.clear();
}

QString TConnection::TTransportFailureScope::Failure() const
{
    return FConnection ? FConnection->FKeptFailure : QString();
}

// Copies the settings together with the session id, so that both objects then use the same
// session. The curl handle, the stream, the recent list and the workbook stay each object's own.
void TConnection::AssignConnection(const TConnection &iConnection)
{
    FUid = iConnection.FUid;
    FHost = iConnection.FHost;
    FPort = iConnection.FPort;
    FTls = iConnection.FTls;
    SetTimeout(iConnection.Timeout());
    FReplyLimit = iConnection.FReplyLimit;
    FUser = iConnection.FUser;
    FPassword = iConnection.FPassword;
    FSavePassword = iConnection.FSavePassword;
    FDatabase = iConnection.FDatabase;
    FDomain = iConnection.FDomain;
}

// Settings

namespace {
// The key is the position in the list: "0" is the newest entry, because AddRecent inserts at the
// front.
const QStringList RecentKeys
    = { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9") };

// The key "Connection" or "Recent" below the program's settings root.
std::unique_ptr<TRegistryIniFile> OpenSettings(const QString &iSection)
{
    // The console names its full path below RegistryRoot, while TRegistry takes the section alone.
    if (ConsoleVariant())
        return std::make_unique<TRegistryIniFile>(TConnection::RegistryRoot() + u'\\' + iSection);
    return std::make_unique<TRegistry>(iSection);
}

// The nine values of one connection, in the order of the registry layout.
void WriteSettings(TRegistryIniFile &iStore, const QString &iSection, const TRecent &iRecent)
{
    iStore.WriteString(iSection, QStringLiteral("Host"), iRecent.Host);
    iStore.WriteInteger(iSection, QStringLiteral("Port"), iRecent.Port);
    iStore.WriteBool(iSection, QStringLiteral("Tls"), iRecent.Tls);
    iStore.WriteInteger(iSection, QStringLiteral("Timeout"), iRecent.Timeout);
    iStore.WriteString(iSection, QStringLiteral("User"), iRecent.User);
    // Without SavePassword an empty value is written rather than none, which overwrites a password
    // stored earlier.
    iStore.WriteString(iSection,
                       QStringLiteral("Password"),
                       iRecent.SavePassword ? ScramblePassword(iRecent.Password) : QString());
    iStore.WriteBool(iSection, QStringLiteral("SavePassword"), iRecent.SavePassword);
    iStore.WriteString(iSection, QStringLiteral("Database"), iRecent.Database);
    if (!ConsoleVariant())
        iStore.WriteString(iSection, QStringLiteral("Workbook"), iRecent.Workbook);
}
} // namespace

void TConnection::LoadRegistry()
{
    const auto store = OpenSettings(QStringLiteral("Connection"));
    const QString section;
    // The current value is passed as the default, so a value missing from the registry leaves the
    // setting as it is. The password is the exception: it does not fall back to the current one.
    FHost = store->ReadString(section, QStringLiteral("Host"), FHost);
    FPort = store->ReadInteger(section, QStringLiteral("Port"), FPort);
    FTls = store->ReadBool(section, QStringLiteral("Tls"), FTls);
    SetTimeout(store->ReadInteger(section, QStringLiteral("Timeout"), Timeout()));
    // Given in MiB: 64 becomes 64 << 20 = 67108864 bytes, widened to 64 bits before the shift.
    // Zero, negative or missing keeps the present limit. WriteSettings does not write this value.
    const int limitMiB = store->ReadInteger(section, QStringLiteral("ReplyLimit"), 0);
    if (limitMiB > 0)
        FReplyLimit = qint64(limitMiB) << 20;
    FUser = store->ReadString(section, QStringLiteral("User"), FUser);
    FPassword
        = UnscramblePassword(store->ReadString(section, QStringLiteral("Password"), QString()));
    FSavePassword = store->ReadBool(section, QStringLiteral("SavePassword"), FSavePassword);
    FDatabase = store->ReadString(section, QStringLiteral("Database"), FDatabase);
    if (!ConsoleVariant())
        FWorkbook = store->ReadString(section, QStringLiteral("Workbook"), FWorkbook);
}

TRecent TConnection::CurrentEntry() const
{
    TRecent entry;
    entry.Host = FHost;
    entry.Port = FPort;
    entry.Tls = FTls;
    entry.Timeout = Timeout();
    entry.User = FUser;
    entry.Password = FPassword;
    entry.SavePassword = FSavePassword;
    entry.Database = FDatabase;
    entry.Workbook = FWorkbook;
    return entry;
}

void TConnection::SaveRegistry()
{
    const auto store = OpenSettings(QStringLiteral("Connection"));
    WriteSettings(*store, QString(), CurrentEntry());
}

void TConnection::LoadRecentRegistry()
{
    ClearRecent();
    const auto store = OpenSettings(QStringLiteral("Recent"));
    for (const QString &section : RecentKeys) {
        // Gaps close up on loading: with just the keys "0" and "2" present, the list gets two
        // entries, at indexes 0 and 1.
        if (!store->SectionExists(section))
            continue;
        TRecent recent;
        recent.Host = store->ReadString(section, QStringLiteral("Host"), QString());
        recent.Port = store->ReadInteger(section, QStringLiteral("Port"), 8700);
        recent.Tls = store->ReadBool(section, QStringLiteral("Tls"), false);
        recent.Timeout = store->ReadInteger(section, QStringLiteral("Timeout"), 300);
        recent.User = store->ReadString(section, QStringLiteral("User"), QString());
        recent.SavePassword = store->ReadBool(section, QStringLiteral("SavePassword"), false);
        if (recent.SavePassword)
            recent.Password = UnscramblePassword(
                store->ReadString(section, QStringLiteral("Password"), QString()));
        recent.Database = store->ReadString(section, QStringLiteral("Database"), QString());
        if (!ConsoleVariant())
            recent.Workbook = store->ReadString(section, QStringLiteral("Workbook"), QString());
        FRecent.append(recent);
    }
}

void TConnection::SaveRecentRegistry()
{
    const auto store = OpenSettings(QStringLiteral("Recent"));
    // Every key is erased first, so that a shorter list leaves no old entries behind: after saving
    // 3 entries, the keys "3" to "9" are gone.
    for (const QString &section : RecentKeys)
        store->EraseSection(section);
    for (qsizetype i = 0; i < FRecent.size() && i < RecentKeys.size(); ++i)
        WriteSettings(*store, RecentKeys.at(i), FRecent.at(i));
}

void TConnection::ClearRecent()
{
    FRecent.clear();
}

void TConnection::AddRecent()
{
    TRecent recent = CurrentEntry();
    // Keeps the password out of the list in memory too, not just out of the registry.
    if (!FSavePassword)
        recent.Password.clear();
    // Runs from the end because removeAt moves the later entries down; going forward would skip
    // the one after a removed entry.
    for (qsizetype i = FRecent.size() - 1; i >= 0; --i) {
        if (SameRecent(FRecent.at(i), recent))
            FRecent.removeAt(i);
    }
    FRecent.insert(0, recent);
    // The new entry is at the front, so the cut takes the oldest ones.
    if (FRecent.size() > MaxRecent)
        FRecent.resize(MaxRecent);
    // The console saves its list at once; the add-in's logon saves it.
    if (ConsoleVariant())
        SaveRecentRegistry();
}

// Free texts

QString EncodeHtmlText(const QString &iText)
{
    QString text = iText;
    // "&" first, so that references already in the text survive DecodeHtmlText.
    text.replace(u'&', QLatin1String("&#38;"));
    text.replace(u'\t', QLatin1String("&#9;"));
    // The pair comes before the single characters, so that CR LF becomes one "&#10;" and not
    // "&#13;&#10;". Decoding then gives a line feed alone.
    text.replace(QLatin1String("\r\n"), QLatin1String("&#10;"));
    text.replace(u'\n', QLatin1String("&#10;"));
    text.replace(u'\r', QLatin1String("&#13;"));
    text.replace(u'=', QLatin1String("&#61;"));
    text.replace(u'[', QLatin1String("&#91;"));
    text.replace(u']', QLatin1String("&#93;"));
    return text;
}

namespace {
// One character reference at iText[iPos] == '&'; false when there is none.
bool DecodeReference(const QString &iText, qsizetype iPos, QString &iChars, qsizetype &iLength)
{
    const qsizetype end = iText.indexOf(u';', iPos + 1);
    // At most 11 characters may stand between "&" and ";", so a plain "&" does not pair up with a
    // distant semicolon. The longest code point fits: "#x10FFFF" has 8.
    if (end < 0 || end - iPos > 12)
        return false;
    const QString name = iText.mid(iPos + 1, end - iPos - 1);
    iLength = end - iPos + 1;
    if (name.startsWith(u'#')) {
        bool ok = false;
        uint code = 0;
        // For "#" alone ok stays false, and "#x" goes to the decimal branch, where "x" fails to
        // parse; both are refused below.
        if (name.size() > 2 && (name.at(1) == u'x' || name.at(1) == u'X'))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.size() > 1)
            code = name.mid(1).toUInt(&ok, 10);
        // Zero, surrogate halves and values above the Unicode range are refused, and the caller
        // then keeps the reference as plain text.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        const char32_t character = code;
        // A code above 0xFFFF becomes two UTF-16 units: "&#128512;" gives a string of size 2.
        iChars = QString::fromUcs4(&character, 1);
        return true;
    }
    // The names are matched with their case: "&amp;" is decoded, "&AMP;" stays as it is.
    static const QHash<QString, QString> named = {
        { QStringLiteral("amp"), QStringLiteral("&") },
        { QStringLiteral("lt"), QStringLiteral("<") },
        { QStringLiteral("gt"), QStringLiteral(">") },
        { QStringLiteral("quot"), QStringLiteral("\"") },
        { QStringLiteral("apos"), QStringLiteral("'") },
        { QStringLiteral("nbsp"), QString(QChar(0xA0)) },
    };
    const auto found = named.constFind(name);
    if (found == named.constEnd())
        return false;
    iChars = found.value();
    return true;
}
} // namespace

QString DecodeHtmlText(const QString &iText)
{
    QString text;
    text.reserve(iText.size());
    for (qsizetype i = 0; i < iText.size();) {
        QString chars;
        qsizetype length = 0;
        // Decoded characters are not scanned again: "&#38;#10;" gives "&", then "#10;" is copied,
        // so the result is the text "&#10;" and not a line break.
        if (iText.at(i) == u'&' && DecodeReference(iText, i, chars, length)) {
            text += chars;
            i += length;
        } else {
            text += iText.at(i);
            ++i;
        }
    }
    // The tags are replaced after the loop, because "<" and ">" may themselves have come from
    // references.
    text.replace(QLatin1String("<LineBreak>"), CrLf, Qt::CaseInsensitive);
    text.replace(QLatin1String("<NewLine>"), CrLf, Qt::CaseInsensitive);
    text.replace(QLatin1String("<Tab>"), QLatin1String("\t"), Qt::CaseInsensitive);
    return text;
}
