// The test add-in library: an in-process COM library with its own copy of the COM layer, as the
// add-in library has. Its add-in object starts with the host's application and site, journals
// what it sees, posts messages and offers three worksheet functions.

#include "platform/excel/tests/support/TestAddin.h"

#include "platform/com/ComServer.h"
#include "platform/com/ComVariant.h"

#include <QCoreApplication>

#define TEST_ADDIN_EXPORT __attribute__((visibility("default")))

namespace {

constexpr TGuid LIBID_TestAddin = ComGuid("{6B2D9E47-0A3C-4F81-95B6-E7C1D4A28F03}");
constexpr TGuid IID_ITestAddin = ComGuid("{C8E51A3D-4B7F-4290-A6D1-3F0B9E5C7A84}");

enum : TDispId { DispEcho = 301, DispKind = 302, DispNested = 303 };

const TComTypeLibInfo &Library()
{
    static const TComTypeLibInfo library = [] {
        TComTypeLibInfo info;
        info.LibId = LIBID_TestAddin;
        info.Name = QStringLiteral("TestAddin");
        TComInterfaceInfo face { IID_ITestAddin, QStringLiteral("ITestAddin"), QString(), {} };
        face.Methods = {
            { DispEcho,
              QStringLiteral("TESTADDIN_ECHO"),
              { { QStringLiteral("Value"), QString(), false, false } },
              QStringLiteral("Out") },
            { DispKind,
              QStringLiteral("TESTADDIN_KIND"),
              { { QStringLiteral("Value"), QStringLiteral("dflt"), true, true } },
              QStringLiteral("Out") },
            { DispNested, QStringLiteral("TESTADDIN_NESTED"), {}, QStringLiteral("Out") },
        };
        info.Interfaces = { face };
        info.Classes
            = { { CLASS_TestAddin, QStringLiteral("TestAddin"), QString(), IID_ITestAddin } };
        return info;
    }();
    return library;
}

// A value's kind as this library's copy of the variant helpers tells it.
QString KindOf(const QVariant &iValue)
{
    if (VarIsEmpty(iValue))
        return QStringLiteral("Empty");
    if (VarIsNull(iValue))
        return QStringLiteral("Null");
    if (VarIsMissing(iValue))
        return QStringLiteral("Missing");
    if (VarIsError(iValue))
        return QStringLiteral("Error ") + HResultText(VarErrorCode(iValue));
    if (VarIsNothing(iValue))
        return QStringLiteral("Nothing");
    if (IDispatch *object = VarToDispatch(iValue)) {
        QVariant value;
        TDispParams none;
        object->Invoke(
            DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        return QStringLiteral("Object ") + KindOf(value);
    }
    switch (iValue.metaType().id()) {
    case QMetaType::Bool:
        return iValue.toBool() ? QStringLiteral("Bool true") : QStringLiteral("Bool false");
    case QMetaType::Double:
        return QStringLiteral("Double ") + QString::number(iValue.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("Integer ") + QString::number(iValue.toLongLong());
    case QMetaType::QString:
        return QStringLiteral("Text ") + iValue.toString();
    default:
        return QStringLiteral("Other ") + QString::fromLatin1(iValue.typeName());
    }
}

class TTestAddin final : public TComDispatchObject,
                         public IAddinConnection,
                         public ITestAddinProbe,
                         public IApplicationEvents
{
public:
    TTestAddin()
        : TComDispatchObject(Library(), IID_ITestAddin)
    {
    }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (oObject && iIid == IAddinConnection::Iid) {
            *oObject = static_cast<IAddinConnection *>(this);
        } else if (oObject && iIid == ITestAddinProbe::Iid) {
            *oObject = static_cast<ITestAddinProbe *>(this);
        } else {
            return TComDispatchObject::QueryInterface(iIid, oObject);
        }
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    // IAddinConnection.
    HRESULT OnConnection(IApplication *iApplication, IAddinSite *iSite) override
    {
        FApplication = TComPtr<IApplication>::Share(iApplication);
        FSite = TComPtr<IAddinSite>::Share(iSite);
        Note(QStringLiteral("start scheme=%1 lcid=%2 workbooks=%3")
                 .arg(iSite->ColorScheme())
                 .arg(iApplication->LanguageSettings()->LanguageID(2))
                 .arg(iApplication->Workbooks()->Count()));
        iApplication->AddEventListener(this);
        return S_OK;
    }
    HRESULT OnDisconnection() override
    {
        Note(QStringLiteral("end"));
        if (FApplication)
            FApplication->RemoveEventListener(this);
        FApplication = {};
        FSite = {};
        FHandler = {};
        return S_OK;
    }
    void OnColorSchemeChanged(int iColorScheme) override
    {
        Note(QStringLiteral("scheme %1").arg(iColorScheme));
    }
    void OnSendMessage(int iMsg, IUnknown *iTarget, qint64) override
    {
        QString target = QStringLiteral("none");
        if (const TComPtr<IWorkbook> workbook = ComQuery<IWorkbook>(iTarget))
            target = workbook->Name();
        else if (iTarget)
            target = QStringLiteral("object");
        Note(QStringLiteral("message %1 %2").arg(iMsg).arg(target));
        if (FHandler)
            FHandler(iMsg, iTarget);
    }

    // ITestAddinProbe.
    QStringList Journal() override { return FJournal; }
    void Post(int iMsg, IUnknown *iTarget) override
    {
        if (FSite)
            FSite->SendMessage(iMsg, iTarget, 0);
    }
    void SetMessageHandler(std::function<void(int, IUnknown *)> iHandler) override
    {
        FHandler = std::move(iHandler);
    }

    // IApplicationEvents.
    void WorkbookOpen(IWorkbook *iWorkbook) override
    {
        Note(QStringLiteral("WorkbookOpen %1").arg(iWorkbook->Name()));
        Post(11025, iWorkbook);
        Note(QStringLiteral("WorkbookOpen returns"));
    }
    void WorkbookBeforeClose(IWorkbook *iWorkbook, bool &) override
    {
        Note(QStringLiteral("WorkbookBeforeClose %1").arg(iWorkbook->Name()));
    }

protected:
    HRESULT InvokeMethod(const TComMethodInfo &iMethod,
                         const QVariantList &iArgs,
                         QVariant &oResult) override
    {
        switch (iMethod.DispId) {
        case DispEcho:
            oResult = iArgs.at(0);
            if (IDispatch *object = VarToDispatch(oResult)) {
                TDispParams none;
                return object->Invoke(DISPID_VALUE,
                                      IID_NULL,
                                      0,
                                      DISPATCH_PROPERTYGET,
                                      &none,
                                      &oResult,
                                      nullptr,
                                      nullptr);
            }
            return S_OK;
        case DispKind:
            oResult = KindOf(iArgs.at(0));
            return S_OK;
        case DispNested:
            // A modal dialog in a function: the event loop runs inside the evaluation.
            Note(QStringLiteral("nested begins"));
            Post(1, nullptr);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            Note(QStringLiteral("nested ends"));
            oResult = QStringLiteral("nested");
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Entries live on the heap, not in this library's constants: the journal may outlive it.
    void Note(const QString &iEntry) { FJournal << QString(iEntry.constData(), iEntry.size()); }

    TComPtr<IApplication> FApplication;
    TComPtr<IAddinSite> FSite;
    QStringList FJournal;
    std::function<void(int, IUnknown *)> FHandler;
};

// An add-in whose start posts a message and then fails.
class TStartFails final : public TComObject, public IAddinConnection
{
public:
    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (!oObject)
            return E_POINTER;
        *oObject = nullptr;
        if (iIid != IID_IUnknown && iIid != IAddinConnection::Iid)
            return E_NOINTERFACE;
        *oObject = static_cast<IAddinConnection *>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    HRESULT OnConnection(IApplication *, IAddinSite *iSite) override
    {
        iSite->SendMessage(7, nullptr, 0);
        return E_FAIL;
    }
    HRESULT OnDisconnection() override { return S_OK; }
    void OnColorSchemeChanged(int) override { }
    void OnSendMessage(int, IUnknown *, qint64) override { }
};

// Factories that write nothing: the tests write the registry themselves.
class TFactory final : public TComClassFactory
{
public:
    using TComClassFactory::TComClassFactory;
    bool UpdateRegistry(bool, TComRegScope, QString &) override { return true; }
};

const bool Registered
    = ComRegisterFactory(std::make_unique<TFactory>(
          CLASS_TestAddin, [] { return static_cast<IDispatch *>(new TTestAddin); }))
    && ComRegisterFactory(std::make_unique<TFactory>(CLASS_TestAddinNoObject,
                                                     []() -> IUnknown * { return nullptr; }))
    && ComRegisterFactory(std::make_unique<TFactory>(CLASS_TestAddinStartFails, [] {
           return static_cast<IAddinConnection *>(new TStartFails);
       }));

} // namespace

extern "C" {

TEST_ADDIN_EXPORT HRESULT DllGetClassObject(const TGuid &iClsid, const TGuid &iIid, void **oObject)
{
    return ComGetClassObject(iClsid, iIid, oObject);
}

TEST_ADDIN_EXPORT HRESULT DllCanUnloadNow()
{
    return ComCanUnloadNow();
}
}
