// HTTPS: the server's certificate is checked against the trusted CAs and the host name, and
// only TLS 1.2 and 1.3 are spoken. The test makes its own throwaway CA and certificates with
// the openssl tool and trusts that CA through MORVEX_CA_FILE.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/PrintQt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Kept constant and copied for each logon, because Send takes its input by reference and may
// change it.
const QStringList Logon = { "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" };

// Runs the openssl tool to its end and returns true on exit code 0. The error text is written only
// on failure, so callers may take an empty text as success.
bool RunOpenssl(const QStringList &iArguments, QString &oError)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), iArguments);
    // The tool sees the end of its input at once, so s_client finishes after the handshake and
    // does not wait for something to send.
    openssl.closeWriteChannel();
    // A tool that could not be started, took longer than 30 seconds, crashed or returned an error
    // all end up in the failure branch.
    if (openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit
        && openssl.exitCode() == 0)
        return true;
    oError
        = QStringLiteral("openssl %1: %2")
              .arg(iArguments.join(u' '), QString::fromLocal8Bit(openssl.readAllStandardError()));
    return false;
}

// A throwaway CA and certificates it signed, in a temporary folder.
class TTestCertificates
{
public:
    bool Make(QString &oError)
    {
        // The order matters: "ca" has to exist before MakeSigned uses its key. The chain stops at
        // the first failure, so the error text is that of the step that failed. The second CA
        // signs nothing and serves as the wrong one to trust.
        return MakeCa(QStringLiteral("ca"), oError) && MakeCa(QStringLiteral("unknown-ca"), oError)
            && MakeSigned(
                   QStringLiteral("server"), QStringLiteral("IP:127.0.0.1,DNS:localhost"), oError)
            && MakeSigned(
                   QStringLiteral("other-name"), QStringLiteral("DNS:other.example"), oError);
    }

    QString File(const QString &iName) const { return FDir.filePath(iName); }

private:
    bool MakeCa(const QString &iName, QString &oError)
    {
        // Makes a self-signed certificate that is marked as a CA and may sign others. Its key is
        // left unencrypted so that no passphrase is asked for.
        return RunOpenssl({ "req",
                            "-x509",
                            "-newkey",
                            "ec",
                            "-pkeyopt",
                            "ec_paramgen_curve:prime256v1",
                            "-nodes",
                            "-keyout",
                            File(iName + ".key"),
                            "-out",
                            File(iName + ".pem"),
                            "-days",
                            "2",
                            "-subj",
                            "/CN=Morvex test " + iName,
                            "-addext",
                            "basicConstraints=critical,CA:TRUE",
                            "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign" },
                          oError);
    }

    bool MakeSigned(const QString &iName, const QString &iAltNames, QString &oError)
    {
        QFile extensions(File(iName + ".ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("basicConstraints=CA:FALSE\nsubjectAltName=" + iAltNames.toUtf8()
                         + "\nextendedKeyUsage=serverAuth\n");
        // Closing writes the buffered text to disk, which must happen before openssl reads the
        // file.
        extensions.close();
        // Two steps: a key with a signing request, then the certificate signed by "ca". The
        // extensions are given in the second step, where the certificate is made.
        return RunOpenssl({ "req",
                            "-newkey",
                            "ec",
                            "-pkeyopt",
                            "ec_paramgen_curve:prime256v1",
                            "-nodes",
                            "-keyout",
                            File(iName + ".key"),
                            "-out",
                            File(iName + ".csr"),
                            "-subj",
                            "/CN=" + iName },
                          oError)
            && RunOpenssl({ "x509",
                            "-req",
                            "-in",
                            File(iName + ".csr"),
                            "-CA",
                            File("ca.pem"),
                            "-CAkey",
                            File("ca.key"),
                            "-CAcreateserial",
                            "-days",
                            "2",
                            "-extfile",
                            File(iName + ".ext"),
                            "-out",
                            File(iName + ".pem") },
                          oError);
    }

    // Removes the folder with its keys and certificates when the object is destroyed.
    QTemporaryDir FDir;
};

// Sets MORVEX_CA_FILE (or removes it for an empty path) for one scope.
class TCaFileGuard
{
public:
    explicit TCaFileGuard(const QString &iFile)
        : FSaved(qgetenv("MORVEX_CA_FILE"))
        , FWasSet(qEnvironmentVariableIsSet("MORVEX_CA_FILE"))
    {
        // An empty path removes the variable instead of setting it to an empty value, which leaves
        // the client with the system's own store.
        if (iFile.isEmpty())
            qunsetenv("MORVEX_CA_FILE");
        else
            qputenv("MORVEX_CA_FILE", QFile::encodeName(iFile));
    }
    ~TCaFileGuard()
    {
        // Whether the variable was set is kept apart from its value, because qgetenv returns an
        // empty array both for an unset and for an empty variable.
        if (FWasSet)
            qputenv("MORVEX_CA_FILE", FSaved);
        else
            qunsetenv("MORVEX_CA_FILE");
    }

private:
    QByteArray FSaved;
    bool FWasSet;
};

int FreePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0 for the kernel to choose. It is released again before returning, so
    // that another process can listen on it.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// Shares the certificates and two HTTPS servers among all tests of the suite, one server with a
// fitting certificate and one whose name does not match.
class ConnectionTls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FCertificates = new TTestCertificates;
        // An assertion here would not stop the tests, so a failure is kept in FSetUpError and the
        // rest is skipped; SetUp then fails each test with that text.
        if (!FCertificates->Make(FSetUpError))
            return;
        FServer = new TServerFixture;
        if (!StartWith(*FServer, "server", FSetUpError))
            return;
        FOtherNameServer = new TServerFixture;
        StartWith(*FOtherNameServer, "other-name", FSetUpError);
    }

    static void TearDownTestSuite()
    {
        // The servers go before the certificates, whose folder holds the files they were started
        // with. After a failed set-up some pointers are still null, which delete accepts.
        delete FOtherNameServer;
        delete FServer;
        delete FCertificates;
        FOtherNameServer = FServer = nullptr;
        FCertificates = nullptr;
    }

    static bool StartWith(TServerFixture &iServer, const QString &iCertificate, QString &oError)
    {
        TServerFixture::TOptions options;
        // Port 0 leaves the choice to the server, and HttpsPort() tells which one it got.
        options.Arguments = QStringList { "--tls-cert", FCertificates->File(iCertificate + ".pem"),
                                          "--tls-key",  FCertificates->File(iCertificate + ".key"),
                                          "--tls-port", "0" };
        if (!iServer.Start(options, oError))
            return false;
        // A server may start and still have no HTTPS port; without this check the tests would fail
        // later with a misleading connection error.
        if (iServer.HttpsPort() <= 0) {
            oError = QStringLiteral("The server opened no HTTPS port.");
            return false;
        }
        return true;
    }

    void SetUp() override { ASSERT_TRUE(FSetUpError.isEmpty()) << FSetUpError.toStdString(); }

    // A logon over HTTPS; the error text of the exchange.
    static bool LogOn(const QString &iHost, int iPort, const QString &iCaFile, QString &oError)
    {
        // Stays in force until the function returns, so the CA file applies during Send and the
        // variable is restored afterwards.
        TCaFileGuard guard(iCaFile);
        TConnection connection;
        connection.SetHost(iHost);
        connection.SetPort(iPort);
        connection.SetTls(true);
        connection.SetTimeout(20);
        QStringList input = Logon;
        QStringList output;
        QStringList statistic;
        TCommandTable table;
        const bool sent = connection.Send(input, output, statistic, table, false, oError);
        // Both are needed: the exchange went through and the server opened a session.
        return sent && connection.Active();
    }

    static inline TTestCertificates *FCertificates = nullptr;
    static inline TServerFixture *FServer = nullptr;
    static inline TServerFixture *FOtherNameServer = nullptr;
    static inline QString FSetUpError;
};

TEST_F(ConnectionTls, ACertificateOfTheTrustedCaIsAccepted)
{
    // The certificate names both the address and the host name, so a logon has to work with
    // either.
    for (const char *host : { "127.0.0.1", "localhost" }) {
        SCOPED_TRACE(host);
        QString error;
        EXPECT_TRUE(LogOn(host, FServer->HttpsPort(), FCertificates->File("ca.pem"), error))
            << error.toStdString();
    }
}

TEST_F(ConnectionTls, UntrustedOrMismatchedCertificatesAreRefused)
{
    struct TCase
    {
        const char *Name;
        TServerFixture *Server;
        QString CaFile;
        // Ties the refusal to its cause, so that a failure for some other reason, such as an
        // unreachable port, does not pass as a refusal.
        QString Mentions; // a word of the transport's message
    };
    const TCase cases[] = {
        { "system store only", FServer, "", "certificate" },
        { "another CA", FServer, FCertificates->File("unknown-ca.pem"), "certificate" },
        { "host name does not match", FOtherNameServer, FCertificates->File("ca.pem"), "match" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(row.Server->ClearLog());
        QString error;
        EXPECT_FALSE(LogOn("127.0.0.1", row.Server->HttpsPort(), row.CaFile, error));
        EXPECT_TRUE(error.contains(row.Mentions, Qt::CaseInsensitive)) << error.toStdString();
        // The log was cleared before the attempt. That it is still empty shows the client broke
        // off during the handshake, before the logon was sent.
        EXPECT_TRUE(row.Server->RequestLog().isEmpty());
    }
}

TEST_F(ConnectionTls, AServerThatOffersOnlyTls11IsRefused)
{
    // The port has to be known beforehand, as both openssl commands and the client are given it.
    const int port = FreePort();
    const QString accept = QStringLiteral("127.0.0.1:%1").arg(port);
    // OpenSSL's higher security levels rule TLS 1.1 out, so it is lowered to 0 for the server and
    // for the control client alike.
    const QStringList tls11 = { "-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0" };
    QProcess server;
    // Joins both output channels, so the wait for "ACCEPT" finds it whichever one the tool uses.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start("openssl",
                 QStringList { "s_server",
                               "-accept",
                               accept,
                               "-www",
                               "-cert",
                               FCertificates->File("server.pem"),
                               "-key",
                               FCertificates->File("server.key") }
                     + tls11);
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray output;
    // A started process is not yet a listening one, so the output is read until the server says it
    // accepts. The loop also ends if the process exits or stays silent for ten seconds.
    while (!output.contains("ACCEPT") && server.state() == QProcess::Running
           && server.waitForReadyRead(10000))
        output += server.readAll();
    ASSERT_TRUE(output.contains("ACCEPT")) << output.toStdString();

    // The server does speak TLS 1.1 ...
    QString error;
    // A control: the same server and CA work for a client that is allowed TLS 1.1, so the refusal
    // below cannot come from the certificate or a dead port.
    EXPECT_TRUE(RunOpenssl(QStringList { "s_client",
                                         "-connect",
                                         accept,
                                         "-CAfile",
                                         FCertificates->File("ca.pem"),
                                         "-verify_return_error",
                                         "-brief" }
                               + tls11,
                           error))
        << error.toStdString();
    // ... and the client will not.
    EXPECT_FALSE(LogOn("127.0.0.1", port, FCertificates->File("ca.pem"), error));
    // The message has to speak of the protocol, which tells this refusal from one over the
    // certificate.
    EXPECT_TRUE(error.contains("protocol", Qt::CaseInsensitive)) << error.toStdString();

    // s_server runs until it is stopped. Waiting afterwards lets the process end before its
    // QProcess object is destroyed.
    server.kill();
    server.waitForFinished(5000);
}

} // namespace
