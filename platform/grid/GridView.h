#pragma once

#include "platform/grid/GridData.h"
#include "platform/grid/GridPanels.h"
#include "platform/grid/GridSearch.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/GridViewModel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <functional>

class TGridTableView;
class QLineEdit;
class QVBoxLayout;

// Column header with band captions above and the filter row below the section captions.
class TGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TGridHeader(TGridTableView *iView);
    void SetBandHeight(int iHeight);
    void SetFilterRowVisible(bool iVisible);
    bool IsFilterRowVisible() const { return FFilterRow; }
    QLineEdit *FilterEditor(int iColumn) const { return FEditors.value(iColumn); }
    void UpdateFilterEditors();
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *iPainter, const QRect &iRect, int iLogical) const override;
    void paintEvent(QPaintEvent *iEvent) override;
    bool viewportEvent(QEvent *iEvent) override;

private:
    void PlaceEditors();
    int FilterHeight() const;

    TGridTableView *FView; // Not owned.
    int FBandHeight = 0;
    bool FFilterRow = false;
    QList<QLineEdit *> FEditors; // owned by the header's viewport
};

class TGridTableView : public QTableView, public TGridSearch
{
    Q_OBJECT
public:
    explicit TGridTableView(QWidget *iParent = nullptr);
    ~TGridTableView() override;

    // Columns and bands
    int AddColumn(const TGridColumn &iColumn);
    void ClearColumns();
    int ColumnCount() const { return int(FColumns.size()); }
    const TGridColumn &Column(int iColumn) const { return FColumns.at(iColumn); }
    TGridColumn &ColumnRef(int iColumn) { return FColumns[iColumn]; }
    int ColumnByName(const QString &iName) const;
    void SetColumnCaption(int iColumn, const QString &iCaption);
    void SetColumnVisible(int iColumn, bool iVisible);
    bool IsColumnVisible(int iColumn) const;
    void SetColumnEditor(int iColumn, const TGridEditorProperties &iEditor);
    QList<int> VisibleColumns() const; // in visual order
    int AddBand(const TGridBand &iBand);
    int BandCount() const { return int(FBands.size()); }
    const TGridBand &Band(int iBand) const { return FBands.at(iBand); }
    void SetBandHeadersVisible(bool iVisible);
    bool BandHeadersVisible() const { return FBandHeaders; }

    // Data: unbound (the own store) or bound to any table model
    TGridDataModel *DataController() const { return FData; }
    void SetSourceModel(QAbstractItemModel *iModel); // nullptr returns to the own store
    TGridViewModel *ViewModel() const { return FViewModel; }
    void BeginUpdate();
    void EndUpdate();
    int RecordCount() const { return FViewModel->SourceRecordCount(); }
    void SetRecordCount(int iCount) { FData->SetRecordCount(iCount); }
    QVariant Value(int iRecord, int iColumn) const
    {
        return FViewModel->SourceValue(iRecord, iColumn);
    }
    void SetValue(int iRecord, int iColumn, const QVariant &iValue);
    void SetValue(int iRecord, int iColumn, const QString &iText);
    QString DisplayText(int iRecord, int iColumn) const;

    // Find panel, filter box and sorting: see TGridSearch.
    void SetFilterRowVisible(bool iVisible);
    bool IsFilterRowVisible() const;
    // The records the view shows (after the find panel and the filter row), in view order,
    // including those inside collapsed groups and pinned rows.
    QList<int> ViewRecords() const;
    void SetAllowSorting(bool iAllow);

    // Grouping and summaries
    void SetGroupColumns(const QList<int> &iColumns);
    QList<int> GroupColumns() const { return FGroupColumns; }
    void SetAllowGrouping(bool iAllow) { FAllowGrouping = iAllow; }
    bool AllowGrouping() const { return FAllowGrouping; }
    void SetGroupByBoxVisible(bool iVisible);
    bool IsGroupByBoxVisible() const { return FGroupByBoxVisible; }
    void SetGroupExpanded(int iGroup, bool iExpanded);
    bool IsGroupExpanded(int iGroup) const;
    void ExpandAll();
    void CollapseAll();
    void SetGroupFootersVisible(bool iVisible);
    bool GroupFootersVisible() const { return FGroupFooters; }
    void SetFooterVisible(bool iVisible);
    bool IsFooterVisible() const { return FFooterVisible; }
    QString FooterText(int iColumn) const;
    void SetFixedGroups(bool iFixed);
    bool FixedGroups() const { return FFixedGroups; }

    // Pinned rows
    void SetFixedRowsEnabled(bool iEnabled);
    bool FixedRowsEnabled() const { return FFixedRows; }
    void SetRecordPinned(int iRecord, bool iPinned);
    bool IsRecordPinned(int iRecord) const { return FPinned.contains(iRecord); }

    // Column sizing
    void SetColumnAutoWidth(bool iOn);
    bool ColumnAutoWidth() const { return FColumnAutoWidth; }
    void SetCellAutoHeight(bool iOn);
    bool CellAutoHeight() const { return FCellAutoHeight; }
    void BestFitColumns(); // switches column auto width off first

    // Behaviour
    void SetEditable(bool iEditable) { FEditable = iEditable; }
    bool IsEditable() const { return FEditable; }
    void SetRowSelect(bool iRowSelect);
    void SetMultiSelect(bool iMultiSelect);
    void SetIndicatorVisible(bool iVisible);

    // Focus and selection
    int FocusedRecordIndex() const;
    int RecordOfRow(int iRow) const;
    int RowOfRecord(int iRecord) const { return FViewModel->RowOfRecord(iRecord); }
    QList<int> SelectedRecords() const; // ascending
    void FocusRecordIndex(int iRecord);
    void FocusSelectedEdge(bool iFirst);
    void RefocusGridItem();

    // Styles and images
    std::function<void(int iRecord, int iColumn, TGridContentStyle &ioStyle)> OnGetContentStyle;
    void SetImages(const QList<QIcon> &iImages) { FImages = iImages; }
    QIcon Image(int iIndex) const { return FImages.value(iIndex); }

    // Editors: per row (or cell) properties; nullptr keeps the column's editor.
    std::function<const TGridEditorProperties *(int iRecord, int iColumn)> OnGetEditorProperties;
    const TGridEditorProperties &EditorProperties(int iRecord, int iColumn) const;
    // Validation of an edited value: false keeps the editor open with the error text.
    std::function<bool(int iRecord, int iColumn, QVariant &ioValue, QString &oError)> OnValidate;
    QString LastEditError() const { return FLastEditError; }

    // Layout: columns, widths, order, visibility, sorting, grouping and options
    QByteArray SaveLayout() const;
    bool RestoreLayout(const QByteArray &iLayout);

    // For exporters: visible columns in visual order, all records in view order with the
    // groups expanded, and the texts as shown.
    QList<int> ExportColumns() const { return VisibleColumns(); }
    QList<int> ExportRecords() const { return ViewRecords(); }

    QWidget *Site() const { return FSite; } // the grid control holding the panels
    using QTableView::edit;
    bool IsEditing() const { return state() == EditingState; }

signals:
    void CellClick(int iRecord, int iColumn);
    void CellDblClick(int iRecord, int iColumn);
    void ButtonClick(int iRecord, int iColumn);
    void ValueEdited(int iRecord, int iColumn);
    void FocusedRecordChanged(int iRecord);
    void LayoutChanged();

protected:
    void commitData(QWidget *iEditor) override;
    void closeEditor(QWidget *iEditor, QAbstractItemDelegate::EndEditHint iHint) override;
    void mousePressEvent(QMouseEvent *iEvent) override;
    void mouseReleaseEvent(QMouseEvent *iEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *iEvent) override;
    void mouseMoveEvent(QMouseEvent *iEvent) override;
    void leaveEvent(QEvent *iEvent) override;
    void keyPressEvent(QKeyEvent *iEvent) override;
    void paintEvent(QPaintEvent *iEvent) override;
    bool edit(const QModelIndex &iIndex, EditTrigger iTrigger, QEvent *iEvent) override;

private:
    friend class TGridViewModel;
    friend class TGridHeader;
    friend class TGridItemDelegate;
    friend class TGrid;
    void Refresh();
    void UpdatePanels();
    void UpdateSpans();
    const QList<TGridColumn> &SearchColumns() const override { return FColumns; }
    void SearchChanged() override { Refresh(); }
    void SearchPanelsChanged() override { UpdatePanels(); }
    void SortChanged() override;
    void FocusView() override { setFocus(); }
    void ApplyColumn(int iColumn);
    void HeaderContextMenu(const QPoint &iPos);
    QRect PinRect(const QModelIndex &iIndex) const;
    int PinColumn() const;

    TGridDataModel *FData; // owned
    TGridViewModel *FViewModel; // owned
    TGridHeader *FHeader; // owned by the view
    QWidget *FSite = nullptr; // the TGrid, when there is one; not owned
    TGroupByBox *FGroupByBox = nullptr;
    TFooterBar *FFooter = nullptr;
    QList<TGridColumn> FColumns;
    QList<TGridBand> FBands;
    QList<QIcon> FImages;
    QList<int> FGroupColumns;
    QSet<QString> FCollapsed;
    QSet<int> FPinned;
    QList<int> FPinnedOrder;
    QString FLastEditError;
    bool FBandHeaders = false;
    bool FAllowGrouping = true;
    bool FGroupByBoxVisible = false;
    bool FGroupFooters = false;
    bool FFooterVisible = false;
    bool FFixedGroups = false;
    bool FFixedRows = false;
    bool FColumnAutoWidth = false;
    bool FCellAutoHeight = false;
    bool FEditable = true;
    bool FEditRejected = false;
    int FUpdateCount = 0;
    int FHoverRow = -1;
    int FSpanRows = 0;
};

// The grid control: find panel, group-by box and filter box above its table view, footer below.
class TGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TGrid(QWidget *iParent = nullptr);
    TGridTableView *View() const { return FView; }

private:
    TGridTableView *FView;
};

// Helpers the windows share.
void FocusRecordIndex(TGridTableView *iView, int iRecord);
void FocusSelectedEdge(TGridTableView *iView, bool iFirst);
void RefocusGridItem(TGridTableView *iView);
