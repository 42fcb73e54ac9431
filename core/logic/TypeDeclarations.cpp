/*
 * Checks at compile time that the header's enumerations and their name tables fit together, and
 * adds no running code. An enumerator appended to a type is covered only once it is named below as
 * the last one.
 */
#include "core/logic/TypeDeclarations.h"

#include <iterator>

// Every name table holds one identifier per ordinal, and every enumeration takes one byte.
#define MORVEX_CHECK_ENUM(Type, Last, Names)                                                       \
    static_assert(sizeof(Type) == 1);                                                              \
    static_assert(std::size(Names) == size_t(Last) + 1)

// cpRows has ordinal 1, so ChartPlotByNames must hold 1 + 1 = 2 names.
MORVEX_CHECK_ENUM(TChartPlotBy, cpRows, ChartPlotByNames);
MORVEX_CHECK_ENUM(TConsolidateColor, ccYellowLight, ConsolidateColorNames);
MORVEX_CHECK_ENUM(THorizontalAlignment, haRight, HorizontalAlignmentNames);
MORVEX_CHECK_ENUM(TSumPosition, spBottom, SumPositionNames);
MORVEX_CHECK_ENUM(TVerticalAlignment, vaBottom, VerticalAlignmentNames);
MORVEX_CHECK_ENUM(TMainColor, mcYellow, MainColorNames);
MORVEX_CHECK_ENUM(TTextStyle, tsItalic, TextStyleNames);
MORVEX_CHECK_ENUM(TInspectorOption, ioReadOnly, InspectorOptionNames);

#undef MORVEX_CHECK_ENUM
