#pragma once

#include "core/logic/TypeDeclarations.h"

#include <QString>
#include <QStringList>

// Catalogue queries: each routine builds, runs and frees its own command (session needed,
// messages on) on every call. Every list the caller gives (non-null) is cleared first, also
// when the query then fails; a reply that lacks a needed field adds nothing. The Boolean
// results are true when every command sent was accepted (or nothing had to be sent).

// The ten level captions: "Caption 1" to "Caption 10" (translated), replaced by the non-empty
// "CaptionText1" to "CaptionText10" of the reply when it has a record and all ten fields.
bool LoadDimensionCaptions(const QString &iDimension, TStringArray &oCaptions);

// iMode 1: dimensions not fixed, 2: fixed, any other: all.
bool LoadDimensions(QStringList *oList, int iMode);
bool LoadDimensionsByFixed(QStringList *oNotFixed, QStringList *oFixed);
bool LoadFixedDimensions(QStringList *oList);
// Groups "DATE" and "TIME", compared trimmed and without regard to case.
bool LoadDateTimeDimensions(QStringList *oDates, QStringList *oTimes);

// The dimension of the first record whose "OriginalName" is exactly "Day"; empty when there is
// none or the query fails.
QString GetDayDimension();
// False for an empty name, for a server without a day dimension and for a failed query.
bool IsDayDimension(const QString &iName);

bool LoadStandardAttributes(const QString &iDimension, QStringList *oList);
bool LoadFormulas(const QString &iDimension, QStringList *oList);
bool LoadTrees(const QString &iDimension, QStringList *oList);
bool LoadSubtrees(const QString &iDimension, const QString &iTree, QStringList *oList);
// Sorted without regard to case.
bool LoadTables(QStringList *oList);
bool LoadSubtables(const QString &iTable, QStringList *oList);
bool LoadTablecalculations(const QString &iTable, QStringList *oList);

// The table field routines send nothing for a table name that is blank. A table has the date
// (time) flag when it has a fixed field of group exactly "Date" ("Time"); only then is
// "SHOW DIMENSIONS" asked as well.

// The date and then the time dimensions of the server, for the flags of the table's fixed
// dimension fields.
bool LoadTableDateTimeDimensions(const QString &iTable, QStringList *oList);
// oDimensions: "name=True"/"name=False" per dimension field; oFixed: "name=True" per fixed
// server dimension, Date/Time groups only with the table's flag.
bool LoadTableDimensionFlags(const QString &iTable, QStringList *oDimensions, QStringList *oFixed);
// Fields by kind (dimensions as "name=True"/"name=False"); oFixed as above, leaving out the
// names already in oDimensions.
bool LoadTableFieldLists(const QString &iTable,
                         QStringList *oDimensions,
                         QStringList *oDoubles,
                         QStringList *oStrings,
                         QStringList *oFixed);
// Fields by kind as plain names; the server's date and time dimensions for the flags (any fixed
// field of group "Date" or "Time" sets them); with iAddFixed the fixed dimensions that are not
// dimension fields are appended to oDimensions.
bool LoadTableFields(const QString &iTable,
                     QStringList *oDimensions,
                     QStringList *oDoubles,
                     QStringList *oStrings,
                     QStringList *oDates,
                     QStringList *oTimes,
                     bool iAddFixed);
bool LoadTableDimensions(const QString &iTable, QStringList *oList);
