#pragma once

#include "workspace/TypeFilter.h"

#include <QList>
#include <QString>

class TFilter;
class TWorkspace;

// The filter routines that the filter kinds, dialogs, panes, inspector rows and wizards share.

// Positions in the style module's small image list.
inline constexpr int FilterImageItem = 211;
inline constexpr int FilterImageSum = 178;
inline constexpr int FilterImageSumKpi = 332;

// "Name", "Caption", "NameCaption", "CaptionName"; any other value "Name".
QString FilterFormatToText(TFilterFormat iFormat);
// "Caption1" .. "Caption10".
QString FilterCaptionToText(TFilterCaption iCaption);
// Exact: "Sum/Kpi" fkSumKpi, "Sum" fkSum, any other text fkItem.
TFilterItemKind TextToFilterItemKind(const QString &iText);
// fkSum 178, fkSumKpi 332, otherwise 211.
int FilterItemKindToImageIndex(TFilterItemKind iKind);
// Exact: "Sum/Kpi" 332, "Sum" 178, otherwise 211.
int TreeItemTypeToImageIndex(const QString &iType);

// A tree-filter line: type word ":" name "=" caption. The kind is fkSum only for the type word
// "SUM" (trimmed, upper-cased) and fkItem for every other word, "Sum/Kpi" included.
void ParseFilterItemText(const QString &iText,
                         TFilterItemKind &oKind,
                         QString &oName,
                         QString &oCaption);
void ParseFilterItemKind(const QString &iText, TFilterItemKind &oKind, QString &oName);
// Name and caption trimmed; an empty caption shows the name; ffNameCaption and ffCaptionName
// show the caption alone when one upper-cased text begins with the other (an empty name never
// counts).
QString FormatNameCaption(TFilterFormat iFormat, const QString &iName, const QString &iCaption);
// iItem split at its first "=" into name and caption (without "=" all of it is the name).
QString FormatFilterItem(TFilterFormat iFormat, const QString &iItem);
// The caption text that iFormatCaption selects; any other value the first.
QString SelectCaption(TFilterCaption iFormatCaption,
                      const QString &iCaption1,
                      const QString &iCaption2,
                      const QString &iCaption3,
                      const QString &iCaption4,
                      const QString &iCaption5,
                      const QString &iCaption6,
                      const QString &iCaption7,
                      const QString &iCaption8,
                      const QString &iCaption9,
                      const QString &iCaption10);

// The parts of an entry line that the command lines use: the text before the first "=" (empty
// for a line without "="), and bracketed references.
QString FilterLineName(const QString &iLine);
// "[" D "].[" N "]"
QString ItemReference(const QString &iDimension, const QString &iName);
// "[" D "].[" T "].[" N "]"
QString TreeReference(const QString &iDimension, const QString &iTree, const QString &iName);

// A workspace filter with its name, for lists that pick filters.
struct TFilterName
{
    QString Name;
    TFilter *Filter = nullptr; // Not owned.
};
using TFilterNameList = QList<TFilterName>;

// Every filter the workspace owns, sorted by name without regard to case (CompareTextNoCase).
void LoadWorkspaceFilters(const TWorkspace *iWorkspace, TFilterNameList &ioList);
// The workspace's filters that fit the table: on one of its dimension fields (fixed server
// dimensions included when the table has a fixed date or time field), or on a date (time)
// dimension while one of the table's dimensions is one. An empty table name returns at once
// and leaves ioList as it was. Catalogue failures are shown by the queries.
void LoadTableFilters(const TWorkspace *iWorkspace, const QString &iTable, TFilterNameList &ioList);
