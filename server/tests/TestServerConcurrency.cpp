// Eight clients with their own sessions send a thousand commands each, reads mixed with file
// writes into one shared folder: every reply must be well-formed and accepted, and every file
// must end with the last content its own client wrote.

#include "ServerTestClient.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// The step number picks both the command (step % 10) and the file slot (step % FilesPerClient), so
// the mix repeats every 20 steps. In that span the writes at steps 0, 5, 10 and 15 reach slots 0,
// 1, 2 and 3. Changing one of these numbers shifts which slots get written, read and deleted, and
// the reply count the test expects.
constexpr int ClientCount = 8;
constexpr int CommandsPerClient = 1000;
constexpr int FilesPerClient = 4;

struct TClientResult
{
    // Counts HTTP responses that arrived, including those that turn out unreadable or refused.
    int Replies = 0;
    QStringList Failures;
    // Updated only after the server accepted the command, so it mirrors what this client believes
    // is on disk.
    QMap<QString, QByteArray> Files; // name in Workspace -> expected bytes; absent = deleted
    QStringList Deleted;
};

// Plays one client on its own thread. It writes only files carrying its own index, so it can
// predict their content although the folder is shared. The result object belongs to the test and
// is read there after the join, so no lock is needed.
class TWorker
{
public:
    TWorker(int iIndex, int iPort, TClientResult &oResult)
        : FIndex(iIndex)
        , FClient("127.0.0.1", iPort)
        , FResult(oResult)
    {
        FClient.set_keep_alive(true);
        FClient.set_read_timeout(120, 0);
        // The add-in's headers, as strict mode asks.
        FClient.set_default_headers(
            { { "Accept", "application/octet-stream" }, { "User-Agent", "Windows Manager" } });
    }

    // Every later command needs the Uid from CONNECT, so a failed logon ends the run with that
    // failure recorded.
    void Run()
    {
        TTestReply reply;
        if (!Send({ "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" }, reply, false))
            return;
        FUid = reply.Table.FieldValue("Uid").toString();
        for (int i = 0; i < CommandsPerClient; ++i)
            Step(i);
    }

private:
    QString FileName(int iSlot) const { return QStringLiteral("c%1-%2").arg(FIndex).arg(iSlot); }

    void Step(int iStep)
    {
        const QString name = FileName(iStep % FilesPerClient);
        const QString path = "FILE=[Workspace/" + name + "]";
        TTestReply reply;
        switch (iStep % 10) {
        case 0:
        case 5: {
            // The last line starts with two blanks and quotes 0 to 36 x's, so leading spaces and
            // an empty literal must survive the round trip. Client 2 at step 5 writes "client 2",
            // "step 5" and "  Text = 'xxxxx'".
            const QStringList lines {
                QStringLiteral("client %1").arg(FIndex),
                QStringLiteral("step %1").arg(iStep),
                QStringLiteral("  Text = '%1'").arg(QString(iStep % 37, QLatin1Char('x')))
            };
            QStringList request { "SET FILE", path };
            for (const QString &line : lines)
                request.append("TEXT=" + line);
            if (Send(request, reply)) {
                // Each line, the last included, ends in CRLF. The same bytes serve the GET FILE
                // comparison and the final check on disk.
                FResult.Files.insert(name, (lines.join("\r\n") + "\r\n").toUtf8());
                FResult.Deleted.removeAll(name);
            }
            break;
        }
        case 1:
        case 6:
            // Skipped while the slot has no file: step 1 asks for slot 1, which is first written
            // at step 5, and step 21 finds it deleted by step 9.
            if (FResult.Files.contains(name) && Send({ "GET FILE", path }, reply)) {
                const QByteArray text = (reply.Column("Text").join("\r\n") + "\r\n").toUtf8();
                if (text != FResult.Files.value(name))
                    Fail(QStringLiteral("%1 reads \"%2\"").arg(name, QString::fromUtf8(text)));
            }
            break;
        case 2: {
            // Content differs by client and step, and its length varies from write to write.
            // Client 3 at step 12 repeats "300012" 13 times, 78 bytes in all.
            const QByteArray bytes
                = QByteArray::number(FIndex * 100000 + iStep).repeated(iStep % 50 + 1);
            const QString binary = QStringLiteral("b%1").arg(FIndex);
            if (Send({ "SET FILE",
                       "BASE64=True",
                       "FILE=[Workspace/" + binary + "]",
                       "OVERWRITE=True",
                       "TEXT=" + QString::fromLatin1(bytes.toBase64()) },
                     reply)
                && Send({ "GET FILE", "BASE64=True", "FILE=[Workspace/" + binary + "]" }, reply)) {
                FResult.Files.insert(binary, bytes);
                // Base64 text may come back in several rows, so they are joined without a
                // separator before decoding.
                if (QByteArray::fromBase64(reply.Column("Text").join(QString()).toLatin1())
                    != bytes)
                    Fail(binary + " reads other bytes");
            }
            break;
        }
        case 3:
            if (Send({ "SHOW FILES", "DIRECTORY=Workspace", "SUBDIRECTORIES=False" }, reply)) {
                // Other clients create and delete files meanwhile, so only the shape of each name
                // is checked, not which ones are present. A leftover under any other name fails
                // here. The single \d holds while client and slot numbers stay below 10.
                static const QRegularExpression names(
                    QStringLiteral("^(Sales|Empty|c\\d-\\d|b\\d)$"));
                for (const QString &entry : reply.Column("Name")) {
                    if (!names.match(entry).hasMatch())
                        Fail("listing shows " + entry);
                }
            }
            break;
        case 4:
            Send({ "SHOW ITEMS", "DIMENSION=[Day]", "FIND=2024-03", "MAXRECORDS=100" }, reply);
            // March has 31 days, well under MAXRECORDS, so the limit cannot cut the list.
            if (reply.Table.RecordCount() != 31)
                Fail(QStringLiteral("SHOW ITEMS gave %1 records").arg(reply.Table.RecordCount()));
            break;
        case 7:
            Send({ "SHOW TREE ITEMS", "DIMENSION=[Product]", "TREE=[Groups]" }, reply);
            break;
        case 8:
            if (Send({ "CHECK FILE", path }, reply)
                && reply.Value(0, "Exists").toBool() != FResult.Files.contains(name))
                Fail(name + " exists wrongly");
            break;
        case 9:
            // Deletes fall on steps 9, 39, 69 and so on, alternating between slots 1 and 3. The
            // last one, step 999, removes slot 3 four steps after its final write, so that file
            // must be missing at the end.
            if (iStep % 30 == 9 && FResult.Files.contains(name)
                && Send({ "DELETE FILE", path }, reply)) {
                FResult.Files.remove(name);
                FResult.Deleted.append(name);
            } else {
                Send({ "SHOW TABLE ITEMS",
                       "TABLE=[Sales]",
                       "DIMENSION=[Region].[Item].[Name]",
                       "FILTER=[Product].[A]",
                       "FIND=",
                       "MAXRECORDS=10" },
                     reply);
            }
            break;
        }
    }

    // True means the reply arrived, could be parsed and was accepted; each other outcome is
    // recorded under the command's name. The lines are taken by value, so appending the Uid leaves
    // the caller's list alone. CONNECT passes false because no Uid exists yet.
    bool Send(QStringList iLines, TTestReply &oReply, bool iSession = true)
    {
        if (iSession)
            iLines.append("Uid=" + FUid);
        const httplib::Result result = FClient.Post(
            "/rpc", TServerFixture::Script(iLines).toStdString(), "text/plain; charset=utf-8");
        if (!result)
            return Fail(iLines.first() + ": no HTTP reply");
        ++FResult.Replies;
        if (!ReadReply(QByteArray::fromStdString(result->body), oReply))
            return Fail(iLines.first() + ": " + oReply.ReadError);
        if (!oReply.Accepted())
            return Fail(iLines.first() + ": " + oReply.Error());
        return true;
    }

    // Returns false so that callers can report and leave in one statement. The cap keeps a broken
    // run readable; one entry is enough to fail the test.
    bool Fail(const QString &iText)
    {
        if (FResult.Failures.size() < 20)
            FResult.Failures.append(QStringLiteral("client %1: %2").arg(FIndex).arg(iText));
        return false;
    }

    int FIndex;
    httplib::Client FClient;
    TClientResult &FResult;
    QString FUid;
};

} // namespace

TEST(Concurrency, EightClientsMixingReadsAndFileWrites)
{
    TServerFixture server;
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    TClientResult results[ClientCount];
    std::vector<std::thread> threads;
    for (int i = 0; i < ClientCount; ++i) {
        // The index is captured by value because the loop changes it while threads start. The rest
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            TWorker worker(i, server.Port(), results[i]);
            worker.Run();
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    QStringList expectedNames { "Empty", "Sales" };
    for (int i = 0; i < ClientCount; ++i) {
        SCOPED_TRACE(i);
        const TClientResult &result = results[i];
        EXPECT_TRUE(result.Failures.isEmpty()) << result.Failures.join('\n').toStdString();
        // With everything accepted a client gets 1065 replies: one for CONNECT, one per step, 100
        // more for the read-back after each binary write, less 36 reads skipped for want of a
        // file.
        EXPECT_GE(result.Replies, CommandsPerClient);
        for (auto it = result.Files.begin(); it != result.Files.end(); ++it) {
            QFile file(server.FilesDir() + "/Workspace/" + it.key());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
            EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString();
            expectedNames.append(it.key());
        }
    }
    expectedNames.sort(Qt::CaseInsensitive);
    // Hidden entries are included so that a leftover cannot escape the comparison. Both lists are
    // sorted the same way, as EXPECT_EQ also compares order.
    QStringList onDisk
        = QDir(server.FilesDir() + "/Workspace").entryList(QDir::Files | QDir::Hidden);
    onDisk.sort(Qt::CaseInsensitive);
    EXPECT_EQ(onDisk, expectedNames) << "no file lost, no temporary file left";
    EXPECT_TRUE(server.IsRunning());
}

namespace {

// One logged-on client that sends requests the way the add-in does.
class TRpcClient
{
public:
    explicit TRpcClient(int iPort)
        : FClient("127.0.0.1", iPort)
    {
        FClient.set_keep_alive(true);
        FClient.set_read_timeout(120, 0);
    }

    bool Logon()
    {
        TTestReply reply;
        if (!Send({ "CONNECT", "USER=Sys", "PASSWORD=", "DATABASE=Demo" }, reply, false))
            return false;
        FUid = reply.Table.FieldValue("Uid").toString();
        return !FUid.isEmpty();
    }

    // Stops at the first failure. Without an HTTP reply, oReply stays as the caller passed it.
    bool Send(QStringList iLines, TTestReply &oReply, bool iSession = true)
    {
        if (iSession)
            iLines.append("Uid=" + FUid);
        const httplib::Headers headers { { "Accept", "application/octet-stream" },
                                         { "User-Agent", "Windows Manager" } };
        const httplib::Result result = FClient.Post("/rpc",
                                                    headers,
                                                    TServerFixture::Script(iLines).toStdString(),
                                                    "text/plain; charset=utf-8");
        return result && ReadReply(QByteArray::fromStdString(result->body), oReply)
            && oReply.Accepted();
    }

private:
    httplib::Client FClient;
    QString FUid;
};

} // namespace

// Readers sum the DE amounts while writers double them 100 times in all: a half-applied
// write-back would show as a total that is not 440 times a power of two.
TEST(Concurrency, WriteBackIsSeenWholeOrNotAtAll)
{
    TServerFixture server;
    QString error;
    ASSERT_TRUE(server.Start(error)) << error.toStdString();
    constexpr int ReaderCount = 4;
    constexpr int WritesPerWriter = 50;
    // Must equal the number of keys in the writer loop below, since readers run until it reaches
    // zero.
    std::atomic<int> writersLeft { 2 };
    std::mutex mutex;
    QStringList failures;
    int reads = 0;
    const auto fail = [&](const QString &iText) {
        std::lock_guard lock(mutex);
        if (failures.size() < 20)
            failures.append(iText);
    };
    const QStringList sum {
        "CONSOLIDATE RECORDS", "TABLE=[Sales]", "SUM=[Amount]", "FILTER=[Region].[DE]"
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < ReaderCount; ++i) {
        threads.emplace_back([&] {
            TRpcClient client(server.Port());
            if (!client.Logon())
                return fail("reader logon failed");
            // At least one read after the writers ended.
            for (bool last = false; !last;) {
                // Loaded before the request, so the final read starts only after both writers have
                // finished.
                last = writersLeft.load() == 0;
                TTestReply reply;
                if (!client.Send(sum, reply))
                    return fail("read refused: " + reply.Error());
                const double total = reply.Table.GetValue(0, 0).toDouble();
                int exponent = 0;
                // frexp yields exactly 0.5 for a power of two: 1760 / 440 = 4 = 0.5 * 2^3. A total
                // of 660 gives 1.5, mantissa 0.75, and fails. Doubling changes only a double's
                // exponent, so exact comparison holds.
                const double mantissa = std::frexp(total / 440, &exponent);
                if (mantissa != 0.5)
                    return fail(QStringLiteral("DE total %1").arg(total, 0, 'g', 17));
                // Taken only after the last fail() call, which locks the same non-recursive mutex.
                std::lock_guard lock(mutex);
                ++reads;
            }
        });
    }
    // Times 2 and plus 100 percent both double the amounts, so the order in which the two writers
    // interleave does not affect the total.
    for (const char *key : { "FACTOR=[Amount].[2]", "PERCENT=[Amount].[100]" }) {
        threads.emplace_back([&, key] {
            TRpcClient client(server.Port());
            if (client.Logon()) {
                for (int i = 0; i < WritesPerWriter; ++i) {
                    TTestReply reply;
                    if (!client.Send({ "SPREAD RECORDS",
                                       "TABLE=[Sales]",
                                       key,
                                       "CREATE=False",
                                       "NEEDALLDIMENSIONS=False",
                                       "FILTER=[Region].[DE]" },
                                     reply))
                        fail("write refused: " + reply.Error());
                }
            } else {
                fail("writer logon failed");
            }
            // Reached after a failed logon or refused write too; otherwise the readers would loop
            // forever.
            --writersLeft;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_GE(reads, ReaderCount);

    TRpcClient client(server.Port());
    ASSERT_TRUE(client.Logon());
    TTestReply reply;
    ASSERT_TRUE(client.Send(sum, reply));
    // A lost doubling would still leave a power of two and pass the readers' check. Only this
    // exact total, 440 * 2^100, proves that all 2 * 50 writes took effect.
    EXPECT_EQ(reply.Table.GetValue(0, 0).toDouble(), std::ldexp(440.0, 100));
}
