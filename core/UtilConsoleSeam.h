#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the server-access units need of the console program. The console installs its own
// handlers when its main window exists; until then the calls are recorded, so that the
// units work (and can be tested) without the console's windows.

using TShowConsoleMessageHandler = std::function<void(const QString &iText)>;
using TUpdateConnectionHandler = std::function<void()>;

// In batch mode a log entry tagged "[Output]", otherwise the console's error message box.
void ShowConsoleMessage(const QString &iText);

// TWinStartForm.UpdateConnection: the main window follows the connection's session state.
void UpdateConsoleConnection();

// An empty handler returns to recording.
void SetShowConsoleMessageHandler(TShowConsoleMessageHandler iHandler);
void SetUpdateConnectionHandler(TUpdateConnectionHandler iHandler);

// What was recorded while no handler was installed.
QStringList RecordedConsoleMessages();
int RecordedConnectionUpdates();
void ClearConsoleRecords();
