#pragma once

// A delegate for the host's grid that notes the text of every cell it paints, by address, so
// that a test reads what the view shows rather than what the model holds.

#include "platform/excel/HostCells.h"

#include <QMap>
#include <QModelIndex>
#include <QStyledItemDelegate>

class TPaintedCells final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *iPainter,
               const QStyleOptionViewItem &iOption,
               const QModelIndex &iIndex) const override
    {
        Painted.insert(ColumnLetters(iIndex.column() + 1) + QString::number(iIndex.row() + 1),
                       iIndex.data().toString());
        QStyledItemDelegate::paint(iPainter, iOption, iIndex);
    }
    mutable QMap<QString, QString> Painted;
};
