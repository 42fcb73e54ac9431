/*
 * Keeps the module's class factories in one list and answers class requests, unload queries and
 * registration from it. ComRegisterFactory fills the list; ComGetClassObject finds a factory by
 * class id, and the client then creates objects through that factory's CreateInstance.
 * Registration walks the same list: a typed factory writes its keys through a TComRegWriter, which
 * remembers the first error, and ComUpdateRegistry undoes the work when a factory fails. The
 * unload answer rests on the object and lock counts that objects and LockServer change elsewhere
 * in the module.
 */
#include "platform/com/ComServer.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <vector>

namespace {

// The list is a function-local static, built on first use, so a static initialiser in another
// source file can register a factory whatever order the files are initialised in.
std::vector<std::unique_ptr<TComClassFactory>> &Factories()
{
    static std::vector<std::unique_ptr<TComClassFactory>> factories;
    return factories;
}

const QString ClassesKey = QStringLiteral("Software\\Classes");

} // namespace

QString ComModulePath()
{
    Dl_info info {};
    // Looking up this function's own address finds the library that contains it, even when another
    // program has loaded that library. A failed lookup gives an empty path.
    if (dladdr(reinterpret_cast<void *>(&ComModulePath), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

TRegRoot TComRegWriter::ClassesRoot(TComRegScope iScope)
{
    return iScope == TComRegScope::CurrentUser ? TRegRoot::CurrentUser : TRegRoot::LocalMachine;
}

bool TComRegWriter::Check(bool iOk, const QString &iPath, const QString &iWhy)
{
    // A later failure does not replace the stored text, so Error() names the first cause. The flag
    // is handed back unchanged, which lets callers return it or chain writes with &&.
    if (!iOk && FError.isEmpty())
        FError = QStringLiteral("%1\\%2: %3").arg(RegRootName(FRoot), iPath, iWhy);
    return iOk;
}

bool TComRegWriter::Key(const QString &iPath)
{
    TRegKey key;
    return Check(key.Open(FRoot, iPath, true), iPath, key.ErrorText());
}

bool TComRegWriter::Text(const QString &iPath, const QString &iName, const QString &iValue)
{
    TRegKey key;
    if (!Check(key.Open(FRoot, iPath, true), iPath, key.ErrorText()))
        return false;
    return Check(key.WriteString(iName, iValue), iPath, key.ErrorText());
}

bool TComRegWriter::Dword(const QString &iPath, const QString &iName, quint32 iValue)
{
    TRegKey key;
    if (!Check(key.Open(FRoot, iPath, true), iPath, key.ErrorText()))
        return false;
    return Check(key.WriteDword(iName, iValue), iPath, key.ErrorText());
}

bool TComRegWriter::Delete(const QString &iPath)
{
    // The last part is the key to delete and the rest is its parent: "Software\Classes\TypeLib"
    // opens "Software\Classes" and deletes "TypeLib" from it. An empty path is refused, as it
    // would name the root itself.
    const QStringList parts = SplitRegPath(iPath);
    if (parts.isEmpty())
        return Check(false, iPath, QStringLiteral("no key given"));
    TRegKey parent;
    // A parent that does not open counts as nothing to delete, so unregistering twice succeeds.
    if (!parent.Open(FRoot, parts.mid(0, parts.size() - 1).join(u'\\'), false))
        return true;
    return Check(parent.DeleteKey(parts.last()), iPath, parent.ErrorText());
}

bool TComRegWriter::DeleteIfEmpty(const QString &iPath)
{
    TRegKey key;
    if (!key.Open(FRoot, iPath, false))
        return true;
    // One subkey or one value is enough to keep the key, and keeping it is a success, not an
    // error.
    if (!key.KeyNames().isEmpty() || !key.ValueNames().isEmpty())
        return true;
    return Delete(iPath);
}

TComClassFactory::TComClassFactory(const TGuid &iClsid, TCreator iCreator)
    : FClsid(iClsid)
    , FCreator(std::move(iCreator))
{
}

HRESULT TComClassFactory::QueryInterface(const TGuid &iIid, void **oObject)
{
    if (!oObject)
        return E_POINTER;
    *oObject = nullptr;
    // Both ids yield the same pointer. There is no AddRef here because the factory's lifetime
    // belongs to the list, and its AddRef and Release return fixed numbers.
    if (iIid != IID_IUnknown && iIid != IID_IClassFactory)
        return E_NOINTERFACE;
    *oObject = static_cast<IClassFactory *>(this);
    return S_OK;
}

HRESULT TComClassFactory::CreateInstance(IUnknown *iOuter, const TGuid &iIid, void **oObject)
{
    if (!oObject)
        return E_POINTER;
    *oObject = nullptr;
    // The creator takes no outer object, so aggregation cannot be offered.
    if (iOuter)
        return CLASS_E_NOAGGREGATION;
    IUnknown *object = FCreator ? FCreator() : nullptr;
    if (!object)
        return E_FAIL;
    // The creator's own reference is dropped after the query. On success the count goes 1, 2, 1
    // and the caller holds what is left; when the interface is lacking it goes 1, 0 and the object
    // is destroyed. Releasing before the query would destroy it too early.
    const HRESULT result = object->QueryInterface(iIid, oObject);
    object->Release();
    return result;
}

HRESULT TComClassFactory::LockServer(bool iLock)
{
    // The lock counts for the whole module, not for this factory; ComCanUnloadNow reads it.
    ComLockModule(iLock);
    return S_OK;
}

// FLibrary is a reference and FClass points into it, so the library description must outlive the
// factory and its class list must stay unchanged. The class id must be in the library, since
// ProgId, ClassInfo and UpdateRegistry dereference FClass.
TComTypedFactory::TComTypedFactory(const TComTypeLibInfo &iLibrary,
                                   const TGuid &iClsid,
                                   TCreator iCreator)
    : TComClassFactory(iClsid, std::move(iCreator))
    , FLibrary(iLibrary)
    , FClass(iLibrary.FindClass(iClsid))
{
    Q_ASSERT(FClass);
}

QString TComTypedFactory::ProgId() const
{
    return FLibrary.Name + u'.' + FClass->Name;
}

bool TComTypedFactory::UpdateRegistry(bool iRegister, TComRegScope iScope, QString &oError)
{
    TComRegWriter writer(TComRegWriter::ClassesRoot(iScope));
    const QString classKey = ClassesKey + QStringLiteral("\\CLSID\\") + Clsid().ToString();
    const QString progIdKey = ClassesKey + u'\\' + ProgId();
    const QString libraryKey = ClassesKey + QStringLiteral("\\TypeLib\\") + FLibrary.LibId.ToString();
    const QString versionKey = libraryKey + u'\\' + FLibrary.VersionText();
    if (iRegister) {
        const QString path = ComModulePath();
        // The chain stops at the first write that fails. Its value is not needed, because the
        // writer has kept the error and Ok() reports it below.
        writer.Text(classKey, QString(), FClass->HelpString)
            && writer.Text(classKey + QStringLiteral("\\InprocServer32"), QString(), path)
            && writer.Text(classKey + QStringLiteral("\\InprocServer32"),
                           QStringLiteral("ThreadingModel"),
                           QStringLiteral("Apartment"))
            && writer.Text(classKey + QStringLiteral("\\ProgID"), QString(), ProgId())
            && writer.Key(classKey + QStringLiteral("\\Programmable"))
            && writer.Text(classKey + QStringLiteral("\\TypeLib"), QString(), FLibrary.LibId.ToString())
            && writer.Text(progIdKey, QString(), FClass->HelpString)
            && writer.Text(progIdKey + QStringLiteral("\\CLSID"), QString(), Clsid().ToString())
            && writer.Text(versionKey, QString(), FLibrary.HelpString)
            && writer.Text(versionKey + QStringLiteral("\\0\\linux64"), QString(), path);
    } else {
        // Each removal is tried, so that one failure leaves as little behind as it can.
        writer.Delete(classKey);
        writer.Delete(progIdKey);
        writer.Delete(versionKey);
        // This must follow the removal of the version key. If "1.0" was just deleted but "2.0" is
        // still registered, the library key has a subkey left and stays.
        writer.DeleteIfEmpty(libraryKey);
    }
    oError = writer.Error();
    return writer.Ok();
}

bool ComRegisterFactory(std::unique_ptr<TComClassFactory> iFactory)
{
    // A null factory is skipped, so the loops over the list can dereference their entries
    // unchecked.
    if (iFactory)
        Factories().push_back(std::move(iFactory));
    return true;
}

bool ComForEachFactory(const std::function<bool(TComClassFactory &)> &iVisit)
{
    for (const auto &factory : Factories())
        if (!iVisit(*factory))
            return false;
    return true;
}

HRESULT ComGetClassObject(const TGuid &iClsid, const TGuid &iIid, void **oObject)
{
    if (!oObject)
        return E_POINTER;
    *oObject = nullptr;
    // The first factory registered for a class id answers; a later duplicate is not reached.
    for (const auto &factory : Factories())
        if (factory->Clsid() == iClsid)
            return factory->QueryInterface(iIid, oObject);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComCanUnloadNow()
{
    return ComObjectCount() == 0 && ComLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT ComUpdateRegistry(bool iRegister, TComRegScope iScope, QString *oError)
{
    QString error;
    bool ok = true;
    // Registering stops at the first failure; unregistering removes all it can.
    ComForEachFactory([&](TComClassFactory &iFactory) {
        QString why;
        bool done = false;
        // An exception counts as a failure of this factory, so the walk can go on when
        // unregistering and the undo below still runs when registering.
        try {
            done = iFactory.UpdateRegistry(iRegister, iScope, why);
        } catch (...) {
            why = QStringLiteral("unexpected exception");
        }
        if (!done) {
            // The flag is still true only at the first failure, so the reported error is that one.
            if (ok)
                error = QStringLiteral("Class %1: %2").arg(iFactory.Clsid().ToString(), why);
            ok = false;
        }
        return done || !iRegister;
    });
    // The undo visits the factories that were not reached and the one that failed, which may have
    // written part of its keys. With three factories and a failure in the second, all three are
    // asked to remove their entries; removing missing ones succeeds. Errors here are dropped so
    // that the caller sees the original cause.
    if (!ok && iRegister) {
        ComForEachFactory([&](TComClassFactory &iFactory) {
            QString ignored;
            try {
                iFactory.UpdateRegistry(false, iScope, ignored);
            } catch (...) {
            }
            return true;
        });
    }
    if (oError)
        *oError = error;
    return ok ? S_OK : SELFREG_E_CLASS;
}
