/*
 * Looks up, reads, changes and checks the in-memory database: trees stored as flat lists with
 * levels, items found through a lower-case name index, and table columns that hold one value per
 * record. Tree walks find a node's branch from the levels alone, so they rely on the level order
 * that Validate checks. Table records store item numbers, which Value turns back into names and
 * InSubtable compares as text. ShapeColumns has to run before AppendRecord, and IndexItems after a
 * direct change to Items. Validate tests dimensions before tables and stops at the first error.
 */
#include "server/TypeDatabase.h"

#include <limits>

namespace MorvexServer {

qsizetype TDbTree::FindNode(const QString &iName) const
{
    return FindByName(Nodes, iName);
}

// The branch ends at the first later node that is not deeper. With levels 1, 2, 3, 2, 1 the branch
// of index 0 ends at 4 and that of index 1 at 3; a node without children gives iIndex + 1.
qsizetype TDbTree::BranchEnd(qsizetype iIndex) const
{
    const int level = Nodes.at(iIndex).Level;
    qsizetype end = iIndex + 1;
    while (end < Nodes.size() && Nodes.at(end).Level > level)
        ++end;
    return end;
}

QList<QPair<qsizetype, double>> TDbTree::Leaves(qsizetype iIndex) const
{
    QList<QPair<qsizetype, double>> leaves;
    // An item stands for itself with factor 1; its own Factor is left out, as that applies only on
    // the way from its parent.
    if (Nodes.at(iIndex).IsItem()) {
        leaves.append({ iIndex, 1.0 });
        return leaves;
    }
    // factors[k]: product of the factors from below iIndex down to the last node of depth k.
    QList<double> factors { 1.0 };
    const int rootLevel = Nodes.at(iIndex).Level;
    const qsizetype end = BranchEnd(iIndex);
    for (qsizetype i = iIndex + 1; i < end; ++i) {
        const TDbTreeNode &node = Nodes.at(i);
        const qsizetype depth = node.Level - rootLevel;
        // Dropping the entries from this depth on forgets the previous sibling's branch. Below a
        // root of level 1, a level 2 node with factor 2 gives {1, 2} and its level 3 child with
        // factor -0.5 gives {1, 2, -1}; a following level 2 node with factor 3 cuts back to {1}
        // and gives {1, 3}.
        factors.resize(depth);
        factors.append(factors.at(depth - 1) * node.Factor);
        if (node.IsItem())
            leaves.append({ i, factors.at(depth) });
    }
    return leaves;
}

QList<qsizetype> TDbTree::Shown(qsizetype iBegin, qsizetype iEnd, bool iInvisibles) const
{
    QList<qsizetype> shown;
    int hiddenBelow = std::numeric_limits<int>::max(); // level of an invisible ancestor
    for (qsizetype i = iBegin; i < iEnd; ++i) {
        const TDbTreeNode &node = Nodes.at(i);
        // Still inside a hidden branch. After an invisible node of level 2, levels 3 and 4 are
        // skipped, and the next node of level 2 or less is judged by its own flag.
        if (node.Level > hiddenBelow)
            continue;
        hiddenBelow = std::numeric_limits<int>::max();
        if (!node.Visible && !iInvisibles) {
            hiddenBelow = node.Level;
            continue;
        }
        shown.append(i);
    }
    return shown;
}

void TDbDimension::NodeTexts(const TDbTreeNode &iNode,
                             QStringList &oCaptions,
                             QString &oAttributes) const
{
    oCaptions = iNode.Captions;
    oAttributes = iNode.Attributes;
    // An item node whose name is not in the index keeps the node's own texts.
    const qsizetype item = iNode.IsItem() ? FindItem(iNode.Name) : -1;
    if (item >= 0) {
        oCaptions = Items.at(item).Captions;
        oAttributes = Items.at(item).Attributes;
    }
}

// The result is a position in Items, or -1. It is right only while FItemIndex matches Items, so
// inserting, removing or renaming items directly calls for IndexItems.
qsizetype TDbDimension::FindItem(const QString &iName) const
{
    return FItemIndex.value(iName.toLower(), -1);
}

void TDbDimension::AddItem(const TDbItem &iItem)
{
    Items.append(iItem);
    Items.last().Captions = NormalizedCaptions(Items.last().Captions);
    const QString key = iItem.Name.toLower();
    // The first item of a name keeps the index entry. A duplicate is still appended, and
    // ValidateDimension finds it because its name leads back to the earlier position.
    if (!FItemIndex.contains(key))
        FItemIndex.insert(key, Items.size() - 1);
}

void TDbDimension::IndexItems()
{
    // Positions may have shifted, so the index is built anew, with the same rule as in AddItem
    // that the first of equal names wins.
    FItemIndex.clear();
    for (qsizetype i = 0; i < Items.size(); ++i) {
        const QString key = Items.at(i).Name.toLower();
        if (!FItemIndex.contains(key))
            FItemIndex.insert(key, i);
    }
}

QString FieldKindName(TDbFieldKind iKind)
{
    switch (iKind) {
    case TDbFieldKind::Dimension:
        return QStringLiteral("Dimension");
    case TDbFieldKind::Double:
        return QStringLiteral("Double");
    case TDbFieldKind::String:
        return QStringLiteral("String");
    }
    return {};
}

// Compares with the output of FieldKindName, so both directions share one spelling; a new kind
// must also join this list. The match is case-sensitive, and oKind stays unchanged when nothing
// matches.
bool FieldKindFromName(const QString &iName, TDbFieldKind &oKind)
{
    for (TDbFieldKind kind :
         { TDbFieldKind::Dimension, TDbFieldKind::Double, TDbFieldKind::String }) {
        if (FieldKindName(kind) == iName) {
            oKind = kind;
            return true;
        }
    }
    return false;
}

// Both indexes must be in range, and the column must already be shaped and filled.
QVariant TDbTable::Value(const TDbDatabase &iDatabase, qsizetype iField, qsizetype iRecord) const
{
    const TDbField &field = Fields.at(iField);
    const TDbColumn &column = Columns.at(iField);
    switch (field.Kind) {
    case TDbFieldKind::Dimension: {
        const TDbDimension *dimension = iDatabase.FindDimension(field.Dimension);
        const qint32 item = column.Items.at(iRecord);
        // The -1 of a record not yet filled, a number past the items or an unknown dimension gives
        // an empty text.
        return dimension && item >= 0 && item < dimension->Items.size()
            ? dimension->Items.at(item).Name
            : QString();
    }
    case TDbFieldKind::Double:
        return column.Numbers.at(iRecord);
    case TDbFieldKind::String:
        return column.Texts.at(iRecord);
    }
    return {};
}

// A subtable without conditions takes in every record. Within one condition the item list and the
// range must both hold, and an empty list or bound sets no limit.
bool TDbTable::InSubtable(const TDbDatabase &iDatabase,
                          const TDbSubtable &iSubtable,
                          qsizetype iRecord) const
{
    for (const TDbCondition &condition : iSubtable.Conditions) {
        const qsizetype field = FindField(condition.Field);
        // A condition on a field the table lacks can't be met, so the record is left out.
        if (field < 0)
            return false;
        const QString value = Value(iDatabase, field, iRecord).toString();
        if (!condition.Items.isEmpty() && !condition.Items.contains(value, Qt::CaseInsensitive))
            return false;
        // Both bounds are inclusive: From "2024-01-01" keeps that value itself. Unlike the item
        // list, this comparison is case-sensitive.
        if (!condition.From.isEmpty() && value < condition.From)
            return false;
        if (!condition.To.isEmpty() && value > condition.To)
            return false;
    }
    return true;
}

// Adds a placeholder to the one list that the field's kind uses, so that its length stays equal to
// RecordCount. Columns must have an entry for each field.
qsizetype TDbTable::AppendRecord()
{
    for (qsizetype f = 0; f < Fields.size(); ++f) {
        TDbColumn &column = Columns[f];
        switch (Fields.at(f).Kind) {
        case TDbFieldKind::Dimension:
            column.Items.append(-1);
            break;
        case TDbFieldKind::Double:
            column.Numbers.append(0);
            break;
        case TDbFieldKind::String:
            column.Texts.append(QString());
            break;
        }
    }
    // The count before the increment is the new record's index: with 5 records it returns 5 and
    // leaves 6.
    return RecordCount++;
}

void TDbTable::TruncateRecords(qsizetype iCount)
{
    if (iCount >= RecordCount)
        return;
    for (TDbColumn &column : Columns) {
        // The minimum keeps the unused lists empty, since resize would also grow them. Cutting a
        // Double column from 5 records to 3 leaves 3 numbers, but still 0 items and 0 texts.
        column.Items.resize(std::min(column.Items.size(), iCount));
        column.Numbers.resize(std::min(column.Numbers.size(), iCount));
        column.Texts.resize(std::min(column.Texts.size(), iCount));
    }
    RecordCount = iCount;
}

void TDbTable::ClearRecords()
{
    TruncateRecords(0);
}

// New columns start empty whatever RecordCount is, so this belongs before the first AppendRecord.
void TDbTable::ShapeColumns()
{
    Columns.resize(Fields.size());
}

// The pointer leads into the list and is valid only until Dimensions is changed or replaced. The
// same holds for the other Find methods that return pointers.
TDbDimension *TDbDatabase::FindDimension(const QString &iName)
{
    const qsizetype i = FindByName(Dimensions, iName);
    return i < 0 ? nullptr : &Dimensions[i];
}

const TDbDimension *TDbDatabase::FindDimension(const QString &iName) const
{
    const qsizetype i = FindByName(Dimensions, iName);
    return i < 0 ? nullptr : &Dimensions.at(i);
}

TDbTable *TDbDatabase::FindTable(const QString &iName)
{
    const qsizetype i = FindByName(Tables, iName);
    return i < 0 ? nullptr : &Tables[i];
}

const TDbTable *TDbDatabase::FindTable(const QString &iName) const
{
    const qsizetype i = FindByName(Tables, iName);
    return i < 0 ? nullptr : &Tables.at(i);
}

const TDbUser *TDbDatabase::FindUser(const QString &iName) const
{
    const qsizetype i = FindByName(Users, iName);
    return i < 0 ? nullptr : &Users.at(i);
}

const TDbCommandInfo *TDbDatabase::FindCommandInfo(const QString &iName) const
{
    const qsizetype i = FindByName(Reference, iName);
    return i < 0 ? nullptr : &Reference.at(i);
}

namespace {
bool ValidateDimension(const TDbDimension &iDimension, QString &oError)
{
    const QString where = QStringLiteral("dimension \"%1\"").arg(iDimension.Name);
    for (qsizetype i = 0; i < iDimension.Items.size(); ++i) {
        // A unique name leads back to its own position. With "A" at 0 and "a" at 1 the lookup
        // gives 0 for both, so position 1 is reported.
        if (iDimension.FindItem(iDimension.Items.at(i).Name) != i) {
            oError = QStringLiteral("The item \"%1\" of %2 occurs twice.")
                         .arg(iDimension.Items.at(i).Name, where);
            return false;
        }
    }
    for (const TDbTree &tree : iDimension.Trees) {
        // Starting from 0 forces the first node to level 1.
        int previous = 0;
        for (const TDbTreeNode &node : tree.Nodes) {
            // A level may fall by any amount but rise only by one: 1, 2, 3, 1 passes and 1, 3
            // fails. Leaves needs this, as it reads the factor of the depth just above each node.
            if (node.Level < 1 || node.Level > previous + 1) {
                oError = QStringLiteral("Tree \"%1\" of %2: node \"%3\" has level %4 after %5.")
                             .arg(tree.Name, where, node.Name)
                             .arg(node.Level)
                             .arg(previous);
                return false;
            }
            if (node.Type != QLatin1String("Item") && node.Type != QLatin1String("Sum")
                && node.Type != QLatin1String("Sum/Kpi")) {
                oError
                    = QStringLiteral("Tree \"%1\" of %2: node \"%3\" has the unknown type \"%4\".")
                          .arg(tree.Name, where, node.Name, node.Type);
                return false;
            }
            if (node.IsItem() && iDimension.FindItem(node.Name) < 0) {
                oError = QStringLiteral("Tree \"%1\" of %2: \"%3\" is not an item.")
                             .arg(tree.Name, where, node.Name);
                return false;
            }
            previous = node.Level;
        }
    }
    for (const TDbSubtree &subtree : iDimension.Subtrees) {
        const qsizetype tree = FindByName(iDimension.Trees, subtree.Tree);
        // The tree must be found first, since the second test uses its index.
        if (tree < 0 || iDimension.Trees.at(tree).FindNode(subtree.Node) < 0) {
            oError = QStringLiteral("Subtree \"%1\" of %2 names no node of a tree.")
                         .arg(subtree.Name, where);
            return false;
        }
    }
    for (const TDbFormula &formula : iDimension.Formulas) {
        for (const TDbFormulaRow &row : formula.Rows) {
            const bool isItem = row.Kind == QLatin1String("Item");
            if (!isItem && row.Kind != QLatin1String("Sum")) {
                oError = QStringLiteral(
                             "Formula \"%1\" of %2: row \"%3\" has the unknown kind \"%4\".")
                             .arg(formula.Name, where, row.Name, row.Kind);
                return false;
            }
            // The name of an "Item" row must itself be an item, while a "Sum" row's name is free.
            // Members are checked for both kinds.
            QStringList items = isItem ? QStringList { row.Name } : QStringList();
            for (const TDbFormulaMember &member : row.Members)
                items.append(member.Item);
            for (const QString &item : items) {
                if (iDimension.FindItem(item) < 0) {
                    oError = QStringLiteral("Formula \"%1\" of %2: \"%3\" is not an item.")
                                 .arg(formula.Name, where, item);
                    return false;
                }
            }
        }
    }
    return true;
}

bool ValidateTable(const TDbDatabase &iDatabase, const TDbTable &iTable, QString &oError)
{
    // All dimension references are checked before the columns, because the range check below uses
    // the found dimension without a null test.
    for (const TDbField &field : iTable.Fields) {
        if (field.Kind == TDbFieldKind::Dimension && !iDatabase.FindDimension(field.Dimension)) {
            oError
                = QStringLiteral("Table \"%1\": field \"%2\" names the unknown dimension \"%3\".")
                      .arg(iTable.Name, field.Name, field.Dimension);
            return false;
        }
    }
    for (qsizetype f = 0; f < iTable.Fields.size(); ++f) {
        const TDbField &field = iTable.Fields.at(f);
        // value() gives an empty column when Columns is too short, where at() would be out of
        // range; the size test then reports the mismatch.
        const TDbColumn &column = iTable.Columns.value(f);
        const qsizetype size = field.Kind == TDbFieldKind::Dimension ? column.Items.size()
            : field.Kind == TDbFieldKind::Double                     ? column.Numbers.size()
                                                                     : column.Texts.size();
        if (iTable.Columns.size() != iTable.Fields.size() || size != iTable.RecordCount) {
            oError = QStringLiteral("Table \"%1\": field \"%2\" holds %3 values for %4 records.")
                         .arg(iTable.Name, field.Name)
                         .arg(size)
                         .arg(iTable.RecordCount);
            return false;
        }
        if (field.Kind != TDbFieldKind::Dimension)
            continue;
        const qsizetype items = iDatabase.FindDimension(field.Dimension)->Items.size();
        for (qsizetype r = 0; r < iTable.RecordCount; ++r) {
            // A dimension value left at the -1 from AppendRecord fails here, although Value
            // accepts it. The message counts records from 1.
            if (column.Items.at(r) < 0 || column.Items.at(r) >= items) {
                oError = QStringLiteral("Table \"%1\": record %2 holds no item of \"%3\".")
                             .arg(iTable.Name)
                             .arg(r + 1)
                             .arg(field.Dimension);
                return false;
            }
        }
    }
    for (const TDbSubtable &subtable : iTable.Subtables) {
        for (const TDbCondition &condition : subtable.Conditions) {
            // InSubtable would answer false for each record on an unknown field, so the wrong name
            // is reported here instead.
            if (iTable.FindField(condition.Field) < 0) {
                oError = QStringLiteral(
                             "Table \"%1\": subtable \"%2\" names the unknown field \"%3\".")
                             .arg(iTable.Name, subtable.Name, condition.Field);
                return false;
            }
        }
    }
    return true;
}
} // namespace

bool TDbDatabase::Validate(QString &oError) const
{
    for (qsizetype i = 0; i < Dimensions.size(); ++i) {
        // FindByName returns the first match, so a later duplicate gives a smaller index. Case is
        // ignored: "Date" and "date" collide.
        if (FindByName(Dimensions, Dimensions.at(i).Name) != i) {
            oError
                = QStringLiteral("The dimension \"%1\" occurs twice.").arg(Dimensions.at(i).Name);
            return false;
        }
    }
    for (qsizetype i = 0; i < Tables.size(); ++i) {
        if (FindByName(Tables, Tables.at(i).Name) != i) {
            oError = QStringLiteral("The table \"%1\" occurs twice.").arg(Tables.at(i).Name);
            return false;
        }
    }
    for (const TDbDimension &dimension : Dimensions) {
        if (!ValidateDimension(dimension, oError))
            return false;
    }
    // The record checks compare item numbers with the dimensions' items, which have passed their
    // own checks by now.
    for (const TDbTable &table : Tables) {
        if (!ValidateTable(*this, table, oError))
            return false;
    }
    return true;
}

QStringList NormalizedCaptions(QStringList iCaptions)
{
    // 3 captions gain 7 empty ones, and of 12 the last 2 are dropped. The parameter is a copy, so
    // the caller's list stays as it was.
    iCaptions.resize(CaptionCount);
    return iCaptions;
}

} // namespace MorvexServer
