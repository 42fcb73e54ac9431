#pragma once

#include "platform/com/ComTypeInfo.h"
#include "platform/com/ComTypes.h"
#include "platform/registry/Registry.h"

#include <QString>

#include <functional>
#include <memory>

// The server side of an in-process COM library: its class factories, filled by static
// registration when the library loads, the generic DllGetClassObject and DllCanUnloadNow over
// them, and the registration of every factory's registry entries. Nothing here needs an
// application object or a display.

// Whose registry entries: the current user's (all under HKEY_CURRENT_USER) or the machine's
// (class and type library entries under HKEY_LOCAL_MACHINE).
enum class TComRegScope { CurrentUser, AllUsers };

// The absolute path of the module (library or program) that holds this code.
QString ComModulePath();

// Registry writes of one registration road: keys and values under one root, the first failure
// kept. "" names a key's unnamed (Default) value.
class TComRegWriter
{
public:
    explicit TComRegWriter(TRegRoot iRoot)
        : FRoot(iRoot)
    {
    }

    // The root of the class entries of a scope.
    static TRegRoot ClassesRoot(TComRegScope iScope);

    bool Key(const QString &iPath);
    bool Text(const QString &iPath, const QString &iName, const QString &iValue);
    bool Dword(const QString &iPath, const QString &iName, quint32 iValue);
    // Deletes a key with its subkeys; true when it was missing.
    bool Delete(const QString &iPath);
    // Deletes a key when it has neither values nor subkeys.
    bool DeleteIfEmpty(const QString &iPath);

    bool Ok() const { return FError.isEmpty(); }
    const QString &Error() const { return FError; }

private:
    bool Check(bool iOk, const QString &iPath, const QString &iWhy);

    TRegRoot FRoot;
    QString FError;
};

// A class factory. Factories live as long as their module; their references are not counted
// (only LockServer keeps the module loaded for a client that holds one).
class TComClassFactory : public IClassFactory
{
public:
    // The creator gives a new object holding one reference, or null.
    using TCreator = std::function<IUnknown *()>;

    TComClassFactory(const TGuid &iClsid, TCreator iCreator);
    virtual ~TComClassFactory() = default;
    TComClassFactory(const TComClassFactory &) = delete;
    TComClassFactory &operator=(const TComClassFactory &) = delete;

    const TGuid &Clsid() const { return FClsid; }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override;
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown *iOuter, const TGuid &iIid, void **oObject) override;
    HRESULT LockServer(bool iLock) override;

    // Writes (iRegister) or removes the factory's registry entries for iScope. Removing what
    // is not there succeeds. False with oError when the registry cannot be written.
    virtual bool UpdateRegistry(bool iRegister, TComRegScope iScope, QString &oError) = 0;

private:
    TGuid FClsid;
    TCreator FCreator;
};

// A factory of a class of a type library: registers the class (its name, the module as its
// in-process server with the Apartment threading model, its ProgID "<library>.<class>", the
// Programmable mark, its type library) and the type library itself.
class TComTypedFactory : public TComClassFactory
{
public:
    TComTypedFactory(const TComTypeLibInfo &iLibrary, const TGuid &iClsid, TCreator iCreator);

    const TComTypeLibInfo &Library() const { return FLibrary; }
    const TComClassInfo &ClassInfo() const { return *FClass; }
    QString ProgId() const;

    bool UpdateRegistry(bool iRegister, TComRegScope iScope, QString &oError) override;

private:
    const TComTypeLibInfo &FLibrary;
    const TComClassInfo *FClass;
};

// Takes over a factory; called by static initialisers when the library loads. Returns true so
// that it can initialise a constant.
bool ComRegisterFactory(std::unique_ptr<TComClassFactory> iFactory);
// Calls iVisit for every factory in registration order until it returns false; false then.
bool ComForEachFactory(const std::function<bool(TComClassFactory &)> &iVisit);

// DllGetClassObject over the registered factories: E_POINTER for a null out-pointer,
// CLASS_E_CLASSNOTAVAILABLE for an unknown class, E_NOINTERFACE for an interface the factory
// lacks.
HRESULT ComGetClassObject(const TGuid &iClsid, const TGuid &iIid, void **oObject);
// DllCanUnloadNow: S_FALSE while an object or a server lock lives, else S_OK.
HRESULT ComCanUnloadNow();

// Writes or removes the entries of every factory for iScope. When a factory fails, the entries
// the factories wrote for iScope are removed again (registering) or the others are still
// removed (unregistering), and the result is SELFREG_E_CLASS; oError then says why.
HRESULT ComUpdateRegistry(bool iRegister, TComRegScope iScope, QString *oError = nullptr);
