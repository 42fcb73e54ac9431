#pragma once

#include "core/logic/TypeDeclarations.h"
#include "workspace/TypeSpreadSheet.h"

#include <QString>
#include <QVariant>

// The back ends of the workspace worksheet functions. Each finds or loads the named workspace,
// finds the named object in it, lets the object query the server when it has no result yet and
// computes the cell's value from the object's result. A failure becomes "#" followed by the
// failing step's message exactly as produced (not trimmed, line breaks kept).
//
// The twenty dimension/item pairs of the value functions come as one TSpreadSheetPairs, in
// argument order (Dimension1, Item1 ... Dimension20, Item20); the caller leaves unused pairs
// empty. Only the main thread calls these, during recalculation.

// The consolidation kinds the value functions accept, in the order they are tested:
// TConsolidateFormula, TConsolidateRecords, TConsolidateRecordsWithTotals, TConsolidateTree.
const TClassArray &SpreadSheetConsolidateClasses();

// A Double for a number field (0 when no record counts), a string for a text field, or the
// error text.
QVariant WsGetConsValue(const QString &iWorkspace,
                        const QString &iConsolidate,
                        const TClassArray &iClasses,
                        const QString &iField,
                        const QString &iAggregation,
                        const TSpreadSheetPairs &iPairs);
// Writes iValue back through the consolidation. Failures before the write are shown in the
// message dialog; the input kind "NONE" ends silently; the write shows its own messages and,
// on success, disconnects the consolidation so that the next read queries it again.
void WsSetConsValue(const QString &iWorkspace,
                    const QString &iConsolidate,
                    const TClassArray &iClasses,
                    const QString &iField,
                    const QString &iInput,
                    const QString &iValue,
                    const TSpreadSheetPairs &iPairs);
// The text of the filter's current selection (a string), or the error text.
QVariant WsFilterText(const QString &iWorkspace, const QString &iFilter);
// The item of that name (exact, as passed) in its display format, or the error text.
QString WsItemByName(const QString &iWorkspace,
                     const QString &iItems,
                     const QString &iName,
                     const QString &iFormat);
// The item at the 1-based iNumber, or "#Invalid Number." outside 1..Count.
QString WsItemByNumber(const QString &iWorkspace,
                       const QString &iItems,
                       int iNumber,
                       const QString &iFormat);
// The number of loaded items (an int), or the error text.
QVariant WsItemsCount(const QString &iWorkspace, const QString &iItems);
QString WsTreeItemByName(const QString &iWorkspace,
                         const QString &iTreeItems,
                         const QString &iName,
                         const QString &iFormat);
// With iIndent a tree item of level n > 1 is preceded by n - 1 pairs of blanks.
QString WsTreeItemByNumber(const QString &iWorkspace,
                           const QString &iTreeItems,
                           int iNumber,
                           const QString &iFormat,
                           bool iIndent);
QVariant WsTreeItemsCount(const QString &iWorkspace, const QString &iTreeItems);

// "Avg", "Count", "Max", "Min", "Record", "Sum" (trimmed, letter case ignored); any other
// text, "Average" among them, gives saSum.
TSpreadSheetAggregation TextToSpreadSheetAggregation(const QString &iText);

// "#" and the trimmed message on one line: CR LF, then CR, then LF become " # ".
QString ErrorCellText(const QString &iMessage);
