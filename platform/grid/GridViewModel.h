#pragma once

#include "platform/grid/GridData.h"
#include "platform/grid/GridTypes.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

class TGridTableView;

enum class TGridRowKind { Data, Group, GroupFooter };

struct TGridRow
{
    TGridRowKind Kind = TGridRowKind::Data;
    int Record = -1; // data rows
    int Level = 0;
    int Group = -1; // group and group-footer rows; the innermost group of a data row
};

struct TGridGroup
{
    int Level = 0;
    int Column = -1;
    QVariant Value;
    int Count = 0;
    int Parent = -1;
    int Row = -1; // display row of the group row
    QString Key;
    QList<QVariant> Summaries; // per column, for columns with a group summary
};

// What the view shows: the records that pass the find panel and the filter row, sorted,
// with group rows, group footers and pinned rows. One index list, rebuilt on each change.
class TGridViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TGridViewModel(TGridTableView *iView);

    void SetSource(QAbstractItemModel *iSource);
    QAbstractItemModel *Source() const { return FSource; }
    QVariant SourceValue(int iRecord, int iColumn) const;
    int SourceRecordCount() const;

    void Rebuild();

    const TGridRow &Row(int iRow) const { return FRows.at(iRow); }
    int RowCountAll() const { return int(FRows.size()); }
    int RowOfRecord(int iRecord) const;
    const TGridGroup &Group(int iGroup) const { return FGroups.at(iGroup); }
    int GroupCount() const { return int(FGroups.size()); }
    // The records that pass the filtering, in view order, whatever the groups' expansion.
    const QList<int> &FilteredRecords() const { return FFiltered; }
    const QList<int> &PinnedRecords() const { return FPinnedOrder; }
    QVariant FooterValue(int iColumn) const { return FFooter.value(iColumn); }
    QString SummaryText(const QVariant &iValue, int iColumn, TGridSummaryKind iKind) const;

    bool RecordPasses(int iRecord, const QList<int> &iFindColumns) const;

    int rowCount(const QModelIndex &iParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &iParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &iIndex, int iRole = Qt::DisplayRole) const override;
    bool
    setData(const QModelIndex &iIndex, const QVariant &iValue, int iRole = Qt::EditRole) override;
    QVariant headerData(int iSection, Qt::Orientation iOrientation, int iRole) const override;
    Qt::ItemFlags flags(const QModelIndex &iIndex) const override;
    void sort(int iColumn, Qt::SortOrder iOrder) override;

private:
    friend class TGridTableView;
    struct TKeyColumn;
    void BuildGroups(const std::vector<TKeyColumn> &iKeys,
                     int iLevel,
                     int iFirst,
                     int iLast,
                     int iParent,
                     const QString &iParentKey);
    void SourceChanged();
    QList<QVariant> Summaries(int iFirst, int iLast, bool iGroup) const;

    TGridTableView *FView; // Not owned.
    QPointer<QAbstractItemModel> FSource;
    TGridDataModel *FData = nullptr; // fast path when the source is the view's own store
    QList<int> FFiltered;
    QList<int> FPinnedOrder;
    QList<TGridRow> FRows;
    QList<TGridGroup> FGroups;
    QList<QVariant> FFooter;
    bool FRebuilding = false;
};
