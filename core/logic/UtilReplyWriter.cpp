/*
 * Builds a binary reply in one growing buffer: numbers are little-endian, and texts are UTF-8
 * behind a 32-bit length. A section starts with its name as such a text, then a count, then its
 * entries; "End" closes the reply. WriteFields must come before WriteRecord, because it fills
 * FKinds, which decides how the values of a record are laid out.
 */
#include "core/logic/UtilReplyWriter.h"

#include <QtEndian>

#include <cstring>

namespace {
// Gives the same bytes on any host: a 32-bit 1 becomes 01 00 00 00.
template<typename T> void AppendLittleEndian(QByteArray &ioData, T iValue)
{
    char bytes[sizeof(T)];
    qToLittleEndian(iValue, bytes);
    ioData.append(bytes, sizeof(T));
}
} // namespace

void TReplyWriter::WriteInt32(qint32 iValue)
{
    AppendLittleEndian(FData, iValue);
}

void TReplyWriter::WriteInt64(qint64 iValue)
{
    AppendLittleEndian(FData, iValue);
}

void TReplyWriter::WriteDouble(double iValue)
{
    quint64 bits;
    std::memcpy(&bits, &iValue, sizeof bits);
    AppendLittleEndian(FData, bits);
}

void TReplyWriter::WriteByte(quint8 iValue)
{
    FData.append(char(iValue));
}

void TReplyWriter::WriteString(const QString &iText)
{
    WriteUtf8(iText.toUtf8());
}

// The length counts bytes, not characters: "ä" is written as 2 and then its two bytes.
void TReplyWriter::WriteUtf8(QByteArrayView iUtf8)
{
    WriteInt32(qint32(iUtf8.size()));
    FData.append(iUtf8);
}

void TReplyWriter::WriteRaw(QByteArrayView iBytes)
{
    FData.append(iBytes);
}

void TReplyWriter::WriteOutput(const QStringList &iLines)
{
    WriteUtf8("Output");
    WriteInt32(qint32(iLines.size()));
    for (const QString &line : iLines)
        WriteString(line);
}

void TReplyWriter::WriteStatistic(const QStringList &iLines)
{
    WriteUtf8("Statistic");
    WriteInt32(qint32(iLines.size()));
    for (const QString &line : iLines)
        WriteString(line);
}

void TReplyWriter::WriteFields(const QList<TField> &iFields)
{
    WriteUtf8("Fields");
    WriteInt32(qint32(iFields.size()));
    FKinds.clear();
    for (const TField &field : iFields) {
        WriteString(field.Name);
        WriteString(field.TypeName);
        FKinds.append(FieldTypeOfWord(field.TypeName));
    }
}

// The caller must write exactly iCount records afterwards; the count is not checked.
void TReplyWriter::BeginRecords(qint32 iCount)
{
    WriteUtf8("Records");
    WriteInt32(iCount);
}

// The fields, not the values, set the layout: with three fields and two values the third is
// written as 0, false or an empty text, and surplus values are dropped. No type marks are written,
// so a reader needs the preceding Fields section.
void TReplyWriter::WriteRecord(const QVariantList &iValues)
{
    for (qsizetype i = 0; i < FKinds.size(); ++i) {
        const QVariant value = i < iValues.size() ? iValues.at(i) : QVariant();
        switch (FKinds.at(i)) {
        case ftNone:
            break;
        case ftBoolean:
            WriteByte(value.toBool() ? 1 : 0);
            break;
        case ftDouble:
            WriteDouble(value.toDouble());
            break;
        case ftInt64:
            WriteInt64(value.toLongLong());
            break;
        case ftInteger:
            WriteInt32(value.toInt());
            break;
        case ftString:
            WriteString(value.toString());
            break;
        }
    }
}

void TReplyWriter::WriteEnd()
{
    WriteUtf8("End");
}

void TReplyWriter::WriteReply(const QStringList &iOutput,
                              const QStringList &iStatistic,
                              const QList<TField> &iFields,
                              const QList<QVariantList> &iRecords)
{
    WriteOutput(iOutput);
    WriteStatistic(iStatistic);
    // Without fields a record would have no layout, so both sections are left out and iRecords is
    // ignored.
    if (!iFields.isEmpty()) {
        WriteFields(iFields);
        BeginRecords(qint32(iRecords.size()));
        for (const QVariantList &record : iRecords)
            WriteRecord(record);
    }
    WriteEnd();
}

QByteArray TReplyWriter::Take()
{
    FKinds.clear();
    // Leaves an empty buffer, so the writer can start the next reply.
    return std::exchange(FData, QByteArray());
}

void TReplyWriter::Clear()
{
    FData.clear();
    FKinds.clear();
}

QByteArray MakeOutputReply(const QStringList &iOutput, const QStringList &iStatistic)
{
    TReplyWriter writer;
    writer.WriteOutput(iOutput);
    writer.WriteStatistic(iStatistic);
    writer.WriteEnd();
    return writer.Take();
}
