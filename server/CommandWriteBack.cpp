// Write-back: SET RECORD and SPREAD RECORDS change the table's records in memory at once, so
// that every later command of every session sees the change. Every check runs before the first
// change; items created for "CREATE=True" stay only when the whole command succeeds.

#include "server/TypeServerCommand.h"
#include "server/UtilRecordSelection.h"

namespace MorvexServer {

namespace {

// Both commands write one field of a table's selected records. ReadTarget resolves table,
// subtable, field and value; SelectRecords then finds the records, and FieldEntries lines up its
// restrictions with the table's fields. SetValue stores the result, or CreateRecord appends a
// record when nothing was selected and each dimension field has exactly one item. SET RECORD
// stores the value as given, while SPREAD RECORDS computes a value for each record from the old
// ones.
enum class TSpread { Distribution, Value, Factor, Percent, Target };

// Field indexes both the table's Fields and its Columns. Which of Number and Text counts depends
// on the field's kind: Number for a Double field, Text for a String field.
struct TWriteTarget
{
    TDbTable *Table = nullptr;
    const TDbSubtable *Subtable = nullptr;
    qsizetype Field = -1;
    double Number = 0;
    QString Text;
};

// The clients never send a carriage return inside a value; one would split a line on the way.
bool NoLoneCarriageReturn(const TRequestScript &iScript, QString &oError)
{
    for (const TScriptLine &line : iScript.Lines()) {
        if (line.Value.contains(QLatin1Char('\r'))) {
            oError = QStringLiteral("The line \"%1=\" holds a carriage return.").arg(line.Key);
            return false;
        }
    }
    return true;
}

// TABLE, SUBTABLE and the value line "[<field>].[<value>]" of key iKey. iAnyText: the value
// may set a String field.
bool ReadTarget(TCommandContext &ioContext,
                const QString &iKey,
                bool iAnyText,
                TWriteTarget &oTarget,
                QString &oError)
{
    QString name;
    if (!NoLoneCarriageReturn(ioContext.Script, oError)
        || !NeededName(ioContext.Script, QStringLiteral("TABLE"), name, oError)
        || !FindTable(ioContext.Database, name, oTarget.Table, oError)
        || !FindSubtable(*oTarget.Table,
                         Unbracket(ioContext.Script.Value(QStringLiteral("SUBTABLE"))),
                         oTarget.Subtable,
                         oError))
        return false;
    const QString value = ioContext.Script.Value(iKey);
    const QStringList parts = DottedParts(value);
    // The field name must not be empty, but the value may be: for a String field it then sets
    // empty text.
    if (parts.size() != 2 || parts.first().isEmpty()) {
        oError = QStringLiteral("Invalid line \"%1=%2\".").arg(iKey, value);
        return false;
    }
    const TDbTable &table = *oTarget.Table;
    oTarget.Field = table.FindField(parts.first());
    if (oTarget.Field < 0) {
        oError = QStringLiteral("Field \"%1\" not found in table \"%2\".")
                     .arg(parts.first(), table.Name);
        return false;
    }
    // A Double field always needs a number. A String field is accepted only where the caller
    // stores the value unchanged, since the other spread kinds calculate with it. Dimension fields
    // are refused, so SetValue has just two kinds to handle.
    const TDbFieldKind kind = table.Fields.at(oTarget.Field).Kind;
    if (kind == TDbFieldKind::Double) {
        if (!ScriptNumber(parts.at(1), oTarget.Number)) {
            oError = QStringLiteral("Invalid number \"%1\".").arg(parts.at(1));
            return false;
        }
        return true;
    }
    if (kind == TDbFieldKind::String && iAnyText) {
        oTarget.Text = parts.at(1);
        return true;
    }
    oError = QStringLiteral("Field \"%1\" of table \"%2\" is not a number field.")
                 .arg(table.Fields.at(oTarget.Field).Name, table.Name);
    return false;
}

// For a String field iNumber is ignored and the target's text is stored. The record must already
// exist in the column.
void SetValue(TWriteTarget &ioTarget, qsizetype iRecord, double iNumber)
{
    TDbColumn &column = ioTarget.Table->Columns[ioTarget.Field];
    if (ioTarget.Table->Fields.at(ioTarget.Field).Kind == TDbFieldKind::Double)
        column.Numbers[iRecord] = iNumber;
    else
        column.Texts[iRecord] = ioTarget.Text;
}

// The restriction of each dimension field of the table: its entry, or null.
QList<const TRestrictions::TEntry *> FieldEntries(const TDbTable &iTable,
                                                  const TRestrictions &iRestrictions)
{
    // One place for each field of the table, so callers can use a field index directly. Places of
    // number and text fields stay null, as do those of unrestricted dimensions. The pointers are
    // borrowed, so the restrictions must outlive the list.
    QList<const TRestrictions::TEntry *> entries(iTable.Fields.size(), nullptr);
    for (const TRestrictions::TEntry &entry : iRestrictions.Entries()) {
        if (entry.Reader.IsField())
            entries[entry.Reader.Field()] = &entry;
    }
    return entries;
}

// Appends a record with one item per dimension field; false when it lies outside the subtable.
bool CreateRecord(const TDbDatabase &iDatabase,
                  TWriteTarget &ioTarget,
                  const QList<const TRestrictions::TEntry *> &iEntries,
                  double iNumber)
{
    TDbTable &table = *ioTarget.Table;
    // The caller must have checked that every dimension field has an entry with exactly one named
    // item, because the loop below uses these entries without a test.
    const qsizetype record = table.AppendRecord();
    for (qsizetype f = 0; f < table.Fields.size(); ++f) {
        if (table.Fields.at(f).Kind == TDbFieldKind::Dimension)
            table.Columns[f].Items[record] = iEntries.at(f)->Named.first();
    }
    // InSubtable tests a record of the table, so the record is appended first and cut off again if
    // it fails. In a table of 10 records the new index is 10, and truncating to 10 restores the
    // old length.
    if (ioTarget.Subtable && !table.InSubtable(iDatabase, *ioTarget.Subtable, record)) {
        table.TruncateRecords(record);
        return false;
    }
    SetValue(ioTarget, record, iNumber);
    return true;
}

bool SetRecord(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    TWriteTarget target;
    if (!ReadTarget(ioContext, QStringLiteral("VALUE"), true, target, oError))
        return false;
    const TDbTable &table = *target.Table;
    // The subtable is left out of the request and tested record by record below. This way a record
    // that exists outside the subtable is still seen, and no second one with the same items is
    // created.
    TSelectRequest request;
    request.WriteBack = true;
    request.Lines = ioContext.Script.LinesOf({ QStringLiteral("ITEM") });
    // Items are named by dimension; the field's name names its dimension too.
    for (TScriptLine &line : request.Lines) {
        // A field "Origin" on the dimension "Country" turns [Origin].[Peru] into [Country].[Peru].
        // Lines whose first part is not a dimension field stay as they are, and the selection
        // judges them.
        QStringList parts = DottedParts(line.Value);
        const qsizetype field = table.FindField(parts.value(0));
        if (parts.size() == 2 && field >= 0
            && table.Fields.at(field).Kind == TDbFieldKind::Dimension)
            line.Value
                = QStringLiteral("[%1].[%2]").arg(table.Fields.at(field).Dimension, parts.at(1));
    }
    TSelection selection;
    if (!SelectRecords(ioContext.Database, table, request, selection, oError))
        return false;
    // Each item must belong to a field of the table, because only a field can hold it in a new
    // record.
    for (const TRestrictions::TEntry &entry : selection.Restrictions.Entries()) {
        if (!entry.Reader.IsField()) {
            oError = QStringLiteral("Dimension \"%1\" is not in table \"%2\".")
                         .arg(entry.Reader.Dimension()->Name, table.Name);
            return false;
        }
    }
    const QList<const TRestrictions::TEntry *> entries
        = FieldEntries(table, selection.Restrictions);
    // A dimension with no item, or with several, would leave the record to write undecided. This
    // check also gives CreateRecord the single item for each field that it relies on.
    for (qsizetype f = 0; f < table.Fields.size(); ++f) {
        if (table.Fields.at(f).Kind == TDbFieldKind::Dimension
            && (!entries.at(f) || entries.at(f)->Named.size() != 1)) {
            oError = QStringLiteral("Dimension \"%1\" needs exactly one item.")
                         .arg(table.Fields.at(f).Dimension);
            return false;
        }
    }
    qsizetype changed = 0;
    // Several records can carry the same items; each of those within the subtable gets the full
    // value.
    for (qsizetype r : std::as_const(selection.Records)) {
        if (target.Subtable && !table.InSubtable(ioContext.Database, *target.Subtable, r))
            continue;
        SetValue(target, r, target.Number);
        ++changed;
    }
    // A record is created only if none with these items exists at all. If some exist but lie
    // outside the subtable, the command ends with the error below.
    if (changed == 0 && selection.Records.isEmpty()) {
        if (!CreateRecord(ioContext.Database, target, entries, target.Number)) {
            oError = QStringLiteral("No records to change.");
            return false;
        }
        changed = 1;
    }
    if (changed == 0) {
        oError = QStringLiteral("No records to change.");
        return false;
    }
    oReply.AddStatistic(QStringLiteral("Changed Records=%1").arg(changed));
    return true;
}

// Undoes the items that CREATE=True added, unless the command succeeded.
class TCreatedItems
{
public:
    TCreatedItems() = default;
    // No copies: the destructor of a copy would undo the items a second time, even after Keep was
    // called on the other object.
    TCreatedItems(const TCreatedItems &) = delete;
    TCreatedItems &operator=(const TCreatedItems &) = delete;
    // Items are only appended, so cutting the list back to its noted length removes just the new
    // ones. The names are then indexed again to match the shorter list.
    ~TCreatedItems()
    {
        if (FKeep)
            return;
        for (const auto &[dimension, count] : std::as_const(FBefore)) {
            dimension->Items.resize(count);
            dimension->IndexItems();
        }
    }
    void Add(TDbDimension &ioDimension, const QString &iName)
    {
        // The length is noted only at the first addition to a dimension. With 40 items and two
        // additions, 40 is noted once; a second note of 41 would make the list grow again on undo.
        if (!std::any_of(FBefore.begin(), FBefore.end(), [&](const auto &iEntry) {
                return iEntry.first == &ioDimension;
            }))
            FBefore.append({ &ioDimension, ioDimension.Items.size() });
        ioDimension.AddItem({ iName, {}, {} });
    }
    // To be called once nothing can fail any more; until then each return undoes the additions.
    void Keep() { FKeep = true; }

private:
    QList<QPair<TDbDimension *, qsizetype>> FBefore;
    bool FKeep = false;
};

// CREATE=True: FILTER items of the table's own dimensions that are neither items nor a node of
// exactly one tree are added to their dimension, after its last item.
bool CreateItems(TCommandContext &ioContext,
                 const TDbTable &iTable,
                 TCreatedItems &ioCreated,
                 QString &oError)
{
    for (const TScriptLine &line : ioContext.Script.LinesOf({ QStringLiteral("FILTER") })) {
        const QStringList parts = DottedParts(line.Value);
        if (parts.size() != 2 || parts.first().isEmpty())
            continue; // refused by the selection
        TDimensionReader reader;
        if (!reader.Open(ioContext.Database, iTable, parts.first(), oError))
            return false;
        TDbDimension *dimension = ioContext.Database.FindDimension(reader.Dimension()->Name);
        const QString &name = parts.at(1);
        // Nothing to create: either the dimension is not a field of the table, or the item is
        // there already.
        if (!reader.IsField() || dimension->FindItem(name) >= 0)
            continue;
        // Found in exactly one tree, the name means that node and needs no item. Found in none, or
        // in two or more, it becomes a new item.
        qsizetype trees = 0;
        for (const TDbTree &tree : dimension->Trees)
            trees += tree.FindNode(name) >= 0 ? 1 : 0;
        if (trees == 1)
            continue;
        // Tested only here, where the name would otherwise become an item without a name.
        if (name.isEmpty()) {
            oError = QStringLiteral("Invalid line \"%1=%2\".").arg(line.Key, line.Value);
            return false;
        }
        ioCreated.Add(*dimension, name);
    }
    return true;
}

bool SpreadRecords(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    static const QList<QPair<QString, TSpread>> keys {
        { QStringLiteral("DISTRIBUTION"), TSpread::Distribution },
        { QStringLiteral("VALUE"), TSpread::Value },
        { QStringLiteral("FACTOR"), TSpread::Factor },
        { QStringLiteral("PERCENT"), TSpread::Percent },
        { QStringLiteral("TARGET"), TSpread::Target },
    };
    QString key;
    TSpread spread = TSpread::Value;
    // Exactly one of the five keys must be present. The second one found ends the command, and its
    // message names both.
    for (const auto &[name, kind] : keys) {
        if (!ioContext.Script.Has(name))
            continue;
        if (!key.isEmpty()) {
            oError = QStringLiteral("The lines \"%1=\" and \"%2=\" exclude each other.")
                         .arg(key, name);
            return false;
        }
        key = name;
        spread = kind;
    }
    if (key.isEmpty()) {
        oError = MissingKey(QStringLiteral("DISTRIBUTION"));
        return false;
    }
    TWriteTarget target;
    // Only VALUE may set text; the other kinds need a number to calculate with.
    if (!ReadTarget(ioContext, key, spread == TSpread::Value, target, oError))
        return false;
    const TDbTable &table = *target.Table;
    const bool create = ScriptBool(ioContext.Script.Value(QStringLiteral("CREATE")));
    const bool needAll = ScriptBool(ioContext.Script.Value(QStringLiteral("NEEDALLDIMENSIONS")));

    // Stands before the first step that can add items, so every later failure undoes them. The
    // items must exist before SelectRecords runs, because the filter lines name them.
    TCreatedItems created;
    if (create && !CreateItems(ioContext, table, created, oError))
        return false;
    TSelectRequest request;
    request.Subtable = target.Subtable;
    request.WriteBack = true;
    request.Lines
        = ioContext.Script.LinesOf({ QStringLiteral("FILTER"), QStringLiteral("FILTERTREE") });
    TSelection selection;
    if (!SelectRecords(ioContext.Database, table, request, selection, oError))
        return false;
    const QList<const TRestrictions::TEntry *> entries
        = FieldEntries(table, selection.Restrictions);
    // Stays true only if every dimension field is restricted to exactly one named item. That
    // matters just for creating a record; NEEDALLDIMENSIONS asks less, namely that each has a
    // restriction.
    bool allSingle = true;
    for (qsizetype f = 0; f < table.Fields.size(); ++f) {
        if (table.Fields.at(f).Kind != TDbFieldKind::Dimension)
            continue;
        if (!entries.at(f) && needAll) {
            oError
                = QStringLiteral("Dimension \"%1\" is missing.").arg(table.Fields.at(f).Dimension);
            return false;
        }
        allSingle = allSingle && entries.at(f) && entries.at(f)->Named.size() == 1;
    }
    const double v = target.Number;
    const QList<qsizetype> &records = selection.Records;
    if (records.isEmpty()) {
        // One record with the named items, when every dimension names exactly one.
        const double value = spread == TSpread::Factor || spread == TSpread::Percent ? 0 : v;
        // FACTOR and PERCENT have no old value to scale, so a new record gets 0; the other kinds
        // give it the whole value. If CreateRecord fails, it has already removed its record when
        // the created items are undone.
        if (!create || !allSingle || !CreateRecord(ioContext.Database, target, entries, value)) {
            oError = QStringLiteral("No records to change.");
            return false;
        }
        created.Keep();
        oReply.AddStatistic(QStringLiteral("Changed Records=1"));
        return true;
    }
    const qsizetype n = records.size();
    const bool number = table.Fields.at(target.Field).Kind == TDbFieldKind::Double;
    // The old values are copied before the first write, so that each result rests on them and not
    // on values already changed. For a text field the list is empty and is not read.
    const QList<double> old = number ? table.Columns.at(target.Field).Numbers : QList<double>();
    double sum = 0;
    for (qsizetype r : records)
        sum += number ? old.at(r) : 0;
    for (qsizetype r : records) {
        const double current = number ? old.at(r) : 0;
        double value = v;
        switch (spread) {
        case TSpread::Distribution:
            // Spreads v in proportion to the old values: 100 over 10 and 30 gives 25 and 75. A sum
            // of 0, also from 5 and -5, cannot be divided by, so v is split evenly.
            value = sum == 0 ? v / double(n) : v * current / sum;
            break;
        case TSpread::Value:
            // Each record gets the whole v; nothing is divided among them.
            break;
        case TSpread::Factor:
            value = current * v;
            break;
        case TSpread::Percent:
            // With v = 10 a value of 200 becomes 220; with v = -100 it becomes 0.
            value = current * (1 + v / 100);
            break;
        case TSpread::Target:
            // Adds the same amount to each record so that the new sum is v: for 10 and 30 with
            // target 100, (100 - 40) / 2 = 30 gives 40 and 60.
            value = current + (v - sum) / double(n);
            break;
        }
        SetValue(target, r, value);
    }
    created.Keep();
    oReply.AddStatistic(QStringLiteral("Changed Records=%1").arg(n));
    return true;
}

} // namespace

void RegisterWriteBackCommands(TCommandRegistry &ioRegistry)
{
    for (const auto &[words, handler] :
         { QPair<QString, TCommandHandler> { QStringLiteral("SET RECORD"), SetRecord },
           QPair<QString, TCommandHandler> { QStringLiteral("SPREAD RECORDS"), SpreadRecords } }) {
        // Both handlers change data that other sessions read, so both get the exclusive lock and
        // need the write right.
        TServerCommand command { words, handler };
        command.NeedsWriteRight = true;
        command.Lock = TDatabaseLock::Exclusive;
        ioRegistry.Add(command);
    }
}

} // namespace MorvexServer
