// The console's commands: the database tree, the command reference, SAVE DATABASE,
// SHOW RECORDS, RUN CALCULATION and the database tree's templates.

#include "server/TypeServer.h"
#include "server/TypeServerCommand.h"

namespace MorvexServer {

namespace {

// Writes a tree as a flat list of rows. A row's parent is the nearest earlier row with a level one
// lower, so the order of the Add calls is part of the result and must not be changed by sorting.
class TTreeRows
{
public:
    // Declaring the fields here makes sure that they exist before the first row. Create one object
    // per reply, because a second one would add the four fields again.
    explicit TTreeRows(TServerReply &oReply)
        : FReply(oReply)
    {
        FReply.AddField(QStringLiteral("Level"), QStringLiteral("Integer"));
        FReply.AddStringFields({ QStringLiteral("Kind"), QStringLiteral("Name") });
        FReply.AddField(QStringLiteral("Fixed"), QStringLiteral("Boolean"));
    }
    // The values must keep the order of the fields declared in the constructor. iFixed has a
    // meaning for dimensions; the other rows leave it at false.
    void Add(int iLevel, const char *iKind, const QString &iName, bool iFixed = false)
    {
        FReply.AddRecord({ iLevel, QLatin1String(iKind), iName, iFixed });
    }
    // The header row is written even when the list is empty, so each group shows up in the tree.
    // With two links the rows are one of level 1 and two of level 2.
    void AddNamed(const char *iHeaderKind,
                  const char *iHeader,
                  const char *iKind,
                  const QList<TDbNamed> &iList)
    {
        Add(1, iHeaderKind, QLatin1String(iHeader));
        for (const TDbNamed &named : iList)
            Add(2, iKind, named.Name);
    }

private:
    // A reference to the caller's reply, which must outlive this object.
    TServerReply &FReply;
};

// Starts at level 3 because a dimension lies below "Dimensions" at level 1 and "Custom" or "Fixed"
// at level 2.
void AddDimensionNodes(TTreeRows &ioRows, const TDbDimension &iDimension)
{
    ioRows.Add(3, "Dimension", iDimension.Name, iDimension.Fixed);
    for (const TDbTree &tree : iDimension.Trees) {
        ioRows.Add(4, "Tree", tree.Name);
        // The subtrees of all trees share one list, so it is searched again for each tree. With
        // trees A and B and the subtrees A1 of A and B1 of B, the rows are A, A1, B, B1 at levels
        // 4, 5, 4, 5. A subtree whose tree name matches none gets no row.
        for (const TDbSubtree &subtree : iDimension.Subtrees) {
            if (subtree.Tree.compare(tree.Name, Qt::CaseInsensitive) == 0)
                ioRows.Add(5, "Subtree", subtree.Name);
        }
    }
    for (const TDbFormula &formula : iDimension.Formulas)
        ioRows.Add(4, "Formula", formula.Name);
    for (const TDbDistribution &distribution : iDimension.Distributions)
        ioRows.Add(4, "Distribution", distribution.Name);
}

// Children follow their parent one level deeper. Table dimension fields are left out: a
// "Dimension" node there would get the templates of a database dimension.
bool ShowDatabaseTree(TCommandContext &ioContext, TServerReply &oReply, QString &)
{
    // Taken as const, so that the loops below cannot change the database or detach its lists.
    const TDbDatabase &database = ioContext.Database;
    TTreeRows rows(oReply);
    rows.Add(1, "HeaderDimensions", QStringLiteral("Dimensions"));
    rows.Add(2, "HeaderDimensionsCustom", QStringLiteral("Custom"));
    // The dimensions are gone through twice, since the rows of a group must directly follow its
    // header. The two conditions are opposites, so each dimension appears exactly once, in stored
    // order within its group.
    for (const TDbDimension &dimension : database.Dimensions) {
        if (!dimension.Fixed)
            AddDimensionNodes(rows, dimension);
    }
    rows.Add(2, "HeaderDimensionsFixed", QStringLiteral("Fixed"));
    for (const TDbDimension &dimension : database.Dimensions) {
        if (dimension.Fixed)
            AddDimensionNodes(rows, dimension);
    }
    rows.Add(1, "HeaderTables", QStringLiteral("Tables"));
    for (const TDbTable &table : database.Tables) {
        rows.Add(2, "Table", table.Name);
        for (const TDbField &field : table.Fields) {
            // Once dimension fields are excluded, a field that is not Double is shown as "String".
            if (field.Kind != TDbFieldKind::Dimension)
                rows.Add(3, field.Kind == TDbFieldKind::Double ? "Double" : "String", field.Name);
        }
        // Subtables and table calculations share level 3 with the fields, so the Kind column is
        // what tells them apart.
        for (const TDbSubtable &subtable : table.Subtables)
            rows.Add(3, "Subtable", subtable.Name);
        for (const TDbTableCalculation &calculation : table.TableCalculations)
            rows.Add(3, "Tablecalculation", calculation.Name);
    }
    rows.AddNamed("HeaderCalculations", "Calculations", "Calculation", database.Calculations);
    rows.AddNamed("HeaderCommands", "Commands", "Command", database.Commands);
    rows.AddNamed("HeaderCommandGroups", "Command Groups", "CommandGroup", database.CommandGroups);
    rows.AddNamed("HeaderLinks", "Links", "Link", database.Links);
    rows.AddNamed("HeaderScripts", "Scripts", "Script", database.Scripts);
    rows.AddNamed("HeaderTexts", "Texts", "Text", database.Texts);
    rows.AddNamed("HeaderVariables", "Variables", "Variable", database.Variables);
    return true;
}

// The reference entries of the commands the stand-in serves, in reference order.
QList<QPair<const TDbCommandInfo *, const TServerCommand *>>
ListedCommands(const TDbDatabase &iDatabase)
{
    // The pairs hold pointers and no copies. The first one points into iDatabase.Reference, so the
    // result must not be used after that list has changed or gone.
    QList<QPair<const TDbCommandInfo *, const TServerCommand *>> listed;
    for (const TDbCommandInfo &info : iDatabase.Reference) {
        // simplified() trims the ends and reduces inner runs of spaces to one, and toUpper() gives
        // the spelling used at registration: " Show  Records " is looked up as "SHOW RECORDS".
        const TServerCommand *command = ServerCommands().Find(info.Name.simplified().toUpper());
        // An entry is dropped when no handler is registered for it, and also when its command was
        // registered as not listed, such as SHOW FORMULA ITEMS.
        if (command && command->Listed)
            listed.append({ &info, command });
    }
    return listed;
}

// Shared by the three commands that describe a single command. On success both pointers are set;
// on failure they are left as they were and oError holds the reason.
bool FindListedCommand(TCommandContext &ioContext,
                       const TDbCommandInfo *&oInfo,
                       const TServerCommand *&oCommand,
                       QString &oError)
{
    QString name;
    if (!NeededName(ioContext.Script, QStringLiteral("COMMAND"), name, oError))
        return false;
    // The temporary list lives until the loop ends. The pointers copied out of it remain usable,
    // because they refer to the reference entry and the registered command and not to the list.
    for (const auto &[info, command] : ListedCommands(ioContext.Database)) {
        // Case and extra spaces in the requested name do not matter: "show  records" finds "SHOW
        // RECORDS". A command that is not listed counts as not found, even though it can be run.
        if (info->Name.compare(name.simplified(), Qt::CaseInsensitive) == 0) {
            oInfo = info;
            oCommand = command;
            return true;
        }
    }
    oError = QStringLiteral("Command \"%1\" not found.").arg(name);
    return false;
}

// An entry without version information is reported as "1.0", so the reply has no blank version for
// it.
QString VersionOf(const QString &iVersion)
{
    return iVersion.isEmpty() ? QStringLiteral("1.0") : iVersion;
}

// The names go out as the reference spells them, not as the upper-case words of the registration.
bool ShowDatabaseCommands(TCommandContext &ioContext, TServerReply &oReply, QString &)
{
    oReply.AddStringFields({ QStringLiteral("Group"), QStringLiteral("Name") });
    for (const auto &[info, command] : ListedCommands(ioContext.Database))
        oReply.AddRecord({ info->Group, info->Name });
    return true;
}

bool ShowDatabaseCommand(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    const TDbCommandInfo *info = nullptr;
    const TServerCommand *command = nullptr;
    if (!FindListedCommand(ioContext, info, command, oError))
        return false;
    static const QStringList queryWords { QStringLiteral("SHOW"),
                                          QStringLiteral("CHECK"),
                                          QStringLiteral("GET"),
                                          QStringLiteral("CONSOLIDATE") };
    // The first word alone decides whether the command is a query: "SHOW RECORDS" gives "SHOW" and
    // is one, "RUN CALCULATION" gives "RUN" and is a change. A new command that reads but starts
    // with another word would be shown as a change until its word is added to the list.
    const bool query = queryWords.contains(command->Words.section(QLatin1Char(' '), 0, 0));
    // The session is tested first, so a command that needs none is reported as "None" whatever its
    // write right says.
    const QString needed = !command->NeedsSession ? QStringLiteral("None")
        : command->NeedsWriteRight                ? QStringLiteral("Session, write right")
                                                  : QStringLiteral("Session");
    oReply.AddStringFields({ QStringLiteral("Description"),
                             QStringLiteral("Kind"),
                             QStringLiteral("Needed"),
                             QStringLiteral("Properties"),
                             QStringLiteral("VersionInfo"),
                             QStringLiteral("DocumentationUrl") });
    // The six values match the fields above by position. Kind and Properties come from the same
    // flag and so always agree. The last part of the address is made from the name: "Show Records"
    // becomes "show-records".
    oReply.AddRecord({ info->Description,
                       query ? QStringLiteral("Query") : QStringLiteral("Change"),
                       needed,
                       query ? QStringLiteral("ReadOnly") : QStringLiteral("ChangesData"),
                       VersionOf(info->VersionInfo),
                       QStringLiteral("https://example.com/analysis-server/commands/")
                           + info->Name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) });
    return true;
}

bool ShowDatabaseCommandParameters(TCommandContext &ioContext,
                                   TServerReply &oReply,
                                   QString &oError)
{
    const TDbCommandInfo *info = nullptr;
    const TServerCommand *command = nullptr;
    if (!FindListedCommand(ioContext, info, command, oError))
        return false;
    // The fields are added before the loop, so a command without parameters answers with the
    // columns and no records.
    oReply.AddStringFields({ QStringLiteral("Parameter"),
                             QStringLiteral("ShortParameter"),
                             QStringLiteral("Kind"),
                             QStringLiteral("Properties"),
                             QStringLiteral("Default"),
                             QStringLiteral("Allowed"),
                             QStringLiteral("Description"),
                             QStringLiteral("VersionInfo") });
    for (const TDbParameter &parameter : info->Parameters) {
        oReply.AddRecord({ parameter.Parameter,
                           parameter.ShortParameter,
                           parameter.Kind,
                           parameter.Properties,
                           parameter.Default,
                           parameter.Allowed,
                           parameter.Description,
                           VersionOf(parameter.VersionInfo) });
    }
    return true;
}

bool ShowDatabaseCommandFields(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    const TDbCommandInfo *info = nullptr;
    const TServerCommand *command = nullptr;
    if (!FindListedCommand(ioContext, info, command, oError))
        return false;
    oReply.AddStringFields({ QStringLiteral("Field"),
                             QStringLiteral("Kind"),
                             QStringLiteral("Properties"),
                             QStringLiteral("Description"),
                             QStringLiteral("VersionInfo") });
    // These descriptions come from the reference entry and are not compared with what the handler
    // really sends. Whoever changes a handler's fields has to change the entry as well.
    for (const TDbReplyField &field : info->Fields) {
        oReply.AddRecord({ field.Field,
                           field.Kind,
                           field.Properties,
                           field.Description,
                           VersionOf(field.VersionInfo) });
    }
    return true;
}

// The server does the work and fills oError if it fails; the reply itself stays empty.
bool SaveDatabase(TCommandContext &ioContext, TServerReply &, QString &oError)
{
    return ioContext.Server.SaveDatabase(oError);
}

// One column per table field; the records in stored order after SUBTABLE and MAXRECORDS.
bool ShowRecords(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    TDbTable *table = nullptr;
    const TDbSubtable *subtable = nullptr;
    qint64 max = 0;
    // The order matters: FindSubtable dereferences the table, so FindTable must have succeeded
    // before it. The largest qint64 sets no practical limit of its own.
    if (!NeededName(ioContext.Script, QStringLiteral("TABLE"), name, oError)
        || !FindTable(ioContext.Database, name, table, oError)
        || !FindSubtable(
            *table, Unbracket(ioContext.Script.Value(QStringLiteral("SUBTABLE"))), subtable, oError)
        || !MaxRecords(ioContext.Script, std::numeric_limits<qint64>::max(), max, oError))
        return false;
    // Dimension fields are sent as "String" too; Double is the one kind with its own type. The
    // columns are in the order in which the values are read below.
    for (const TDbField &field : std::as_const(table->Fields)) {
        oReply.AddField(field.Name,
                        field.Kind == TDbFieldKind::Double ? QStringLiteral("Double")
                                                           : QStringLiteral("String"));
    }
    for (qsizetype r = 0; r < table->RecordCount; ++r) {
        // Counts the records already in the reply and not the ones looked at, so records outside
        // the subtable do not use up the limit. With a limit of 2 and records 0, 3 and 5 in the
        // subtable, 0 and 3 are sent and the loop ends at r = 4.
        if (oReply.RecordCount() >= max)
            break;
        // A null subtable means that no filter applies and each record is taken.
        if (subtable && !table->InSubtable(ioContext.Database, *subtable, r))
            continue;
        QVariantList record;
        for (qsizetype f = 0; f < table->Fields.size(); ++f)
            record.append(table->Value(ioContext.Database, f, r));
        oReply.AddRecord(record);
    }
    return true;
}

// Checks that the calculation exists and reports it as finished; nothing is computed and no record
// changes.
bool RunCalculation(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    if (!NeededName(ioContext.Script, QStringLiteral("CALCULATION"), name, oError))
        return false;
    const qsizetype index = FindByName(ioContext.Database.Calculations, name);
    if (index < 0) {
        oError = QStringLiteral("Calculation \"%1\" not found.").arg(name);
        return false;
    }
    // Uses the stored spelling of the name, while the error above repeats the name as it was
    // requested.
    oReply.AddOutput(QStringLiteral("Calculation \"%1\" finished.")
                         .arg(ioContext.Database.Calculations.at(index).Name));
    return true;
}

bool ShowFormulaItems(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString dimensionName;
    QString formulaName;
    TDbDimension *dimension = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), dimensionName, oError)
        || !NeededName(ioContext.Script, QStringLiteral("FORMULA"), formulaName, oError)
        || !FindDimension(ioContext.Database, dimensionName, dimension, oError))
        return false;
    // Formulas are looked up within the dimension already found, so the same formula name may
    // exist in several dimensions without confusion.
    const qsizetype formula = FindByName(dimension->Formulas, formulaName);
    if (formula < 0) {
        oError = QStringLiteral("Formula \"%1\" not found in dimension \"%2\".")
                     .arg(formulaName, dimension->Name);
        return false;
    }
    oReply.AddStringFields({ QStringLiteral("Kind"), QStringLiteral("Item") });
    // The rows are sent in stored order. A formula without rows gives the two columns and no
    // records, which differs from the error for an unknown formula.
    for (const TDbFormulaRow &row : dimension->Formulas.at(formula).Rows)
        oReply.AddRecord({ row.Kind, row.Name });
    return true;
}

bool ShowDistributionItems(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString dimensionName;
    QString distributionName;
    TDbDimension *dimension = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), dimensionName, oError)
        || !NeededName(ioContext.Script, QStringLiteral("DISTRIBUTION"), distributionName, oError)
        || !FindDimension(ioContext.Database, dimensionName, dimension, oError))
        return false;
    const qsizetype distribution = FindByName(dimension->Distributions, distributionName);
    // Checked before at() is used below, as a negative index would be out of range there.
    if (distribution < 0) {
        oError = QStringLiteral("Distribution \"%1\" not found in dimension \"%2\".")
                     .arg(distributionName, dimension->Name);
        return false;
    }
    oReply.AddField(QStringLiteral("Item"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Weight"), QStringLiteral("Double"));
    // Each entry pairs an item with its weight. The weights are sent as stored; they are neither
    // scaled nor summed here.
    for (const auto &[item, weight] : dimension->Distributions.at(distribution).Weights)
        oReply.AddRecord({ item, weight });
    return true;
}

bool ShowCommandGroupCommands(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    if (!NeededName(ioContext.Script, QStringLiteral("COMMANDGROUP"), name, oError))
        return false;
    const qsizetype group = FindByName(ioContext.Database.CommandGroups, name);
    if (group < 0) {
        oError = QStringLiteral("Command group \"%1\" not found.").arg(name);
        return false;
    }
    oReply.AddField(QStringLiteral("Command"), QStringLiteral("String"));
    // Members holds the names of the commands. They are passed on without checking that a command
    // of that name still exists.
    for (const QString &command : ioContext.Database.CommandGroups.at(group).Members)
        oReply.AddRecord({ command });
    return true;
}

bool ClearTable(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    TDbTable *table = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("TABLE"), name, oError)
        || !FindTable(ioContext.Database, name, table, oError))
        return false;
    // The count has to be taken before the records are cleared, since afterwards it would no
    // longer tell how many were removed. A table of 120 records reports "Changed Records=120".
    oReply.AddStatistic(QStringLiteral("Changed Records=%1").arg(table->RecordCount));
    table->ClearRecords();
    return true;
}

// One handler serves all the templates, so the message takes the command's words from the script.
// It does not check whether the named object exists.
bool AcceptTemplate(TCommandContext &ioContext, TServerReply &oReply, QString &)
{
    oReply.AddOutput(QStringLiteral("%1 accepted by the stand-in; nothing changed.")
                         .arg(ioContext.Script.Words()));
    return true;
}

} // namespace

void RegisterConsoleCommands(TCommandRegistry &ioRegistry)
{
    // Every setting has to be given at each call, so no entry below gets a write right, a lock or
    // a listing by oversight. The session setting is not touched and keeps its default.
    const auto add = [&](const QString &iWords,
                         const TCommandHandler &iHandler,
                         bool iChanges,
                         TDatabaseLock iLock,
                         bool iListed) {
        TServerCommand command { iWords, iHandler };
        command.NeedsWriteRight = iChanges;
        command.Lock = iLock;
        command.Listed = iListed;
        ioRegistry.Add(command);
    };
    const TDatabaseLock shared = TDatabaseLock::Shared;
    add(QStringLiteral("SHOW DATABASE TREE"), ShowDatabaseTree, false, shared, true);
    add(QStringLiteral("SHOW DATABASE COMMANDS"), ShowDatabaseCommands, false, shared, true);
    add(QStringLiteral("SHOW DATABASE COMMAND"), ShowDatabaseCommand, false, shared, true);
    add(QStringLiteral("SHOW DATABASE COMMAND PARAMETERS"),
        ShowDatabaseCommandParameters,
        false,
        shared,
        true);
    add(QStringLiteral("SHOW DATABASE COMMAND FIELDS"),
        ShowDatabaseCommandFields,
        false,
        shared,
        true);
    // The write right and the lock are independent: saving and running a calculation need the
    // right but share the database with readers.
    add(QStringLiteral("SAVE DATABASE"), SaveDatabase, true, shared, true);
    add(QStringLiteral("SHOW RECORDS"), ShowRecords, false, shared, true);
    add(QStringLiteral("RUN CALCULATION"), RunCalculation, true, shared, true);

    // The entries from here on are not listed: they can be run, but SHOW DATABASE COMMANDS leaves
    // them out and the commands that describe a command do not find them.
    add(QStringLiteral("SHOW FORMULA ITEMS"), ShowFormulaItems, false, shared, false);
    // Uses the same handler as SHOW RECORDS, so the items of a subtable are its full records with
    // one column per table field.
    add(QStringLiteral("SHOW SUBTABLE ITEMS"), ShowRecords, false, shared, false);
    add(QStringLiteral("SHOW DISTRIBUTION ITEMS"), ShowDistributionItems, false, shared, false);
    add(QStringLiteral("SHOW COMMAND GROUP COMMANDS"),
        ShowCommandGroupCommands,
        false,
        shared,
        false);
    // Takes the exclusive lock because its handler removes records, which must not happen while
    // another command reads the table.
    add(QStringLiteral("CLEAR TABLE"), ClearTable, true, TDatabaseLock::Exclusive, false);

    // The other changing templates of the database tree are accepted and change nothing.
    QStringList templates;
    for (const char *object : { "CALCULATION",
                                "COMMAND",
                                "COMMAND GROUP",
                                "DIMENSION",
                                "TEXT",
                                "VARIABLE",
                                "LINK",
                                "SCRIPT",
                                "TABLE" })
        templates.append(QStringLiteral("CREATE ") + QLatin1String(object));
    // Each object gives two templates, so these 17 names add 34 entries to the 9 of CREATE. With
    // the 6 below there are 49.
    for (const char *object : { "CALCULATION",
                                "COMMAND",
                                "COMMAND GROUP",
                                "DIMENSION",
                                "DISTRIBUTION",
                                "TABLE DOUBLE",
                                "FORMULA",
                                "LINK",
                                "SCRIPT",
                                "TABLE STRING",
                                "SUBTABLE",
                                "SUBTREE",
                                "TABLE",
                                "TABLECALCULATION",
                                "TEXT",
                                "TREE",
                                "VARIABLE" }) {
        templates.append(QStringLiteral("DELETE ") + QLatin1String(object));
        templates.append(QStringLiteral("EDIT ") + QLatin1String(object));
    }
    // CLEAR TABLE and RUN CALCULATION are left out on purpose, as both have handlers of their own
    // above and would otherwise be registered twice.
    templates << QStringLiteral("CLEAN DIMENSION") << QStringLiteral("CLEAN TABLE")
              << QStringLiteral("CLEAR DIMENSION") << QStringLiteral("RUN COMMAND")
              << QStringLiteral("RUN COMMAND GROUP") << QStringLiteral("RUN SCRIPT");
    // No lock is needed, because AcceptTemplate reads the script and never touches the database.
    // The write right is still asked for, as these commands stand for changes.
    for (const QString &words : std::as_const(templates))
        add(words, AcceptTemplate, true, TDatabaseLock::None, false);
}

} // namespace MorvexServer
