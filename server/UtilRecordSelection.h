#pragma once

#include "server/TypeDatabase.h"
#include "server/UtilRequestScript.h"

#include <QList>
#include <QString>

// Reading items from records, narrowing a table's records by subtable and restriction lines,
// and writing items under a format.
namespace MorvexServer {

// How the item of a dimension is read from a record of a table: from the field of that
// dimension, or derived when the table lacks it ("Month" and "Year" from a "Day" field, a fixed
// dimension without a group from an attribute of a table dimension's items).
class TDimensionReader
{
public:
    bool Open(const TDbDatabase &iDatabase,
              const TDbTable &iTable,
              const QString &iDimension,
              QString &oError);
    QString ItemOf(const TDbRecord &iRecord) const;
    const TDbDimension *Dimension() const { return FDimension; }

private:
    enum class TMode { Field, Prefix, Attribute };
    const TDbDimension *FDimension = nullptr;
    TMode FMode = TMode::Field;
    qsizetype FField = -1;
    int FPrefix = 0;
    const TDbDimension *FSource = nullptr; // the field's dimension, for attributes
};

struct TSelection
{
    QList<qsizetype> Records; // indexes into the table's records, in stored order
    QList<double> Factors; // per selected record, from FILTERTREEFACTOR lines (else 1)
};

// The items a restriction names: the item, or the "Item" leaves below a tree node, each with
// its factor relative to the node.
using TItemFactors = QHash<QString, double>; // lower-case item name

// "FILTER=[D].[I]", "ITEM=[D].[I]", "FILTERTREE=[D].[T].[N]", "FILTERTREEFACTOR=[D].[T].[N]".
inline const QStringList RestrictionKeys { QStringLiteral("FILTER"),
                                           QStringLiteral("FILTERTREE"),
                                           QStringLiteral("FILTERTREEFACTOR"),
                                           QStringLiteral("ITEM") };

// Narrows the records of a table: first the subtable (none when empty), then the restriction
// lines. Lines on one dimension are alternatives, lines on different dimensions must all hold.
// Names that do not exist select nothing; a dimension that the table lacks and that cannot be
// derived is refused.
bool SelectRecords(const TDbDatabase &iDatabase,
                   const TDbTable &iTable,
                   const TDbSubtable *iSubtable,
                   const QList<TScriptLine> &iLines,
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
