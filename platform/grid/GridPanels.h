#pragma once

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QHeaderView;
class QHBoxLayout;

enum class TPanelMode { Never, OnDemand, Always };

// Find panel: a compact search box with a drop-down of its 20 most recent searches, a clear
// button and, when opened by Ctrl+F, a close button.
class TFindPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TFindPanel(QWidget *iParent = nullptr);

    QString Text() const;
    // Sets the text and applies it at once.
    void SetText(const QString &iText);
    QStringList History() const { return FHistory; }
    void SetHistory(const QStringList &iHistory);
    void AddToHistory(const QString &iText);
    void SetCloseButtonVisible(bool iVisible);
    void FocusEdit();

    static constexpr int HistoryLimit = 20;

signals:
    void FindTextChanged(const QString &iText);
    void CloseRequested();

private:
    void EditTextEdited();
    void ApplyTimerTimeout();
    void ButtonClearClick();

    QComboBox *FComboFind;
    QToolButton *FButtonClear;
    QToolButton *FButtonClose;
    QTimer FApplyTimer;
    QStringList FHistory;
    QString FApplied;
};

// Filter box: shows the active filter as text and clears it.
class TFilterBox : public QWidget
{
    Q_OBJECT
public:
    explicit TFilterBox(QWidget *iParent = nullptr);
    void SetFilterText(const QString &iText);
    QString FilterText() const;

signals:
    void ClearRequested();

private:
    QLabel *FLabelFilter;
    QToolButton *FButtonClear;
};

// Group-by box: the grouped columns as buttons; a click on one removes its grouping.
class TGroupByBox : public QWidget
{
    Q_OBJECT
public:
    explicit TGroupByBox(QWidget *iParent = nullptr);
    void SetGroups(const QList<int> &iColumns, const QStringList &iCaptions);

signals:
    void UngroupRequested(int iColumn);

private:
    QHBoxLayout *FLayout;
    QLabel *FLabelHint;
    QList<QToolButton *> FButtons;
};

// Footer: one text per column, drawn under the header's visible sections.
class TFooterBar : public QWidget
{
    Q_OBJECT
public:
    TFooterBar(QHeaderView *iHeader, QWidget *iParent = nullptr);
    std::function<QString(int iColumn)> OnGetText;
    std::function<Qt::Alignment(int iColumn)> OnGetAlignment;
    int LeftOffset = 0;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *iEvent) override;

private:
    QHeaderView *FHeader; // Not owned.
};
