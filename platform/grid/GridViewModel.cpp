/*
 * Turns a source item model into the flat list of rows that a grid shows. Rebuild filters record
 * numbers into FFiltered, sorts them, lifts the pinned ones out and writes FRows, with BuildGroups
 * adding group and footer rows when grouping is on. Qt's indexes carry display rows, so data,
 * setData and flags go through FRows to reach a record number before they read or write the
 * source. The settings for filter, sort, grouping and pins live in the view and take effect only
 * at the next Rebuild.
 */
#include "platform/grid/GridViewModel.h"

#include "platform/grid/GridView.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <numeric>

// Sort keys, precomputed per record so that sorting 500,000 rows does not collate strings
// again on every comparison.

struct TGridViewModel::TKeyColumn
{
    int Column = -1;
    Qt::SortOrder Order = Qt::AscendingOrder;
    // Stays true only while each non-empty value met is a number. A column with nothing but empty
    // values stays numeric, which does no harm because Compare looks at Empty first.
    bool Numeric = true;
    // Indexed by record number, not by position in FFiltered, so sorting moves only the numbers in
    // FFiltered and the keys stay put. Either Numbers or Texts is filled, depending on Numeric.
    std::vector<double> Numbers;
    std::vector<QCollatorSortKey> Texts;
    std::vector<char> Empty;

    // Takes record numbers and returns a negative, zero or positive result, as strcmp does. Zero
    // means the same group to BuildGroups and a tie to the sort.
    int Compare(int iLeft, int iRight) const
    {
        int result;
        if (Empty[iLeft] || Empty[iRight])
            result = Empty[iLeft] == Empty[iRight] ? 0 : (Empty[iLeft] ? -1 : 1);
        else if (Numeric)
            result = Numbers[iLeft] < Numbers[iRight] ? -1 : (Numbers[iLeft] > Numbers[iRight]);
        else
            result = Texts[iLeft].compare(Texts[iRight]);
        // Descending flips the whole result, empties included: 3 against 7 gives -1 and becomes 1,
        // so 7 comes first, and empty cells move from the top to the bottom.
        return Order == Qt::AscendingOrder ? result : -result;
    }
};

// An invalid value and a stored nullptr are empty; an empty string is not, so it is counted by
// summaries and sorted as text.
static bool IsClear(const QVariant &iValue)
{
    return !iValue.isValid() || iValue.metaType().id() == QMetaType::Nullptr;
}

TGridViewModel::TGridViewModel(TGridTableView *iView)
    : QAbstractTableModel(iView)
    , FView(iView)
{
}

// Only rewires the signals. FRows still holds the rows of the former source until Rebuild runs.
void TGridViewModel::SetSource(QAbstractItemModel *iSource)
{
    // Without this the former source would go on triggering refreshes here.
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    FSource = iSource;
    // Null for a source of another type, which then takes the generic QAbstractItemModel path in
    // SourceValue, SourceRecordCount and setData.
    FData = qobject_cast<TGridDataModel *>(iSource);
    if (iSource) {
        connect(iSource, &QAbstractItemModel::modelReset, this, &TGridViewModel::SourceChanged);
        connect(iSource, &QAbstractItemModel::layoutChanged, this, &TGridViewModel::SourceChanged);
        connect(iSource, &QAbstractItemModel::rowsInserted, this, &TGridViewModel::SourceChanged);
        connect(iSource, &QAbstractItemModel::rowsRemoved, this, &TGridViewModel::SourceChanged);
        connect(iSource, &QAbstractItemModel::rowsMoved, this, &TGridViewModel::SourceChanged);
        connect(iSource, &QAbstractItemModel::dataChanged, this, [this] {
            // A changed value may leave the filter or move in the order; not under an editor.
            if (!FView->FUpdateCount && !FView->IsEditing()
                && (FView->IsFiltered() || !FView->FSort.isEmpty()
                    || !FView->FGroupColumns.isEmpty())) {
                FView->Refresh();
                return;
            }
            // The row order is kept here, either because nothing filters, sorts or groups, or
            // because an update or editor is open. The footer is computed again and the full range
            // is reported as changed.
            FFooter = Summaries(-1, -1, false);
            if (!FRows.isEmpty())
                emit dataChanged(index(0, 0), index(int(FRows.size()) - 1, columnCount() - 1));
            // The view's FFooter is a pointer that may be null, unlike the list of values of the
            // same name in this class.
            if (FView->FFooter)
                FView->FFooter->update();
        });
    }
}

// Record numbers may have shifted, so nothing short of a full refresh will do. While FUpdateCount
// is set the signal is dropped and the rows stay as last built.
void TGridViewModel::SourceChanged()
{
    if (!FView->FUpdateCount)
        FView->Refresh();
}

QVariant TGridViewModel::SourceValue(int iRecord, int iColumn) const
{
    if (FData)
        return FData->Value(iRecord, iColumn);
    // The view may have more columns than the source; the extra ones read as empty.
    if (!FSource || iColumn >= FSource->columnCount())
        return QVariant();
    return FSource->data(FSource->index(iRecord, iColumn), Qt::EditRole);
}

int TGridViewModel::SourceRecordCount() const
{
    if (FData)
        return FData->RecordCount();
    return FSource ? FSource->rowCount() : 0;
}

// An empty iFindColumns means no text search, so the conditions alone decide. Rebuild passes it
// empty when there is no find text and also when no column is visible.
bool TGridViewModel::RecordPasses(int iRecord, const QList<int> &iFindColumns) const
{
    if (!FView->PassesConditions(
            [this, iRecord](int iColumn) { return SourceValue(iRecord, iColumn); }))
        return false;
    if (iFindColumns.isEmpty())
        return true;
    const QString &text = FView->FFindText;
    for (int column : iFindColumns) {
        const TGridEditorKind kind = FView->Column(column).Editor.Kind;
        const bool plain = !FView->OnGetEditorProperties
            && (kind == TGridEditorKind::Text || kind == TGridEditorKind::ButtonEdit
                || kind == TGridEditorKind::Memo);
        if (FData && plain) {
            // No copy of the cell: the common case is a field of texts.
            if (const QString *cell = FData->TextAt(iRecord, column)) {
                if (cell->contains(text, Qt::CaseInsensitive))
                    return true;
                // The raw text settles this column, so formatting it as well would be wasted work.
                continue;
            }
        }
        // Searches the formatted text, so a value is found the way the column displays it.
        if (GridDisplayText(SourceValue(iRecord, column), FView->Column(column).Editor)
                .contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// With iGroup, covers positions iFirst up to but not including iLast of FFiltered. Otherwise both
// bounds are ignored and the whole grid is covered. The result has one entry per column, invalid
// where the column has no summary.
QList<QVariant> TGridViewModel::Summaries(int iFirst, int iLast, bool iGroup) const
{
    const int columns = FView->ColumnCount();
    QList<QVariant> result(columns);
    for (int c = 0; c < columns; ++c) {
        const TGridSummaryKind kind
            = iGroup ? FView->Column(c).GroupSummary : FView->Column(c).FooterSummary;
        if (kind == TGridSummaryKind::None)
            continue;
        double sum = 0;
        qint64 count = 0;
        auto add = [&](int iRecord) {
            const QVariant value = SourceValue(iRecord, c);
            if (IsClear(value))
                return;
            // Empty cells count for nothing: values 2, empty and 5 give a count of 2 and a sum of
            // 7.
            ++count;
            if (kind == TGridSummaryKind::Sum)
                sum += value.toDouble();
        };
        if (iGroup) {
            for (int i = iFirst; i < iLast; ++i)
                add(FFiltered.at(i));
        } else {
            // Rebuild takes pinned records out of FFiltered, so walking both lists meets each
            // record once.
            for (int record : FPinnedOrder)
                add(record);
            for (int record : FFiltered)
                add(record);
        }
        result[c] = kind == TGridSummaryKind::Sum ? QVariant(sum) : QVariant(count);
    }
    return result;
}

QString
TGridViewModel::SummaryText(const QVariant &iValue, int iColumn, TGridSummaryKind iKind) const
{
    if (!iValue.isValid() || iKind == TGridSummaryKind::None)
        return QString();
    if (iKind == TGridSummaryKind::Count)
        return iValue.toString();
    // Only a sum gets the column's number format; a count was already returned as a plain number.
    const QString format = FView->Column(iColumn).Editor.DisplayFormat;
    return GridFormatNumber(iValue.toDouble(),
                            format.isEmpty() ? QStringLiteral("#,##0.##") : format);
}

// The order of steps matters: filter, sort, split off the pins, build rows, then total. Each step
// reads the lists left by the one before.
void TGridViewModel::Rebuild()
{
    // The flag is still set while endResetModel emits its signal, so a slot that asks for another
    // rebuild returns here instead of recursing.
    if (FRebuilding)
        return;
    FRebuilding = true;
    const int recordCount = SourceRecordCount();
    QList<int> findColumns;
    if (!FView->FFindText.isEmpty())
        for (int c = 0; c < FView->ColumnCount(); ++c)
            if (FView->IsColumnVisible(c))
                findColumns.append(c);

    // Must come before FFiltered and FRows change, so that views don't read half-built rows. The
    // reset also voids persistent indexes.
    beginResetModel();
    FFiltered.clear();
    FFiltered.reserve(recordCount);
    // Nothing to test, so the list is simply 0, 1, 2 and so on, without reading a single cell.
    if (findColumns.isEmpty() && FView->FConditions.isEmpty()) {
        FFiltered.resize(recordCount);
        std::iota(FFiltered.begin(), FFiltered.end(), 0);
    } else {
        for (int r = 0; r < recordCount; ++r)
            if (RecordPasses(r, findColumns))
                FFiltered.append(r);
    }

    // Group columns first, then the sorted columns.
    std::vector<TKeyColumn> keys;
    auto addKey = [&](int iColumn, Qt::SortOrder iOrder) {
        if (iColumn < 0 || iColumn >= FView->ColumnCount())
            return;
        // A column that groups and also sorts is added once, as a group key. A second key would
        // never break a tie the first one left.
        for (const TKeyColumn &key : keys)
            if (key.Column == iColumn)
                return;
        TKeyColumn key;
        key.Column = iColumn;
        key.Order = iOrder;
        key.Empty.assign(recordCount, 0);
        // One value that is not a number turns the whole column into text, where 10 sorts before
        // 2.
        for (int r : FFiltered) {
            const QVariant value = SourceValue(r, iColumn);
            if (IsClear(value))
                key.Empty[r] = 1;
            else if (!GridIsNumber(value))
                key.Numeric = false;
        }
        if (key.Numeric) {
            key.Numbers.assign(recordCount, 0);
            for (int r : FFiltered)
                key.Numbers[r] = SourceValue(r, iColumn).toDouble();
        } else {
            QCollator collator { GridCollationLocale() };
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            // QCollatorSortKey has no public default constructor, so the vector needs a value to
            // fill the slots of empty and filtered-out records.
            const QCollatorSortKey blank = collator.sortKey(QString());
            key.Texts.assign(recordCount, blank);
            for (int r : FFiltered)
                if (!key.Empty[r])
                    key.Texts[r] = collator.sortKey(SourceValue(r, iColumn).toString());
        }
        keys.push_back(std::move(key));
    };
    for (int column : FView->FGroupColumns) {
        // A group column is ascending unless the sort list also names it, in which case it takes
        // that direction.
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const auto &sort : FView->FSort)
            if (sort.first == column)
                order = sort.second;
        addKey(column, order);
    }
    // Taken before the sort columns are added: the first groupCount keys are the group levels.
    const int groupCount = int(keys.size());
    for (const auto &sort : FView->FSort)
        addKey(sort.first, sort.second);
    // Stable, so records that tie on all keys keep their source order.
    if (!keys.empty())
        std::stable_sort(FFiltered.begin(), FFiltered.end(), [&keys](int iLeft, int iRight) {
            for (const TKeyColumn &key : keys)
                if (const int result = key.Compare(iLeft, iRight))
                    return result < 0;
            return false;
        });

    FPinnedOrder.clear();
    if (!FView->FPinned.isEmpty()) {
        QSet<int> passing;
        for (int record : FView->FPinnedOrder)
            if (record < recordCount && RecordPasses(record, findColumns)) {
                FPinnedOrder.append(record);
                passing.insert(record);
            }
        // Keeps a pinned record from showing twice. With 4, 1, 3 sorted and 3 pinned, 3 goes on
        // top and 4, 1 remain in order. Pins follow the view's own order, not the sort.
        FFiltered.removeIf([&passing](int iRecord) { return passing.contains(iRecord); });
    }

    FRows.clear();
    FGroups.clear();
    FRows.reserve(FFiltered.size() + FPinnedOrder.size());
    for (int record : FPinnedOrder)
        FRows.append(TGridRow { TGridRowKind::Data, record, 0, -1 });
    if (groupCount == 0) {
        const qsizetype first = FRows.size();
        FRows.resize(first + FFiltered.size());
        // Taken after the resize, which may move the buffer.
        TGridRow *row = FRows.data() + first;
        for (int record : std::as_const(FFiltered))
            *row++ = TGridRow { TGridRowKind::Data, record, 0, -1 };
    } else {
        // Drops the keys that only sort, so the recursion ends at the last group column.
        keys.resize(groupCount);
        BuildGroups(keys, 0, 0, int(FFiltered.size()), -1, QString());
    }
    FFooter = Summaries(-1, -1, false);
    endResetModel();
    FRebuilding = false;
}

// Relies on FFiltered being sorted by the same keys, which puts equal values side by side. Values
// A, A, B at positions 0 to 2 give the groups 0 to 2 and 2 to 3, end excluded, and each range is
// split again by the next key.
void TGridViewModel::BuildGroups(const std::vector<TKeyColumn> &iKeys,
                                 int iLevel,
                                 int iFirst,
                                 int iLast,
                                 int iParent,
                                 const QString &iParentKey)
{
    const TKeyColumn &key = iKeys[iLevel];
    bool footers = false;
    if (FView->FGroupFooters)
        for (const TGridColumn &column : FView->FColumns)
            footers = footers || column.GroupSummary != TGridSummaryKind::None;
    int i = iFirst;
    while (i < iLast) {
        int j = i + 1;
        while (j < iLast && key.Compare(FFiltered.at(i), FFiltered.at(j)) == 0)
            ++j;
        TGridGroup group;
        group.Level = iLevel;
        group.Column = key.Column;
        // The first record speaks for the group. Text compares without case, so spellings that
        // differ only in case share a group and show the first one.
        group.Value = SourceValue(FFiltered.at(i), key.Column);
        group.Count = j - i;
        group.Parent = iParent;
        group.Row = int(FRows.size());
        // The path of columns and values names the group across rebuilds, where its index may
        // change. Column 2 with North, then column 5 with Oslo, gives 2:North and 5:Oslo, each led
        // by the 0x1f separator.
        group.Key = iParentKey + QChar(0x1f) + QString::number(key.Column) + u':'
            + group.Value.toString();
        group.Summaries = Summaries(i, j, true);
        // An index rather than a reference, since the recursion appends to FGroups and may move
        // its contents.
        const int groupIndex = int(FGroups.size());
        FGroups.append(group);
        FRows.append(TGridRow { TGridRowKind::Group, -1, iLevel, groupIndex });
        // A collapsed group leaves just its own row: its subgroups are not even entered in
        // FGroups, and it gets no footer.
        if (!FView->FCollapsed.contains(group.Key)) {
            if (iLevel + 1 < int(iKeys.size()))
                BuildGroups(iKeys, iLevel + 1, i, j, groupIndex, group.Key);
            else
                for (int k = i; k < j; ++k)
                    FRows.append(
                        TGridRow { TGridRowKind::Data, FFiltered.at(k), iLevel + 1, groupIndex });
            if (footers)
                FRows.append(TGridRow { TGridRowKind::GroupFooter, -1, iLevel, groupIndex });
        }
        i = j;
    }
}

// A linear search. Gives -1 for a record that is filtered out or inside a collapsed group.
int TGridViewModel::RowOfRecord(int iRecord) const
{
    for (int row = 0; row < FRows.size(); ++row)
        if (FRows.at(row).Kind == TGridRowKind::Data && FRows.at(row).Record == iRecord)
            return row;
    return -1;
}

int TGridViewModel::rowCount(const QModelIndex &iParent) const
{
    return iParent.isValid() ? 0 : int(FRows.size());
}

int TGridViewModel::columnCount(const QModelIndex &iParent) const
{
    return iParent.isValid() ? 0 : FView->ColumnCount();
}

QVariant TGridViewModel::data(const QModelIndex &iIndex, int iRole) const
{
    if (!iIndex.isValid() || iIndex.row() >= FRows.size()
        || iIndex.column() >= FView->ColumnCount())
        return QVariant();
    const TGridRow &row = FRows.at(iIndex.row());
    const int c = iIndex.column();
    const TGridColumn &column = FView->Column(c);
    if (row.Kind == TGridRowKind::Group) {
        // The view paints group rows across all columns.
        return QVariant();
    }
    if (row.Kind == TGridRowKind::GroupFooter) {
        switch (iRole) {
        case Qt::DisplayRole:
            return SummaryText(FGroups.at(row.Group).Summaries.value(c), c, column.GroupSummary);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        case Qt::BackgroundRole:
            return FView->palette().alternateBase();
        default:
            return QVariant();
        }
    }
    const int record = row.Record;
    const TGridEditorProperties &editor = FView->EditorProperties(record, c);
    switch (iRole) {
    case Qt::DisplayRole:
        // No text, so the cell shows only its check box, which comes from CheckStateRole.
        if (editor.Kind == TGridEditorKind::CheckBox)
            return QVariant();
        return GridDisplayText(SourceValue(record, c), editor);
    case Qt::EditRole:
        return SourceValue(record, c);
    case Qt::CheckStateRole:
        if (editor.Kind != TGridEditorKind::CheckBox)
            return QVariant();
        return SourceValue(record, c).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (editor.Kind == TGridEditorKind::ImageCombo) {
            const QVariant value = SourceValue(record, c);
            for (const TGridComboItem &item : editor.Items)
                if (item.Value == value)
                    return item.ImageIndex >= 0 ? QVariant(FView->Image(item.ImageIndex))
                                                : QVariant();
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.Alignment);
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        TGridContentStyle style;
        if (FView->OnGetContentStyle)
            FView->OnGetContentStyle(record, c, style);
        const QVariant data = GridContentStyleData(style, iRole, FView->font());
        // The pin tint gives way to a background set by the style callback.
        if (!data.isValid() && iRole == Qt::BackgroundRole && FView->IsRecordPinned(record))
            return QBrush(QColor(255, 250, 220));
        return data;
    }
    default:
        return QVariant();
    }
}

bool TGridViewModel::setData(const QModelIndex &iIndex, const QVariant &iValue, int iRole)
{
    if (!iIndex.isValid() || iIndex.row() >= FRows.size() || !FSource)
        return false;
    const TGridRow &row = FRows.at(iIndex.row());
    if (row.Kind != TGridRowKind::Data)
        return false;
    QVariant value = iValue;
    if (iRole == Qt::CheckStateRole)
        value = iValue.toInt() == Qt::Checked;
    else if (iRole != Qt::EditRole)
        return false;
    // Copied out of the row: storing the value can signal dataChanged, and a rebuild in response
    // replaces FRows and leaves the reference dangling.
    const int record = row.Record;
    const int column = iIndex.column();
    if (FView->OnValidate) {
        QString error;
        if (!FView->OnValidate(record, column, value, error)) {
            FView->FLastEditError = error;
            return false;
        }
    }
    // A message left from an earlier refusal would otherwise be taken for the result of this edit.
    FView->FLastEditError.clear();
    bool done;
    if (FData) {
        FData->SetValue(record, column, value);
        done = true;
    } else {
        done = FSource->setData(FSource->index(record, column), value, Qt::EditRole);
    }
    if (done)
        emit FView->ValueEdited(record, column);
    return done;
}

QVariant TGridViewModel::headerData(int iSection, Qt::Orientation iOrientation, int iRole) const
{
    if (iOrientation == Qt::Horizontal) {
        if (iSection < 0 || iSection >= FView->ColumnCount())
            return QVariant();
        if (iRole == Qt::DisplayRole)
            return FView->Column(iSection).Caption;
        return QVariant();
    }
    // The base class would number the rows here.
    if (iRole == Qt::DisplayRole)
        return QString();
    return QVariant();
}

Qt::ItemFlags TGridViewModel::flags(const QModelIndex &iIndex) const
{
    if (!iIndex.isValid() || iIndex.row() >= FRows.size())
        return Qt::NoItemFlags;
    const TGridRow &row = FRows.at(iIndex.row());
    // Group and footer rows are enabled but can be neither selected nor edited.
    if (row.Kind != TGridRowKind::Data)
        return Qt::ItemIsEnabled;
    return GridItemFlags(FView->FEditable, FView->EditorProperties(row.Record, iIndex.column()));
}

// The order belongs to the view, so the request is passed on. A negative column clears it.
void TGridViewModel::sort(int iColumn, Qt::SortOrder iOrder)
{
    if (!FView->FAllowSorting)
        return;
    if (iColumn < 0)
        FView->SetSortOrder({});
    else
        FView->SetSortOrder({ { iColumn, iOrder } });
}
