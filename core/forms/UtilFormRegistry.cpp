/*
 * Keeps form placement, header layouts, active pages and expanded tree nodes as values in the
 * settings store. A form uses the fixed subkey "Form", other components a subkey named by their
 * objectName(), so renaming one loses its settings. Load and save methods work in pairs and must
 * agree on value names and stream versions. Loading checks stored data against the present state:
 * header states against the column count, page indexes against the pages, tree paths against the
 * nodes, and form positions against the screens. Views therefore need their model before they are
 * loaded.
 */
#include "core/forms/UtilFormRegistry.h"

#include "platform/grid/GridRegistry.h"
#include "platform/grid/GridView.h"

#include <QAbstractItemModel>
#include <QBitArray>
#include <QDataStream>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QIODevice>
#include <QList>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <QtDebug>

#include <climits>

namespace {

const QString FormSection = QStringLiteral("Form");
const QString HeaderValue = QStringLiteral("Header");
const QString ExpandedValue = QStringLiteral("Expanded");

// The subkey of a component; an unnamed component has none (it would write into the
// section itself).
bool ComponentSection(const QObject *iComponent, QString &oSection)
{
    oSection = iComponent ? iComponent->objectName() : QString();
    if (oSection.isEmpty() && iComponent)
        qWarning("Settings of an unnamed %s are not kept.", iComponent->metaObject()->className());
    return !oSection.isEmpty();
}

// The section count recorded in a QHeaderView::saveState() block (Qt's stream layout since
// Qt 4: marker, version, then the private header fields up to the count); -1 when the block
// is not one.
int StoredSectionCount(const QByteArray &iState)
{
    // The fields must be read in exactly this order and with these types, since the stream carries
    // no names. The version is the one QHeaderView itself writes with; another could decode the
    // containers differently.
    QDataStream stream(iState);
    stream.setVersion(QDataStream::Qt_5_0);
    int marker = 0, version = 0, orientation = 0, sortOrder = 0, sortSection = 0;
    bool sortShown = false;
    QList<int> visualIndices, logicalIndices;
    QBitArray hidden;
    QHash<int, int> hiddenSizes;
    int length = 0, count = 0;
    stream >> marker >> version >> orientation >> sortOrder >> sortSection >> sortShown
        >> visualIndices >> logicalIndices >> hidden >> hiddenSizes >> length >> count;
    // A block that is too short leaves the stream in an error status, so its zero or partial
    // fields are not mistaken for a count.
    if (stream.status() != QDataStream::Ok || marker != 0xff || version != 0 || count < 0)
        return -1;
    return count;
}

// Applies a stored header state when it was made for at most the columns the view has now;
// one made for more columns is ignored (Qt would add columns the model lacks).
void RestoreHeader(QAbstractItemView *iView, QHeaderView *iHeader, const QByteArray &iState)
{
    // With 8 columns now, a state saved for 5 is applied and one saved for 9 is ignored. Zero and
    // the -1 of an unreadable block are refused as well.
    const int stored = StoredSectionCount(iState);
    if (stored <= 0 || stored > iHeader->count())
        return;
    if (!iHeader->restoreState(iState))
        return;
    // The state brings back the sort indicator; sorting by it explicitly makes the rows agree with
    // the arrow. An indicator outside the present columns means there is nothing to sort by.
    const int section = iHeader->sortIndicatorSection();
    if (section < 0 || section >= iHeader->count())
        return;
    if (auto *table = qobject_cast<QTableView *>(iView); table && table->isSortingEnabled())
        table->sortByColumn(section, iHeader->sortIndicatorOrder());
    if (auto *tree = qobject_cast<QTreeView *>(iView); tree && tree->isSortingEnabled())
        tree->sortByColumn(section, iHeader->sortIndicatorOrder());
}

// Walks from the node up to the root and prepends each text, so the path reads from the top level
// down. Column 0 is used whatever column the index is in, matching what FindChild compares.
QStringList NodePath(const QModelIndex &iIndex)
{
    QStringList path;
    for (QModelIndex index = iIndex; index.isValid(); index = index.parent())
        path.prepend(index.siblingAtColumn(0).data(Qt::DisplayRole).toString());
    return path;
}

// Expanded nodes whose ancestors are expanded too, by the first-column texts of their path.
void CollectExpanded(const QTreeView *iTree,
                     const QModelIndex &iParent,
                     QList<QStringList> &ioPaths)
{
    const QAbstractItemModel *model = iTree->model();
    for (int row = 0; row < model->rowCount(iParent); ++row) {
        const QModelIndex index = model->index(row, 0, iParent);
        if (iTree->isExpanded(index)) {
            ioPaths.append(NodePath(index));
            CollectExpanded(iTree, index, ioPaths);
        }
    }
}

// Finds a direct child by its column 0 text; among siblings with equal texts the first one wins.
// An invalid result means that no child has the text.
QModelIndex FindChild(QAbstractItemModel *iModel, const QModelIndex &iParent, const QString &iText)
{
    // A model that loads lazily reports its rows only after fetching, so this comes before the
    // count.
    if (iModel->canFetchMore(iParent))
        iModel->fetchMore(iParent);
    for (int row = 0; row < iModel->rowCount(iParent); ++row) {
        const QModelIndex index = iModel->index(row, 0, iParent);
        if (index.data(Qt::DisplayRole).toString() == iText)
            return index;
    }
    return QModelIndex();
}

// Picks the screen that shares the largest area with the frame. Without any overlap it takes the
// screen nearest to the frame's center, and the primary screen when there is none to compare.
QScreen *ScreenOf(const QRect &iFrame)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    int nearestDistance = INT_MAX;
    QScreen *nearest = nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(iFrame);
        // Widened before multiplying, so that the area of a very large frame does not overflow
        // int.
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
        const QRect geometry = screen->geometry();
        const QPoint center = iFrame.center();
        // The distance is zero on an axis where the center lies within the screen. For a screen
        // with x from 0 to 1919 and a center at x = 2000, dx is 81.
        const int dx = qMax(0, qMax(geometry.left() - center.x(), center.x() - geometry.right()));
        const int dy = qMax(0, qMax(geometry.top() - center.y(), center.y() - geometry.bottom()));
        if (dx + dy < nearestDistance) {
            nearestDistance = dx + dy;
            nearest = screen;
        }
    }
    if (best)
        return best;
    return nearest ? nearest : QGuiApplication::primaryScreen();
}

// Equal minimum and maximum sizes pin a form to one size; the fixed-size dialog hint is respected
// too.
bool IsSizeable(const QWidget *iForm)
{
    return iForm->minimumSize() != iForm->maximumSize()
        && !iForm->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// Pulls the form fully into the work area of its monitor: a sizeable form is first cut to
// the work area's size; then right edge before left edge, bottom before top.
void MakeFullyVisible(QWidget *iForm)
{
    QScreen *screen = ScreenOf(iForm->frameGeometry());
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    if (IsSizeable(iForm)) {
        const QRect frame = iForm->frameGeometry();
        // resize() takes the size without the frame, while the work area must hold the frame as
        // well. With a work width of 1920 and frame borders of 16 in total, the form may be at
        // most 1904 wide.
        const int frameWidth = frame.width() - iForm->width();
        const int frameHeight = frame.height() - iForm->height();
        const int width = qMin(iForm->width(), work.width() - frameWidth);
        const int height = qMin(iForm->height(), work.height() - frameHeight);
        if (width != iForm->width() || height != iForm->height())
            iForm->resize(width, height);
    }
    // Read again, because the resize above may have changed the frame.
    const QRect frame = iForm->frameGeometry();
    int left = frame.left();
    int top = frame.top();
    // Uses left plus width, as QRect::right() is one less than that. The left and top checks come
    // last so that a form larger than the work area keeps its upper left corner visible.
    if (left + frame.width() > work.left() + work.width())
        left = work.left() + work.width() - frame.width();
    if (left < work.left())
        left = work.left();
    if (top + frame.height() > work.top() + work.height())
        top = work.top() + work.height() - frame.height();
    if (top < work.top())
        top = work.top();
    if (left != frame.left() || top != frame.top())
        iForm->move(left, top);
}

} // namespace

// Current values serve as defaults, so a form without stored settings keeps its size and place
// apart from the final pull into the work area.
void TFormRegistry::LoadForm(QWidget *iForm)
{
    if (!iForm)
        return;
    const Qt::WindowStates state = iForm->windowState();
    if (ReadBool(FormSection, QStringLiteral("Maximized"), iForm->isMaximized())) {
        iForm->setWindowState((state & ~(Qt::WindowMinimized | Qt::WindowFullScreen))
                              | Qt::WindowMaximized);
        // A maximized window fills its monitor's work area already; moving or resizing it
        // would end the maximized state.
        return;
    }
    // Leaves the special states first, so that the position and size below apply to a normal
    // window.
    iForm->setWindowState(state
                          & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const int top = ReadInteger(FormSection, QStringLiteral("Top"), iForm->y());
    const int left = ReadInteger(FormSection, QStringLiteral("Left"), iForm->x());
    const int height = ReadInteger(FormSection, QStringLiteral("Height"), iForm->height());
    const int width = ReadInteger(FormSection, QStringLiteral("Width"), iForm->width());
    if (left != iForm->x() || top != iForm->y())
        iForm->move(left, top);
    if (width != iForm->width() || height != iForm->height())
        iForm->resize(width, height);
    MakeFullyVisible(iForm);
}

// x() and y() include the window frame, as move() expects, while width() and height() exclude it,
// as resize() expects. LoadForm can therefore apply the numbers unchanged.
void TFormRegistry::SaveForm(QWidget *iForm)
{
    if (!iForm)
        return;
    const bool maximized = iForm->isMaximized();
    WriteInteger(FormSection, QStringLiteral("Top"), iForm->y());
    WriteInteger(FormSection, QStringLiteral("Left"), iForm->x());
    WriteInteger(FormSection, QStringLiteral("Height"), iForm->height());
    WriteInteger(FormSection, QStringLiteral("Width"), iForm->width());
    WriteBool(FormSection, QStringLiteral("Maximized"), maximized);
}

void TFormRegistry::LoadGridTableView(QTableView *iGridTableView)
{
    QString section;
    if (!iGridTableView || !ComponentSection(iGridTableView, section))
        return;
    // Tested first because the kit's grid is a QTableView too and would otherwise get a plain
    // header state.
    if (auto *grid = qobject_cast<TGridTableView *>(iGridTableView)) {
        LoadGridTableViewLayout(grid, FileName() + u'\\' + section);
        return;
    }
    const QByteArray state = RegKey().SubKey(section).ReadBinary(HeaderValue);
    if (!state.isEmpty())
        RestoreHeader(iGridTableView, iGridTableView->horizontalHeader(), state);
}

void TFormRegistry::SaveGridTableView(QTableView *iGridTableView)
{
    QString section;
    if (!iGridTableView || !ComponentSection(iGridTableView, section))
        return;
    if (const auto *grid = qobject_cast<const TGridTableView *>(iGridTableView)) {
        SaveGridTableViewLayout(grid, FileName() + u'\\' + section);
        return;
    }
    // A view without columns, for example before its model is set, must not overwrite the layout
    // stored earlier.
    if (iGridTableView->horizontalHeader()->count() == 0)
        return;
    RegKey().SubKey(section).WriteBinary(HeaderValue,
                                         iGridTableView->horizontalHeader()->saveState());
}

// A stored index of 5 with three pages falls back to 0; if page 0 is hidden, the first visible
// page is taken. With no visible page the index stays, and an empty control ignores it.
void TFormRegistry::LoadPageControl(QTabWidget *iPageControl)
{
    QString section;
    if (!iPageControl || !ComponentSection(iPageControl, section))
        return;
    int index = ReadInteger(section, QStringLiteral("Index"), 0);
    if (index < 0 || index > iPageControl->count() - 1)
        index = 0;
    if (index < iPageControl->count() && !iPageControl->isTabVisible(index)) {
        for (int page = 0; page < iPageControl->count(); ++page) {
            if (iPageControl->isTabVisible(page)) {
                index = page;
                break;
            }
        }
    }
    iPageControl->setCurrentIndex(index);
}

void TFormRegistry::SavePageControl(QTabWidget *iPageControl)
{
    QString section;
    if (!iPageControl || !ComponentSection(iPageControl, section))
        return;
    WriteInteger(section, QStringLiteral("Index"), iPageControl->currentIndex());
}

void TFormRegistry::LoadTreeList(QTreeView *iTreeList)
{
    QString section;
    if (!iTreeList || !ComponentSection(iTreeList, section))
        return;
    const TRegKey key = RegKey().SubKey(section);
    const QByteArray state = key.ReadBinary(HeaderValue);
    if (!state.isEmpty())
        RestoreHeader(iTreeList, iTreeList->header(), state);

    QAbstractItemModel *model = iTreeList->model();
    const QByteArray expanded = key.ReadBinary(ExpandedValue);
    if (!model || expanded.isEmpty())
        return;
    QDataStream stream(expanded);
    stream.setVersion(QDataStream::Qt_6_0);
    QList<QStringList> paths;
    stream >> paths;
    if (stream.status() != QDataStream::Ok)
        return;
    // Each path is followed from the root and every node found on the way is expanded. If a node
    // no longer exists, the rest of that path is dropped but its ancestors stay expanded. Nodes
    // already open are not collapsed.
    for (const QStringList &path : paths) {
        QModelIndex index;
        for (const QString &text : path) {
            index = FindChild(model, index, text);
            if (!index.isValid())
                break;
            iTreeList->expand(index);
        }
    }
}

void TFormRegistry::SaveTreeList(QTreeView *iTreeList)
{
    QString section;
    if (!iTreeList || !ComponentSection(iTreeList, section))
        return;
    TRegKey key = RegKey().SubKey(section);
    if (iTreeList->header()->count() > 0)
        key.WriteBinary(HeaderValue, iTreeList->header()->saveState());
    if (!iTreeList->model())
        return;
    // An empty list is written too: its stream still holds a length, so a fully collapsed tree
    // replaces the nodes saved before.
    QList<QStringList> paths;
    CollectExpanded(iTreeList, QModelIndex(), paths);
    QByteArray expanded;
    QDataStream stream(&expanded, QIODevice::WriteOnly);
    // Must equal the version set in LoadTreeList, or the paths may not be read back.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << paths;
    key.WriteBinary(ExpandedValue, expanded);
}
