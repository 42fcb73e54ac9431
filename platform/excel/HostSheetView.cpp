/*
 * Shows one worksheet as a grid and turns values into cell text and typed text back into values.
 * The model keeps no copy of the cells: each role is looked up in the sheet's store when the view
 * asks for it. The delegate works from those roles and the view's column widths, and reads only
 * the border lines from the application's formats. It paints in a fixed order, each layer over the
 * one before: background, text, grid lines, borders, comment marker. SetSheet resets the grid to
 * the sheet's extent; Refresh has to follow later cell changes, and it only grows the grid.
 */
#include "platform/excel/HostSheetView.h"

#include "platform/excel/HostTexts.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QTableView>

#include <cmath>

namespace {

// Where the digits of a "#,##0.00" pattern lie; false for any other format.
bool NumberPattern(
    const QString &iFormat, int &oDecimals, bool &oGrouping, QString &oPrefix, QString &oSuffix)
{
    // Only the first section (positive numbers) is read.
    const QString section = iFormat.section(u';', 0, 0);
    // Both stay -1 until a pattern character turns up, which is how a format without any, such as
    // "General", is told apart.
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
    // For "#,##0.00" the point is at 5 of 8 characters, which leaves 8 - 5 - 1 = 2 decimals; a
    // pattern without a point has none.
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
    // Eleven significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. A number that
    // would need an exponent is formatted afresh from the value with two decimals, so 123456789012
    // gives 1.23E+11.
    QString text = QString::number(iValue, 'g', 11);
    if (!text.contains(u'e'))
        text.replace(u'.', iDecimal);
    else
        text = QString::number(iValue, 'E', 2).replace(u'.', iDecimal);
    return text;
}

} // namespace

QString HostBooleanText(bool iValue, int iLanguageId)
{
    if (HostGermanLanguage(iLanguageId))
        return iValue ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
    return iValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString HostCellText(const QVariant &iValue,
                     const QString &iFormat,
                     QChar iDecimal,
                     QChar iThousands,
                     int iLanguageId)
{
    if (!iValue.isValid())
        return QString();
    if (iValue.metaType().id() == QMetaType::Bool)
        return HostBooleanText(iValue.toBool(), iLanguageId);
    // Only doubles take part in number formats. Empty cells and Booleans have been answered above,
    // so texts and other constants leave here whatever their format is.
    if (iValue.metaType().id() != QMetaType::Double)
        return CellConstantText(iValue);
    const double number = iValue.toDouble();
    int decimals = 0;
    bool grouping = false;
    QString prefix;
    QString suffix;
    // The outputs of NumberPattern are used only when it returns true; a format it can't read
    // falls back to the General form.
    if (iFormat == u"@" || !NumberPattern(iFormat, decimals, grouping, prefix, suffix))
        return GeneralNumber(number, iDecimal);
    QLocale invariant = QLocale::c();
    // The C locale leaves out group separators by default, so grouping has to be switched on by
    // clearing that option.
    invariant.setNumberOptions(grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    // 1234.5 with two decimals and grouping becomes "1,234.50" here, and "1.234,50" for a host
    // with a decimal comma.
    QString digits = invariant.toString(number, 'f', decimals);
    // Through a placeholder, so that swapped separators do not run into each other.
    digits.replace(u',', QChar(0x1)).replace(u'.', iDecimal).replace(QChar(0x1), iThousands);
    return prefix + digits + suffix;
}

QVariant HostTypedEntry(const QString &iText, bool iTextCell, QChar iDecimal, int iLanguageId)
{
    if (iText.isEmpty())
        return QVariant();
    // Tested before Booleans and numbers, so that "007" or "TRUE" typed into a text cell stays
    // exactly as typed.
    if (iTextCell || iText.startsWith(u'='))
        return iText;
    // The English words count in every language, beside the host's own: a German host takes both
    // "true" and "wahr".
    for (const bool value : { true, false })
        if (iText.compare(HostBooleanText(value, 1033), Qt::CaseInsensitive) == 0
            || iText.compare(HostBooleanText(value, iLanguageId), Qt::CaseInsensitive) == 0)
            return value;
    // The invariant point is no decimal separator where the host's is another.
    if (iDecimal != u'.' && iText.contains(u'.'))
        return iText;
    QString invariant = iText;
    // With a decimal comma "1,5" is read as 1.5, while "1.5" has already been returned as text
    // above.
    invariant.replace(iDecimal, u'.');
    double number = 0;
    if (!invariant.isEmpty() && TextToNumber(invariant, number))
        return number;
    return iText;
}

QColor HostColor(int iColor)
{
    // Red is the lowest byte, the reverse of Qt's own QRgb order: 0x0000FF is pure red and
    // 0xFF0000 pure blue.
    return QColor(iColor & 0xFF, (iColor >> 8) & 0xFF, (iColor >> 16) & 0xFF);
}

THostSheetModel::THostSheetModel(QObject *iParent)
    : QAbstractTableModel(iParent)
{
}

void THostSheetModel::SetSheet(THostWorksheet *iSheet)
{
    beginResetModel();
    // Set before Extent, which measures FSheet. The reset around both lets the grid shrink as
    // well, since the view drops all its indexes.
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
        // A sheet used down to row 150 gets 250 rows, one used down to row 50 keeps the minimum of
        // 200, and the sheet limit caps both margins.
        oRows = std::min(XlMaxRows, std::max(oRows, bounds->Bottom + 100));
        oColumns = std::min(XlMaxColumns, std::max(oColumns, bounds->Right + 10));
    }
}

void THostSheetModel::Refresh()
{
    int rows = 0;
    int columns = 0;
    Extent(rows, columns);
    // The grid never shrinks here: rows that are no longer in use stay until the next SetSheet.
    // The count changes between the begin and end calls, as Qt requires of a model whose views
    // keep indexes.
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
    // Which cells changed isn't known here, so the whole grid is reported.
    if (FRows > 0 && FColumns > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
}

int THostSheetModel::rowCount(const QModelIndex &iParent) const
{
    // A table's cells have no children, so a valid parent must give 0.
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
    // Qt counts rows and columns from 0, the store from 1.
    const TCell *cell = FSheet->Store().Find(iIndex.row() + 1, iIndex.column() + 1);
    // A cell that isn't stored gives nothing for every role, FormatRole included; the delegate
    // recognises an empty cell by that.
    if (!cell)
        return QVariant();
    THostApplication &application = FSheet->Application();
    const TCellFormat &format = application.Formats().At(cell->Format);
    switch (iRole) {
    case Qt::DisplayRole:
        return HostCellText(cell->Value,
                            format.NumberFormat,
                            application.DecimalSeparator(),
                            application.ThousandsSeparator(),
                            application.LanguageId());
    case Qt::BackgroundRole:
        // A negative interior means no fill, which leaves the view's own background.
        return format.Interior < 0 ? QVariant() : QVariant(QBrush(HostColor(format.Interior)));
    case Qt::ForegroundRole:
        // Black counts as unset, so that such text takes the palette's colour.
        return format.FontColor == 0 ? QVariant() : QVariant(QBrush(HostColor(format.FontColor)));
    case Qt::FontRole: {
        if (!format.Bold)
            return QVariant();
        // Only boldness is set; HostCellFont fills in family and size from the view's font.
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
        // Any vertical alignment other than top and centre, unset ones included, puts the text at
        // the bottom.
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
    case NumberRole:
        return cell->Value.metaType().id() == QMetaType::Double;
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

QString HostFittedText(const QString &iText, bool iNumber, int iWidth, const QFontMetrics &iMetrics)
{
    if (!iNumber || iMetrics.horizontalAdvance(iText) <= iWidth)
        return iText;
    // With 50 pixels and a "#" of 8 this gives 6 of them. The inner limit prevents a division by
    // zero, the outer one keeps at least one "#" in a very narrow column.
    return QString(std::max(1, iWidth / std::max(1, iMetrics.horizontalAdvance(u'#'))), u'#');
}

namespace {

// Room between a cell's edge and its text.
constexpr int HostCellMargin = 3;
// How far to the left an empty cell looks for a text that spills into it.
constexpr int HostSpillColumns = 64;

int HostColumnWidth(const QTableView *iView, int iColumn)
{
    // A hidden column adds nothing to the distance a spilling text has to cover.
    return iView->isColumnHidden(iColumn) ? 0 : iView->columnWidth(iColumn);
}

bool HostCellEmpty(const QModelIndex &iIndex)
{
    // A cell that is only formatted, with no text to show, counts as empty too, so a neighbour's
    // text can run across it.
    return !iIndex.data(THostSheetModel::FormatRole).isValid()
        || iIndex.data(Qt::DisplayRole).toString().isEmpty();
}

QFont HostCellFont(const QModelIndex &iIndex, const QFont &iDefault)
{
    const QVariant font = iIndex.data(Qt::FontRole);
    return font.isValid() ? font.value<QFont>().resolve(iDefault) : iDefault;
}

// A left-aligned text, which may spill to the right.
bool HostSpills(const QModelIndex &iIndex)
{
    if (iIndex.data(THostSheetModel::NumberRole).toBool())
        return false;
    // Booleans pass this test as well, since General aligns everything but numbers left.
    const auto alignment = Qt::Alignment(iIndex.data(Qt::TextAlignmentRole).toInt());
    return !(alignment & (Qt::AlignRight | Qt::AlignHCenter));
}

} // namespace

// The first filled cell on the left decides, because it blocks any text from further away. With
// columns 60 wide and a text of 130 in column A, the reach is 3 + 130 = 133: column C starts at
// 120 and shows a part of it, column D starts at 180 and shows none.
QModelIndex THostCellDelegate::TextSource(const QTableView *iView, const QModelIndex &iIndex)
{
    if (!HostCellEmpty(iIndex))
        return iIndex;
    const QAbstractItemModel *model = iIndex.model();
    int distance = 0;
    // The search runs for each empty cell painted, so its length is bounded.
    const int first = std::max(0, iIndex.column() - HostSpillColumns);
    for (int column = iIndex.column() - 1; column >= first; --column) {
        // Added before the cell is examined, because the distance runs from the source's left edge
        // and so includes the source's own width.
        distance += HostColumnWidth(iView, column);
        const QModelIndex left = model->index(iIndex.row(), column);
        if (HostCellEmpty(left))
            continue;
        if (!HostSpills(left))
            return QModelIndex();
        const QFontMetrics metrics(HostCellFont(left, iView->font()));
        const int reach = HostCellMargin + metrics.horizontalAdvance(left.data().toString());
        return reach > distance ? left : QModelIndex();
    }
    return QModelIndex();
}

void THostCellDelegate::paint(QPainter *iPainter,
                              const QStyleOptionViewItem &iOption,
                              const QModelIndex &iIndex) const
{
    const auto *view = qobject_cast<const QTableView *>(iOption.widget);
    if (!view) {
        QStyledItemDelegate::paint(iPainter, iOption, iIndex);
        return;
    }
    // The cell's background, selection and focus without its text.
    QStyleOptionViewItem option = iOption;
    // Fills the option from the model, text included, so the text must be cleared after this call
    // or the style would draw it a second time.
    initStyleOption(&option, iIndex);
    option.text.clear();
    option.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle *style = view->style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, iPainter, view);

    const QRect rect = iOption.rect;
    const QModelIndex source = TextSource(view, iIndex);
    bool continues = false;
    if (source.isValid()) {
        const QFont font = HostCellFont(source, iOption.font);
        const QFontMetrics metrics(font);
        const bool number = source.data(THostSheetModel::NumberRole).toBool();
        const int room = rect.width() - 2 * HostCellMargin;
        QString text = source.data().toString();
        // Where the source's text begins, in this cell's coordinates.
        int left = rect.left();
        // Moves back to the source's left edge, so that each cell draws the whole text at the same
        // place and its clip keeps only its own part. For a cell's own text the loop doesn't run.
        for (int column = source.column(); column < iIndex.column(); ++column)
            left -= HostColumnWidth(view, column);
        const auto alignment = Qt::Alignment(source.data(Qt::TextAlignmentRole).toInt());
        Qt::Alignment horizontal = Qt::AlignLeft;
        QRect area(
            left + HostCellMargin, rect.top(), metrics.horizontalAdvance(text), rect.height());
        // Only a number or a text that fits is placed by its own alignment. A wider text starts at
        // the left edge whatever its alignment, and runs on or is cut by the clip.
        if (source == iIndex && (number || metrics.horizontalAdvance(text) <= room)) {
            text = HostFittedText(text, number, room, metrics);
            area = rect.adjusted(HostCellMargin, 0, -HostCellMargin, 0);
            horizontal = alignment & Qt::AlignHorizontal_Mask;
        }
        // A text of 130 in columns 60 wide ends at pixel 132: the cells ending at 59 and 119 omit
        // their right line, the one ending at 179 draws it. A filled neighbour or the last column
        // ends the run early.
        continues = HostSpills(source) && area.right() > rect.right()
            && iIndex.column() + 1 < iIndex.model()->columnCount()
            && HostCellEmpty(iIndex.siblingAtColumn(iIndex.column() + 1));
        const QVariant foreground = source.data(Qt::ForegroundRole);
        iPainter->save();
        iPainter->setClipRect(rect);
        iPainter->setFont(font);
        // Selection overrides the cell's own font colour, which might not be readable on the
        // highlight.
        iPainter->setPen(option.state & QStyle::State_Selected
                             ? iOption.palette.color(QPalette::HighlightedText)
                             : foreground.isValid() ? foreground.value<QBrush>().color()
                                                    : iOption.palette.color(QPalette::Text));
        iPainter->drawText(area,
                           int(horizontal | (alignment & Qt::AlignVertical_Mask))
                               | Qt::TextSingleLine,
                           text);
        iPainter->restore();
    }
    // The grid: the right line only where no text runs on into the next cell.
    const QColor grid(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &iOption, view)));
    iPainter->save();
    iPainter->setPen(grid);
    // Each cell draws just its bottom and right lines; the left and top ones come from its
    // neighbours.
    iPainter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (!continues)
        iPainter->drawLine(rect.topRight(), rect.bottomRight());
    iPainter->restore();

    // The model class declares no Q_OBJECT, which qobject_cast would need. With another model the
    // cell ends here, without borders or marker.
    const auto *model = dynamic_cast<const THostSheetModel *>(iIndex.model());
    if (!model || !model->Sheet())
        return;
    const QVariant formatIndex = iIndex.data(THostSheetModel::FormatRole);
    if (formatIndex.isValid() && formatIndex.toUInt() != 0) {
        const TCellFormat &format
            = model->Sheet()->Application().Formats().At(formatIndex.toUInt());
        // Relies on the four edge constants being consecutive, in the order left, top, bottom,
        // right, as they also index Edges; the default case below is therefore the right edge.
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
    // Outside the format test, so that a cell with format 0 gets its marker too; drawn last, it
    // covers the borders in the corner.
    if (iIndex.data(THostSheetModel::CommentRole).toBool()) {
        const QPoint corner = rect.topRight();
        const QPolygon marker({ corner, corner + QPoint(-6, 0), corner + QPoint(0, 6) });
        iPainter->setPen(Qt::NoPen);
        iPainter->setBrush(Qt::red);
        iPainter->drawPolygon(marker);
    }
}
