#pragma once

// Test doubles for what the program that starts gives the core: the client policy and the
// message sink. Each is installed for its lifetime; the previous one is back after it.

#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilMessageSink.h"

#include <QStringList>

// Records what the logic reports instead of showing it.
class TRecordingMessageSink : public IMessageSink
{
public:
    TRecordingMessageSink()
        : FPrevious(MessageSink())
    {
        SetMessageSink(this);
    }
    ~TRecordingMessageSink() override { SetMessageSink(FPrevious); }
    TRecordingMessageSink(const TRecordingMessageSink &) = delete;
    TRecordingMessageSink &operator=(const TRecordingMessageSink &) = delete;

    void ShowMessage(const QString &iText) override { FMessages.append(iText); }
    const QStringList &Messages() const { return FMessages; }
    void Clear() { FMessages.clear(); }

private:
    IMessageSink *FPrevious;
    QStringList FMessages;
};

// Runs the core under another program's policy.
class TClientPolicyGuard
{
public:
    explicit TClientPolicyGuard(const TClientPolicy &iPolicy)
        : FPrevious(ClientPolicy())
    {
        SetClientPolicy(iPolicy);
    }
    ~TClientPolicyGuard() { SetClientPolicy(FPrevious); }
    TClientPolicyGuard(const TClientPolicyGuard &) = delete;
    TClientPolicyGuard &operator=(const TClientPolicyGuard &) = delete;

private:
    TClientPolicy FPrevious;
};
