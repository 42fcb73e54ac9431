#pragma once

#include "core/logic/TypeCommand.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Writes the server's binary reply format: the exact inverse of TConnectionStream::Load.
// All numbers little-endian; a string is an int32 byte count and that many UTF-8 bytes.
// Sections: "Output", "Statistic", "Fields", "Records", "End".
class TReplyWriter
{
public:
    struct TField
    {
        QString Name;
        QString TypeName; // a word of FieldTypeWords, or anything else
    };

    void WriteInt32(qint32 iValue);
    void WriteInt64(qint64 iValue);
    void WriteDouble(double iValue);
    void WriteByte(quint8 iValue);
    void WriteString(const QString &iText);
    void WriteUtf8(QByteArrayView iUtf8);
    void WriteRaw(QByteArrayView iBytes);

    void WriteOutput(const QStringList &iLines);
    void WriteStatistic(const QStringList &iLines);
    // Writes the "Fields" section and remembers the types for WriteRecord.
    void WriteFields(const QList<TField> &iFields);
    // Writes the section name "Records" and the count; the records follow.
    void BeginRecords(qint32 iCount);
    // One record: one value per field of the last WriteFields, encoded by its type; fields
    // of an unknown type take no bytes.
    void WriteRecord(const QVariantList &iValues);
    void WriteEnd();

    // Output, Statistic, Fields, Records and End in one go.
    void WriteReply(const QStringList &iOutput,
                    const QStringList &iStatistic,
                    const QList<TField> &iFields,
                    const QList<QVariantList> &iRecords);

    const QByteArray &Data() const { return FData; }
    QByteArray Take();
    void Clear();

private:
    QByteArray FData;
    QList<TFieldType> FKinds;
};

// A reply whose output is the given lines (an error reply when the first line is not "OK").
QByteArray MakeOutputReply(const QStringList &iOutput, const QStringList &iStatistic = {});
