/*
 * Routes each text to one process-wide sink pointer, read once per message so check and call use
 * the same sink.
 */
#include "core/logic/UtilMessageSink.h"

#include <QtDebug>

#include <atomic>

namespace {
std::atomic<IMessageSink *> Sink { nullptr };
} // namespace

void SetMessageSink(IMessageSink *iSink)
{
    Sink = iSink;
}

IMessageSink *MessageSink()
{
    return Sink;
}

void ReportMessage(const QString &iText)
{
    if (IMessageSink *sink = Sink)
        sink->ShowMessage(iText);
    else
        qWarning().noquote() << iText;
}
