// The test add-in library: an in-process COM library with its own copy of the COM layer, as the
// add-in library has. Its add-in object starts with the host's application and site, journals
// what it sees, posts messages and offers three worksheet functions.

#include "platform/excel/tests/support/TestAddin.h"

#include "platform/com/ComServer.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/HostRibbon.h"

#include <QCoreApplication>
#include <QImage>

#include <memory>

#define TEST_ADDIN_EXPORT __attribute__((visibility("default")))

namespace {

constexpr TGuid LIBID_TestAddin = ComGuid("{6B2D9E47-0A3C-4F81-95B6-E7C1D4A28F03}");
constexpr TGuid IID_ITestAddin = ComGuid("{C8E51A3D-4B7F-4290-A6D1-3F0B9E5C7A84}");

// These ids tie the method table in Library() to the switch in InvokeMethod. A method needs an
// entry in both.
enum : TDispId { DispEcho = 301, DispKind = 302, DispNested = 303 };

const TComTypeLibInfo &Library()
{
    // Built on the first call and kept as long as the library is loaded, so the reference that
    // each add-in object hands to its base class stays valid.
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
    // The special variant states are tested before the metatype switch, which knows only plain
    // values.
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
    // An object is told by its default property, read without arguments and described by this same
    // function: an object whose default value is the double 2.5 gives "Object Double 2.5".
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

// A copy on the heap, not in this library's constants: journals may outlive the library.
QString Deep(const QString &iText)
{
    // The constructor from pointer and length copies the characters. A plain copy of a
    // QStringLiteral would go on pointing into this library's read-only data, which is gone once
    // the library is unloaded.
    return QString(iText.constData(), iText.size());
}

// The test add-in's pane: journals its events with its workbook's name.
class TTestPane final : public TTaskPane
{
public:
    // The list is held by shared pointer, so a pane can still journal its destruction after the
    // add-in object has gone.
    explicit TTestPane(std::shared_ptr<QStringList> iJournal)
        : FJournal(std::move(iJournal))
    {
    }

    void OnCreate() override { Note(QStringLiteral("create")); }
    void OnDestroy() override { Note(QStringLiteral("destroy")); }
    void OnResize() override { Note(QStringLiteral("resize")); }
    void OnAfterCellEdit() override { Note(QStringLiteral("after-cell-edit")); }

private:
    void Note(const QString &iEvent)
    {
        const TComPtr<IWorkbook> workbook = Window() ? Window()->Parent() : TComPtr<IWorkbook>();
        *FJournal << Deep(iEvent + u' ' + (workbook ? workbook->Name() : QStringLiteral("-")));
    }

    std::shared_ptr<QStringList> FJournal;
};

// The main add-in object. The host drives it through IAddinConnection and the application events,
// the tests look into it through ITestAddinProbe, and worksheet functions end in InvokeMethod. All
// of these append to the one FJournal, so the order of its entries is the order of the calls.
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
        // Each cast picks the base subobject that carries the wanted interface, so the pointer
        // stored may differ from this. A null oObject skips both branches and is left to the base
        // class.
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
    // These settle the interface bases on the one counter of the COM base, so a reference taken
    // through one interface may be released through another.
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    // IAddinConnection.
    HRESULT OnConnection(IApplication *iApplication, IAddinSite *iSite) override
    {
        // Both are held until OnDisconnection because later calls need them: Post and PaneItem go
        // through the site, and the event listener is removed through the application.
        FApplication = TComPtr<IApplication>::Share(iApplication);
        FSite = TComPtr<IAddinSite>::Share(iSite);
        Note(QStringLiteral("start scheme=%1 lcid=%2 workbooks=%3")
                 .arg(iSite->ColorScheme())
                 .arg(iApplication->LanguageSettings()->LanguageID(2))
                 .arg(iApplication->Workbooks()->Count()));
        iApplication->AddEventListener(this);
        iSite->SetRibbon(MakeRibbon());
        TTaskPaneItemSettings pane;
        pane.PaneClassName = QStringLiteral("TTestPane");
        // The factory captures the shared pane journal, not this. A pane made later writes to the
        // list that PaneJournal returns, without depending on the add-in object's life.
        pane.Factory = [journal = FPaneJournal] { return new TTestPane(journal); };
        pane.Position = TTaskPanePosition::pLeft;
        iSite->AddTaskPaneItem(pane);
        return S_OK;
    }
    HRESULT OnDisconnection() override
    {
        Note(QStringLiteral("end"));
        // The listener was added as a bare this, so it must be taken back while FApplication is
        // still held. The check covers an object that was not connected.
        if (FApplication)
            FApplication->RemoveEventListener(this);
        FApplication = {};
        FSite = {};
        // Dropping the handler also frees what its closure holds. With the site gone as well, Post
        // now does nothing and PaneItem returns null.
        FHandler = {};
        FRibbon = {};
        return S_OK;
    }
    void OnColorSchemeChanged(int iColorScheme) override
    {
        Note(QStringLiteral("scheme %1").arg(iColorScheme));
    }
    void OnSendMessage(int iMsg, IUnknown *iTarget, qint64) override
    {
        // The target reads "none" for null, the name for a workbook and "object" for anything
        // else. The message posted by TESTADDIN_NESTED is thus noted as "message 1 none".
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
    QStringList PaneJournal() override { return *FPaneJournal; }
    ITaskPaneItem *PaneItem() override { return FSite ? FSite->TaskPaneItem(0) : nullptr; }
    void ChangeRibbon() override
    {
        // The controls belong to the tab handed over in OnConnection, so they are changed in place
        // and announced once at the end. This needs a connected add-in and ids spelled as in
        // MakeRibbon.
        Find(QStringLiteral("TestLarge"))->Caption = QStringLiteral("Large 2");
        Find(QStringLiteral("TestRegular"))->Visible = false;
        Find(QStringLiteral("TestLabel"))->Enabled = false;
        Find(QStringLiteral("TestCheck"))->Pressed = true;
        FSite->InvalidateRibbon();
    }

    // IApplicationEvents.
    void WorkbookOpen(IWorkbook *iWorkbook) override
    {
        Note(QStringLiteral("WorkbookOpen %1").arg(iWorkbook->Name()));
        // The post stands between two notes, so the journal tells how it is delivered: a message
        // entry between them means inside the call, one after "WorkbookOpen returns" means later.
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
            // An object argument is answered with its default property, read straight into
            // oResult. This overwrites the copy that the pointer was taken from, while iArgs still
            // holds the object. A failed read becomes the function's own result.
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
            // The message goes out while the function is still running. If the event processing
            // below delivers it, its entry falls between "nested begins" and "nested ends".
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
    void Note(const QString &iEntry) { FJournal << Deep(iEntry); }

    // Builds the tab afresh and keeps it in FRibbon as well as returning it, so that Find and
    // ChangeRibbon work on the very controls the host was given.
    std::shared_ptr<TRibbonTab> MakeRibbon()
    {
        using K = TRibbonKind;
        // Entries read "click TestCheck 1" or "click TestLarge 0", the number being Pressed when
        // the handler runs. The closure captures this, so clicks may come only while the add-in
        // object lives.
        const auto click = [this](TRibbonControl &iControl) {
            Note(QStringLiteral("click %1 %2").arg(iControl.Id).arg(int(iControl.Pressed)));
        };
        const auto make = [&](K iKind,
                              const char *iId,
                              const char *iCaption,
                              TRibbonSize iSize = TRibbonSize::Regular) {
            TRibbonControlPtr control = TRibbonControl::Make(
                iKind, QString::fromLatin1(iId), QString::fromLatin1(iCaption), iSize);
            // Groups, menus, separators and labels get no handler; buttons, check boxes and the
            // split button itself journal their clicks.
            if (iKind != K::Group && iKind != K::Menu && iKind != K::Separator && iKind != K::Label)
                control->OnClick = click;
            return control;
        };
        FRibbon = std::make_shared<TRibbonTab>();
        FRibbon->Id = QStringLiteral("TestTab");
        FRibbon->Caption = QStringLiteral("Test");
        TRibbonControl &group = FRibbon->Add(make(K::Group, "TestGroup", "Group"));
        QImage glyph(32, 32, QImage::Format_ARGB32);
        glyph.fill(Qt::darkGreen);
        group.Add(make(K::Button, "TestLarge", "Large", TRibbonSize::Large)).Glyph = glyph;
        group.Add(make(K::Button, "TestRegular", "Regular")).Glyph = glyph;
        group.Add(make(K::Label, "TestLabel", "Label"));
        group.Add(make(K::CheckBox, "TestCheck", "Check"));
        TRibbonControl &menu = group.Add(make(K::Menu, "TestMenu", "Menu"));
        menu.Add(make(K::Button, "TestMenuButton", "Menu button"));
        menu.Add(make(K::Separator, "TestMenuSeparator", ""));
        menu.Add(make(K::CheckBox, "TestMenuCheck", "Menu check"));
        TRibbonControl &split = group.Add(make(K::SplitButton, "TestSplit", "Split"));
        split.Add(make(K::Button, "TestSplitButton", "Split button"));
        return FRibbon;
    }
    TRibbonControl *Find(const QString &iId)
    {
        // The lambda calls itself, hence the std::function captured by reference. The search goes
        // depth first and stops at the first match, so of two controls with the same id the
        // earlier one wins.
        std::function<TRibbonControl *(const std::vector<TRibbonControlPtr> &)> find
            = [&](const std::vector<TRibbonControlPtr> &iControls) -> TRibbonControl * {
            for (const TRibbonControlPtr &control : iControls) {
                if (control->Id == iId)
                    return control.get();
                if (TRibbonControl *inner = find(control->Children))
                    return inner;
            }
            return nullptr;
        };
        return find(FRibbon->Controls);
    }

    TComPtr<IApplication> FApplication;
    TComPtr<IAddinSite> FSite;
    QStringList FJournal;
    std::shared_ptr<QStringList> FPaneJournal = std::make_shared<QStringList>();
    std::shared_ptr<TRibbonTab> FRibbon;
    std::function<void(int, IUnknown *)> FHandler;
};

// An add-in that only starts; the classes below give the start.
class TStartOnly : public TComObject, public IAddinConnection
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

    HRESULT OnDisconnection() override { return S_OK; }
    void OnColorSchemeChanged(int) override { }
    void OnSendMessage(int, IUnknown *, qint64) override { }
};

// An add-in whose start hands over a ribbon tab, then asks for a pane item without a factory.
class TNoFactory final : public TStartOnly
{
public:
    HRESULT OnConnection(IApplication *, IAddinSite *iSite) override
    {
        auto tab = std::make_shared<TRibbonTab>();
        tab->Id = QStringLiteral("NoFactoryTab");
        tab->Add(TRibbonControl::Make(TRibbonKind::Group, QStringLiteral("NoFactoryGroup")));
        // The tab is handed over before the pane item is asked for, so the host has already been
        // given it when it meets settings whose Factory is unset.
        iSite->SetRibbon(tab);
        TTaskPaneItemSettings pane;
        pane.PaneClassName = QStringLiteral("TNoFactoryPane");
        iSite->AddTaskPaneItem(pane);
        return S_OK;
    }
};

// An add-in whose start posts a message and then fails.
class TStartFails final : public TStartOnly
{
public:
    HRESULT OnConnection(IApplication *, IAddinSite *iSite) override
    {
        // The message is sent before the failure is reported, so the host may still have it
        // pending for an add-in that did not start.
        iSite->SendMessage(7, nullptr, 0);
        return E_FAIL;
    }
};

// Factories that write nothing: the tests write the registry themselves.
class TFactory final : public TComClassFactory
{
public:
    using TComClassFactory::TComClassFactory;
    bool UpdateRegistry(bool, TComRegScope, QString &) override { return true; }
};

// The initialiser runs when the library is loaded, so the factories are in place before a class is
// asked for. The chain stops at the first registration that fails, leaving the later classes out.
// The creators cast to one chosen interface because an object with several COM bases has no single
// way to IUnknown; the null creator states its return type, which nullptr alone would not give.
const bool Registered
    = ComRegisterFactory(std::make_unique<TFactory>(
          CLASS_TestAddin, [] { return static_cast<IDispatch *>(new TTestAddin); }))
    && ComRegisterFactory(std::make_unique<TFactory>(CLASS_TestAddinNoObject,
                                                     []() -> IUnknown * { return nullptr; }))
    && ComRegisterFactory(std::make_unique<TFactory>(
        CLASS_TestAddinStartFails, [] { return static_cast<IAddinConnection *>(new TStartFails); }))
    && ComRegisterFactory(std::make_unique<TFactory>(
        CLASS_TestAddinNoFactory, [] { return static_cast<IAddinConnection *>(new TNoFactory); }));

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
