#pragma once

#include "core/logic/UtilMessageSink.h"

#include <QString>

// Message boxes of the console; texts are shown unchanged.
void ShowErrorDialog(const QString &iText);
void ShowInformationDialog(const QString &iText);
// In batch mode the text goes to the log under "[Output]"; otherwise an error box.
void ShowOutput(const QString &iText);

// The console's message sink (ShowOutput): the connection and commands report through it.
class TConsoleMessageSink : public IMessageSink
{
public:
    void ShowMessage(const QString &iText) override;
};
