/*
 * Keeps the state of a host application in plain fields that a test sets beforehand and inspects
 * afterwards, with no real host running. The application object owns one command bars object and
 * one language settings object and gives them out through its getters. Event sinks take the usual
 * connection point route: find the point, advise to get a cookie, then unadvise with that same
 * cookie. Failure switches are read at the moment of the call, so a test can change them between
 * two calls. Reference counting and interface lookup come from one shared template, which the
 * concrete classes extend with their own interfaces.
 */
#pragma once

// A spreadsheet application of the test's own, for code that reaches the host through the
// object model's interfaces: calculation, events and screen updating as fields (a setter can be
// made to throw), the user-interface language, and command bars whose connection point can
// refuse the advise, fail or throw at the unadvise, and tell or refuse the enabled state.

#include "platform/com/ComConnection.h"
#include "platform/excel/ExcelObjects.h"

#include <functional>
#include <stdexcept>
#include <vector>

// IUnknown and an empty IDispatch for one interface; the count is readable.
template<typename TInterface> class TFakeDispatch : public TComObject, public TInterface
{
public:
    // Mirrors the object's count, starting at the one reference its creator holds, so a test can
    // check that the code gave back every reference it took.
    std::uint32_t Refs = 1;

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = QueryOther(iIid);
        // A derived class answers first through QueryOther. The three identities here share one
        // pointer, the TInterface base, because COM compares objects by their IUnknown address.
        if (!*oObject && (iIid == IID_IUnknown || iIid == IID_IDispatch || iIid == TInterface::Iid))
            *oObject = static_cast<TInterface *>(this);
        if (!*oObject)
            return E_NOINTERFACE;
        // The caller receives a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return Refs = DoAddRef(); }
    std::uint32_t Release() override
    {
        // Computed and kept in a local before DoRelease, since the object may be gone afterwards
        // and Refs could no longer be read.
        const std::uint32_t left = --Refs;
        DoRelease();
        return left;
    }
    HRESULT GetTypeInfoCount(std::uint32_t *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT
    GetIDsOfNames(const TGuid &, const QString *, std::uint32_t, std::uint32_t, TDispId *) override
    {
        return E_NOTIMPL;
    }
    // Calls by dispatch id are refused, so code under test has to use the interface's typed
    // methods.
    HRESULT Invoke(TDispId,
                   const TGuid &,
                   std::uint32_t,
                   std::uint16_t,
                   TDispParams *,
                   QVariant *,
                   TExcepInfo *,
                   std::uint32_t *) override
    {
        return E_NOTIMPL;
    }

protected:
    virtual void *QueryOther(const TGuid &) { return nullptr; }
};

// Acts as command bars, connection point container and connection point in one object, so all
// three share one reference count and one lifetime.
class TFakeCommandBars final : public TFakeDispatch<ICommandBars>,
                               public IConnectionPointContainer,
                               public IConnectionPoint
{
public:
    bool Enabled = true;
    bool ThrowOnGetEnabled = false;
    HRESULT AdviseResult = S_OK; // a failure refuses the advise
    HRESULT UnadviseResult = S_OK;
    bool ThrowOnUnadvise = false;

    struct TAdvised
    {
        std::uint32_t Cookie;
        TComPtr<IDispatch> Sink;
    };
    // Connections still open. An entry left at the end of a test means that its advise was never
    // matched by a successful unadvise.
    std::vector<TAdvised> Sinks;
    // Counts attempts, including those that then throw, fail or name an unknown cookie.
    int Unadvises = 0;
    // Called at each advise and unadvise, before anything else happens.
    std::function<void()> OnAdvise;
    std::function<void()> OnUnadvise;

    // Three bases declare the IUnknown methods. These overrides send calls through any of them to
    // the same count and the same lookup.
    std::uint32_t AddRef() override { return TFakeDispatch::AddRef(); }
    std::uint32_t Release() override { return TFakeDispatch::Release(); }
    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        return TFakeDispatch::QueryInterface(iIid, oObject);
    }

    bool GetEnabledMso(const QString &iIdMso) override
    {
        if (ThrowOnGetEnabled)
            throw std::runtime_error("GetEnabledMso is not supported");
        // Recorded only when the call succeeds; a throwing call leaves no name behind.
        Names << iIdMso;
        return Enabled;
    }
    QStringList Names;

    HRESULT FindConnectionPoint(const TGuid &iIid, IConnectionPoint **oPoint) override
    {
        *oPoint = nullptr;
        // Only the command bars event interface has a connection point here; for another one
        // oPoint stays null.
        if (iIid != CommandBarsEventsIid)
            return CONNECT_E_NOCONNECTION;
        AddRef();
        *oPoint = this;
        return S_OK;
    }
    HRESULT Advise(IUnknown *iSink, std::uint32_t *oCookie) override
    {
        // Runs before AdviseResult is read, so the hook can still decide the outcome of this very
        // call.
        if (OnAdvise)
            OnAdvise();
        if (Failed(AdviseResult))
            return AdviseResult;
        TComPtr<IDispatch> sink;
        // The sink must offer the event interface itself. The pointer it fills in, not the
        // returned code, decides whether the advise goes on.
        iSink->QueryInterface(CommandBarsEventsIid, reinterpret_cast<void **>(sink.Receive()));
        if (!sink)
            return CONNECT_E_CANNOTCONNECT;
        *oCookie = FNextCookie++;
        // Cookies count up from 1 and are not reused after an unadvise: two advises give 1 and 2,
        // and the next gives 3 even if 1 has been removed.
        Sinks.push_back({ *oCookie, sink });
        return S_OK;
    }
    HRESULT Unadvise(std::uint32_t iCookie) override
    {
        ++Unadvises;
        if (OnUnadvise)
            OnUnadvise();
        // Throwing or returning a failure leaves the sink in the list, so Fire still reaches it.
        if (ThrowOnUnadvise)
            throw std::runtime_error("the connection point is gone");
        if (Failed(UnadviseResult))
            return UnadviseResult;
        for (auto it = Sinks.begin(); it != Sinks.end(); ++it) {
            if (it->Cookie == iCookie) {
                // Released after it left the list: its release may call back.
                const TComPtr<IDispatch> sink = std::move(it->Sink);
                Sinks.erase(it);
                return S_OK;
            }
        }
        // Reached for a cookie that was never given out or has already been removed.
        return CONNECT_E_NOCONNECTION;
    }
    // OnUpdate to every sink; the results in advise order.
    std::vector<HRESULT> Fire()
    {
        std::vector<HRESULT> results;
        // Walks a copy, because a sink may advise or unadvise while it is being called, which
        // would invalidate iterators into Sinks. A sink removed during the round is still called
        // in it.
        for (const TAdvised &advised : std::vector(Sinks))
            results.push_back(advised.Sink->Invoke(
                CommandBarsOnUpdate, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr));
        return results;
    }

protected:
    void *QueryOther(const TGuid &iIid) override
    {
        if (iIid == IID_IConnectionPointContainer)
            return static_cast<IConnectionPointContainer *>(this);
        if (iIid == IID_IConnectionPoint)
            return static_cast<IConnectionPoint *>(this);
        return nullptr;
    }

private:
    std::uint32_t FNextCookie = 1;
};

class TFakeLanguageSettings final : public TFakeDispatch<ILanguageSettings>
{
public:
    int Id = 1033;
    // The type of each query in call order; the answer is Id whichever type is asked for.
    QList<int> Asked;
    int LanguageID(int iType) override
    {
        Asked << iType;
        return Id;
    }
};

class TFakeApplication final : public TFakeDispatch<IApplication>
{
public:
    int CalculationValue = -4105; // automatic
    bool EnableEventsValue = true;
    bool ScreenUpdatingValue = true;
    // Every setter call in order: "Calculation -4135", "EnableEvents 0", ...
    QStringList Sets;
    // The next call of this setter ("Calculation", "EnableEvents", "ScreenUpdating") throws.
    QString ThrowOnSet;
    bool ThrowOnLanguage = false;
    bool ThrowOnCalculateFull = false;
    int CalculateFullCalls = 0;
    // The event listeners added and not removed, in order.
    QList<IApplicationEvents *> Listeners;
    // A new fake already counts one reference, so it is adopted here, while the getters below
    // share it and add one for the caller.
    TComPtr<TFakeCommandBars> Bars = TComPtr<TFakeCommandBars>::Adopt(new TFakeCommandBars);
    TComPtr<TFakeLanguageSettings> Language
        = TComPtr<TFakeLanguageSettings>::Adopt(new TFakeLanguageSettings);

    // The object model below the application is empty: these return null pointers, as with no
    // workbook open.
    TComPtr<IWorkbooks> Workbooks() override { return {}; }
    TComPtr<IWorkbook> ActiveWorkbook() override { return {}; }
    TComPtr<IWorksheet> ActiveSheet() override { return {}; }
    TComPtr<IRange> ActiveCell() override { return {}; }
    TComPtr<IRange> Selection() override { return {}; }
    TComPtr<IRange> Union(const QList<IRange *> &) override { return {}; }

    int Calculation() override { return CalculationValue; }
    void SetCalculation(int iCalculation) override
    {
        // Set comes before the assignment, so a setter that throws leaves the old value. With
        // ThrowOnSet "Calculation", setting -4135 throws and the value stays -4105; the same call
        // again succeeds and is logged.
        Set(QStringLiteral("Calculation"), iCalculation);
        CalculationValue = iCalculation;
    }
    bool EnableEvents() override { return EnableEventsValue; }
    void SetEnableEvents(bool iEnable) override
    {
        Set(QStringLiteral("EnableEvents"), iEnable);
        EnableEventsValue = iEnable;
    }
    bool ScreenUpdating() override { return ScreenUpdatingValue; }
    void SetScreenUpdating(bool iUpdating) override
    {
        Set(QStringLiteral("ScreenUpdating"), iUpdating);
        ScreenUpdatingValue = iUpdating;
    }
    void CalculateFull() override
    {
        // Counted before the possible throw, so failed calculations are included.
        ++CalculateFullCalls;
        if (ThrowOnCalculateFull)
            throw std::runtime_error("The calculation failed");
    }
    void Quit() override { }
    TComPtr<ILanguageSettings> LanguageSettings() override
    {
        if (ThrowOnLanguage)
            throw std::runtime_error("The language settings cannot be read");
        return TComPtr<ILanguageSettings>::Share(Language.Get());
    }
    QVariant International(int) override { return QVariant(); }
    TComPtr<ICommandBars> CommandBars() override
    {
        return TComPtr<ICommandBars>::Share(Bars.Get());
    }
    void AddEventListener(IApplicationEvents *iListener) override
    {
        // Adding a listener twice keeps one entry, so one removal is enough. The pointers are not
        // owned: a listener must remove itself before it is destroyed.
        if (!Listeners.contains(iListener))
            Listeners << iListener;
    }
    void RemoveEventListener(IApplicationEvents *iListener) override
    {
        Listeners.removeAll(iListener);
    }
    // Runs the call at once, before returning, so a test needs no event loop. Code that posts must
    // cope with the call finishing inside PostDeferred.
    void PostDeferred(std::function<void()> iCall) override { iCall(); }

private:
    void Set(const QString &iName, int iValue)
    {
        // Cleared before the throw, so only one call fails and a later attempt to restore the
        // setting goes through.
        if (ThrowOnSet == iName) {
            ThrowOnSet.clear();
            throw std::runtime_error("The setter failed");
        }
        Sets << QStringLiteral("%1 %2").arg(iName).arg(iValue);
    }
};
