/*
 * Provides a tool bar whose buttons wrap onto further rows when the width runs out. TWrapToolBar
 * creates the widgets and hands them to TWrapLayout, which measures and places them with the same
 * routine, so the height it announces matches the rows it later draws.
 */
#include "console/UtilToolBar.h"

#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QToolButton>

// Lays its items out left to right and starts a new row where the next item would not fit.
class TWrapLayout : public QLayout
{
public:
    explicit TWrapLayout(QWidget *iParent)
        : QLayout(iParent)
    {
        setContentsMargins(2, 1, 2, 1);
        setSpacing(1);
    }
    ~TWrapLayout() override
    {
        // A layout owns its items and the base class does not delete them; takeAt gives null once
        // the list is empty, which ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *iItem) override { FItems.append(iItem); }
    int count() const override { return int(FItems.size()); }
    // value() gives null for an index out of range, as Qt expects when it walks through a layout.
    QLayoutItem *itemAt(int iIndex) const override { return FItems.value(iIndex); }
    QLayoutItem *takeAt(int iIndex) override
    {
        return iIndex >= 0 && iIndex < FItems.size() ? FItems.takeAt(iIndex) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int iWidth) const override { return Arrange(QRect(0, 0, iWidth, 0), false); }
    void setGeometry(const QRect &iRect) override
    {
        QLayout::setGeometry(iRect);
        Arrange(iRect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        // As narrow as the widest item: the rest wraps.
        QSize size;
        for (const QLayoutItem *item : FItems)
            size = size.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }

private:
    // The height the items need in the rectangle's width; with iApply they are placed there.
    int Arrange(const QRect &iRect, bool iApply) const
    {
        const QRect area = iRect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (QLayoutItem *item : FItems) {
            // Hidden widgets take neither room nor spacing.
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // The first test keeps an item wider than the area on its row instead of leaving an
            // empty row above it. right() is x + width - 1, hence the + 1. At width 100 with
            // margins of 2 the limit is 98: items 40 wide start at 2 and 43, and a third at 84
            // would end at 124, so it wraps.
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            if (iApply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            rowHeight = qMax(rowHeight, hint.height());
        }
        const QMargins margins = contentsMargins();
        // iRect.y() is taken off because y is absolute, while the caller wants a height.
        return y + rowHeight - iRect.y() + margins.bottom();
    }

    QList<QLayoutItem *> FItems;
};

TWrapToolBar::TWrapToolBar(const QString &iTitle, QWidget *iParent)
    : QWidget(iParent)
    , FLayout(new TWrapLayout(this))
{
    setWindowTitle(iTitle);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a surrounding layout that the height follows from the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QAction *TWrapToolBar::AddAction(const QString &iText)
{
    auto *action = new QAction(iText, this);
    AddAction(action);
    return action;
}

QToolButton *TWrapToolBar::AddAction(QAction *iAction)
{
    // Also lists the action among the widget's own actions; the button alone would show it only as
    // its default.
    addAction(iAction);
    auto *button = new QToolButton(this);
    button->setDefaultAction(iAction);
    button->setToolButtonStyle(FStyle);
    button->setAutoRaise(true);
    FLayout->addWidget(button);
    return button;
}

void TWrapToolBar::AddSeparator()
{
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Separator"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(6);
    FLayout->addWidget(line);
}

void TWrapToolBar::AddWidget(QWidget *iWidget)
{
    iWidget->setParent(this);
    FLayout->addWidget(iWidget);
}

QToolButton *TWrapToolBar::WidgetForAction(QAction *iAction) const
{
    // Searches the direct children only, so a button nested in an added widget is not found.
    for (QToolButton *button : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->defaultAction() == iAction)
            return button;
    }
    return nullptr;
}
