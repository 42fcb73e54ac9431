// The console program. BATCH is decided before any window exists: a batch run needs no
// display and ends with the run's exit code.

#include "console/UtilBatch.h"
#include "console/UtilCommandLine.h"
#include "console/UtilProgramStart.h"
#include "console/UtilVariable.h"
#include "console/WinStart.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

QStringList Arguments(int iArgc, char **iArgv)
{
    QStringList arguments;
    for (int i = 1; i < iArgc; ++i)
        arguments.append(QString::fromLocal8Bit(iArgv[i]));
    return arguments;
}

int RunBatchProcess(int iArgc, char **iArgv)
{
    QCoreApplication app(iArgc, iArgv);
    InitVariables();
    const TBatchExitCode code = RunBatch();
    FinalizeVariables();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    StartConsoleCore();

    if (ParseCommandLine(Arguments(argc, argv), QString()).BatchMode)
        return RunBatchProcess(argc, argv);

    QApplication app(argc, argv);
    auto *form = new TWinStartForm(); // frees itself when closed
    form->show();
    return app.exec();
}
