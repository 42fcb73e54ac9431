/*
 * Fills a tree with the filters that the pane's workbook names and keeps it in step with them. A
 * full rebuild collects the filters and adds a top node for each one that belongs to a workspace,
 * with the texts of its selection below. Caption, change and delete notices find the top node by
 * the workspace file name and filter name kept in hidden columns and touch that node alone, while
 * a workspace load rebuilds everything. A double click goes the other way, from the stored names
 * to the open filter and its dialog. Until a pane is set, an update leaves the tree empty.
 */
#include "excel/FilterTree.h"

#include "core/forms/StyleModule.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilTranslate.h"
#include "excel/ExcelCells.h"
#include "excel/FilterEdit.h"
#include "excel/TypeTaskPane.h"
#include "excel/WinItemsFilterDay.h"
#include "platform/excel/ExcelObjects.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/UtilFilter.h"
#include "workspace/Workspace.h"

#include <QFrame>
#include <QTreeView>

namespace {

constexpr int FilterNodeImage = 185;
constexpr int MaxItemChildren = 100;

TGridColumn TextColumn(const char *iName, const char *iCaption, bool iVisible)
{
    TGridColumn column;
    column.Name = QLatin1String(iName);
    column.Caption = QLatin1String(iCaption);
    column.Width = 100;
    column.Visible = iVisible;
    column.Offered = false;
    return column;
}

// The filter's workspace when the filter is one and its owner a workspace.
TWorkspace *FilterWorkspace(const TComponent *iSender)
{
    // The class is tested first because static_cast checks nothing, and the sender of a notice can
    // be a component of another kind.
    if (!iSender || !iSender->InheritsFrom(&TFilter::staticMetaObject))
        return nullptr;
    return static_cast<const TFilter *>(iSender)->Workspace();
}

// Blanks at the ends and letter case do not count: "Sales " and "SALES" are the same name.
bool SameName(const QVariant &iValue, const QString &iName)
{
    return iValue.toString().trimmed().compare(iName.trimmed(), Qt::CaseInsensitive) == 0;
}

// Ends an update on every way out.
class TUpdateScope
{
public:
    // Scopes nest: a rebuild holds three at once, from Rebuild, AddFilterNode and FillFilterNode,
    // and each begin is paired with its own end.
    explicit TUpdateScope(TTreeList *iTree)
        : FTree(iTree)
    {
        FTree->BeginUpdate();
    }
    ~TUpdateScope() { FTree->EndUpdate(); }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    TTreeList *FTree;
};

} // namespace

TFilterTree::TFilterTree(QWidget *iParent)
    : TTreeList(iParent)
{
    setObjectName(QStringLiteral("FilterTree"));
    // The two hidden columns are the key of a node. FindFilterNode and NodeDoubleClick depend on
    // them, so whoever adds a node has to fill both.
    FWorkspaceColumn = AddColumn(TextColumn("FilterTreeWorkspace", "Workspace", false));
    FNameColumn = AddColumn(TextColumn("FilterTreeName", "Name", false));
    FCaptionColumn = AddColumn(TextColumn("FilterTreeCaption", "Caption", true));
    // The form translation does not reach the kit's headers.
    SetColumnCaption(FWorkspaceColumn, TranslateText(QStringLiteral("Workspace")));
    SetColumnCaption(FNameColumn, TranslateText(QStringLiteral("Name")));
    SetColumnCaption(FCaptionColumn, TranslateText(QStringLiteral("Caption")));
    SetEditable(false);
    SetColumnAutoWidth(true);
    SetHeadersVisible(false);
    SetSmallImages(this);
    View()->setFrameShape(QFrame::NoFrame);
    // Qt folds or unfolds a node on a double click by default; here that gesture opens the
    // filter's dialog.
    View()->setExpandsOnDoubleClick(false);
    connect(this, &TTreeList::NodeDblClick, this, [this](int iNode, int) { NodeDoubleClick(iNode); });
}

TFilterTree::~TFilterTree() = default;

void TFilterTree::UpdateFilters()
{
    // Rebuild has no other caller, so each full refresh passes through the guard.
    FRebuild.Run([this] { Rebuild(); });
}

void TFilterTree::Rebuild()
{
    // Clearing comes before the workbook is asked for, so a pane without one shows no nodes of an
    // earlier workbook.
    Clear();
    const TComPtr<IWorkbook> workbook
        = FFilterTaskPane ? FFilterTaskPane->Workbook() : TComPtr<IWorkbook>();
    if (!workbook)
        return;
    // Opened outside the try block, so the Clear in the handler still runs before EndUpdate.
    TUpdateScope update(this);
    try {
        QList<TFilter *> filters;
        CollectWorkbookFilters(workbook.Get(), filters);
        for (TFilter *filter : filters)
            AddFilterNode(filter);
    } catch (...) {
        // Empty, never half built.
        Clear();
        throw;
    }
}

// A filter without a workspace gets no node, as half of its key would be missing. Nothing checks
// for an existing node: a second call for the same filter adds a second one, and later notices
// reach just the first.
void TFilterTree::AddFilterNode(TFilter *iFilter)
{
    TWorkspace *workspace = FilterWorkspace(iFilter);
    if (!workspace)
        return;
    TUpdateScope update(this);
    const int node = AddNode();
    SetValue(node, FWorkspaceColumn, workspace->FileName());
    SetValue(node, FNameColumn, iFilter->Name());
    SetValue(node, FCaptionColumn, iFilter->Caption());
    SetImageIndex(node, FilterNodeImage);
    FillFilterNode(iFilter, node);
}

void TFilterTree::FillFilterNode(TFilter *iFilter, int iNode)
{
    if (!iFilter || !IsNode(iNode))
        return;
    {
        TUpdateScope update(this);
        // The old children go first, so a change notice replaces the selection instead of
        // appending to it.
        DeleteChildren(iNode);
        const QVariant workspace = Value(iNode, FWorkspaceColumn);
        const QVariant name = Value(iNode, FNameColumn);
        // Children repeat the key of their parent, so a double click on an item opens the same
        // dialog as one on the filter itself.
        auto addChild = [&](const QString &iCaption, int iImage) {
            const int child = AddNode(iNode);
            SetValue(child, FWorkspaceColumn, workspace);
            SetValue(child, FNameColumn, name);
            SetValue(child, FCaptionColumn, iCaption);
            SetImageIndex(child, iImage);
        };
        if (const auto *items = dynamic_cast<const TItemsFilter *>(iFilter)) {
            QString range;
            // A day filter whose items can be written as a range gets a single child: for 31 days,
            // the range text followed by " (31)". If DayRangeText refuses, the items are listed
            // one by one like those of other item filters.
            if (items->Day() && DayRangeText(items->Items(), items->Format(), range)) {
                addChild(range + QStringLiteral(" (%1)").arg(items->Items().size()),
                         FilterImageItem);
            } else {
                TFilterItemArray records;
                items->LoadItems(records);
                for (int i = 0; i < records.size(); ++i) {
                    // Tested before adding: 100 records give 100 children, 250 give the first 100
                    // and a closing "...".
                    if (i == MaxItemChildren) {
                        addChild(QStringLiteral("..."), FilterImageItem);
                        break;
                    }
                    addChild(records.at(i).Text, FilterImageItem);
                }
            }
        } else if (const auto *tree = dynamic_cast<const TTreeFilter *>(iFilter)) {
            // A tree filter has no such limit; each record becomes a direct child, and its kind
            // picks the image.
            TFilterItemArray records;
            tree->LoadItems(records);
            for (const TFilterItemRecord &record : records)
                addChild(record.Text, FilterItemKindToImageIndex(record.Kind));
        }
    }
    // The inner block has ended this method's own update by now; during a rebuild the outer ones
    // are still open.
    ExpandWithDescendants(iNode);
}

void TFilterTree::ExpandWithDescendants(int iNode)
{
    // A stack of open nodes takes the place of recursion. A filter node is filled one level deep,
    // so the loop expands it, then finds its children without any of their own and stops.
    QList<int> pending { iNode };
    while (!pending.isEmpty()) {
        const int node = pending.takeLast();
        const QList<int> children = NodeChildren(node);
        if (children.isEmpty())
            continue;
        SetExpanded(node, true);
        pending.append(children);
    }
}

bool TFilterTree::FindFilterNode(const TFilter *iFilter, int &oNode) const
{
    oNode = -1;
    const TWorkspace *workspace = FilterWorkspace(iFilter);
    if (!workspace)
        return false;
    // Only top nodes are compared, since children carry the same two names. The filter's present
    // name is used, so one renamed after its node was made is not found.
    for (int node : NodeChildren(-1)) {
        if (SameName(Value(node, FWorkspaceColumn), workspace->FileName())
            && SameName(Value(node, FNameColumn), iFilter->Name())) {
            oNode = node;
            return true;
        }
    }
    return false;
}

namespace {

// The sender as a filter of a workspace; null for anything else.
TFilter *SenderFilter(TComponent *iSender)
{
    return FilterWorkspace(iSender) ? static_cast<TFilter *>(iSender) : nullptr;
}

} // namespace

void TFilterTree::ReceiveNoticeFilterCaption(TComponent *iSender, const QString &)
{
    // Needs no start value: FindFilterNode sets it before anything reads it.
    int node;
    if (TFilter *filter = SenderFilter(iSender); filter && FindFilterNode(filter, node))
        SetValue(node, FCaptionColumn, filter->Caption());
}

void TFilterTree::ReceiveNoticeFilterChange(TComponent *iSender, const QString &)
{
    int node;
    if (TFilter *filter = SenderFilter(iSender); filter && FindFilterNode(filter, node))
        FillFilterNode(filter, node);
}

void TFilterTree::ReceiveNoticeFilterDelete(TComponent *iSender, const QString &)
{
    int node;
    // The search reads the filter's name and workspace, so the notice has to come while the filter
    // still has both; otherwise the node stays until the next rebuild.
    if (TFilter *filter = SenderFilter(iSender); filter && FindFilterNode(filter, node))
        DeleteNode(node);
}

void TFilterTree::ReceiveNoticeWorkspaceLoad(TComponent *, const QString &)
{
    // The sender is ignored: a load can concern several filters at once, so single nodes are not
    // patched.
    UpdateFilters();
}

void TFilterTree::NodeDoubleClick(int iNode)
{
    if (!IsNode(iNode))
        return;
    // The names are copied: the dialog's notices may rebuild the tree.
    const QString workspace = Value(iNode, FWorkspaceColumn).toString();
    const QString name = Value(iNode, FNameColumn).toString();
    QString message;
    QVariantList arguments;
    // Nodes keep names and no filter pointer, so a filter closed since the last rebuild leads to a
    // message, not to a dangling pointer.
    if (TFilter *filter = FindOpenFilter(workspace, name, message, arguments))
        ShowFilterDialog(filter);
    else
        AskFormatted(message, arguments);
}
