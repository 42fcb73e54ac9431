#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the Windows shell did for the programs: open a web address or a document with the
// user's default program, start a program, and bring another program's window to the front. Every
// call goes through one handler; tests install a TShellRecorder, so that nothing opens and each
// call can be checked.

enum class TShellShow { Normal, Hidden, Minimized, Maximized };

enum class TShellKind { OpenUrl, OpenFile, StartProgram, ActivateWindow };

struct TShellCall
{
    TShellKind Kind = TShellKind::OpenUrl;
    QString Target; // the address, the document, the program or the window title
    QStringList Arguments; // programs only
    QString Directory; // working folder of a program; empty: the caller's
    TShellShow Show = TShellShow::Normal;
    bool Wait = false; // programs only: return when the program has ended
};

struct TShellResult
{
    bool Started = false; // a window to activate: found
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

// Looks for a top-level window titled exactly iTitle; when there is one, restores it when it
// is minimised, raises and activates it and gives true. On X11 the window manager's client
// list is asked; elsewhere (offscreen, Wayland) nothing is found.
bool ShellActivateWindow(const QString &iTitle);

// Carries out a call for real, whatever handler is installed.
TShellResult ShellExecuteCall(const TShellCall &iCall);

using TShellHandler = std::function<TShellResult(const TShellCall &iCall)>;
// Installs the handler every call goes to (an empty one restores the real shell); gives the
// previous one.
TShellHandler SetShellHandler(TShellHandler iHandler);

// Records every shell call for its lifetime instead of carrying it out, and answers each
// with Answer; a window to activate is found when WindowFound says so. Restores the previous
// handler when it goes.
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
    bool WindowFound = false;

private:
    QList<TShellCall> FCalls;
    TShellHandler FPrevious;
};
