#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the regsvr32 program with iArguments: its exit code, or -1 when it did not end normally
// within a minute.
inline int RunRegsvr32(const QString &iProgram, const QStringList &iArguments)
{
    QProcess process;
    process.start(iProgram, iArguments);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
