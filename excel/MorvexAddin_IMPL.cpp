/*
 * Describes the add-in's automation object to COM and runs the module behind it from the host's
 * start to its end. Constants at namespace scope register the class factory, the pane classes and
 * the notice receiver while the library loads. The factory makes a TAddinObject, whose
 * OnConnection builds a TAddinModule and calls Initialize; OnDisconnection, or else the
 * destructor, calls Finalize. Calls of the worksheet functions arrive in InvokeMethod and are told
 * apart by DispId. Between start and end the module is reachable through globals such as
 * AddinModule and ExcelApplication, which ClearGlobals takes back.
 */
#include "excel/MorvexAddin_IMPL.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "excel/CommandBarEvent.h"
#include "excel/ExcelNotice.h"
#include "excel/FilterTaskPane.h"
#include "excel/ObjectTaskPane.h"
#include "excel/TypeTaskPane.h"
#include "excel/UtilColorSchema.h"
#include "platform/com/ComVariant.h"
#include "workspace/UtilGlobalState.h"

#include <stdexcept>

namespace {

// Stands above FactoryRegistered on purpose: that constant's initialiser builds the type library,
// which reads this name, and constants of one unit are initialised from top to bottom.
const QString AddInName = QStringLiteral("MorvexAddin");

// Argument lists of the worksheet functions.
QList<TComArgInfo> Required(const QStringList &iNames)
{
    QList<TComArgInfo> args;
    for (const QString &name : iNames)
        args.append({ name, QString(), true, false });
    return args;
}

// Differs from Required in the last flag and in the default, which is what the function receives
// when the caller omits the argument.
TComArgInfo Optional(const QString &iName, const QString &iDefault = QString())
{
    return { iName, iDefault, true, true };
}

// Dimension1, Item1 ... Dimension20, Item20.
QList<TComArgInfo> Pairs()
{
    QList<TComArgInfo> args;
    // Gives 40 arguments in which pair i takes the positions 2*(i-1) and 2*(i-1)+1, so Dimension3
    // and Item3 are at 4 and 5 counted from the first pair.
    for (int i = 1; i <= 20; ++i) {
        args.append(Optional(QStringLiteral("Dimension%1").arg(i)));
        args.append(Optional(QStringLiteral("Item%1").arg(i)));
    }
    return args;
}

// Names the result "Out" for the functions declared through it; MVX_TEST is written out in full
// below because its result is called "Output".
TComMethodInfo Method(TDispId iDispId, const QString &iName, const QList<TComArgInfo> &iArgs)
{
    return { iDispId, iName, iArgs, QStringLiteral("Out") };
}

// The argument order declared here is the order in which InvokeFunction receives the values, so
// moving or inserting an argument also changes the positions the functions must read.
TComTypeLibInfo BuildTypeLibrary()
{
    const TComArgInfo aggregation = Optional(QStringLiteral("Aggregation"), QStringLiteral("SUM"));
    const TComArgInfo input = Optional(QStringLiteral("Input"), QStringLiteral("NONE"));
    const TComArgInfo format = Optional(QStringLiteral("Format"), QStringLiteral("CAPTION1"));
    const QStringList wsCons = { "Workspace", "Consolidate", "Field" };
    const QStringList dbTable = { "Table", "Field" };
    // Number carries the default "1" although it is flagged like a required argument. number({
    // "Workspace", "Items" }) gives Workspace, Items, Number, and the caller appends Format behind
    // them.
    const auto number = [](const QStringList &iNames) {
        QList<TComArgInfo> args = Required(iNames);
        args.append({ QStringLiteral("Number"), QStringLiteral("1"), true, false });
        return args;
    };

    TComInterfaceInfo dispatch;
    dispatch.Iid = IID_IcoMorvexAddin;
    dispatch.Name = QStringLiteral("IcoMorvexAddin");
    dispatch.HelpString = QStringLiteral("Dispatch interface for coMorvexAddin Object");
    // The pairs start at different positions. MVX_WS_GETCONSVALUE has three names and Aggregation
    // before them, so Dimension1 is at index 4 of 44 arguments; MVX_WS_SETCONSVALUE also has
    // Input, which moves it to index 5 of 45.
    dispatch.Methods = {
        { 201,
          QStringLiteral("MVX_TEST"),
          { { QStringLiteral("Input"), QString(), false, false } },
          QStringLiteral("Output") },
        Method(202, "MVX_WS_GETCONSVALUE", Required(wsCons) << aggregation << Pairs()),
        Method(203, "MVX_WS_SETCONSVALUE", Required(wsCons) << aggregation << input << Pairs()),
        Method(204, "MVX_WS_FILTERTEXT", Required({ "Workspace", "Filter" })),
        Method(205, "MVX_WS_ITEMBYNAME", Required({ "Workspace", "Items", "Name" }) << format),
        Method(206, "MVX_WS_ITEMBYNUMBER", number({ "Workspace", "Items" }) << format),
        Method(207, "MVX_WS_ITEMSCOUNT", Required({ "Workspace", "Items" })),
        Method(
            208, "MVX_WS_TREEITEMBYNAME", Required({ "Workspace", "TreeItems", "Name" }) << format),
        Method(209,
               "MVX_WS_TREEITEMBYNUMBER",
               number({ "Workspace", "TreeItems" })
                   << format << Optional(QStringLiteral("Indent"), QStringLiteral("FALSE"))),
        Method(210, "MVX_WS_TREEITEMSCOUNT", Required({ "Workspace", "TreeItems" })),
        Method(211, "MVX_DB_GETTABLEVALUE", Required(dbTable) << aggregation << Pairs()),
        Method(212, "MVX_DB_SETTABLEVALUE", Required(dbTable) << aggregation << input << Pairs()),
        Method(213, "MVX_DB_ITEMBYNAME", Required({ "Dimension", "Name" }) << format),
        Method(214, "MVX_DB_TREEITEMBYNAME", Required({ "Dimension", "Tree", "Name" }) << format),
    };

    TComTypeLibInfo library;
    library.LibId = LIBID_MorvexAddin;
    library.Name = AddInName;
    library.HelpString = QStringLiteral("MorvexAddin Library");
    library.MajorVersion = 1;
    library.MinorVersion = 0;
    library.Lcid = 1033;
    library.Interfaces = { dispatch };
    library.Classes = { { CLASS_coMorvexAddin,
                          QStringLiteral("coMorvexAddin"),
                          QStringLiteral("MorvexAddin - Excel"),
                          IID_IcoMorvexAddin } };
    return library;
}

// The object of coMorvexAddin as the host creates it: the automation object, and the add-in
// connection through which the host starts and ends the module.
class TAddinObject final : public TcoMorvexAddin, public IAddinConnection
{
public:
    ~TAddinObject() override
    {
        // Released without its end: the module ends here, and nothing leaves a destructor.
        try {
            // After a normal OnDisconnection this finds no module and does nothing.
            EndModule();
        } catch (...) {
        }
    }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        // The cast picks the IAddinConnection part of the object, whose address can differ from
        // that of the automation part; any other interface is left to the base class.
        if (oObject && iIid == IAddinConnection::Iid) {
            *oObject = static_cast<IAddinConnection *>(this);
            AddRef();
            return S_OK;
        }
        return TcoMorvexAddin::QueryInterface(iIid, oObject);
    }
    // Both bases declare the counting methods. Sending them to TcoMorvexAddin gives the object a
    // single count, so a reference taken through either interface keeps the whole object alive.
    std::uint32_t AddRef() override { return TcoMorvexAddin::AddRef(); }
    std::uint32_t Release() override { return TcoMorvexAddin::Release(); }

    HRESULT OnConnection(IApplication *iApplication, IAddinSite *iSite) override
    {
        // FModule catches a second start of this object, AddinModule a start through another
        // object while one is running; the globals can point to one module only.
        if (FModule || AddinModule)
            throw std::logic_error("The add-in is started already");
        // Stored before Initialize runs, so a notice the host sends during the start already
        // reaches the module.
        FModule = std::make_unique<TAddinModule>(iApplication, iSite);
        try {
            FModule->Initialize();
        } catch (...) {
            // Must come before the reset, while the module still exists to undo its partial start.
            // The bare throw then passes on the error of Initialize itself.
            FModule->AbandonStart();
            FModule.reset();
            throw;
        }
        return S_OK;
    }
    HRESULT OnDisconnection() override
    {
        EndModule();
        return S_OK;
    }
    void OnColorSchemeChanged(int iColorScheme) override
    {
        // Notices that come before the start or after the end are dropped.
        if (FModule)
            FModule->ColorSchemeChanged(iColorScheme);
    }
    void OnSendMessage(int iMsg, IUnknown *iTarget, qint64 iLParam) override
    {
        if (FModule)
            FModule->SendMessages(iMsg, iTarget, iLParam);
    }

private:
    void EndModule()
    {
        if (!FModule)
            return;
        // Moving the module out first makes a nested or repeated call find FModule empty, and the
        // local pointer frees the module even when Finalize throws.
        const std::unique_ptr<TAddinModule> module = std::move(FModule);
        module->Finalize();
    }

    std::unique_ptr<TAddinModule> FModule;
};

// The class factory of coMorvexAddin, registered when the library loads.
const bool FactoryRegistered = ComRegisterFactory(std::make_unique<TComAddinFactory>(
    MorvexAddinTypeLibrary(),
    CLASS_coMorvexAddin,
    [] { return static_cast<IDispatch *>(new TAddinObject); },
    AddinModuleSettings()));

// The two panes' classes, by the name the manager's item gives, with the factory: this unit is
// always part of the library, a unit of the pane alone might be dropped from it.
const bool ObjectPaneRegistered = RegisterObjectTaskPaneClass();
// These constants exist for the calls in their initialisers, which run while the library loads.
const bool FilterPaneRegistered = RegisterFilterTaskPaneClass();
// The start of the global state makes the host's notice receiver.
const bool NoticeReceiverRegistered = RegisterExcelNotice();

} // namespace

const TComTypeLibInfo &MorvexAddinTypeLibrary()
{
    // Built at the first call and kept from then on, so the factory and each object work with the
    // same description.
    static const TComTypeLibInfo library = BuildTypeLibrary();
    return library;
}

TComAddinSettings AddinModuleSettings()
{
    TComAddinSettings settings;
    settings.AddinKey = QStringLiteral("MorvexAddin.CoMorvexAddin");
    settings.FriendlyName = AddInName;
    settings.Description = AddInName;
    // The value adds Office's flags 1, connected, and 2, load at startup.
    settings.LoadBehavior = 3;
    settings.RegisterForAllUsers = false;
    return settings;
}

TcoMorvexAddin::TcoMorvexAddin()
    : TComDispatchObject(MorvexAddinTypeLibrary(), IID_IcoMorvexAddin)
{
}

HRESULT TcoMorvexAddin::InvokeMethod(const TComMethodInfo &iMethod,
                                     const QVariantList &iArgs,
                                     QVariant &oResult)
{
    // The number must stay equal to the DispId that BuildTypeLibrary gives MVX_TEST. value(0)
    // yields an invalid QVariant for an empty list instead of reading past its end.
    if (iMethod.DispId == 201)
        return MVX_TEST(iArgs.value(0), oResult);
    return InvokeFunction(iMethod, iArgs, oResult);
}

HRESULT TcoMorvexAddin::MVX_TEST(const QVariant &iInput, QVariant &oOutput)
{
    QString text;
    const HRESULT result = VarToText(iInput, text);
    // An input that has no text fails the call and leaves oOutput untouched; "abc" gives
    // "Test:abc".
    if (Failed(result))
        return result;
    oOutput = QStringLiteral("Test:") + text;
    return S_OK;
}

// --- The add-in module ---------------------------------------------------------------------

namespace {

// Office's user-interface language (msoLanguageIDUI).
constexpr int LanguageIdUserInterface = 2;

QString LanguageWord(int iLanguageId)
{
    // The listed ids are the Windows locales for German in its different countries. Any other id
    // gives English, and so does the 0 that Initialize passes when the application has no language
    // settings.
    switch (iLanguageId) {
    case 1031:
    case 2055:
    case 3079:
    case 4103:
    case 5127:
        return QStringLiteral("German");
    default:
        return QStringLiteral("English");
    }
}

} // namespace

TAddinModule::TAddinModule(IApplication *iApplication, IAddinSite *iSite)
    : Ribbon(std::make_shared<TRibbonTab>())
    , TaskPaneManager(std::make_unique<TTaskPaneManager>())
    , FApplication(TComPtr<IApplication>::Share(iApplication))
    , FSite(TComPtr<IAddinSite>::Share(iSite))
{
    Ribbon->Id = QStringLiteral("MorvexAddin");
    Ribbon->Caption = QStringLiteral("Morvex");
    CreateRibbonControls();
    BindRibbonHandlers();
}

TAddinModule::~TAddinModule()
{
    // After a complete Finalize the sink, the globals and the command bars need nothing more. The
    // calls count when Finalize threw part way and the module is freed with steps still open.
    DisconnectAppEvents();
    DisconnectCommandBars();
    ClearGlobals();
    RestoreMessageSink();
}

// A throw at any step leaves the earlier ones in place; OnConnection then calls AbandonStart to
// undo them. The site may be null: the panes are then not connected, the skin is that of colour
// scheme 0 and no tab is handed over.
void TAddinModule::Initialize()
{
    // 1.
    FEnabled = true;
    // 2. The host makes the task panes of the items from now on.
    AddinModule = this;
    ExcelApplication = FApplication.Get();
    ::TaskPaneManager = TaskPaneManager.get();
    if (FSite)
        TaskPaneManager->Connect(FSite.Get());
    // The positions are fixed: item 0 is the filter pane and item 1 the object pane.
    FilterTaskPaneItem = TaskPaneManager->Item(0);
    ObjectTaskPaneItem = TaskPaneManager->Item(1);
    // 3. The platform needs no start routine for libraries.
    // 4. Without a parent: it lives until Finalize frees it.
    FStyleModule = std::make_unique<TStyleModuleForm>();
    InstallMessageSink();
    // 5.
    ConnectCommandBars();
    // 6.
    const TComPtr<ILanguageSettings> language = FApplication->LanguageSettings();
    FStyleModule->LoadLanguage(
        LanguageWord(language ? language->LanguageID(LanguageIdUserInterface) : 0));
    // 7.
    FStyleModule->LoadSkin(ColorSchemaToSkinName(FSite ? FSite->ColorScheme() : 0));
    // 8.
    InitializeGlobals();
    // Set only once InitializeGlobals has returned, so FinalizeGlobals is not run for a global
    // state whose making failed.
    FGlobalsCreated = true;
    // 9. The host shows the tab from now on; its walks invalidate it there.
    if (FSite)
        FSite->SetRibbon(Ribbon);
    InitializeRibbon();
    // The events once everything their handlers read is there.
    ConnectAppEvents();
}

void TAddinModule::Finalize()
{
    // Events and command bars are cut off first, so that none of their handlers runs while the
    // state they read is being freed. The global pointers go after FinalizeGlobals and the style
    // module, which can therefore still use them.
    DisconnectAppEvents();
    // 1.
    DisconnectCommandBars();
    // 2. The settings flags are written before anything of the global state is freed.
    if (std::exchange(FGlobalsCreated, false))
        FinalizeGlobals();
    // 3. The host's application gets its own style back.
    FStyleModule.reset();
    ClearGlobals();
    RestoreMessageSink();
}

void TAddinModule::AbandonStart()
{
    // Each step runs whatever the one before did: the start's own error is the one reported.
    const auto step = [](const auto &iStep) {
        try {
            iStep();
        } catch (...) {
        }
    };
    step([this] { DisconnectAppEvents(); });
    step([this] { DisconnectCommandBars(); });
    step([this] {
        if (std::exchange(FGlobalsCreated, false))
            FinalizeGlobals();
    });
    // The tab is shared with the host, which could otherwise go on holding it after the module is
    // gone.
    step([this] {
        if (FSite)
            FSite->SetRibbon(nullptr);
    });
    step([this] { FStyleModule.reset(); });
    ClearGlobals();
    RestoreMessageSink();
}

void TAddinModule::InstallMessageSink()
{
    // A second installation would record the add-in's own sink as the previous one, and the host's
    // would be lost.
    if (FMessageSink)
        return;
    FMessageSink = std::make_unique<TDialogMessageSink>();
    FPreviousSink = MessageSink();
    SetMessageSink(FMessageSink.get());
}

void TAddinModule::RestoreMessageSink()
{
    if (!FMessageSink)
        return;
    // Another sink set since stays; only the add-in's own is taken back.
    if (MessageSink() == FMessageSink.get())
        SetMessageSink(FPreviousSink);
    // The own sink is freed only after it has been replaced as the current one, so MessageSink()
    // is not left pointing to it.
    FPreviousSink = nullptr;
    FMessageSink.reset();
}

void TAddinModule::ClearGlobals()
{
    // Only the module that published itself clears the globals. This also makes repeated calls
    // harmless, since AddinModule is null after the first.
    if (AddinModule != this)
        return;
    // The plain name means the module's own member here; the global pointer of the same name needs
    // the leading colons.
    TaskPaneManager->Disconnect();
    AddinModule = nullptr;
    ExcelApplication = nullptr;
    ::TaskPaneManager = nullptr;
    FilterTaskPaneItem = nullptr;
    ObjectTaskPaneItem = nullptr;
}

void TAddinModule::ColorSchemeChanged(int iColorScheme)
{
    // A scheme change can arrive before Initialize has made the style module. It needs no catching
    // up, because Initialize asks the site for the scheme itself.
    if (!FStyleModule)
        return;
    FStyleModule->LoadSkin(ColorSchemaToSkinName(iColorScheme));
    // Comes after the skin, because the glyphs are read from the current skin's image lists.
    ReloadRibbonGlyphs();
}

void TAddinModule::ConnectCommandBars()
{
    // The old sink goes first, so two are never connected at once, and a failing connection leaves
    // the field null.
    DisconnectCommandBars();
    const TComPtr<ICommandBars> commandBars = FApplication->CommandBars();
    FCommandBarEvent = TCommandBarEvent::Connect(this, commandBars.Get());
}

void TAddinModule::DisconnectCommandBars()
{
    // Cleared first: a failing disconnect never leaves the field on a freed sink.
    if (TCommandBarEvent *sink = std::exchange(FCommandBarEvent, nullptr))
        sink->Disconnect();
}
