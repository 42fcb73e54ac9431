#pragma once

#include "core/logic/TypeDeclarations.h"

#include <QList>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <iterator>

class TFieldItem;

// Value type of a result table's field, mapped from the type names of a reply's "Fields".
enum TFieldType : quint8 { ftNone, ftBoolean, ftDouble, ftInt64, ftInteger, ftString };

// The type words of a reply's "Fields", by ordinal; ftNone has none.
inline constexpr const char *FieldTypeWords[]
    = { "", "Boolean", "Double", "Int64", "Integer", "String" };
static_assert(std::size(FieldTypeWords) == size_t(ftString) + 1);

// The word of a type; empty for ftNone and for an ordinal out of range.
inline QString FieldTypeWord(TFieldType iType)
{
    return size_t(iType) < std::size(FieldTypeWords) ? QString::fromLatin1(FieldTypeWords[iType])
                                                     : QString();
}

// The type a word names (case counts); ftNone for any other word.
inline TFieldType FieldTypeOfWord(QByteArrayView iWord)
{
    for (size_t type = ftBoolean; type < std::size(FieldTypeWords); ++type)
        if (iWord == QByteArrayView(FieldTypeWords[type]))
            return TFieldType(type);
    return ftNone;
}
inline TFieldType FieldTypeOfWord(QStringView iWord)
{
    for (size_t type = ftBoolean; type < std::size(FieldTypeWords); ++type)
        if (iWord == QLatin1String(FieldTypeWords[type]))
            return TFieldType(type);
    return ftNone;
}

// One field (column) of a result table.
struct TField
{
    qint32 Index = 0; // position in the reply's field list: the column in the records
    QString Name;
    TFieldType FieldType = ftNone;
    TFieldItem *FieldItem = nullptr; // Not owned; attached by callers, never by the reader.
};
using TFieldArray = QList<TField>;
using TValueArray = QList<TVariantArray>; // all records of a result table

// How a consolidation field is calculated, divided, classified and sorted. The identifiers are
// stored in workspace files, so they and their order are fixed.
enum TFieldCalc : quint8 { fcAverage, fcCount, fcCountItems, fcMax, fcMin, fcSum };
inline constexpr const char *FieldCalcNames[]
    = { "fcAverage", "fcCount", "fcCountItems", "fcMax", "fcMin", "fcSum" };

enum TFieldDateCalc : quint8 {
    fdNone,
    fdYear,
    fdYearToDate,
    fdEndOfYear,
    fdRolling,
    fdOffsetYear,
    fdOffsetYearToDate,
    fdEndOfOffsetYear
};
inline constexpr const char *FieldDateCalcNames[]
    = { "fdNone",    "fdYear",       "fdYearToDate",       "fdEndOfYear",
        "fdRolling", "fdOffsetYear", "fdOffsetYearToDate", "fdEndOfOffsetYear" };

enum TFieldDivision : quint8 {
    fvNone,
    fvThousand,
    fvTenThousand,
    fvHundredThousand,
    fvMillion,
    fvBillion
};
inline constexpr const char *FieldDivisionNames[]
    = { "fvNone", "fvThousand", "fvTenThousand", "fvHundredThousand", "fvMillion", "fvBillion" };

enum TFieldKind : quint8 { fkDimension, fkDouble, fkString, fkCalcDouble, fkCalcString };
inline constexpr const char *FieldKindNames[]
    = { "fkDimension", "fkDouble", "fkString", "fkCalcDouble", "fkCalcString" };

enum TFieldSort : quint8 { fsNone, fsAscending, fsDescending };
inline constexpr const char *FieldSortNames[] = { "fsNone", "fsAscending", "fsDescending" };

// Command words and captions. An ordinal outside the enumeration gives "Sum" / "GroupSum" for
// TFieldCalc, "Unknown" for the kind caption and "None" for the others.
QString FieldCalcToText(TFieldCalc iValue);
QString FieldCalcToGroupText(TFieldCalc iValue);
QString FieldDateCalcToText(TFieldDateCalc iValue);
QString FieldDivisionToText(TFieldDivision iValue);
QString FieldKindToCaption(TFieldKind iValue);
QString FieldSortToText(TFieldSort iValue);

// The value whose word equals the text (trimmed, case ignored); fdNone for any other text.
TFieldDateCalc TextToFieldDateCalc(const QString &iText);
// Reads the server's kind words ("Double", "String", ...), not the captions; fkDimension for
// any other text.
TFieldKind TextToFieldKind(const QString &iText);

// The name in "[" and "]" unless it already starts with "[" and ends with "]"; names shorter
// than 2 characters are returned unchanged.
QString BracketName(const QString &iName);
