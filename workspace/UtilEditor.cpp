/*
 * Reads and writes properties of a workspace control whose class is known only at run time. Each
 * routine tries the classes that carry the property with dynamic_cast, and the first cast that
 * succeeds decides which object is used. A null control fails every cast and so counts as a class
 * without the property. Nothing is remembered between calls, and only GetControlTable works
 * through another routine, GetControlTableSubtable.
 */
#include "workspace/UtilEditor.h"

#include "workspace/Consolidate.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"

// An empty result has two meanings: the object's dimension is empty, or the object is of a class
// that has no branch here.
QString GetControlDimension(const TWorkspaceControl *iControl)
{
    if (auto *items = dynamic_cast<const TItems *>(iControl))
        return items->Dimension();
    if (auto *filter = dynamic_cast<const TItemsFilter *>(iControl))
        return filter->Dimension();
    return QString();
}

// The text is handed over as it stands, without trimming and without a check that the dimension
// exists.
void SetControlDimension(TWorkspaceControl *iControl, const QString &iDimension)
{
    if (auto *items = dynamic_cast<TItems *>(iControl))
        items->SetDimension(iDimension);
    else if (auto *filter = dynamic_cast<TItemsFilter *>(iControl))
        filter->SetDimension(iDimension);
}

void GetControlDimensionFormula(const TWorkspaceControl *iControl,
                                QString &oDimension,
                                QString &oFormula)
{
    // Emptied before the cast, so a caller that reuses its variables for the next control does not
    // keep the previous control's texts.
    oDimension.clear();
    oFormula.clear();
    if (auto *consolidate = dynamic_cast<const TConsolidateFormula *>(iControl)) {
        oDimension = consolidate->Dimension();
        oFormula = consolidate->Formula();
    }
}

void SetControlDimensionFormula(TWorkspaceControl *iControl,
                                const QString &iDimension,
                                const QString &iFormula)
{
    if (auto *consolidate = dynamic_cast<TConsolidateFormula *>(iControl)) {
        // Two separate calls: whatever SetDimension sets off runs before the new formula is handed
        // over.
        consolidate->SetDimension(iDimension);
        consolidate->SetFormula(iFormula);
    }
}

void GetControlDimensionTree(const TWorkspaceControl *iControl, QString &oDimension, QString &oTree)
{
    oDimension.clear();
    oTree.clear();
    // At most one branch runs, so dimension and tree come from the same object and belong
    // together.
    if (auto *consolidate = dynamic_cast<const TConsolidateTree *>(iControl)) {
        oDimension = consolidate->Dimension();
        oTree = consolidate->Tree();
    } else if (auto *filter = dynamic_cast<const TTreeFilter *>(iControl)) {
        oDimension = filter->Dimension();
        oTree = filter->Tree();
    } else if (auto *items = dynamic_cast<const TTreeItems *>(iControl)) {
        oDimension = items->Dimension();
        oTree = items->Tree();
    }
}

void SetControlDimensionTree(TWorkspaceControl *iControl,
                             const QString &iDimension,
                             const QString &iTree)
{
    // Both setters are called even when a text equals the present one; any comparison is left to
    // them.
    if (auto *consolidate = dynamic_cast<TConsolidateTree *>(iControl)) {
        consolidate->SetDimension(iDimension);
        consolidate->SetTree(iTree);
    } else if (auto *filter = dynamic_cast<TTreeFilter *>(iControl)) {
        filter->SetDimension(iDimension);
        filter->SetTree(iTree);
    } else if (auto *items = dynamic_cast<TTreeItems *>(iControl)) {
        items->SetDimension(iDimension);
        items->SetTree(iTree);
    }
}

// TTreeFilter has no branch here, although GetControlDimensionTree has one: for a tree filter all
// three texts come back empty, dimension and tree included.
void GetControlDimensionTreeSubtree(const TWorkspaceControl *iControl,
                                    QString &oDimension,
                                    QString &oTree,
                                    QString &oSubtree)
{
    oDimension.clear();
    oTree.clear();
    oSubtree.clear();
    if (auto *consolidate = dynamic_cast<const TConsolidateTree *>(iControl)) {
        oDimension = consolidate->Dimension();
        oTree = consolidate->Tree();
        oSubtree = consolidate->Subtree();
    } else if (auto *items = dynamic_cast<const TTreeItems *>(iControl)) {
        oDimension = items->Dimension();
        oTree = items->Tree();
        oSubtree = items->Subtree();
    }
}

// No setter takes all three texts: an editor that changes dimension, tree and subtree calls
// SetControlDimensionTree as well as this one.
void SetControlSubtree(TWorkspaceControl *iControl, const QString &iSubtree)
{
    if (auto *consolidate = dynamic_cast<TConsolidateTree *>(iControl))
        consolidate->SetSubtree(iSubtree);
    else if (auto *items = dynamic_cast<TTreeItems *>(iControl))
        items->SetSubtree(iSubtree);
}

QString GetControlTable(const TWorkspaceControl *iControl)
{
    QString table;
    QString subtable;
    // The subtable is read and dropped. Going through the shared getter keeps the class tests in
    // one place, so both getters agree on which objects have a table.
    GetControlTableSubtable(iControl, table, subtable);
    return table;
}

// Only the table is handed over; a new subtable takes its own call of SetControlSubtable.
void SetControlTable(TWorkspaceControl *iControl, const QString &iTable)
{
    if (auto *consolidate = dynamic_cast<TConsolidate *>(iControl))
        consolidate->SetTable(iTable);
    else if (auto *filter = dynamic_cast<TTableFilter *>(iControl))
        filter->SetTable(iTable);
}

void GetControlTableSubtable(const TWorkspaceControl *iControl, QString &oTable, QString &oSubtable)
{
    oTable.clear();
    oSubtable.clear();
    // The cast goes to the common base TConsolidate, so one branch covers the formula and tree
    // kinds too.
    if (auto *consolidate = dynamic_cast<const TConsolidate *>(iControl)) {
        oTable = consolidate->Table();
        oSubtable = consolidate->Subtable();
    } else if (auto *filter = dynamic_cast<const TTableFilter *>(iControl)) {
        oTable = filter->Table();
        oSubtable = filter->Subtable();
    }
}

void SetControlSubtable(TWorkspaceControl *iControl, const QString &iSubtable)
{
    if (auto *consolidate = dynamic_cast<TConsolidate *>(iControl))
        consolidate->SetSubtable(iSubtable);
    else if (auto *filter = dynamic_cast<TTableFilter *>(iControl))
        filter->SetSubtable(iSubtable);
}

// Unlike table and subtable, this property has no branch for TTableFilter, so a table filter gives
// an empty text.
QString GetControlTablecalculation(const TWorkspaceControl *iControl)
{
    if (auto *consolidate = dynamic_cast<const TConsolidate *>(iControl))
        return consolidate->Tablecalculation();
    return QString();
}

void SetControlTablecalculation(TWorkspaceControl *iControl, const QString &iValue)
{
    if (auto *consolidate = dynamic_cast<TConsolidate *>(iControl))
        consolidate->SetTablecalculation(iValue);
}

void ClearControlFilters(TWorkspaceControl *iControl)
{
    if (auto *consolidate = dynamic_cast<TConsolidate *>(iControl))
        consolidate->ClearFilter();
}

bool FindControlFilter(const TWorkspaceControl *iControl, const QString &iFilter)
{
    auto *consolidate = dynamic_cast<const TConsolidate *>(iControl);
    // The cast result is tested first because FindFilter must not be called through a null
    // pointer. The caller learns only whether the filter is referenced.
    return consolidate && consolidate->FindFilter(iFilter);
}

TFilterItem *AddControlFilter(TWorkspaceControl *iControl, const QString &iFilter)
{
    if (auto *consolidate = dynamic_cast<TConsolidate *>(iControl))
        return consolidate->AddFilter(iFilter);
    // Null means that nothing was added, so callers test the result before using it.
    return nullptr;
}
