// The command-bar sink against command bars of the test's own: its dispatch results, the
// module's Enabled following "FileNewDefault", and its lifetime: the connection point holds the
// only reference, a disconnect frees it whatever the unadvise does, a reconnect replaces it.

#include "core/forms/UtilGlobals.h"
#include "excel/CommandBarEvent.h"
#include "excel/MorvexAddin_IMPL.h"
#include "excel/tests/support/FakeSite.h"
#include "tests/support/FakeExcel.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

namespace {

// Drives the module's command-bar sink through fake command bars, with no Excel running.
// Connecting advises a new sink at the fake connection point, firing an update goes through that
// sink to the module's Enabled flag, and disconnecting unadvises it. Lifetime is checked by
// counts: the live COM objects against a baseline, and the references on the command bars, which
// are one without a sink and two with one. The tests steer the fake through its result and throw
// switches, which keep their values until set again.
class TCommandBarEventTest : public ::testing::Test
{
protected:
    TComPtr<TFakeApplication> App = TComPtr<TFakeApplication>::Adopt(new TFakeApplication);
    TComPtr<TFakeSite> Site = TComPtr<TFakeSite>::Adopt(new TFakeSite);
    // Not started: the sink needs the module alone.
    TAddinModule Module { App.Get(), Site.Get() };
    // Must stay declared after the application, site and module: members are initialised in
    // declaration order, so the baseline already counts what those create and a connected sink
    // shows as exactly one more.
    const int ObjectsBefore = ComObjectCount();

    // The returned pointer holds no reference, so it is valid only while the sink stays advised.
    TCommandBarEvent *Connect()
    {
        Module.ConnectCommandBars();
        return Module.CommandBarEvent();
    }
};

TEST_F(TCommandBarEventTest, DispatchResults)
{
    TCommandBarEvent *sink = Connect();
    ASSERT_TRUE(sink);
    const QString onUpdate = QStringLiteral("OnUpdate");
    const QString names[] = { onUpdate, QStringLiteral("Other") };
    // The start values differ from the expected results, so the checks after the loop prove that
    // the calls wrote them: the count goes from 7 to 0.
    TDispId id = -1;
    std::uint32_t count = 7;
    ITypeInfo *info = nullptr;
    struct TCase
    {
        const char *Name;
        std::function<HRESULT()> Call;
        HRESULT Result;
    };
    // The rows run in order on one sink and share id, which the "OnUpdate" row sets; no later row
    // writes it.
    const TCase cases[] = {
        { "type info count", [&] { return sink->GetTypeInfoCount(&count); }, S_OK },
        { "type info", [&] { return sink->GetTypeInfo(0, 0, &info); }, E_FAIL },
        { "no names",
          [&] { return sink->GetIDsOfNames(IID_IUnknown, nullptr, 1, 0, &id); },
          E_POINTER },
        { "no results",
          [&] { return sink->GetIDsOfNames(IID_IUnknown, names, 1, 0, nullptr); },
          E_POINTER },
        { "two names",
          [&] { return sink->GetIDsOfNames(IID_IUnknown, names, 2, 0, &id); },
          E_INVALIDARG },
        { "no name",
          [&] { return sink->GetIDsOfNames(IID_IUnknown, names, 0, 0, &id); },
          E_INVALIDARG },
        { "other name",
          [&] { return sink->GetIDsOfNames(IID_IUnknown, &names[1], 1, 0, &id); },
          DISP_E_UNKNOWNNAME },
        { "name in other case",
          [&] {
              // The call takes the address of a QString, so the lowered name needs a variable that
              // outlives the call.
              const QString lower = onUpdate.toLower();
              return sink->GetIDsOfNames(IID_IUnknown, &lower, 1, 0, &id);
          },
          DISP_E_UNKNOWNNAME },
        { "OnUpdate", [&] { return sink->GetIDsOfNames(IID_IUnknown, names, 1, 0, &id); }, S_OK },
        { "invoke 0",
          [&] { return sink->Invoke(0, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr); },
          DISP_E_MEMBERNOTFOUND },
        { "invoke 2",
          [&] { return sink->Invoke(2, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr); },
          DISP_E_MEMBERNOTFOUND },
        { "events interface",
          [&] {
              // The smart pointer releases the reference a successful QueryInterface adds.
              TComPtr<IDispatch> events;
              return sink->QueryInterface(IID_ICommandBarEvents,
                                          reinterpret_cast<void **>(events.Receive()));
          },
          S_OK },
        { "other interface",
          [&] {
              TComPtr<IUnknown> other;
              return sink->QueryInterface(IID_IClassFactory,
                                          reinterpret_cast<void **>(other.Receive()));
          },
          E_NOINTERFACE },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Call(), row.Result);
    }
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(id, CommandBarsOnUpdate);
    // None of these asked the command bars.
    EXPECT_TRUE(App->Bars->Names.isEmpty());
}

TEST_F(TCommandBarEventTest, OnUpdateSetsEnabledFromFileNewDefault)
{
    Connect();
    struct TCase
    {
        const char *Name;
        bool Throws;
        bool Command;
        bool Enabled;
    };
    // Each row starts from the Enabled the row before left. In the throwing rows Command is the
    // opposite of the expected Enabled, so a changed flag would show: row two offers true and
    // Enabled stays false.
    const TCase cases[] = {
        { "command disabled", false, false, false },
        { "state unknown: Enabled stays", true, true, false },
        { "command enabled", false, true, true },
        { "state unknown again", true, false, true },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        App->Bars->ThrowOnGetEnabled = row.Throws;
        App->Bars->Enabled = row.Command;
        // One S_OK means that one sink was called and that a throwing state query does not reach
        // the host as a failure.
        EXPECT_EQ(App->Bars->Fire(), std::vector<HRESULT> { S_OK });
        EXPECT_EQ(Module.Enabled(), row.Enabled);
    }
    // Four updates leave two names, one for each row that does not throw.
    EXPECT_EQ(App->Bars->Names, QStringList({ "FileNewDefault", "FileNewDefault" }));
}

TEST_F(TCommandBarEventTest, DisconnectFreesTheSinkWhateverTheUnadviseDoes)
{
    struct TCase
    {
        const char *Name;
        HRESULT Result;
        bool Throws;
        bool Freed;
    };
    const TCase cases[] = {
        { "unadvised", S_OK, false, true },
        { "unadvise fails", E_FAIL, false, false },
        { "unadvise throws", S_OK, true, false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        App->Bars->UnadviseResult = row.Result;
        App->Bars->ThrowOnUnadvise = row.Throws;
        ASSERT_TRUE(Connect());
        // The connection point holds it: one object more, the command bars held by it.
        EXPECT_EQ(ComObjectCount(), ObjectsBefore + 1);
        EXPECT_EQ(App->Bars->Refs, 2u);

        EXPECT_NO_THROW(Module.DisconnectCommandBars());
        // The module forgets the sink in all three rows, even where the command bars still hold
        // it.
        EXPECT_EQ(Module.CommandBarEvent(), nullptr);
        if (row.Freed) {
            EXPECT_EQ(ComObjectCount(), ObjectsBefore);
            EXPECT_EQ(App->Bars->Refs, 1u);
        }
        // A sink the command bars would not let go stays theirs; clean up for the next row.
        App->Bars->Sinks.clear();
        // After a failed unadvise, clearing the list drops the last reference, and the sink's own
        // reference on the command bars goes with it.
        EXPECT_EQ(ComObjectCount(), ObjectsBefore);
        EXPECT_EQ(App->Bars->Refs, 1u);
    }
    // Without a sink, nothing is asked.
    const int unadvises = App->Bars->Unadvises;
    Module.DisconnectCommandBars();
    EXPECT_EQ(App->Bars->Unadvises, unadvises);
}

TEST_F(TCommandBarEventTest, ReconnectingLeavesOneAdvisedSink)
{
    for (int i = 0; i < 100; ++i)
        Module.ConnectCommandBars();
    ASSERT_EQ(App->Bars->Sinks.size(), 1u);
    EXPECT_EQ(App->Bars->Sinks[0].Sink.Get(), static_cast<IDispatch *>(Module.CommandBarEvent()));
    EXPECT_EQ(ComObjectCount(), ObjectsBefore + 1);
    // The first connect has no sink to remove; each of the other 99 unadvises its predecessor.
    EXPECT_EQ(App->Bars->Unadvises, 99);
    Module.DisconnectCommandBars();
    EXPECT_EQ(ComObjectCount(), ObjectsBefore);
}

TEST_F(TCommandBarEventTest, ARefusedAdviseLeavesNoSink)
{
    Connect();
    // Set only after the first connect, so that an advised sink exists when the second one is
    // refused.
    App->Bars->AdviseResult = CONNECT_E_CANNOTCONNECT;
    EXPECT_THROW(Module.ConnectCommandBars(), std::runtime_error);
    // The old sink went first; the new one was freed: the field points at nothing.
    EXPECT_EQ(Module.CommandBarEvent(), nullptr);
    EXPECT_TRUE(App->Bars->Sinks.empty());
    EXPECT_EQ(ComObjectCount(), ObjectsBefore);
    EXPECT_EQ(App->Bars->Refs, 1u);
}

} // namespace
