// The day texts as tables, and the day filter dialog on the demo filter "Period" under German:
// what loading shows, what the edit, the calendar and the commands do to each other, and what OK
// and None write and send. The dialog makes no request.

#include "excel/WinItemsFilterDay.h"

#include "core/forms/StyleModule.h"
#include "excel/tests/support/FilterDialogServer.h"
#include "platform/widgets/DateEdit.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/DateNavigator.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using TScript = std::function<int(TWinItemsFilterDayForm *)>;

const QLocale German(QLocale::German, QLocale::Germany);
const QLocale American(QLocale::English, QLocale::UnitedStates);

QDate March(int iDay)
{
    return QDate(2024, 3, iDay);
}

// The days are joined in the order they come, so a comparison with this text also checks the order
// of the selection.
QString IsoDays(const QList<QDate> &iDays)
{
    QStringList texts;
    for (const QDate &day : iDays)
        texts.append(day.toString(Qt::ISODate));
    return texts.join(' ');
}

// The accepted form is ten characters: four digits of year, two of month and two of day, joined by
// hyphens. The refused rows lack a leading zero, use another separator, carry a blank, a sign or a
// letter, or name a day the calendar does not have, such as 29 February in 2023, which is no leap
// year.
TEST(DayTexts, TextToDateTakesExactlyYearMonthDay)
{
    struct TCase
    {
        const char *Text;
        QDate Date; // null: refused
    };
    const TCase cases[] = {
        { "2024-02-29", QDate(2024, 2, 29) },
        { "2024-03-05", March(5) },
        { "0999-12-31", QDate(999, 12, 31) },
        { "2023-02-29", {} },
        { "2024-2-29", {} },
        { "2024/02/29", {} },
        { "2024-02-29 ", {} },
        { " 2024-02-29", {} },
        { "2024-13-01", {} },
        { "2024-02-30", {} },
        { "2024-00-10", {} },
        { "0000-01-01", {} },
        { "2024-03-0x", {} },
        { "+024-03-05", {} },
        { "", {} },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Text);
        QDate date(1900, 1, 1);
        EXPECT_EQ(TextToDate(row.Text, date), row.Date.isValid());
        // A refused text must leave the output alone: for "2023-02-29" the call gives false and
        // the date still holds the 1900-01-01 it started with.
        EXPECT_EQ(date, row.Date.isValid() ? row.Date : QDate(1900, 1, 1));
    }
}

TEST(DayTexts, DateToTextWritesTheYearWithoutPadding)
{
    EXPECT_EQ(DateToText(March(5)), "2024-03-05");
    EXPECT_EQ(DateToText(QDate(2024, 12, 31)), "2024-12-31");
    EXPECT_EQ(DateToText(QDate(999, 1, 2)), "999-01-02");
}

// The name before the equals sign stays year-month-day under both locales, while the caption
// behind it follows the locale in force. Each block closes before the next opens, so that one
// guard has ended when the other begins.
TEST(DayTexts, DayCaptionsAreShortDatesWithFourYearDigits)
{
    {
        TLocaleGuard locale(German);
        EXPECT_EQ(DayCaptionText(March(5)), "05.03.2024");
        EXPECT_EQ(DayLine(March(5)), "2024-03-05=05.03.2024");
    }
    {
        TLocaleGuard locale(American);
        EXPECT_EQ(DayCaptionText(March(5)), "3/5/2024");
        EXPECT_EQ(DayLine(QDate(2024, 12, 31)), "2024-12-31=12/31/2024");
    }
}

// A list is a range only if it has at least three lines, each line names a day, and each day
// directly follows the one before it. The text then comes from the first and last line alone, by
// name, caption or both. 28 and 29 February, 1 and 2 March pass because 2024 is a leap year, and
// give "a .. d". Under ffCaption, lines without a caption show their names instead.
TEST(DayTexts, DayRangeTextNeedsThreeOrMoreConsecutiveDays)
{
    const QStringList days
        = { "2024-03-01=01.03.2024", "2024-03-02=02.03.2024", "2024-03-03=03.03.2024" };
    struct TCase
    {
        const char *Name;
        QStringList Items;
        TFilterFormat Format;
        const char *Text; // null: False
    };
    const TCase cases[] = {
        { "names", days, ffName, "2024-03-01 .. 2024-03-03" },
        { "captions", days, ffCaption, "01.03.2024 .. 03.03.2024" },
        { "name and caption",
          days,
          ffNameCaption,
          "2024-03-01 (01.03.2024) .. 2024-03-03 (03.03.2024)" },
        { "across a month",
          { "2024-02-28=a", "2024-02-29=b", "2024-03-01=c", "2024-03-02=d" },
          ffCaption,
          "a .. d" },
        { "without captions",
          { "2024-03-01", "2024-03-02", "2024-03-03" },
          ffCaption,
          "2024-03-01 .. 2024-03-03" },
        { "two days", days.mid(0, 2), ffName, nullptr },
        { "a gap", { "2024-03-01=", "2024-03-02=", "2024-03-04=" }, ffName, nullptr },
        { "out of order", { "2024-03-02=", "2024-03-01=", "2024-03-03=" }, ffName, nullptr },
        { "a day twice", { "2024-03-01=", "2024-03-02=", "2024-03-02=" }, ffName, nullptr },
        { "no day", { "2024-03-01=", "North=", "2024-03-03=" }, ffName, nullptr },
        { "none", {}, ffName, nullptr },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // The text starts filled, because a refused list has to empty it. TextToDate differs here:
        // it leaves its output as it was.
        QString text = "old";
        EXPECT_EQ(DayRangeText(row.Items, row.Format, text), row.Text != nullptr);
        EXPECT_EQ(text, row.Text ? row.Text : "");
    }
}

// Each test drives the open dialog from a script and afterwards looks at the filter, the notices
// and the way the dialog ended.
class DayFilterDialog : public TFilterDialogTest
{
protected:
    // The result tells how the dialog ended, not what the script returned: scripts return 0 even
    // where the test then expects QDialog::Accepted, which is 1.
    int OpenDay(TItemsFilter *iFilter, const TScript &iScript)
    {
        return Open<TWinItemsFilterDayForm>(iFilter, iScript);
    }
    TItemsFilter *Period() { return Filter<TItemsFilter>("Period"); }

    void TearDown() override
    {
        // The dialog never asks the server.
        EXPECT_TRUE(Bodies().isEmpty());
        TFilterDialogTest::TearDown();
    }

    // As a member it is in place before SetUp and the test body, and it goes only after TearDown.
    // Typed dates such as 05.04.2024 and the expected captions depend on it.
    TLocaleGuard FLocale { German };
};

} // namespace

TEST_F(DayFilterDialog, OpeningShowsTheFiltersDays)
{
    const int result = OpenDay(Period(), [&](TWinItemsFilterDayForm *iForm) {
        EXPECT_EQ(iForm->windowTitle(), "Day");
        EXPECT_EQ(iForm->size(), QSize(384, 401));
        EXPECT_EQ(iForm->minimumSize(), QSize(305, 300));
        EXPECT_EQ(IsoDays(iForm->DateNavigator->Selection()), "2024-03-01 2024-03-02 2024-03-03");
        EXPECT_EQ(iForm->EditDate->text(), "01.03.2024");
        EXPECT_EQ(iForm->DateNavigator->FirstDate(), March(1));
        // Locale and language are separate: the month reads März under the German locale, while
        // the title and the hints stay English because this test loads no language.
        EXPECT_EQ(iForm->DateNavigator->MonthText(), QString::fromUtf8("März 2024"));
        EXPECT_TRUE(iForm->DateNavigator->SelectPeriod());
        // The button exists here because the filter may be empty. With SetNotEmpty(true) the
        // pointer is null, so code that uses it has to check first.
        EXPECT_NE(iForm->ButtonNone, nullptr);
        EXPECT_EQ(iForm->MenuDateToday->toolTip(), "Today");
        EXPECT_EQ(iForm->MenuDatePreviousYear->toolTip(), "<");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(iForm, &escape);
        return 0;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(FProbe->Notices.isEmpty());
    EXPECT_EQ(Period()->Items().size(), 3);
}

TEST_F(DayFilterDialog, TheEditTheCalendarAndTheCommandsWorkTogether)
{
    const int result = OpenDay(Period(), [&](TWinItemsFilterDayForm *iForm) {
        TDateNavigator *calendar = iForm->DateNavigator;
        // Typing a date: that day alone, shown.
        iForm->EditDate->setText("05.03");
        // "05.03" has no year and is not yet a full date, so the three days from the opening stay
        // selected. A half-typed text must not disturb the calendar.
        EXPECT_EQ(calendar->Selection().size(), 3);
        iForm->EditDate->setText("05.04.2024");
        EXPECT_EQ(IsoDays(calendar->Selection()), "2024-04-05");
        EXPECT_EQ(calendar->FirstDate(), QDate(2024, 4, 5));
        // Emptying the edit leaves the selection.
        iForm->EditDate->setText("");
        EXPECT_EQ(IsoDays(calendar->Selection()), "2024-04-05");

        // Days picked in the calendar: the first goes into the edit, the selection stays.
        calendar->SetSelection({ March(20), March(2), March(21) });
        EXPECT_EQ(iForm->EditDate->text(), "02.03.2024");
        // Setting the edit to a date normally selects that day alone. When the calendar fills the
        // edit this must not happen, or the three picked days would shrink to 2 March.
        EXPECT_EQ(IsoDays(calendar->Selection()), "2024-03-02 2024-03-20 2024-03-21");

        // A year back and forth: the month moves, the selection stays.
        iForm->MenuDatePreviousYear->trigger();
        // Picking days in March did not move the calendar, so it still counts from 5 April 2024:
        // one year back is 2023, and the two steps forward that follow reach 2025.
        EXPECT_EQ(calendar->FirstDate(), QDate(2023, 4, 5));
        iForm->PopupDateNextYear->trigger();
        iForm->MenuDateNextYear->trigger();
        EXPECT_EQ(calendar->FirstDate(), QDate(2025, 4, 5));
        EXPECT_EQ(IsoDays(calendar->Selection()), "2024-03-02 2024-03-20 2024-03-21");
        EXPECT_EQ(iForm->EditDate->text(), "02.03.2024");

        iForm->ButtonOk->click();
        return 0;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // OK writes the calendar's selection, one line built for each day. The edit, which shows just
    // 2 March, does not narrow it.
    EXPECT_EQ(
        Period()->Items(),
        QStringList({ "2024-03-02=02.03.2024", "2024-03-20=20.03.2024", "2024-03-21=21.03.2024" }));
    EXPECT_EQ(FProbe->Notices, QStringList({ "nkFilterChange Period WinItemsFilterDay_ButtonOk" }));
}

TEST_F(DayFilterDialog, TodaySelectsAndShowsToday)
{
    OpenDay(Period(), [&](TWinItemsFilterDayForm *iForm) {
        const QDate today = QDate::currentDate();
        iForm->PopupDateToday->trigger();
        EXPECT_EQ(iForm->DateNavigator->Selection(), QList<QDate>({ today }));
        EXPECT_EQ(iForm->DateNavigator->FirstDate(), today);
        EXPECT_EQ(iForm->EditDate->Date(), today);
        iForm->ButtonCancel->click();
        return 0;
    });
    EXPECT_EQ(Period()->Items().size(), 3);
    EXPECT_TRUE(FProbe->Notices.isEmpty());
}

TEST_F(DayFilterDialog, NoneClearsTheFilterAndConfirms)
{
    const int result = OpenDay(Period(), [&](TWinItemsFilterDayForm *iForm) {
        iForm->ButtonNone->click();
        return 0;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(Period()->Items().isEmpty());
    EXPECT_EQ(FProbe->Notices,
              QStringList({ "nkFilterChange Period WinItemsFilterDay_ButtonNone" }));
}

TEST_F(DayFilterDialog, AFilterThatMustNotBeEmptyNeverEndsEmpty)
{
    struct TCase
    {
        const char *Name;
        QStringList Items;
    };
    // Nothing selected; only a day before the connection's first year.
    const TCase cases[] = {
        { "nothing selected", { "2024-03-01=01.03.2024" } },
        { "only a day of 1999", { "1999-12-31=31.12.1999" } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        TItemsFilter *period = Period();
        period->SetNotEmpty(true);
        period->Items() = row.Items;
        const int result = OpenDay(period, [&](TWinItemsFilterDayForm *iForm) {
            EXPECT_EQ(iForm->ButtonNone, nullptr);
            // The first row empties the selection by hand. The second leaves 31 December 1999
            // selected: the calendar takes that day, but OK drops it as lying outside the years,
            // so the result would be empty as well.
            if (row.Items.first().startsWith("2024"))
                iForm->DateNavigator->ClearSelection();
            iForm->ButtonOk->click();
            // A refused OK gives its message and leaves the dialog open, so the script has to end
            // it with Cancel.
            EXPECT_TRUE(iForm->isVisible());
            iForm->ButtonCancel->click();
            return 0;
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(FMessages, QStringList({ "Filter is empty." }));
        EXPECT_EQ(period->Items(), row.Items);
        EXPECT_TRUE(FProbe->Notices.isEmpty());
    }
}

TEST_F(DayFilterDialog, OkRewritesTheListWithTheDaysWithinTheYears)
{
    TItemsFilter *period = Period();
    period->Items() = QStringList({ "North=Nord",
                                    "2024-03-05=5.3.24",
                                    "1999-12-31=31.12.1999",
                                    "2101-01-01=01.01.2101",
                                    "2024-03-04=04.03.2024",
                                    "2024-3-6=06.03.2024" });
    OpenDay(period, [&](TWinItemsFilterDayForm *iForm) {
        // The first line is no day: the edit stays empty.
        EXPECT_EQ(iForm->EditDate->text(), "");
        // Loading takes each line that reads as a day, in date order, and does not look at the
        // years yet. "North" and "2024-3-6" fall out here, 1999 and 2101 only at OK.
        EXPECT_EQ(IsoDays(iForm->DateNavigator->Selection()),
                  "1999-12-31 2024-03-04 2024-03-05 2101-01-01");
        // Moved back to the earliest day only.
        EXPECT_EQ(iForm->DateNavigator->FirstDate(), QDate(1999, 12, 31));
        iForm->ButtonOk->click();
        return 0;
    });
    // OK builds the lines anew from the selected days: the old caption 5.3.24 becomes 05.03.2024,
    // and 4 March now stands before 5 March although the filter had them the other way round.
    EXPECT_EQ(period->Items(), QStringList({ "2024-03-04=04.03.2024", "2024-03-05=05.03.2024" }));
    EXPECT_EQ(FProbe->Notices, QStringList({ "nkFilterChange Period WinItemsFilterDay_ButtonOk" }));
}

TEST_F(DayFilterDialog, ASingleSelectionFilterHasNoPeriodsButKeepsEveryDay)
{
    TItemsFilter *period = Period();
    // This has to be a copy, because switching to single selection cuts the filter's own list.
    // Putting the days back afterwards gives a single selection filter that holds several days.
    const QStringList days = period->Items();
    period->SetMultiSelect(false); // keeps the first line
    period->Items() = days;
    FProbe->Notices.clear();
    OpenDay(period, [&](TWinItemsFilterDayForm *iForm) {
        EXPECT_FALSE(iForm->DateNavigator->SelectPeriod());
        iForm->ButtonOk->click();
        return 0;
    });
    // Single selection only turns off picking periods. Days already in the filter are cut neither
    // at loading nor at OK.
    EXPECT_EQ(
        period->Items(),
        QStringList({ "2024-03-01=01.03.2024", "2024-03-02=02.03.2024", "2024-03-03=03.03.2024" }));
}

// Only the placement is kept, however the dialog closes, and the next opening takes it back.
TEST_F(DayFilterDialog, ThePlacementComesBackAtTheNextOpening)
{
    struct TCase
    {
        const char *Name;
        QRect Geometry;
        std::function<void(TWinItemsFilterDayForm *)> Close;
    };
    // Each size is at least the dialog's minimum of 305 by 300, since a smaller one would be
    // enlarged and the comparison would fail. None stands last because it empties the filter.
    const TCase cases[] = {
        { "Cancel", { 40, 30, 420, 450 }, [](auto *iForm) { iForm->ButtonCancel->click(); } },
        { "Escape",
          { 70, 60, 330, 310 },
          [](auto *iForm) {
              QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
              QApplication::sendEvent(iForm, &escape);
          } },
        { "OK", { 10, 20, 500, 520 }, [](auto *iForm) { iForm->ButtonOk->click(); } },
        { "None", { 15, 25, 384, 401 }, [](auto *iForm) { iForm->ButtonNone->click(); } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        OpenDay(Period(), [&](TWinItemsFilterDayForm *iForm) {
            iForm->move(row.Geometry.topLeft());
            iForm->resize(row.Geometry.size());
            row.Close(iForm);
            return 0;
        });
        OpenDay(Period(), [&](TWinItemsFilterDayForm *iForm) {
            // In Qt, move() and pos() include the window frame and geometry() does not. So the
            // place is compared through pos(), and geometry() serves for the size alone.
            EXPECT_EQ(iForm->geometry().size(), row.Geometry.size());
            EXPECT_EQ(iForm->pos(), row.Geometry.topLeft());
            iForm->ButtonCancel->click();
            return 0;
        });
    }
    TRegKey key;
    ASSERT_TRUE(key.Open(
        TRegRoot::CurrentUser, AddinRegistryRoot + "\\Form\\WinItemsFilterDayForm", false));
    // The dialog's key holds one subkey and no values of its own, so a further setting stored
    // directly under it would fail this test.
    EXPECT_EQ(key.KeyNames(), QStringList({ "Form" }));
    EXPECT_EQ(key.ValueNames(), QStringList());
}

TEST_F(DayFilterDialog, EveryTextIsGermanInGerman)
{
    TStyleModuleForm style;
    // The texts follow the loaded language, not the locale: under the same German locale the
    // opening test finds "Day" and "Today".
    style.LoadLanguage("German");
    OpenDay(Period(), [&](TWinItemsFilterDayForm *iForm) {
        EXPECT_EQ(iForm->BarItems->windowTitle(), "Datum");
        EXPECT_EQ(iForm->MenuDateToday->text(), "Heute");
        EXPECT_EQ(iForm->MenuDateToday->toolTip(), "Heute");
        EXPECT_EQ(iForm->MenuDatePreviousYear->text(), "<");
        EXPECT_EQ(iForm->PopupDatePreviousYear->text(), "Vorjahr");
        EXPECT_EQ(iForm->PopupDateToday->text(), "Heute");
        EXPECT_EQ(iForm->PopupDateNextYear->text(), QString::fromUtf8("Nächstes Jahr"));
        EXPECT_EQ(iForm->ButtonNone->text(), "Keine");
        EXPECT_EQ(iForm->ButtonCancel->text(), "Abbrechen");
        iForm->ButtonCancel->click();
        return 0;
    });
    style.LoadLanguage(QString());
}
