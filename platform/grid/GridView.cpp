/*
 * Shows records in a QTableView through a view model that maps rows to records and groups. The
 * view holds the columns, sort order, grouping, collapsed keys and pins; a change to the rows ends
 * in Refresh, which rebuilds the view model and then restores header, selection and focus by
 * record index. The header adds a band strip above the captions and filter editors below them,
 * while group rows and pin marks are painted over the finished table. TGrid places the panels
 * around the view and leads their signals back into it. BeginUpdate and EndUpdate must be paired
 * around bulk changes.
 */
#include "platform/grid/GridView.h"

#include "platform/grid/GridDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

TGridHeader::TGridHeader(TGridTableView *iView)
    : QHeaderView(Qt::Horizontal, iView)
    , FView(iView)
{
    setObjectName(QStringLiteral("Header"));
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter editors are plain child widgets that no layout manages, so each change of the
    // sections' geometry has to move them. A new section count also needs editors created or
    // deleted.
    connect(this, &QHeaderView::sectionResized, this, &TGridHeader::PlaceEditors);
    connect(this, &QHeaderView::sectionMoved, this, &TGridHeader::PlaceEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &TGridHeader::PlaceEditors);
    connect(this, &QHeaderView::sectionCountChanged, this, &TGridHeader::UpdateFilterEditors);
}

int TGridHeader::FilterHeight() const
{
    // Zero while the row is off, so size, painting and hit tests can use the height without asking
    // whether the row is shown.
    return FFilterRow ? fontMetrics().height() + 10 : 0;
}

void TGridHeader::SetBandHeight(int iHeight)
{
    FBandHeight = iHeight;
    updateGeometry();
    viewport()->update();
}

void TGridHeader::SetFilterRowVisible(bool iVisible)
{
    FFilterRow = iVisible;
    UpdateFilterEditors();
    updateGeometry();
    // updateGeometries is a protected slot of the view, hence the call by name. It makes the table
    // read the header's new size hint and move its viewport.
    if (FView)
        QMetaObject::invokeMethod(FView, "updateGeometries");
}

QSize TGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The style's own height stays in the middle, with the bands above it and the filter row
    // below.
    size.rheight() += FBandHeight + FilterHeight();
    return size;
}

// Brings the number of editors in line with the sections, then loads each from the view. The
// position in FEditors is the logical column, also after the user has moved columns.
void TGridHeader::UpdateFilterEditors()
{
    const int columns = FFilterRow ? count() : 0;
    // Editors go from the end, so those left keep the column number their handlers captured.
    while (FEditors.size() > columns)
        delete FEditors.takeLast();
    while (FEditors.size() < columns) {
        const int column = int(FEditors.size());
        auto *edit = new QLineEdit(viewport());
        edit->setObjectName(QStringLiteral("FilterRowEdit%1").arg(column));
        edit->setFrame(false);
        edit->setClearButtonEnabled(true);
        // A text the view already holds is not sent again. An emptied edit sends an invalid value,
        // which SetFilterCondition takes as removing the condition.
        connect(edit, &QLineEdit::textChanged, this, [this, column](const QString &iText) {
            if (FView->FilterCondition(column).toString() != iText)
                FView->SetFilterCondition(column, iText.isEmpty() ? QVariant() : QVariant(iText));
        });
        FEditors.append(edit);
    }
    for (int c = 0; c < FEditors.size(); ++c) {
        const QVariant condition = FView->FilterCondition(c);
        // Without the block, setText would emit textChanged and the view's own condition would
        // come back as if typed.
        QSignalBlocker block(FEditors[c]);
        FEditors[c]->setText(condition.toString());
        // Sections are counted by the model and columns by the view, so the index is checked
        // before a column is read.
        const bool filterable = c < FView->ColumnCount() && FView->Column(c).Filterable
            && FView->Column(c).FilterOperator != TGridFilterOperator::None;
        FEditors[c]->setEnabled(filterable);
        QString hint;
        if (c < FView->ColumnCount())
            switch (FView->Column(c).FilterOperator) {
            case TGridFilterOperator::Equals:
                hint = QStringLiteral("=");
                break;
            case TGridFilterOperator::Contains:
                hint = tr("contains");
                break;
            case TGridFilterOperator::GreaterOrEqual:
                hint = QStringLiteral(">=");
                break;
            case TGridFilterOperator::None:
                break;
            }
        FEditors[c]->setPlaceholderText(hint);
    }
    PlaceEditors();
}

void TGridHeader::PlaceEditors()
{
    const int height = FilterHeight();
    for (int c = 0; c < FEditors.size(); ++c) {
        QLineEdit *edit = FEditors.at(c);
        if (isSectionHidden(c)) {
            edit->hide();
            continue;
        }
        // The position already includes horizontal scrolling. A section at 40 with a width of 100
        // gets an editor at 41 that is 98 wide, which leaves the section borders visible.
        edit->setGeometry(sectionViewportPosition(c) + 1,
                          viewport()->height() - height + 1,
                          sectionSize(c) - 2,
                          height - 2);
        edit->show();
    }
}

void TGridHeader::paintSection(QPainter *iPainter, const QRect &iRect, int iLogical) const
{
    // Narrows the caption to the middle strip: with bands of 20, a filter row of 24 and a section
    // 70 high, it is drawn from 20 down for 26 pixels.
    QHeaderView::paintSection(
        iPainter, iRect.adjusted(0, FBandHeight, 0, -FilterHeight()), iLogical);
}

void TGridHeader::paintEvent(QPaintEvent *iEvent)
{
    QHeaderView::paintEvent(iEvent);
    if (FBandHeight <= 0 || !FView)
        return;
    QPainter painter(viewport());
    for (int b = 0; b < FView->BandCount(); ++b) {
        // The extremes mark an empty span: a band without a visible column keeps left above right
        // and is skipped. Otherwise the caption runs from the leftmost to the rightmost visible
        // column of the band.
        int left = INT_MAX;
        int right = INT_MIN;
        for (int c = 0; c < FView->ColumnCount(); ++c) {
            if (FView->Column(c).Band != b || isSectionHidden(c))
                continue;
            left = qMin(left, sectionViewportPosition(c));
            right = qMax(right, sectionViewportPosition(c) + sectionSize(c));
        }
        if (left >= right)
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(left, 0, right - left, FBandHeight);
        option.section = 0;
        option.text = FView->Band(b).Caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

bool TGridHeader::viewportEvent(QEvent *iEvent)
{
    // Clicks on the band captions neither sort nor move sections.
    if (iEvent->type() == QEvent::MouseButtonPress || iEvent->type() == QEvent::MouseButtonRelease
        || iEvent->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(iEvent);
        // The strip of the filter row is shut off in the same way; an enabled editor lying there
        // receives its clicks itself, being a child widget.
        if (mouse->position().y() < FBandHeight
            || mouse->position().y() > viewport()->height() - FilterHeight())
            return true;
    }
    // The editors hang from the bottom edge, so a change of height moves them even when no section
    // changes.
    if (iEvent->type() == QEvent::Resize)
        PlaceEditors();
    return QHeaderView::viewportEvent(iEvent);
}

// ---------------------------------------------------------------------------------------------

TGridTableView::TGridTableView(QWidget *iParent)
    : QTableView(iParent)
    , TGridSearch(true)
{
    FData = new TGridDataModel(this);
    FData->setObjectName(QStringLiteral("DataController"));
    FViewModel = new TGridViewModel(this);
    FHeader = new TGridHeader(this);
    setHorizontalHeader(FHeader);
    FViewModel->SetSource(FData);
    setModel(FViewModel);
    // The delegate knows only rows of the view model. The callback turns a row into its record,
    // since editor properties may differ from record to record; a group row passes -1.
    auto *delegate = new TGridItemDelegate(
        this, [this](const QModelIndex &iIndex) -> const TGridEditorProperties & {
            return EditorProperties(RecordOfRow(iIndex.row()), iIndex.column());
        });
    delegate->OnGetImage = [this](int iIndex) { return Image(iIndex); };
    setItemDelegate(delegate);
    connect(delegate, &TGridItemDelegate::ButtonClicked, this, [this](const QModelIndex &iIndex) {
        const int record = RecordOfRow(iIndex.row());
        if (record >= 0)
            emit ButtonClick(record, iIndex.column());
    });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    // The table's built-in sorting stays off because the sectionClicked handler below keeps a sort
    // order of several columns.
    setSortingEnabled(false);
    setMouseTracking(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    FHeader->setSortIndicatorShown(true);
    // Section -1 means that no column shows the arrow.
    FHeader->setSortIndicator(-1, Qt::AscendingOrder);
    connect(FHeader, &QHeaderView::sectionClicked, this, [this](int iColumn) {
        if (!FAllowSorting)
            return;
        QList<QPair<int, Qt::SortOrder>> sort = FSort;
        int at = -1;
        for (int i = 0; i < sort.size(); ++i)
            if (sort.at(i).first == iColumn)
                at = i;
        // A column not yet sorted starts ascending, and each further click turns its direction
        // round.
        const Qt::SortOrder order = at >= 0 && sort.at(at).second == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        // Shift adds the column as a further key or flips it in its place, Ctrl takes it out, and
        // a plain click makes it the only key. With A sorted, Shift+click on B gives A, B; a
        // second one gives A, B descending.
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
            if (at >= 0)
                sort[at].second = order;
            else
                sort.append({ iColumn, order });
        } else if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            if (at >= 0)
                sort.removeAt(at);
        } else {
            sort = { { iColumn, order } };
        }
        SetSortOrder(sort);
    });
    connect(FHeader,
            &QHeaderView::customContextMenuRequested,
            this,
            &TGridTableView::HeaderContextMenu);
    // Keeps widths dragged by the user. Stretched widths are left out, as they follow from the
    // window's size, and so is 0, which a section reports when it is hidden.
    connect(FHeader, &QHeaderView::sectionResized, this, [this](int iColumn, int, int iSize) {
        if (iColumn < FColumns.size() && !FColumnAutoWidth && iSize > 0)
            FColumns[iColumn].Width = iSize;
    });
    // Scrolling normally shifts the pixels already drawn. The fixed group caption and the pin
    // marks stand at viewport positions, so the whole viewport is painted anew.
    connect(
        verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (FFooter)
            FFooter->update();
    });
}

TGridTableView::~TGridTableView() = default;

int TGridTableView::AddColumn(const TGridColumn &iColumn)
{
    FColumns.append(iColumn);
    const int column = int(FColumns.size()) - 1;
    // Only the view's own data model is widened to fit the columns; a foreign source model decides
    // its own column count.
    if (FViewModel->Source() == FData && FData->FieldCount() < FColumns.size()) {
        FData->BeginUpdate();
        FData->SetFieldCount(int(FColumns.size()));
        FData->EndUpdate();
    }
    Refresh();
    for (int c = 0; c < FColumns.size(); ++c)
        ApplyColumn(c);
    FHeader->UpdateFilterEditors();
    return column;
}

void TGridTableView::ClearColumns()
{
    // Conditions, sort keys and groups refer to columns by index, so they have to go together with
    // the columns.
    FColumns.clear();
    FConditions.clear();
    FSort.clear();
    FGroupColumns.clear();
    Refresh();
}

int TGridTableView::ColumnByName(const QString &iName) const
{
    for (int c = 0; c < FColumns.size(); ++c)
        if (FColumns.at(c).Name.compare(iName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TGridTableView::ApplyColumn(int iColumn)
{
    const TGridColumn &column = FColumns.at(iColumn);
    // With automatic width the header's stretch mode sets the sizes.
    if (!FColumnAutoWidth)
        FHeader->resizeSection(iColumn, column.Width);
    FHeader->setSectionHidden(iColumn, !column.Visible);
}

void TGridTableView::SetColumnCaption(int iColumn, const QString &iCaption)
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return;
    FColumns[iColumn].Caption = iCaption;
    // Announced in the view model's name so that the header repaints the caption without a
    // rebuild. The panels follow because they show captions too.
    emit FViewModel->headerDataChanged(Qt::Horizontal, iColumn, iColumn);
    UpdatePanels();
}

void TGridTableView::SetColumnVisible(int iColumn, bool iVisible)
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return;
    FColumns[iColumn].Visible = iVisible;
    FHeader->setSectionHidden(iColumn, !iVisible);
    FHeader->UpdateFilterEditors();
    // PassesConditions does not look at visibility, so without a find text the rows stay the same
    // and the rebuild is saved.
    if (!FFindText.isEmpty())
        Refresh();
}

bool TGridTableView::IsColumnVisible(int iColumn) const
{
    return iColumn >= 0 && iColumn < FColumns.size() && !FHeader->isSectionHidden(iColumn);
}

void TGridTableView::SetColumnEditor(int iColumn, const TGridEditorProperties &iEditor)
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return;
    FColumns[iColumn].Editor = iEditor;
    viewport()->update();
}

QList<int> TGridTableView::VisibleColumns() const
{
    QList<int> result;
    // Walks the columns from left to right as shown and returns logical indexes: with column 2
    // moved to the front of three, the result is 2, 0, 1.
    for (int visual = 0; visual < FHeader->count(); ++visual) {
        const int logical = FHeader->logicalIndex(visual);
        if (logical < FColumns.size() && !FHeader->isSectionHidden(logical))
            result.append(logical);
    }
    return result;
}

int TGridTableView::AddBand(const TGridBand &iBand)
{
    FBands.append(iBand);
    SetBandHeadersVisible(true);
    return int(FBands.size()) - 1;
}

void TGridTableView::SetBandHeadersVisible(bool iVisible)
{
    FBandHeaders = iVisible;
    // Without bands the height is 0, which also ends the header's band painting early.
    FHeader->SetBandHeight(iVisible && !FBands.isEmpty() ? fontMetrics().height() + 8 : 0);
    updateGeometries();
}

void TGridTableView::SetSourceModel(QAbstractItemModel *iModel)
{
    FViewModel->SetSource(iModel ? iModel : FData);
    Refresh();
}

void TGridTableView::BeginUpdate()
{
    // Calls may be nested; only the outermost pair reaches the data model.
    if (FUpdateCount++ == 0)
        FData->BeginUpdate();
}

void TGridTableView::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    // The count is still 1 at this point, so a Refresh set off by the model's reset returns at
    // once and the one below does the work.
    if (FUpdateCount == 1)
        FData->EndUpdate(); // its reset is taken up by the refresh below
    if (--FUpdateCount == 0)
        Refresh();
}

void TGridTableView::SetValue(int iRecord, int iColumn, const QString &iText)
{
    // The view's own model gets the text through its string overload. For another source the
    // explicit QVariant selects the other SetValue; passing iText would call this one again
    // without end.
    if (FViewModel->Source() == FData)
        FData->SetValue(iRecord, iColumn, iText);
    else
        SetValue(iRecord, iColumn, QVariant(iText));
}

void TGridTableView::SetValue(int iRecord, int iColumn, const QVariant &iValue)
{
    if (FViewModel->Source() == FData) {
        FData->SetValue(iRecord, iColumn, iValue);
        return;
    }
    // For a foreign source the record index is its row number at the top level.
    QAbstractItemModel *source = FViewModel->Source();
    if (source)
        source->setData(source->index(iRecord, iColumn), iValue, Qt::EditRole);
}

QString TGridTableView::DisplayText(int iRecord, int iColumn) const
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return QString();
    return GridDisplayText(Value(iRecord, iColumn), EditorProperties(iRecord, iColumn));
}

void TGridTableView::Refresh()
{
    if (FUpdateCount > 0)
        return;
    // Rows shift in a rebuild but record indexes do not: record 7 in row 3 may come back in row 5.
    // Focus and selection are therefore noted as records before Rebuild and looked up again after
    // it.
    const int focusedRecord = FocusedRecordIndex();
    const int focusedColumn = currentIndex().column();
    QList<int> selected;
    // With 10000 or more fully selected rows the list stays empty and the selection is not
    // restored.
    if (selectionModel() && selectionModel()->selectedRows().size() < 10000)
        selected = SelectedRecords();
    // Carries the user's widths, order and hidden columns across the rebuild. If the state cannot
    // be restored, the columns' own settings are applied.
    const QByteArray header = FHeader->saveState();
    FViewModel->Rebuild();
    if (!FHeader->restoreState(header))
        for (int c = 0; c < FColumns.size(); ++c)
            ApplyColumn(c);
    // Has to follow restoreState, which also brings back the earlier arrow. With several sort keys
    // the arrow stands at the first.
    FHeader->setSortIndicator(FSort.isEmpty() ? -1 : FSort.first().first,
                              FSort.isEmpty() ? Qt::AscendingOrder : FSort.first().second);
    if (!selected.isEmpty()) {
        QItemSelection selection;
        for (int record : selected) {
            const int row = RowOfRecord(record);
            // A record that is filtered out or inside a collapsed group has no row and drops out
            // of the selection.
            if (row >= 0)
                selection.select(FViewModel->index(row, 0),
                                 FViewModel->index(row, qMax(0, ColumnCount() - 1)));
        }
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    if (focusedRecord >= 0) {
        const int row = RowOfRecord(focusedRecord);
        // NoUpdate moves the focus without touching the selection just rebuilt.
        if (row >= 0)
            selectionModel()->setCurrentIndex(FViewModel->index(row, qMax(0, focusedColumn)),
                                              QItemSelectionModel::NoUpdate);
    }
    FHeader->UpdateFilterEditors();
    UpdatePanels();
}

void TGridTableView::UpdatePanels()
{
    UpdateSearchPanels();
    // TGrid supplies the group box and the footer only after the view's constructor has run, so
    // either may still be null.
    if (FGroupByBox) {
        QStringList captions;
        for (int column : FGroupColumns)
            captions.append(column < FColumns.size() ? FColumns.at(column).Caption : QString());
        FGroupByBox->SetGroups(FGroupColumns, captions);
        FGroupByBox->setVisible(FGroupByBoxVisible);
    }
    if (FFooter) {
        FFooter->setVisible(FFooterVisible);
        // Lines the footer up with the first section: the 14 pixel indicator and a 1 pixel frame
        // give an offset of 15.
        FFooter->LeftOffset = verticalHeader()->isVisible()
            ? verticalHeader()->width() + frameWidth()
            : frameWidth();
        FFooter->update();
    }
    viewport()->update();
}

void TGridTableView::SetFilterRowVisible(bool iVisible)
{
    FHeader->SetFilterRowVisible(iVisible);
    updateGeometries();
}

bool TGridTableView::IsFilterRowVisible() const
{
    return FHeader->IsFilterRowVisible();
}

QList<int> TGridTableView::ViewRecords() const
{
    // Pinned records come first, followed by the filtered ones.
    QList<int> result = FViewModel->PinnedRecords();
    result.append(FViewModel->FilteredRecords());
    return result;
}

void TGridTableView::SetAllowSorting(bool iAllow)
{
    FAllowSorting = iAllow;
    // Sections that cannot be clicked emit no sectionClicked, which also stops the pressed look.
    FHeader->setSectionsClickable(iAllow);
}

void TGridTableView::SortChanged()
{
    Refresh();
    emit LayoutChanged();
}

void TGridTableView::SetGroupColumns(const QList<int> &iColumns)
{
    // The order of the list is the nesting of the groups, outermost first. Invalid and repeated
    // columns are dropped: 2, 2, 9 with five columns leaves 2. A caller must pass a list of its
    // own, because FGroupColumns is emptied before iColumns is read.
    FGroupColumns.clear();
    for (int column : iColumns)
        if (column >= 0 && column < FColumns.size() && !FGroupColumns.contains(column))
            FGroupColumns.append(column);
    Refresh();
    emit LayoutChanged();
}

void TGridTableView::SetGroupByBoxVisible(bool iVisible)
{
    FGroupByBoxVisible = iVisible;
    UpdatePanels();
}

void TGridTableView::SetGroupExpanded(int iGroup, bool iExpanded)
{
    if (iGroup < 0 || iGroup >= FViewModel->GroupCount())
        return;
    // The collapsed state is kept by key because a group's index may change with every rebuild.
    const QString key = FViewModel->Group(iGroup).Key;
    // Nothing to do when the group is already in the wanted state, which saves a rebuild.
    if (iExpanded == !FCollapsed.contains(key))
        return;
    if (iExpanded)
        FCollapsed.remove(key);
    else
        FCollapsed.insert(key);
    Refresh();
}

bool TGridTableView::IsGroupExpanded(int iGroup) const
{
    return iGroup >= 0 && iGroup < FViewModel->GroupCount()
        && !FCollapsed.contains(FViewModel->Group(iGroup).Key);
}

void TGridTableView::ExpandAll()
{
    FCollapsed.clear();
    Refresh();
}

// ExpandAll first drops keys of earlier groupings and rebuilds, so that the loop runs over the
// current groups.
void TGridTableView::CollapseAll()
{
    // Collapsing the top groups hides the inner ones; mark every level so that expanding a top
    // group shows its sub-groups collapsed.
    ExpandAll();
    for (int g = 0; g < FViewModel->GroupCount(); ++g)
        FCollapsed.insert(FViewModel->Group(g).Key);
    Refresh();
}

void TGridTableView::SetGroupFootersVisible(bool iVisible)
{
    FGroupFooters = iVisible;
    Refresh();
}

void TGridTableView::SetFooterVisible(bool iVisible)
{
    FFooterVisible = iVisible;
    UpdatePanels();
}

QString TGridTableView::FooterText(int iColumn) const
{
    if (iColumn < 0 || iColumn >= FColumns.size())
        return QString();
    return FViewModel->SummaryText(
        FViewModel->FooterValue(iColumn), iColumn, FColumns.at(iColumn).FooterSummary);
}

void TGridTableView::SetFixedGroups(bool iFixed)
{
    FFixedGroups = iFixed;
    viewport()->update();
}

void TGridTableView::SetFixedRowsEnabled(bool iEnabled)
{
    FFixedRows = iEnabled;
    viewport()->update();
}

void TGridTableView::SetRecordPinned(int iRecord, bool iPinned)
{
    // The last test is true when the record already is as asked.
    if (iRecord < 0 || iRecord >= RecordCount() || iPinned == FPinned.contains(iRecord))
        return;
    if (iPinned) {
        // The set answers whether a record is pinned, the list keeps the order of pinning; the two
        // must change together.
        FPinned.insert(iRecord);
        FPinnedOrder.append(iRecord);
    } else {
        FPinned.remove(iRecord);
        FPinnedOrder.removeAll(iRecord);
    }
    Refresh();
}

void TGridTableView::SetColumnAutoWidth(bool iOn)
{
    // Set before the mode changes: the sectionResized handler tests this flag and would otherwise
    // store the stretched widths as the columns' own.
    FColumnAutoWidth = iOn;
    FHeader->setSectionResizeMode(iOn ? QHeaderView::Stretch : QHeaderView::Interactive);
    // Leaving stretch mode brings back the widths kept from before.
    if (!iOn)
        for (int c = 0; c < FColumns.size(); ++c)
            FHeader->resizeSection(c, FColumns.at(c).Width);
}

void TGridTableView::SetCellAutoHeight(bool iOn)
{
    FCellAutoHeight = iOn;
    // Wrapping and row height go together: wrapped text in rows of fixed height would be cut off.
    setWordWrap(iOn);
    verticalHeader()->setSectionResizeMode(iOn ? QHeaderView::ResizeToContents
                                               : QHeaderView::Fixed);
}

void TGridTableView::BestFitColumns()
{
    // Stretched sections cannot take a width of their own, so automatic width ends first.
    if (FColumnAutoWidth)
        SetColumnAutoWidth(false);
    for (int c : VisibleColumns()) {
        resizeColumnToContents(c);
        FColumns[c].Width = FHeader->sectionSize(c);
    }
}

void TGridTableView::SetRowSelect(bool iRowSelect)
{
    setSelectionBehavior(iRowSelect ? QAbstractItemView::SelectRows
                                    : QAbstractItemView::SelectItems);
}

void TGridTableView::SetMultiSelect(bool iMultiSelect)
{
    setSelectionMode(iMultiSelect ? QAbstractItemView::ExtendedSelection
                                  : QAbstractItemView::SingleSelection);
}

void TGridTableView::SetIndicatorVisible(bool iVisible)
{
    verticalHeader()->setVisible(iVisible);
    UpdatePanels();
}

// Gives -1 for a row out of range and for a row that stands for no record, such as a group row.
// Callers test for that before they use the result.
int TGridTableView::RecordOfRow(int iRow) const
{
    if (iRow < 0 || iRow >= FViewModel->RowCountAll())
        return -1;
    const TGridRow &row = FViewModel->Row(iRow);
    return row.Kind == TGridRowKind::Data ? row.Record : -1;
}

int TGridTableView::FocusedRecordIndex() const
{
    return currentIndex().isValid() ? RecordOfRow(currentIndex().row()) : -1;
}

QList<int> TGridTableView::SelectedRecords() const
{
    QList<int> result;
    if (!selectionModel())
        return result;
    // The selection lists cells, so one selected row appears once per column; the set reduces this
    // to single rows.
    QSet<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.insert(index.row());
    for (int row : rows) {
        const int record = RecordOfRow(row);
        if (record >= 0)
            result.append(record);
    }
    // Sorted by record index, which need not be the order on the screen.
    std::sort(result.begin(), result.end());
    return result;
}

void TGridTableView::FocusRecordIndex(int iRecord)
{
    // -1 asks for the first data row as displayed. With a group row on top, that is the record of
    // a row further down; without a data row nothing happens.
    if (iRecord == -1) {
        for (int row = 0; row < FViewModel->RowCountAll(); ++row)
            if (FViewModel->Row(row).Kind == TGridRowKind::Data) {
                iRecord = FViewModel->Row(row).Record;
                break;
            }
        if (iRecord == -1)
            return;
    }
    if (iRecord < 0 || iRecord >= RecordCount())
        return;
    const int row = RowOfRecord(iRecord);
    // A record that has no row at present is passed over without a signal.
    if (row < 0)
        return;
    // Keeps the user's column while it is visible, otherwise takes the leftmost visible one, or 0
    // if there is none.
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || !IsColumnVisible(column))
        column = VisibleColumns().value(0, 0);
    const QModelIndex index = FViewModel->index(row, column);
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    // Emitted here even if the record already had the focus.
    emit FocusedRecordChanged(iRecord);
}

void TGridTableView::FocusSelectedEdge(bool iFirst)
{
    const QList<int> records = SelectedRecords();
    if (records.isEmpty())
        return;
    // First and last go by record index, as SelectedRecords sorts. The view only scrolls; focus
    // and selection stay.
    const int row = RowOfRecord(iFirst ? records.first() : records.last());
    if (row >= 0)
        scrollTo(FViewModel->index(row, qMax(0, currentIndex().column())));
}

void TGridTableView::RefocusGridItem()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // Taking the focus from the cell and giving it back ends any open editor and repaints it.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    update(current);
}

const TGridEditorProperties &TGridTableView::EditorProperties(int iRecord, int iColumn) const
{
    // Static because the function returns a reference. For the same reason, what
    // OnGetEditorProperties points to must outlive the caller's use of it.
    static const TGridEditorProperties none;
    // The callback comes first so that single records can differ; a null result falls back to the
    // column's editor.
    if (OnGetEditorProperties)
        if (const TGridEditorProperties *properties = OnGetEditorProperties(iRecord, iColumn))
            return *properties;
    return iColumn >= 0 && iColumn < FColumns.size() ? FColumns.at(iColumn).Editor : none;
}

void TGridTableView::commitData(QWidget *iEditor)
{
    // The flag must speak of this commit alone. On finishing an edit the delegate first asks for
    // the commit and then for closing, so closeEditor can read here how the commit went.
    FEditRejected = false;
    QTableView::commitData(iEditor);
    if (!FLastEditError.isEmpty()) {
        // The model refused the value: keep the editor open and say why.
        FEditRejected = true;
        QToolTip::showText(
            iEditor->mapToGlobal(QPoint(0, iEditor->height())), FLastEditError, iEditor);
    }
}

void TGridTableView::closeEditor(QWidget *iEditor, QAbstractItemDelegate::EndEditHint iHint)
{
    // A refused value holds the editor open for this one request. Cancelling with RevertModelCache
    // still closes it, so the user can leave without a valid value.
    if (FEditRejected && iHint != QAbstractItemDelegate::RevertModelCache) {
        FEditRejected = false;
        iEditor->setFocus();
        return;
    }
    FEditRejected = false;
    FLastEditError.clear();
    QTableView::closeEditor(iEditor, iHint);
}

bool TGridTableView::edit(const QModelIndex &iIndex, EditTrigger iTrigger, QEvent *iEvent)
{
    // AllEditTriggers is what Qt passes when code calls edit(index), so a view that is not
    // editable can still be opened for editing by the program; the user's own triggers are
    // stopped.
    if (!FEditable && iTrigger != QAbstractItemView::AllEditTriggers)
        return false;
    return QTableView::edit(iIndex, iTrigger, iEvent);
}

int TGridTableView::PinColumn() const
{
    const QList<int> visible = VisibleColumns();
    return visible.isEmpty() ? -1 : visible.last();
}

QRect TGridTableView::PinRect(const QModelIndex &iIndex) const
{
    const QRect row = visualRect(iIndex);
    // The mark keeps to the end of the last visible column, or to the viewport's edge when the
    // columns run past it.
    const int right
        = qMin(viewport()->width(), columnViewportPosition(PinColumn()) + columnWidth(PinColumn()));
    // A 12 pixel square, centred in the row. With columns ending at 300, a row at 40 and a height
    // of 22, it stands at 284, 45. Painting and mouse test share this rectangle, so the mark is
    // hit where it is seen.
    return QRect(right - 16, row.top() + (row.height() - 12) / 2, 12, 12);
}

void TGridTableView::mousePressEvent(QMouseEvent *iEvent)
{
    const QModelIndex index = indexAt(iEvent->position().toPoint());
    // A group row, the pin mark and a cell button are tried in that order. Each one handles the
    // press and returns before the base class, which would start selecting or editing.
    if (index.isValid() && iEvent->button() == Qt::LeftButton) {
        const TGridRow &row = FViewModel->Row(index.row());
        if (row.Kind == TGridRowKind::Group) {
            SetGroupExpanded(row.Group, !IsGroupExpanded(row.Group));
            return;
        }
        if (row.Kind == TGridRowKind::Data && FFixedRows
            && PinRect(index).contains(iEvent->position().toPoint())) {
            SetRecordPinned(row.Record, !IsRecordPinned(row.Record));
            return;
        }
        if (row.Kind == TGridRowKind::Data
            && static_cast<TGridItemDelegate *>(itemDelegate())
                   ->ButtonHit(index, visualRect(index), iEvent->position().toPoint())) {
            // Focus moves first, so that a receiver of ButtonClick finds this record when it asks
            // for the focused one.
            setCurrentIndex(index);
            emit ButtonClick(row.Record, index.column());
            return;
        }
    }
    QTableView::mousePressEvent(iEvent);
}

void TGridTableView::mouseReleaseEvent(QMouseEvent *iEvent)
{
    QTableView::mouseReleaseEvent(iEvent);
    // The cell is the one under the pointer at release, which may differ from the one pressed.
    const QModelIndex index = indexAt(iEvent->position().toPoint());
    if (index.isValid() && iEvent->button() == Qt::LeftButton) {
        const int record = RecordOfRow(index.row());
        if (record >= 0)
            emit CellClick(record, index.column());
    }
}

void TGridTableView::mouseDoubleClickEvent(QMouseEvent *iEvent)
{
    const QModelIndex index = indexAt(iEvent->position().toPoint());
    // The base class goes first and may open an editor, since DoubleClicked is among the edit
    // triggers; CellDblClick follows.
    QTableView::mouseDoubleClickEvent(iEvent);
    if (index.isValid()) {
        const int record = RecordOfRow(index.row());
        if (record >= 0)
            emit CellDblClick(record, index.column());
    }
}

void TGridTableView::mouseMoveEvent(QMouseEvent *iEvent)
{
    const int row = rowAt(int(iEvent->position().y()));
    // Only a change of row repaints, and only if pin marks are in use, as the hovered row shows
    // one. Below the last row rowAt gives -1.
    if (row != FHoverRow) {
        FHoverRow = row;
        if (FFixedRows)
            viewport()->update();
    }
    QTableView::mouseMoveEvent(iEvent);
}

void TGridTableView::leaveEvent(QEvent *iEvent)
{
    FHoverRow = -1;
    if (FFixedRows)
        viewport()->update();
    QTableView::leaveEvent(iEvent);
}

void TGridTableView::keyPressEvent(QKeyEvent *iEvent)
{
    // A window's own Ctrl+F action takes precedence; without one the view opens its panel.
    if (iEvent->matches(QKeySequence::Find)) {
        ShowFindPanel();
        return;
    }
    const QModelIndex current = currentIndex();
    // On a group row plus or right expands and minus or left collapses. The key is used up even if
    // the group already is in that state, so it does not move on to another cell.
    if (current.isValid() && current.row() < FViewModel->RowCountAll()) {
        const TGridRow &row = FViewModel->Row(current.row());
        if (row.Kind == TGridRowKind::Group) {
            if (iEvent->key() == Qt::Key_Plus || iEvent->key() == Qt::Key_Right) {
                SetGroupExpanded(row.Group, true);
                return;
            }
            if (iEvent->key() == Qt::Key_Minus || iEvent->key() == Qt::Key_Left) {
                SetGroupExpanded(row.Group, false);
                return;
            }
        }
    }
    QTableView::keyPressEvent(iEvent);
}

void TGridTableView::paintEvent(QPaintEvent *iEvent)
{
    QTableView::paintEvent(iEvent);
    if (FViewModel->RowCountAll() == 0)
        return;
    QPainter painter(viewport());
    const int first = qMax(0, rowAt(0));
    // rowAt gives -1 when the rows end above the lower edge; the last row is then the limit.
    int last = rowAt(viewport()->height());
    if (last < 0)
        last = FViewModel->RowCountAll() - 1;
    const int width = viewport()->width();
    QFont bold = font();
    bold.setBold(true);
    // Draws over the cells the base class has painted. The rectangle starts at the viewport's left
    // edge, so the caption stays in place while the columns scroll sideways.
    auto paintGroup = [&](int iGroup, int iTop, int iHeight) {
        const TGridGroup &group = FViewModel->Group(iGroup);
        const QRect rect(0, iTop, width, iHeight);
        painter.fillRect(rect, palette().button());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.setFont(bold);
        const QString sign
            = IsGroupExpanded(iGroup) ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8");
        const TGridColumn &column = FColumns.at(group.Column);
        // The text reads like "Status: Open (12)" behind a triangle that points down when
        // expanded. All four arguments go in at once, so a percent sign in a caption or value is
        // not taken for a placeholder.
        const QString text = QStringLiteral("%1  %2: %3 (%4)")
                                 .arg(sign,
                                      column.Caption,
                                      GridDisplayText(group.Value, column.Editor),
                                      QString::number(group.Count));
        // Each level indents by 16 pixels: level 2 starts at 36.
        painter.drawText(
            rect.adjusted(4 + group.Level * 16, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    };
    for (int row = first; row <= last; ++row) {
        const TGridRow &item = FViewModel->Row(row);
        if (item.Kind == TGridRowKind::Group)
            paintGroup(item.Group, rowViewportPosition(row), rowHeight(row));
    }
    if (FFixedGroups && !FGroupColumns.isEmpty()) {
        // The group of the topmost row stays in sight while scrolling.
        const TGridRow &top = FViewModel->Row(first);
        int group = top.Group;
        if (top.Kind == TGridRowKind::Group)
            group = FViewModel->Group(group).Parent;
        // A group row at the top already shows its own caption, so the fixed one is drawn only
        // over rows of other kinds.
        if (group >= 0 && top.Kind != TGridRowKind::Group)
            paintGroup(group, 0, rowHeight(first));
    }
    painter.setFont(font());
    if (FFixedRows) {
        for (int row = first; row <= last; ++row) {
            const TGridRow &item = FViewModel->Row(row);
            if (item.Kind != TGridRowKind::Data)
                continue;
            const bool pinned = IsRecordPinned(item.Record);
            // Pinned rows keep their mark; another row shows it only under the pointer, as an
            // offer to pin.
            if (!pinned && row != FHoverRow)
                continue;
            const QRect pin = PinRect(FViewModel->index(row, qMax(0, PinColumn())));
            painter.setPen(palette().color(QPalette::Dark));
            painter.setBrush(pinned ? palette().highlight() : palette().base());
            // Of the 12 pixels the head takes 8 by 7, and the needle fills the lower part.
            painter.drawEllipse(pin.adjusted(2, 0, -2, -5));
            painter.drawLine(pin.center().x(), pin.bottom() - 5, pin.center().x(), pin.bottom());
        }
    }
}

void TGridTableView::HeaderContextMenu(const QPoint &iPos)
{
    // Beyond the last section this is -1, and only the entries for the view as a whole are
    // offered.
    const int column = FHeader->logicalIndexAt(iPos);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupHeader"));
    if (column >= 0 && FAllowSorting) {
        menu.addAction(tr("Sort Ascending"), this, [this, column] {
            SetSortOrder({ { column, Qt::AscendingOrder } });
        });
        menu.addAction(tr("Sort Descending"), this, [this, column] {
            SetSortOrder({ { column, Qt::DescendingOrder } });
        });
        menu.addAction(tr("Clear Sorting"), this, [this] { SetSortOrder({}); });
        menu.addSeparator();
    }
    if (column >= 0 && FAllowGrouping) {
        if (FGroupColumns.contains(column))
            menu.addAction(tr("Ungroup"), this, [this, column] {
                // Works on a copy, because SetGroupColumns empties the member before it reads its
                // argument.
                QList<int> groups = FGroupColumns;
                groups.removeAll(column);
                SetGroupColumns(groups);
            });
        else
            menu.addAction(tr("Group By This Column"), this, [this, column] {
                // The new column goes to the end and so becomes the innermost group.
                SetGroupColumns(FGroupColumns + QList<int> { column });
            });
        QAction *box = menu.addAction(
            tr("Group By Box"), this, [this] { SetGroupByBoxVisible(!FGroupByBoxVisible); });
        box->setCheckable(true);
        box->setChecked(FGroupByBoxVisible);
        menu.addSeparator();
    }
    if (column >= 0)
        menu.addAction(tr("Best Fit"), this, [this, column] {
            if (FColumnAutoWidth)
                SetColumnAutoWidth(false);
            // The new width reaches the column through the sectionResized handler.
            resizeColumnToContents(column);
        });
    menu.addAction(tr("Best Fit (all columns)"), this, &TGridTableView::BestFitColumns);
    menu.addSeparator();
    for (int c = 0; c < FColumns.size(); ++c) {
        if (!FColumns.at(c).Offered)
            continue;
        QAction *action = menu.addAction(FColumns.at(c).Caption);
        action->setCheckable(true);
        // The check mark is set before toggled is connected, so building the menu does not change
        // any column.
        action->setChecked(IsColumnVisible(c));
        connect(action, &QAction::toggled, this, [this, c](bool iOn) { SetColumnVisible(c, iOn); });
    }
    menu.exec(FHeader->mapToGlobal(iPos));
}

// ---------------------------------------------------------------------------------------------

TGrid::TGrid(QWidget *iParent)
    : QWidget(iParent)
{
    FView = new TGridTableView(this);
    FView->setObjectName(QStringLiteral("GridView"));
    FView->FSite = this;
    // The panels are children of this widget and the view merely points to them; the footer needs
    // the view's header, so the view is created first.
    FView->FFindPanel = new TFindPanel(this);
    FView->FGroupByBox = new TGroupByBox(this);
    FView->FFilterBox = new TFilterBox(this);
    FView->FFooter = new TFooterBar(FView->horizontalHeader(), this);
    FView->FFooter->OnGetText = [this](int iColumn) { return FView->FooterText(iColumn); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // From top to bottom: find panel, group box, filter box, table and footer. Only the table has
    // a stretch factor and takes the spare height.
    layout->addWidget(FView->FFindPanel);
    layout->addWidget(FView->FGroupByBox);
    layout->addWidget(FView->FFilterBox);
    layout->addWidget(FView, 1);
    layout->addWidget(FView->FFooter);
    // FView is the context object, so the connections end with the view.
    connect(FView->FFindPanel, &TFindPanel::FindTextChanged, FView, [this](const QString &iText) {
        FView->SetFindText(iText);
    });
    connect(
        FView->FFindPanel, &TFindPanel::CloseRequested, FView, [this] { FView->HideFindPanel(); });
    connect(
        FView->FFilterBox, &TFilterBox::ClearRequested, FView, [this] { FView->ClearFilter(); });
    connect(FView->FGroupByBox, &TGroupByBox::UngroupRequested, FView, [this](int iColumn) {
        QList<int> groups = FView->GroupColumns();
        groups.removeAll(iColumn);
        FView->SetGroupColumns(groups);
    });
    // Gives the new panels their first visibility and texts, which the view's constructor could
    // not do before they existed.
    FView->UpdatePanels();
}

// This and the two functions below accept a null view and then do nothing.
void FocusRecordIndex(TGridTableView *iView, int iRecord)
{
    if (iView)
        iView->FocusRecordIndex(iRecord);
}

void FocusSelectedEdge(TGridTableView *iView, bool iFirst)
{
    if (iView)
        iView->FocusSelectedEdge(iFirst);
}

void RefocusGridItem(TGridTableView *iView)
{
    if (iView)
        iView->RefocusGridItem();
}
