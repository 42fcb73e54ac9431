#pragma once

#include <QString>

class TFilterItem;
class TWorkspaceControl;

// Property access for the inspector's editors that serve several classes of workspace object.
// Each routine tests the object's class (descendants included) and reads or writes the
// matching property. Getters give empty texts for any other class (out parameters are emptied
// first); setters and the other routines do nothing for it. "Any consolidation" is a
// TConsolidate of any kind.
//
// Item lists and consolidations are written through their own setters (outside loading a
// changed value disconnects them); filters and table filters store the value directly and
// send nothing.

// TItems, TItemsFilter: Dimension.
QString GetControlDimension(const TWorkspaceControl *iControl);
void SetControlDimension(TWorkspaceControl *iControl, const QString &iDimension);

// TConsolidateFormula: Dimension and Formula.
void GetControlDimensionFormula(const TWorkspaceControl *iControl,
                                QString &oDimension,
                                QString &oFormula);
void SetControlDimensionFormula(TWorkspaceControl *iControl,
                                const QString &iDimension,
                                const QString &iFormula);

// TConsolidateTree, TTreeFilter, TTreeItems: Dimension and Tree (Dimension written first).
void GetControlDimensionTree(const TWorkspaceControl *iControl,
                             QString &oDimension,
                             QString &oTree);
void SetControlDimensionTree(TWorkspaceControl *iControl,
                             const QString &iDimension,
                             const QString &iTree);

// TConsolidateTree, TTreeItems: Dimension, Tree and Subtree.
void GetControlDimensionTreeSubtree(const TWorkspaceControl *iControl,
                                    QString &oDimension,
                                    QString &oTree,
                                    QString &oSubtree);
void SetControlSubtree(TWorkspaceControl *iControl, const QString &iSubtree);

// Any consolidation, TTableFilter: Table and Subtable.
QString GetControlTable(const TWorkspaceControl *iControl);
void SetControlTable(TWorkspaceControl *iControl, const QString &iTable);
void GetControlTableSubtable(const TWorkspaceControl *iControl,
                             QString &oTable,
                             QString &oSubtable);
void SetControlSubtable(TWorkspaceControl *iControl, const QString &iSubtable);

// Any consolidation: Tablecalculation.
QString GetControlTablecalculation(const TWorkspaceControl *iControl);
void SetControlTablecalculation(TWorkspaceControl *iControl, const QString &iValue);

// Any consolidation: its filter references. ClearControlFilters empties them and disconnects;
// FindControlFilter is false for any other class; AddControlFilter gives the new or the
// existing reference, null for any other class.
void ClearControlFilters(TWorkspaceControl *iControl);
bool FindControlFilter(const TWorkspaceControl *iControl, const QString &iFilter);
TFilterItem *AddControlFilter(TWorkspaceControl *iControl, const QString &iFilter);
