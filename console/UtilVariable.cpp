/*
 * Holds the console's global settings, log and connection and controls their lifetime.
 * InitVariables works in dependency order: the folders first, as the log is opened on one of them,
 * then the connection with its registry values, then the command line, whose options override
 * those values. FinalizeVariables ends the session, frees both objects and sets their pointers to
 * null.
 */
#include "console/UtilVariable.h"

#include "console/UtilCommandLine.h"
#include "console/UtilDialog.h"
#include "console/UtilFile.h"
#include "core/logic/UtilVersion.h"
#include "console/UtilLog.h"
#include "core/logic/UtilConnect.h"

#include <QCoreApplication>
#include <QDir>

QString ExeVersion;
QString RegistryRoot = QStringLiteral("Software\\MorvexConsole");
QString StartFolder;
QString DataFolder;
QString LogFolder;
TLog *ConsoleLog = nullptr;
TConnection *ConsoleConnection = nullptr;
bool BatchMode = false;
QString BatchFile;
bool BatchIgnoreErrors = false;

void InitVariables()
{
    ExeVersion = GetExeVersion();
    DebugMode = false;
    RegistryRoot = QStringLiteral("Software\\MorvexConsole");

    StartFolder = QCoreApplication::applicationDirPath() + u'/';
    const QString common = CommonDataFolder();
    // The stand-in for the machine's common data folder may not exist yet.
    QDir().mkpath(common);
    DataFolder = common + QStringLiteral("/MorvexConsole/");
    LogFolder = DataFolder + QStringLiteral("Log");
    // The log holds what the scripts send, passwords included.
    ForcePrivateDirectory(DataFolder);
    ForcePrivateDirectory(LogFolder);

    // The callback looks the connection up at each call, so the log can exist first; until the
    // connection is made it gives an empty database name.
    ConsoleLog = new TLog(
        LogFolder, [] { return ConsoleConnection ? ConsoleConnection->Database() : QString(); });

    ConsoleConnection = new TConnection();
    ConsoleConnection->LoadRegistry();
    ConsoleConnection->LoadRecentRegistry();

    ReadCommandLine();
}

void ReadCommandLine()
{
    // Index 0 is the program itself and is skipped.
    ReadCommandLine(QCoreApplication::arguments().mid(1));
}

void ReadCommandLine(const QStringList &iArguments)
{
    const TCommandLineOptions options = ParseCommandLine(iArguments, StartFolder);
    BatchMode = options.BatchMode;
    BatchIgnoreErrors = options.BatchIgnoreErrors;
    BatchFile = options.BatchFile;
    if (!ConsoleConnection)
        return;
    // Just the options that were given are applied; the rest keep the registry's values.
    if (options.Host)
        ConsoleConnection->SetHost(*options.Host);
    if (options.Port)
        ConsoleConnection->SetPort(*options.Port);
    if (options.Tls)
        ConsoleConnection->SetTls(*options.Tls);
    if (options.Timeout)
        ConsoleConnection->SetTimeout(*options.Timeout);
    if (options.User)
        ConsoleConnection->SetUser(*options.User);
    if (options.Password)
        ConsoleConnection->SetPassword(*options.Password);
    if (options.Database)
        ConsoleConnection->SetDatabase(*options.Database);
}

void FinalizeVariables()
{
    if (ConsoleConnection)
        Disconnect();
    // The log goes before the connection, since its callback reads the connection's database.
    delete ConsoleLog;
    ConsoleLog = nullptr;
    delete ConsoleConnection;
    ConsoleConnection = nullptr;
}
