// Items and trees: SHOW ITEMS, SHOW ITEM, SHOW TABLE ITEMS, SHOW TREE ITEMS, SHOW TREE ITEM,
// SHOW TABLE TREE.

#include "server/TypeServerCommand.h"
#include "server/UtilRecordSelection.h"

#include <QSet>

namespace MorvexServer {

namespace {

// Handlers turn the lines of a request script into a reply: they resolve names to database
// objects, add the reply's fields, then add a record for each item or tree node that passes. A
// failed step returns false with the reason in oError, and fields are added only after the last
// such check. The two table commands first select the table's records and collect the item numbers
// these carry, then show only those items, or their nodes and the nodes above them. ShowTreeItems
// and ShowTableTree both end in AddTreeRecords, so they share its subtree, level and visibility
// rules.
void AddItemFields(TServerReply &oReply)
{
    oReply.AddStringFields({ QStringLiteral("Item"), QStringLiteral("Name") });
    for (int i = 1; i <= CaptionCount; ++i)
        oReply.AddField(QStringLiteral("Caption%1").arg(i), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Attributes"), QStringLiteral("String"));
}

// Values pair with the fields of AddItemFields by position, so a change of order there must be
// made here too. The name goes out twice, once for "Item" and once for "Name".
void AddItemRecord(TServerReply &oReply, const TDbItem &iItem)
{
    oReply.AddRecord(QVariantList { iItem.Name, iItem.Name } + CaptionValues(iItem.Captions)
                     + QVariantList { iItem.Attributes });
}

bool ShowItems(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    TDbDimension *dimension = nullptr;
    qint64 max = 0;
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), name, oError)
        || !FindDimension(ioContext.Database, name, dimension, oError)
        || !MaxRecords(ioContext.Script, std::numeric_limits<qint64>::max(), max, oError))
        return false;
    const QString find = ioContext.Script.Value(QStringLiteral("FIND"));
    AddItemFields(oReply);
    // Items go out in the dimension's own order. The limit is compared with the records already in
    // the reply, so items that FIND rejects do not use it up.
    for (const TDbItem &item : std::as_const(dimension->Items)) {
        if (oReply.RecordCount() >= max)
            break;
        if (ItemMatches(find, item.Name, item.Captions))
            AddItemRecord(oReply, item);
    }
    return true;
}

bool ShowItem(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString name;
    TDbDimension *dimension = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), name, oError)
        || !FindDimension(ioContext.Database, name, dimension, oError))
        return false;
    // Only a missing ITEM line is an error. An ITEM that names nothing in the dimension gives a
    // successful reply with fields and no record.
    if (!ioContext.Script.Has(QStringLiteral("ITEM"))) {
        oError = MissingKey(QStringLiteral("ITEM"));
        return false;
    }
    AddItemFields(oReply);
    const qsizetype item
        = dimension->FindItem(Unbracket(ioContext.Script.Value(QStringLiteral("ITEM"))));
    if (item >= 0)
        AddItemRecord(oReply, dimension->Items.at(item));
    return true;
}

// What SelectTableRecords found: the table, the subtable that narrows it, and the selection whose
// Records are indexes into that table. The pointers are borrowed from the database.
struct TTableQuery
{
    TDbTable *Table = nullptr;
    const TDbSubtable *Subtable = nullptr;
    TSelection Selection;
};

// TABLE, SUBTABLE and the filter lines of a table filter's siblings.
bool SelectTableRecords(TCommandContext &ioContext, TTableQuery &oQuery, QString &oError)
{
    QString name;
    // The conditions run from left to right, and FindSubtable dereferences the table that
    // FindTable has just set, so their order matters.
    if (!NeededName(ioContext.Script, QStringLiteral("TABLE"), name, oError)
        || !FindTable(ioContext.Database, name, oQuery.Table, oError)
        || !FindSubtable(*oQuery.Table,
                         Unbracket(ioContext.Script.Value(QStringLiteral("SUBTABLE"))),
                         oQuery.Subtable,
                         oError))
        return false;
    TSelectRequest request;
    request.Subtable = oQuery.Subtable;
    request.Lines = ioContext.Script.LinesOf({ QStringLiteral("FILTER"),
                                               QStringLiteral("FILTERTREE"),
                                               QStringLiteral("FILTERTREEFACTOR") });
    return SelectRecords(ioContext.Database, *oQuery.Table, request, oQuery.Selection, oError);
}

// The item numbers that the selected records carry for a dimension.
QSet<qint32> OccurringItems(const TTableQuery &iQuery, const TDimensionReader &iReader)
{
    // A set, because many records can carry the same item and the callers only ask whether it
    // occurs.
    QSet<qint32> items;
    for (qsizetype r : iQuery.Selection.Records)
        items.insert(iReader.ItemOf(r));
    return items;
}

// Builds one column for each DIMENSION line, all of the same dimension, then walks that
// dimension's items and shows those that occur in the selected records and match FIND.
bool ShowTableItems(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    struct TColumn
    {
        QString Name;
        QString Format;
    };
    QList<TColumn> columns;
    QString dimensionName;
    for (const QString &value : ioContext.Script.Values(QStringLiteral("DIMENSION"))) {
        const QStringList parts = DottedParts(value);
        // Two parts, say Region and Code, give a column "Code" with an empty format; a third part
        // is the format. One part, four parts, or an empty first or second part is refused.
        if (parts.size() < 2 || parts.size() > 3 || parts.at(0).isEmpty()
            || parts.at(1).isEmpty()) {
            oError = QStringLiteral("Invalid line \"DIMENSION=%1\".").arg(value);
            return false;
        }
        // The first line fixes the dimension and later lines must repeat it, though upper and
        // lower case may differ.
        if (!dimensionName.isEmpty()
            && parts.at(0).compare(dimensionName, Qt::CaseInsensitive) != 0) {
            oError = QStringLiteral("Every \"DIMENSION=\" line must name the same dimension.");
            return false;
        }
        dimensionName = parts.at(0);
        columns.append({ parts.at(1), parts.value(2) });
    }
    if (columns.isEmpty()) {
        oError = MissingKey(QStringLiteral("DIMENSION"));
        return false;
    }
    TTableQuery query;
    TDimensionReader reader;
    qint64 max = 0;
    // The selection comes first because the reader is opened on the table that it finds.
    if (!SelectTableRecords(ioContext, query, oError)
        || !reader.Open(ioContext.Database, *query.Table, dimensionName, oError)
        || !MaxRecords(ioContext.Script, std::numeric_limits<qint64>::max(), max, oError))
        return false;
    const QString find = ioContext.Script.Value(QStringLiteral("FIND"));
    for (const TColumn &column : std::as_const(columns))
        oReply.AddField(column.Name, QStringLiteral("String"));
    const QSet<qint32> occurring = OccurringItems(query, reader);
    const QList<TDbItem> &items = reader.Dimension()->Items;
    // The loop runs over the dimension and not over the set, so that records follow the order of
    // the items. The index i is the item number that the set holds.
    for (qint32 i = 0; i < items.size(); ++i) {
        const TDbItem &item = items.at(i);
        if (oReply.RecordCount() >= max)
            break;
        if (!occurring.contains(i) || !ItemMatches(find, item.Name, item.Captions))
            continue;
        QVariantList record;
        // One value for each column, in the same order as the fields added above.
        for (const TColumn &column : std::as_const(columns))
            record.append(FormatItem(column.Format, item.Name, item.Captions, item.Attributes));
        oReply.AddRecord(record);
    }
    return true;
}

// Filters for AddTreeRecords; the defaults filter out no level and no node type. Level 0 means no
// limit. A null Keep means that no table restricts the tree, while an empty set would hide every
// node.
struct TTreeOptions
{
    QString Subtree;
    qint64 Level = 0;
    bool SumsOnly = false;
    bool Invisibles = false;
    const QSet<qsizetype> *Keep = nullptr; // node indexes that a table carries
};

bool TreeOptions(const TRequestScript &iScript, TTreeOptions &oOptions, QString &oError)
{
    oOptions.Subtree = Unbracket(iScript.Value(QStringLiteral("SUBTREE")));
    // A missing LEVEL line reads as "0", which is no limit. Text that is not a whole number is
    // refused, and so is a negative one.
    const QString level = iScript.Value(QStringLiteral("LEVEL"), QStringLiteral("0"));
    if (!ScriptInt(level, oOptions.Level) || oOptions.Level < 0) {
        oError = QStringLiteral("Invalid value \"%1\" for \"LEVEL\".").arg(level);
        return false;
    }
    oOptions.SumsOnly = ScriptBool(iScript.Value(QStringLiteral("SUMSONLY")));
    oOptions.Invisibles = ScriptBool(iScript.Value(QStringLiteral("INVISIBLES")));
    return true;
}

// AddNodeRecord writes its values in this order, so the two must change together.
void AddTreeFields(TServerReply &oReply)
{
    oReply.AddField(QStringLiteral("Level"), QStringLiteral("Integer"));
    oReply.AddStringFields({ QStringLiteral("Type"), QStringLiteral("Name") });
    for (int i = 1; i <= CaptionCount; ++i)
        oReply.AddField(QStringLiteral("Caption%1").arg(i), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Attributes"), QStringLiteral("String"));
    oReply.AddField(QStringLiteral("Factor"), QStringLiteral("Double"));
}

// An "Item" node shows its item's captions and attributes.
void AddNodeRecord(TServerReply &oReply,
                   const TDbDimension &iDimension,
                   const TDbTreeNode &iNode,
                   int iLevel)
{
    // The level is a parameter and not read from the node, because within a subtree the shown
    // level differs from the stored one.
    QStringList captions;
    QString attributes;
    iDimension.NodeTexts(iNode, captions, attributes);
    oReply.AddRecord(QVariantList { iLevel, iNode.Type, iNode.Name } + CaptionValues(captions)
                     + QVariantList { attributes, iNode.Factor });
}

// Depth-first, parents before children; levels renumbered from 1 within a subtree.
bool AddTreeRecords(TServerReply &oReply,
                    const TDbDimension &iDimension,
                    const TDbTree &iTree,
                    const TTreeOptions &iOptions,
                    QString &oError)
{
    qsizetype begin = 0;
    qsizetype end = 0;
    // Sets begin and end to the part of the node list to show, with end itself outside it.
    if (!TreeRange(iDimension, iTree, iOptions.Subtree, begin, end, oError))
        return false;
    AddTreeFields(oReply);
    // With a subtree whose first node has level 3 the offset is 2, so levels 3, 4 and 5 are shown
    // as 1, 2 and 3. An empty range has no first node to read, hence the test.
    const int offset = begin < end ? iTree.Nodes.at(begin).Level - 1 : 0;
    for (qsizetype i : iTree.Shown(begin, end, iOptions.Invisibles)) {
        const TDbTreeNode &node = iTree.Nodes.at(i);
        const int level = node.Level - offset;
        // A node must pass all the filters. The level limit applies to the renumbered level, so
        // LEVEL=1 within a subtree keeps the nodes at the level of its first node. Keep holds
        // indexes into the whole node list, as i is, not positions within the range.
        if ((iOptions.Keep && !iOptions.Keep->contains(i))
            || (iOptions.Level > 0 && level > iOptions.Level)
            || (iOptions.SumsOnly && node.IsItem()))
            continue;
        AddNodeRecord(oReply, iDimension, node, level);
    }
    return true;
}

bool ShowTreeItems(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString dimensionName;
    QString treeName;
    TDbDimension *dimension = nullptr;
    const TDbTree *tree = nullptr;
    TTreeOptions options;
    // The tree is looked up in the dimension found just before it, so FindDimension must come
    // first.
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), dimensionName, oError)
        || !NeededName(ioContext.Script, QStringLiteral("TREE"), treeName, oError)
        || !FindDimension(ioContext.Database, dimensionName, dimension, oError)
        || !FindTree(*dimension, treeName, tree, oError)
        || !TreeOptions(ioContext.Script, options, oError))
        return false;
    return AddTreeRecords(oReply, *dimension, *tree, options, oError);
}

// Shows a single node with its level in the whole tree, not renumbered as in AddTreeRecords. A
// name without a node gives fields and no record, and still succeeds.
bool ShowTreeItem(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    QString dimensionName;
    QString treeName;
    TDbDimension *dimension = nullptr;
    const TDbTree *tree = nullptr;
    if (!NeededName(ioContext.Script, QStringLiteral("DIMENSION"), dimensionName, oError)
        || !NeededName(ioContext.Script, QStringLiteral("TREE"), treeName, oError)
        || !FindDimension(ioContext.Database, dimensionName, dimension, oError)
        || !FindTree(*dimension, treeName, tree, oError))
        return false;
    if (!ioContext.Script.Has(QStringLiteral("ITEM"))) {
        oError = MissingKey(QStringLiteral("ITEM"));
        return false;
    }
    AddTreeFields(oReply);
    const qsizetype node
        = tree->FindNode(Unbracket(ioContext.Script.Value(QStringLiteral("ITEM"))));
    if (node >= 0)
        AddNodeRecord(oReply, *dimension, tree->Nodes.at(node), tree->Nodes.at(node).Level);
    return true;
}

// Shows a tree reduced to what a table uses. The TREE line names both dimension and tree, so
// exactly two parts are needed, neither of them empty.
bool ShowTableTree(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    if (!ioContext.Script.Has(QStringLiteral("TREE"))) {
        oError = MissingKey(QStringLiteral("TREE"));
        return false;
    }
    const QString treeValue = ioContext.Script.Value(QStringLiteral("TREE"));
    const QStringList parts = DottedParts(treeValue);
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
        oError = QStringLiteral("Invalid line \"TREE=%1\".").arg(treeValue);
        return false;
    }
    TTableQuery query;
    TDimensionReader reader;
    const TDbTree *tree = nullptr;
    TTreeOptions options;
    if (!SelectTableRecords(ioContext, query, oError)
        || !reader.Open(ioContext.Database, *query.Table, parts.at(0), oError)
        || !FindTree(*reader.Dimension(), parts.at(1), tree, oError)
        || !TreeOptions(ioContext.Script, options, oError))
        return false;
    // An item node stays when a record carries its item, a sum node when a descendant stays.
    const QSet<qint32> occurring = OccurringItems(query, reader);
    QSet<qsizetype> keep;
    // Backwards, because descendants follow their parent in the list: by the time a node is
    // reached, all below it are decided. With a sum at 0, items at 1 and 2, and only the item at 2
    // occurring, 2 is kept, 1 is not, and 0 is kept because of 2.
    for (qsizetype i = tree->Nodes.size() - 1; i >= 0; --i) {
        const TDbTreeNode &node = tree->Nodes.at(i);
        bool kept
            = node.IsItem() && occurring.contains(qint32(reader.Dimension()->FindItem(node.Name)));
        // Looks through the branch below the node, up to BranchEnd, and stops at the first kept
        // one. An item node that does not occur itself is searched in the same way.
        for (qsizetype child = i + 1; !kept && child < tree->BranchEnd(i); ++child)
            kept = keep.contains(child);
        if (kept)
            keep.insert(i);
    }
    // The set is local, which is enough because AddTreeRecords reads it before this method
    // returns.
    options.Keep = &keep;
    return AddTreeRecords(oReply, *reader.Dimension(), *tree, options, oError);
}

} // namespace

// Ties command words to handlers. SHOW SUBTREE ITEMS shares its handler with SHOW TREE ITEMS,
// which reads the SUBTREE line under either name.
void RegisterItemCommands(TCommandRegistry &ioRegistry)
{
    ioRegistry.Add({ QStringLiteral("SHOW ITEMS"), ShowItems });
    ioRegistry.Add({ QStringLiteral("SHOW ITEM"), ShowItem });
    ioRegistry.Add({ QStringLiteral("SHOW TABLE ITEMS"), ShowTableItems });
    ioRegistry.Add({ QStringLiteral("SHOW TREE ITEMS"), ShowTreeItems });
    ioRegistry.Add({ QStringLiteral("SHOW TREE ITEM"), ShowTreeItem });
    ioRegistry.Add({ QStringLiteral("SHOW TABLE TREE"), ShowTableTree });
    // The console's template on a subtree node.
    TServerCommand subtreeItems { QStringLiteral("SHOW SUBTREE ITEMS"), ShowTreeItems };
    subtreeItems.Listed = false;
    ioRegistry.Add(subtreeItems);
}

} // namespace MorvexServer
