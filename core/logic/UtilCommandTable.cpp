/*
 * Stores a command's result in one of two forms: typed columns whose texts stay as bytes in the
 * reply, or rows of variants in FValues. Reading works on both forms, while changing records first
 * turns columns into rows through MoveColumnsToValues. Fields are kept in their own order in
 * FFields and, for lookup by name, in FSortedFields with FSortedKeys beside it; those two must
 * stay parallel. FRecordIndex names the current record, which FieldValue reads.
 */
#include "core/logic/UtilCommandTable.h"

#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilVariant.h"

#include <QtEndian>

#include <bit>

TCommandTable::TCommandTable() = default;

TCommandTable::~TCommandTable()
{
    Clear();
}

void TCommandTable::Clear()
{
    FFields.clear();
    FSortedFields.clear();
    FSortedKeys.clear();
    FValues.clear();
    // Columns and reply go together, since the columns hold offsets into the reply's bytes.
    FColumns.clear();
    FColumnRecordCount = 0;
    FColumnar = true;
    FReply.clear();
    FRecordIndex = -1;
}

// Texts holds the offset of a four-byte little-endian count, with the text right behind it: offset
// 100 means count at 100 to 103, text from 104. The view points into FReply and ends with it.
QByteArrayView TCommandTable::ColumnText(qsizetype iRecordIndex, qsizetype iFieldIndex) const
{
    // The reader checked the count and that its bytes lie inside the reply.
    const char *count = FReply.constData() + FColumns.at(iFieldIndex).Texts.at(iRecordIndex);
    return QByteArrayView(count + 4, qFromLittleEndian<qint32>(count));
}

QVariant TCommandTable::ColumnValue(qsizetype iRecordIndex, qsizetype iFieldIndex) const
{
    const TColumn &column = FColumns.at(iFieldIndex);
    switch (FFields.at(iFieldIndex).FieldType) {
    case ftNone:
        break;
    case ftBoolean:
        return QVariant(column.Numbers.at(iRecordIndex) != 0);
    case ftDouble:
        // Numbers holds the double's bit pattern, so the bits are reinterpreted; a plain
        // conversion would turn the pattern itself into a huge number.
        return QVariant(std::bit_cast<double>(column.Numbers.at(iRecordIndex)));
    case ftInt64:
        return QVariant(qint64(column.Numbers.at(iRecordIndex)));
    case ftInteger:
        return QVariant(qint32(column.Numbers.at(iRecordIndex)));
    case ftString: {
        // A zero-length text is the empty text, never an unassigned value.
        const QByteArrayView bytes = ColumnText(iRecordIndex, iFieldIndex);
        return QVariant(bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(bytes));
    }
    }
    return VarEmpty();
}

// Does nothing when the rows are already in use. Views handed out by TextBytes must not be used
// after it, as the reply is released.
void TCommandTable::MoveColumnsToValues()
{
    if (!FColumnar)
        return;
    TValueArray values;
    values.reserve(FColumnRecordCount);
    for (qsizetype index = 0; index < FColumnRecordCount; ++index) {
        TVariantArray record(FColumns.size());
        for (qsizetype field = 0; field < FColumns.size(); ++field)
            record[field] = ColumnValue(index, field);
        values.append(std::move(record));
    }
    // The columns go only after every row is built, because ColumnValue reads both them and the
    // reply.
    FValues = std::move(values);
    FColumns.clear();
    FColumnRecordCount = 0;
    FColumnar = false;
    FReply.clear();
}

void TCommandTable::SetRecordCount(qint32 iCount)
{
    MoveColumnsToValues();
    // A negative count empties the table. Growing appends records without slots, which GetValue
    // and SetValue allow for.
    const qsizetype count = qMax<qsizetype>(iCount, 0);
    if (count < FValues.size())
        FValues.resize(count);
    else
        FValues.insert(FValues.size(), count - FValues.size(), TVariantArray());
}

// Insertion and search both go through this key, which makes field names independent of case.
QString TCommandTable::SortKey(const QString &iName)
{
    return iName.toUpper();
}

// Binary search. On a miss iSortedIndex is the place where the key keeps the order: for "B" in
// "A", "C", "D" it tries "C", then "A", and gives 1. An empty list gives 0. Insertion relies on
// this, so the comparison must be the same for both.
bool TCommandTable::FindSortedKey(const QString &iKey, qint32 &iSortedIndex) const
{
    qint32 lo = 0;
    qint32 hi = qint32(FSortedKeys.size()) - 1;
    while (lo <= hi) {
        const qint32 mid = lo + (hi - lo) / 2;
        const int order = QString::localeAwareCompare(FSortedKeys.at(mid), iKey);
        if (order == 0) {
            iSortedIndex = mid;
            return true;
        }
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    iSortedIndex = lo;
    return false;
}

qint32 TCommandTable::AddField(const TField &iField)
{
    // Columns hold one value per field for every record; a field added after records were
    // read leaves those records shorter, which only FValues can hold.
    if (FColumnar && FColumnRecordCount > 0)
        MoveColumnsToValues();
    FFields.append(iField);
    if (FColumnar)
        FColumns.append(TColumn());
    // A repeated name still gets its place in FFields, but lookups by name keep finding the first
    // one. They return iField.Index as given here, so it has to equal the field's position in
    // FFields.
    const QString key = SortKey(iField.Name);
    qint32 position = 0;
    if (!FindSortedKey(key, position)) {
        FSortedFields.insert(position, iField);
        FSortedKeys.insert(position, key);
    }
    // The console gives the index of the new field, the add-in the new number of fields.
    return qint32(FFields.size()) - (ConsoleVariant() ? 1 : 0);
}

qint32 TCommandTable::AddRecord(TVariantArray iRecord)
{
    MoveColumnsToValues();
    FValues.append(std::move(iRecord));
    // The new record becomes the current one.
    FRecordIndex = qint32(FValues.size()) - 1;
    return FRecordIndex;
}

// An index out of range changes nothing; otherwise the replaced record becomes the current one.
void TCommandTable::SetRecord(const TVariantArray &iRecord, qint32 iRecordIndex)
{
    if (iRecordIndex < 0 || iRecordIndex >= RecordCount())
        return;
    MoveColumnsToValues();
    FValues[iRecordIndex] = iRecord;
    FRecordIndex = iRecordIndex;
}

void TCommandTable::AssignValues(const TValueArray &iValues)
{
    // The old columns are dropped without being turned into rows, since their values are replaced
    // anyway. Fields and current record stay as they are.
    FColumns = QList<TColumn>();
    FColumnRecordCount = 0;
    FColumnar = false;
    FReply.clear();
    FValues = iValues;
}

QVariant TCommandTable::GetValue(qint32 iRecordIndex, qint32 iFieldIndex) const
{
    if (iRecordIndex < 0 || iRecordIndex >= RecordCount() || iFieldIndex < 0
        || iFieldIndex >= FFields.size())
        return VarNull();
    if (FColumnar)
        return ColumnValue(iRecordIndex, iFieldIndex);
    // A record appended by SetRecordCount (or a short one given to AddRecord) holds no value
    // in this slot yet.
    const TVariantArray &record = FValues.at(iRecordIndex);
    return iFieldIndex < record.size() ? record.at(iFieldIndex) : VarEmpty();
}

void TCommandTable::SetValue(qint32 iRecordIndex, qint32 iFieldIndex, const QVariant &iValue)
{
    if (iRecordIndex < 0 || iRecordIndex >= RecordCount() || iFieldIndex < 0
        || iFieldIndex >= FFields.size())
        return;
    MoveColumnsToValues();
    TVariantArray &record = FValues[iRecordIndex];
    // A short record is widened to the full number of fields at once; the slots not written hold
    // invalid variants.
    if (record.size() <= iFieldIndex)
        record.resize(FFields.size());
    record[iFieldIndex] = iValue;
}

bool TCommandTable::FindSortedFieldIndex(const QString &iName, qint32 &iSortedIndex) const
{
    return FindSortedKey(SortKey(iName), iSortedIndex);
}

// A miss gives the insertion place, so the result alone doesn't tell whether the name exists; the
// overload with the Boolean result does.
qint32 TCommandTable::FindSortedFieldIndex(const QString &iName) const
{
    qint32 position = 0;
    FindSortedFieldIndex(iName, position);
    return position;
}

bool TCommandTable::FindFieldIndex(const QString &iName, qint32 &iIndex) const
{
    qint32 position = 0;
    if (!FindSortedFieldIndex(iName, position)) {
        iIndex = -1;
        return false;
    }
    // The position in the sorted list is not the column; the field's own Index leads back to
    // FFields and the values.
    iIndex = FSortedFields.at(position).Index;
    return true;
}

qint32 TCommandTable::FindFieldIndex(const QString &iName) const
{
    qint32 index = -1;
    FindFieldIndex(iName, index);
    return index;
}

bool TCommandTable::FindField(const QString &iName, TField &iField) const
{
    qint32 position = 0;
    if (!FindSortedFieldIndex(iName, position)) {
        iField = TField();
        return false;
    }
    iField = FSortedFields.at(position);
    return true;
}

// Null without a current record and for an unknown name. A current record that now lies past the
// end also gives null, through GetValue's range check.
QVariant TCommandTable::FieldValue(const QString &iField) const
{
    qint32 index = -1;
    if (FRecordIndex == -1 || !FindFieldIndex(iField, index))
        return VarNull();
    return GetValue(FRecordIndex, index);
}

bool TCommandTable::RecordValue(qint32 iRecordIndex, TVariantArray &iValue) const
{
    if (iRecordIndex < 0 || iRecordIndex >= RecordCount()) {
        iValue.clear();
        return false;
    }
    if (!FColumnar) {
        iValue = FValues.at(iRecordIndex);
        return true;
    }
    // In column form the record is assembled value by value, so a caller that needs one field is
    // better served by GetValue.
    iValue.resize(FColumns.size());
    for (qsizetype field = 0; field < FColumns.size(); ++field)
        iValue[field] = ColumnValue(iRecordIndex, field);
    return true;
}

// Gives a text's UTF-8 bytes without copying or converting them. This works in column form only;
// on false oBytes is untouched and GetValue is the way to the value.
bool TCommandTable::TextBytes(qint32 iRecordIndex, qint32 iFieldIndex, QByteArrayView &oBytes) const
{
    if (!FColumnar || iRecordIndex < 0 || iRecordIndex >= RecordCount() || iFieldIndex < 0
        || iFieldIndex >= FFields.size() || FFields.at(iFieldIndex).FieldType != ftString)
        return false;
    oBytes = ColumnText(iRecordIndex, iFieldIndex);
    return true;
}

// An unknown name and a field that is not numeric both give 0. Integers are added as doubles, so
// sums beyond 2^53 can lose their last digits.
double TCommandTable::FieldSum(const QString &iName) const
{
    qint32 position = 0;
    if (!FindSortedFieldIndex(iName, position))
        return 0;
    const TField &field = FSortedFields.at(position);
    if (field.FieldType != ftDouble && field.FieldType != ftInt64 && field.FieldType != ftInteger)
        return 0;
    double sum = 0;
    for (qint32 record = 0; record < RecordCount(); ++record)
        sum += GetValue(record, field.Index).toDouble();
    return sum;
}
