#pragma once

// The host's add-ins: loaded at start from the add-in list of the registry (the current user's
// before all users'), each through its class registration, its library and its class factory;
// started with the application object and a site; their worksheet functions joined to the
// formula engine; ended, released and unloaded at exit. A broken add-in is reported and left
// out, never the end of the host.

#include "platform/excel/ExcelAddin.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class THostApplication;
class THostWindowSet;

class THostAddins
{
public:
    explicit THostAddins(THostApplication &iApplication);
    // Ends the add-ins that are still loaded.
    ~THostAddins();
    THostAddins(const THostAddins &) = delete;
    THostAddins &operator=(const THostAddins &) = delete;

    // Receives each report besides standard error (the window's status bar).
    void SetReportHandler(std::function<void(const QString &iMessage)> iHandler)
    {
        FReportHandler = std::move(iHandler);
    }

    // The windows that show the add-ins' ribbon tabs and task panes; null while there are
    // none. Set by THostWindowSet::SetAddins.
    void SetWindows(THostWindowSet *iWindows);

    // Every add-in of the registry's list whose LoadBehavior is 3, the current user's first;
    // a ProgID listed for the current user is decided there alone.
    void LoadFromRegistry();
    // One add-in by its ProgID; false, after one report naming it and the failing step, when
    // it could not be loaded or started.
    bool Load(const QString &iProgId);
    // An add-in object made in this process, without a library: started and joined as Load
    // does with the object its library makes. False, after one report, when it fails to start.
    bool Attach(const QString &iProgId, IUnknown *iObject);

    // The ProgIDs of the loaded add-ins, in loading order.
    QStringList Loaded() const;
    // The add-in object of a loaded ProgID (any letter case), or null.
    IUnknown *Object(const QString &iProgId) const;
    // Every report so far.
    const QStringList &Messages() const { return FMessages; }

    int ColorScheme() const;
    // 0 to 255; tells every started add-in when the number changes. False when out of range.
    bool SetColorScheme(int iColorScheme);

    // Delivers the messages waiting for the add-ins now, as the event loop would.
    void RunPostedMessages();
    // Messages dropped because their target or their add-in was gone when they came due.
    int DroppedMessages() const;

    // End, release, DllCanUnloadNow and unload, for every add-in in reverse loading order. A
    // library whose objects are still referenced stays loaded until a later End (or the
    // destructor) finds it free.
    void End();

    struct TAddin;
    struct TState;

private:
    // Makes the add-in's object with iMake, then starts it and joins its functions.
    bool Add(const QString &iProgId, const std::function<void(TAddin &)> &iMake);
    void Report(const QString &iMessage);
    void Unload(TAddin &ioAddin);
    void UnloadFree();

    THostApplication &FApplication;
    std::shared_ptr<TState> FState;
    std::vector<std::shared_ptr<TAddin>> FAddins;
    // Libraries that could not be unloaded yet, with their DllCanUnloadNow.
    std::vector<std::pair<void *, void *>> FKept;
    QStringList FMessages;
    std::function<void(const QString &)> FReportHandler;
};

// The View menu's question for the colour scheme (0 to 255), through the modal seam; the
// answer goes to the add-ins. False when cancelled.
bool ChooseColorScheme(QWidget *iParent, THostAddins &ioAddins);
