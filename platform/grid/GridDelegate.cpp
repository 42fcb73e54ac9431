/*
 * Supplies the in-place editor for each grid cell, moves values between editor and model, and
 * paints the cells, some with a button. The getter passed to the constructor is asked anew for a
 * cell's editor properties, and their kind decides both the widget and the painting. A view calls
 * createEditor, has the widget filled and placed, and calls setModelData when the editor commits.
 * Spin boxes and combo boxes commit by themselves on a change, so setEditorData fills them with
 * their signals blocked. ButtonRect alone places the button, for painting as well as for hit
 * testing.
 */
#include "platform/grid/GridDelegate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

#include <climits>

namespace {
// Text edit with an ellipsis button.
class TButtonEditor : public QWidget
{
public:
    explicit TButtonEditor(QWidget *iParent)
        : QWidget(iParent)
    {
        setObjectName(QStringLiteral("ButtonEditor"));
        Edit = new QLineEdit(this);
        Edit->setObjectName(QStringLiteral("Edit"));
        Edit->setFrame(false);
        Button = new QToolButton(this);
        Button->setObjectName(QStringLiteral("ButtonEllipsis"));
        Button->setText(QStringLiteral("\u2026"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(Edit, 1);
        layout->addWidget(Button);
        // A view gives the focus to the editor widget; the proxy passes it on to the line edit, so
        // that typing works at once.
        setFocusProxy(Edit);
    }
    QLineEdit *Edit;
    QToolButton *Button;
};
} // namespace

TGridItemDelegate::TGridItemDelegate(QObject *iParent, TEditorGetter iGetter)
    : QStyledItemDelegate(iParent)
    , FGetter(std::move(iGetter))
{
}

QRect TGridItemDelegate::ButtonRect(const QRect &iCell)
{
    // The button is square up to a height of 20 and stays 20 wide beyond it. As QRect::right() is
    // the last pixel inside, a cell from x 0 to 99 and 18 high gets a button from 82 to 99, one 30
    // high from 80 to 99.
    const int width = qMin(iCell.height(), 20);
    return QRect(iCell.right() - width + 1, iCell.top(), width, iCell.height());
}

bool TGridItemDelegate::ButtonHit(const QModelIndex &iIndex,
                                  const QRect &iCell,
                                  const QPoint &iPoint) const
{
    // Editable flag and kind are the same conditions as in paint, so a hit counts only where a
    // button is drawn.
    if (!iIndex.isValid() || !(iIndex.flags() & Qt::ItemIsEditable))
        return false;
    const TGridEditorProperties &editor = FGetter(iIndex);
    return (editor.Kind == TGridEditorKind::ButtonEdit || editor.Kind == TGridEditorKind::Memo)
        && ButtonRect(iCell).contains(iPoint);
}

QWidget *TGridItemDelegate::createEditor(QWidget *iParent,
                                         const QStyleOptionViewItem &iOption,
                                         const QModelIndex &iIndex) const
{
    const TGridEditorProperties &properties = FGetter(iIndex);
    switch (properties.Kind) {
    case TGridEditorKind::None:
    case TGridEditorKind::CheckBox:
        return nullptr;
    case TGridEditorKind::SpinEdit: {
        QAbstractSpinBox *box;
        if (properties.Float) {
            auto *spin = new QDoubleSpinBox(iParent);
            spin->setDecimals(properties.Decimals);
            spin->setRange(properties.HasLimits ? properties.MinValue : -1e15,
                           properties.HasLimits ? properties.MaxValue : 1e15);
            // Each change is committed at once, without waiting for the editor to close. The cast
            // is needed because createEditor is const and the signal is not.
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] {
                emit const_cast<TGridItemDelegate *>(this)->commitData(spin);
            });
            box = spin;
        } else {
            auto *spin = new QSpinBox(iParent);
            spin->setRange(properties.HasLimits ? int(properties.MinValue) : INT_MIN,
                           properties.HasLimits ? int(properties.MaxValue) : INT_MAX);
            connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
                emit const_cast<TGridItemDelegate *>(this)->commitData(spin);
            });
            box = spin;
        }
        box->setObjectName(QStringLiteral("SpinEditor"));
        // With tracking on, typing 125 would report 1, 12 and 125 and commit each of them. Now a
        // typed value is reported when Return is pressed or the focus leaves.
        box->setKeyboardTracking(false);
        return box;
    }
    case TGridEditorKind::ImageCombo: {
        auto *combo = new QComboBox(iParent);
        combo->setObjectName(QStringLiteral("ImageComboEditor"));
        for (const TGridComboItem &item : properties.Items)
            combo->addItem(item.ImageIndex >= 0 && OnGetImage ? OnGetImage(item.ImageIndex)
                                                              : QIcon(),
                           item.Description,
                           item.Value);
        combo->setMaxVisibleItems(20);
        // activated comes only from the user's choice, not from setCurrentIndex, and also when the
        // same item is chosen again.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            emit const_cast<TGridItemDelegate *>(this)->commitData(combo);
        });
        return combo;
    }
    case TGridEditorKind::ButtonEdit: {
        auto *editor = new TButtonEditor(iParent);
        // Rows may be inserted or removed while the editor is open; the persistent index follows
        // its cell, where a plain one would go stale.
        const QPersistentModelIndex index(iIndex);
        connect(editor->Button, &QToolButton::clicked, this, [this, index] {
            emit const_cast<TGridItemDelegate *>(this)->ButtonClicked(index);
        });
        return editor;
    }
    case TGridEditorKind::Memo: {
        auto *memo = new QPlainTextEdit(iParent);
        memo->setObjectName(QStringLiteral("MemoEditor"));
        memo->setReadOnly(true);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return memo;
    }
    case TGridEditorKind::Text:
        break;
    }
    // The base class picks the widget by the type of the cell's value and may return null, hence
    // the check.
    QWidget *editor = QStyledItemDelegate::createEditor(iParent, iOption, iIndex);
    if (editor)
        editor->setObjectName(QStringLiteral("TextEditor"));
    return editor;
}

void TGridItemDelegate::setEditorData(QWidget *iEditor, const QModelIndex &iIndex) const
{
    const QVariant value = iIndex.data(Qt::EditRole);
    if (auto *spin = qobject_cast<QSpinBox *>(iEditor)) {
        // Setting the value would otherwise emit valueChanged and write the value just read
        // straight back to the model.
        QSignalBlocker block(spin);
        spin->setValue(value.toInt());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(iEditor)) {
        QSignalBlocker block(spin);
        spin->setValue(value.toDouble());
    } else if (auto *combo = qobject_cast<QComboBox *>(iEditor)) {
        QSignalBlocker block(combo);
        // A value that matches no item gives -1, which clears the choice; setModelData then writes
        // nothing, so the unknown value survives.
        combo->setCurrentIndex(combo->findData(value));
    } else if (auto *button = dynamic_cast<TButtonEditor *>(iEditor)) {
        // Setting the same text again would move the cursor to the end and clear the undo history.
        if (button->Edit->text() != value.toString())
            button->Edit->setText(value.toString());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(iEditor)) {
        memo->setPlainText(value.toString());
    } else {
        QStyledItemDelegate::setEditorData(iEditor, iIndex);
    }
}

void TGridItemDelegate::setModelData(QWidget *iEditor,
                                     QAbstractItemModel *iModel,
                                     const QModelIndex &iIndex) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(iEditor))
        iModel->setData(iIndex, spin->value());
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(iEditor))
        iModel->setData(iIndex, spin->value());
    else if (auto *combo = qobject_cast<QComboBox *>(iEditor)) {
        if (combo->currentIndex() >= 0)
            iModel->setData(iIndex, combo->currentData());
    } else if (auto *button = dynamic_cast<TButtonEditor *>(iEditor))
        iModel->setData(iIndex, button->Edit->text());
    else if (qobject_cast<QPlainTextEdit *>(iEditor))
        return; // read-only
    else
        QStyledItemDelegate::setModelData(iEditor, iModel, iIndex);
}

void TGridItemDelegate::updateEditorGeometry(QWidget *iEditor,
                                             const QStyleOptionViewItem &iOption,
                                             const QModelIndex &iIndex) const
{
    if (qobject_cast<QPlainTextEdit *>(iEditor)) {
        // Pop-up: taller than the cell, over the rows below.
        QRect rect = iOption.rect;
        rect.setWidth(qMax(rect.width(), 200));
        // A cell 18 high gives 108 and so gets the minimum of 120; one 24 high gives 144.
        rect.setHeight(qMax(rect.height() * 6, 120));
        iEditor->setGeometry(rect);
        iEditor->raise();
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(iEditor, iOption, iIndex);
}

void TGridItemDelegate::paint(QPainter *iPainter,
                              const QStyleOptionViewItem &iOption,
                              const QModelIndex &iIndex) const
{
    const TGridEditorProperties &properties = FGetter(iIndex);
    const bool button = (properties.Kind == TGridEditorKind::ButtonEdit
                         || properties.Kind == TGridEditorKind::Memo)
        && (iIndex.flags() & Qt::ItemIsEditable);
    QStyleOptionViewItem option = iOption;
    if (properties.Kind == TGridEditorKind::CheckBox)
        option.displayAlignment = Qt::AlignCenter;
    // The text area ends one pixel before the button, at 81 when the button starts at 82, so that
    // long text does not run under it.
    if (button)
        option.rect.setRight(ButtonRect(iOption.rect).left() - 1);
    QStyledItemDelegate::paint(iPainter, option, iIndex);
    if (button) {
        // The ellipsis button is shown at all times, not only while editing.
        iPainter->fillRect(ButtonRect(iOption.rect), iOption.palette.button());
        iPainter->setPen(iOption.palette.color(QPalette::Mid));
        // drawRect puts its right and bottom lines one pixel beyond the given size; the adjustment
        // keeps the frame within the button.
        iPainter->drawRect(ButtonRect(iOption.rect).adjusted(0, 0, -1, -1));
        iPainter->setPen(iOption.palette.color(QPalette::ButtonText));
        iPainter->drawText(ButtonRect(iOption.rect),
                           Qt::AlignCenter,
                           properties.Kind == TGridEditorKind::Memo ? QStringLiteral("\u25BE")
                                                                    : QStringLiteral("\u2026"));
    }
}

QSize TGridItemDelegate::sizeHint(const QStyleOptionViewItem &iOption,
                                  const QModelIndex &iIndex) const
{
    QSize size = QStyledItemDelegate::sizeHint(iOption, iIndex);
    const TGridEditorProperties &properties = FGetter(iIndex);
    // 20 is the widest that ButtonRect gets, so the hint leaves room for text and button at any
    // row height.
    if (properties.Kind == TGridEditorKind::ButtonEdit || properties.Kind == TGridEditorKind::Memo)
        size.rwidth() += 20;
    return size;
}
