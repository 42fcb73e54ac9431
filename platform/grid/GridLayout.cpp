// Layout storage of grid views and tree lists: a versioned binary block.

#include "platform/grid/GridView.h"
#include "platform/grid/TreeList.h"

#include <QDataStream>
#include <QIODevice>

namespace {
const quint32 LayoutMagic = 0x4d564c59; // "MVLY"
// The version is compared for equality, so raising it makes ReadLayout refuse the blocks stored
// before. A change to the order or types of the written fields needs a new number.
const quint16 LayoutVersion = 1;
// The kind byte keeps a grid's block out of a tree list and the reverse, as both readers pass
// their own kind to ReadLayout.
enum : quint8 { KindGrid = 1, KindTree = 2 };

// One column as stored. Its place in the list is the logical index, while Visual is its place on
// screen. The numbers are qint32 so that they take the same bytes on each platform. An empty Name
// means that the column is found again by position.
struct TStoredColumn
{
    QString Name;
    QString Caption;
    bool Visible = true;
    qint32 Width = 100;
    qint32 Visual = 0;
};

// Sort pairs a column key with a Qt::SortOrder value. Options are kept by name rather than by
// position, so a name missing from a block leaves the view's current setting and an unknown one is
// ignored.
struct TStoredLayout
{
    QList<TStoredColumn> Columns;
    QList<QPair<QString, qint32>> Sort;
    QStringList Groups;
    QHash<QString, qint32> Options;
    QStringList FindHistory;
};

// Fields must go out in the order and with the types in which ReadLayout takes them, since the
// stream holds no field names. Columns and sort entries get a count written by hand; the
// containers at the end write their own.
QByteArray WriteLayout(quint8 iKind, const TStoredLayout &iLayout)
{
    QByteArray result;
    QDataStream stream(&result, QIODevice::WriteOnly);
    // Pins the encoding of strings and containers, so that a block stays readable after a change
    // of Qt. ReadLayout must set the same version.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << LayoutMagic << LayoutVersion << iKind << qint32(iLayout.Columns.size());
    for (const TStoredColumn &column : iLayout.Columns)
        stream << column.Name << column.Caption << column.Visible << column.Width << column.Visual;
    stream << qint32(iLayout.Sort.size());
    for (const auto &sort : iLayout.Sort)
        stream << sort.first << sort.second;
    stream << iLayout.Groups << iLayout.Options << iLayout.FindHistory;
    return result;
}

// Reads everything first; a broken block changes nothing.
bool ReadLayout(const QByteArray &iBytes, quint8 iKind, TStoredLayout &oLayout)
{
    QDataStream stream(iBytes);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 kind = 0;
    qint32 count = 0;
    stream >> magic >> version >> kind >> count;
    // The count is checked before it drives a loop, so a damaged block can't ask for billions of
    // turns: 10000 passes, 10001 or -1 is refused.
    if (stream.status() != QDataStream::Ok || magic != LayoutMagic || version != LayoutVersion
        || kind != iKind || count < 0 || count > 10000)
        return false;
    // The loop needs no status check: after a failed read the stream keeps its error status, and
    // the later checks see it. Columns appended by then remain in oLayout, so callers read into a
    // local layout and drop it on false.
    for (int i = 0; i < count; ++i) {
        TStoredColumn column;
        stream >> column.Name >> column.Caption >> column.Visible >> column.Width >> column.Visual;
        oLayout.Columns.append(column);
    }
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0 || count > 10000)
        return false;
    for (int i = 0; i < count; ++i) {
        QString name;
        qint32 order = 0;
        stream >> name >> order;
        oLayout.Sort.append({ name, order });
    }
    stream >> oLayout.Groups >> oLayout.Options >> oLayout.FindHistory;
    return stream.status() == QDataStream::Ok;
}

TStoredColumn StoreColumn(const TGridColumn &iColumn, const QHeaderView *iHeader, int iIndex)
{
    TStoredColumn column;
    column.Name = iColumn.Name;
    column.Caption = iColumn.Caption;
    column.Visible = !iHeader->isSectionHidden(iIndex);
    // Taken from the column and not from the header, because Qt reports a size of 0 for a hidden
    // section and the width to return to would be lost.
    column.Width = iColumn.Width;
    column.Visual = iHeader->visualIndex(iIndex);
    return column;
}

// The stored column's index in the view by name, or by position when the columns are unnamed.
int FindColumn(const QList<TGridColumn> &iColumns, const TStoredColumn &iStored, int iPosition)
{
    // A named stored column is matched by name alone, and the first match wins. It doesn't fall
    // back to its position, which may by now belong to another column.
    if (!iStored.Name.isEmpty()) {
        for (int c = 0; c < iColumns.size(); ++c)
            if (iColumns.at(c).Name.compare(iStored.Name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }
    // Both sides must be unnamed: a stored unnamed column at position 2 finds nothing if the view
    // has only two columns or if its third one has a name.
    return iPosition < iColumns.size() && iColumns.at(iPosition).Name.isEmpty() ? iPosition : -1;
}

void ApplyOrder(QHeaderView *iHeader, const QList<QPair<int, int>> &iTargets)
{
    // Move the stored columns to their stored visual places, lowest place first.
    QList<QPair<int, int>> targets = iTargets;
    // Going from the lowest place up keeps the places already filled. With columns 0, 1, 2 in
    // order and targets {0, 2}, {1, 0}, {2, 1}, moving column 1 to place 0 gives 1, 0, 2; moving
    // column 2 to place 1 gives 1, 2, 0, and column 0 already stands at place 2.
    std::sort(targets.begin(), targets.end(), [](const auto &iLeft, const auto &iRight) {
        return iLeft.second < iRight.second;
    });
    for (const auto &target : targets) {
        const int visual = qBound(0, target.second, iHeader->count() - 1);
        // Read anew for each target, because earlier moves shift other sections.
        const int from = iHeader->visualIndex(target.first);
        if (from >= 0 && from != visual)
            iHeader->moveSection(from, visual);
    }
}
} // namespace

QByteArray TGridTableView::SaveLayout() const
{
    TStoredLayout layout;
    for (int c = 0; c < FColumns.size(); ++c)
        layout.Columns.append(StoreColumn(FColumns.at(c), FHeader, c));
    // An unnamed column goes by its index written as text, so sorting by unnamed column 3 is
    // stored under "3". The columnOf lambda in RestoreLayout turns it back.
    for (const auto &sort : FSort)
        layout.Sort.append({ FColumns.at(sort.first).Name.isEmpty() ? QString::number(sort.first)
                                                                    : FColumns.at(sort.first).Name,
                             qint32(sort.second) });
    for (int column : FGroupColumns)
        layout.Groups.append(FColumns.at(column).Name.isEmpty() ? QString::number(column)
                                                                : FColumns.at(column).Name);
    layout.Options = { { QStringLiteral("FindPanel"), qint32(FFindPanelMode) },
                       { QStringLiteral("FilterBox"), qint32(FFilterBoxMode) },
                       { QStringLiteral("FilterRow"), IsFilterRowVisible() },
                       { QStringLiteral("GroupByBox"), FGroupByBoxVisible },
                       { QStringLiteral("Footer"), FFooterVisible },
                       { QStringLiteral("GroupFooters"), FGroupFooters },
                       { QStringLiteral("FixedGroups"), FFixedGroups },
                       { QStringLiteral("FixedRows"), FFixedRows },
                       { QStringLiteral("ColumnAutoWidth"), FColumnAutoWidth },
                       { QStringLiteral("CellAutoHeight"), FCellAutoHeight } };
    if (FFindPanel)
        layout.FindHistory = FFindPanel->History();
    return WriteLayout(KindGrid, layout);
}

// Columns are restored first, since sorting and groups resolve to column indexes that may exist
// only after missing columns are created.
bool TGridTableView::RestoreLayout(const QByteArray &iLayout)
{
    TStoredLayout layout;
    if (!ReadLayout(iLayout, KindGrid, layout))
        return false;
    auto columnOf = [this](const QString &iName) {
        const int byName = ColumnByName(iName);
        if (byName >= 0)
            return byName;
        // A number counts only if the column at that index is unnamed, so "3" doesn't pick a named
        // column that now stands there.
        bool ok = false;
        const int index = iName.toInt(&ok);
        return ok && index >= 0 && index < FColumns.size() && FColumns.at(index).Name.isEmpty()
            ? index
            : -1;
    };
    // Stored columns that the view lacks are created; columns that were not stored stay.
    QList<QPair<int, int>> targets;
    for (int i = 0; i < layout.Columns.size(); ++i) {
        const TStoredColumn &stored = layout.Columns.at(i);
        int column = FindColumn(FColumns, stored, i);
        // An unnamed column without a match has nothing to identify it, so it is skipped instead
        // of created.
        if (column < 0 && !stored.Name.isEmpty()) {
            TGridColumn created;
            created.Name = stored.Name;
            created.Caption = stored.Caption;
            column = AddColumn(created);
        }
        if (column < 0)
            continue;
        FColumns[column].Width = qBound(8, stored.Width, 10000);
        FColumns[column].Visible = stored.Visible;
        ApplyColumn(column);
        // The moves wait until the loop is over, because ApplyOrder limits places to the header's
        // count.
        targets.append({ column, stored.Visual });
    }
    ApplyOrder(FHeader, targets);
    FSort.clear();
    for (const auto &sort : layout.Sort) {
        const int column = columnOf(sort.first);
        if (column >= 0)
            FSort.append(
                { column,
                  sort.second == Qt::DescendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder });
    }
    FGroupColumns.clear();
    for (const QString &name : layout.Groups) {
        const int column = columnOf(name);
        if (column >= 0 && !FGroupColumns.contains(column))
            FGroupColumns.append(column);
    }
    auto option = [&layout](const char *iName, int iDefault) {
        return layout.Options.value(QString::fromLatin1(iName), iDefault);
    };
    const int findMode = option("FindPanel", int(FFindPanelMode));
    // A mode outside 0 to 2 has no TPanelMode value, so a stored 3 keeps the current mode.
    FFindPanelMode = findMode >= 0 && findMode <= 2 ? TPanelMode(findMode) : FFindPanelMode;
    const int boxMode = option("FilterBox", int(FFilterBoxMode));
    FFilterBoxMode = boxMode >= 0 && boxMode <= 2 ? TPanelMode(boxMode) : FFilterBoxMode;
    FGroupByBoxVisible = option("GroupByBox", FGroupByBoxVisible);
    FFooterVisible = option("Footer", FFooterVisible);
    FGroupFooters = option("GroupFooters", FGroupFooters);
    FFixedGroups = option("FixedGroups", FFixedGroups);
    FFixedRows = option("FixedRows", FFixedRows);
    SetFilterRowVisible(option("FilterRow", IsFilterRowVisible()));
    SetCellAutoHeight(option("CellAutoHeight", FCellAutoHeight));
    SetColumnAutoWidth(option("ColumnAutoWidth", FColumnAutoWidth));
    if (FFindPanel)
        FFindPanel->SetHistory(layout.FindHistory);
    // Comes last because sorting, groups and several options above are assigned straight to the
    // fields.
    Refresh();
    return true;
}

QByteArray TTreeList::SaveLayout() const
{
    TStoredLayout layout;
    for (int c = 0; c < FColumns.size(); ++c)
        layout.Columns.append(StoreColumn(FColumns.at(c), FView->header(), c));
    for (const auto &sort : FSort)
        layout.Sort.append({ FColumns.at(sort.first).Name, qint32(sort.second) });
    layout.Options = { { QStringLiteral("FindPanel"), qint32(FFindPanelMode) },
                       { QStringLiteral("FilterBox"), qint32(FFilterBoxMode) },
                       { QStringLiteral("ColumnAutoWidth"), FColumnAutoWidth },
                       { QStringLiteral("CellAutoHeight"), FCellAutoHeight } };
    layout.FindHistory = FFindPanel->History();
    return WriteLayout(KindTree, layout);
}

bool TTreeList::RestoreLayout(const QByteArray &iLayout)
{
    TStoredLayout layout;
    if (!ReadLayout(iLayout, KindTree, layout))
        return false;
    // Neither creates nor deletes columns.
    QList<QPair<int, int>> targets;
    for (int i = 0; i < layout.Columns.size(); ++i) {
        const TStoredColumn &stored = layout.Columns.at(i);
        const int column = FindColumn(FColumns, stored, i);
        if (column < 0)
            continue;
        FColumns[column].Width = qBound(8, stored.Width, 10000);
        FColumns[column].Visible = stored.Visible;
        // The header remembers a size for a hidden section too, so a column restored as hidden
        // gets this width when it is shown later.
        FView->header()->resizeSection(column, FColumns.at(column).Width);
        FView->header()->setSectionHidden(column, !stored.Visible);
        targets.append({ column, stored.Visual });
    }
    ApplyOrder(FView->header(), targets);
    // Where sorting isn't allowed, the stored sorting is ignored and FSort stays as it is.
    if (FAllowSorting) {
        QList<QPair<int, Qt::SortOrder>> sort;
        for (const auto &stored : layout.Sort)
            if (ColumnByName(stored.first) >= 0)
                sort.append({ ColumnByName(stored.first),
                              stored.second == Qt::DescendingOrder ? Qt::DescendingOrder
                                                                   : Qt::AscendingOrder });
        FSort = sort;
    }
    const int findMode = layout.Options.value(QStringLiteral("FindPanel"), int(FFindPanelMode));
    FFindPanelMode = findMode >= 0 && findMode <= 2 ? TPanelMode(findMode) : FFindPanelMode;
    const int boxMode = layout.Options.value(QStringLiteral("FilterBox"), int(FFilterBoxMode));
    FFilterBoxMode = boxMode >= 0 && boxMode <= 2 ? TPanelMode(boxMode) : FFilterBoxMode;
    SetCellAutoHeight(layout.Options.value(QStringLiteral("CellAutoHeight"), FCellAutoHeight));
    SetColumnAutoWidth(layout.Options.value(QStringLiteral("ColumnAutoWidth"), FColumnAutoWidth));
    FFindPanel->SetHistory(layout.FindHistory);
    Refresh();
    return true;
}
