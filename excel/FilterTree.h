#pragma once

#include "excel/UtilRebuildGuard.h"
#include "platform/grid/TreeList.h"

class TAddinTaskPane;
class TComponent;
class TFilter;

// The filter pane's tree (docked left or right): one node per filter that the pane's workbook
// names, the filter's selection below it. Every node carries its filter's workspace file name
// and filter name, which tie it to the filter.
class TFilterTree : public TTreeList
{
    Q_OBJECT

public:
    explicit TFilterTree(QWidget *iParent = nullptr);
    ~TFilterTree() override;

    // The pane whose workbook is shown; not owned.
    TAddinTaskPane *FilterTaskPane() const { return FFilterTaskPane; }
    void SetFilterTaskPane(TAddinTaskPane *iPane) { FFilterTaskPane = iPane; }

    int WorkspaceColumn() const { return FWorkspaceColumn; }
    int NameColumn() const { return FNameColumn; }
    int CaptionColumn() const { return FCaptionColumn; }

    // Rebuilds all nodes from the pane's workbook. Errors of the object model propagate; the
    // tree is then empty.
    void UpdateFilters();

    void ReceiveNoticeFilterCaption(TComponent *iSender, const QString &iNoticeInfo);
    void ReceiveNoticeFilterChange(TComponent *iSender, const QString &iNoticeInfo);
    void ReceiveNoticeFilterDelete(TComponent *iSender, const QString &iNoticeInfo);
    void ReceiveNoticeWorkspaceLoad(TComponent *iSender, const QString &iNoticeInfo);

    void AddFilterNode(TFilter *iFilter);
    void FillFilterNode(TFilter *iFilter, int iNode);
    // The top node of iFilter, searched from the first.
    bool FindFilterNode(const TFilter *iFilter, int &oNode) const;

private:
    void Rebuild();
    void ExpandWithDescendants(int iNode);
    // Opens the dialog of the node's filter, found again by the node's two names.
    void NodeDoubleClick(int iNode);

    TRebuildGuard FRebuild;
    TAddinTaskPane *FFilterTaskPane = nullptr;
    int FWorkspaceColumn = -1;
    int FNameColumn = -1;
    int FCaptionColumn = -1;
};
