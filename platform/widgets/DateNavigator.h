#pragma once

#include <QDate>
#include <QList>
#include <QRect>
#include <QWidget>

class QToolButton;

// A month calendar of whole days that holds any number of selected days. The header shows the
// month of FirstDate with arrows one month back and forward; the grid shows six weeks from the
// week that holds the month's first day. A click selects that day alone, Ctrl+click adds or
// removes a day; with SelectPeriod on, Shift+click and dragging select the days from the anchor
// (the day last clicked), with it off they act as a plain click. SelectionChanged(first, last)
// follows every change of the selection, also one made in code (null dates when it is empty).
class TDateNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit TDateNavigator(QWidget *iParent = nullptr);

    // Any day; the grid shows its month.
    QDate FirstDate() const { return FFirstDate; }
    void SetFirstDate(const QDate &iDate);

    bool SelectPeriod() const { return FSelectPeriod; }
    void SetSelectPeriod(bool iSelectPeriod) { FSelectPeriod = iSelectPeriod; }

    // The selected days, ascending, each once.
    const QList<QDate> &Selection() const { return FSelection; }
    // Replaces the selection (invalid dates are left out).
    void SetSelection(const QList<QDate> &iDays);
    void ClearSelection() { SetSelection({}); }
    void AddToSelection(const QDate &iDay);
    bool IsSelected(const QDate &iDay) const;

    // The grid's first and last day, and where a day lies (empty when it is not shown).
    QDate GridStart() const;
    QDate GridEnd() const { return GridStart().addDays(41); }
    QRect DayRect(const QDate &iDay) const;
    // The day under iPos; null outside the grid.
    QDate DayAt(const QPoint &iPos) const;
    QToolButton *PreviousButton() const { return FPrevious; }
    QToolButton *NextButton() const { return FNext; }
    // "March 2024" in QLocale().
    QString MonthText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void SelectionChanged(const QDate &iFirst, const QDate &iLast);

protected:
    void paintEvent(QPaintEvent *iEvent) override;
    void resizeEvent(QResizeEvent *iEvent) override;
    void mousePressEvent(QMouseEvent *iEvent) override;
    void mouseMoveEvent(QMouseEvent *iEvent) override;
    void mouseReleaseEvent(QMouseEvent *iEvent) override;

private:
    int HeaderHeight() const;
    QRect GridRect() const;
    void Changed();
    void SelectRange(const QDate &iFrom, const QDate &iTo);

    QDate FFirstDate;
    bool FSelectPeriod = true;
    QList<QDate> FSelection;
    QDate FAnchor;
    bool FDragging = false;
    QToolButton *FPrevious;
    QToolButton *FNext;
};
