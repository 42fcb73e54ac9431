#pragma once

#include "platform/com/ComTypes.h"

#include <QList>
#include <QString>
#include <QVariantList>

// Type information: what a type library tells its callers about its classes and their
// dispatch interfaces (names, dispatch ids, argument names, defaults and optional flags).

struct TComArgInfo
{
    QString Name;
    QString Default; // the value an omitted argument takes, when HasDefault
    bool HasDefault = true;
    bool Optional = false; // the caller may leave it out
};

struct TComMethodInfo
{
    TDispId DispId = DISPID_UNKNOWN;
    QString Name;
    QList<TComArgInfo> Args; // the input arguments in order
    QString ResultName; // the output argument that becomes the call's value
};

struct TComInterfaceInfo
{
    TGuid Iid;
    QString Name;
    QString HelpString;
    QList<TComMethodInfo> Methods;

    // By dispatch id or by name (without regard to case); null when there is none.
    const TComMethodInfo *FindMethod(TDispId iDispId) const;
    const TComMethodInfo *FindMethod(const QString &iName) const;
};

struct TComClassInfo
{
    TGuid Clsid;
    QString Name;
    QString HelpString;
    TGuid DefaultInterface;
};

struct TComTypeLibInfo
{
    TGuid LibId;
    QString Name;
    QString HelpString;
    int MajorVersion = 1;
    int MinorVersion = 0;
    std::uint32_t Lcid = 0;
    QList<TComInterfaceInfo> Interfaces;
    QList<TComClassInfo> Classes;

    const TComInterfaceInfo *FindInterface(const TGuid &iIid) const;
    const TComClassInfo *FindClass(const TGuid &iClsid) const;
    // "1.0".
    QString VersionText() const;
};

// The type information of one interface, as IDispatch::GetTypeInfo hands it out.
class ITypeInfo : public IUnknown
{
public:
    virtual const TComInterfaceInfo *InterfaceInfo() = 0;
    virtual const TComTypeLibInfo *ContainingTypeLib() = 0;

protected:
    ~ITypeInfo() = default;
};

// A COM object that answers IDispatch from the type information of one interface of a library
// (which must outlive it). Invoke checks the call against the interface, turns the arguments
// into their declared order, gives omitted arguments their defaults and hands them to
// InvokeMethod. Arguments are positional only; GetIDsOfNames resolves one member name.
class TComDispatchObject : public TComObject, public IDispatch
{
public:
    TComDispatchObject(const TComTypeLibInfo &iLibrary, const TGuid &iInterface);

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override;
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    HRESULT GetTypeInfoCount(std::uint32_t *oCount) override;
    HRESULT GetTypeInfo(std::uint32_t iIndex, std::uint32_t iLcid, ITypeInfo **oInfo) override;
    HRESULT GetIDsOfNames(const TGuid &iIid,
                          const QString *iNames,
                          std::uint32_t iCount,
                          std::uint32_t iLcid,
                          TDispId *oDispIds) override;
    HRESULT Invoke(TDispId iDispId,
                   const TGuid &iIid,
                   std::uint32_t iLcid,
                   std::uint16_t iFlags,
                   TDispParams *iParams,
                   QVariant *oResult,
                   TExcepInfo *oExcepInfo,
                   std::uint32_t *oArgError) override;

    const TComInterfaceInfo &Interface() const { return *FInterface; }

protected:
    // One call with every argument in declared order (omitted ones hold their defaults).
    virtual HRESULT InvokeMethod(const TComMethodInfo &iMethod,
                                 const QVariantList &iArgs,
                                 QVariant &oResult)
        = 0;

private:
    const TComTypeLibInfo &FLibrary;
    const TComInterfaceInfo *FInterface;
};
