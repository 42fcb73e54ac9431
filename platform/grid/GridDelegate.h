#pragma once

#include "platform/grid/GridTypes.h"

#include <QStyledItemDelegate>

#include <functional>

// In-place editors by the editor properties of a cell: check box (through the check state),
// spin edit with limits, image combo, text with an ellipsis button, read-only pop-up memo.
// Spin edits and image combos post every change at once.
class TGridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using TEditorGetter = std::function<const TGridEditorProperties &(const QModelIndex &iIndex)>;
    TGridItemDelegate(QObject *iParent, TEditorGetter iGetter);

    std::function<QIcon(int iIndex)> OnGetImage;
    // True when the point lies on the ellipsis button a button-edit cell shows at all times.
    bool ButtonHit(const QModelIndex &iIndex, const QRect &iCell, const QPoint &iPoint) const;
    static QRect ButtonRect(const QRect &iCell);

    QWidget *createEditor(QWidget *iParent,
                          const QStyleOptionViewItem &iOption,
                          const QModelIndex &iIndex) const override;
    void setEditorData(QWidget *iEditor, const QModelIndex &iIndex) const override;
    void setModelData(QWidget *iEditor,
                      QAbstractItemModel *iModel,
                      const QModelIndex &iIndex) const override;
    void updateEditorGeometry(QWidget *iEditor,
                              const QStyleOptionViewItem &iOption,
                              const QModelIndex &iIndex) const override;
    void paint(QPainter *iPainter,
               const QStyleOptionViewItem &iOption,
               const QModelIndex &iIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &iOption, const QModelIndex &iIndex) const override;

signals:
    void ButtonClicked(const QModelIndex &iIndex);

private:
    TEditorGetter FGetter;
};
