// The add-in library as the host meets it: its exported symbols, its class objects, its type
// information and MVX_TEST, loaded in this process and in a bare one.

#include "tests/support/PrintQt.h"
#include "excel/MorvexAddin_IMPL.h"
#include "platform/com/ComVariant.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>

namespace {

using TGetClassObject = HRESULT (*)(const TGuid &, const TGuid &, void **);
using TCanUnloadNow = HRESULT (*)();

// The library loaded for one test, unloaded when the test ends.
class AddinLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol during the load, so an unresolved one fails here with a
        // dlerror text instead of at a later call. RTLD_LOCAL keeps the library's symbols out of
        // the global lookup scope, so the entry points have to be fetched through the handle.
        FHandle = dlopen(ADDIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(FHandle, nullptr) << dlerror();
        GetClassObject = reinterpret_cast<TGetClassObject>(dlsym(FHandle, "DllGetClassObject"));
        CanUnloadNow = reinterpret_cast<TCanUnloadNow>(dlsym(FHandle, "DllCanUnloadNow"));
        ASSERT_TRUE(GetClassObject && CanUnloadNow);
    }
    void TearDown() override
    {
        // The handle is null when the load failed, since TearDown still runs after a fatal failure
        // in SetUp. Interface pointers must be locals of the test body: those are released before
        // this point, while a fixture member would call Release in code that may already be
        // unmapped.
        if (FHandle)
            dlclose(FHandle);
    }

    // The check is non-fatal because a fatal one cannot be used in a function that returns a
    // value. A failed call therefore yields an empty pointer, which callers have to test before
    // use.
    TComPtr<IClassFactory> Factory()
    {
        TComPtr<IClassFactory> factory;
        EXPECT_EQ(GetClassObject(CLASS_coMorvexAddin,
                                 IID_IClassFactory,
                                 reinterpret_cast<void **>(factory.Receive())),
                  S_OK);
        return factory;
    }
    // Goes through the class factory as a COM client would, with no outer object. The result is
    // empty if either step failed, so the tests assert it before calling through it.
    TComPtr<IDispatch> CreateObject()
    {
        TComPtr<IDispatch> object;
        TComPtr<IClassFactory> factory = Factory();
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(
                          nullptr, IID_IDispatch, reinterpret_cast<void **>(object.Receive())),
                      S_OK);
        }
        return object;
    }

    // Both pointers are filled by SetUp and point into the loaded library, so they are valid only
    // until TearDown closes it.
    TGetClassObject GetClassObject = nullptr;
    TCanUnloadNow CanUnloadNow = nullptr;

private:
    void *FHandle = nullptr;
};

// Calls one method with its arguments in their declared order.
HRESULT Call(IDispatch *iObject, TDispId iDispId, QVariantList iArgs, QVariant &oResult)
{
    // IDispatch::Invoke expects the last argument first, so "Ws", "Filter" is passed as "Filter",
    // "Ws". The list is taken by value, which leaves the caller's table row in its declared order.
    std::reverse(iArgs.begin(), iArgs.end());
    // The structure borrows the storage of iArgs, which lives until the call has returned. The
    // null pointer and the final 0 mean that no argument is named.
    TDispParams params { iArgs.data(), nullptr, std::uint32_t(iArgs.size()), 0 };
    return iObject->Invoke(iDispId,
                           IID_NULL,
                           1033,
                           DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                           &params,
                           &oResult,
                           nullptr,
                           nullptr);
}

// Reads the dynamic symbol table with nm, so anything that becomes visible by accident fails the
// comparison as surely as a lost entry point does.
TEST(AddinSymbols, OnlyTheFourEntryPointsAreExported)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), { "-D", "--defined-only", ADDIN_LIBRARY });
    ASSERT_TRUE(nm.waitForFinished(60000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    QStringList names;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        // A line such as "0000000000001139 T DllGetClassObject" splits into address, type and
        // name. The empty piece after the last line break has a single part, gets type 0 and is
        // skipped.
        const QList<QByteArray> parts = line.simplified().split(' ');
        // Lower-case types other than u, v and w are local: listed, but not exported.
        const char type = parts.size() >= 3 && !parts[1].isEmpty() ? parts[1][0] : 0;
        if (type && (QChar::isUpper(type) || QByteArray("uvw").contains(type)))
            names.append(QString::fromLatin1(parts.last()));
    }
    names.sort();
    EXPECT_EQ(names,
              QStringList({ "DllCanUnloadNow",
                            "DllGetClassObject",
                            "DllRegisterServer",
                            "DllUnregisterServer" }));
}

TEST_F(AddinLibrary, ClassObjectResults)
{
    const TGuid otherClass = ComGuid("{00000000-1111-2222-3333-444444444444}");
    struct TCase
    {
        const char *Name;
        TGuid Clsid;
        TGuid Iid;
        // False passes a null pointer instead of the address of the local variable.
        bool OutPointer;
        HRESULT Result;
    };
    const TCase cases[] = {
        { "the class factory", CLASS_coMorvexAddin, IID_IClassFactory, true, S_OK },
        { "the factory as IUnknown", CLASS_coMorvexAddin, IID_IUnknown, true, S_OK },
        { "an interface the factory lacks",
          CLASS_coMorvexAddin,
          IID_IDispatch,
          true,
          E_NOINTERFACE },
        { "an unknown class", otherClass, IID_IClassFactory, true, CLASS_E_CLASSNOTAVAILABLE },
        { "no out-pointer", CLASS_coMorvexAddin, IID_IClassFactory, false, E_POINTER },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // The start value is deliberately not null: a failing call has to clear it. If an unknown
        // class left the 1 in place, the check below would compare true with false and fail.
        void *object = reinterpret_cast<void *>(1);
        EXPECT_EQ(GetClassObject(row.Clsid, row.Iid, row.OutPointer ? &object : nullptr),
                  row.Result);
        if (row.OutPointer) {
            EXPECT_EQ(object != nullptr, Succeeded(row.Result));
        }
    }
}

// The steps build on each other: each S_OK from CanUnloadNow shows that the count is back at zero
// before the next kind of holder is tried, so a leak shows up at the step that caused it.
TEST_F(AddinLibrary, CreatesTheClassAndCanUnloadOnlyWhenNothingLives)
{
    TComPtr<IClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(CanUnloadNow(), S_OK) << "a factory alone keeps nothing loaded";

    void *object = nullptr;
    // A non-null outer object asks for aggregation. The factory serves as the outer object only
    // because it is a valid IUnknown at hand.
    EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IDispatch, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, nullptr), E_POINTER);
    EXPECT_EQ(CanUnloadNow(), S_OK) << "failed creations leave no object behind";

    TComPtr<IDispatch> dual;
    // The pointer received for IID_IcoMorvexAddin is used as an IDispatch without conversion, so
    // that interface has to begin with the methods of IDispatch.
    EXPECT_EQ(factory->CreateInstance(
                  nullptr, IID_IcoMorvexAddin, reinterpret_cast<void **>(dual.Receive())),
              S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    TComPtr<IDispatch> second = dual;
    // Dropping the first pointer leaves one reference through the second, so the library must
    // still refuse to unload. Only clearing both ends the object.
    dual = TComPtr<IDispatch>();
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "a second reference keeps the object";
    second = TComPtr<IDispatch>();
    EXPECT_EQ(CanUnloadNow(), S_OK);

    // No object is alive here, so the S_FALSE that follows comes from the lock alone. Each lock
    // needs its matching unlock, or the library would never report that it can go.
    EXPECT_EQ(factory->LockServer(true), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(false), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

// One method as the type library gives it: "Name(Arg, Arg=Default, [Optional=Default]) ->
// Result", where "PAIRS" stands for the twenty optional dimension and item pairs.
QString Describe(const TComMethodInfo &iMethod)
{
    // The line begins with the dispatch id. An argument without a default is marked "!", and one
    // whose default is empty is shown bare, so "Input!" and "Workspace" differ in whether a caller
    // may leave them out.
    QStringList args;
    for (const TComArgInfo &arg : iMethod.Args) {
        QString text = arg.Name;
        if (arg.HasDefault && !arg.Default.isEmpty())
            text += u'=' + arg.Default;
        if (!arg.HasDefault)
            text += QStringLiteral("!");
        args.append(arg.Optional ? u'[' + text + u']' : text);
    }
    QString joined = args.join(QStringLiteral(", "));
    QStringList pairs;
    for (int i = 1; i <= 20; ++i)
        pairs << QStringLiteral("[Dimension%1], [Item%1]").arg(i);
    // The replacement needs the whole run from "[Dimension1], [Item1]" to "[Dimension20],
    // [Item20]" in exactly this order. A pair that is missing, renamed or no longer optional
    // leaves the long text standing and fails the comparison.
    joined.replace(pairs.join(QStringLiteral(", ")), QStringLiteral("PAIRS"));
    return QStringLiteral("%1 %2(%3) -> %4")
        .arg(iMethod.DispId)
        .arg(iMethod.Name, joined, iMethod.ResultName);
}

TEST_F(AddinLibrary, TypeInformationOfTheWorksheetFunctions)
{
    TComPtr<IDispatch> object = CreateObject();
    ASSERT_TRUE(object);
    std::uint32_t count = 0;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    TComPtr<ITypeInfo> info;
    ASSERT_EQ(object->GetTypeInfo(0, 1033, info.Receive()), S_OK);
    // Index 0 is the only valid one, as the count of 1 says. The temporary pointer lives until the
    // call has returned, so its receiving address stays valid.
    EXPECT_EQ(object->GetTypeInfo(1, 1033, TComPtr<ITypeInfo>().Receive()), TYPE_E_ELEMENTNOTFOUND);

    const TComTypeLibInfo &library = *info->ContainingTypeLib();
    EXPECT_EQ(library.Name, "MorvexAddin");
    EXPECT_EQ(library.HelpString, "MorvexAddin Library");
    // Clients bind to the library, class and interface by these identifiers, so they are compared
    // as literal text. A changed constant then fails here instead of changing the expectation
    // along with it.
    EXPECT_EQ(library.LibId.ToString(), "{FE766F1E-43BC-4BAA-852E-890ABFA9CA2B}");
    EXPECT_EQ(library.VersionText(), "1.0");
    EXPECT_EQ(library.Lcid, 1033u);
    // Fatal, because the checks that follow read the first element.
    ASSERT_EQ(library.Classes.size(), 1);
    EXPECT_EQ(library.Classes[0].Name, "coMorvexAddin");
    EXPECT_EQ(library.Classes[0].Clsid.ToString(), "{60D17853-36A1-4DB7-9608-5EAC8F07F95B}");
    EXPECT_EQ(library.Classes[0].HelpString, "MorvexAddin - Excel");
    EXPECT_EQ(library.Classes[0].DefaultInterface, IID_IcoMorvexAddin);

    const TComInterfaceInfo &dispatch = *info->InterfaceInfo();
    EXPECT_EQ(dispatch.Name, "IcoMorvexAddin");
    EXPECT_EQ(dispatch.Iid.ToString(), "{4A429257-DC60-4606-8DBB-C363283186D5}");
    EXPECT_EQ(dispatch.HelpString, "Dispatch interface for coMorvexAddin Object");
    QStringList methods;
    for (const TComMethodInfo &method : dispatch.Methods)
        methods.append(Describe(method));
    // The comparison includes the order and the dispatch ids. Clients may store an id and call by
    // it, so renumbering a method breaks them even when its name stays.
    const QStringList expected = {
        "201 MVX_TEST(Input!) -> Output",
        "202 MVX_WS_GETCONSVALUE(Workspace, Consolidate, Field, [Aggregation=SUM], PAIRS) -> Out",
        "203 MVX_WS_SETCONSVALUE(Workspace, Consolidate, Field, [Aggregation=SUM], [Input=NONE], "
        "PAIRS) -> Out",
        "204 MVX_WS_FILTERTEXT(Workspace, Filter) -> Out",
        "205 MVX_WS_ITEMBYNAME(Workspace, Items, Name, [Format=CAPTION1]) -> Out",
        "206 MVX_WS_ITEMBYNUMBER(Workspace, Items, Number=1, [Format=CAPTION1]) -> Out",
        "207 MVX_WS_ITEMSCOUNT(Workspace, Items) -> Out",
        "208 MVX_WS_TREEITEMBYNAME(Workspace, TreeItems, Name, [Format=CAPTION1]) -> Out",
        "209 MVX_WS_TREEITEMBYNUMBER(Workspace, TreeItems, Number=1, [Format=CAPTION1], "
        "[Indent=FALSE]) -> Out",
        "210 MVX_WS_TREEITEMSCOUNT(Workspace, TreeItems) -> Out",
        "211 MVX_DB_GETTABLEVALUE(Table, Field, [Aggregation=SUM], PAIRS) -> Out",
        "212 MVX_DB_SETTABLEVALUE(Table, Field, [Aggregation=SUM], [Input=NONE], PAIRS) -> Out",
        "213 MVX_DB_ITEMBYNAME(Dimension, Name, [Format=CAPTION1]) -> Out",
        "214 MVX_DB_TREEITEMBYNAME(Dimension, Tree, Name, [Format=CAPTION1]) -> Out",
    };
    EXPECT_EQ(methods, expected);
    // The value functions' argument counts: 44 and 45 on the workspace side, 43 and 44 on the
    // database side.
    EXPECT_EQ(dispatch.FindMethod(202)->Args.size(), 44);
    // The twenty pairs make 40 arguments. Method 202 adds Workspace, Consolidate, Field and
    // Aggregation for 44, and 203 also has Input for 45; 211 adds Table, Field and Aggregation for
    // 43, and 212 has Input as well for 44.
    EXPECT_EQ(dispatch.FindMethod(203)->Args.size(), 45);
    EXPECT_EQ(dispatch.FindMethod(211)->Args.size(), 43);
    EXPECT_EQ(dispatch.FindMethod(212)->Args.size(), 44);
}

TEST_F(AddinLibrary, DispatchResults)
{
    TComPtr<IDispatch> object = CreateObject();
    ASSERT_TRUE(object);
    TDispId id = 0;
    // The type library spells the name in capitals, so finding it in lower case shows that the
    // lookup ignores case.
    const QString lower = QStringLiteral("mvx_test");
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &lower, 1, 1033, &id), S_OK);
    EXPECT_EQ(id, 201);
    const QString unknown = QStringLiteral("MVX_NONE");
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &unknown, 1, 1033, &id), DISP_E_UNKNOWNNAME);
    // The variable still held 201 from the successful lookup, so the failing call must have
    // overwritten it.
    EXPECT_EQ(id, DISPID_UNKNOWN);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, nullptr, 1, 1033, &id), E_POINTER);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &lower, 1, 1033, nullptr), E_POINTER);
    const QString two[] = { QStringLiteral("MVX_TEST"), QStringLiteral("Input") };
    TDispId ids[2] = {};
    // The second name is the argument of MVX_TEST. Names of arguments are not resolved: a request
    // for more than one name is refused as a whole, in line with the refusal of named arguments
    // further down.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, two, 2, 1033, ids), E_INVALIDARG);

    struct TCase
    {
        const char *Name;
        TDispId DispId;
        QVariantList Args;
        HRESULT Result;
        // Compared only when the call succeeds.
        QVariant Value;
    };
    // Serves only as an argument. Turning an object into a value asks for its default member,
    // which this class does not have, so the call ends in DISP_E_MEMBERNOTFOUND.
    TComPtr<IDispatch> other = CreateObject();
    // Empty and Null count as given and become an empty text, while an omitted argument counts as
    // absent. MVX_TEST has no default for its argument and so fails without one, whereas 202 has a
    // default for every argument and runs with none. An error value is refused even by a function
    // that would otherwise only report the missing session. Member 215 is one past the last id.
    const TCase cases[] = {
        { "a text", 201, { QStringLiteral("x") }, S_OK, QStringLiteral("Test:x") },
        { "a number", 201, { 2.5 }, S_OK, QStringLiteral("Test:2.5") },
        { "a large whole number", 201, { 123456 }, S_OK, QStringLiteral("Test:123456") },
        { "a Boolean", 201, { true }, S_OK, QStringLiteral("Test:True") },
        { "Empty", 201, { VarEmpty() }, S_OK, QStringLiteral("Test:") },
        { "Null", 201, { VarNull() }, S_OK, QStringLiteral("Test:") },
        { "no argument", 201, {}, DISP_E_PARAMNOTFOUND, QVariant() },
        { "an omitted argument", 201, { VarMissing() }, DISP_E_PARAMNOTFOUND, QVariant() },
        { "too many arguments", 201, { 1, 2 }, DISP_E_BADPARAMCOUNT, QVariant() },
        { "an error value", 201, { VarError(E_FAIL) }, DISP_E_TYPEMISMATCH, QVariant() },
        { "a reference to nothing",
          201,
          { VarDispatch(nullptr) },
          DISP_E_TYPEMISMATCH,
          QVariant() },
        { "an object without a default value",
          201,
          { VarDispatch(other.Get()) },
          DISP_E_MEMBERNOTFOUND,
          QVariant() },
        // The library's own globals hold no session: the functions say so in their value.
        { "a workspace function",
          204,
          { "Ws", "Filter" },
          S_OK,
          QStringLiteral("#Not connected.") },
        { "a value function, defaults only", 202, {}, S_OK, QStringLiteral("#Not connected.") },
        { "a database function", 213, { "Product", "A" }, S_OK, QStringLiteral("#Not connected.") },
        { "a value function with an error value",
          202,
          { "Ws", "Cons", VarError(E_FAIL) },
          DISP_E_TYPEMISMATCH,
          QVariant() },
        { "an unknown member", 215, {}, DISP_E_MEMBERNOTFOUND, QVariant() },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // The marker text shows whether a call wrote its result: a failing call has to leave it as
        // it was.
        QVariant result = QStringLiteral("untouched");
        // Comparing the codes as text makes a mismatch readable in the test output.
        EXPECT_EQ(HResultText(Call(object.Get(), row.DispId, row.Args, result)),
                  HResultText(row.Result));
        EXPECT_EQ(result, Succeeded(row.Result) ? row.Value : QVariant("untouched"));
    }

    // Announces one named argument and no positional ones, which is refused before anything is
    // run.
    TDispParams named { nullptr, &id, 0, 1 };
    EXPECT_EQ(
        object->Invoke(201, IID_NULL, 1033, DISPATCH_METHOD, &named, nullptr, nullptr, nullptr),
        DISP_E_NONAMEDARGS);
    // The interface id of Invoke is reserved and must be IID_NULL. The call also lacks its
    // argument, so this result shows that the interface id is checked before the arguments.
    TDispParams none;
    EXPECT_EQ(
        object->Invoke(201, IID_IDispatch, 1033, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
}

TEST(AddinBareProcess, LoadsAndAnswersWithoutApplicationOrDisplay)
{
    // Starts from the full environment, so that search paths and the like still reach the child,
    // and takes out just the variables through which Qt would find a display or a platform plugin.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(BARE_HOST), { ADDIN_LIBRARY });
    // Also false when the host could not be started, not only when the minute runs out.
    ASSERT_TRUE(host.waitForFinished(60000));
    const QString output = QString::fromUtf8(host.readAll());
    EXPECT_EQ(host.exitCode(), 0) << qPrintable(output);
    // Each line holds a step, its result code and, where there is one, a value; steps without a
    // value end in a space. The unload question is answered twice: 1 is S_FALSE while the object
    // lives, 0 is S_OK once it is released.
    EXPECT_EQ(output.split(u'\n', Qt::SkipEmptyParts),
              QStringList({ "application none",
                            "DllGetClassObject 0x00000000 ",
                            "CreateInstance 0x00000000 ",
                            "GetIDsOfNames 0x00000000 201",
                            "Invoke 0x00000000 Test:x",
                            "DllCanUnloadNow 0x00000001 ",
                            "DllCanUnloadNow 0x00000000 " }));
}

} // namespace
