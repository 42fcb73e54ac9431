/*
 * Implements the narrow bars around a grid: a search box, a filter display, a list of grouped
 * columns and a footer. Typed search text waits for a timer, while Enter, a drop-down choice and
 * the clear button apply it at once; these paths meet in SetText, which signals only a real
 * change. The filter and group bars show what they are given and merely emit requests, so their
 * owner must carry out the change and pass the new state back. The footer stores no texts: it asks
 * its callbacks while painting and takes cell positions from the header.
 */
#include "platform/grid/GridPanels.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

TFindPanel::TFindPanel(QWidget *iParent)
    : QWidget(iParent)
{
    setObjectName(QStringLiteral("FindPanel"));
    FComboFind = new QComboBox(this);
    FComboFind->setObjectName(QStringLiteral("ComboFind"));
    FComboFind->setEditable(true);
    // Keeps the combo box from adding entries by itself on Enter; AddToHistory alone decides on
    // order, duplicates and the limit.
    FComboFind->setInsertPolicy(QComboBox::NoInsert);
    FComboFind->setMinimumWidth(160);
    FComboFind->lineEdit()->setPlaceholderText(tr("Enter text to search..."));
    FButtonClear = new QToolButton(this);
    FButtonClear->setObjectName(QStringLiteral("ButtonClear"));
    FButtonClear->setText(tr("Clear"));
    FButtonClear->setAutoRaise(true);
    FButtonClose = new QToolButton(this);
    FButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    FButtonClose->setText(QStringLiteral("\u00d7"));
    FButtonClose->setAutoRaise(true);
    FButtonClose->setVisible(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(FButtonClose);
    layout->addWidget(FComboFind, 1);
    layout->addWidget(FButtonClear);

    // Each keystroke restarts the 250 ms, so keys at 0, 100 and 200 ms lead to one search at 450
    // ms.
    FApplyTimer.setSingleShot(true);
    FApplyTimer.setInterval(250);
    // textEdited fires for the user's typing only, so setEditText in SetText and SetHistory
    // doesn't start the timer.
    connect(FComboFind->lineEdit(), &QLineEdit::textEdited, this, &TFindPanel::EditTextEdited);
    connect(FComboFind, &QComboBox::textActivated, this, [this](const QString &iText) {
        SetText(iText);
    });
    // SetText runs first, so that FApplied holds the text just typed and not the one from the last
    // timeout.
    connect(FComboFind->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        SetText(FComboFind->currentText());
        AddToHistory(FApplied);
    });
    // Also fires when the box loses focus, which records searches applied by the timer without
    // Enter. After Enter it repeats the addition, which leaves the list unchanged.
    connect(FComboFind->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        AddToHistory(FApplied);
    });
    connect(&FApplyTimer, &QTimer::timeout, this, &TFindPanel::ApplyTimerTimeout);
    connect(FButtonClear, &QToolButton::clicked, this, &TFindPanel::ButtonClearClick);
    connect(FButtonClose, &QToolButton::clicked, this, &TFindPanel::CloseRequested);
}

// The text in force, which lags behind the edit box while the timer runs.
QString TFindPanel::Text() const
{
    return FApplied;
}

void TFindPanel::SetText(const QString &iText)
{
    // A pending timeout would otherwise search again after the text has been applied here.
    FApplyTimer.stop();
    // Setting equal text again would move the cursor to the end while the user is still typing.
    if (FComboFind->currentText() != iText)
        FComboFind->setEditText(iText);
    if (FApplied == iText)
        return;
    // Stored before the signal, so that a receiver calling Text() gets the new value.
    FApplied = iText;
    emit FindTextChanged(iText);
}

void TFindPanel::SetHistory(const QStringList &iHistory)
{
    FHistory.clear();
    for (const QString &text : iHistory)
        if (!text.isEmpty() && !FHistory.contains(text) && FHistory.size() < HistoryLimit)
            FHistory.append(text);
    // Clearing and refilling the combo box changes its edit text, so what the user has typed is
    // saved and put back.
    const QString current = FComboFind->currentText();
    FComboFind->clear();
    FComboFind->addItems(FHistory);
    FComboFind->setEditText(current);
}

void TFindPanel::AddToHistory(const QString &iText)
{
    if (iText.trimmed().isEmpty())
        return;
    // The copy is needed: SetHistory clears FHistory before it reads its argument. A repeated
    // search moves to the front, so adding b to a, b, c gives b, a, c.
    QStringList history = FHistory;
    history.removeAll(iText);
    history.prepend(iText);
    while (history.size() > HistoryLimit)
        history.removeLast();
    SetHistory(history);
}

void TFindPanel::SetCloseButtonVisible(bool iVisible)
{
    FButtonClose->setVisible(iVisible);
}

void TFindPanel::FocusEdit()
{
    FComboFind->setFocus();
    FComboFind->lineEdit()->selectAll();
}

void TFindPanel::EditTextEdited()
{
    FApplyTimer.start();
}

void TFindPanel::ApplyTimerTimeout()
{
    SetText(FComboFind->currentText());
}

void TFindPanel::ButtonClearClick()
{
    SetText(QString());
}

TFilterBox::TFilterBox(QWidget *iParent)
    : QWidget(iParent)
{
    setObjectName(QStringLiteral("FilterBox"));
    FButtonClear = new QToolButton(this);
    FButtonClear->setObjectName(QStringLiteral("ButtonClearFilter"));
    FButtonClear->setText(QStringLiteral("\u00d7"));
    FButtonClear->setToolTip(tr("Clear Filter"));
    FButtonClear->setAutoRaise(true);
    FLabelFilter = new QLabel(this);
    FLabelFilter->setObjectName(QStringLiteral("LabelFilter"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(FButtonClear);
    layout->addWidget(FLabelFilter, 1);
    connect(FButtonClear, &QToolButton::clicked, this, &TFilterBox::ClearRequested);
    SetFilterText(QString());
}

void TFilterBox::SetFilterText(const QString &iText)
{
    FLabelFilter->setText(iText.isEmpty() ? tr("<No filter>") : iText);
    // The enabled state doubles as the mark that a filter is set; FilterText relies on it to tell
    // a real filter from the placeholder in the label.
    FButtonClear->setEnabled(!iText.isEmpty());
}

QString TFilterBox::FilterText() const
{
    return FButtonClear->isEnabled() ? FLabelFilter->text() : QString();
}

TGroupByBox::TGroupByBox(QWidget *iParent)
    : QWidget(iParent)
{
    setObjectName(QStringLiteral("GroupByBox"));
    FLayout = new QHBoxLayout(this);
    FLayout->setContentsMargins(4, 3, 4, 3);
    FLabelHint = new QLabel(tr("Group by a column through its header's menu"), this);
    FLabelHint->setObjectName(QStringLiteral("LabelGroupByHint"));
    FLabelHint->setEnabled(false);
    FLayout->addWidget(FLabelHint);
    FLayout->addStretch(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
}

void TGroupByBox::SetGroups(const QList<int> &iColumns, const QStringList &iCaptions)
{
    // Deleting a button also takes it out of the layout, so only the hint and the stretch remain
    // before the new buttons go in.
    qDeleteAll(FButtons);
    FButtons.clear();
    FLabelHint->setVisible(iColumns.isEmpty());
    for (int i = 0; i < iColumns.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("ButtonGroup%1").arg(i));
        button->setText(iCaptions.value(i) + QStringLiteral("  \u00d7"));
        button->setToolTip(tr("Remove grouping"));
        // The signal carries the column index, not the button's position i, which depends on the
        // grouping order.
        const int column = iColumns.at(i);
        connect(
            button, &QToolButton::clicked, this, [this, column] { emit UngroupRequested(column); });
        // Inserts before the trailing stretch to keep the buttons at the left: with hint and
        // stretch the count is 2, so the first button goes to 1 and the next to 2.
        FLayout->insertWidget(FLayout->count() - 1, button);
        FButtons.append(button);
    }
}

TFooterBar::TFooterBar(QHeaderView *iHeader, QWidget *iParent)
    : QWidget(iParent)
    , FHeader(iHeader)
{
    setObjectName(QStringLiteral("Footer"));
    connect(iHeader, &QHeaderView::sectionResized, this, [this] { update(); });
    connect(iHeader, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(iHeader, &QHeaderView::geometriesChanged, this, [this] { update(); });
}

QSize TFooterBar::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void TFooterBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    if (!OnGetText)
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    for (int visual = 0; visual < FHeader->count(); ++visual) {
        const int logical = FHeader->logicalIndex(visual);
        if (FHeader->isSectionHidden(logical))
            continue;
        const QString text = OnGetText(logical);
        if (text.isEmpty())
            continue;
        // The section position already takes the header's scrolling into account and may be
        // negative: with LeftOffset 20 and position -30 the cell starts at -10. The top pixel is
        // left to the separator line.
        const QRect cell(LeftOffset + FHeader->sectionViewportPosition(logical),
                         1,
                         FHeader->sectionSize(logical),
                         height() - 1);
        const Qt::Alignment alignment = OnGetAlignment ? OnGetAlignment(logical) : Qt::AlignRight;
        painter.drawText(cell.adjusted(3, 0, -3, 0),
                         (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                         text);
    }
}
