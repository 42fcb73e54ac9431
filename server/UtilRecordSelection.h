#pragma once

#include "server/TypeDatabase.h"
#include "server/UtilRequestScript.h"

#include <QList>
#include <QString>

// Reading items from records, narrowing a table's records by subtable, table calculation,
// restriction lines and field groups, and writing items under a format.
namespace MorvexServer {

// How the item of a dimension is read from a record of a table: the item number of the field
// of that dimension, or derived when the table lacks it ("Month" and "Year" from a "Day" field,
// a fixed dimension without a group from an attribute of a table dimension's items) through a
// table built once per source item when the reader opens.
class TDimensionReader
{
public:
    bool Open(const TDbDatabase &iDatabase,
              const TDbTable &iTable,
              const QString &iDimension,
              QString &oError);
    // The item number in Dimension()'s items; -1 when the record derives none.
    qint32 ItemOf(qsizetype iRecord) const
    {
        const qint32 item = FColumn->at(iRecord);
        return FDirect || item < 0 ? item : FMap.at(item);
    }
    QString NameOf(qsizetype iRecord) const;
    const TDbDimension *Dimension() const { return FDimension; }
    // True when the dimension is a field of the table (not derived).
    bool IsField() const { return FDirect; }
    qsizetype Field() const { return FField; }
    // The column the items are read from, and for a derived dimension the item of each of
    // its source items (or -1).
    const QList<qint32> &Column() const { return *FColumn; }
    const QList<qint32> &SourceMap() const { return FMap; }

private:
    const TDbDimension *FDimension = nullptr;
    const QList<qint32> *FColumn = nullptr;
    qsizetype FField = -1;
    bool FDirect = true;
    QList<qint32> FMap; // source item number -> item number, or -1
};

// Restriction sets: per dimension the items a line names ("[D].[I]": the item, or a node of
// exactly one tree of D; "[D].[T].[N]": the "Item" leaves below node N), each with its factor
// relative to the node. Sets on one dimension are alternatives, sets on different dimensions
// must all hold. The field groups of a "GROUP…" line are such a set too.
class TRestrictions
{
public:
    struct TEntry
    {
        TDimensionReader Reader;
        QList<double> Factors; // per item of the dimension; NaN when not named
        bool UseFactors = false;
        QList<qint32> Named; // the named items, in first-named order
    };

    // Adds one dotted reference. iTree: the reference is "[D].[T].[N]". iRefuseUnknown
    // refuses an item or node that does not exist (write-back); else it names nothing.
    bool Add(const TDbDatabase &iDatabase,
             const TDbTable &iTable,
             const QStringList &iParts,
             bool iTree,
             bool iUseFactors,
             bool iRefuseUnknown,
             QString &oError);
    bool IsEmpty() const { return FEntries.isEmpty(); }
    // True when the record is in every dimension's set; multiplies ioFactor by the factors.
    bool Matches(qsizetype iRecord, double &ioFactor) const
    {
        for (const TEntry &entry : FEntries) {
            const qint32 item = entry.Reader.ItemOf(iRecord);
            if (item < 0)
                return false;
            const double factor = entry.Factors.at(item);
            if (factor != factor) // NaN: not named
                return false;
            if (entry.UseFactors)
                ioFactor *= factor;
        }
        return true;
    }
    bool Matches(qsizetype iRecord) const
    {
        double factor = 1;
        return Matches(iRecord, factor);
    }
    const QList<TEntry> &Entries() const { return FEntries; }
    // Appends the records 0 to iCount - 1 that are in every dimension's set, factors left out;
    // the same records as Matches, without a branch per record.
    void SelectAll(qsizetype iCount, QList<qsizetype> &ioRecords) const;

private:
    TEntry &EntryFor(const TDimensionReader &iReader);
    QList<TEntry> FEntries;
};

// "FILTER=[D].[I]", "ITEM=[D].[I]", "FILTERTREE=[D].[T].[N]", "FILTERTREEFACTOR=[D].[T].[N]".
inline const QStringList RestrictionKeys { QStringLiteral("FILTER"),
                                           QStringLiteral("FILTERTREE"),
                                           QStringLiteral("FILTERTREEFACTOR"),
                                           QStringLiteral("ITEM") };

struct TSelectRequest
{
    const TDbSubtable *Subtable = nullptr;
    // Consolidations only: changes the Double fields of every record.
    const TDbTableCalculation *Calculation = nullptr;
    // Lines whose keys are RestrictionKeys are read; others are skipped.
    QList<TScriptLine> Lines;
    // Write-back: unknown items and nodes are refused, factors are not applied.
    bool WriteBack = false;
    // GROUPSTOFILTERS=True: records that match none of these groups are dropped (nothing is
    // dropped when there are none).
    const QList<const TRestrictions *> *GroupsToFilters = nullptr;
};

struct TSelection
{
    QList<qsizetype> Records; // indexes into the table's records, in stored order
    QList<double> Factors; // per selected record, from FILTERTREEFACTOR lines; empty: all 1
    QList<double> FieldFactors; // per table field, from the table calculation (else 1)
    TRestrictions Restrictions; // what the restriction lines named

    double Factor(qsizetype iPosition) const
    {
        return Factors.isEmpty() ? 1.0 : Factors.at(iPosition);
    }
};

// Narrows the records of a table in this order: subtable, table calculation, restriction lines,
// groups to filters. Names that do not exist select nothing (write-back: refused); a dimension
// that the table lacks and that cannot be derived is refused.
bool SelectRecords(const TDbDatabase &iDatabase,
                   const TDbTable &iTable,
                   const TSelectRequest &iRequest,
                   TSelection &oSelection,
                   QString &oError);

// The item under a format: the bare name for an empty format or "Name", else
// "<name>=<display>" where the display replaces Caption10..Caption1 and Name, or is the named
// attribute for "Attribute=<name>"; the bare name again when the display comes out empty.
QString FormatItem(const QString &iFormat,
                   const QString &iName,
                   const QStringList &iCaptions,
                   const QString &iAttributes);

// True when iFind (without regard to case) is in the name or any caption; an empty find
// matches everything.
bool ItemMatches(const QString &iFind, const QString &iName, const QStringList &iCaptions);

} // namespace MorvexServer
