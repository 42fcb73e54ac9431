#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class TCommandTable;

// The reply buffer of the server connection and the reader of the binary reply format: the
// connection writes the reply body into it, then Load turns the body into output lines,
// statistic lines and the result table of one command.
//
// Load never reads past the end of the data and never loops: a malformed reply fails with an
// error text starting "Malformed reply at byte <n>: " (or "Out of memory while reading the
// reply."), keeping the lines, fields and whole records read before the fault. The buffer is
// empty after every Load, successful or not.
class TConnectionStream
{
public:
    // Values that take no bytes in a reply (fields of an unknown type, records without fields)
    // that one reply may create; a reply beyond it is malformed.
    static constexpr qint64 MaxValuesWithoutData = qint64(1) << 20;

    TConnectionStream();
    ~TConnectionStream();

    // Size 0.
    void Clear();
    // Appends to the buffer; false when the memory cannot be had (the buffer keeps its bytes).
    bool Write(const char *iData, qsizetype iSize);
    bool Write(QByteArrayView iData) { return Write(iData.data(), iData.size()); }
    // Makes room for iSize bytes in all; false when the memory cannot be had.
    bool Reserve(qsizetype iSize);

    qsizetype Size() const { return FData.size(); }
    const QByteArray &Data() const { return FData; }

    // Parses the buffer from its start into the cleared targets, then empties the buffer. The
    // table shares the buffer's bytes for its texts (no copy is made).
    bool Load(QStringList &iOutput,
              QStringList &iStatistic,
              TCommandTable &iCommandTable,
              QString &iError);

private:
    class TReader;

    QByteArray FData;
};
