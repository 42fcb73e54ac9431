/*
 * Builds the replies of the server's commands, keeps the command table and holds the checks that
 * handlers share. The first call of ServerCommands lets each Register function add its commands;
 * Find then picks one by its key. A handler collects fields, records and lines in a TServerReply,
 * and Encode turns them into reply bytes, while a refusal goes through EncodeError instead. The
 * helpers follow the handler's contract: they return false and put the refusal's message in
 * oError, so a handler can pass the result straight on.
 */
#include "server/TypeServerCommand.h"

namespace MorvexServer {

void TServerReply::AddStringFields(const QStringList &iNames)
{
    for (const QString &name : iNames)
        AddField(name, QStringLiteral("String"));
}

// The sections go out in the fixed order output, statistic, fields, records, end. A table reply
// with no records still reports "Records=0", because the test is on the fields and not on the
// records.
QByteArray TServerReply::Encode(qint64 iMilliseconds) const
{
    TReplyWriter writer;
    writer.WriteOutput(QStringList { QStringLiteral("OK") } + FOutput);
    QStringList statistic { QStringLiteral("Server Milliseconds=%1").arg(iMilliseconds) };
    if (!FFields.isEmpty())
        statistic.append(QStringLiteral("Records=%1").arg(FRecords.size()));
    writer.WriteStatistic(statistic + FStatistic);
    writer.WriteFields(FFields);
    // The count precedes the records, so it must equal the number of WriteRecord calls below.
    writer.BeginRecords(qint32(FRecords.size()));
    for (const QVariantList &record : FRecords)
        writer.WriteRecord(record);
    writer.WriteEnd();
    return writer.Take();
}

// Writes the same sections as Encode, with no fields and a record count of 0, so that a refusal
// has the shape of any other reply.
QByteArray
TServerReply::EncodeError(const QString &iMessage, const QString &iWords, qint64 iMilliseconds)
{
    TReplyWriter writer;
    writer.WriteOutput(
        { QStringLiteral("Error: ") + iMessage, QStringLiteral("Command: ") + iWords });
    writer.WriteStatistic({ QStringLiteral("Server Milliseconds=%1").arg(iMilliseconds) });
    writer.WriteFields({});
    writer.BeginRecords(0);
    writer.WriteEnd();
    return writer.Take();
}

void TCommandRegistry::Add(const TServerCommand &iCommand)
{
    FCommands.append(iCommand);
}

// Compares exactly, so the key must already be upper case with single blanks, as Words is. If two
// commands had the same words, the one registered first would win.
const TServerCommand *TCommandRegistry::Find(const QString &iCommandKey) const
{
    for (const TServerCommand &command : FCommands) {
        if (command.Words == iCommandKey)
            return &command;
    }
    return nullptr;
}

const TCommandRegistry &ServerCommands()
{
    // A local static is initialised once even when threads race to the first call. It is const
    // afterwards, so the pointers that Find returns into its list stay valid.
    static const TCommandRegistry registry = [] {
        TCommandRegistry commands;
        RegisterSessionCommands(commands);
        RegisterCatalogueCommands(commands);
        RegisterItemCommands(commands);
        RegisterFileCommands(commands);
        RegisterConsoleCommands(commands);
        RegisterConsolidationCommands(commands);
        RegisterWriteBackCommands(commands);
        RegisterVisualCommands(commands);
        return commands;
    }();
    return registry;
}

QString MissingKey(const QString &iKey)
{
    return QStringLiteral("The line \"%1=\" is missing.").arg(iKey);
}

bool NeededName(const TRequestScript &iScript, const QString &iKey, QString &oName, QString &oError)
{
    if (!iScript.Has(iKey)) {
        oError = MissingKey(iKey);
        return false;
    }
    // Tested after unbracketing, so a pair of brackets around nothing is refused like an empty
    // value.
    oName = Unbracket(iScript.Value(iKey));
    if (oName.isEmpty()) {
        oError = QStringLiteral("The line \"%1=\" names nothing.").arg(iKey);
        return false;
    }
    return true;
}

bool MaxRecords(const TRequestScript &iScript, qint64 iDefault, qint64 &oMax, QString &oError)
{
    oMax = iDefault;
    if (!iScript.Has(QStringLiteral("MAXRECORDS")))
        return true;
    const QString value = iScript.Value(QStringLiteral("MAXRECORDS"));
    // ScriptInt writes into oMax directly, so after a refusal oMax no longer has to hold iDefault.
    // The upper bound is the largest signed 32-bit number.
    if (!ScriptInt(value, oMax) || oMax < 1 || oMax > 2147483647) {
        oError = QStringLiteral("Invalid value \"%1\" for \"MAXRECORDS\".").arg(value);
        return false;
    }
    return true;
}

bool FindDimension(TDbDatabase &iDatabase,
                   const QString &iName,
                   TDbDimension *&oDimension,
                   QString &oError)
{
    oDimension = iDatabase.FindDimension(iName);
    if (!oDimension)
        oError = QStringLiteral("Dimension \"%1\" not found.").arg(iName);
    // The pointer converts to the result: null gives false, with the message set above.
    return oDimension;
}

bool FindTable(TDbDatabase &iDatabase, const QString &iName, TDbTable *&oTable, QString &oError)
{
    oTable = iDatabase.FindTable(iName);
    if (!oTable)
        oError = QStringLiteral("Table \"%1\" not found.").arg(iName);
    return oTable;
}

bool FindSubtable(const TDbTable &iTable,
                  const QString &iName,
                  const TDbSubtable *&oSubtable,
                  QString &oError)
{
    // Cleared first, so that an empty name succeeds with a null pointer, which callers must
    // expect.
    oSubtable = nullptr;
    if (iName.isEmpty())
        return true;
    const qsizetype index = FindByName(iTable.Subtables, iName);
    if (index < 0) {
        oError
            = QStringLiteral("Subtable \"%1\" not found in table \"%2\".").arg(iName, iTable.Name);
        return false;
    }
    // Points into the table's own list and is valid only while that list is unchanged.
    oSubtable = &iTable.Subtables.at(index);
    return true;
}

bool FindTree(const TDbDimension &iDimension,
              const QString &iName,
              const TDbTree *&oTree,
              QString &oError)
{
    const qsizetype index = FindByName(iDimension.Trees, iName);
    if (index < 0) {
        oError = QStringLiteral("Tree \"%1\" not found in dimension \"%2\".")
                     .arg(iName, iDimension.Name);
        return false;
    }
    oTree = &iDimension.Trees.at(index);
    return true;
}

// The node range of the whole tree or of a subtree's branch.
bool TreeRange(const TDbDimension &iDimension,
               const TDbTree &iTree,
               const QString &iSubtree,
               qsizetype &oBegin,
               qsizetype &oEnd,
               QString &oError)
{
    // The range is half open: a tree of 5 nodes gives 0 to 5, and oEnd itself is not a node.
    oBegin = 0;
    oEnd = iTree.Nodes.size();
    if (iSubtree.isEmpty())
        return true;
    for (const TDbSubtree &subtree : iDimension.Subtrees) {
        // The name alone is not enough: the subtree must also belong to this tree, so one of the
        // same name in another tree is passed over.
        if (subtree.Name.compare(iSubtree, Qt::CaseInsensitive) == 0
            && subtree.Tree.compare(iTree.Name, Qt::CaseInsensitive) == 0) {
            oBegin = iTree.FindNode(subtree.Node);
            oEnd = iTree.BranchEnd(oBegin);
            return true;
        }
    }
    oError = QStringLiteral("Subtree \"%1\" not found in tree \"%2\".").arg(iSubtree, iTree.Name);
    return false;
}

QVariantList CaptionValues(const QStringList &iCaptions)
{
    QVariantList values;
    // value() yields an empty string past the end, so a short list is filled up and a longer one
    // cut to CaptionCount values.
    for (int i = 0; i < CaptionCount; ++i)
        values.append(iCaptions.value(i));
    return values;
}

} // namespace MorvexServer
