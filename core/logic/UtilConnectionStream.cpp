/*
 * Turns a binary server reply, collected piece by piece in one byte buffer, into output lines,
 * statistic lines and a command table. The reply is a run of named sections, and a short-lived
 * reader walks it once from front to back, moving a single position that its methods share. Each
 * of them returns false on a fault after storing the error text, and that false travels up
 * unchanged to Load. Field sections shape how later record sections are decoded, so their order in
 * the reply matters. Records go into typed columns, into rows of variants, or are merely checked,
 * depending on the table's flags.
 */
#include "core/logic/UtilConnectionStream.h"

#include "core/logic/UtilCommandTable.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <bit>
#include <new>

namespace {

// The fewest bytes a value of the type takes in a record.
qsizetype MinValueBytes(TFieldType iType)
{
    // For the fixed-size types this is also the exact size, and the record readers advance by it.
    // For a string it covers only the 4-byte count; ReadBytes checks the text behind it.
    switch (iType) {
    case ftNone:
        return 0;
    case ftBoolean:
        return 1;
    case ftInteger:
    case ftString:
        return 4;
    case ftDouble:
    case ftInt64:
        return 8;
    }
    return 0;
}

// A zero-length string is the empty text, never an unassigned value.
const QString &EmptyText()
{
    static const QString text = QStringLiteral("");
    return text;
}

// A name from the reply, short enough for a message.
QString Elided(const QString &iName)
{
    // Counted in UTF-16 units: a name of 64 stays whole, one of 65 becomes its first 64 plus three
    // dots.
    constexpr qsizetype maxLength = 64;
    return iName.size() <= maxLength ? iName : iName.left(maxLength) + QStringLiteral("...");
}

} // namespace

// One pass over a reply. Every read checks the bytes left first.
class TConnectionStream::TReader
{
public:
    // Keeps a reference to iData and raw pointers into it, so the array must outlive the reader
    // and must not be changed or reallocated meanwhile. constData() avoids a detach, which would
    // move the bytes away from those pointers.
    explicit TReader(const QByteArray &iData)
        : FData(iData)
        , FBegin(iData.constData())
        , FPos(FBegin)
        , FEnd(FBegin + iData.size())
    {
    }

    bool Read(QStringList &iOutput, QStringList &iStatistic, TCommandTable &iTable);
    const QString &Error() const { return FError; }

private:
    qsizetype Offset() const { return FPos - FBegin; }
    qsizetype Left() const { return FEnd - FPos; }
    bool Fail(qsizetype iOffset, const QString &iText);

    bool ReadInt32(qint32 &iValue);
    bool ReadBytes(QByteArrayView &iBytes);
    bool ReadLines(QStringList &iLines);
    bool ReadFields(TCommandTable &iTable);
    bool ReadRecords(TCommandTable &iTable);
    template<bool Keep> bool ReadColumnRecords(TCommandTable &iTable, qint32 iCount);
    bool ReadValueRecords(TCommandTable &iTable, qint32 iCount);
    bool ReadRecord(const TFieldArray &iFields, TVariantArray &iRecord);
    bool FailValue(qsizetype iOffset, const TField &iField);
    // Adds values that no byte of the reply backs; fails past the cap, naming iCause.
    bool CountValuesWithoutData(qsizetype iOffset, qint64 iValues, const QString &iCause);

    // Members are initialised in this order, and FPos and FEnd are computed from FBegin, so FBegin
    // has to stay ahead of them.
    const QByteArray &FData;
    const char *FBegin;
    const char *FPos;
    const char *FEnd;
    qint64 FValuesWithoutData = 0;
    qint64 FRecordsRead = 0; // of this reply, kept or not
    QString FError;
};

// Returns false in every case, so a caller can report and leave in one statement. The two-argument
// arg() replaces both places in one pass; a "%1" inside iText, perhaps from a field name in the
// reply, is therefore not taken for a placeholder.
bool TConnectionStream::TReader::Fail(qsizetype iOffset, const QString &iText)
{
    FError = QStringLiteral("Malformed reply at byte %1: %2").arg(QString::number(iOffset), iText);
    return false;
}

// On failure neither FPos nor iValue changes, so the reported offset is where the count should
// have begun.
bool TConnectionStream::TReader::ReadInt32(qint32 &iValue)
{
    if (Left() < 4)
        return Fail(
            Offset(),
            QStringLiteral("the data ends inside a 4-byte count (bytes left: %1).").arg(Left()));
    iValue = qFromLittleEndian<qint32>(FPos);
    FPos += 4;
    return true;
}

// Yields a view into the reply, not a copy, valid only while the reply's bytes stay in place. The
// count is compared with the bytes left behind it: a count of 3 followed by "abc" moves FPos by 7
// in all, while the same count followed by "ab" fails at the offset of the count.
bool TConnectionStream::TReader::ReadBytes(QByteArrayView &iBytes)
{
    const qsizetype start = Offset();
    qint32 count = 0;
    if (!ReadInt32(count))
        return false;
    if (count < 0)
        return Fail(start, QStringLiteral("a text has the negative byte count %1.").arg(count));
    if (count > Left())
        return Fail(start,
                    QStringLiteral("a text with the byte count %1 runs past the end of the "
                                   "data (bytes left: %2).")
                        .arg(count)
                        .arg(Left()));
    iBytes = QByteArrayView(FPos, count);
    FPos += count;
    return true;
}

// Appends, so a repeated section adds to the lines already there. A zero or negative count is an
// empty list. With a count of 1000000 and 40 bytes left, room for only 10 more lines is reserved.
bool TConnectionStream::TReader::ReadLines(QStringList &iLines)
{
    qint32 count = 0;
    if (!ReadInt32(count))
        return false;
    if (count <= 0)
        return true;
    // Each line takes at least its 4-byte count; a larger count fails below, not here.
    iLines.reserve(iLines.size() + qMin<qsizetype>(count, Left() / 4));
    for (qint32 i = 0; i < count; ++i) {
        QByteArrayView bytes;
        if (!ReadBytes(bytes))
            return false;
        iLines.append(QString::fromUtf8(bytes));
    }
    return true;
}

// Fields are added one at a time, so those before a fault stay in the table. The count needs no
// check of its own: each field takes at least 8 bytes for its two texts, and an excessive count
// soon fails in ReadBytes. A zero or negative count adds nothing.
bool TConnectionStream::TReader::ReadFields(TCommandTable &iTable)
{
    qint32 count = 0;
    if (!ReadInt32(count))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        // A field after "Records" gives every record read so far a value without data,
        // whether or not the table keeps them.
        if (FRecordsRead > 0
            && !CountValuesWithoutData(
                Offset(),
                FRecordsRead,
                QStringLiteral("the field %1 after %2 records").arg(i + 1).arg(FRecordsRead)))
            return false;
        QByteArrayView name;
        QByteArrayView typeName;
        if (!ReadBytes(name) || !ReadBytes(typeName))
            return false;
        TField field;
        // The index restarts at 0 with each "Fields" section.
        field.Index = i;
        field.Name = QString::fromUtf8(name);
        field.FieldType = FieldTypeOfWord(typeName);
        iTable.AddField(field);
    }
    return true;
}

// Must bound the count before a reader runs, because the readers allocate for the whole count up
// front. Two limits share that work: the bytes left for values that take data, and a fixed cap for
// values that take none.
bool TConnectionStream::TReader::ReadRecords(TCommandTable &iTable)
{
    const qsizetype start = Offset();
    qint32 count = 0;
    if (!ReadInt32(count))
        return false;
    if (count <= 0)
        return true;

    const TFieldArray fields = iTable.Fields();
    qsizetype minBytes = 0;
    // A record without fields takes no bytes at all, so it is counted as one value itself;
    // otherwise a huge count of such records would pass both limits.
    qint64 withoutData = fields.isEmpty() ? 1 : 0;
    for (const TField &field : fields) {
        minBytes += MinValueBytes(field.FieldType);
        withoutData += field.FieldType == ftNone ? 1 : 0;
    }
    // Check the count against the data before anything is allocated for it.
    if (minBytes > 0 && count > Left() / minBytes)
        return Fail(start,
                    QStringLiteral("the record count %1 at %2 bytes or more per record runs past "
                                   "the end of the data (bytes left: %3).")
                        .arg(count)
                        .arg(minBytes)
                        .arg(Left()));
    if (!CountValuesWithoutData(
            start, withoutData * count, QStringLiteral("the record count %1").arg(count)))
        return false;

    // FKeepRecords is tested first: when it is off, FColumnar has no effect and the records are
    // only validated.
    const bool read = !iTable.FKeepRecords ? ReadColumnRecords<false>(iTable, count)
        : iTable.FColumnar                 ? ReadColumnRecords<true>(iTable, count)
                                           : ReadValueRecords(iTable, count);
    if (read)
        FRecordsRead += count;
    return read;
}

// The sum runs over the whole reply, not one section. After 600000 records a first late field
// brings it to 600000, which passes; a second brings it to 1200000, above the cap of 1048576, and
// fails. The message names the values of the last step, not the sum.
bool TConnectionStream::TReader::CountValuesWithoutData(qsizetype iOffset,
                                                        qint64 iValues,
                                                        const QString &iCause)
{
    FValuesWithoutData += iValues;
    if (FValuesWithoutData <= TConnectionStream::MaxValuesWithoutData)
        return true;
    return Fail(iOffset,
                QStringLiteral("%1 would make %2 values that take no data (fields of an unknown "
                               "type, or records without fields); at most %3 are accepted.")
                    .arg(iCause)
                    .arg(iValues)
                    .arg(TConnectionStream::MaxValuesWithoutData));
}

template<bool Keep>
bool TConnectionStream::TReader::ReadColumnRecords(TCommandTable &iTable, qint32 iCount)
{
    // Each column is sized for all records first and filled through plain pointers; on a
    // fault the columns are cut back to the records read whole. A text is kept as the place
    // of its count in the reply, whose bytes the table shares; without Keep every value is
    // checked and none is kept.
    struct TSink
    {
        TFieldType Type;
        quint64 *Numbers;
        qsizetype *Texts;
    };
    // A reference suffices here, since no field is added while records are read.
    const TFieldArray &fields = iTable.FFields;
    // Records of an earlier section stay in front. With 3 done and 2 more to come the columns grow
    // to 5, and record 0 of this section lands in row 3.
    const qsizetype done = iTable.FColumnRecordCount;
    QVarLengthArray<TSink, 16> sinks;
    bool texts = false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Both pointers stay null for a field without data and whenever Keep is false; the loop
        // below writes through them only under Keep and for the matching type.
        TSink sink { fields.at(i).FieldType, nullptr, nullptr };
        if (Keep) {
            TCommandTable::TColumn &column = iTable.FColumns[i];
            if (sink.Type == ftString) {
                // The pointer is taken after the resize, which may move the storage. The column
                // must not be resized again until the loop is done with it.
                column.Texts.resize(done + iCount);
                sink.Texts = column.Texts.data() + done;
                texts = true;
            } else if (sink.Type != ftNone) {
                column.Numbers.resize(done + iCount);
                sink.Numbers = column.Numbers.data() + done;
            }
        }
        sinks.append(sink);
    }
    // A table is cleared before a reply is read into it, so its texts point into this reply.
    if (texts && !iTable.FReply.isSharedWith(FData))
        iTable.FReply = FData;
    // The size tests make this shrink only. A plain resize would also grow the array a column does
    // not use, for example Texts in a column of numbers.
    const auto cutBack = [&iTable](qsizetype iRecords) {
        if (!Keep)
            return;
        for (TCommandTable::TColumn &column : iTable.FColumns) {
            if (column.Numbers.size() > iRecords)
                column.Numbers.resize(iRecords);
            if (column.Texts.size() > iRecords)
                column.Texts.resize(iRecords);
        }
    };

    // Values lie record by record in the reply, so each turn writes one row across all columns.
    for (qint32 record = 0; record < iCount; ++record) {
        for (qsizetype i = 0; i < sinks.size(); ++i) {
            const TSink &sink = sinks.at(i);
            const qsizetype start = Offset();
            const qsizetype size = MinValueBytes(sink.Type);
            if (Left() < size) {
                // Drops the unfinished record and the rows sized for later ones. With 3 done and
                // the fault in record 1, 4 rows remain, which matches FColumnRecordCount.
                cutBack(done + record);
                return FailValue(start, fields.at(i));
            }
            // Every number is held in 64 bits: a boolean as 0 or 1, a double as its bit pattern,
            // and an integer sign-extended, so that -1 sets all 64 bits.
            switch (sink.Type) {
            case ftNone:
                break;
            case ftBoolean:
                if (Keep)
                    sink.Numbers[record] = *FPos != 0 ? 1 : 0;
                break;
            case ftDouble:
            case ftInt64:
                if (Keep)
                    sink.Numbers[record] = qFromLittleEndian<quint64>(FPos);
                break;
            case ftInteger:
                if (Keep)
                    sink.Numbers[record] = quint64(qint64(qFromLittleEndian<qint32>(FPos)));
                break;
            case ftString: {
                QByteArrayView bytes;
                if (!ReadBytes(bytes)) {
                    cutBack(done + record);
                    return false;
                }
                // The stored place is that of the 4-byte count, not of the first character, so the
                // length can be found again from it.
                if (Keep)
                    sink.Texts[record] = start;
                // Continues the loop over the fields, skipping the advance below: ReadBytes has
                // already moved past the count and the text.
                continue;
            }
            }
            FPos += size;
        }
        // Raised only after a whole record, so a fault midway never leaves a partly filled row
        // counted. The record index follows to the last row read.
        if (Keep) {
            iTable.FColumnRecordCount = done + record + 1;
            iTable.FRecordIndex = qint32(iTable.FColumnRecordCount - 1);
        }
    }
    return true;
}

// A record is built apart and handed to the table only when complete, so a fault leaves just whole
// records behind. The reserve relies on ReadRecords having bounded iCount.
bool TConnectionStream::TReader::ReadValueRecords(TCommandTable &iTable, qint32 iCount)
{
    const TFieldArray fields = iTable.Fields();
    iTable.FValues.reserve(iTable.FValues.size() + iCount);
    for (qint32 i = 0; i < iCount; ++i) {
        TVariantArray record(fields.size());
        if (!ReadRecord(fields, record))
            return false;
        iTable.AddRecord(std::move(record));
    }
    return true;
}

bool TConnectionStream::TReader::FailValue(qsizetype iOffset, const TField &iField)
{
    return Fail(iOffset,
                QStringLiteral("the data ends inside the %1 value of the field \"%2\".")
                    .arg(FieldTypeWord(iField.FieldType), Elided(iField.Name)));
}

// iRecord must already hold one slot per field, since the values are written through a plain
// pointer without a bounds check.
bool TConnectionStream::TReader::ReadRecord(const TFieldArray &iFields, TVariantArray &iRecord)
{
    QVariant *slot = iRecord.data();
    for (const TField &field : iFields) {
        const qsizetype start = Offset();
        const qsizetype size = MinValueBytes(field.FieldType);
        if (Left() < size)
            return FailValue(start, field);
        switch (field.FieldType) {
        // The slot keeps its default, invalid QVariant but is still stepped over, which keeps
        // later values aligned with their fields.
        case ftNone:
            break;
        case ftBoolean:
            *slot = QVariant(*FPos != 0);
            break;
        case ftDouble:
            *slot = QVariant(std::bit_cast<double>(qFromLittleEndian<quint64>(FPos)));
            break;
        case ftInt64:
            *slot = QVariant(qFromLittleEndian<qint64>(FPos));
            break;
        case ftInteger:
            *slot = QVariant(qFromLittleEndian<qint32>(FPos));
            break;
        case ftString: {
            QByteArrayView bytes;
            if (!ReadBytes(bytes))
                return false;
            *slot = QVariant(bytes.isEmpty() ? EmptyText() : QString::fromUtf8(bytes));
            break;
        }
        }
        // A string was already consumed by ReadBytes; adding its 4 bytes again would put every
        // later value out of step.
        if (field.FieldType != ftString)
            FPos += size;
        ++slot;
    }
    return true;
}

// Sections may repeat and come in any order, but records are decoded with the fields known at that
// point. Success needs an "End" section, and bytes after it are not looked at. An empty buffer
// fails at byte 0.
bool TConnectionStream::TReader::Read(QStringList &iOutput,
                                      QStringList &iStatistic,
                                      TCommandTable &iTable)
{
    for (;;) {
        if (Left() == 0)
            return Fail(Offset(), QStringLiteral("the data ends before the \"End\" section."));
        QByteArrayView name;
        if (!ReadBytes(name))
            return false;
        if (name == "End")
            return true;
        bool ok = true;
        if (name == "Output")
            ok = ReadLines(iOutput);
        else if (name == "Statistic")
            ok = ReadLines(iStatistic);
        else if (name == "Fields")
            ok = ReadFields(iTable);
        else if (name == "Records")
            ok = ReadRecords(iTable);
        // Any other name reads nothing: the next bytes are the next section name. Each turn
        // consumes at least the 4 bytes of a name's count, so the loop ends.
        if (!ok)
            return false;
    }
}

TConnectionStream::TConnectionStream() = default;

TConnectionStream::~TConnectionStream() = default;

// Releases only this object's hold on the bytes; a table that shares them keeps them alive.
void TConnectionStream::Clear()
{
    FData.clear();
}

bool TConnectionStream::Write(const char *iData, qsizetype iSize)
{
    // A null pointer is accepted together with size 0, which appends nothing.
    if (iSize < 0 || (!iData && iSize > 0))
        return false;
    try {
        FData.append(iData, iSize);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// iSize is the total wanted, not an addition to the current size; a value within the present
// capacity changes nothing.
bool TConnectionStream::Reserve(qsizetype iSize)
{
    if (iSize <= FData.capacity())
        return true;
    try {
        FData.reserve(iSize);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool TConnectionStream::Load(QStringList &iOutput,
                             QStringList &iStatistic,
                             TCommandTable &iCommandTable,
                             QString &iError)
{
    // Cleared before parsing, so whatever the targets hold after a failure comes from this reply.
    iOutput.clear();
    iStatistic.clear();
    iCommandTable.Clear();
    iError.clear();

    // A result table keeps the reply's bytes: no room reserved for more than came.
    if (FData.capacity() - FData.size() > qMax<qsizetype>(FData.size() / 8, 64 * 1024))
        FData.squeeze();
    bool result = false;
    try {
        TReader reader(FData);
        result = reader.Read(iOutput, iStatistic, iCommandTable);
        if (!result)
            iError = reader.Error();
    } catch (const std::bad_alloc &) {
        iError = QStringLiteral("Out of memory while reading the reply.");
        result = false;
    }
    // Reached on success, on a malformed reply and after running out of memory, so the next reply
    // starts with an empty buffer.
    Clear();
    return result;
}
