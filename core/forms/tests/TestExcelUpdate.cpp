// The nestable update guard against an application of the test's own: only the outermost pair
// touches it, and a failing first setter leaves the guard idle.

#include "core/forms/ExcelUpdate.h"
#include "core/forms/UtilGlobals.h"
#include "platform/excel/ExcelTypes.h"
#include "tests/support/FakeExcel.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class TExcelUpdateTest : public ::testing::Test
{
protected:
    TComPtr<TFakeApplication> App = TComPtr<TFakeApplication>::Adopt(new TFakeApplication);
    TExcelUpdate Guard;

    TExcelUpdateTest() { ExcelApplication = App.Get(); }
    ~TExcelUpdateTest() override { ExcelApplication = nullptr; }

    QStringList State() const
    {
        return { QString::number(App->CalculationValue),
                 QString::number(App->EnableEventsValue),
                 QString::number(App->ScreenUpdatingValue) };
    }
};

TEST_F(TExcelUpdateTest, OnlyTheOutermostPairTouchesTheApplication)
{
    struct TCase
    {
        const char *Name;
        int Calculation;
        bool Events;
        bool Screen;
    };
    const TCase cases[] = {
        { "automatic, events and screen on", xlCalculationAutomatic, true, true },
        { "manual before stays manual", xlCalculationManual, true, false },
        { "events off before stay off", xlCalculationAutomatic, false, true },
    };
    const QStringList suspended = { "-4135", "0", "0" };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        App->CalculationValue = row.Calculation;
        App->EnableEventsValue = row.Events;
        App->ScreenUpdatingValue = row.Screen;
        const QStringList before = State();
        App->Sets.clear();

        // Each step: the call, then the count and what the application shows.
        const std::vector<std::pair<void (TExcelUpdate::*)(), int>> steps = {
            { &TExcelUpdate::BeginUpdate, 1 }, { &TExcelUpdate::BeginUpdate, 2 },
            { &TExcelUpdate::EndUpdate, 1 },   { &TExcelUpdate::EndUpdate, 0 },
            { &TExcelUpdate::EndUpdate, 0 },
        };
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            (Guard.*steps[i].first)();
            EXPECT_EQ(Guard.UpdateCount(), steps[i].second);
            EXPECT_EQ(Guard.InUpdate(), steps[i].second > 0);
            EXPECT_EQ(State(), steps[i].second > 0 ? suspended : before);
        }
        // Three sets to suspend, three to restore: the inner pair and the extra end set nothing.
        EXPECT_EQ(App->Sets,
                  QStringList({ "Calculation -4135",
                                "EnableEvents 0",
                                "ScreenUpdating 0",
                                "Calculation " + before[0],
                                "EnableEvents " + before[1],
                                "ScreenUpdating " + before[2] }));
    }
}

TEST_F(TExcelUpdateTest, AFailingFirstSetterLeavesTheGuardIdle)
{
    for (const char *setter : { "Calculation", "EnableEvents", "ScreenUpdating" }) {
        SCOPED_TRACE(setter);
        App->ThrowOnSet = QString::fromLatin1(setter);
        EXPECT_THROW(Guard.BeginUpdate(), std::runtime_error);
        EXPECT_EQ(Guard.UpdateCount(), 0);
        // No EndUpdate will restore: nothing may stay suspended.
        EXPECT_EQ(State(), QStringList({ "-4105", "1", "1" }));
        // The caller's EndUpdate, run in any case, does nothing at 0.
        App->Sets.clear();
        Guard.EndUpdate();
        EXPECT_EQ(App->Sets, QStringList());
        // The next pair works in full.
        Guard.BeginUpdate();
        EXPECT_EQ(Guard.UpdateCount(), 1);
        Guard.EndUpdate();
    }
}

TEST_F(TExcelUpdateTest, WithoutAnApplicationItOnlyCounts)
{
    ExcelApplication = nullptr;
    Guard.BeginUpdate();
    Guard.BeginUpdate();
    EXPECT_EQ(Guard.UpdateCount(), 2);
    Guard.EndUpdate();
    Guard.EndUpdate();
    EXPECT_FALSE(Guard.InUpdate());
    EXPECT_EQ(App->Sets, QStringList());
}

} // namespace
