#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line sets. The connection values are set only when their option was
// given; a later argument overwrites an earlier one.
struct TCommandLineOptions
{
    bool BatchMode = false;
    QString BatchFile;
    bool BatchIgnoreErrors = false;
    std::optional<QString> Host;
    std::optional<int> Port;
    std::optional<bool> Tls;
    std::optional<int> Timeout; // seconds
    std::optional<QString> User;
    std::optional<QString> Password;
    std::optional<QString> Database;
};

// Reads the program's arguments (without the program name). Unknown keys are ignored; bad
// numbers and Boolean words fall back to their defaults. "<Start>" and "{Start}" in FILE are
// replaced by iStartFolder.
TCommandLineOptions ParseCommandLine(const QStringList &iArguments, const QString &iStartFolder);
