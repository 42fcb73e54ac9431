/*
 * Defines the add-in's shared variables and their start values. Pointers begin as null and own
 * nothing by themselves, so code that can run before they are assigned has to test them.
 */
#include "core/forms/UtilGlobals.h"

#include <QIcon>

bool DownloadToWorkingFolder = false;
double DialogDouble = 0;
TFieldItem *DialogFieldItem = nullptr;
QString DialogText;
QString DialogText2;
QStringList DialogTexts;
TWorkspaceControl *DialogControl = nullptr;
int AskDialogResult = 0;
bool DebugMode = false;
QString SkinName;
TAddinModule *AddinModule = nullptr;
IApplication *ExcelApplication = nullptr;
TTaskPaneManager *TaskPaneManager = nullptr;
ITaskPaneItem *FilterTaskPaneItem = nullptr;
ITaskPaneItem *ObjectTaskPaneItem = nullptr;
QStringList *DateDimensions = nullptr;
QStringList *TimeDimensions = nullptr;
TWorkspaceControl *NoticeReceiver = nullptr;
TExcelUpdate *ExcelUpdater = nullptr;
quint32 UserLcid = 0;
TWorkspaceControlArray NoticeReceivers;
bool DeveloperMode = false;
QString WorkingFolder;
// Only the decimal separator has a start value, the point; the four date and time patterns are
// empty until assigned.
TFormatSettings InvariantFormatSettings;
QIcon AddinIcon;
TInspectorView *InspectorRegistry = nullptr;
TConsolidateLayout *LayoutClipboard = nullptr;
int InputEditMode = 0;
QString InputEditFormula;
bool AutomaticRefresh = true;
bool SaveInputImmediately = true;
bool SaveToComment = true;
QStringList *VisualClipboard = nullptr;
TWorkspaceList *OpenWorkspaces = nullptr;
