// The month calendar and the date edit: user actions and the selections and values they give.

#include "platform/widgets/DateEdit.h"
#include "platform/widgets/DateNavigator.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/PrintQt.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The calendar's SelectionChanged signals as (first, last), or the date edit's DateChanged.
struct TSignals
{
    // The lambdas capture this and are connected without a context object, so nothing disconnects
    // them when the recorder goes. It must not be copied or moved, and must exist for as long as
    // the widget emits.
    explicit TSignals(TDateNavigator *iCalendar)
    {
        QObject::connect(iCalendar,
                         &TDateNavigator::SelectionChanged,
                         [this](const QDate &iFirst, const QDate &iLast) {
                             List.append({ iFirst, iLast });
                         });
    }
    explicit TSignals(TDateEdit *iEdit)
    {
        // The one date is stored as both ends, so that the same list serves both widgets.
        QObject::connect(iEdit, &TDateEdit::DateChanged, [this](const QDate &iDate) {
            List.append({ iDate, iDate });
        });
    }
    qsizetype size() const { return List.size(); }
    bool isEmpty() const { return List.isEmpty(); }
    void clear() { List.clear(); }
    QList<std::pair<QDate, QDate>> List;
};

QDate March(int iDay)
{
    // Days 1 to 31 are valid; the table tests write plain day numbers and turn them into dates
    // here.
    return QDate(2024, 3, iDay);
}

QList<QDate> Days(std::initializer_list<int> iMarchDays)
{
    QList<QDate> days;
    for (int day : iMarchDays)
        days.append(March(day));
    return days;
}

// Mouse events straight to the calendar, at the centre of a day's cell.
void Send(TDateNavigator &iCalendar,
          QEvent::Type iType,
          const QDate &iDay,
          Qt::KeyboardModifiers iModifiers,
          Qt::MouseButtons iButtons)
{
    // A day outside the displayed grid has an empty rectangle, so iDay must have a cell in the
    // month that is shown.
    const QPointF pos = iCalendar.DayRect(iDay).center();
    // iButtons is the state after the event, as Qt reports it: the left button is held during a
    // press or a move and no longer on release.
    QMouseEvent event(iType, pos, iCalendar.mapToGlobal(pos), Qt::LeftButton, iButtons, iModifiers);
    QApplication::sendEvent(&iCalendar, &event);
}

void Click(TDateNavigator &iCalendar, const QDate &iDay, Qt::KeyboardModifiers iModifiers = {})
{
    Send(iCalendar, QEvent::MouseButtonPress, iDay, iModifiers, Qt::LeftButton);
    Send(iCalendar, QEvent::MouseButtonRelease, iDay, iModifiers, Qt::NoButton);
}

void Drag(TDateNavigator &iCalendar, const QDate &iFrom, const QDate &iTo)
{
    Send(iCalendar, QEvent::MouseButtonPress, iFrom, {}, Qt::LeftButton);
    // Steps one day at a time in either direction and stops short of iTo, which the next send
    // covers. From 14 to 12 it presses 14, moves over 14, 13 and 12 and releases at 12. With equal
    // days the loop sends nothing and one move remains.
    for (QDate day = iFrom; day != iTo; day = day.addDays(iFrom < iTo ? 1 : -1))
        Send(iCalendar, QEvent::MouseMove, day, {}, Qt::LeftButton);
    Send(iCalendar, QEvent::MouseMove, iTo, {}, Qt::LeftButton);
    Send(iCalendar, QEvent::MouseButtonRelease, iTo, {}, Qt::NoButton);
}

struct TCalendar
{
    // The size gives the day cells an area to hit although the widget is not shown, and the first
    // date brings the March days into view.
    TCalendar()
    {
        Calendar.resize(300, 260);
        Calendar.SetFirstDate(March(1));
    }
    TDateNavigator Calendar;
};

TEST(DateNavigator, UserActionsSelectDays)
{
    enum TAction { aClick, aCtrlClick, aShiftClick, aDrag };
    struct TStep
    {
        TAction Action;
        int Day;
        // Read for aDrag only; the clicks leave it at 0.
        int DragTo = 0;
    };
    struct TCase
    {
        const char *Name;
        bool SelectPeriod;
        std::vector<TStep> Steps;
        // Days of March in ascending order, because Selection() is compared in that order whatever
        // the order of the clicks.
        QList<int> Selected;
    };
    // Shift+click extends from the last day clicked, Ctrl+clicks included: 5, Ctrl+10 and Shift+12
    // give 10 to 12, and 5 is dropped. Without SelectPeriod a Shift+click acts as a plain click
    // and a drag keeps the day it was pressed on, but Ctrl+click still adds single days.
    const TCase cases[] = {
        { "click", true, { { aClick, 5 } }, { 5 } },
        { "a second click replaces", true, { { aClick, 5 }, { aClick, 7 } }, { 7 } },
        { "ctrl+click adds",
          true,
          { { aClick, 5 }, { aCtrlClick, 2 }, { aCtrlClick, 9 } },
          { 2, 5, 9 } },
        { "ctrl+click removes",
          true,
          { { aClick, 5 }, { aCtrlClick, 9 }, { aCtrlClick, 5 } },
          { 9 } },
        { "ctrl+click the only day", true, { { aClick, 5 }, { aCtrlClick, 5 } }, {} },
        { "shift+click a period", true, { { aClick, 5 }, { aShiftClick, 8 } }, { 5, 6, 7, 8 } },
        { "shift+click backwards", true, { { aClick, 5 }, { aShiftClick, 3 } }, { 3, 4, 5 } },
        { "shift+click from the last ctrl+click",
          true,
          { { aClick, 5 }, { aCtrlClick, 10 }, { aShiftClick, 12 } },
          { 10, 11, 12 } },
        { "drag", true, { { aDrag, 4, 11 } }, { 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "drag backwards", true, { { aDrag, 14, 12 } }, { 12, 13, 14 } },
        { "shift+click without period", false, { { aClick, 5 }, { aShiftClick, 8 } }, { 8 } },
        { "drag without period", false, { { aDrag, 4, 11 } }, { 4 } },
        { "ctrl+click without period", false, { { aClick, 5 }, { aCtrlClick, 8 } }, { 5, 8 } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // Each row gets a new calendar, so no selection or starting day for Shift carries over
        // from the row before.
        TCalendar fixture;
        TDateNavigator &calendar = fixture.Calendar;
        calendar.SetSelectPeriod(row.SelectPeriod);
        // Connected after SetSelectPeriod, so the list holds only what the steps cause.
        TSignals spy(&calendar);
        for (const TStep &step : row.Steps) {
            switch (step.Action) {
            case aClick:
                Click(calendar, March(step.Day));
                break;
            case aCtrlClick:
                Click(calendar, March(step.Day), Qt::ControlModifier);
                break;
            case aShiftClick:
                Click(calendar, March(step.Day), Qt::ShiftModifier);
                break;
            case aDrag:
                Drag(calendar, March(step.Day), March(step.DragTo));
                break;
            }
        }
        QList<QDate> expected;
        for (int day : row.Selected)
            expected.append(March(day));
        EXPECT_EQ(calendar.Selection(), expected);
        // Also protects the last() calls below, which need a list that is not empty.
        ASSERT_FALSE(spy.isEmpty());
        // The last signal carries the ends of the whole selection, gaps or not: 2, 5 and 9 report
        // 2 and 9. An emptied selection reports two invalid dates.
        EXPECT_EQ(spy.List.last().first, expected.isEmpty() ? QDate() : expected.first());
        EXPECT_EQ(spy.List.last().second, expected.isEmpty() ? QDate() : expected.last());
    }
}

TEST(DateNavigator, ADragSignalsOnlyWhenThePeriodChanges)
{
    TCalendar fixture;
    TSignals spy(&fixture.Calendar);
    Drag(fixture.Calendar, March(4), March(6)); // press 4, moves 4, 5, 6
    // The press selects 4, the move over 4 changes nothing, and the moves to 5 and 6 extend the
    // period, which makes three signals. The release adds none.
    EXPECT_EQ(spy.size(), 3);
    EXPECT_EQ(fixture.Calendar.Selection(), Days({ 4, 5, 6 }));
}

TEST(DateNavigator, SelectionInCodeIsSortedUniqueAndSignalled)
{
    TCalendar fixture;
    TDateNavigator &calendar = fixture.Calendar;
    TSignals spy(&calendar);

    // The invalid date is dropped, the second 9 March is merged with the first, and the day in
    // 1999 sorts to the front. The whole replacement gives one signal.
    calendar.SetSelection({ March(9), QDate(), March(2), March(9), QDate(1999, 12, 31) });
    EXPECT_EQ(calendar.Selection(), QList<QDate>({ QDate(1999, 12, 31), March(2), March(9) }));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.List.at(0).first, QDate(1999, 12, 31));
    EXPECT_EQ(spy.List.at(0).second, March(9));

    calendar.AddToSelection(March(5));
    calendar.AddToSelection(March(5)); // already there: no change
    EXPECT_EQ(calendar.Selection(),
              QList<QDate>({ QDate(1999, 12, 31), March(2), March(5), March(9) }));
    // One signal from SetSelection and one from the first AddToSelection.
    EXPECT_EQ(spy.size(), 2);

    calendar.ClearSelection();
    EXPECT_TRUE(calendar.Selection().isEmpty());
    ASSERT_EQ(spy.size(), 3);
    EXPECT_FALSE(spy.List.at(2).first.isValid());
}

TEST(DateNavigator, FirstDateChoosesTheMonthAndTheArrowsMoveIt)
{
    // Set before the calendar is built, since the month name and the first day of the week depend
    // on the locale.
    TLocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
    TCalendar fixture;
    TDateNavigator &calendar = fixture.Calendar;
    // The date is kept in full and not cut to the first of its month, which is why the arrows
    // below land on the 20th each time.
    calendar.SetFirstDate(March(20));
    EXPECT_EQ(calendar.FirstDate(), March(20));
    EXPECT_EQ(calendar.MonthText(), QString::fromUtf8("März 2024"));
    // Weeks start on Monday: 1 March 2024 is a Friday.
    EXPECT_EQ(calendar.GridStart(), QDate(2024, 2, 26));
    EXPECT_EQ(calendar.DayAt(calendar.DayRect(March(20)).center()), March(20));
    // Even six weeks from 26 February would end on 7 April, so 1 May has no cell.
    EXPECT_TRUE(calendar.DayRect(QDate(2024, 5, 1)).isEmpty());

    calendar.PreviousButton()->click();
    EXPECT_EQ(calendar.FirstDate(), QDate(2024, 2, 20));
    calendar.NextButton()->click();
    calendar.NextButton()->click();
    // Two clicks on from 20 February, by way of 20 March.
    EXPECT_EQ(calendar.FirstDate(), QDate(2024, 4, 20));
    EXPECT_EQ(calendar.MonthText(), "April 2024");

    // Nested in the German guard, and a second calendar is built under it. With weeks starting on
    // Sunday, the Friday 1 March has five cells before it, 25 to 29 February.
    TLocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    TDateNavigator american;
    american.SetFirstDate(March(1));
    EXPECT_EQ(american.MonthText(), "March 2024");
    EXPECT_EQ(american.GridStart(), QDate(2024, 2, 25)); // Sunday
}

TEST(DateEdit, ShortDatesHaveFourYearDigits)
{
    struct TCase
    {
        QLocale Locale;
        const char *Text;
    };
    // Order, separators and zero padding follow the locale, while the year has four digits in
    // both. Each text must also parse back to the same day.
    const TCase cases[] = {
        { QLocale(QLocale::German, QLocale::Germany), "05.03.2024" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "3/5/2024" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Text);
        TLocaleGuard locale(row.Locale);
        EXPECT_EQ(ShortDateText(March(5)), row.Text);
        EXPECT_EQ(TDateEdit::ParseDate(row.Text), March(5));
        EXPECT_EQ(ShortDateText(QDate()), "");
    }
}

TEST(DateEdit, TheValueFollowsCompleteDatesAndEmptyText)
{
    TLocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
    TDateEdit edit;
    TSignals spy(&edit);
    // The rows run in order on one edit, so a text that is incomplete or invalid keeps the value
    // of the last row that set one. "6.3.2024" does parse without its zeros, but it names the day
    // already held and gives no signal. Blanks count as empty text, which is no change after the
    // "" row.
    struct TCase
    {
        const char *Text;
        QDate Date; // the value afterwards
        bool Signal;
    };
    const TCase cases[] = {
        { "05.03.2024", March(5), true },
        { "05.03.202", March(5), false }, // incomplete
        { "05.03.20", March(5), false },
        { "06.03.2024", March(6), true },
        { "31.02.2024", March(6), false }, // invalid
        { "abc", March(6), false },
        { "6.3.2024", March(6), false }, // the same day
        { "", QDate(), true },
        { "  ", QDate(), false },
        { "29.02.2024", QDate(2024, 2, 29), true },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Text);
        // Cleared for each row, so the count is that row's own: 0 or 1.
        spy.clear();
        edit.setText(row.Text);
        EXPECT_EQ(edit.Date(), row.Date);
        EXPECT_EQ(spy.size(), row.Signal ? 1 : 0);
    }

    spy.clear();
    edit.SetDate(QDate(2025, 12, 24));
    EXPECT_EQ(edit.text(), "24.12.2025");
    // SetDate changes the text as well as the value, and still signals just once.
    EXPECT_EQ(spy.size(), 1);
    edit.SetDate({});
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(edit.Date(), QDate());
    // The list was not cleared in between, so this counts both SetDate calls.
    EXPECT_EQ(spy.size(), 2);
}

} // namespace
