#pragma once

#include "core/logic/UtilReplyWriter.h"
#include "server/TypeDatabase.h"
#include "server/TypeServerSession.h"
#include "server/UtilRequestScript.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

namespace MorvexServer {

class TMorvexServer;
class TServerFiles;

// What a command answers: extra output lines after "OK", extra statistic lines, and a table.
class TServerReply
{
public:
    void AddOutput(const QString &iLine) { FOutput.append(iLine); }
    void AddStatistic(const QString &iLine) { FStatistic.append(iLine); }
    void AddField(const QString &iName, const QString &iType) { FFields.append({ iName, iType }); }
    void AddStringFields(const QStringList &iNames);
    void AddRecord(const QVariantList &iValues) { FRecords.append(iValues); }
    qsizetype FieldCount() const { return FFields.size(); }
    qsizetype RecordCount() const { return FRecords.size(); }

    // "OK" and the output lines, "Server Milliseconds" and the statistic lines ("Records=<n>"
    // when a table is returned), the table, "End".
    QByteArray Encode(qint64 iMilliseconds) const;
    // "Error: <message>" and "Command: <words>", no table.
    static QByteArray
    EncodeError(const QString &iMessage, const QString &iWords, qint64 iMilliseconds);

private:
    QStringList FOutput;
    QStringList FStatistic;
    QList<TReplyWriter::TField> FFields;
    QList<QVariantList> FRecords;
};

// How a command holds the database while it runs.
enum class TDatabaseLock { None, Shared, Exclusive };

struct TCommandContext
{
    TMorvexServer &Server;
    const TRequestScript &Script;
    const TServerSession &Session; // empty for commands without a session
    TDbDatabase &Database; // guarded as the command's Lock says
    TServerFiles &Files;
};

// A handler fills the reply, or returns false with the message of the refusal (without the
// "Error: " prefix).
using TCommandHandler = std::function<bool(TCommandContext &, TServerReply &, QString &)>;

struct TServerCommand
{
    QString Words; // upper case, single blanks
    TCommandHandler Handler;
    bool NeedsSession = true;
    bool NeedsWriteRight = false; // refused for users without any right flag
    TDatabaseLock Lock = TDatabaseLock::Shared;
    bool Listed = true; // in the command reference
};

class TCommandRegistry
{
public:
    void Add(const TServerCommand &iCommand);
    const TServerCommand *Find(const QString &iCommandKey) const;
    const QList<TServerCommand> &Commands() const { return FCommands; }

private:
    QList<TServerCommand> FCommands;
};

// Every command of the stand-in, registered once.
const TCommandRegistry &ServerCommands();

void RegisterSessionCommands(TCommandRegistry &ioRegistry);
void RegisterCatalogueCommands(TCommandRegistry &ioRegistry);
void RegisterItemCommands(TCommandRegistry &ioRegistry);
void RegisterFileCommands(TCommandRegistry &ioRegistry);
void RegisterConsoleCommands(TCommandRegistry &ioRegistry);
void RegisterConsolidationCommands(TCommandRegistry &ioRegistry);
void RegisterWriteBackCommands(TCommandRegistry &ioRegistry);
void RegisterVisualCommands(TCommandRegistry &ioRegistry);

// Handler helpers.
QString MissingKey(const QString &iKey);
// The unbracketed value of a key that must be present and not empty.
bool NeededName(const TRequestScript &iScript,
                const QString &iKey,
                QString &oName,
                QString &oError);
// A positive MAXRECORDS, or iDefault when the key is absent.
bool MaxRecords(const TRequestScript &iScript, qint64 iDefault, qint64 &oMax, QString &oError);
bool FindDimension(TDbDatabase &iDatabase,
                   const QString &iName,
                   TDbDimension *&oDimension,
                   QString &oError);
bool FindTable(TDbDatabase &iDatabase, const QString &iName, TDbTable *&oTable, QString &oError);
// An empty name gives no subtable; an unknown one is refused.
bool FindSubtable(const TDbTable &iTable,
                  const QString &iName,
                  const TDbSubtable *&oSubtable,
                  QString &oError);
bool FindTree(const TDbDimension &iDimension,
              const QString &iName,
              const TDbTree *&oTree,
              QString &oError);
// The node range of the whole tree or of a subtree's branch.
bool TreeRange(const TDbDimension &iDimension,
               const TDbTree &iTree,
               const QString &iSubtree,
               qsizetype &oBegin,
               qsizetype &oEnd,
               QString &oError);
// The ten captions, the dimension's or tree node's.
QVariantList CaptionValues(const QStringList &iCaptions);

} // namespace MorvexServer
