// Add-ins in the host: loading from a sandbox registry, broken registrations, the site's
// messages and colour scheme, variants across a real library boundary, and the end at exit.

#include "platform/com/ComAddin.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/HostAddins.h"
#include "platform/excel/HostPaneDocks.h"
#include "platform/excel/HostRibbonBar.h"
#include "platform/excel/HostWindow.h"
#include "platform/excel/tests/support/TestAddin.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/UtilModal.h"
#include "tests/support/PrintQt.h"
#include "tests/support/TestSandbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QToolButton>
#include <QInputDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>

namespace {

const QString ProgId = QStringLiteral("HostTest.Addin");

// True while the library is loaded in this process.
bool LibraryLoaded(const char *iPath)
{
    // RTLD_NOLOAD gives a handle just when the library is already resident and never loads it.
    // That handle still adds a reference, so it is closed again; otherwise the question itself
    // would keep the library loaded and spoil later checks.
    void *handle = dlopen(iPath, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// One registration as the registration issue lays it out, with the parts a test leaves out.
struct TRegistration
{
    // The defaults together make a registration that loads, so Register({}) is the good case and a
    // test names just the field it changes.
    QString AddinKey = ProgId; // under the add-in list
    QList<TRegRoot> AddinRoots = { TRegRoot::CurrentUser };
    quint32 LoadBehavior = 3;
    QString ClassesKey = ProgId; // Software\Classes\<this>
    TRegRoot ClassRoot = TRegRoot::CurrentUser;
    QString Clsid = CLASS_TestAddin.ToString(); // "" writes no CLSID subkey
    QString Library = QStringLiteral(TEST_ADDIN_LIBRARY); // "" writes no InprocServer32 key
};

// The asserts need a void function, and a failing one ends this helper but not the calling test.
void Register(const TRegistration &iRegistration)
{
    // The add-in list entry is written once per root, while the class entries below go to
    // ClassRoot alone. A test can so list an add-in for all users and keep its classes with the
    // current user, or the other way round.
    for (const TRegRoot root : iRegistration.AddinRoots) {
        TRegKey addin;
        ASSERT_TRUE(addin.Open(root, ComAddinsKey + u'\\' + iRegistration.AddinKey, true));
        ASSERT_TRUE(addin.WriteDword(QStringLiteral("LoadBehavior"), iRegistration.LoadBehavior));
    }
    TRegKey progId;
    ASSERT_TRUE(progId.Open(iRegistration.ClassRoot,
                            QStringLiteral("Software\\Classes\\") + iRegistration.ClassesKey,
                            true));
    // Without a class id there is no CLSID key to write either, so Library is ignored in that
    // case.
    if (iRegistration.Clsid.isEmpty())
        return;
    ASSERT_TRUE(progId.SubKey(QStringLiteral("CLSID")).WriteString(QString(), iRegistration.Clsid));
    TRegKey server;
    ASSERT_TRUE(server.Open(iRegistration.ClassRoot,
                            QStringLiteral("Software\\Classes\\CLSID\\") + iRegistration.Clsid,
                            true));
    // The class key is opened above even when the library is left out. The host then finds the
    // class but no InprocServer32 below it, which is a different failure from an unknown class.
    if (!iRegistration.Library.isEmpty()) {
        ASSERT_TRUE(server.SubKey(QStringLiteral("InprocServer32"))
                        .WriteString(QString(), iRegistration.Library));
    }
}

class THostAddinsTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: the sandbox stands before the host
    // starts and outlives it, and the add-ins go before the windows and the application they were
    // given.
    TTestSandbox Sandbox;
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    // As in the program: the windows show the add-ins' ribbon tabs and panes.
    THostWindowSet Windows { *App.Get() };
    std::unique_ptr<THostAddins> Addins = std::make_unique<THostAddins>(*App.Get());

    // The windows are built before the add-ins, so the two can be joined only here, once both
    // exist.
    THostAddinsTest() { Windows.SetAddins(Addins.get()); }

    // Registers the test add-in and loads it; its probe, or nothing.
    TComPtr<ITestAddinProbe> LoadTestAddin()
    {
        // A failed load is noted but does not stop the test here, as this function returns a
        // value. Callers therefore assert the probe before they use it.
        Register({});
        Addins->LoadFromRegistry();
        EXPECT_EQ(Addins->Messages(), QStringList());
        return ComQuery<ITestAddinProbe>(Addins->Object(ProgId));
    }
    QVariant Evaluate(IWorksheet *iSheet, const QString &iFormula)
    {
        // Z1 serves as scratch cell, away from the cells the tests fill. Each call overwrites the
        // formula of the one before.
        const TComPtr<IRange> cell = iSheet->Range(QStringLiteral("Z1"));
        cell->SetFormula(iFormula);
        return cell->Value();
    }
};

TEST_F(THostAddinsTest, LoadsStartsJoinsItsFunctionsAndUnloadsAtTheEnd)
{
    // Language, colour scheme and workbook are set up before the add-in is loaded, because its
    // start entry records what it finds at that moment: scheme=3, lcid=1031 and workbooks=1.
    App->SetLanguageId(1031);
    Addins->SetColorScheme(3);
    const TComPtr<IWorkbook> book = App->Workbooks()->Add();
    const TComPtr<IWorksheet> sheet = book->ActiveSheet();
    {
        // The probe lives in this inner block so that its reference is gone before the second load
        // below, which checks that the library is unloaded.
        const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
        ASSERT_TRUE(probe);
        EXPECT_EQ(Addins->Loaded(), QStringList { ProgId });
        EXPECT_EQ(probe->Journal(), QStringList { "start scheme=3 lcid=1031 workbooks=1" });
        EXPECT_TRUE(LibraryLoaded(TEST_ADDIN_LIBRARY));

        sheet->Range(QStringLiteral("A1"))->SetValue(5.0);
        EXPECT_EQ(Evaluate(sheet.Get(), QStringLiteral("=TESTADDIN_ECHO(\"x\")")), QVariant("x"));
        // The lower-case name shows that functions are found without regard to case. The reference
        // A1 arrives as an object, not as the number in it; the library reads the 5 from that
        // object.
        EXPECT_EQ(Evaluate(sheet.Get(), QStringLiteral("=testaddin_kind(A1)")),
                  QVariant("Object Double 5"));
        EXPECT_EQ(Evaluate(sheet.Get(), QStringLiteral("=TESTADDIN_ECHO(#N/A)")),
                  VarError(XL_ERR_NA));

        // A probe held past the end keeps the library loaded.
        Addins->End();
        EXPECT_EQ(probe->Journal().last(), QStringLiteral("end"));
        EXPECT_TRUE(Addins->Loaded().isEmpty());
        // The end also takes the add-in's functions from the host, so the same formula that gave
        // "x" above now gives the error for an unknown name.
        EXPECT_EQ(Evaluate(sheet.Get(), QStringLiteral("=TESTADDIN_ECHO(\"x\")")),
                  VarError(XL_ERR_NAME));
    }

    // Nothing held: the end unloads it.
    Addins->LoadFromRegistry();
    // The registration is still in the sandbox, so the same THostAddins can load the add-in again
    // after its end.
    EXPECT_EQ(Addins->Loaded(), QStringList { ProgId });
    Addins->End();
    EXPECT_FALSE(LibraryLoaded(TEST_ADDIN_LIBRARY));
}

// Each broken registration is reported once, naming the ProgID and the step; the host goes on
// and loads the add-ins that work.
TEST(HostAddins, BrokenRegistrations)
{
    struct TCase
    {
        const char *Name;
        // Changes the registration after the loop has given it a name and a class id of its own. A
        // case that expects to load must therefore set CLASS_TestAddin itself, while the case of a
        // class the library lacks has nothing left to change.
        std::function<void(TRegistration &)> Break;
        bool Loaded;
        QString Message; // a part of the one report; "" for none
    };
    const QString missing = QStringLiteral("/nonexistent/Missing.dll");
    // The failures follow the steps of a load: class id, InprocServer32, library,
    // DllGetClassObject, CreateInstance, start. The two codes are the standard COM ones:
    // 0x80040111 for a class that is not available and 0x80004005 for an unspecified failure.
    const QList<TCase> cases = {
        { "no InprocServer32",
          [](TRegistration &r) { r.Library.clear(); },
          false,
          "\"HostTest.Broken\" not loaded, InprocServer32: no library path in "
          "Software\\Classes\\CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32." },
        { "a missing file",
          [&](TRegistration &r) { r.Library = missing; },
          false,
          "\"HostTest.Broken\" not loaded, library: \"/nonexistent/Missing.dll\" does not exist." },
        { "a relative path",
          [](TRegistration &r) { r.Library = QStringLiteral("HostTestAddin.dll"); },
          false,
          "not loaded, library: \"HostTestAddin.dll\" is no absolute path." },
        { "no DllGetClassObject",
          [](TRegistration &r) { r.Library = QStringLiteral(NO_ENTRY_LIBRARY); },
          false,
          "not loaded, DllGetClassObject: " },
        { "a class the library lacks",
          [](TRegistration &) {},
          false,
          "not loaded, DllGetClassObject: failed with 0x80040111." },
        { "CreateInstance failing",
          [](TRegistration &r) { r.Clsid = CLASS_TestAddinNoObject.ToString(); },
          false,
          "not loaded, CreateInstance: failed with 0x80004005." },
        { "the start failing",
          [](TRegistration &r) { r.Clsid = CLASS_TestAddinStartFails.ToString(); },
          false,
          "not loaded, start: failed with 0x80004005." },
        { "no class id",
          [](TRegistration &r) { r.Clsid.clear(); },
          false,
          "not loaded, class id: no Software\\Classes\\HostTest.Broken\\CLSID." },
        { "a class id that is none",
          [](TRegistration &r) { r.Clsid = QStringLiteral("{not-a-class}"); },
          false,
          "not loaded, class id: \"{not-a-class}\" is no class id." },
        { "LoadBehavior 0", [](TRegistration &r) { r.LoadBehavior = 0; }, false, "" },
        { "classes only under HKEY_LOCAL_MACHINE",
          [](TRegistration &r) {
              r.Clsid = CLASS_TestAddin.ToString();
              // This moves the ProgID and the CLSID entries together; the add-in list entry stays
              // under the current user. The host has to look for classes in both roots to load it.
              r.ClassRoot = TRegRoot::LocalMachine;
          },
          true,
          "" },
        { "the add-in key in another letter case",
          [](TRegistration &r) {
              r.Clsid = CLASS_TestAddin.ToString();
              // Only the key in the add-in list changes its case; the class entries keep
              // "HostTest.Broken". The ProgID read from the list must still lead to them.
              r.AddinKey = QStringLiteral("HOSTTEST.broken");
          },
          true,
          "" },
        { "listed under both roots",
          [](TRegistration &r) {
              r.Clsid = CLASS_TestAddin.ToString();
              // Two list entries with one ProgID must give one loaded add-in: a second load would
              // put the name twice into the joined list compared below.
              r.AddinRoots = { TRegRoot::CurrentUser, TRegRoot::LocalMachine };
          },
          true,
          "" },
        { "listed for all users alone",
          [](TRegistration &r) {
              r.Clsid = CLASS_TestAddin.ToString();
              r.AddinRoots = { TRegRoot::LocalMachine };
          },
          true,
          "" },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        // A fresh sandbox for each case, so that entries written by one case cannot help or
        // disturb the next.
        TTestSandbox sandbox;
        // A class of its own, so that the working add-in's class entries do not mend it.
        TRegistration broken;
        // List entry and class entries are renamed together, otherwise the case would fail on a
        // missing ProgID and not at the step it is about.
        broken.AddinKey = broken.ClassesKey = QStringLiteral("HostTest.Broken");
        broken.Clsid = QStringLiteral("{00000000-1111-2222-3333-444444444444}");
        test.Break(broken);
        Register(broken);
        // A working add-in listed after it still loads.
        TRegistration working;
        // Class id and library keep their defaults, so this one is complete whatever the case did
        // to the other.
        working.AddinKey = working.ClassesKey = QStringLiteral("HostTest.Working");
        Register(working);

        const TComPtr<THostApplication> app
            = TComPtr<THostApplication>::Adopt(new THostApplication);
        THostWindowSet windows(*app.Get());
        THostAddins addins(*app.Get());
        windows.SetAddins(&addins);
        addins.LoadFromRegistry();
        // Sorted and put into lower case, as neither the load order nor the spelling of the key
        // matters here: "HOSTTEST.broken" and "HostTest.Working" compare as "hosttest.broken
        // hosttest.working".
        QStringList loaded = addins.Loaded();
        loaded.sort(Qt::CaseInsensitive);
        EXPECT_EQ(loaded.join(u' ').toLower(),
                  test.Loaded ? "hosttest.broken hosttest.working" : "hosttest.working");
        if (test.Message.isEmpty()) {
            EXPECT_EQ(addins.Messages(), QStringList());
        } else {
            // The size check does not end the test, so the lines below use value(0), which gives
            // an empty string when there is no report.
            EXPECT_EQ(addins.Messages().size(), 1) << addins.Messages().join(u'|').toStdString();
            EXPECT_TRUE(addins.Messages().value(0).startsWith("Add-in \"HostTest.Broken\" "));
            EXPECT_TRUE(addins.Messages().value(0).contains(test.Message))
                << addins.Messages().value(0).toStdString();
        }
        // The host goes on: a failed add-in is never called again.
        addins.SetColorScheme(9);
        addins.RunPostedMessages();
        const TComPtr<IWorkbook> book = app->Workbooks()->Add();
        book->ActiveSheet()
            ->Range(QStringLiteral("A1"))
            ->SetFormula(QStringLiteral("=TESTADDIN_ECHO(2)"));
        // The answer comes from an add-in that did load; in the failing cases that is
        // HostTest.Working alone.
        EXPECT_EQ(book->ActiveSheet()->Range(QStringLiteral("A1"))->Value(), QVariant(2.0));
        addins.End();
    }
}

TEST_F(THostAddinsTest, StartFailureDropsItsMessageAndUnloads)
{
    // The fields not named here keep their defaults, so nothing but the class differs from a good
    // registration.
    Register({ .Clsid = CLASS_TestAddinStartFails.ToString() });
    Addins->LoadFromRegistry();
    EXPECT_TRUE(Addins->Loaded().isEmpty());
    EXPECT_EQ(Addins->Messages().size(), 1);
    // The library is already gone before the posted messages are run below. The message the add-in
    // posted during its start must therefore be dropped and not delivered to it, which the count
    // of 1 confirms.
    EXPECT_FALSE(LibraryLoaded(TEST_ADDIN_LIBRARY));
    Addins->RunPostedMessages();
    EXPECT_EQ(Addins->DroppedMessages(), 1);
}

// Each kind of variant crosses the boundary both ways: the library's copy of the variant helpers
// recognises what the host made, and the host recognises what the library hands back.
TEST_F(THostAddinsTest, VariantKindsAcrossTheLibraryBoundary)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    TComPtr<IDispatch> object;
    // The add-in object is asked for IDispatch so that its functions can be invoked directly.
    // Through a formula the evaluation would stand between the host's variant and the library.
    probe->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(object.Receive()));
    ASSERT_TRUE(object);
    const TComPtr<IWorkbook> book = App->Workbooks()->Add();
    const TComPtr<IRange> cell = book->ActiveSheet()->Range(QStringLiteral("B2"));
    cell->SetValue(QStringLiteral("in a cell"));

    // Passes one positional argument and no named ones. The argument is taken by value, since the
    // parameter block needs the address of a variant that can be changed and lives through the
    // call.
    auto call = [&](TDispId iDispId, QVariant iArg, QVariant &oResult) {
        TDispParams params { &iArg, nullptr, 1, 0 };
        return object->Invoke(
            iDispId, IID_NULL, 0, DISPATCH_METHOD, &params, &oResult, nullptr, nullptr);
    };
    struct TCase
    {
        const char *Name;
        QVariant Value;
        // The library's own reading of the variant, which checks the way in. Echoed checks the way
        // back with the host's helpers, so a kind that just one side recognises fails one of the
        // two.
        QString Kind; // as the library tells it
        std::function<bool(const QVariant &)> Echoed; // as the host tells what came back
    };
    // Two rows need a closer look. The error is told as 0x800A07FA, whose low part 0x07FA is 2042,
    // the number of #N/A. The Range goes in as an object, but its echo is the text of the cell, so
    // the check compares with "in a cell".
    const QList<TCase> cases = {
        { "Empty", VarEmpty(), "Empty", VarIsEmpty },
        { "Null", VarNull(), "Null", VarIsNull },
        { "double", 1.5, "Double 1.5", [](const QVariant &v) { return v == QVariant(1.5); } },
        { "integer", 7, "Integer 7", [](const QVariant &v) { return v == QVariant(7); } },
        { "text", QStringLiteral("x"), "Text x", [](const QVariant &v) { return v == "x"; } },
        { "Boolean", true, "Bool true", [](const QVariant &v) { return v == QVariant(true); } },
        { "error",
          VarError(XL_ERR_NA),
          "Error 0x800A07FA",
          [](const QVariant &v) { return VarIsError(v) && VarErrorCode(v) == XL_ERR_NA; } },
        { "object",
          VarDispatch(cell.Get()),
          "Object Text in a cell",
          [](const QVariant &v) { return v == QStringLiteral("in a cell"); } },
        { "nothing", VarDispatch(nullptr), "Nothing", VarIsNothing },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        QVariant kind;
        // Dispatch id 302 tells the kind of its argument and 301 hands the argument back, as
        // TESTADDIN_KIND and TESTADDIN_ECHO do in formulas.
        ASSERT_EQ(call(302, test.Value, kind), S_OK);
        EXPECT_EQ(kind, test.Kind);
        QVariant echoed;
        ASSERT_EQ(call(301, test.Value, echoed), S_OK);
        EXPECT_TRUE(test.Echoed(echoed)) << echoed.toString().toStdString();
    }
    // The host's missing argument: the library gives the declared default, or refuses.
    QVariant result;
    // Function 302 declares a default for its argument, so the missing one is replaced and told as
    // text "dflt". Function 301 has none and must refuse with DISP_E_PARAMNOTFOUND.
    ASSERT_EQ(call(302, VarMissing(), result), S_OK);
    EXPECT_EQ(result, QVariant("Text dflt"));
    EXPECT_EQ(call(301, VarMissing(), result), DISP_E_PARAMNOTFOUND);
}

// An object that a message may name, standing for a pane instance.
class TTarget final : public TComObject, public IWeakReferenceSource
{
public:
    ~TTarget() override
    {
        // The weak reference can outlive this object, as a posted message may still hold it.
        // Disconnecting it here makes such a message find no target instead of a destroyed one.
        if (FWeak)
            FWeak->Disconnect();
    }
    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
        if (iIid != IID_IUnknown && iIid != IWeakReferenceSource::Iid)
            return E_NOINTERFACE;
        *oObject = static_cast<IWeakReferenceSource *>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }
    HRESULT GetWeakReference(IWeakReference **oReference) override
    {
        // Made at the first request and shared by later ones, so that a single Disconnect in the
        // destructor reaches every holder.
        if (!FWeak)
            FWeak = TComPtr<TComWeakReference>::Adopt(
                new TComWeakReference(static_cast<IWeakReferenceSource *>(this)));
        // This reference belongs to the caller; FWeak keeps its own until the target is destroyed.
        FWeak->AddRef();
        *oReference = FWeak.Get();
        return S_OK;
    }

private:
    TComPtr<TComWeakReference> FWeak;
};

TEST_F(THostAddinsTest, MessagesArriveInOrderAfterTheHandlerAndOnlyForLiveTargets)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    ASSERT_TRUE(probe);
    const TComPtr<IWorkbook> first = App->Workbooks()->Add();
    const TComPtr<IWorkbook> second = App->Workbooks()->Add();

    // Posted before and from an event handler: both after the handler returned, in order.
    probe->Post(1, nullptr);
    App->RaiseWorkbookOpen(first.Get());
    // Entry 0 is the start, so the handler's entries are 1 and 2. Message 1 was posted before the
    // event and still is not among them: delivery waits for RunPostedMessages.
    EXPECT_EQ(probe->Journal().mid(1),
              QStringList({ "WorkbookOpen Book1", "WorkbookOpen returns" }));
    Addins->RunPostedMessages();
    // Message 1 was posted by the test, message 11025 by the add-in's handler with the opened
    // workbook as target. They arrive in the order of posting.
    EXPECT_EQ(probe->Journal().mid(3), QStringList({ "message 1 none", "message 11025 Book1" }));

    // Targets gone by delivery are dropped: a closed workbook, a released pane.
    auto *pane = new TTarget;
    // Both targets are held by plain pointers with the one reference they are created with, so the
    // Release calls below decide exactly when each one dies.
    auto *keptPane = new TTarget;
    probe->Post(2, second.Get());
    probe->Post(3, pane);
    probe->Post(4, keptPane);
    // The test still holds a reference to the second workbook, so the object itself lives on. Its
    // message is dropped because the workbook is closed, not because its memory is gone.
    second->Close();
    // This gives up the test's reference before delivery, while keptPane is released after it. Had
    // the message held its target strongly, message 3 would still arrive.
    pane->Release();
    Addins->RunPostedMessages();
    keptPane->Release();
    EXPECT_EQ(probe->Journal().mid(5),
              QStringList({ "WorkbookBeforeClose Book2", "message 4 object" }));
    // The two are message 2 for the closed workbook and message 3 for the released pane.
    EXPECT_EQ(Addins->DroppedMessages(), 2);

    // A closed workbook is dropped when posted already.
    probe->Post(5, second.Get());
    Addins->RunPostedMessages();
    // Still the seven entries from before: the start, two for the opening, messages 1 and 11025,
    // the closing of Book2 and message 4. Message 5 raised the dropped count from 2 to 3 and left
    // no entry.
    EXPECT_EQ(probe->Journal().size(), 7);
    EXPECT_EQ(Addins->DroppedMessages(), 3);
}

TEST_F(THostAddinsTest, MessagePostedInsideAnEvaluationWaitsForItsEnd)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    ASSERT_TRUE(probe);
    const TComPtr<IWorkbook> book = App->Workbooks()->Add();
    // The function posts and runs the event loop while it is evaluated.
    EXPECT_EQ(Evaluate(book->ActiveSheet().Get(), QStringLiteral("=TESTADDIN_NESTED()")),
              QVariant("nested"));
    // The function ran the event loop between these two entries, yet no message stands between
    // them: the host held it back while the formula was being evaluated.
    EXPECT_EQ(probe->Journal().mid(1), QStringList({ "nested begins", "nested ends" }));
    // Here the Qt event queue brings the message, not RunPostedMessages. It shows that a message
    // held back is still delivered by the event loop once the evaluation is over.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(probe->Journal().mid(3), QStringList({ "message 1 none" }));
}

// A message posted from the after-cell-edit runs after the typed value was stored and its
// dependents recalculated.
TEST_F(THostAddinsTest, MessageFromAfterCellEditSeesTheStoredValue)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    ASSERT_TRUE(probe);
    // A window set of this test's own; the add-ins stay joined to the one in the fixture.
    THostWindowSet windows(*App.Get());
    THostWindow *window = windows.NewWorkbook();
    const TComPtr<IWorksheet> sheet = App->ActiveSheet();
    sheet->Range(QStringLiteral("B1"))->SetValue(1.0);
    sheet->Range(QStringLiteral("C1"))->SetFormula(QStringLiteral("=B1*2"));

    QStringList seen;
    // This handler runs before the new value is stored: the cell still shows "1" although 7 was
    // typed. Work that needs the new value has to be posted, as is done here.
    window->AddAfterCellEdit([&](IRange *iCell) {
        seen << QStringLiteral("after-cell-edit %1 %2").arg(iCell->Address(), iCell->Formula());
        probe->Post(11026, nullptr);
    });
    // Reads both cells at the time of delivery, so the entry shows what a posted message finds:
    // the typed value in B1 and the result in C1, which depends on it.
    probe->SetMessageHandler([&](int iMsg, IUnknown *) {
        seen << QStringLiteral("message %1 B1=%2 C1=%3")
                    .arg(iMsg)
                    .arg(sheet->Range(QStringLiteral("B1"))->Value().toDouble())
                    .arg(sheet->Range(QStringLiteral("C1"))->Value().toDouble());
    });
    // Row 1, column 2 is B1. The typed 7 replaces the 1, and C1 with =B1*2 goes from 2 to 14.
    ASSERT_TRUE(window->TypeIntoCell(1, 2, QStringLiteral("7")));
    // Typing has returned, but the message is still waiting; it runs with the call below.
    EXPECT_EQ(seen, QStringList({ "after-cell-edit $B$1 1" }));
    Addins->RunPostedMessages();
    EXPECT_EQ(seen, QStringList({ "after-cell-edit $B$1 1", "message 11026 B1=7 C1=14" }));
    // The handler refers to local variables of this test, while the add-in lives until the fixture
    // is torn down. It is taken away before those variables end.
    probe->SetMessageHandler({});
}

TEST_F(THostAddinsTest, ColourSchemeIsTold)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    ASSERT_TRUE(probe);
    // The result tells whether the value is accepted, not whether it changed, so setting 5 again
    // is also true. 256 and -1 are refused and leave the scheme at 5.
    EXPECT_TRUE(Addins->SetColorScheme(5));
    EXPECT_TRUE(Addins->SetColorScheme(5)); // no change, no event
    EXPECT_FALSE(Addins->SetColorScheme(256));
    EXPECT_FALSE(Addins->SetColorScheme(-1));
    EXPECT_EQ(Addins->ColorScheme(), 5);

    // From the View menu, answered through the modal seam.
    THostWindowSet &windows = Windows;
    THostWindow *window = windows.NewWorkbook();
    auto *action = window->findChild<QAction *>(QStringLiteral("ActionColorScheme"));
    ASSERT_TRUE(action);
    {
        // The responder answers the dialog in place of a user, who would otherwise have to close
        // it before trigger returns. The cast relies on the dialog being a QInputDialog.
        TModalResponderGuard guard([](QDialog *iDialog) {
            static_cast<QInputDialog *>(iDialog)->setIntValue(4);
            return int(QDialog::Accepted);
        });
        action->trigger();
        ASSERT_EQ(guard.Shown().size(), 1);
        EXPECT_EQ(guard.Shown().at(0).FormName, QStringLiteral("ColorSchemeDialog"));
    }
    {
        // A rejected dialog must leave the scheme alone, so the journal checked below has no third
        // scheme entry.
        TModalResponderGuard guard(ModalDone(QDialog::Rejected));
        action->trigger();
    }
    EXPECT_EQ(probe->Journal().mid(1), QStringList({ "scheme 5", "scheme 4" }));
}

// Quit closes every workbook as Exit does; the add-ins end after the last window, and only
// then.
TEST_F(THostAddinsTest, QuitEndsTheAddinsAfterTheLastWindow)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    ASSERT_TRUE(probe);
    THostWindowSet &windows = Windows;
    // Quit on the application object goes through this handler to the windows, where the user is
    // asked about unsaved workbooks.
    App->SetQuitHandler([&windows] { windows.Exit(); });
    // Typing a value leaves each workbook unsaved. Without that, closing would ask nothing and
    // there would be no question to cancel.
    windows.NewWorkbook()->TypeIntoCell(1, 1, QStringLiteral("1"));
    windows.NewWorkbook()->TypeIntoCell(1, 1, QStringLiteral("2"));

    {
        // The answers are used in order: No lets Book1 close unsaved, Cancel at Book2 stops the
        // quit. One window is left, so the add-in must still be loaded.
        TModalResponderGuard guard(
            { ModalClick(QStringLiteral("ButtonNo")), ModalClick(QStringLiteral("ButtonCancel")) });
        App->Quit();
    }
    EXPECT_EQ(Addins->Loaded(), QStringList { ProgId });
    {
        TModalResponderGuard guard(ModalClick(QStringLiteral("ButtonNo")));
        App->Quit();
        // Book1 went in the first round, so there is just the question for Book2.
        EXPECT_EQ(guard.Shown().size(), 1);
    }
    EXPECT_TRUE(App->HostWorkbooks().empty());
    EXPECT_TRUE(Addins->Loaded().isEmpty());
    // Book2 stands here twice because the event was also raised in the round that was cancelled.
    // The journal can be read after the end since the probe still holds the add-in object.
    EXPECT_EQ(probe->Journal().mid(1),
              QStringList({ "WorkbookBeforeClose Book1",
                            "WorkbookBeforeClose Book2",
                            "WorkbookBeforeClose Book2",
                            "end" }));
}

QWidget *AddinPage(THostWindow *iWindow)
{
    // Gives null while no add-in shows a tab, which the tests check after an end or a failed
    // start. The ribbon bar itself is expected to exist in the window.
    return iWindow->findChild<THostRibbonBar *>()->AddinPage();
}

TEST_F(THostAddinsTest, RibbonTabShowsInEveryWindowAndItsClicksReachTheAddin)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    ASSERT_TRUE(probe);
    THostWindow *const windows[] = { Windows.NewWorkbook(), Windows.NewWorkbook() };
    // These are object names. Some belong to buttons and others to menu actions, so the search
    // below asks for QObject, the base they share.
    const char *const ids[]
        = { "TestLarge", "TestRegular",    "TestLabel",     "TestCheck",      "TestMenu",
            "TestSplit", "TestMenuButton", "TestMenuCheck", "TestSplitButton" };
    for (THostWindow *window : windows) {
        QWidget *page = AddinPage(window);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->objectName(), "TestTab");
        for (const char *id : ids)
            EXPECT_TRUE(page->findChild<QObject *>(QString::fromLatin1(id))) << id;
        EXPECT_EQ(page->findChild<QToolButton *>("TestLarge")->toolButtonStyle(),
                  Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(page->findChild<QToolButton *>("TestRegular")->toolButtonStyle(),
                  Qt::ToolButtonTextBesideIcon);
    }

    // Clicked in the second window; a check box is toggled before its handler runs.
    struct TCase
    {
        const char *Id;
        // The journal entry expected for the click. Its last number is the checked state the
        // handler was given, and 0 for controls that cannot be checked.
        const char *Seen;
    };
    // TestCheck is clicked twice on purpose: it gives 1 and then 0, so the state passed on is the
    // one after the toggle. It also leaves the box unchecked for the check after ChangeRibbon.
    const TCase clicks[] = {
        { "TestLarge", "click TestLarge 0" },
        { "TestRegular", "click TestRegular 0" },
        { "TestCheck", "click TestCheck 1" },
        { "TestCheck", "click TestCheck 0" },
        { "TestSplit", "click TestSplit 0" },
        { "TestSplitButton", "click TestSplitButton 0" },
        { "TestMenuButton", "click TestMenuButton 0" },
        { "TestMenuCheck", "click TestMenuCheck 1" },
    };
    for (const TCase &click : clicks) {
        SCOPED_TRACE(click.Id);
        // The journal's length before the click. Comparing from there on also catches a click that
        // is reported twice, for example once for each window.
        const int before = probe->Journal().size();
        QWidget *page = AddinPage(windows[1]);
        // An id without a button of its own is an action inside a menu, which is triggered
        // directly and needs no open menu.
        if (auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(click.Id)))
            button->click();
        else
            page->findChild<QAction *>(QString::fromLatin1(click.Id))->trigger();
        EXPECT_EQ(probe->Journal().mid(before), QStringList { QString::fromLatin1(click.Seen) });
    }

    // The add-in changes its tab and invalidates it: every window reads it again.
    probe->ChangeRibbon();
    for (THostWindow *window : windows) {
        // The page is asked for again and not kept from above, so the check holds even if a window
        // built a new one.
        QWidget *page = AddinPage(window);
        EXPECT_EQ(page->findChild<QToolButton *>("TestLarge")->text(), "Large 2");
        // isHidden tells whether the widget itself was hidden. isVisible would also be false when
        // its window is not shown, and so would prove nothing about the add-in.
        EXPECT_TRUE(page->findChild<QWidget *>("TestRegular")->isHidden());
        EXPECT_FALSE(page->findChild<QWidget *>("TestLabel")->isEnabled());
        // The clicks above left the box unchecked, so the check mark seen here comes from the
        // add-in's changed state.
        EXPECT_TRUE(page->findChild<QCheckBox *>("TestCheck")->isChecked());
    }

    // Its end takes the tab from every window.
    Addins->End();
    for (THostWindow *window : windows)
        EXPECT_FALSE(AddinPage(window));
    // The window set must forget the ribbon as well, or a window opened later could still be given
    // the tab.
    EXPECT_FALSE(Windows.AddinRibbon());
}

TEST_F(THostAddinsTest, PaneInEachWindowAndMessagesNamingAClosedPaneAreDropped)
{
    const TComPtr<ITestAddinProbe> probe = LoadTestAddin();
    ASSERT_TRUE(probe);
    THostWindow *first = Windows.NewWorkbook();
    THostWindow *second = Windows.NewWorkbook();
    ITaskPaneItem *item = probe->PaneItem();
    ASSERT_TRUE(item);
    // The add-in hands over one item, and the host makes an instance of its pane for each of the
    // two windows.
    ASSERT_EQ(item->InstanceCount(), 2);
    THostWindow *const windows[] = { first, second };
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        // The finders compare identity: the window's Parent is the very workbook object.
        EXPECT_EQ(item->Instance(index)->Window()->Parent().Get(),
                  App->Workbooks()->Item(index + 1).Get());
        // A dock is found by item and window together, as the same item has one in each window.
        QDockWidget *dock = Windows.TaskPanes().Dock(item, windows[index]);
        ASSERT_TRUE(dock);
        EXPECT_EQ(windows[index]->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    }
    EXPECT_EQ(probe->PaneJournal().filter(QStringLiteral("create")),
              QStringList({ "create Book1", "create Book2" }));

    // Two messages naming the panes; the first pane's window closes before they are due.
    TTaskPane *kept = item->Instance(1);
    // Collects the panes in the order their messages arrive. They are compared by address, and a
    // target that is no pane would add a null and fail the comparison.
    QList<TTaskPane *> reached;
    probe->SetMessageHandler([&](int, IUnknown *iTarget) {
        const TComPtr<ITaskPaneInstance> pane = ComQuery<ITaskPaneInstance>(iTarget);
        reached << (pane ? pane->Pane() : nullptr);
    });
    // Taken as a base so that the check below counts just the drops of this test's own messages.
    const int dropped = Addins->DroppedMessages();
    probe->Post(21, item->Instance(0)->Object());
    probe->Post(22, kept->Object());
    // Marked as saved so that closing the window asks no question; there is no responder here to
    // answer one.
    first->Workbook()->SetSaved(true);
    ASSERT_TRUE(first->CloseWorkbook());
    // The instance goes with its window at once, before the messages are run. Message 21 therefore
    // has no target left when its turn comes.
    EXPECT_EQ(item->InstanceCount(), 1);
    Addins->RunPostedMessages();
    EXPECT_EQ(reached, QList<TTaskPane *>({ kept }));
    EXPECT_EQ(Addins->DroppedMessages(), dropped + 1);
    // The journal must agree with the handler. It writes "object" for a target that is no
    // workbook, as both panes are.
    EXPECT_FALSE(probe->Journal().contains("message 21 object"));
    EXPECT_TRUE(probe->Journal().contains("message 22 object"));
    // The handler refers to the local list of panes, so it is removed before that list ends.
    probe->SetMessageHandler({});

    // Its end takes the item and its panes.
    Addins->End();
    EXPECT_EQ(Windows.TaskPanes().ItemCount(), 0);
    // The second window is still open, so this shows that its dock was removed by the end of the
    // add-in and not by the closing of a window.
    EXPECT_TRUE(second->findChildren<QDockWidget *>().isEmpty());
    // The first pane went with its window, the second with the item.
    EXPECT_EQ(probe->PaneJournal().filter(QStringLiteral("destroy")),
              QStringList({ "destroy -", "destroy Book2" }));
}

TEST_F(THostAddinsTest, PaneClassWithoutFactoryFailsTheStartOnce)
{
    Register({ .Clsid = CLASS_TestAddinNoFactory.ToString() });
    // The window is opened before the load, so a tab or pane handed over during the start would
    // already be shown in it and has to be taken back.
    THostWindow *window = Windows.NewWorkbook();
    Addins->LoadFromRegistry();
    // Asserted, because front() below needs a list that is not empty.
    ASSERT_EQ(Addins->Messages().size(), 1);
    EXPECT_TRUE(Addins->Messages().front().startsWith(
        QStringLiteral("Add-in \"%1\" not loaded, start: ").arg(ProgId)))
        << Addins->Messages().front().toStdString();
    EXPECT_TRUE(Addins->Loaded().isEmpty());
    // What it handed over before the failure went with it.
    EXPECT_FALSE(Windows.AddinRibbon());
    EXPECT_FALSE(AddinPage(window));
    EXPECT_EQ(Windows.TaskPanes().ItemCount(), 0);
    // Nothing taken from the failed start may still hold an object of the library, otherwise it
    // would stay loaded.
    EXPECT_FALSE(LibraryLoaded(TEST_ADDIN_LIBRARY));
    // Never called again.
    Addins->SetColorScheme(4);
    // The add-in never counted as loaded, so neither the new scheme nor the end may reach it. The
    // number of messages stays at 1.
    Addins->End();
    EXPECT_EQ(Addins->Messages().size(), 1);
}

} // namespace

namespace {

// An add-in object of this process: it notes its start, its end and the messages it gets.
class TLocalAddin final : public TComObject, public IAddinConnection
{
public:
    QStringList Journal;
    // Set before Attach to make the start fail.
    bool FailStart = false;
    // Held from start to end; the test posts its messages through it as an add-in would.
    TComPtr<IAddinSite> Site;

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override
    {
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
        // The failure is thrown, not returned as a code, so the test covers the host catching an
        // exception from the start and using its text in the report.
        if (FailStart)
            throw std::runtime_error("no start");
        Journal << QStringLiteral("start");
        // The site is passed in as a borrowed pointer. Share takes a reference of its own, so the
        // site stays usable after this call returns.
        Site = TComPtr<IAddinSite>::Share(iSite);
        return S_OK;
    }
    HRESULT OnDisconnection() override
    {
        Journal << QStringLiteral("end");
        // Lets go of the site when the connection ends, so the add-in object, which the test keeps
        // longer, does not hold it.
        Site = {};
        return S_OK;
    }
    void OnColorSchemeChanged(int) override { }
    void OnSendMessage(int iMsg, IUnknown *iTarget, qint64) override
    {
        const TComPtr<IWorkbook> book = ComQuery<IWorkbook>(iTarget);
        // Notes the workbook's name, or "-" when the target is not a workbook.
        Journal << QStringLiteral("message %1 %2").arg(iMsg).arg(book ? book->Name() : "-");
    }
};

TEST(HostAddins, AttachedObjectIsStartedMessagedAndEndedWithoutALibrary)
{
    const TComPtr<THostApplication> app = TComPtr<THostApplication>::Adopt(new THostApplication);
    THostAddins addins(*app.Get());
    // The test keeps this reference throughout, which lets it read the journal after the host has
    // ended the add-in.
    const auto local = TComPtr<TLocalAddin>::Adopt(new TLocalAddin);
    ASSERT_TRUE(addins.Attach(QStringLiteral("Local.Addin"), local.Get()));
    EXPECT_EQ(addins.Loaded(), QStringList { "Local.Addin" });
    // The name is found in another letter case. The cast is needed because the interface is a
    // second base of TLocalAddin and its address can differ from that of the object.
    EXPECT_EQ(addins.Object(QStringLiteral("local.addin")),
              static_cast<IAddinConnection *>(local.Get()));

    // Its messages take the host's road: weak targets, after the handler, dropped when gone.
    const TComPtr<IWorkbook> kept = app->Workbooks()->Add();
    const TComPtr<IWorkbook> closed = app->Workbooks()->Add();
    local->Site->SendMessage(1, kept.Get(), 0);
    local->Site->SendMessage(2, closed.Get(), 0);
    closed->SetSaved(true);
    closed->Close();
    addins.RunPostedMessages();
    // Message 2 is missing because its workbook was closed between posting and delivery. It is the
    // one counted as dropped below.
    EXPECT_EQ(local->Journal, QStringList({ "start", "message 1 Book1" }));
    EXPECT_EQ(addins.DroppedMessages(), 1);

    addins.End();
    EXPECT_EQ(local->Journal.last(), QStringLiteral("end"));
    EXPECT_EQ(addins.Loaded(), QStringList());

    // A failing start is reported and leaves nothing loaded.
    const auto failing = TComPtr<TLocalAddin>::Adopt(new TLocalAddin);
    // The same host is used again after its end, so the case also shows that an add-in can still
    // be attached then.
    failing->FailStart = true;
    // The exception does not leave Attach; the caller gets false. Its text "no start" follows the
    // name of the step in the report.
    EXPECT_FALSE(addins.Attach(QStringLiteral("Failing.Addin"), failing.Get()));
    EXPECT_EQ(addins.Messages(),
              QStringList { "Add-in \"Failing.Addin\" not loaded, start: no start." });
    EXPECT_EQ(addins.Loaded(), QStringList());
}

} // namespace
