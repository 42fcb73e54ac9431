#pragma once

#include "core/logic/TypeCommand.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

// The typed result table of one server reply: fields with names and value types, and records
// as arrays of variants. Lookups by name ignore case and find the first field of a name.
//
// Reads never fail loudly: an index out of range gives Null (VarNull()), an ftNone field or a
// record that holds no value yet gives Empty (VarEmpty()).
class TCommandTable
{
public:
    TCommandTable();
    ~TCommandTable();

    void Clear();

    const TFieldArray &Fields() const { return FFields; }
    qint32 FieldCount() const { return qint32(FFields.size()); }
    qint32 RecordCount() const { return qint32(FColumnar ? FColumnRecordCount : FValues.size()); }
    qint32 RecordIndex() const { return FRecordIndex; }
    // Stored unchecked; -1 = no current record.
    void SetRecordIndex(qint32 iRecordIndex) { FRecordIndex = iRecordIndex; }
    // Cuts records off the end, or appends records that hold no value yet.
    void SetRecordCount(qint32 iCount);

    // Appends the field; the sorted copy gets it when it holds no field of that name yet. Gives
    // the new number of fields (the console: the index of the new field).
    qint32 AddField(const TField &iField);
    // Appends the record and makes it the current record; gives its index.
    qint32 AddRecord(TVariantArray iRecord);
    // Replaces an existing record and makes it current; an index out of range does nothing.
    void SetRecord(const TVariantArray &iRecord, qint32 iRecordIndex);
    // The records become iValues; the fields and RecordIndex stay.
    void AssignValues(const TValueArray &iValues);

    QVariant GetValue(qint32 iRecordIndex, qint32 iFieldIndex) const;
    // Stores the value when both indexes are in range; otherwise does nothing.
    void SetValue(qint32 iRecordIndex, qint32 iFieldIndex, const QVariant &iValue);

    // Binary search over the sorted copy; when absent, iSortedIndex is the insertion position.
    bool FindSortedFieldIndex(const QString &iName, qint32 &iSortedIndex) const;
    qint32 FindSortedFieldIndex(const QString &iName) const;
    // The field's column; -1 when absent.
    bool FindFieldIndex(const QString &iName, qint32 &iIndex) const;
    qint32 FindFieldIndex(const QString &iName) const;
    // A copy of the field, or an empty field when absent.
    bool FindField(const QString &iName, TField &iField) const;
    // The value of the named field in the current record; Null without one.
    QVariant FieldValue(const QString &iField) const;
    // A copy of the record, or an empty array and false when out of range.
    bool RecordValue(qint32 iRecordIndex, TVariantArray &iValue) const;
    // Sum of a numeric field over all records; 0 for a missing or non-numeric field.
    double FieldSum(const QString &iName) const;

    // The UTF-8 bytes of a text value still kept as read from the reply; false for any other
    // value (then read it with GetValue). Lets a caller look at many texts without making them.
    bool TextBytes(qint32 iRecordIndex, qint32 iFieldIndex, QByteArrayView &oBytes) const;

    // Off: the reader checks a reply's records but keeps none (fields, output and statistic
    // stay), for a caller that reads no records. A setting of the table: Clear keeps it.
    bool KeepRecords() const { return FKeepRecords; }
    void SetKeepRecords(bool iKeepRecords) { FKeepRecords = iKeepRecords; }

private:
    friend class TConnectionStream;

    // Records read from a reply are kept column by column in plain values, one column per
    // field, and turned into variants when read; a text stays in the reply's bytes, which the
    // table holds (FReply), until it is read. This keeps a large reply's memory and parse time
    // low. Any change through the public interface first moves the records into FValues.
    struct TColumn
    {
        QList<quint64> Numbers; // Boolean, Double (bits), Int64, Integer
        QList<qsizetype> Texts; // String: where its 4-byte count stands in FReply
    };

    static QString SortKey(const QString &iName);
    bool FindSortedKey(const QString &iKey, qint32 &iSortedIndex) const;
    QVariant ColumnValue(qsizetype iRecordIndex, qsizetype iFieldIndex) const;
    QByteArrayView ColumnText(qsizetype iRecordIndex, qsizetype iFieldIndex) const;
    void MoveColumnsToValues();

    TFieldArray FFields;
    TFieldArray FSortedFields;
    TValueArray FValues;
    qint32 FRecordIndex = -1;
    QStringList FSortedKeys; // upper-cased names of FSortedFields, same order
    bool FColumnar = true; // records are in FColumns, not FValues
    QList<TColumn> FColumns; // one per field while FColumnar
    qsizetype FColumnRecordCount = 0;
    // The reply FColumns' texts point into; shared, never copied, by copies of the table.
    QByteArray FReply;
    bool FKeepRecords = true;
};
