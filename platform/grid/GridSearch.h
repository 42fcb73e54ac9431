#pragma once

#include "platform/grid/GridPanels.h"
#include "platform/grid/GridTypes.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The find panel, the column filters with their filter box, and the sort order that grid views
// and tree lists share. The owner holds the panels and columns and shows the result when told.
class TGridSearch
{
public:
    virtual ~TGridSearch() = default;

    // Find panel
    void SetFindPanelMode(TPanelMode iMode);
    TPanelMode FindPanelMode() const { return FFindPanelMode; }
    bool IsFindPanelVisible() const;
    void ShowFindPanel(); // Ctrl+F
    void HideFindPanel();
    QString FindText() const { return FFindText; }
    void SetFindText(const QString &iText);
    TFindPanel *FindPanel() const { return FFindPanel; }

    // Column filters and the filter box
    void SetFilterCondition(int iColumn, const QVariant &iCondition);
    QVariant FilterCondition(int iColumn) const { return FConditions.value(iColumn); }
    void ClearFilter(); // column conditions
    bool IsFiltered() const;
    QString FilterText() const;
    void SetFilterBoxMode(TPanelMode iMode);
    TPanelMode FilterBoxMode() const { return FFilterBoxMode; }

    // Sorting
    void SetSortOrder(const QList<QPair<int, Qt::SortOrder>> &iSort);
    QList<QPair<int, Qt::SortOrder>> SortOrder() const { return FSort; }
    bool AllowSorting() const { return FAllowSorting; }

protected:
    explicit TGridSearch(bool iAllowSorting)
        : FAllowSorting(iAllowSorting)
    {
    }

    // What the owner provides: its columns, a rebuild of what it shows, the panels' update,
    // the reaction to a new sort order (after FSort changed) and the focus back on the view.
    virtual const QList<TGridColumn> &SearchColumns() const = 0;
    virtual void SearchChanged() = 0;
    virtual void SearchPanelsChanged() = 0;
    virtual void SortChanged() = 0;
    virtual void FocusView() = 0;

    // Shows or hides the find panel and the filter box as their modes and texts say.
    void UpdateSearchPanels();

    // True when iValue(column) passes every column condition.
    template<typename TValue> bool PassesConditions(TValue &&iValue) const
    {
        const QList<TGridColumn> &columns = SearchColumns();
        for (auto it = FConditions.cbegin(); it != FConditions.cend(); ++it) {
            if (it.key() >= columns.size())
                continue;
            const TGridColumn &column = columns.at(it.key());
            if (!GridFilterMatch(
                    iValue(it.key()), column.Editor, column.FilterOperator, it.value()))
                return false;
        }
        return true;
    }

    TFindPanel *FFindPanel = nullptr;
    TFilterBox *FFilterBox = nullptr;
    QHash<int, QVariant> FConditions;
    QList<QPair<int, Qt::SortOrder>> FSort;
    QString FFindText;
    TPanelMode FFindPanelMode = TPanelMode::Never;
    TPanelMode FFilterBoxMode = TPanelMode::OnDemand;
    bool FFindPanelOpen = false;
    bool FAllowSorting;
};
