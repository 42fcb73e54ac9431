#pragma once

// The stand-in server, the program's connection (the add-in's, or the one the console's policy
// points at) and a registry sandbox, shared by the core's logon and catalogue tests and the
// workspace tests. Requests go through the real client code; Bodies() reads back what was sent.

#include "core/forms/UtilModal.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilReplyWriter.h"
#include "tests/support/SuiteServer.h"
#include "tests/support/TestSandbox.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TLogonServerTest : public TSuiteServerTest<>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResetServer());
        ASSERT_TRUE(FSandbox.IsValid());
        SetConnection(new TConnection);
        LogonConnection()->SetHost(FServer->Host());
        LogonConnection()->SetPort(FServer->Port());
    }

    void TearDown() override
    {
        LogonHooks() = TLogonHooks();
        delete LogonConnection();
        SetConnection(nullptr);
    }

    // Logs the connection on as the demo's default user and clears the request log; a refusal
    // (shown through the modal seam) fails the test.
    static void Logon()
    {
        TModalResponderGuard guard(ModalDone(0));
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(guard.Shown().isEmpty());
        ASSERT_TRUE(FServer->ClearLog());
    }

    static void SetConnection(TConnection *iConnection)
    {
        if (TConnection **connection = ClientPolicy().Connection)
            *connection = iConnection;
        else
            AddinConnection = iConnection;
    }

    // The request bodies since the log was last cleared, oldest first.
    static QList<QByteArray> Bodies()
    {
        QList<QByteArray> bodies;
        const QJsonArray log = FServer->RequestLog();
        for (const QJsonValue &entry : log)
            bodies.append(
                QByteArray::fromBase64(entry.toObject().value("Body").toString().toLatin1()));
        return bodies;
    }

    // The requests since the log was last cleared, as lines without the session line.
    static QList<QStringList> Requests()
    {
        QList<QStringList> requests;
        for (const QByteArray &body : Bodies()) {
            QStringList lines = QString::fromUtf8(body).split(QStringLiteral("\r\n"));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            lines.removeIf([](const QString &iLine) { return iLine.startsWith("Uid="); });
            requests.append(lines);
        }
        return requests;
    }

    // The script as the connection sends it, with the session line when a session is open.
    static QByteArray Request(QStringList iLines)
    {
        if (LogonConnection()->Active())
            iLines.append(QStringLiteral("Uid=") + LogonConnection()->Uid());
        return TServerFixture::Script(iLines);
    }

    // The strict reasons of the logged requests; empty when the server accepted every one.
    static QStringList StrictReasons()
    {
        QStringList reasons;
        for (const QJsonValue &entry : FServer->RequestLog()) {
            const QString reason = entry.toObject().value("Strict").toString();
            if (!reason.isEmpty())
                reasons.append(reason);
        }
        return reasons;
    }

    // The texts of the message dialogs shown while iCall ran (each closed at once, accepted).
    static QStringList ShownMessages(const std::function<void()> &iCall)
    {
        TModalResponderGuard guard(ModalDone(1));
        iCall();
        QStringList texts;
        for (const TModalRecord &record : guard.Shown())
            texts.append(record.Text);
        return texts;
    }

    // The next iCount replies to iCommand are iReply.
    static void ReplyWith(const QString &iCommand, const QByteArray &iReply, int iCount = 1)
    {
        ASSERT_TRUE(FServer->AddRule({ { "Command", iCommand },
                                       { "RawBase64", QString::fromLatin1(iReply.toBase64()) },
                                       { "Count", iCount } }));
    }

    static QByteArray Reply(const QList<TReplyWriter::TField> &iFields,
                            const QList<QVariantList> &iRecords)
    {
        TReplyWriter writer;
        writer.WriteReply({ QStringLiteral("OK") },
                          { QStringLiteral("Server Milliseconds=0") },
                          iFields,
                          iRecords);
        return writer.Take();
    }

    TTestSandbox FSandbox;
};
