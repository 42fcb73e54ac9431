#pragma once

#include "excel/WinFilterForm.h"
#include "workspace/TypeFilter.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QKeyEvent;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QWidget;
class TDateEdit;
class TDateNavigator;
class TItemsFilter;

// The day texts that the day dialog and the filter edit share.

// Year without padding, "-", month and day with two digits each: "2024-03-05", "999-01-02".
QString DateToText(const QDate &iDate);
// Exactly "yyyy-mm-dd" of a real calendar date: ten characters, digits but at positions 5 and 8,
// which hold "-". Never raises; oDate is set only on success.
bool TextToDate(const QString &iText, QDate &oDate);
// The user's short date with a four-digit year (QLocale()), as the day lines carry it.
QString DayCaptionText(const QDate &iDate);
// A day line: DateToText "=" DayCaptionText.
QString DayLine(const QDate &iDate);
// Three or more lines of consecutive days, ascending: the first and the last line through
// FormatNameCaption(iFormat, name, caption), joined by " .. ". False (oText empty) otherwise.
bool DayRangeText(const QStringList &iItems, TFilterFormat iFormat, QString &oText);

// The day filter dialog: the filter's days in a calendar that holds any number of them and a
// date edit for one; OK writes the selected days within the connection's years into the filter.
// Shown through ExecModal after LoadFilter; freed when it closes.
class TWinItemsFilterDayForm : public TWinFilterDialog
{
    Q_OBJECT

public:
    static constexpr int ImagePreviousYear = 32;
    static constexpr int ImageToday = 194;
    static constexpr int ImageNextYear = 33;

    explicit TWinItemsFilterDayForm(QWidget *iParent = nullptr);
    ~TWinItemsFilterDayForm() override;

    QWidget *PanelTop;
    TDateEdit *EditDate;
    TDateNavigator *DateNavigator;
    QToolBar *BarItems;
    QAction *MenuDatePreviousYear;
    QAction *MenuDateToday;
    QAction *MenuDateNextYear;
    QMenu *PopupDate;
    QAction *PopupDatePreviousYear;
    QAction *PopupDateToday;
    QAction *PopupDateNextYear;
    QPushButton *ButtonNone;

    // Binds the dialog to iFilter (not owned) and shows its days; once, before it is shown.
    void LoadFilter(TItemsFilter *iFilter);

    void FormCreate();
    void FormClose() override;
    void ButtonOkClick() override;
    void ButtonNoneClick();
    void MenuDatePreviousYearClick();
    void MenuDateTodayClick();
    void MenuDateNextYearClick();
    void EditValueChanged();
    void DateNavigatorSelectionChanged(const QDate &iStart, const QDate &iFinish);

private:
    void LoadSelection();

    TItemsFilter *FFilter = nullptr; // Not owned.
    bool FUpdate = true;
};
