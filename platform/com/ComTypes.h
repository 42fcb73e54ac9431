#pragma once

#include <QString>
#include <QVariant>

#include <atomic>
#include <compare>
#include <cstdint>
#include <utility>

// The small part of COM that the add-in library, the spreadsheet host and the test libraries
// share: result codes, class and interface ids, and the shapes of IUnknown, IClassFactory and
// IDispatch. Objects live in one process; a call crosses no apartment and no process.

using HRESULT = std::int32_t;

constexpr HRESULT ComCode(std::uint32_t iCode)
{
    return static_cast<HRESULT>(iCode);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = ComCode(0x80004001);
constexpr HRESULT E_NOINTERFACE = ComCode(0x80004002);
constexpr HRESULT E_POINTER = ComCode(0x80004003);
constexpr HRESULT E_FAIL = ComCode(0x80004005);
constexpr HRESULT E_INVALIDARG = ComCode(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = ComCode(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ComCode(0x80040111);
constexpr HRESULT SELFREG_E_CLASS = ComCode(0x80040201);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = ComCode(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = ComCode(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = ComCode(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = ComCode(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = ComCode(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = ComCode(0x80020007);
constexpr HRESULT DISP_E_BADPARAMCOUNT = ComCode(0x8002000E);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = ComCode(0x8002802B);

constexpr bool Succeeded(HRESULT iResult)
{
    return iResult >= 0;
}
constexpr bool Failed(HRESULT iResult)
{
    return iResult < 0;
}
// "0x80004005".
QString HResultText(HRESULT iResult);

// A class, interface or library id.
struct TGuid
{
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    // The braced text, upper case: "{00000000-0000-0000-C000-000000000046}".
    QString ToString() const;
    // Reads the braced text (braces optional, any letter case); false when it is none.
    static bool FromString(const QString &iText, TGuid &oGuid);
    bool IsNull() const { return *this == TGuid(); }

    bool operator==(const TGuid &iOther) const = default;
};

// "{...}" to a TGuid at compile time; the text must be well-formed.
constexpr TGuid ComGuid(const char (&iText)[39])
{
    auto hex = [&](int iFrom, int iDigits) {
        std::uint32_t value = 0;
        for (int i = iFrom; i < iFrom + iDigits; ++i) {
            const char c = iText[i];
            const std::uint32_t digit = c >= '0' && c <= '9' ? c - '0'
                                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                               : c - 'A' + 10;
            value = value * 16 + digit;
        }
        return value;
    };
    TGuid guid;
    guid.Data1 = hex(1, 8);
    guid.Data2 = static_cast<std::uint16_t>(hex(10, 4));
    guid.Data3 = static_cast<std::uint16_t>(hex(15, 4));
    guid.Data4[0] = static_cast<std::uint8_t>(hex(20, 2));
    guid.Data4[1] = static_cast<std::uint8_t>(hex(22, 2));
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<std::uint8_t>(hex(25 + 2 * i, 2));
    return guid;
}

constexpr TGuid IID_NULL {};
constexpr TGuid IID_IUnknown = ComGuid("{00000000-0000-0000-C000-000000000046}");
constexpr TGuid IID_IClassFactory = ComGuid("{00000001-0000-0000-C000-000000000046}");
constexpr TGuid IID_IDispatch = ComGuid("{00020400-0000-0000-C000-000000000046}");
constexpr TGuid IID_ITypeInfo = ComGuid("{00020401-0000-0000-C000-000000000046}");

class IUnknown
{
public:
    virtual HRESULT QueryInterface(const TGuid &iIid, void **oObject) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown
{
public:
    virtual HRESULT CreateInstance(IUnknown *iOuter, const TGuid &iIid, void **oObject) = 0;
    virtual HRESULT LockServer(bool iLock) = 0;

protected:
    ~IClassFactory() = default;
};

using TDispId = std::int32_t;
constexpr TDispId DISPID_UNKNOWN = -1;
constexpr TDispId DISPID_VALUE = 0;

constexpr std::uint16_t DISPATCH_METHOD = 1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;

// The arguments of one IDispatch::Invoke, in COM's order: the last argument first.
struct TDispParams
{
    QVariant *Args = nullptr;
    TDispId *NamedArgs = nullptr;
    std::uint32_t ArgCount = 0;
    std::uint32_t NamedArgCount = 0;
};

struct TExcepInfo
{
    std::uint16_t Code = 0;
    QString Source;
    QString Description;
    HRESULT Result = S_OK;
};

class ITypeInfo;

class IDispatch : public IUnknown
{
public:
    virtual HRESULT GetTypeInfoCount(std::uint32_t *oCount) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t iIndex, std::uint32_t iLcid, ITypeInfo **oInfo) = 0;
    // iNames: iCount names; oDispIds: one id per name.
    virtual HRESULT GetIDsOfNames(const TGuid &iIid,
                                  const QString *iNames,
                                  std::uint32_t iCount,
                                  std::uint32_t iLcid,
                                  TDispId *oDispIds)
        = 0;
    virtual HRESULT Invoke(TDispId iDispId,
                           const TGuid &iIid,
                           std::uint32_t iLcid,
                           std::uint16_t iFlags,
                           TDispParams *iParams,
                           QVariant *oResult,
                           TExcepInfo *oExcepInfo,
                           std::uint32_t *oArgError)
        = 0;

protected:
    ~IDispatch() = default;
};

// The objects (not the class factories) alive in this module, and the module's server locks:
// while either is above zero the module must stay loaded.
int ComObjectCount();
int ComLockCount();
void ComLockModule(bool iLock);

// Base of every COM object of a module: an atomic reference count starting at one, deleted at
// zero, counted in ComObjectCount() while it lives.
class TComObject
{
public:
    TComObject();
    virtual ~TComObject();
    TComObject(const TComObject &) = delete;
    TComObject &operator=(const TComObject &) = delete;

protected:
    std::uint32_t DoAddRef();
    std::uint32_t DoRelease();

private:
    std::atomic<std::uint32_t> FRefCount { 1 };
};

// A counted reference to an interface; it releases what it holds when it goes.
template<typename TInterface>
class TComPtr
{
public:
    TComPtr() = default;
    // Takes over a reference the caller owns.
    static TComPtr Adopt(TInterface *iObject)
    {
        TComPtr result;
        result.FObject = iObject;
        return result;
    }
    // Adds a reference of its own.
    static TComPtr Share(TInterface *iObject)
    {
        if (iObject)
            iObject->AddRef();
        return Adopt(iObject);
    }
    TComPtr(const TComPtr &iOther)
        : FObject(iOther.FObject)
    {
        if (FObject)
            FObject->AddRef();
    }
    TComPtr(TComPtr &&iOther) noexcept
        : FObject(std::exchange(iOther.FObject, nullptr))
    {
    }
    TComPtr &operator=(TComPtr iOther) noexcept
    {
        std::swap(FObject, iOther.FObject);
        return *this;
    }
    ~TComPtr()
    {
        if (FObject)
            FObject->Release();
    }

    TInterface *Get() const { return FObject; }
    TInterface *operator->() const { return FObject; }
    explicit operator bool() const { return FObject != nullptr; }
    // For out-parameters: releases what it holds and gives the slot to fill.
    TInterface **Receive()
    {
        *this = TComPtr();
        return &FObject;
    }

private:
    TInterface *FObject = nullptr;
};
