/*
 * Sends requests to open addresses and files, start programs and activate windows through one
 * replaceable handler. The public functions pack their arguments into a TShellCall, and Dispatch
 * gives it to the installed handler or, without one, to ShellExecuteCall, which does the real
 * work. TShellRecorder installs a handler for its own lifetime that notes the calls and returns
 * prepared answers. The handler is shared by the whole process without a lock, so replacing it
 * must not overlap with a call on another thread.
 */
#include "platform/shell/Shell.h"

#include "platform/shell/ShellWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Created empty on first use, which means that no handler is installed. The reference lets
// SetShellHandler replace it in place.
TShellHandler &Handler()
{
    static TShellHandler handler;
    return handler;
}

TShellResult Dispatch(const TShellCall &iCall)
{
    // A copy: the handler may replace itself while it runs.
    const TShellHandler handler = Handler();
    // ShellExecuteCall does not come back through here, so a handler can pass a call on to it
    // without recursion.
    return handler ? handler(iCall) : ShellExecuteCall(iCall);
}

TShellResult Failed(const QString &iError)
{
    return TShellResult { false, -1, iError };
}

TShellResult OpenUrl(const QString &iUrl)
{
    const QUrl url(iUrl, QUrl::StrictMode);
    // An address without a scheme, such as "docs/index.html", is relative and is refused before
    // the desktop is asked.
    if (!url.isValid() || url.isRelative())
        return Failed(QStringLiteral("Invalid address \"%1\".").arg(iUrl));
    if (!QDesktopServices::openUrl(url))
        return Failed(QStringLiteral("Unable to open \"%1\".").arg(iUrl));
    return TShellResult { true, 0, QString() };
}

TShellResult OpenFile(const QString &iFile)
{
    const QFileInfo info(iFile);
    if (iFile.isEmpty() || !info.exists())
        return Failed(QStringLiteral("File \"%1\" not found.").arg(iFile));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return Failed(QStringLiteral("Unable to open \"%1\".").arg(iFile));
    return TShellResult { true, 0, QString() };
}

// Without Wait the program is detached and the exit code stays -1, as it is not known. With Wait
// the call returns only after the program has ended.
TShellResult StartProgram(const TShellCall &iCall)
{
    if (iCall.Target.isEmpty())
        return Failed(QStringLiteral("No program given."));
    if (!iCall.Wait) {
        if (!QProcess::startDetached(iCall.Target, iCall.Arguments, iCall.Directory))
            return Failed(QStringLiteral("Unable to start \"%1\".").arg(iCall.Target));
        return TShellResult { true, -1, QString() };
    }
    QProcess process;
    process.setProgram(iCall.Target);
    process.setArguments(iCall.Arguments);
    if (!iCall.Directory.isEmpty())
        process.setWorkingDirectory(iCall.Directory);
    // The program writes straight to this process's output and error streams, so nothing has to be
    // read from it here.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return Failed(process.errorString());
    // Alternates short waits with event processing, so the application stays responsive. Event
    // handlers can therefore run, and call into this code again, before this function returns.
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    const bool normal = process.exitStatus() == QProcess::NormalExit;
    // A crash still counts as started; only the exit code -1 tells it apart.
    return TShellResult { true, normal ? process.exitCode() : -1, QString() };
}

} // namespace

TShellResult ShellExecuteCall(const TShellCall &iCall)
{
    switch (iCall.Kind) {
    case TShellKind::OpenUrl:
        return OpenUrl(iCall.Target);
    case TShellKind::OpenFile:
        return OpenFile(iCall.Target);
    case TShellKind::StartProgram:
        return StartProgram(iCall);
    case TShellKind::ActivateWindow:
        // Started here means that the window was activated; there is no process and no exit code.
        return TShellResult { ActivateTopLevelWindow(iCall.Target), 0, QString() };
    }
    // Reached only by a value outside the listed kinds.
    return Failed(QString());
}

// Reduces the result to Started, so the error text does not reach the caller.
bool ShellOpenUrl(const QString &iUrl, TShellShow iShow)
{
    TShellCall call;
    call.Kind = TShellKind::OpenUrl;
    call.Target = iUrl;
    call.Show = iShow;
    return Dispatch(call).Started;
}

bool ShellOpenFile(const QString &iFile, TShellShow iShow)
{
    TShellCall call;
    call.Kind = TShellKind::OpenFile;
    call.Target = iFile;
    call.Show = iShow;
    return Dispatch(call).Started;
}

TShellResult ShellStartProgram(const QString &iProgram,
                               const QStringList &iArguments,
                               const QString &iDirectory,
                               bool iWait,
                               TShellShow iShow)
{
    TShellCall call;
    call.Kind = TShellKind::StartProgram;
    call.Target = iProgram;
    call.Arguments = iArguments;
    call.Directory = iDirectory;
    call.Wait = iWait;
    call.Show = iShow;
    return Dispatch(call);
}

bool ShellActivateWindow(const QString &iTitle)
{
    TShellCall call;
    call.Kind = TShellKind::ActivateWindow;
    call.Target = iTitle;
    return Dispatch(call).Started;
}

// Returns the handler it replaces so that the caller can put it back. An empty iHandler brings
// back the real actions.
TShellHandler SetShellHandler(TShellHandler iHandler)
{
    TShellHandler previous = std::move(Handler());
    Handler() = std::move(iHandler);
    return previous;
}

TShellRecorder::TShellRecorder()
{
    // The handler holds this, so the recorder must stay at its address while installed.
    // WindowFound and Answer are read at each call, so changing them affects the calls that
    // follow.
    FPrevious = SetShellHandler([this](const TShellCall &iCall) {
        FCalls.append(iCall);
        if (iCall.Kind == TShellKind::ActivateWindow)
            return TShellResult { WindowFound, 0, QString() };
        return Answer;
    });
}

// Puts back the handler found at construction, so nested recorders must be destroyed in reverse
// order.
TShellRecorder::~TShellRecorder()
{
    SetShellHandler(std::move(FPrevious));
}
