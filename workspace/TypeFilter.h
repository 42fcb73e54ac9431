#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <iterator>

// The enumerations of filters. Workspace files store their identifiers, so identifiers and
// order are fixed.

// Which of the ten caption columns of a dimension item a filter shows.
enum TFilterCaption : quint8 {
    fcCaption1,
    fcCaption2,
    fcCaption3,
    fcCaption4,
    fcCaption5,
    fcCaption6,
    fcCaption7,
    fcCaption8,
    fcCaption9,
    fcCaption10
};
inline constexpr const char *FilterCaptionNames[]
    = { "fcCaption1", "fcCaption2", "fcCaption3", "fcCaption4", "fcCaption5",
        "fcCaption6", "fcCaption7", "fcCaption8", "fcCaption9", "fcCaption10" };
static_assert(std::size(FilterCaptionNames) == size_t(fcCaption10) + 1);

// How a filter entry is displayed.
enum TFilterFormat : quint8 { ffName, ffCaption, ffNameCaption, ffCaptionName };
inline constexpr const char *FilterFormatNames[]
    = { "ffName", "ffCaption", "ffNameCaption", "ffCaptionName" };
static_assert(std::size(FilterFormatNames) == size_t(ffCaptionName) + 1);

// An item, a sum of a tree, a key-figure sum of a tree.
enum TFilterItemKind : quint8 { fkItem, fkSum, fkSumKpi };
inline constexpr const char *FilterItemKindNames[] = { "fkItem", "fkSum", "fkSumKpi" };
static_assert(std::size(FilterItemKindNames) == size_t(fkSumKpi) + 1);

// One selected entry as panes and editors show it: its display text and its kind. (The
// consolidations' reference to a filter by name is another class.)
struct TFilterItemRecord
{
    QString Text;
    TFilterItemKind Kind = fkItem;

    bool operator==(const TFilterItemRecord &) const = default;
};
using TFilterItemArray = QList<TFilterItemRecord>;
