/*
 * Draws a month grid and turns mouse positions into a sorted list of selected days. The layout
 * rests on GridStart and GridRect: painting goes from a day to its cell with DayRect, the mouse
 * from a point to its day with DayAt. Clicks and drags end in SetSelection, AddToSelection or
 * Changed, and Changed repaints and emits the signal. FAnchor and FDragging carry the state from a
 * press to the moves and Shift+clicks that follow it.
 */
#include "platform/widgets/DateNavigator.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int DaysPerWeek = 7;
// Up to six days of the previous month plus 31 days need 37 cells, more than the 35 of five weeks.
// GridEnd counts on the resulting 42 cells.
constexpr int Weeks = 6;

} // namespace

TDateNavigator::TDateNavigator(QWidget *iParent)
    : QWidget(iParent)
    , FFirstDate(QDate::currentDate())
    , FPrevious(new QToolButton(this))
    , FNext(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    for (QToolButton *button : { FPrevious, FNext }) {
        button->setAutoRaise(true);
        // A click on an arrow leaves the keyboard focus where it is.
        button->setFocusPolicy(Qt::NoFocus);
    }
    FPrevious->setObjectName(QStringLiteral("PreviousMonth"));
    FPrevious->setArrowType(Qt::LeftArrow);
    FNext->setObjectName(QStringLiteral("NextMonth"));
    FNext->setArrowType(Qt::RightArrow);
    // addMonths falls back to the last day of a shorter month: from 31 January 2024 the next arrow
    // leads to 29 February, so no month is skipped.
    connect(
        FPrevious, &QToolButton::clicked, this, [this] { SetFirstDate(FFirstDate.addMonths(-1)); });
    connect(FNext, &QToolButton::clicked, this, [this] { SetFirstDate(FFirstDate.addMonths(1)); });
}

void TDateNavigator::SetFirstDate(const QDate &iDate)
{
    if (!iDate.isValid() || iDate == FFirstDate)
        return;
    FFirstDate = iDate;
    update();
}

void TDateNavigator::SetSelection(const QList<QDate> &iDays)
{
    QList<QDate> days;
    for (const QDate &day : iDays)
        if (day.isValid())
            days.append(day);
    // IsSelected and AddToSelection search by halves, so the list must be sorted; unique removes
    // only neighbouring duplicates and needs the order too.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    FSelection = days;
    // The signal is sent even when the new days equal the old ones; a caller that wants to avoid
    // this has to compare first, as mouseMoveEvent does.
    Changed();
}

void TDateNavigator::AddToSelection(const QDate &iDay)
{
    if (!iDay.isValid() || IsSelected(iDay))
        return;
    // Inserting at the lower bound keeps the list ascending without sorting it again.
    FSelection.insert(std::lower_bound(FSelection.begin(), FSelection.end(), iDay), iDay);
    Changed();
}

bool TDateNavigator::IsSelected(const QDate &iDay) const
{
    return std::binary_search(FSelection.begin(), FSelection.end(), iDay);
}

QDate TDateNavigator::GridStart() const
{
    // Counts back from the first of the month to the locale's first day of the week. March 2024
    // starts on a Friday (5): with Monday first (1) the offset is 4 and the grid starts on 26
    // February, with Sunday first (7) it is 5 and the grid starts on the 25th. Adding seven keeps
    // the remainder from being negative.
    const QDate first(FFirstDate.year(), FFirstDate.month(), 1);
    const int offset
        = (first.dayOfWeek() - int(QLocale().firstDayOfWeek()) + DaysPerWeek) % DaysPerWeek;
    return first.addDays(-offset);
}

int TDateNavigator::HeaderHeight() const
{
    return fontMetrics().height() + 10;
}

QRect TDateNavigator::GridRect() const
{
    // Below the header and the row of day names.
    const int top = HeaderHeight() + fontMetrics().height() + 6;
    return QRect(4, top, width() - 8, height() - top - 4);
}

QRect TDateNavigator::DayRect(const QDate &iDay) const
{
    const qint64 index = GridStart().daysTo(iDay);
    if (index < 0 || index >= DaysPerWeek * Weeks)
        return {};
    const QRect grid = GridRect();
    const int column = int(index % DaysPerWeek);
    const int row = int(index / DaysPerWeek);
    // Both edges are computed from the full width, so the rounding is spread over the columns and
    // neighbours leave no gap. A grid 100 wide has edges at 0, 14, 28 and so on up to 100.
    const int left = grid.left() + grid.width() * column / DaysPerWeek;
    const int right = grid.left() + grid.width() * (column + 1) / DaysPerWeek;
    const int top = grid.top() + grid.height() * row / Weeks;
    const int bottom = grid.top() + grid.height() * (row + 1) / Weeks;
    // QRect's second corner belongs to the rectangle, hence one pixel less on the right and at the
    // bottom.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QDate TDateNavigator::DayAt(const QPoint &iPos) const
{
    const QRect grid = GridRect();
    // The size checks keep the divisors below positive when the widget is smaller than its
    // margins.
    if (!grid.contains(iPos) || grid.width() <= 0 || grid.height() <= 0)
        return {};
    const int column
        = std::min((iPos.x() - grid.left()) * DaysPerWeek / grid.width(), DaysPerWeek - 1);
    const int row = std::min((iPos.y() - grid.top()) * Weeks / grid.height(), Weeks - 1);
    return GridStart().addDays(row * DaysPerWeek + column);
}

QString TDateNavigator::MonthText() const
{
    const QLocale locale;
    return locale.standaloneMonthName(FFirstDate.month()) + QLatin1Char(' ')
        + QString::number(FFirstDate.year());
}

QSize TDateNavigator::sizeHint() const
{
    // Room for three digits where a day needs two at most. The constants here repeat the margins
    // of GridRect, so at this size each of the six rows gets the text height plus 8 pixels; change
    // both together.
    const int cell = fontMetrics().horizontalAdvance(QStringLiteral("000")) + 8;
    return QSize(DaysPerWeek * cell + 8,
                 HeaderHeight() + fontMetrics().height() + 6 + Weeks * (fontMetrics().height() + 8)
                     + 4);
}

QSize TDateNavigator::minimumSizeHint() const
{
    return sizeHint();
}

void TDateNavigator::resizeEvent(QResizeEvent *iEvent)
{
    QWidget::resizeEvent(iEvent);
    // Two pixels of the header stay free above and below the arrows.
    const int size = HeaderHeight() - 4;
    FPrevious->setGeometry(4, 2, size, size);
    FNext->setGeometry(width() - 4 - size, 2, size, size);
}

void TDateNavigator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    const QLocale locale;

    const QRect header(0, 0, width(), HeaderHeight());
    painter.fillRect(header, colours.button());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(colours.buttonText().color());
    painter.drawText(header, Qt::AlignCenter, MonthText());
    painter.setFont(font());

    const QRect grid = GridRect();
    const QRect names(
        grid.left(), header.bottom() + 1, grid.width(), grid.top() - header.bottom() - 1);
    const int firstDay = int(locale.firstDayOfWeek());
    for (int column = 0; column < DaysPerWeek; ++column) {
        // Qt numbers the days 1 (Monday) to 7 (Sunday). With Sunday first, column 0 gives 7 and
        // column 1 wraps round to 1.
        const int day = (firstDay - 1 + column) % DaysPerWeek + 1;
        const QRect cell(names.left() + names.width() * column / DaysPerWeek,
                         names.top(),
                         names.width() / DaysPerWeek,
                         names.height());
        painter.drawText(cell, Qt::AlignCenter, locale.dayName(day, QLocale::ShortFormat));
    }
    painter.setPen(colours.mid().color());
    painter.drawLine(grid.left(), grid.top() - 2, grid.right(), grid.top() - 2);

    const QDate today = QDate::currentDate();
    // Each cell is drawn as background, frame, then number, so the number lies on top.
    for (QDate day = GridStart(); day <= GridEnd(); day = day.addDays(1)) {
        const QRect cell = DayRect(day);
        const bool selected = IsSelected(day);
        if (selected)
            painter.fillRect(cell.adjusted(1, 1, -1, -1), colours.highlight());
        if (day == today) {
            painter.setPen(Qt::red);
            // A one-pixel pen draws the right and bottom lines just outside the given size, so -2
            // puts the frame on the edge of the highlighted area.
            painter.drawRect(cell.adjusted(1, 1, -2, -2));
        }
        QColor text = selected ? colours.highlightedText().color() : colours.text().color();
        // Comparing the month alone is enough, as 42 days cannot reach the same month of another
        // year. A selected day keeps the highlight's text colour, also outside the month.
        if (day.month() != FFirstDate.month() && !selected)
            text = colours.color(QPalette::Disabled, QPalette::Text);
        painter.setPen(text);
        painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
    }
}

void TDateNavigator::mousePressEvent(QMouseEvent *iEvent)
{
    if (iEvent->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(iEvent);
        return;
    }
    const QDate day = DayAt(iEvent->position().toPoint());
    if (!day.isValid())
        return;
    const Qt::KeyboardModifiers modifiers = iEvent->modifiers();
    // Tested before Shift, so Ctrl+Shift+click toggles a day as well.
    if (modifiers & Qt::ControlModifier) {
        if (IsSelected(day)) {
            // Removing one entry is enough, since each day is held once, and it leaves the order
            // intact. This branch signals by itself, while AddToSelection does so for the other.
            FSelection.removeOne(day);
            Changed();
        } else {
            AddToSelection(day);
        }
        FAnchor = day;
        return;
    }
    // The anchor stays where it is, so further Shift+clicks stretch the period from the same day.
    // With no anchor yet, the click counts as a plain one.
    if (FSelectPeriod && (modifiers & Qt::ShiftModifier) && FAnchor.isValid()) {
        SelectRange(FAnchor, day);
        return;
    }
    // Anchor and drag state are set before the selection, whose signal may run other code.
    FAnchor = day;
    FDragging = FSelectPeriod;
    SetSelection({ day });
}

void TDateNavigator::mouseMoveEvent(QMouseEvent *iEvent)
{
    if (!FDragging || !(iEvent->buttons() & Qt::LeftButton))
        return;
    const QDate day = DayAt(iEvent->position().toPoint());
    // Outside the grid the period stays as it was at the last day reached.
    if (!day.isValid())
        return;
    const QDate first = std::min(FAnchor, day);
    const QDate last = std::max(FAnchor, day);
    // The list is ascending without duplicates, so the same ends and the right count prove that it
    // is this very period: 3 to 7 March must hold 4 + 1 = 5 days. Moves within one cell therefore
    // send no signal.
    if (FSelection.isEmpty() || FSelection.first() != first || FSelection.last() != last
        || FSelection.size() != first.daysTo(last) + 1)
        SelectRange(FAnchor, day);
}

void TDateNavigator::mouseReleaseEvent(QMouseEvent *iEvent)
{
    FDragging = false;
    QWidget::mouseReleaseEvent(iEvent);
}

void TDateNavigator::SelectRange(const QDate &iFrom, const QDate &iTo)
{
    QList<QDate> days;
    // The ends may come in either order, as a drag can go backwards from the anchor; both belong
    // to the period.
    const QDate last = std::max(iFrom, iTo);
    for (QDate day = std::min(iFrom, iTo); day <= last; day = day.addDays(1))
        days.append(day);
    SetSelection(days);
}

void TDateNavigator::Changed()
{
    update();
    // The list is sorted, so its ends are the earliest and the latest day; days between them need
    // not be selected.
    Q_EMIT SelectionChanged(FSelection.isEmpty() ? QDate() : FSelection.first(),
                            FSelection.isEmpty() ? QDate() : FSelection.last());
}
