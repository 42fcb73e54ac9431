/*
 * Lets the user pick days in a calendar or a date edit and stores them in the filter as lines of
 * the form "yyyy-mm-dd=caption". LoadFilter turns the existing lines into a calendar selection,
 * and ButtonOkClick builds the lines anew from that selection. The edit and the calendar follow
 * each other; FUpdate is set while code changes the edit, so that the change is not taken for user
 * input and sent back. The free functions convert between dates and lines, and shorten a run of
 * consecutive days to a range text.
 */
#include "excel/WinItemsFilterDay.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilFormRegistry.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilConnection.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/DateNavigator.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TypeNotice.h"
#include "workspace/UtilFilter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The name part of a line: before the first "=", all of it without one.
QString LineName(const QString &iLine)
{
    const qsizetype equals = iLine.indexOf(QLatin1Char('='));
    return equals < 0 ? iLine : iLine.left(equals);
}

// Splits at the first "=" only, so a caption may contain more of them: "a=b=c" gives "b=c". A line
// without "=" has an empty caption.
QString LineCaption(const QString &iLine)
{
    const qsizetype equals = iLine.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : iLine.mid(equals + 1);
}

} // namespace

// Month and day are padded to two digits, the year is not: 5 March 2024 gives "2024-03-05".
// TextToDate reads the result back only for four-digit years, because it insists on ten
// characters.
QString DateToText(const QDate &iDate)
{
    return QStringLiteral("%1-%2-%3")
        .arg(iDate.year())
        .arg(iDate.month(), 2, 10, QLatin1Char('0'))
        .arg(iDate.day(), 2, 10, QLatin1Char('0'));
}

// Accepts exactly the form that DateToText writes. oDate is set only on success, so a caller's
// value survives a failed call.
bool TextToDate(const QString &iText, QDate &oDate)
{
    if (iText.size() != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        const QChar c = iText.at(i);
        // Positions 4 and 7 must be dashes and the others plain digits 0 to 9. This keeps out
        // signs and spaces, which toInt would let through.
        const bool ok = i == 4 || i == 7 ? c == QLatin1Char('-')
                                         : c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            return false;
    }
    // The pattern alone does not make a date: "2023-02-30" passes the loop but gives an invalid
    // QDate.
    const QDate date(iText.left(4).toInt(), iText.mid(5, 2).toInt(), iText.mid(8, 2).toInt());
    // QDate knows no year 0.
    if (!date.isValid())
        return false;
    oDate = date;
    return true;
}

QString DayCaptionText(const QDate &iDate)
{
    return ShortDateText(iDate);
}

// The name part has a fixed form that can be read back, while the caption is the short date meant
// for display. Only the name is parsed when a filter is loaded.
QString DayLine(const QDate &iDate)
{
    return DateToText(iDate) + QLatin1Char('=') + DayCaptionText(iDate);
}

// Shortens at least three days that follow one another in list order. The lines for 2024-02-28,
// 2024-02-29 and 2024-03-01 become the first and the last joined by " .. ". A gap, a repeated day,
// descending order or a line that is no date gives false and an empty oText.
bool DayRangeText(const QStringList &iItems, TFilterFormat iFormat, QString &oText)
{
    oText.clear();
    if (iItems.size() < 3)
        return false;
    QDate previous;
    for (const QString &line : iItems) {
        QDate day;
        if (!TextToDate(LineName(line), day))
            return false;
        // On the first line previous is still invalid, so there is nothing to compare with yet.
        if (previous.isValid() && previous.addDays(1) != day)
            return false;
        previous = day;
    }
    const QString &first = iItems.first();
    const QString &last = iItems.last();
    oText = FormatNameCaption(iFormat, LineName(first), LineCaption(first)) + QStringLiteral(" .. ")
        + FormatNameCaption(iFormat, LineName(last), LineCaption(last));
    return true;
}

TWinItemsFilterDayForm::TWinItemsFilterDayForm(QWidget *iParent)
    : TWinFilterDialog(QStringLiteral("WinItemsFilterDayForm"), QSize(384, 401), iParent)
{
    setMinimumSize(305, 300);

    BarItems = Named(new QToolBar(QStringLiteral("Date"), this), "BarItems");
    BarItems->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BarItems->setMovable(false);
    BarItems->setFloatable(false);
    PopupDate = Named(new QMenu(this), "PopupDate");
    // Makes a separate action per call, so the bar can show "<" while the popup spells out
    // "Previous Year", with the same method behind both.
    auto command = [this](const char *iName,
                          const QString &iCaption,
                          int iImage,
                          void (TWinItemsFilterDayForm::*iClick)()) {
        auto *action = new QAction(iCaption, this);
        action->setObjectName(QLatin1String(iName));
        action->setToolTip(iCaption);
        SetImageIndex(action, iImage);
        connect(action, &QAction::triggered, this, iClick);
        return action;
    };
    MenuDatePreviousYear = command("MenuDatePreviousYear",
                                   QStringLiteral("<"),
                                   -1,
                                   &TWinItemsFilterDayForm::MenuDatePreviousYearClick);
    MenuDateToday = command(
        "MenuDateToday", QStringLiteral("Today"), -1, &TWinItemsFilterDayForm::MenuDateTodayClick);
    MenuDateNextYear = command("MenuDateNextYear",
                               QStringLiteral(">"),
                               -1,
                               &TWinItemsFilterDayForm::MenuDateNextYearClick);
    BarItems->addAction(MenuDatePreviousYear);
    BarItems->addAction(MenuDateToday);
    BarItems->addAction(MenuDateNextYear);
    PopupDatePreviousYear = command("PopupDatePreviousYear",
                                    QStringLiteral("Previous Year"),
                                    ImagePreviousYear,
                                    &TWinItemsFilterDayForm::MenuDatePreviousYearClick);
    PopupDateToday = command("PopupDateToday",
                             QStringLiteral("Today"),
                             ImageToday,
                             &TWinItemsFilterDayForm::MenuDateTodayClick);
    PopupDateNextYear = command("PopupDateNextYear",
                                QStringLiteral("Next Year"),
                                ImageNextYear,
                                &TWinItemsFilterDayForm::MenuDateNextYearClick);
    PopupDate->addAction(PopupDatePreviousYear);
    PopupDate->addAction(PopupDateToday);
    PopupDate->addAction(PopupDateNextYear);

    PanelTop = Named(new QWidget(this), "PanelTop");
    EditDate = Named(new TDateEdit(PanelTop), "EditDate");
    auto *panelLayout = new QHBoxLayout(PanelTop);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(EditDate);
    connect(EditDate, &TDateEdit::DateChanged, this, &TWinItemsFilterDayForm::EditValueChanged);

    DateNavigator = Named(new TDateNavigator(this), "DateNavigator");
    // With this policy Qt emits customContextMenuRequested instead of handling the menu itself.
    // The position arrives in the calendar's coordinates and is mapped to the screen for the
    // popup.
    DateNavigator->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DateNavigator, &QWidget::customContextMenuRequested, this, [this](const QPoint &iPos) {
        PopupDate->popup(DateNavigator->mapToGlobal(iPos));
    });
    connect(DateNavigator,
            &TDateNavigator::SelectionChanged,
            this,
            &TWinItemsFilterDayForm::DateNavigatorSelectionChanged);

    ButtonNone = Named(new QPushButton(QStringLiteral("None"), StatusBar), "ButtonNone");
    // Push buttons in a dialog are auto-default unless told otherwise. Turned off here, so that
    // Enter does not clear the filter by way of this button.
    ButtonNone->setAutoDefault(false);
    StatusBar->insertPermanentWidget(0, ButtonNone);
    connect(ButtonNone, &QPushButton::clicked, this, &TWinItemsFilterDayForm::ButtonNoneClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BarItems);
    layout->addWidget(PanelTop);
    layout->addWidget(DateNavigator, 1);
    layout->addWidget(StatusBar);
    CentreOnScreen();

    FormCreate();
}

TWinItemsFilterDayForm::~TWinItemsFilterDayForm() = default;

void TWinItemsFilterDayForm::FormCreate()
{
    {
        TFormRegistry registry(SettingsSection());
        registry.LoadForm(this);
    }
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
    // The hints follow the translated captions.
    for (QAction *action : { MenuDatePreviousYear, MenuDateToday, MenuDateNextYear })
        action->setToolTip(action->text());
    // From here on changes in the edit count as input, once the dialog is visible.
    FUpdate = false;
}

void TWinItemsFilterDayForm::FormClose()
{
    TFormRegistry registry(SettingsSection());
    registry.SaveForm(this);
}

void TWinItemsFilterDayForm::LoadFilter(TItemsFilter *iFilter)
{
    FFilter = iFilter;
    if (!FFilter)
        return;
    // Set before the selection is loaded, so that a filter for a single day is not offered a
    // period.
    if (!FFilter->MultiSelect())
        DateNavigator->SetSelectPeriod(false);
    setWindowTitle(FFilter->Reference());
    // A filter that must hold a day gets no way to clear it. removeWidget only takes the button
    // off the bar without deleting it, hence the delete, and the pointer is reset so that it does
    // not dangle.
    if (FFilter->NotEmpty()) {
        StatusBar->removeWidget(ButtonNone);
        delete ButtonNone;
        ButtonNone = nullptr;
    }
    LoadSelection();
}

void TWinItemsFilterDayForm::LoadSelection()
{
    QList<QDate> days;
    // Starts from the calendar's current first date and only moves back. With 2024-06-01 showing,
    // days on 2024-03-10 and 2024-08-02 make it start at 2024-03-10.
    QDate firstDate = DateNavigator->FirstDate();
    const QStringList &items = FFilter->Items();
    for (int i = 0; i < items.size(); ++i) {
        QDate day;
        // Lines that are no date are left out of the selection. They also disappear from the
        // filter on OK, which writes only the selected days.
        if (!TextToDate(LineName(items.at(i)), day))
            continue;
        days.append(day);
        if (day < firstDate)
            firstDate = day;
        if (i == 0) {
            // Without the flag, EditValueChanged could answer this change by selecting this one
            // day.
            FUpdate = true;
            EditDate->SetDate(day);
            FUpdate = false;
        }
    }
    // The calendar reports its new selection: only the first line belongs in the edit.
    FUpdate = true;
    DateNavigator->blockSignals(true);
    DateNavigator->SetSelection(days);
    DateNavigator->blockSignals(false);
    FUpdate = false;
    DateNavigator->SetFirstDate(firstDate);
}

void TWinItemsFilterDayForm::EditValueChanged()
{
    // Reacts only to the user: changes before the dialog is shown, or made by code under FUpdate,
    // are ignored.
    if (!isVisible() || FUpdate)
        return;
    const QDate day = EditDate->Date();
    if (!day.isValid())
        return;
    // A typed day replaces the whole selection, even if several days were selected. An incomplete
    // or invalid date never gets this far.
    DateNavigator->SetSelection({ day });
    if (day != DateNavigator->FirstDate())
        DateNavigator->SetFirstDate(day);
}

// The edit shows only the start: selecting 3 to 9 March puts 3 March into it. Without FUpdate,
// EditValueChanged would then reduce the period to that single day.
void TWinItemsFilterDayForm::DateNavigatorSelectionChanged(const QDate &iStart, const QDate &)
{
    FUpdate = true;
    EditDate->SetDate(iStart);
    FUpdate = false;
}

// Moves the calendar to today and selects it in place of the earlier selection. The edit is set
// under FUpdate because the calendar is already up to date.
void TWinItemsFilterDayForm::MenuDateTodayClick()
{
    const QDate today = QDate::currentDate();
    DateNavigator->SetFirstDate(today);
    DateNavigator->SetSelection({ today });
    FUpdate = true;
    EditDate->SetDate(today);
    FUpdate = false;
}

void TWinItemsFilterDayForm::MenuDatePreviousYearClick()
{
    // Scrolls the calendar only; the selected days stay. When the target month is shorter,
    // addMonths takes its last day: 2024-02-29 becomes 2023-02-28.
    DateNavigator->SetFirstDate(DateNavigator->FirstDate().addMonths(-12));
}

void TWinItemsFilterDayForm::MenuDateNextYearClick()
{
    DateNavigator->SetFirstDate(DateNavigator->FirstDate().addMonths(12));
}

void TWinItemsFilterDayForm::ButtonOkClick()
{
    if (!FFilter)
        return;
    // The allowed years come from the connection, or are 2000 to 2100 without one. Both ends
    // count: 2000-01-01 and 2100-12-31 are kept, while 1999-12-31 is dropped without a message.
    const int minYear = AddinConnection ? AddinConnection->MinYear() : 2000;
    const int maxYear = AddinConnection ? AddinConnection->MaxYear() : 2100;
    const QDate first(minYear, 1, 1);
    const QDate last(maxYear, 12, 31);
    QStringList lines;
    for (const QDate &day : DateNavigator->Selection())
        if (day >= first && day <= last)
            lines.append(DayLine(day));
    // The days outside the years go first, so that a filter that must hold a day never ends
    // empty.
    if (FFilter->NotEmpty() && lines.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("Filter is empty."));
        return;
    }
    // Replaces the old lines as a whole, then sends the notice, so that its receivers find the new
    // days in the filter.
    FFilter->Items() = lines;
    FFilter->SendWorkspaceNotice(nkFilterChange, QStringLiteral("WinItemsFilterDay_ButtonOk"));
    accept();
}

// Clears the filter and closes at once, whatever the calendar has selected. It needs no check for
// an empty filter, because LoadFilter removes the button when the filter must hold a day.
void TWinItemsFilterDayForm::ButtonNoneClick()
{
    if (!FFilter)
        return;
    FFilter->Items().clear();
    FFilter->SendWorkspaceNotice(nkFilterChange, QStringLiteral("WinItemsFilterDay_ButtonNone"));
    accept();
}
