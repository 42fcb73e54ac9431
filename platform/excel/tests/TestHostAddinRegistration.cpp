// The add-in library from registration to use, as a new user meets it: regsvr32 registers it
// into the registry, the host's next start loads it and its worksheet function answers; after
// unregistering, the next start loads nothing.

#include "platform/com/ComVariant.h"
#include "platform/excel/HostAddins.h"
#include "platform/excel/HostModel.h"
#include "platform/excel/HostWindow.h"
#include "tests/support/PrintQt.h"
#include "tests/support/Regsvr32.h"
#include "tests/support/TestSandbox.h"

#include <gtest/gtest.h>

namespace {

int Regsvr32(const QStringList &iArguments)
{
    return RunRegsvr32(QStringLiteral(REGSVR32_PROGRAM), iArguments);
}

// One start of the host: its add-ins and what =MVX_TEST("x") gives.
struct TStart
{
    QStringList Loaded;
    QStringList Messages;
    QVariant Test;
};

TStart StartHost()
{
    const TComPtr<THostApplication> app = TComPtr<THostApplication>::Adopt(new THostApplication);
    // As in the program: windows show the add-ins' tabs and panes.
    THostWindowSet windows(*app.Get());
    THostAddins addins(*app.Get());
    windows.SetAddins(&addins);
    addins.LoadFromRegistry();
    const TComPtr<IRange> cell
        = app->Workbooks()->Add()->ActiveSheet()->Range(QStringLiteral("A1"));
    cell->SetFormula(QStringLiteral("=MVX_TEST(\"x\")"));
    TStart start { addins.Loaded(), addins.Messages(), cell->Value() };
    return start;
}

TEST(HostAddinRegistration, RegisteredLibraryIsLoadedUntilUnregistered)
{
    TTestSandbox sandbox;
    ASSERT_EQ(Regsvr32({ QStringLiteral("/s"), QStringLiteral(ADDIN_LIBRARY) }), 0);

    const TStart registered = StartHost();
    EXPECT_EQ(registered.Loaded, QStringList { "MorvexAddin.CoMorvexAddin" });
    EXPECT_EQ(registered.Messages, QStringList());
    EXPECT_EQ(registered.Test, QVariant("Test:x"));

    ASSERT_EQ(
        Regsvr32({ QStringLiteral("/s"), QStringLiteral("/u"), QStringLiteral(ADDIN_LIBRARY) }), 0);
    const TStart unregistered = StartHost();
    EXPECT_EQ(unregistered.Loaded, QStringList());
    EXPECT_EQ(unregistered.Messages, QStringList());
    EXPECT_EQ(unregistered.Test, VarError(XL_ERR_NAME));
}

} // namespace
