/*
 * Ties the command bars' update event to the module's enabled state. Connect finds the event's
 * connection point and advises a sink there; from then on the host's calls arrive in Invoke, which
 * reads a command's state and passes it to the module. Disconnect looks the same point up again
 * and ends the link with the cookie that Connect stored. The sink lives by reference counting, and
 * exceptions are stopped in both Invoke and Disconnect.
 */
#include "excel/CommandBarEvent.h"

#include "excel/MorvexAddin_IMPL.h"
#include "platform/com/ComConnection.h"

#include <stdexcept>

namespace {

// Empty when the command bars have no connection point container or no point for this event. The
// HRESULT is not needed, since callers test the pointer.
TComPtr<IConnectionPoint> EventPoint(ICommandBars *iCommandBars)
{
    TComPtr<IConnectionPoint> point;
    if (const TComPtr<IConnectionPointContainer> container
        = ComQuery<IConnectionPointContainer>(iCommandBars))
        container->FindConnectionPoint(IID_ICommandBarEvents, point.Receive());
    return point;
}

} // namespace

TCommandBarEvent::TCommandBarEvent(TAddinModule *iAddinModule, ICommandBars *iCommandBars)
    : FAddinModule(iAddinModule)
    , FCommandBars(TComPtr<ICommandBars>::Share(iCommandBars))
{
}

TCommandBarEvent::~TCommandBarEvent()
{
    FCommandBars = {};
    FAddinModule = nullptr;
}

TCommandBarEvent *TCommandBarEvent::Connect(TAddinModule *iAddinModule, ICommandBars *iCommandBars)
{
    if (!iCommandBars)
        throw std::runtime_error("The application has no command bars");
    const TComPtr<IConnectionPoint> point = EventPoint(iCommandBars);
    if (!point)
        throw std::runtime_error("The command bars offer no update event");
    // Our own reference goes when this ends; the connection point keeps its own.
    const TComPtr<TCommandBarEvent> sink
        = TComPtr<TCommandBarEvent>::Adopt(new TCommandBarEvent(iAddinModule, iCommandBars));
    std::uint32_t cookie = 0;
    // The cast settles which base's pointer the host receives. If the advise fails, the throw
    // below drops the last reference.
    const HRESULT result = point->Advise(static_cast<IDispatch *>(sink.Get()), &cookie);
    if (Failed(result))
        throw std::runtime_error(QStringLiteral("The command bars refused the update event (%1)")
                                     .arg(HResultText(result))
                                     .toStdString());
    sink->FCookie = cookie;
    return sink.Get();
}

void TCommandBarEvent::Disconnect()
{
    // The release inside Unadvise may free this sink: nothing of it is read afterwards.
    const std::uint32_t cookie = FCookie;
    try {
        // The local pointer holds the connection point through Unadvise, even if the sink and its
        // hold on the command bars go during the call.
        if (const TComPtr<IConnectionPoint> point = EventPoint(FCommandBars.Get()))
            point->Unadvise(cookie);
    } catch (...) {
    }
}

HRESULT TCommandBarEvent::QueryInterface(const TGuid &iIid, void **oObject)
{
    if (!oObject)
        return E_POINTER;
    *oObject = nullptr;
    // The event interface adds no methods to IDispatch, so one pointer answers all three ids.
    if (iIid != IID_IUnknown && iIid != IID_IDispatch && iIid != IID_ICommandBarEvents)
        return E_NOINTERFACE;
    *oObject = static_cast<IDispatch *>(this);
    AddRef();
    return S_OK;
}

HRESULT TCommandBarEvent::GetTypeInfoCount(std::uint32_t *oCount)
{
    // Zero tells the caller that there is no type information, in line with the failure from
    // GetTypeInfo.
    if (oCount)
        *oCount = 0;
    return S_OK;
}

HRESULT TCommandBarEvent::GetTypeInfo(std::uint32_t, std::uint32_t, ITypeInfo **oInfo)
{
    if (oInfo)
        *oInfo = nullptr;
    return E_FAIL;
}

HRESULT TCommandBarEvent::GetIDsOfNames(
    const TGuid &, const QString *iNames, std::uint32_t iCount, std::uint32_t, TDispId *oDispIds)
{
    if (!iNames || !oDispIds)
        return E_POINTER;
    // Only a lone member name is accepted, so a request that also names arguments fails.
    if (iCount != 1)
        return E_INVALIDARG;
    if (iNames[0] != QLatin1String("OnUpdate"))
        return DISP_E_UNKNOWNNAME;
    oDispIds[0] = CommandBarsOnUpdate;
    return S_OK;
}

HRESULT TCommandBarEvent::Invoke(TDispId iDispId,
                                 const TGuid &,
                                 std::uint32_t,
                                 std::uint16_t,
                                 TDispParams *,
                                 QVariant *,
                                 TExcepInfo *,
                                 std::uint32_t *)
{
    if (iDispId != CommandBarsOnUpdate)
        return DISP_E_MEMBERNOTFOUND;
    if (!FAddinModule || !FCommandBars)
        return S_OK;
    bool enabled = false;
    // Separate from the next try because the outcomes differ: an unreadable state counts as
    // handled, a failing SetEnabled is reported as E_FAIL.
    try {
        enabled = FCommandBars->GetEnabledMso(QStringLiteral("FileNewDefault"));
    } catch (...) {
        // The state cannot be told: the add-in keeps the one it has.
        return S_OK;
    }
    try {
        FAddinModule->SetEnabled(enabled);
    } catch (...) {
        // Nothing may leave the host's event through the sink.
        return E_FAIL;
    }
    return S_OK;
}
