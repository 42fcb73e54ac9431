#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class TCommandTable;

// What TItems and TTreeItems share: the loaded records with their dictionary, the caption
// fields and the check that every required field of a reply is there (one missing gives an
// empty list).

inline constexpr int ItemCaptionCount = 10;

// The records of a loaded list in reply order, with a dictionary by exact name in which the
// last record of a name wins.
template<typename T> class TItemRecords
{
public:
    int Count() const { return int(FRecords.size()); }
    // A copy of the record at iIndex; an empty one outside the list.
    T Record(int iIndex) const { return FRecords.value(iIndex); }
    // oRecord is emptied first.
    bool Find(const QString &iName, T &oRecord) const
    {
        oRecord = T();
        const auto found = FIndex.constFind(iName);
        if (found == FIndex.cend())
            return false;
        oRecord = FRecords.at(found.value());
        return true;
    }
    void Reserve(qsizetype iCount)
    {
        FRecords.reserve(iCount);
        FIndex.reserve(iCount);
    }
    void Append(T iRecord)
    {
        FIndex.insert(iRecord.Name, FRecords.size());
        FRecords.append(std::move(iRecord));
    }
    void Clear()
    {
        FIndex.clear();
        FRecords.clear();
    }

private:
    QList<T> FRecords;
    QHash<QString, qsizetype> FIndex; // name -> position in FRecords
};

// "Caption1" .. "Caption10".
const QStringList &CaptionFieldNames();
// The column of each of iNames, in order; false with an empty oColumns when one is missing
// (field names compare as the table compares them).
bool FindRequiredFields(const TCommandTable &iTable,
                        const QStringList &iNames,
                        QList<qint32> &oColumns);

// Caption1 .. Caption10 of a record type, by number - 1.
template<typename T>
inline constexpr std::array<QString T::*, ItemCaptionCount> CaptionMembers
    = { &T::Caption1, &T::Caption2, &T::Caption3, &T::Caption4, &T::Caption5,
        &T::Caption6, &T::Caption7, &T::Caption8, &T::Caption9, &T::Caption10 };

// Sets the ten captions of ioRecord from record iRecord, the caption columns starting at
// iColumns[iFirst].
template<typename T>
void ReadCaptions(T &ioRecord,
                  const TCommandTable &iTable,
                  qint32 iRecord,
                  const QList<qint32> &iColumns,
                  qsizetype iFirst);
QString ReplyText(const TCommandTable &iTable, qint32 iRecord, qint32 iColumn);

template<typename T>
void ReadCaptions(T &ioRecord,
                  const TCommandTable &iTable,
                  qint32 iRecord,
                  const QList<qint32> &iColumns,
                  qsizetype iFirst)
{
    for (int i = 0; i < ItemCaptionCount; ++i)
        ioRecord.*CaptionMembers<T>[size_t(i)]
            = ReplyText(iTable, iRecord, iColumns.at(iFirst + i));
}
