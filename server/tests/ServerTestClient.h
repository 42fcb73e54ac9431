#pragma once

// A small client for the server tests: posts request scripts to a running morvex-server with
// the add-in's headers and reads the replies with the core reply reader.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "tests/support/ServerFixture.h"

#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

struct TTestReply
{
    bool Read = false; // the reader took the reply
    QString ReadError;
    QStringList Output;
    QStringList Statistic;
    TCommandTable Table;

    bool Accepted() const { return Read && Output.value(0) == QLatin1String("OK"); }
    QString Error() const { return Output.join(QLatin1Char('\n')); }

    QStringList FieldNames() const
    {
        QStringList names;
        for (const TField &field : Table.Fields())
            names.append(field.Name);
        return names;
    }
    // The type names of the fields, as the reply wrote them.
    QStringList FieldTypes() const
    {
        static const char *const names[]
            = { "None", "Boolean", "Double", "Int64", "Integer", "String" };
        QStringList types;
        for (const TField &field : Table.Fields())
            types.append(QLatin1String(names[field.FieldType]));
        return types;
    }
    QVariant Value(qint32 iRecord, const QString &iField) const
    {
        return Table.GetValue(iRecord, Table.FindFieldIndex(iField));
    }
    // One column's values, as text.
    QStringList Column(const QString &iField) const
    {
        QStringList values;
        for (qint32 r = 0; r < Table.RecordCount(); ++r)
            values.append(Value(r, iField).toString());
        return values;
    }
    QString StatisticValue(const QString &iName) const
    {
        for (const QString &line : Statistic) {
            if (line.section(QLatin1Char('='), 0, 0) == iName)
                return line.section(QLatin1Char('='), 1);
        }
        return QString();
    }
};

inline bool ReadReply(const QByteArray &iBody, TTestReply &oReply)
{
    TConnectionStream stream;
    stream.Write(iBody);
    oReply.Read = stream.Load(oReply.Output, oReply.Statistic, oReply.Table, oReply.ReadError);
    return oReply.Read;
}

class TTestClient
{
public:
    explicit TTestClient(TServerFixture &iServer)
        : FServer(iServer)
    {
    }

    // Sends the lines, with the session line last unless iSession is false.
    bool Run(QStringList iLines, TTestReply &oReply, bool iSession = true)
    {
        if (iSession)
            iLines.append(QStringLiteral("Uid=") + FUid);
        return RunBody(TServerFixture::Script(iLines), oReply);
    }
    bool RunBody(const QByteArray &iBody,
                 TTestReply &oReply,
                 const TServerFixture::THeaders &iHeaders = TServerFixture::ClientHeaders())
    {
        QByteArray body;
        QString error;
        if (!FServer.PostWith(iHeaders, iBody, body, error)) {
            oReply.ReadError = error;
            return false;
        }
        return ReadReply(body, oReply);
    }
    bool Logon(const QString &iUser = QStringLiteral("Sys"), const QString &iPassword = QString())
    {
        TTestReply reply;
        if (!Run({ QStringLiteral("CONNECT"),
                   QStringLiteral("USER=") + iUser,
                   QStringLiteral("PASSWORD=") + iPassword,
                   QStringLiteral("DATABASE=Demo") },
                 reply,
                 false)
            || !reply.Accepted())
            return false;
        FUid = reply.Table.FieldValue(QStringLiteral("Uid")).toString();
        return !FUid.isEmpty();
    }
    const QString &Uid() const { return FUid; }
    void SetUid(const QString &iUid) { FUid = iUid; }

private:
    TServerFixture &FServer;
    QString FUid;
};

// Starts the server for one test and logs on as "Sys".
class TServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(FServer.Start(error)) << error.toStdString();
        ASSERT_TRUE(FClient.Logon()) << FServer.ServerErrors().toStdString();
    }

    // Runs a command and expects it accepted.
    TTestReply Accepted(const QStringList &iLines)
    {
        TTestReply reply;
        EXPECT_TRUE(FClient.Run(iLines, reply)) << reply.ReadError.toStdString();
        EXPECT_TRUE(reply.Accepted())
            << iLines.join(QLatin1Char('|')).toStdString() << " -> " << reply.Error().toStdString();
        return reply;
    }
    // Runs a command and gives its refusal text (the output lines joined by "\n").
    QString Refused(const QStringList &iLines)
    {
        TTestReply reply;
        EXPECT_TRUE(FClient.Run(iLines, reply)) << reply.ReadError.toStdString();
        EXPECT_FALSE(reply.Accepted()) << iLines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(reply.Table.FieldCount(), 0);
        return reply.Error();
    }

    TServerFixture FServer;
    TTestClient FClient { FServer };
};
