#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the Windows shell did for the programs: open a web address or a document with the
// user's default program, and start a program. Every call goes through one handler; tests
// install a TShellRecorder, so that nothing opens and each call can be checked.

enum class TShellShow { Normal, Hidden, Minimized, Maximized };

enum class TShellKind { OpenUrl, OpenFile, StartProgram };

struct TShellCall
{
    TShellKind Kind = TShellKind::OpenUrl;
    QString Target; // the address, the document or the program
    QStringList Arguments; // programs only
    QString Directory; // working folder of a program; empty: the caller's
    TShellShow Show = TShellShow::Normal;
    bool Wait = false; // programs only: return when the program has ended
};

struct TShellResult
{
    bool Started = false;
    int ExitCode = -1; // of a program that was waited for and ended normally
    QString Error;
};

// Opens an absolute URL (with a scheme) in the default program for its scheme.
bool ShellOpenUrl(const QString &iUrl, TShellShow iShow = TShellShow::Normal);
// Opens a local file with the default program for its type.
bool ShellOpenFile(const QString &iFile, TShellShow iShow = TShellShow::Normal);
// Starts a program. With iWait the call returns when the program has ended, handling the
// application's pending events meanwhile so that its windows stay responsive.
TShellResult ShellStartProgram(const QString &iProgram,
                               const QStringList &iArguments,
                               const QString &iDirectory,
                               bool iWait,
                               TShellShow iShow = TShellShow::Normal);

// Carries out a call for real, whatever handler is installed.
TShellResult ShellExecuteCall(const TShellCall &iCall);

using TShellHandler = std::function<TShellResult(const TShellCall &iCall)>;
// Installs the handler every call goes to (an empty one restores the real shell); gives the
// previous one.
TShellHandler SetShellHandler(TShellHandler iHandler);

// Records every shell call for its lifetime instead of carrying it out, and answers each
// with Answer. Restores the previous handler when it goes.
class TShellRecorder
{
public:
    TShellRecorder();
    ~TShellRecorder();
    TShellRecorder(const TShellRecorder &) = delete;
    TShellRecorder &operator=(const TShellRecorder &) = delete;

    const QList<TShellCall> &Calls() const { return FCalls; }
    void Clear() { FCalls.clear(); }

    TShellResult Answer { true, 0, QString() };

private:
    QList<TShellCall> FCalls;
    TShellHandler FPrevious;
};
