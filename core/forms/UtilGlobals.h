#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The add-in's globals, in one module. Objects of classes that the workspace model and later
// parts define are held through forward declarations; the add-in's start creates them and its
// end frees them. Dialog results are read only after the dialog closed with OK.

class IApplication;
class ITaskPaneItem;
class QIcon;
class TAddinModule;
class TConsolidateLayout;
class TExcelUpdate;
class TFieldItem;
class TInspectorView;
class TTaskPaneManager;
class TWorkspaceControl;
class TWorkspaceList;

using TWorkspaceControlArray = QList<TWorkspaceControl *>; // Not owned.

// Number and date formats that the add-in writes and reads as text, whatever the locale.
struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
};

// The download dialog's choice to store a file in the working folder.
extern bool DownloadToWorkingFolder;
// The number editor's result.
extern double DialogDouble;
// The field item chosen in the field-series editor. Not owned.
extern TFieldItem *DialogFieldItem;
// Text result of the last file dialog or editor: a file name, a category, a field.
extern QString DialogText;
// Second text result of an editor.
extern QString DialogText2;
// File names chosen in the open-workspace dialog.
extern QStringList DialogTexts;
// The object that the last New wizard created. Not owned.
extern TWorkspaceControl *DialogControl;
// Answer of the last question dialog: 0 Yes, 1 No, 2 Cancel.
extern int AskDialogResult;
// Set at every successful logon (LogonHooks().SetDebugMode): the debug word was typed.
extern bool DebugMode;
// The skin word applied last (empty: the platform's own style).
extern QString SkinName;
// The add-in module, the host's application, the module's task-pane manager and its items
// (0 the filter pane, 1 the object pane). Set by the module's start, null outside its start
// and end; not owned.
extern TAddinModule *AddinModule;
extern IApplication *ExcelApplication;
extern TTaskPaneManager *TaskPaneManager;
extern ITaskPaneItem *FilterTaskPaneItem;
extern ITaskPaneItem *ObjectTaskPaneItem;
// Names of the server's date and time dimensions, filled at logon; sorted. Owned by the
// globals.
extern QStringList *DateDimensions;
extern QStringList *TimeDimensions;
// The notice receiver (the spreadsheet host's TExcelNotice) and the nestable update guard of
// the spreadsheet host. Owned by the globals.
extern TWorkspaceControl *NoticeReceiver;
extern TExcelUpdate *ExcelUpdater;
// The user's default locale identifier, for host calls that take one.
extern quint32 UserLcid;
// Every notice of every workspace goes to each of these after the workspace's own objects.
// The list does not own its receivers.
extern TWorkspaceControlArray NoticeReceivers;
// Shows developer-only menu items.
extern bool DeveloperMode;
// The add-in's folder under the user's temporary folder.
extern QString WorkingFolder;
extern TFormatSettings InvariantFormatSettings;
// The icon of the add-in's own windows (the style module's first form icon). The application's
// icon stays the host's.
extern QIcon AddinIcon;
// The inspector's table of rows. Owned by the globals.
extern TInspectorView *InspectorRegistry;
// The layout copied by the designer's Layout Copy. Owned by the globals.
extern TConsolidateLayout *LayoutClipboard;
// Pending input edit: 0 none, 1 an input cell, 2 a set-value formula cell was edited, 3 a
// typed value waits for the set-value worksheet function.
extern int InputEditMode;
// The value typed into a set-value formula cell (with InputEditMode 3).
extern QString InputEditFormula;
// The three settings flags of the section "Settings".
extern bool AutomaticRefresh;
extern bool SaveInputImmediately;
extern bool SaveToComment;
// Visual-script items cut or copied in a visual-script editor. Owned by the globals.
extern QStringList *VisualClipboard;
// The open workspaces. Owned by the globals.
extern TWorkspaceList *OpenWorkspaces;
