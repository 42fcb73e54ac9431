#pragma once

#include <QLocale>
#include <QString>

// The start and end of the add-in's globals (core/forms/UtilGlobals.h): InitializeGlobals
// creates the connection, the workspace list, the notice receivers and the other long-lived
// objects, reads the settings flags and makes the working folder; FinalizeGlobals writes the
// flags, ends the session, deletes the working folder and frees every object, setting each
// global to null. They live here, not in the core, because they create workspace objects.
//
// InitializeGlobals runs after the style module exists (its first form icon becomes the add-in's
// window icon); FinalizeGlobals before the style module goes.
void InitializeGlobals();
void FinalizeGlobals();

class TWorkspaceControl;
// Makes the notice receiver at the start: the spreadsheet host registers its own when its
// library loads. Without one (this folder's tests) the start makes a stand-in that records
// every notice.
using TNoticeReceiverFactory = TWorkspaceControl *(*)();
void SetNoticeReceiverFactory(TNoticeReceiverFactory iFactory);

// The working folder "MorvexAddin": under $XDG_RUNTIME_DIR when that is set, else in the
// temporary folder with the user id in its name ("MorvexAddin-<uid>"). The temporary folder
// is shared between users here, so the folder is created 0700 without following a link, and
// used only when it is a real folder (no link) of this user with exactly that mode; otherwise
// the result is empty.
QString WorkingFolderPath();
QString CreateWorkingFolder();
// Whether iPath is a folder, not a link, owned by this user with mode 0700.
bool IsPrivateFolder(const QString &iPath);

// The Windows locale identifier of the system locale: German 1031 (Austria 3079, Switzerland
// 2055), English 1033 (United Kingdom 2057), and a few others; 1033 for any language not
// listed.
quint32 LocaleToLcid(const QLocale &iLocale);
