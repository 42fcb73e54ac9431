// The result table: name lookup over the sorted case-insensitive copy, Null for indexes out of
// range against Empty for values not assigned, and the record changes callers make.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "core/logic/UtilVariant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// Builds a field from its parts; the type is a string unless the caller names another.
TField Field(qint32 iIndex, const QString &iName, TFieldType iType = ftString)
{
    TField field;
    field.Index = iIndex;
    field.Name = iName;
    field.FieldType = iType;
    return field;
}

// A table filled the way the reader fills it: two records of (Id Int64, Name String,
// Flag Boolean).
TCommandTable ReadTable()
{
    // Goes through real reply bytes and not through AddRecord, because a table that was read holds
    // its texts differently from one filled by hand. The tests on changes and on TextBytes depend
    // on that.
    TReplyWriter writer;
    writer.WriteReply({ "OK" },
                      {},
                      { { "Id", "Int64" }, { "Name", "String" }, { "Flag", "Boolean" } },
                      { { qint64(1), "one", true }, { qint64(2), "two", false } });
    TConnectionStream stream;
    stream.Write(writer.Data());
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    QString error;
    // A fatal assertion cannot be used in a function that returns a value, so a failed load is
    // recorded and the table is returned anyway.
    EXPECT_TRUE(stream.Load(output, statistic, table, error)) << error.toStdString();
    return table;
}

// Names that differ only in case may stand side by side in the field list, but a lookup by name
// reaches only the first of them.
TEST(CommandTable, LookupFindsTheFirstFieldOfACaseInsensitiveName)
{
    TCommandTable table;
    // AddField returns the number of fields after the addition, not the index of the new one.
    EXPECT_EQ(table.AddField(Field(0, "Name")), 1);
    EXPECT_EQ(table.AddField(Field(1, "name", ftInt64)), 2);
    EXPECT_EQ(table.AddField(Field(2, "Alpha")), 3);
    ASSERT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.Fields().at(1).Name, "name");

    EXPECT_EQ(table.FindFieldIndex("NAME"), 0);
    TField found;
    ASSERT_TRUE(table.FindField("nAmE", found));
    EXPECT_EQ(found.Name, "Name");
    EXPECT_EQ(found.FieldType, ftString);

    // A failed search resets its result: found still held "Name" from the search above and must
    // come back empty. In the same way the index goes from 7 to -1.
    EXPECT_FALSE(table.FindField("Missing", found));
    EXPECT_TRUE(found.Name.isEmpty());
    EXPECT_EQ(found.Index, 0);
    qint32 index = 7;
    EXPECT_FALSE(table.FindFieldIndex("Missing", index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(table.FindFieldIndex(""), -1);
}

TEST(CommandTable, SortedSearchGivesPositionOrInsertionPoint)
{
    TCommandTable table;
    // FieldCount() is read before the field is added, so it is the new field's index. "ALPHA"
    // repeats "alpha": there are five fields, but the sorted list has four entries.
    for (const char *name : { "Delta", "alpha", "Charlie", "ALPHA", "bravo" })
        table.AddField(Field(table.FieldCount(), name));
    // Four distinct names: alpha, bravo, Charlie, Delta.
    struct TCase
    {
        const char *Name;
        bool Found;
        qint32 Position;
    };
    // A missing name gives the place where it would be inserted: "Bz" sorts behind bravo and
    // before Charlie, so 2; "Zulu" sorts behind all four, so 4, one past the last entry.
    const TCase cases[] = {
        { "Alpha", true, 0 },  { "BRAVO", true, 1 }, { "delta", true, 3 },
        { "Aaron", false, 0 }, { "Bz", false, 2 },   { "Zulu", false, 4 },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        qint32 position = -1;
        EXPECT_EQ(table.FindSortedFieldIndex(c.Name, position), c.Found);
        EXPECT_EQ(position, c.Position);
        // This overload returns the position in both cases, so its result alone does not tell
        // whether the name exists.
        EXPECT_EQ(table.FindSortedFieldIndex(c.Name), c.Position);
    }
}

TEST(CommandTable, ManyFieldsInAnyOrderAreAllFound)
{
    QStringList names;
    // 7919 and 1000 have no common factor, so the 300 numbers (0, 919, 838 and so on) are all
    // different. A repeated name would break the test, since a lookup gives the first field only.
    for (int i = 0; i < 300; ++i)
        names.append(QStringLiteral("Field_%1").arg(i * 7919 % 1000));
    // The fixed seed gives the same order on every run, so a failure can be repeated.
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    TCommandTable table;
    for (const QString &name : names)
        table.AddField(Field(table.FieldCount(), name));
    // The index found is the field's place in the order of addition, not in the sorted list; the
    // lower-case search must arrive at the same field.
    for (qint32 i = 0; i < names.size(); ++i)
        ASSERT_EQ(table.FindFieldIndex(names.at(i).toLower()), i) << names.at(i).toStdString();
}

TEST(CommandTable, IndexesOutOfRangeGiveNullAndUnassignedValuesEmpty)
{
    TCommandTable table;
    table.AddField(Field(0, "A"));
    table.AddField(Field(1, "B"));
    table.AddRecord({ "a0", QVariant() });
    table.AddRecord({ "a1" }); // shorter than the fields

    struct TCase
    {
        qint32 Record;
        qint32 Field;
    };
    // The table has records 0 and 1 and fields 0 and 1, so each case is one step outside on one
    // side.
    for (const TCase &c : { TCase { -1, 0 }, TCase { 2, 0 }, TCase { 0, -1 }, TCase { 0, 2 } }) {
        SCOPED_TRACE(testing::Message() << c.Record << "," << c.Field);
        EXPECT_TRUE(VarIsNull(table.GetValue(c.Record, c.Field)));
        // Null and Empty are separate states that callers can tell apart, so an index out of range
        // must give the first and not the second.
        EXPECT_FALSE(VarIsEmpty(table.GetValue(c.Record, c.Field)));
    }
    EXPECT_EQ(table.GetValue(1, 0), QVariant("a1"));
    // A value stored as an invalid QVariant and one beyond the end of a short record read the
    // same: Empty.
    EXPECT_TRUE(VarIsEmpty(table.GetValue(0, 1)));
    EXPECT_TRUE(VarIsEmpty(table.GetValue(1, 1)));
}

TEST(CommandTable, FieldValueReadsTheCurrentRecord)
{
    TCommandTable table;
    table.AddField(Field(0, "Uid"));
    EXPECT_TRUE(VarIsNull(table.FieldValue("Uid"))); // fields, no records

    // AddRecord returns the index of the new record and also makes it the current one, which is
    // why FieldValue reads "second" after two calls.
    EXPECT_EQ(table.AddRecord({ "first" }), 0);
    EXPECT_EQ(table.AddRecord({ "second" }), 1);
    EXPECT_EQ(table.RecordIndex(), 1);
    EXPECT_EQ(table.FieldValue("uid"), QVariant("second"));
    EXPECT_TRUE(VarIsNull(table.FieldValue("Other")));

    table.SetRecordIndex(0);
    EXPECT_EQ(table.FieldValue("UID"), QVariant("first"));
    // With -1 there is no current record, and FieldValue gives Null just as it does for an unknown
    // field name.
    table.SetRecordIndex(-1);
    EXPECT_TRUE(VarIsNull(table.FieldValue("Uid")));
    table.SetRecordIndex(5); // stored unchecked, read safely
    EXPECT_TRUE(VarIsNull(table.FieldValue("Uid")));
}

TEST(CommandTable, RecordCountCutsAndAppendsRecordsWithoutValues)
{
    TCommandTable table;
    table.AddField(Field(0, "A"));
    table.AddField(Field(1, "B"));
    table.AddRecord({ "x", "y" });

    // Growing from one record to three appends two that have no values at all. GetValue gives
    // Empty for them, while RecordValue succeeds and returns an empty array.
    table.SetRecordCount(3);
    ASSERT_EQ(table.RecordCount(), 3);
    EXPECT_TRUE(VarIsEmpty(table.GetValue(2, 1)));
    TVariantArray record;
    EXPECT_TRUE(table.RecordValue(2, record));
    EXPECT_TRUE(record.isEmpty());

    // SetRecord replaces an existing record and makes it the current one. With three records,
    // index 3 is one too far, so neither the count nor the current record changes.
    table.SetRecord({ "p", "q" }, 2);
    EXPECT_EQ(table.RecordIndex(), 2);
    EXPECT_EQ(table.GetValue(2, 1), QVariant("q"));
    table.SetRecord({ "bad" }, 3); // not an existing record: nothing happens
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.RecordIndex(), 2);

    // A value set into a record without values widens it to the fields.
    table.SetValue(1, 1, 42);
    EXPECT_EQ(table.GetValue(1, 1), QVariant(42));
    // Widening the record for field 1 leaves field 0 unassigned, so it reads Empty.
    EXPECT_TRUE(VarIsEmpty(table.GetValue(1, 0)));
    // Values outside the three records and two fields are dropped: SetValue never enlarges the
    // table by a record or a field.
    for (const auto &[record, field] : { std::pair { -1, 0 }, { 3, 0 }, { 0, 2 }, { 0, -1 } })
        table.SetValue(record, field, "ignored");
    EXPECT_EQ(table.GetValue(0, 0), QVariant("x"));

    // Cutting to zero removes the records but keeps the fields, unlike Clear, which removes both.
    table.SetRecordCount(0);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.FieldCount(), 2);
    EXPECT_FALSE(table.RecordValue(0, record));
    EXPECT_TRUE(record.isEmpty());
}

TEST(CommandTable, AssignValuesReplacesRecordsOnly)
{
    TCommandTable table = ReadTable();
    table.SetRecordIndex(0);
    // The fields and the current index stay as they were, so FieldValue reads the new record 0
    // through the old field names.
    table.AssignValues({ { qint64(9), "nine", true } });
    EXPECT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.RecordIndex(), 0);
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldValue("name"), QVariant("nine"));
}

// Each change starts from a table that was just read and leaves record 0 alone, so that its three
// values can be compared afterwards in type and content.
TEST(CommandTable, ChangesToAReadTableKeepTheValuesRead)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TCommandTable &)> Change;
        qint32 Records;
    };
    const TCase cases[] = {
        { "SetValue", [](TCommandTable &t) { t.SetValue(1, 0, qint64(20)); }, 2 },
        { "AddRecord",
          [](TCommandTable &t) {
              t.AddRecord({ qint64(3), "three", true });
          },
          3 },
        { "SetRecord", [](TCommandTable &t) { t.SetRecord({ qint64(20) }, 1); }, 2 },
        { "RecordCount", [](TCommandTable &t) { t.SetRecordCount(4); }, 4 },
        { "AddField", [](TCommandTable &t) { t.AddField(Field(3, "Late")); }, 2 },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCommandTable table = ReadTable();
        c.Change(table);
        ASSERT_EQ(table.RecordCount(), c.Records);
        const QVariant id = table.GetValue(0, 0);
        // The type is checked on its own because QVariant compares numbers of different types by
        // value, so an Int would equal the Int64 expected below.
        EXPECT_EQ(id.metaType().id(), QMetaType::LongLong);
        EXPECT_EQ(id, QVariant(qint64(1)));
        EXPECT_EQ(table.GetValue(0, 1), QVariant("one"));
        EXPECT_EQ(table.GetValue(0, 2), QVariant(true));
        // Only the AddField case has a fourth field. The records read before it are one value
        // short and give Empty there.
        if (table.FieldCount() == 4) {
            EXPECT_TRUE(VarIsEmpty(table.GetValue(0, 3)));
        }
    }
}

// Texts of a read table stay in the reply's bytes until they are read: they must read as the
// reader would have decoded them, and outlive the stream and the table that read them.
TEST(CommandTable, ReadTextsOutliveTheirReplyAndReadAsDecoded)
{
    // Besides plain and empty texts there is a valid two-byte character, invalid bytes, a sequence
    // cut off at the end and an encoded surrogate. QString::fromUtf8 sets what the broken ones
    // have to read as.
    const QList<QByteArray> texts
        = { "plain", "", "K\xc3\xb6ln", "bad \xff\xfe end", "cut \xc3", "\xed\xa0\x80 surrogate" };
    TReplyWriter writer;
    writer.WriteOutput({ "OK" });
    writer.WriteFields({ { "Id", "Integer" }, { "Text", "String" } });
    // The writer works in stream order: the number of records, then the values of each record in
    // field order, then the end mark.
    writer.BeginRecords(qint32(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        writer.WriteInt32(qint32(i));
        writer.WriteUtf8(texts.at(i));
    }
    writer.WriteEnd();
    const auto expectTexts = [&texts](const TCommandTable &iTable) {
        ASSERT_EQ(iTable.RecordCount(), texts.size());
        for (qint32 i = 0; i < texts.size(); ++i) {
            const QVariant value = iTable.GetValue(i, 1);
            EXPECT_EQ(value.metaType().id(), QMetaType::QString) << i;
            // An empty text has to arrive as an empty string that is not null, which keeps it
            // apart from a value never assigned.
            EXPECT_FALSE(value.toString().isNull()) << "an empty text is not unassigned";
            EXPECT_EQ(value.toString(), QString::fromUtf8(texts.at(i))) << i;
            EXPECT_EQ(iTable.GetValue(i, 0), QVariant(i));
        }
    };

    struct TCase
    {
        const char *Name;
        // Gives the table to check after doing what may leave it without its bytes.
        std::function<TCommandTable(TConnectionStream &, TCommandTable &)> Keep;
    };
    const TCase cases[] = {
        { "read", [](TConnectionStream &, TCommandTable &t) { return t; } },
        { "copied, then the original cleared",
          [](TConnectionStream &, TCommandTable &t) {
              // The copy is made before the original is cleared, so it has to keep the reply's
              // bytes alive by itself.
              TCommandTable copy(t);
              t.Clear();
              return copy;
          } },
        { "assigned over a filled table, then the original cleared",
          [](TConnectionStream &, TCommandTable &t) {
              // The target already holds a reply of its own with other fields; the assignment must
              // replace both its fields and its texts.
              TCommandTable other = ReadTable();
              other = t;
              t.Clear();
              return other;
          } },
        { "the stream reused for another reply",
          [](TConnectionStream &iStream, TCommandTable &t) {
              // Both the stream and the original table take in the second reply, while the copy
              // must still give the texts of the first.
              TCommandTable copy(t);
              TReplyWriter next;
              next.WriteReply({ "OK" }, {}, { { "Other", "String" } }, { { "x" }, { "y" } });
              iStream.Write(next.Data());
              QStringList output;
              QStringList statistic;
              QString error;
              EXPECT_TRUE(iStream.Load(output, statistic, t, error));
              EXPECT_EQ(t.GetValue(1, 0), QVariant("y"));
              return copy;
          } },
        { "a record appended (the texts become values)",
          [](TConnectionStream &, TCommandTable &t) {
              TCommandTable copy(t);
              copy.AddRecord({ 99, "new" });
              t.Clear();
              EXPECT_EQ(copy.GetValue(qint32(copy.RecordCount()) - 1, 1), QVariant("new"));
              // The extra record is taken off again, from 7 back to 6, because expectTexts
              // compares the count. The texts checked then are the ones converted by AddRecord.
              copy.SetRecordCount(copy.RecordCount() - 1);
              return copy;
          } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionStream stream;
        ASSERT_TRUE(stream.Write(writer.Data()));
        TCommandTable table;
        QStringList output;
        QStringList statistic;
        QString error;
        ASSERT_TRUE(stream.Load(output, statistic, table, error)) << error.toStdString();
        // Load takes the whole reply out of the stream, so the table cannot rely on the stream for
        // its texts.
        EXPECT_EQ(stream.Size(), 0);
        expectTexts(c.Keep(stream, table));
    }
}

// TextBytes gives the undecoded bytes of a text and returns false where there are none: for other
// types and for indexes out of range.
TEST(CommandTable, TextBytesGiveTheReadTextsOnly)
{
    TCommandTable table = ReadTable();
    QByteArrayView bytes;
    ASSERT_TRUE(table.TextBytes(1, 1, bytes));
    EXPECT_EQ(bytes, "two");
    EXPECT_FALSE(table.TextBytes(1, 0, bytes)) << "an Int64";
    EXPECT_FALSE(table.TextBytes(2, 1, bytes)) << "out of range";
    EXPECT_FALSE(table.TextBytes(-1, 1, bytes));
    // Changing one value of record 0 turns the texts of the whole table into values, so record 1
    // has no bytes to give either, though its text still reads the same.
    table.SetValue(0, 1, "changed");
    EXPECT_FALSE(table.TextBytes(1, 1, bytes)) << "a changed table holds values";
    EXPECT_EQ(table.GetValue(1, 1), QVariant("two"));
}

TEST(CommandTable, ClearRemovesEverything)
{
    TCommandTable table = ReadTable();
    table.Clear();
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.RecordIndex(), -1);
    EXPECT_EQ(table.FindFieldIndex("Id"), -1);
    // In an empty list the insertion point is 0, so this result does not mean that "Id" was found;
    // the lookup above gives -1.
    EXPECT_EQ(table.FindSortedFieldIndex("Id"), 0);
}

} // namespace
