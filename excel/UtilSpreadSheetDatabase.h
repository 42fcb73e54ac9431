#pragma once

#include "workspace/TypeSpreadSheet.h"

#include <QList>
#include <QString>
#include <QVariant>

// Back ends of the database worksheet functions. Each call builds one server command of its own
// from its texts and runs it: nothing is cached, every evaluation is one request. The pairs come
// in argument order (Dimension1, Item1 ... Dimension20, Item20), unused ones empty.

// One dimension/item pair of the set step: the trimmed dimension and the trimmed item split at
// its first "=".
struct TSpreadSheetDatabaseFilter
{
    QString Dimension;
    QString Parameter1;
    QString Parameter2;
};
using TSpreadSheetDatabaseFilterArray = QList<TSpreadSheetDatabaseFilter>;

// "AVG", "COUNT", "MAX", "MIN" or "SUM" (trimmed, any case); any other text "SUM".
QString TextToAggregationWord(const QString &iAggregation);

// The first value of the server's aggregate (as the reply types it), the empty text when the
// reply has no record or field, or "#" and the error on one line.
QVariant DbGetTableValue(const QString &iTable,
                         const QString &iField,
                         const QString &iAggregation,
                         const TSpreadSheetPairs &iPairs);
// Resets InputEditMode, then writes iValue back by the input kind iInput. Failures are shown in
// the message dialog. True when the server accepted the write-back.
bool DbSetTableValue(const QString &iTable,
                     const QString &iField,
                     const QString &iInput,
                     const QString &iValue,
                     const TSpreadSheetPairs &iPairs);
// The item's display text by iFormat, "#" and the error, or empty when the reply lacks a field.
QString DbItemByName(const QString &iDimension, const QString &iName, const QString &iFormat);
QString DbTreeItemByName(const QString &iDimension,
                         const QString &iTree,
                         const QString &iName,
                         const QString &iFormat);
