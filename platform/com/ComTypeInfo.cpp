/*
 * Answers IDispatch calls from tables that describe a library's interfaces, methods and arguments.
 * A client turns a method name into a dispatch id with GetIDsOfNames and passes that id to Invoke,
 * which looks the method up again, checks and reorders the arguments, and hands a full list to the
 * derived class's InvokeMethod. GetTypeInfo exposes the same tables through a small counted
 * object. The tables are referenced, not copied, so they must outlive the objects made here.
 */
#include "platform/com/ComTypeInfo.h"

#include "platform/com/ComVariant.h"

namespace {

// Hands out pointers into the library's tables. Its reference count governs this wrapper alone:
// the pointers do not keep the tables alive, nor does the wrapper hold the dispatch object it came
// from.
class TComTypeInfo final : public TComObject, public ITypeInfo
{
public:
    TComTypeInfo(const TComTypeLibInfo &iLibrary, const TComInterfaceInfo &iInterface)
        : FLibrary(iLibrary)
        , FInterface(iInterface)
    {
    }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        if (iIid != IID_IUnknown && iIid != IID_ITypeInfo)
            return E_NOINTERFACE;
        *oObject = static_cast<ITypeInfo *>(this);
        // The caller gets a reference of its own and must release it.
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }
    const TComInterfaceInfo *InterfaceInfo() override { return &FInterface; }
    const TComTypeLibInfo *ContainingTypeLib() override { return &FLibrary; }

private:
    const TComTypeLibInfo &FLibrary;
    const TComInterfaceInfo &FInterface;
};

} // namespace

const TComMethodInfo *TComInterfaceInfo::FindMethod(TDispId iDispId) const
{
    for (const TComMethodInfo &method : Methods)
        if (method.DispId == iDispId)
            return &method;
    return nullptr;
}

const TComMethodInfo *TComInterfaceInfo::FindMethod(const QString &iName) const
{
    // Names match without regard to case, so two methods that differ only in case would both
    // resolve to the first one listed.
    for (const TComMethodInfo &method : Methods)
        if (method.Name.compare(iName, Qt::CaseInsensitive) == 0)
            return &method;
    return nullptr;
}

const TComInterfaceInfo *TComTypeLibInfo::FindInterface(const TGuid &iIid) const
{
    for (const TComInterfaceInfo &info : Interfaces)
        if (info.Iid == iIid)
            return &info;
    return nullptr;
}

const TComClassInfo *TComTypeLibInfo::FindClass(const TGuid &iClsid) const
{
    for (const TComClassInfo &info : Classes)
        if (info.Clsid == iClsid)
            return &info;
    return nullptr;
}

QString TComTypeLibInfo::VersionText() const
{
    return QStringLiteral("%1.%2").arg(MajorVersion).arg(MinorVersion);
}

// FInterface points into the library's interface list, so that list must not change while the
// object lives. The interface id must be in the library, since the methods below dereference the
// pointer unchecked.
TComDispatchObject::TComDispatchObject(const TComTypeLibInfo &iLibrary, const TGuid &iInterface)
    : FLibrary(iLibrary)
    , FInterface(iLibrary.FindInterface(iInterface))
{
    Q_ASSERT(FInterface);
}

HRESULT TComDispatchObject::QueryInterface(const TGuid &iIid, void **oObject)
{
    if (!oObject)
        return E_POINTER;
    *oObject = nullptr;
    // A dual interface starts with IDispatch's slots, so its id gives the same pointer.
    if (iIid != IID_IUnknown && iIid != IID_IDispatch && iIid != FInterface->Iid)
        return E_NOINTERFACE;
    *oObject = static_cast<IDispatch *>(this);
    AddRef();
    return S_OK;
}

HRESULT TComDispatchObject::GetTypeInfoCount(std::uint32_t *oCount)
{
    if (!oCount)
        return E_POINTER;
    *oCount = 1;
    return S_OK;
}

HRESULT TComDispatchObject::GetTypeInfo(std::uint32_t iIndex, std::uint32_t, ITypeInfo **oInfo)
{
    if (!oInfo)
        return E_POINTER;
    *oInfo = nullptr;
    // One type description exists, matching the count of 1 given above, so index 0 is the sole
    // valid one.
    if (iIndex != 0)
        return TYPE_E_ELEMENTNOTFOUND;
    *oInfo = new TComTypeInfo(FLibrary, *FInterface);
    // A new object starts with one reference, which becomes the caller's; an AddRef here would
    // leak it.
    return S_OK;
}

HRESULT TComDispatchObject::GetIDsOfNames(const TGuid &iIid,
                                          const QString *iNames,
                                          std::uint32_t iCount,
                                          std::uint32_t,
                                          TDispId *oDispIds)
{
    if (!iNames || !oDispIds)
        return E_POINTER;
    // COM reserves this parameter, and callers must pass IID_NULL.
    if (iIid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    // In COM, further names would be argument names. Named arguments are not supported, so exactly
    // one name, the member's, is accepted.
    if (iCount != 1)
        return E_INVALIDARG;
    const TComMethodInfo *method = FInterface->FindMethod(iNames[0]);
    // The id is written on failure too, so the caller finds DISPID_UNKNOWN instead of an old
    // value.
    oDispIds[0] = method ? method->DispId : DISPID_UNKNOWN;
    return method ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT TComDispatchObject::Invoke(TDispId iDispId,
                                   const TGuid &iIid,
                                   std::uint32_t,
                                   std::uint16_t,
                                   TDispParams *iParams,
                                   QVariant *oResult,
                                   TExcepInfo *oExcepInfo,
                                   std::uint32_t *oArgError)
{
    if (iIid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    const TComMethodInfo *method = FInterface->FindMethod(iDispId);
    if (!method)
        return DISP_E_MEMBERNOTFOUND;
    // A null argument array is fine as long as the count is zero.
    if (!iParams || (iParams->ArgCount > 0 && !iParams->Args))
        return E_POINTER;
    if (iParams->NamedArgCount > 0)
        return DISP_E_NONAMEDARGS;
    const qsizetype given = iParams->ArgCount;
    // Too many arguments are an error at once; too few are settled one by one below, where
    // defaults may fill the gaps.
    if (given > method->Args.size())
        return DISP_E_BADPARAMCOUNT;

    QVariantList args;
    args.reserve(method->Args.size());
    for (qsizetype i = 0; i < method->Args.size(); ++i) {
        const TComArgInfo &info = method->Args.at(i);
        // The caller's array runs backwards. With three declared arguments and two given, i = 0
        // reads Args[1], i = 1 reads Args[0], and i = 2 is past the given ones and becomes
        // missing.
        QVariant value = i < given ? iParams->Args[given - 1 - i] : VarMissing();
        // An argument the caller explicitly passed as missing is treated like one left off the
        // end, so a middle argument can be skipped too.
        if (VarIsMissing(value)) {
            if (!info.HasDefault) {
                // For a passed argument the index refers to the caller's reversed array: with two
                // given, a missing first argument is reported as 1. For one left off the end it is
                // the declared position.
                if (oArgError)
                    *oArgError = static_cast<std::uint32_t>(i < given ? given - 1 - i : i);
                return DISP_E_PARAMNOTFOUND;
            }
            // Defaults are stored as text, so InvokeMethod receives a string here whatever type a
            // caller would have passed.
            value = info.Default;
        }
        args.append(value);
    }

    QVariant result;
    HRESULT outcome = E_FAIL;
    try {
        outcome = InvokeMethod(*method, args, result);
    } catch (...) {
        // Nothing may unwind into the caller.
        outcome = E_FAIL;
    }
    // The argument checks above have already returned, so this is filled only when InvokeMethod
    // fails or throws. The description is the method's name.
    if (Failed(outcome) && oExcepInfo) {
        oExcepInfo->Source = FInterface->Name;
        oExcepInfo->Description = method->Name;
        oExcepInfo->Result = outcome;
    }
    // On failure the caller's result variable is left untouched. S_FALSE counts as success and
    // does deliver a result.
    if (Succeeded(outcome) && oResult)
        *oResult = result;
    return outcome;
}
