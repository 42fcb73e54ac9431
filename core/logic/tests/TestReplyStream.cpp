// The reply reader: every section kind, writer -> reader round trips, and malformed replies,
// which must fail with a clear text, never read past the end, never loop, and leave the
// buffer empty.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "core/logic/UtilVariant.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Gathers all that one Load call leaves behind, so a test can check the lists, the table, the
// error text and the buffer size after the stream itself is gone.
struct TParsed
{
    bool Ok = false;
    QString Error;
    QStringList Output;
    QStringList Statistic;
    TCommandTable Table;
    // Starts at -1, which no buffer size can be, so a comparison with 0 passes only once Parse has
    // stored the real size.
    qsizetype SizeAfter = -1;
};

// Each call uses a new stream and loads it once, so nothing carries over between replies. The
// setting for keeping records is made before Load, because Load fills the table while it reads. A
// failed Load is not reported here; callers look at Ok and Error.
TParsed Parse(const QByteArray &iReply, bool iKeepRecords = true)
{
    TConnectionStream stream;
    // The ASSERT macros return without a value and would not compile in a function that returns
    // TParsed, so this is an EXPECT. The size is passed along because the counts in a reply
    // contain zero bytes, which would end a terminated string early.
    EXPECT_TRUE(stream.Write(iReply.constData(), iReply.size()));
    TParsed parsed;
    parsed.Table.SetKeepRecords(iKeepRecords);
    parsed.Ok = stream.Load(parsed.Output, parsed.Statistic, parsed.Table, parsed.Error);
    parsed.SizeAfter = stream.Size();
    return parsed;
}

// The contract's example: one record with Kind (String) "Dimension" and Fixed (Boolean) true.
const QByteArray ExampleReply
    = QByteArray::fromHex("060000004f757470757401000000020000004f4b090000005374617469737469"
                          "630100000015000000536572766572204d696c6c697365636f6e64733d330600"
                          "00004669656c647302000000040000004b696e6406000000537472696e670500"
                          "0000466978656407000000426f6f6c65616e070000005265636f726473010000"
                          "000900000044696d656e73696f6e0103000000456e64");

// A reply with every section kind and every field type.
QByteArray FullReply()
{
    // The two records differ in each column, so a value taken from the wrong record shows up. The
    // cut test below repeats the texts and the Boolean values by record and column, so a change
    // here has to be made there too.
    TReplyWriter writer;
    writer.WriteReply(
        { "OK", "second line" },
        { "Server Milliseconds=3", "Records=2" },
        { { "Id", "Int64" },
          { "Amount", "Double" },
          { "Name", "String" },
          { "Count", "Integer" },
          { "Active", "Boolean" } },
        { { qint64(1), 1.5, "alpha", 7, true }, { qint64(-2), -0.25, "beta", -8, false } });
    return writer.Take();
}

TEST(ReplyStream, ContractExampleParsesAndWriterProducesItsBytes)
{
    // fromHex skips characters that are not hex digits, so a damaged literal would merely give
    // fewer bytes; this check catches that first. Output takes 20 bytes, Statistic 42, Fields 52,
    // Records 29 and End 7, which makes 150.
    ASSERT_EQ(ExampleReply.size(), 150);
    const TParsed parsed = Parse(ExampleReply);
    ASSERT_TRUE(parsed.Ok) << parsed.Error.toStdString();
    EXPECT_EQ(parsed.Output, QStringList({ "OK" }));
    EXPECT_EQ(parsed.Statistic, QStringList({ "Server Milliseconds=3" }));
    ASSERT_EQ(parsed.Table.FieldCount(), 2);
    EXPECT_EQ(parsed.Table.Fields().at(0).Name, "Kind");
    EXPECT_EQ(parsed.Table.Fields().at(0).FieldType, ftString);
    EXPECT_EQ(parsed.Table.Fields().at(1).Index, 1);
    EXPECT_EQ(parsed.Table.Fields().at(1).FieldType, ftBoolean);
    EXPECT_EQ(parsed.Table.RecordCount(), 1);
    EXPECT_EQ(parsed.Table.RecordIndex(), 0);
    // FieldValue reads from the current record, here record 0, and finds the field without regard
    // to case.
    EXPECT_EQ(parsed.Table.FieldValue("kind"), QVariant(QString("Dimension")));
    EXPECT_EQ(parsed.Table.FieldValue("FIXED"), QVariant(true));
    EXPECT_EQ(parsed.SizeAfter, 0);

    TReplyWriter writer;
    writer.WriteReply({ "OK" },
                      { "Server Milliseconds=3" },
                      { { "Kind", "String" }, { "Fixed", "Boolean" } },
                      { { "Dimension", true } });
    // Hex text keeps a mismatch readable in the failure message. With the parse above, this ties
    // reader and writer to the same fixed bytes, so a matching mistake in both cannot go unnoticed
    // as it could in a pure round trip.
    EXPECT_EQ(writer.Data().toHex(), ExampleReply.toHex());
}

TEST(ReplyStream, RoundTripKeepsEveryTypeAndValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TReplyWriter writer;
    // The two fields of unknown type stand between known ones. If the reader took even one byte
    // for them, the Integer and Boolean values behind them would be read from shifted positions.
    writer.WriteReply({ "OK" },
                      {},
                      { { "I64", "Int64" },
                        { "Dbl", "Double" },
                        { "Str", "String" },
                        { "Odd", "Decimal" }, // unknown: no bytes, Empty
                        { "Low", "string" }, // type names are case-sensitive
                        { "I32", "Integer" },
                        { "Bool", "Boolean" } },
                      { { std::numeric_limits<qint64>::min(),
                          -0.0,
                          "",
                          QVariant(),
                          QVariant(),
                          std::numeric_limits<qint32>::min(),
                          false },
                        { std::numeric_limits<qint64>::max(),
                          nan,
                          QString::fromUtf8("Zürich \xe2\x82\xac \xf0\x9f\x98\x80"),
                          QVariant(),
                          QVariant(),
                          std::numeric_limits<qint32>::max(),
                          true } });
    const TParsed parsed = Parse(writer.Take());
    ASSERT_TRUE(parsed.Ok) << parsed.Error.toStdString();
    const TCommandTable &table = parsed.Table;
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.Fields().at(3).FieldType, ftNone);
    EXPECT_EQ(table.Fields().at(4).FieldType, ftNone);

    // The stored type is checked apart from the value, since QVariant can convert between number
    // types and a value of the wrong width might still compare equal.
    EXPECT_EQ(table.GetValue(0, 0).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(table.GetValue(0, 0).toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(table.GetValue(1, 0).toLongLong(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(table.GetValue(0, 1).metaType().id(), QMetaType::Double);
    // -0.0 compares equal to 0.0, so only the sign bit shows that the sign survived. NaN is
    // unequal even to itself, hence isnan on the next line.
    EXPECT_TRUE(std::signbit(table.GetValue(0, 1).toDouble()));
    EXPECT_TRUE(std::isnan(table.GetValue(1, 1).toDouble()));

    // A zero-length string is the empty text, not Empty.
    const QVariant empty = table.GetValue(0, 2);
    EXPECT_FALSE(VarIsEmpty(empty));
    EXPECT_EQ(empty.metaType().id(), QMetaType::QString);
    EXPECT_EQ(empty.toString(), QString(""));
    // QString treats a null and an empty string as equal, so the comparison before this one cannot
    // tell them apart.
    EXPECT_FALSE(empty.toString().isNull());
    EXPECT_EQ(table.GetValue(1, 2).toString(),
              QString::fromUtf8("Zürich \xe2\x82\xac \xf0\x9f\x98\x80"));

    for (qint32 record = 0; record < 2; ++record) {
        EXPECT_TRUE(VarIsEmpty(table.GetValue(record, 3)));
        EXPECT_TRUE(VarIsEmpty(table.GetValue(record, 4)));
    }
    EXPECT_EQ(table.GetValue(0, 5).metaType().id(), QMetaType::Int);
    EXPECT_EQ(table.GetValue(0, 5).toInt(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(table.GetValue(1, 5).toInt(), std::numeric_limits<qint32>::max());
    EXPECT_EQ(table.GetValue(0, 6), QVariant(false));
    EXPECT_EQ(table.GetValue(1, 6), QVariant(true));
    // The result is the position in the table, so the two fields of unknown type count as well.
    EXPECT_EQ(table.FindFieldIndex("bool"), 6);
}

// Replies built by hand, each with what it must give.
struct TLayoutCase
{
    const char *Name;
    std::function<void(TReplyWriter &)> Write;
    // Called only after the reply has parsed. An ASSERT inside it leaves just this function, and
    // the loop goes on with the next case.
    std::function<void(const TParsed &)> Check;
};

TEST(ReplyStream, SectionLayouts)
{
    const TLayoutCase cases[] = {
        { "only End",
          [](TReplyWriter &w) { w.WriteEnd(); },
          [](const TParsed &p) {
              EXPECT_TRUE(p.Output.isEmpty());
              EXPECT_TRUE(p.Statistic.isEmpty());
              EXPECT_EQ(p.Table.FieldCount(), 0);
              EXPECT_EQ(p.Table.RecordCount(), 0);
              EXPECT_EQ(p.Table.RecordIndex(), -1);
          } },
        { "unknown name consumes nothing",
          [](TReplyWriter &w) {
              // The reader takes the name alone and reads the next bytes as another section name.
              // An unknown section that carried data would therefore have that data read as names.
              w.WriteUtf8("Bogus");
              w.WriteOutput({ "OK" });
              w.WriteUtf8("output"); // names are case-sensitive
              w.WriteEnd();
          },
          [](const TParsed &p) { EXPECT_EQ(p.Output, QStringList({ "OK" })); } },
        { "repeated Output and Statistic append",
          [](TReplyWriter &w) {
              w.WriteOutput({ "OK" });
              w.WriteStatistic({ "A=1" });
              // Sections within one reply add to the lists, whereas the content from before the
              // Load call is dropped.
              w.WriteOutput({ "more" });
              w.WriteStatistic({ "B=2" });
              w.WriteEnd();
          },
          [](const TParsed &p) {
              EXPECT_EQ(p.Output, QStringList({ "OK", "more" }));
              EXPECT_EQ(p.Statistic, QStringList({ "A=1", "B=2" }));
          } },
        { "negative counts mean no items",
          [](TReplyWriter &w) {
              for (const char *name : { "Output", "Statistic", "Fields", "Records" }) {
                  w.WriteUtf8(name);
                  // No items follow the count. If -5 led to even one read, the next section name
                  // would be consumed as data and the reply would fall out of step.
                  w.WriteInt32(-5);
              }
              w.WriteEnd();
          },
          [](const TParsed &p) {
              EXPECT_TRUE(p.Output.isEmpty());
              EXPECT_EQ(p.Table.FieldCount(), 0);
              EXPECT_EQ(p.Table.RecordCount(), 0);
          } },
        { "bytes after End are not read",
          [](TReplyWriter &w) {
              w.WriteOutput({ "OK" });
              w.WriteEnd();
              // Read as another name, the first four bytes would be the byte count -1 and fail the
              // reply, so success shows that reading stopped at End. The buffer must be empty
              // afterwards all the same.
              w.WriteRaw("\xff\xff\xff\xff garbage");
          },
          [](const TParsed &p) { EXPECT_EQ(p.Output, QStringList({ "OK" })); } },
        { "any non-zero Boolean byte is true",
          [](TReplyWriter &w) {
              w.WriteFields({ { "B", "Boolean" } });
              w.BeginRecords(3);
              w.WriteByte(2);
              w.WriteByte(0);
              w.WriteByte(255);
              w.WriteEnd();
          },
          [](const TParsed &p) {
              EXPECT_EQ(p.Table.GetValue(0, 0), QVariant(true));
              EXPECT_EQ(p.Table.GetValue(1, 0), QVariant(false));
              EXPECT_EQ(p.Table.GetValue(2, 0), QVariant(true));
          } },
        { "records of two sections; the last record is current",
          [](TReplyWriter &w) {
              w.WriteFields({ { "N", "Integer" } });
              w.BeginRecords(2);
              w.WriteInt32(10);
              w.WriteInt32(11);
              // The records 10 and 11 keep the positions 0 and 1, and 12 is added as record 2.
              w.BeginRecords(1);
              w.WriteInt32(12);
              w.WriteEnd();
          },
          [](const TParsed &p) {
              EXPECT_EQ(p.Table.RecordCount(), 3);
              EXPECT_EQ(p.Table.RecordIndex(), 2);
              EXPECT_EQ(p.Table.FieldValue("n"), QVariant(12));
          } },
        { "a repeated Fields section numbers from 0 and widens later records only",
          [](TReplyWriter &w) {
              w.WriteFields({ { "A", "Integer" } });
              w.BeginRecords(1);
              w.WriteInt32(5);
              w.WriteFields({ { "B", "String" } });
              w.BeginRecords(1);
              w.WriteInt32(6);
              w.WriteString("x");
              w.WriteEnd();
          },
          [](const TParsed &p) {
              ASSERT_EQ(p.Table.FieldCount(), 2);
              // Index restarts with each Fields section, so it is 0 although the field stands at
              // position 1 in the table. GetValue goes by the table position.
              EXPECT_EQ(p.Table.Fields().at(1).Index, 0);
              EXPECT_EQ(p.Table.GetValue(0, 0), QVariant(5));
              EXPECT_TRUE(VarIsEmpty(p.Table.GetValue(0, 1))); // that record had one value
              EXPECT_EQ(p.Table.GetValue(1, 0), QVariant(6));
              EXPECT_EQ(p.Table.GetValue(1, 1), QVariant(QString("x")));
              // The stored record is not padded when a field is added later: RecordValue gives its
              // single value, while GetValue answers Empty for the missing one.
              TVariantArray first;
              ASSERT_TRUE(p.Table.RecordValue(0, first));
              EXPECT_EQ(first.size(), 1);
          } },
        { "records before any field are empty",
          [](TReplyWriter &w) {
              // Without fields a record takes no bytes, so End follows the count directly.
              w.BeginRecords(2);
              w.WriteEnd();
          },
          [](const TParsed &p) {
              EXPECT_EQ(p.Table.RecordCount(), 2);
              EXPECT_TRUE(VarIsNull(p.Table.GetValue(0, 0)));
              TVariantArray record;
              EXPECT_TRUE(p.Table.RecordValue(1, record));
              EXPECT_TRUE(record.isEmpty());
          } },
        { "records of unknown-type fields only",
          [](TReplyWriter &w) {
              w.WriteFields({ { "X", "Money" }, { "Y", "Money" } });
              // The three records add no bytes to the data, yet each is counted and answers Empty
              // for its fields.
              w.BeginRecords(3);
              w.WriteEnd();
          },
          [](const TParsed &p) {
              EXPECT_EQ(p.Table.RecordCount(), 3);
              EXPECT_TRUE(VarIsEmpty(p.Table.GetValue(2, 1)));
          } },
    };
    for (const TLayoutCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TReplyWriter writer;
        c.Write(writer);
        const TParsed parsed = Parse(writer.Take());
        // Stops the test here, because Check would otherwise judge lists and a table that were
        // only partly filled.
        ASSERT_TRUE(parsed.Ok) << parsed.Error.toStdString();
        EXPECT_EQ(parsed.SizeAfter, 0);
        c.Check(parsed);
    }
}

TEST(ReplyStream, EveryCutOfAValidReplyFailsAndKeepsWhatWasWhole)
{
    const QByteArray reply = FullReply();
    // Without a valid starting point, the failures below would say nothing about the cuts.
    ASSERT_TRUE(Parse(reply).Ok);
    const QVariantList names = { "alpha", "beta" };
    const QVariantList active = { true, false };
    qint32 lastCount = 0;
    // Runs from the empty reply to one byte short of the whole, so each cut lacks at least the
    // last byte of End.
    for (qsizetype size = 0; size < reply.size(); ++size) {
        SCOPED_TRACE(size);
        const TParsed parsed = Parse(reply.left(size));
        ASSERT_FALSE(parsed.Ok);
        EXPECT_TRUE(parsed.Error.startsWith("Malformed reply at byte "))
            << parsed.Error.toStdString();
        EXPECT_EQ(parsed.SizeAfter, 0);
        // Only whole records are kept, each with all of its values.
        const qint32 count = parsed.Table.RecordCount();
        // A longer cut can only contain more whole records, so the count may stay or rise but not
        // fall.
        EXPECT_GE(count, lastCount);
        lastCount = count;
        ASSERT_LE(count, 2);
        for (qint32 record = 0; record < count; ++record) {
            EXPECT_EQ(parsed.Table.GetValue(record, 2), names.at(record));
            // The Boolean is the last value of a record, so this shows that no record was stored
            // before it had been read to its end.
            EXPECT_EQ(parsed.Table.GetValue(record, 4), active.at(record));
        }
    }
    // The longest cuts lose only bytes of the 7-byte End section, so both records are kept
    // although the reply fails.
    EXPECT_EQ(lastCount, 2);
}

// A table that keeps no records: the reader still checks every record, and a reply reads,
// or fails, with the same text as into a table that keeps them.
TEST(ReplyStream, RecordsNotKeptAreStillChecked)
{
    const QByteArray reply = FullReply();
    // Includes the full size, so the two settings are compared on a successful reply as well as on
    // failures.
    for (qsizetype size = 0; size <= reply.size(); ++size) {
        SCOPED_TRACE(size);
        const QByteArray cut = reply.left(size);
        const TParsed kept = Parse(cut);
        TConnectionStream stream;
        ASSERT_TRUE(stream.Write(cut));
        TParsed checked;
        checked.Table.SetKeepRecords(false);
        checked.Ok = stream.Load(checked.Output, checked.Statistic, checked.Table, checked.Error);
        EXPECT_EQ(checked.Ok, kept.Ok);
        // The text holds the byte position of the fault, so it can match only if the reader walks
        // through the values that the table then drops.
        EXPECT_EQ(checked.Error, kept.Error);
        EXPECT_EQ(checked.Output, kept.Output);
        EXPECT_EQ(checked.Statistic, kept.Statistic);
        EXPECT_EQ(checked.Table.FieldCount(), kept.Table.FieldCount());
        EXPECT_EQ(checked.Table.RecordCount(), 0);
        EXPECT_EQ(checked.Table.RecordIndex(), -1);
        EXPECT_EQ(stream.Size(), 0);
        // Load clears the fields and records of a table, but must leave this setting as it was.
        EXPECT_FALSE(checked.Table.KeepRecords()) << "a setting of the table";
    }
}

TEST(ReplyStream, CorruptedBytesNeverCrashOrLoop)
{
    // Every byte set to values that turn counts negative or huge.
    const QByteArray reply = FullReply();
    // In the top byte of a count, 0x7f gives a number above two billion, and 0x80 or 0xff a
    // negative one. In a text the same values only change a character, so a corrupted reply may
    // still parse and Ok is not fixed.
    for (qsizetype at = 0; at < reply.size(); ++at) {
        for (char value : { char(0x00), char(0x7f), char(0x80), char(0xff) }) {
            // A new copy each time limits the damage to one byte; writing to it detaches it from
            // reply, which stays whole.
            QByteArray corrupt = reply;
            corrupt[at] = value;
            const TParsed parsed = Parse(corrupt);
            EXPECT_EQ(parsed.SizeAfter, 0);
            if (!parsed.Ok) {
                EXPECT_TRUE(parsed.Error.startsWith("Malformed reply at byte "));
            }
        }
    }
}

struct TMalformedCase
{
    const char *Name;
    std::function<void(TReplyWriter &)> Write;
    const char *Error; // the whole error text
};

TEST(ReplyStream, MalformedRepliesFailWithClearText)
{
    // The largest count that 4 bytes can hold; multiplying it by a record size in 32 bits would
    // overflow.
    const qint32 huge = std::numeric_limits<qint32>::max();
    const TMalformedCase cases[] = {
        { "empty data",
          [](TReplyWriter &) {},
          "Malformed reply at byte 0: the data ends before the \"End\" section." },
        { "no End",
          [](TReplyWriter &w) { w.WriteOutput({ "OK" }); },
          "Malformed reply at byte 20: the data ends before the \"End\" section." },
        { "a name cut inside its count",
          [](TReplyWriter &w) { w.WriteRaw(QByteArray("\x03\x00", 2)); },
          "Malformed reply at byte 0: the data ends inside a 4-byte count (bytes left: 2)." },
        { "negative byte count",
          [](TReplyWriter &w) { w.WriteInt32(-1); },
          "Malformed reply at byte 0: a text has the negative byte count -1." },
        { "huge byte count",
          [](TReplyWriter &w) {
              w.WriteUtf8("Output");
              // The name takes 10 bytes and this count 4, so the text starts at byte 14. The error
              // gives the start of the text's own byte count, but measures the bytes left after
              // it, here the 2 of "OK".
              w.WriteInt32(1);
              w.WriteInt32(std::numeric_limits<qint32>::max());
              w.WriteRaw("OK");
          },
          "Malformed reply at byte 14: a text with the byte count 2147483647 runs past the end of "
          "the data (bytes left: 2)." },
        { "huge line count",
          [huge](TReplyWriter &w) {
              w.WriteUtf8("Statistic");
              w.WriteInt32(huge);
              w.WriteString("A=1");
          },
          "Malformed reply at byte 24: the data ends inside a 4-byte count (bytes left: 0)." },
        { "huge field count",
          [huge](TReplyWriter &w) {
              w.WriteUtf8("Fields");
              // A field is a name and a type, here 5 and 11 bytes after the 14 of the section's
              // start, so the second field would begin at byte 30.
              w.WriteInt32(huge);
              w.WriteString("A");
              w.WriteString("Integer");
          },
          "Malformed reply at byte 30: the data ends inside a 4-byte count (bytes left: 0)." },
        { "huge record count",
          [huge](TReplyWriter &w) {
              w.WriteFields({ { "B", "Boolean" }, { "I", "Integer" } });
              // A Boolean takes 1 byte and an Integer 4, so no record is shorter than 5. Only 12
              // bytes follow the count, 5 of the one record and 7 of End, so the count is refused
              // before a record is read.
              w.BeginRecords(huge);
              w.WriteByte(1);
              w.WriteInt32(1);
              w.WriteEnd();
          },
          "Malformed reply at byte 57: the record count 2147483647 at 5 bytes or more per record "
          "runs past the end of the data (bytes left: 12)." },
        { "records without fields, 2^31-1 of them",
          [huge](TReplyWriter &w) {
              // These records take no data, so the bytes left cannot limit their number. A
              // separate limit of 1048576 such values does, with a record without fields counting
              // as one.
              w.BeginRecords(huge);
              w.WriteEnd();
          },
          "Malformed reply at byte 11: the record count 2147483647 would make 2147483647 values "
          "that take no data (fields of an unknown type, or records without fields); at most "
          "1048576 are "
          "accepted." },
        { "records of unknown-type fields only, 2^31-1 of them",
          [huge](TReplyWriter &w) {
              w.WriteFields({ { "X", "Money" } });
              w.BeginRecords(huge);
              w.WriteEnd();
          },
          "Malformed reply at byte 39: the record count 2147483647 would make 2147483647 values "
          "that take no data (fields of an unknown type, or records without fields); at most "
          "1048576 are "
          "accepted." },
        { "empty records summed over sections",
          [](TReplyWriter &w) {
              // Each section takes 15 bytes. Two make 1000000 values, which is within the limit;
              // the third would bring 1500000 and fails at its count, byte 30 + 11 = 41. The text
              // names the 500000 of that section, not the sum.
              for (int i = 0; i < 3; ++i)
                  w.BeginRecords(500000);
              w.WriteEnd();
          },
          "Malformed reply at byte 41: the record count 500000 would make 500000 values that "
          "take no data (fields of an unknown type, or records without fields); at most 1048576 "
          "are "
          "accepted." },
        { "fields after a million records without any",
          [](TReplyWriter &w) {
              // The records use up 1000000 of the 1048576. One more field would give each of them
              // a missing value, another 1000000, so the first field fails at byte 15 + 10 + 4 =
              // 29 and the other 1999 are not reached.
              w.BeginRecords(1000000);
              w.WriteUtf8("Fields");
              w.WriteInt32(2000);
              for (int i = 0; i < 2000; ++i) {
                  w.WriteString("F");
                  w.WriteString("Money");
              }
              w.WriteEnd();
          },
          "Malformed reply at byte 29: the field 1 after 1000000 records would make 1000000 "
          "values that take no data (fields of an unknown type, or records without fields); at "
          "most 1048576 are accepted." },
        { "one field per section after records",
          [](TReplyWriter &w) {
              // The records cost 1000, and each later field another 1000 even though Integer is a
              // known type. 1047 fields bring the sum to 1048000, and the next would make 1049000.
              // A section takes 30 bytes, so that field starts at 15 + 1047 * 30 + 14 = 31439.
              w.BeginRecords(1000);
              for (int i = 0; i < 2000; ++i)
                  w.WriteFields({ { "F", "Integer" } });
              w.WriteEnd();
          },
          "Malformed reply at byte 31439: the field 1 after 1000 records would make 1000 values "
          "that take no data (fields of an unknown type, or records without fields); at most "
          "1048576 are accepted." },
        { "a value cut short",
          [](TReplyWriter &w) {
              w.WriteFields({ { "S", "String" }, { "Id", "Int64" } });
              w.BeginRecords(1);
              // The least a record can take is 4 bytes for the text and 8 for the Int64. Here the
              // text alone uses those 12, so the fault shows only when Id is read at byte 71.
              w.WriteString("abcdefgh"); // the 12 bytes pass the count check
          },
          "Malformed reply at byte 71: the data ends inside the Int64 value of the field \"Id\"." },
        { "a text value running past the end",
          [](TReplyWriter &w) {
              w.WriteFields({ { "S", "String" } });
              w.BeginRecords(1);
              // Seven bytes follow the record count, more than the 4 that a text needs at least,
              // so it is the text's own check that fails.
              w.WriteInt32(100);
              w.WriteRaw("abc");
          },
          "Malformed reply at byte 44: a text with the byte count 100 runs past the end of the "
          "data (bytes left: 3)." },
    };
    // The guard counts the same whether or not the table keeps the records.
    for (const TMalformedCase &c : cases) {
        TReplyWriter writer;
        c.Write(writer);
        const QByteArray reply = writer.Take();
        for (const bool keep : { true, false }) {
            SCOPED_TRACE(std::string(c.Name) + (keep ? "" : ", records not kept"));
            const TParsed parsed = Parse(reply, keep);
            EXPECT_FALSE(parsed.Ok);
            // The whole text is compared, positions and numbers included, so a change of wording
            // in the reader has to be repeated in the table above.
            EXPECT_EQ(parsed.Error.toStdString(), std::string(c.Error));
            EXPECT_EQ(parsed.SizeAfter, 0);
        }
    }
}

TEST(ReplyStream, BufferWritesAppendAndLoadEmptiesIt)
{
    const QByteArray reply = MakeOutputReply({ "OK" });
    TConnectionStream stream;
    // A null pointer is accepted with size 0 and refused with size 3. The refused writes must
    // leave nothing behind, since Data has to equal the reply further down.
    EXPECT_TRUE(stream.Write(nullptr, 0));
    EXPECT_FALSE(stream.Write(nullptr, 3));
    EXPECT_FALSE(stream.Write("abc", -1));
    // The cut after 5 bytes falls inside the first section name, so the pieces have to join
    // wherever a write happens to end.
    EXPECT_TRUE(stream.Write(reply.left(5)));
    EXPECT_TRUE(stream.Write(reply.mid(5)));
    EXPECT_EQ(stream.Data(), reply);

    // Old content in all four arguments shows that Load resets them itself and that callers need
    // not clear them between exchanges.
    QStringList output { "stale" };
    QStringList statistic { "stale" };
    TCommandTable table;
    table.AddField({ 0, "Old", ftString });
    QString error = "stale";
    ASSERT_TRUE(stream.Load(output, statistic, table, error));
    EXPECT_EQ(output, QStringList({ "OK" }));
    EXPECT_TRUE(statistic.isEmpty());
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(stream.Size(), 0);

    // The next exchange starts from an empty buffer, not from the last reply.
    EXPECT_FALSE(stream.Load(output, statistic, table, error));
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(error, "Malformed reply at byte 0: the data ends before the \"End\" section.");

    stream.Write(reply);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
}

// The fuzz target's seed corpus: files named "valid-..." must parse, "malformed-..." must
// fail; any other file (one the fuzzer added) only has to end cleanly.
TEST(ReplyStream, SeedCorpusParsesAsNamed)
{
    // The path starts at the source directory, so the working directory does not matter. The macro
    // must be a string literal, because it is joined with the rest at compile time.
    const QDir corpus(QStringLiteral(MORVEX_SOURCE_DIR "/fuzz/corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // A wrong path gives an empty list, and the loop would then pass without reading a file.
    ASSERT_FALSE(files.isEmpty()) << corpus.path().toStdString();
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray reply = file.readAll();
        const TParsed parsed = Parse(reply);
        EXPECT_EQ(parsed.SizeAfter, 0);
        if (name.startsWith("valid-")) {
            EXPECT_TRUE(parsed.Ok) << parsed.Error.toStdString();
        } else if (name.startsWith("malformed-")) {
            EXPECT_FALSE(parsed.Ok);
        }
        if (!parsed.Ok) {
            EXPECT_TRUE(parsed.Error.startsWith("Malformed reply at byte "));
        }
        const TParsed checked = Parse(reply, false);
        EXPECT_EQ(checked.Ok, parsed.Ok) << "records not kept";
        EXPECT_EQ(checked.Error, parsed.Error) << "records not kept";
    }
}

} // namespace
