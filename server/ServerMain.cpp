// morvex-server: the stand-in analysis server for tests and demos.

#include "server/TypeServer.h"
#include "server/UtilDatabaseStore.h"
#include "server/UtilServerHttp.h"
#include "server/UtilServerFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sodium.h>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <iostream>
#include <optional>
#include <string>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace MorvexServer;

namespace {

// Starts the server process and keeps it running until SIGINT or SIGTERM arrives. The command line
// is parsed into TMainOptions; help and password hashing end the process early. Otherwise the data
// folder is prepared, the server opened on it and HTTP started, after which the main thread just
// waits for a signal. The stop signals must be blocked before any serving thread starts, and the
// HTTP part must end before the server it refers to. The exit code is 2 for bad arguments, 1 for a
// failed start and 0 otherwise.
const char *const Usage = R"(Usage: morvex-server [options]

  --port N            HTTP port (default 8700; 0 picks a free port)
  --bind ADDRESS      loopback address to listen on; may be repeated
                      (default 127.0.0.1, and ::1 when it can be had)
  --tls-cert FILE     certificate chain (PEM) for HTTPS
  --tls-key FILE      private key (PEM) for HTTPS
  --tls-port N        HTTPS port (default 0: a free port)
  --data FOLDER       data folder: the database files and the server files ("files");
                      a folder without a database gets a copy of the demo. SAVE DATABASE
                      writes here. Without it the server works on a temporary copy and
                      SAVE DATABASE writes nothing.
  --demo FOLDER       the demo database (default: the source tree's server/demo)
  --max-body BYTES    largest request body, as received and as inflated (default 33554432)
  --max-head BYTES    largest request line and headers together (default 65536)
  --byte-timeout MS   longest pause between two bytes of a request (default 30000)
  --head-timeout MS   longest time to the end of a request's headers (default 30000)
  --idle-timeout MS   longest wait for the next request on a kept-alive connection
                      (default 5000)
  --test-controls     offer the test controls under /control/
  --strict            refuse every request that the clients never send
                      (headers, session line, keys, brackets, line ends)
  --exit-with-parent  end when the starting process ends
  --hash-password     read a password from standard input, print its hash and end
  --help              show this text
)";

// The defaults hold for options that are not given. An empty Data means a temporary folder that
// goes when the process ends.
struct TMainOptions
{
    THttpOptions Http;
    QString Data;
    QString Demo = QStringLiteral(MORVEX_DEMO_DIR);
    bool ExitWithParent = false;
    bool Strict = false;
    bool HashPassword = false;
    bool Help = false;
};

// Both bounds are allowed. Text that is not wholly a decimal number, or is too large for 64 bits,
// is refused. oValue is written even then, so it counts only if the result is true.
bool ParseNumber(const char *iText, qint64 iMin, qint64 iMax, qint64 &oValue)
{
    bool ok = false;
    oValue = QString::fromLocal8Bit(iText).toLongLong(&ok);
    return ok && oValue >= iMin && oValue <= iMax;
}

bool ParseArguments(int iArgc, char **iArgv, TMainOptions &oOptions, QString &oError)
{
    bool bindGiven = false;
    for (int i = 1; i < iArgc; ++i) {
        const std::string option = iArgv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It returns null at the end of the line. Whatever follows is taken, even text that begins
        // with dashes.
        const auto value = [&]() -> const char * {
            if (i + 1 >= iArgc)
                return nullptr;
            return iArgv[++i];
        };
        qint64 number = 0;
        // Only noted here; parsing goes on, so an unknown option after --help is still an error.
        if (option == "--help") {
            oOptions.Help = true;
        } else if (option == "--test-controls") {
            oOptions.Http.TestControls = true;
        } else if (option == "--strict") {
            oOptions.Strict = true;
        } else if (option == "--exit-with-parent") {
            oOptions.ExitWithParent = true;
        } else if (option == "--hash-password") {
            oOptions.HashPassword = true;
        } else if (option == "--port" || option == "--tls-port") {
            const char *text = value();
            if (!text || !ParseNumber(text, 0, 65535, number)) {
                oError = QStringLiteral("%1 needs a port from 0 to 65535.")
                             .arg(QString::fromStdString(option));
                return false;
            }
            (option == "--port" ? oOptions.Http.Port : oOptions.Http.TlsPort) = int(number);
        } else if (option == "--max-body") {
            const char *text = value();
            // The limit is 2 to the power 31, one more than a 32-bit int can hold, so the shift is
            // done in 64 bits.
            if (!text || !ParseNumber(text, 1024, qint64(1) << 31, number)) {
                oError = QStringLiteral("--max-body needs a byte count from 1024 to 2147483648.");
                return false;
            }
            oOptions.Http.Limits.MaxBody = number;
        } else if (option == "--max-head") {
            const char *text = value();
            if (!text || !ParseNumber(text, 1024, qint64(1) << 24, number)) {
                oError = QStringLiteral("--max-head needs a byte count from 1024 to 16777216.");
                return false;
            }
            oOptions.Http.Limits.MaxHead = number;
        } else if (option == "--byte-timeout" || option == "--head-timeout"
                   || option == "--idle-timeout") {
            const char *text = value();
            if (!text || !ParseNumber(text, 1, 3600000, number)) {
                oError = QStringLiteral("%1 needs milliseconds from 1 to 3600000.")
                             .arg(QString::fromStdString(option));
                return false;
            }
            TRequestLimits &limits = oOptions.Http.Limits;
            (option == "--byte-timeout"       ? limits.ByteTimeoutMs
                 : option == "--head-timeout" ? limits.HeadTimeoutMs
                                              : limits.IdleTimeoutMs)
                = int(number);
        } else if (option == "--bind" || option == "--tls-cert" || option == "--tls-key"
                   || option == "--data" || option == "--demo") {
            const char *text = value();
            if (!text) {
                oError = QStringLiteral("%1 needs a value.").arg(QString::fromStdString(option));
                return false;
            }
            const QString argument = QString::fromLocal8Bit(text);
            if (option == "--bind") {
                // The first --bind replaces the default addresses and later ones add to it: two of
                // them give exactly two addresses.
                if (!bindGiven)
                    oOptions.Http.Bind.clear();
                bindGiven = true;
                oOptions.Http.Bind.append(argument);
            } else if (option == "--tls-cert") {
                oOptions.Http.TlsCertificate = argument;
            } else if (option == "--tls-key") {
                oOptions.Http.TlsKey = argument;
            } else if (option == "--data") {
                oOptions.Data = argument;
            } else {
                oOptions.Demo = argument;
            }
        } else {
            oError = QStringLiteral("Unknown option \"%1\".").arg(QString::fromLocal8Bit(iArgv[i]));
            return false;
        }
    }
    // Tested after the loop because the two options may come in either order.
    if (oOptions.Http.TlsCertificate.isEmpty() != oOptions.Http.TlsKey.isEmpty()) {
        oError = QStringLiteral("--tls-cert and --tls-key go together.");
        return false;
    }
    return true;
}

int HashPassword()
{
    std::string password;
    std::getline(std::cin, password);
    // This size includes the closing null byte, so the buffer can be printed as it is.
    char hash[crypto_pwhash_STRBYTES];
    // The string holds salt and cost settings along with the hash, so checking a password needs
    // nothing else, and the same password gives a different string each time. The memory limit is
    // in bytes, here 16 MiB.
    if (sodium_init() < 0
        || crypto_pwhash_str(hash,
                             password.c_str(),
                             password.size(),
                             crypto_pwhash_OPSLIMIT_INTERACTIVE,
                             16 * 1024 * 1024)
            != 0) {
        std::cerr << "morvex-server: cannot hash the password\n";
        return 1;
    }
    std::cout << hash << std::endl;
    return 0;
}

// A data folder without a database gets a copy of the demo.
bool PrepareDataFolder(const QString &iData, const QString &iDemo, QString &oError)
{
    // This one file decides. If it exists, nothing is copied and the folder's data stays as it is.
    if (QFileInfo::exists(QDir(iData).filePath(QStringLiteral("database.json"))))
        return true;
    return CopyFolder(iDemo, iData, oError);
}

} // namespace

int main(int argc, char **argv)
{
    // A large reply's buffers (the record list, the reply bytes) are made and freed on one of
    // many serving threads. With the C library's default, freeing the first of them raises the
    // size from which blocks are mapped apart to 32 MB, and every later reply's buffers stay in
    // the free lists of its thread's heap: the process grows with each reply on another thread.
    // A fixed size keeps large blocks mapped apart, given back when freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    TMainOptions options;
    QString error;
    // For wrong arguments the usage goes to standard error, while --help prints it to standard
    // output as the result asked for.
    if (!ParseArguments(argc, argv, options, error)) {
        std::cerr << "morvex-server: " << error.toStdString() << "\n\n" << Usage;
        return 2;
    }
    if (options.Help) {
        std::cout << Usage;
        return 0;
    }
    if (options.HashPassword)
        return HashPassword();

    // The parent may end before prctl takes effect, and then its signal would never come. In that
    // case the process has a new parent, so a changed getppid shows it and the start is given up.
    const pid_t parent = getppid();
    if (options.ExitWithParent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent))
        return 1;

    // Signals go to sigwait below, not to the serving threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask, so it is set before the server and HTTP parts can start any.
    // sigwait also needs the signals blocked, or their default action would end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the client has closed then fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before the server and the HTTP part, so it is destroyed after them and the folder
    // is removed only when they no longer use it.
    std::optional<QTemporaryDir> temporary;
    TServerOptions serverOptions;
    serverOptions.DemoFolder = QFileInfo(options.Demo).absoluteFilePath();
    serverOptions.Strict = options.Strict;
    if (options.Data.isEmpty()) {
        temporary.emplace();
        serverOptions.DataFolder = temporary->path();
        serverOptions.DataConfigured = false;
    } else {
        serverOptions.DataFolder = QFileInfo(options.Data).absoluteFilePath();
    }
    TMorvexServer server;
    // Each step needs the one before: the folder must exist to receive the demo, and the database
    // must be in it before the server opens.
    if (!QDir().mkpath(serverOptions.DataFolder)
        || !PrepareDataFolder(serverOptions.DataFolder, serverOptions.DemoFolder, error)
        || !server.Open(serverOptions, error)) {
        std::cerr << "morvex-server: " << error.toStdString() << "\n";
        return 1;
    }
    TServerHttp http(server);
    if (!http.Start(options.Http, error)) {
        std::cerr << "morvex-server: " << error.toStdString() << "\n";
        return 1;
    }
    for (const QString &url : http.Urls())
        std::cout << "morvex-server: listening on " << url.toStdString() << "\n";
    // std::endl flushes, so a process that reads this output through a pipe sees the addresses and
    // "ready" before the wait below begins.
    std::cout << "morvex-server: ready" << std::endl;

    int received = 0;
    // Blocks the main thread until one of the two signals arrives. Which one it was makes no
    // difference.
    sigwait(&stopSignals, &received);
    http.Stop();
    return 0;
}
