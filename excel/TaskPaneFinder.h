#pragma once

// Finding a workbook's filter or object pane among the instances of the module's task-pane
// items, and the walks that bring every open workbook's panes up to date.

#include <QString>

class IWorkbook;
class TAddinTaskPane;
class TadxExcelTaskPane2;

// The first instance of the filter pane's item whose workbook is iWorkbook (by interface
// identity); oPane is set only when the result is true.
bool FindFilterTaskPane(IWorkbook *iWorkbook, TAddinTaskPane *&oPane);
// FindFilterTaskPane for the host's active workbook.
bool FindActiveFilterTaskPane(TAddinTaskPane *&oPane);
// The same search over the object pane's item.
bool FindObjectTaskPane(IWorkbook *iWorkbook, TadxExcelTaskPane2 *&oPane);
// Asks the object pane's item to show the active window's pane.
void ShowObjectTaskPane();

// For every open workbook (1 to Count): its filter pane (the UpdateFilters hook), then its
// object pane (UpdateAll). iInfo only names the caller.
void UpdateAllTaskPanes(const QString &iInfo);
// The same walk, filter panes only.
void UpdateAllFilterTaskPanes();
// The same walk, object panes only.
void UpdateAllObjectTaskPanes();
