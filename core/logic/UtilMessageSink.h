#pragma once

#include <QString>

// Where the logic's failures go to be shown: the add-in's message dialog, the console's box
// or batch log. The program that starts sets its sink once.
class IMessageSink
{
public:
    virtual ~IMessageSink() = default;
    // The text as the logic worded it; shown unchanged.
    virtual void ShowMessage(const QString &iText) = 0;
};

// Not owned; null removes the sink.
void SetMessageSink(IMessageSink *iSink);
IMessageSink *MessageSink();

// Shows the text through the sink; without one it goes to the debug log.
void ReportMessage(const QString &iText);
