#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>

class QObject;
struct QMetaObject;
class TConsolidate;

// Shared array types.

using TStringArray = QList<QString>;
using TVariantArray = QList<QVariant>; // one record of a result table
using TStringListArray = QList<QStringList *>; // Not owned.
using TVariantArrayArray = QList<TVariantArray>;
using TIntegerArray = QList<qint32>;
using TObjectArray = QList<QObject *>; // Not owned.
using TClassArray = QList<const QMetaObject *>; // class references
using TParseArray = QList<TStringArray>; // one inner array per comma-separated entry

// A set over a small enumeration (ordinals 0 to 31).
template<typename E> class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> iValues)
    {
        for (E value : iValues)
            Include(value);
    }
    constexpr bool Contains(E iValue) const { return FBits & Bit(iValue); }
    constexpr void Include(E iValue) { FBits |= Bit(iValue); }
    constexpr void Exclude(E iValue) { FBits &= ~Bit(iValue); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    static constexpr quint32 Bit(E iValue) { return quint32(1) << unsigned(iValue); }
    quint32 FBits = 0;
};

// The enumerations below are stored in workspace files by their identifiers, so identifiers and
// order are fixed. Each name table lists the identifiers in ordinal order.

// TypeLayout

enum TChartPlotBy : quint8 { cpColumns, cpRows };
inline constexpr const char *ChartPlotByNames[] = { "cpColumns", "cpRows" };

enum TConsolidateColor : quint8 {
    ccBlack,
    ccBlackLight,
    ccBlue,
    ccBlueLight,
    ccGray,
    ccGrayLight,
    ccGreen,
    ccGreenLight,
    ccLightBlue,
    ccLightBlueLight,
    ccOrange,
    ccOrangeLight,
    ccYellow,
    ccYellowLight
};
inline constexpr const char *ConsolidateColorNames[]
    = { "ccBlack",     "ccBlackLight",  "ccBlue",       "ccBlueLight",  "ccGray",
        "ccGrayLight", "ccGreen",       "ccGreenLight", "ccLightBlue",  "ccLightBlueLight",
        "ccOrange",    "ccOrangeLight", "ccYellow",     "ccYellowLight" };

enum THorizontalAlignment : quint8 { haLeft, haCenter, haRight };
inline constexpr const char *HorizontalAlignmentNames[] = { "haLeft", "haCenter", "haRight" };

enum TSumPosition : quint8 { spTop, spBottom };
inline constexpr const char *SumPositionNames[] = { "spTop", "spBottom" };

enum TVerticalAlignment : quint8 { vaTop, vaCenter, vaBottom };
inline constexpr const char *VerticalAlignmentNames[] = { "vaTop", "vaCenter", "vaBottom" };

// TypeMainColor

enum TMainColor : quint8 {
    mcDefault,
    mcBlue,
    mcGreen,
    mcMagenta,
    mcOrange,
    mcPurple,
    mcRed,
    mcTeal,
    mcYellow
};
inline constexpr const char *MainColorNames[]
    = { "mcDefault", "mcBlue", "mcGreen", "mcMagenta", "mcOrange",
        "mcPurple",  "mcRed",  "mcTeal",  "mcYellow" };

// TypeTextStyle

enum TTextStyle : quint8 { tsNone, tsBold, tsBoldItalic, tsItalic };
inline constexpr const char *TextStyleNames[] = { "tsNone", "tsBold", "tsBoldItalic", "tsItalic" };

// TypeInspector

enum TInspectorOption : quint8 { ioMulti, ioReadOnly };
inline constexpr const char *InspectorOptionNames[] = { "ioMulti", "ioReadOnly" };
using TInspectorOptions = TEnumSet<TInspectorOption>;

// One class for which an inspector row shows a property.
struct TInspectorClass
{
    const QMetaObject *ClassType = nullptr;
    QString InputPath; // property path in that class, parts separated by "/"
    TStringArray InputPathList; // the same path split into its parts
    bool Multi = false; // also shown when several objects are inspected
    bool ReadOnly = false;
};
using TInspectorClasses = QList<TInspectorClass>; // kept sorted by class name

// TypeAttribute

struct TAttribute
{
    QString Name;
    QString Value;
};
using TAttributeArray = QList<TAttribute>;

// TypeNameHash

using TNameHashBucket = TStringArray;
using TNameHashBucketArray = QList<TNameHashBucket>;

// TypeExport

// One entry of a save dialog's file-type list.
struct TFilterValue
{
    QString Text; // English description, translated when shown
    QString Extension; // with the leading dot, e.g. ".xlsx"
};
using TFilterValueArray = QList<TFilterValue>;

// TypeWorkbook

// A chart of a consolidation rendered in a workbook, noted before a rendering, re-pointed after.
struct TConsolidateChart
{
    TConsolidate *Consolidate = nullptr; // Not owned; valid for one rendering.
    QString WorksheetName; // the sheet that holds the chart, not the sheet of its data
    QString ChartName; // its shape's name, also its chart object's
};
using TConsolidateChartArray = QList<TConsolidateChart>;
