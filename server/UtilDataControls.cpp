/*
 * Answers the control commands that read or replace a table's records or a dimension's items in
 * memory. HandleDataControl takes the database lock, finds the named object and either turns it
 * into JSON or passes the new content to SetTable or SetDimension. Both setters build the new
 * state aside and put it in place only when all of the input has been accepted, so a refused
 * request changes nothing. Records store dimension items as numbers, so the JSON carries item
 * names and the setters translate them.
 */
#include "server/UtilDataControls.h"

#include <QJsonArray>

#include <mutex>
#include <shared_mutex>

namespace MorvexServer {

namespace {

// The "Records" list has the layout that SetTable reads, so what was read here can be sent back.
// Value() receives the database because an item number needs its dimension to become a name.
QJsonObject TableJson(const TDbDatabase &iDatabase, const TDbTable &iTable)
{
    QJsonArray fields;
    for (const TDbField &field : iTable.Fields)
        fields.append(QJsonObject { { QStringLiteral("Name"), field.Name },
                                    { QStringLiteral("Kind"), FieldKindName(field.Kind) } });
    QJsonArray records;
    for (qsizetype r = 0; r < iTable.RecordCount; ++r) {
        QJsonArray values;
        for (qsizetype f = 0; f < iTable.Fields.size(); ++f)
            values.append(QJsonValue::fromVariant(iTable.Value(iDatabase, f, r)));
        records.append(values);
    }
    return { { QStringLiteral("Fields"), fields }, { QStringLiteral("Records"), records } };
}

// Replaces the records and keeps fields, subtables and calculations. An empty list is valid input
// and empties the table.
bool SetTable(TDbDatabase &ioDatabase,
              TDbTable &ioTable,
              const QJsonArray &iRecords,
              QString &oError)
{
    // All work is done on this copy; an early return leaves ioTable as it was.
    TDbTable table = ioTable;
    table.ClearRecords();
    for (qsizetype r = 0; r < iRecords.size(); ++r) {
        const QJsonArray values = iRecords.at(r).toArray();
        // An entry that is no array becomes an empty one and fails here for a table with fields.
        // Messages count from 1, so r = 0 is reported as record 1.
        if (values.size() != table.Fields.size()) {
            oError = QStringLiteral("Record %1 does not hold one value per field.").arg(r + 1);
            return false;
        }
        const qsizetype record = table.AppendRecord();
        for (qsizetype f = 0; f < table.Fields.size(); ++f) {
            const TDbField &field = table.Fields.at(f);
            const QJsonValue value = values.at(f);
            if (field.Kind == TDbFieldKind::Double) {
                if (!value.isDouble()) {
                    oError = QStringLiteral("Value %1 of record %2 is not a number.")
                                 .arg(f + 1)
                                 .arg(r + 1);
                    return false;
                }
                table.Columns[f].Numbers[record] = value.toDouble();
            } else if (field.Kind == TDbFieldKind::String) {
                table.Columns[f].Texts[record] = value.toString();
            } else {
                // The dimension is used without a null test: a field of this kind must name a
                // dimension that exists, which ReadTable demands when the database is loaded.
                const qsizetype item
                    = ioDatabase.FindDimension(field.Dimension)->FindItem(value.toString());
                if (item < 0) {
                    oError = QStringLiteral("\"%1\" is not an item of \"%2\".")
                                 .arg(value.toString(), field.Dimension);
                    return false;
                }
                table.Columns[f].Items[record] = qint32(item);
            }
        }
    }
    ioTable = std::move(table);
    return true;
}

QJsonObject DimensionJson(const TDbDimension &iDimension)
{
    QJsonArray items;
    for (const TDbItem &item : iDimension.Items)
        items.append(
            QJsonObject { { QStringLiteral("Name"), item.Name },
                          { QStringLiteral("Captions"), QJsonArray::fromStringList(item.Captions) },
                          { QStringLiteral("Attributes"), item.Attributes } });
    return { { QStringLiteral("Items"), items } };
}

// Replaces the items and moves the records of all tables to the new item numbers. With old items
// A, B, C and new items C, A, a record holding 2 (C) gets 0 and one holding 0 (A) gets 1; a record
// holding 1 (B) makes the call fail. Trees, subtrees, formulas and distributions are taken over
// from the old dimension unchanged.
bool SetDimension(TDbDatabase &ioDatabase,
                  TDbDimension &ioDimension,
                  const QJsonArray &iItems,
                  QString &oError)
{
    TDbDimension dimension = ioDimension;
    dimension.Items.clear();
    // The index must be rebuilt after clearing; otherwise FindItem below could still find the old
    // names and report them as duplicates.
    dimension.IndexItems();
    for (const QJsonValue &value : iItems) {
        const QJsonObject object = value.toObject();
        const QString name = object.value(QStringLiteral("Name")).toString();
        if (name.isEmpty() || dimension.FindItem(name) >= 0) {
            oError = QStringLiteral("Item \"%1\" is empty or occurs twice.").arg(name);
            return false;
        }
        QStringList captions;
        for (const QJsonValue &caption : object.value(QStringLiteral("Captions")).toArray())
            captions.append(caption.toString());
        dimension.AddItem(
            { name, captions, object.value(QStringLiteral("Attributes")).toString() });
    }
    // Records keep their items by name.
    QList<QPair<QList<qint32> *, QList<qint32>>> remapped;
    for (TDbTable &table : ioDatabase.Tables) {
        for (qsizetype f = 0; f < table.Fields.size(); ++f) {
            if (table.Fields.at(f).Kind != TDbFieldKind::Dimension
                || table.Fields.at(f).Dimension.compare(ioDimension.Name, Qt::CaseInsensitive) != 0)
                continue;
            // A copy again: a later column or table may still refuse, and by then nothing may have
            // changed.
            QList<qint32> items = table.Columns.at(f).Items;
            for (qint32 &item : items) {
                // Old number to old name through ioDimension, then name to new number through the
                // new dimension. This is why ioDimension may not be replaced before the loops end.
                const qsizetype index = dimension.FindItem(ioDimension.Items.at(item).Name);
                if (index < 0) {
                    oError = QStringLiteral("Table \"%1\" uses the item \"%2\".")
                                 .arg(table.Name, ioDimension.Items.at(item).Name);
                    return false;
                }
                item = qint32(index);
            }
            // The address stays good because no table or column is added or removed before it is
            // used below.
            remapped.append({ &table.Columns[f].Items, items });
        }
    }
    // From here on nothing can be refused, so the columns and the item list change together.
    for (auto &[column, items] : remapped)
        *column = std::move(items);
    ioDimension = std::move(dimension);
    return true;
}

} // namespace

// Returns true for a command it knows even when the request fails; the failure is then in oStatus
// and oReply. The changes stay in memory, as nothing here saves them.
bool HandleDataControl(TMorvexServer &ioServer,
                       const QString &iCommand,
                       const QJsonObject &iRequest,
                       int &oStatus,
                       QJsonObject &oReply)
{
    const bool table = iCommand == QLatin1String("table") || iCommand == QLatin1String("table/set");
    const bool dimension
        = iCommand == QLatin1String("dimension") || iCommand == QLatin1String("dimension/set");
    if (!table && !dimension)
        return false;
    const bool set = iCommand.endsWith(QLatin1String("/set"));
    // Both locks start open and one of them is taken: exclusive for a "/set" command, shared for
    // reading. It is held until the return, because the JSON is built from the live database.
    std::unique_lock lock(ioServer.DatabaseLock(), std::defer_lock);
    std::shared_lock sharedLock(ioServer.DatabaseLock(), std::defer_lock);
    if (set)
        lock.lock();
    else
        sharedLock.lock();
    TDbDatabase &database = ioServer.Database();
    const QString name
        = iRequest.value(table ? QStringLiteral("Table") : QStringLiteral("Dimension")).toString();
    QString error;
    oStatus = 200;
    if (table) {
        TDbTable *found = database.FindTable(name);
        if (!found)
            error = QStringLiteral("Table \"%1\" not found.").arg(name);
        else if (!set)
            oReply = TableJson(database, *found);
        else if (SetTable(
                     database, *found, iRequest.value(QStringLiteral("Records")).toArray(), error))
            oReply = { { QStringLiteral("Ok"), true } };
    } else {
        TDbDimension *found = database.FindDimension(name);
        if (!found)
            error = QStringLiteral("Dimension \"%1\" not found.").arg(name);
        else if (!set)
            oReply = DimensionJson(*found);
        else if (SetDimension(
                     database, *found, iRequest.value(QStringLiteral("Items")).toArray(), error))
            oReply = { { QStringLiteral("Ok"), true } };
    }
    // An error text decides the outcome, so each failing branch above must set one.
    if (!error.isEmpty()) {
        oStatus = 400;
        oReply = { { QStringLiteral("Error"), error } };
    }
    return true;
}

} // namespace MorvexServer
