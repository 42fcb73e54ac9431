// The catalogue SHOW commands: dimensions, formulas, trees, subtrees, tables, subtables,
// table calculations and table fields.

#include "server/TypeServerCommand.h"

namespace MorvexServer {

namespace {

// Takes no parameter and cannot fail, so the error argument stays unnamed. A database without
// dimensions gives the four fields and no records.
bool ShowDimensions(TCommandContext &ioContext, TServerReply &oReply, QString &)
{
    oReply.AddField(QStringLiteral("Dimension"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Fixed"), QStringLiteral("Boolean"));
    oReply.AddField(QStringLiteral("Group"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("OriginalName"), QStringLiteral("String"));
    // as_const keeps the loop from detaching the Qt list, which would copy it if its data were
    // shared. The values follow the order of the fields above, since a record carries no field
    // names.
    for (const TDbDimension &dimension : std::as_const(ioContext.Database.Dimensions))
        oReply.AddRecord(
            { dimension.Name, dimension.Fixed, dimension.Group, dimension.OriginalName });
    return true;
}

bool ShowDimension(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    TDbDimension *dimension = nullptr;
    // The checks run from left to right and stop at the first failure, so FindDimension gets a
    // name that has already been read.
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), name, oError)
        || !FindDimension(ioContext.Database, name, dimension, oError))
        return false;
    oReply.AddField(QStringLiteral("Dimension"), QStringLiteral("String"));
    // The record grows in step with the fields, so that each value stays under its own column; it
    // is added once both are complete.
    QVariantList record { dimension->Name };
    for (int i = 0; i < CaptionCount; ++i) {
        oReply.AddField(QStringLiteral("CaptionText%1").arg(i + 1), QStringLiteral("String"));
        // value() gives an empty text when fewer captions are stored than CaptionCount, so the
        // record keeps its full length. Index 0 belongs to the field "CaptionText1".
        record.append(dimension->CaptionTexts.value(i));
    }
    oReply.AddField(QStringLiteral("StandardAttributes"), QStringLiteral("String"));
    record.append(dimension->StandardAttributes);
    oReply.AddRecord(record);
    return true;
}

// One record per named object of a dimension, in stored order.
template<typename T>
bool ShowDimensionList(TCommandContext &ioContext,
                       TServerReply &oReply,
                       QString &oError,
                       const QString &iField,
                       QList<T> TDbDimension::*iList)
{
    QString name;
    TDbDimension *dimension = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), name, oError)
        || !FindDimension(ioContext.Database, name, dimension, oError))
        return false;
    oReply.AddField(iField, QStringLiteral("String"));
    // iList is a pointer to a member, so the caller chooses which list of the dimension is read.
    // An entry type needs nothing but a Name.
    for (const T &entry : dimension->*iList)
        oReply.AddRecord({ entry.Name });
    return true;
}

// The entry type of ShowDimensionList is deduced from the member pointer; the field name is the
// only other thing that sets this command apart from ShowTrees.
bool ShowFormulas(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    return ShowDimensionList(
        ioContext, oReply, oError, QStringLiteral("Formula"), &TDbDimension::Formulas);
}

bool ShowTrees(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    return ShowDimensionList(
        ioContext, oReply, oError, QStringLiteral("Tree"), &TDbDimension::Trees);
}

// Subtrees are stored in one flat list on the dimension, each with the name of its tree, so the
// reply is filtered from that list.
bool ShowSubtrees(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString dimensionName;
    QString treeName;
    TDbDimension *dimension = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), dimensionName, oError)
        || !NeededName(ioContext.Script, QStringLiteral("TREE"), treeName, oError)
        || !FindDimension(ioContext.Database, dimensionName, dimension, oError))
        return false;
    const qsizetype tree = FindByName(dimension->Trees, treeName);
    // A negative index means that no tree has this name. It has to be caught before at(), which
    // must not be called with an index out of range.
    if (tree < 0) {
        oError = QStringLiteral("Tree \"%1\" not found in dimension \"%2\".")
                     .arg(treeName, dimension->Name);
        return false;
    }
    oReply.AddField(QStringLiteral("Subtree"), QStringLiteral("String"));
    for (const TDbSubtree &subtree : std::as_const(dimension->Subtrees)) {
        // Compared with the stored name of the tree found and without regard to case, so a subtree
        // that refers to "REGION" belongs to the tree "Region".
        if (subtree.Tree.compare(dimension->Trees.at(tree).Name, Qt::CaseInsensitive) == 0)
            oReply.AddRecord({ subtree.Name });
    }
    return true;
}

bool ShowTables(TCommandContext &ioContext, TServerReply &oReply, QString &)
{
    oReply.AddField(QStringLiteral("Table"), QStringLiteral("String"));
    for (const TDbTable &table : std::as_const(ioContext.Database.Tables))
        oReply.AddRecord({ table.Name });
    return true;
}

// An empty table name answers with no records, so that the pickers open quietly.
template<typename T>
bool ShowTableList(TCommandContext &ioContext,
                   TServerReply &oReply,
                   QString &oError,
                   const QString &iField,
                   QList<T> TDbTable::*iList)
{
    // A script without the TABLE key is an error, whereas a TABLE key with an empty name is a
    // valid request for nothing.
    if (!ioContext.Script.Has(QStringLiteral("TABLE"))) {
        oError = MissingKey(QStringLiteral("TABLE"));
        return false;
    }
    // Added before the return for an empty name, so that even this reply has its column.
    oReply.AddField(iField, QStringLiteral("String"));
    const QString name = Unbracket(ioContext.Script.Value(QStringLiteral("TABLE")));
    if (name.isEmpty())
        return true;
    TDbTable *table = nullptr;
    if (!FindTable(ioContext.Database, name, table, oError))
        return false;
    for (const T &entry : table->*iList)
        oReply.AddRecord({ entry.Name });
    return true;
}

bool ShowSubtables(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    return ShowTableList(
        ioContext, oReply, oError, QStringLiteral("Subtable"), &TDbTable::Subtables);
}

bool ShowTableCalculations(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    return ShowTableList(ioContext,
                         oReply,
                         oError,
                         QStringLiteral("Tablecalculation"),
                         &TDbTable::TableCalculations);
}

bool ShowTableFields(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    TDbTable *table = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("TABLE"), name, oError)
        || !FindTable(ioContext.Database, name, table, oError))
        return false;
    oReply.AddField(QStringLiteral("Kind"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Name"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Group"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Fixed"), QStringLiteral("Boolean"));
    for (const TDbField &field : std::as_const(table->Fields)) {
        QString group;
        bool fixed = false;
        // Group and Fixed belong to the dimension of the database, not to the table field. Other
        // kinds of field, and a dimension that is not found, keep an empty group and false instead
        // of failing the whole command.
        if (field.Kind == TDbFieldKind::Dimension) {
            if (const TDbDimension *dimension = ioContext.Database.FindDimension(field.Dimension)) {
                group = dimension->Group;
                fixed = dimension->Fixed;
            }
        }
        oReply.AddRecord({ FieldKindName(field.Kind), field.Name, group, fixed });
    }
    return true;
}

} // namespace

// The handlers are local to this file and are reached through the entries made here. An entry sets
// the words and the handler; its other settings keep the defaults of TServerCommand.
void RegisterCatalogueCommands(TCommandRegistry &ioRegistry)
{
    ioRegistry.Add({ QStringLiteral("SHOW DIMENSIONS"), ShowDimensions });
    ioRegistry.Add({ QStringLiteral("SHOW DIMENSION"), ShowDimension });
    ioRegistry.Add({ QStringLiteral("SHOW FORMULAS"), ShowFormulas });
    ioRegistry.Add({ QStringLiteral("SHOW TREES"), ShowTrees });
    ioRegistry.Add({ QStringLiteral("SHOW SUBTREES"), ShowSubtrees });
    ioRegistry.Add({ QStringLiteral("SHOW TABLES"), ShowTables });
    ioRegistry.Add({ QStringLiteral("SHOW SUBTABLES"), ShowSubtables });
    ioRegistry.Add({ QStringLiteral("SHOW TABLECALCULATIONS"), ShowTableCalculations });
    ioRegistry.Add({ QStringLiteral("SHOW TABLE FIELDS"), ShowTableFields });
}

} // namespace MorvexServer
