#include "platform/excel/HostSheetView.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace {

// Where the digits of a "#,##0.00" pattern lie; false for any other format.
bool NumberPattern(
    const QString &iFormat, int &oDecimals, bool &oGrouping, QString &oPrefix, QString &oSuffix)
{
    // Only the first section (positive numbers) is read.
    const QString section = iFormat.section(u';', 0, 0);
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype at = 0; at < section.size(); ++at) {
        const QChar c = section[at];
        if (c == u'#' || c == u'0' || c == u',' || c == u'.') {
            if (first < 0)
                first = at;
            last = at;
        }
    }
    if (first < 0)
        return false;
    const QString pattern = section.mid(first, last - first + 1);
    const qsizetype dot = pattern.indexOf(u'.');
    oDecimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    oGrouping = pattern.contains(u',');
    auto literal = [](QString iText) {
        iText.remove(u'"');
        iText.remove(u'\\');
        return iText;
    };
    oPrefix = literal(section.left(first));
    oSuffix = literal(section.mid(last + 1));
    return true;
}

QString GeneralNumber(double iValue, QChar iDecimal)
{
    QString text = QString::number(iValue, 'g', 11);
    if (!text.contains(u'e'))
        text.replace(u'.', iDecimal);
    else
        text = QString::number(iValue, 'E', 2).replace(u'.', iDecimal);
    return text;
}

} // namespace

QString
HostCellText(const QVariant &iValue, const QString &iFormat, QChar iDecimal, QChar iThousands)
{
    if (!iValue.isValid())
        return QString();
    if (iValue.metaType().id() == QMetaType::Bool)
        return iValue.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (iValue.metaType().id() != QMetaType::Double)
        return CellConstantText(iValue);
    const double number = iValue.toDouble();
    int decimals = 0;
    bool grouping = false;
    QString prefix;
    QString suffix;
    if (iFormat == u"@" || !NumberPattern(iFormat, decimals, grouping, prefix, suffix))
        return GeneralNumber(number, iDecimal);
    QLocale invariant = QLocale::c();
    invariant.setNumberOptions(grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    QString digits = invariant.toString(number, 'f', decimals);
    // Through a placeholder, so that swapped separators do not run into each other.
    digits.replace(u',', QChar(0x1)).replace(u'.', iDecimal).replace(QChar(0x1), iThousands);
    return prefix + digits + suffix;
}

QVariant HostTypedEntry(const QString &iText, bool iTextCell, QChar iDecimal)
{
    if (iText.isEmpty())
        return QVariant();
    if (iTextCell || iText.startsWith(u'='))
        return iText;
    // The invariant point is no decimal separator where the host's is another.
    if (iDecimal != u'.' && iText.contains(u'.'))
        return iText;
    QString invariant = iText;
    invariant.replace(iDecimal, u'.');
    double number = 0;
    if (!invariant.isEmpty() && TextToNumber(invariant, number))
        return number;
    return iText;
}

QColor HostColor(int iColor)
{
    return QColor(iColor & 0xFF, (iColor >> 8) & 0xFF, (iColor >> 16) & 0xFF);
}

THostSheetModel::THostSheetModel(QObject *iParent)
    : QAbstractTableModel(iParent)
{
}

void THostSheetModel::SetSheet(THostWorksheet *iSheet)
{
    beginResetModel();
    FSheet = TComPtr<THostWorksheet>::Share(iSheet);
    Extent(FRows, FColumns);
    endResetModel();
}

void THostSheetModel::Extent(int &oRows, int &oColumns) const
{
    // A margin of empty cells beyond those in use to type into.
    oRows = 200;
    oColumns = 26;
    if (!FSheet || !FSheet->Workbook())
        return;
    if (const std::optional<TXlArea> bounds = FSheet->Store().Bounds()) {
        oRows = std::min(XlMaxRows, std::max(oRows, bounds->Bottom + 100));
        oColumns = std::min(XlMaxColumns, std::max(oColumns, bounds->Right + 10));
    }
}

void THostSheetModel::Refresh()
{
    int rows = 0;
    int columns = 0;
    Extent(rows, columns);
    if (rows > FRows) {
        beginInsertRows(QModelIndex(), FRows, rows - 1);
        FRows = rows;
        endInsertRows();
    }
    if (columns > FColumns) {
        beginInsertColumns(QModelIndex(), FColumns, columns - 1);
        FColumns = columns;
        endInsertColumns();
    }
    if (FRows > 0 && FColumns > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
}

int THostSheetModel::rowCount(const QModelIndex &iParent) const
{
    return iParent.isValid() ? 0 : FRows;
}

int THostSheetModel::columnCount(const QModelIndex &iParent) const
{
    return iParent.isValid() ? 0 : FColumns;
}

QVariant THostSheetModel::data(const QModelIndex &iIndex, int iRole) const
{
    if (!FSheet || !FSheet->Workbook() || !iIndex.isValid())
        return QVariant();
    const TCell *cell = FSheet->Store().Find(iIndex.row() + 1, iIndex.column() + 1);
    if (!cell)
        return QVariant();
    THostApplication &application = FSheet->Application();
    const TCellFormat &format = application.Formats().At(cell->Format);
    switch (iRole) {
    case Qt::DisplayRole:
        return HostCellText(cell->Value,
                            format.NumberFormat,
                            application.DecimalSeparator(),
                            application.ThousandsSeparator());
    case Qt::BackgroundRole:
        return format.Interior < 0 ? QVariant() : QVariant(QBrush(HostColor(format.Interior)));
    case Qt::ForegroundRole:
        return format.FontColor == 0 ? QVariant() : QVariant(QBrush(HostColor(format.FontColor)));
    case Qt::FontRole: {
        if (!format.Bold)
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole: {
        Qt::Alignment horizontal;
        switch (format.HorizontalAlignment) {
        case xlLeft:
            horizontal = Qt::AlignLeft;
            break;
        case xlCenter:
            horizontal = Qt::AlignHCenter;
            break;
        case xlRight:
            horizontal = Qt::AlignRight;
            break;
        default:
            // General: numbers right, everything else left.
            horizontal
                = cell->Value.metaType().id() == QMetaType::Double ? Qt::AlignRight : Qt::AlignLeft;
        }
        const Qt::Alignment vertical = format.VerticalAlignment == xlTop ? Qt::AlignTop
            : format.VerticalAlignment == xlCenter                       ? Qt::AlignVCenter
                                                                         : Qt::AlignBottom;
        return QVariant::fromValue(horizontal | vertical);
    }
    case Qt::ToolTipRole: {
        const TCellExtra *extra = FSheet->Store().ExtraOf(*cell);
        return extra && extra->HasComment ? QVariant(extra->Comment) : QVariant();
    }
    case FormatRole:
        return cell->Format;
    case CommentRole: {
        const TCellExtra *extra = FSheet->Store().ExtraOf(*cell);
        return extra && extra->HasComment;
    }
    default:
        return QVariant();
    }
}

QVariant THostSheetModel::headerData(int iSection, Qt::Orientation iOrientation, int iRole) const
{
    if (iRole != Qt::DisplayRole)
        return QVariant();
    return iOrientation == Qt::Horizontal ? ColumnLetters(iSection + 1)
                                          : QString::number(iSection + 1);
}

void THostCellDelegate::paint(QPainter *iPainter,
                              const QStyleOptionViewItem &iOption,
                              const QModelIndex &iIndex) const
{
    QStyledItemDelegate::paint(iPainter, iOption, iIndex);
    const auto *model = dynamic_cast<const THostSheetModel *>(iIndex.model());
    if (!model || !model->Sheet())
        return;
    const QVariant formatIndex = iIndex.data(THostSheetModel::FormatRole);
    const QRect rect = iOption.rect;
    if (formatIndex.isValid() && formatIndex.toUInt() != 0) {
        const TCellFormat &format
            = model->Sheet()->Application().Formats().At(formatIndex.toUInt());
        for (int edge = xlEdgeLeft; edge <= xlEdgeRight; ++edge) {
            const TCellEdge &line = format.Edges[edge - xlEdgeLeft];
            if (line.LineStyle == xlLineStyleNone)
                continue;
            QPen pen(HostColor(line.Color));
            pen.setWidth(line.Weight <= xlThin ? 1 : 2);
            iPainter->setPen(pen);
            switch (edge) {
            case xlEdgeLeft:
                iPainter->drawLine(rect.topLeft(), rect.bottomLeft());
                break;
            case xlEdgeTop:
                iPainter->drawLine(rect.topLeft(), rect.topRight());
                break;
            case xlEdgeBottom:
                iPainter->drawLine(rect.bottomLeft(), rect.bottomRight());
                break;
            default:
                iPainter->drawLine(rect.topRight(), rect.bottomRight());
            }
        }
    }
    if (iIndex.data(THostSheetModel::CommentRole).toBool()) {
        const QPoint corner = rect.topRight();
        const QPolygon marker({ corner, corner + QPoint(-6, 0), corner + QPoint(0, 6) });
        iPainter->setPen(Qt::NoPen);
        iPainter->setBrush(Qt::red);
        iPainter->drawPolygon(marker);
    }
}
