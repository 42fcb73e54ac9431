/*
 * Holds the find text, the column conditions and the sort order, and turns each change into calls
 * of the owner's virtual hooks. No row is filtered or sorted here: the owner rebuilds in
 * SearchChanged and SortChanged and has UpdateSearchPanels bring the panels in line. The panel
 * pointers may be null, so each use checks them.
 */
#include "platform/grid/GridSearch.h"

#include <QCoreApplication>

#include <algorithm>

void TGridSearch::SetFindPanelMode(TPanelMode iMode)
{
    FFindPanelMode = iMode;
    // Without a panel the user could not clear the text, so it must not go on filtering.
    if (iMode == TPanelMode::Never && !FFindText.isEmpty())
        SetFindText(QString());
    SearchPanelsChanged();
}

bool TGridSearch::IsFindPanelVisible() const
{
    return FFindPanelMode == TPanelMode::Always
        || (FFindPanelMode == TPanelMode::OnDemand && FFindPanelOpen);
}

void TGridSearch::ShowFindPanel()
{
    if (FFindPanelMode == TPanelMode::Never)
        FFindPanelMode = TPanelMode::OnDemand;
    // The panel must be visible before FocusEdit, as a hidden widget takes no focus.
    FFindPanelOpen = true;
    SearchPanelsChanged();
    if (FFindPanel)
        FFindPanel->FocusEdit();
}

void TGridSearch::HideFindPanel()
{
    FFindPanelOpen = false;
    // Always would keep the panel visible whatever FFindPanelOpen says.
    if (FFindPanelMode == TPanelMode::Always)
        FFindPanelMode = TPanelMode::OnDemand;
    SetFindText(QString());
    SearchPanelsChanged();
    FocusView();
}

void TGridSearch::SetFindText(const QString &iText)
{
    if (FFindText == iText)
        return;
    // Stored before the panel is told: if the panel reports the text back, the comparison above
    // ends the round trip.
    FFindText = iText;
    if (FFindPanel && FFindPanel->Text() != iText)
        FFindPanel->SetText(iText);
    SearchChanged();
}

void TGridSearch::SetFilterCondition(int iColumn, const QVariant &iCondition)
{
    if (iColumn < 0 || iColumn >= SearchColumns().size())
        return;
    // Empty conditions are removed, so IsFiltered can go by the hash being empty.
    if (!iCondition.isValid() || iCondition.toString().isEmpty())
        FConditions.remove(iColumn);
    else
        FConditions.insert(iColumn, iCondition);
    SearchChanged();
}

void TGridSearch::ClearFilter()
{
    if (FConditions.isEmpty())
        return;
    FConditions.clear();
    SearchChanged();
}

bool TGridSearch::IsFiltered() const
{
    return !FConditions.isEmpty() || !FFindText.isEmpty();
}

QString TGridSearch::FilterText() const
{
    const QList<TGridColumn> &columns = SearchColumns();
    QList<int> keys = FConditions.keys();
    // QHash yields its keys in no fixed order; sorting keeps the text stable.
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (int column : keys) {
        const TGridColumn &def = columns.at(column);
        QString op;
        switch (def.FilterOperator) {
        case TGridFilterOperator::Equals:
            op = QStringLiteral("=");
            break;
        case TGridFilterOperator::GreaterOrEqual:
            op = QStringLiteral(">=");
            break;
        default:
            op = QCoreApplication::translate("TGridSearch", "contains");
            break;
        }
        // Two conditions read like "[Name] contains 'ab' and [Size] >= '100'".
        parts.append(QStringLiteral("[%1] %2 '%3'")
                         .arg(def.Caption, op, FConditions.value(column).toString()));
    }
    return parts.join(
        QStringLiteral(" %1 ").arg(QCoreApplication::translate("TGridSearch", "and")));
}

void TGridSearch::SetFilterBoxMode(TPanelMode iMode)
{
    FFilterBoxMode = iMode;
    SearchPanelsChanged();
}

void TGridSearch::SetSortOrder(const QList<QPair<int, Qt::SortOrder>> &iSort)
{
    // FSort is emptied before iSort is read, so a caller must not pass a reference to FSort
    // itself.
    FSort.clear();
    for (const auto &sort : iSort)
        if (sort.first >= 0 && sort.first < SearchColumns().size())
            FSort.append(sort);
    SortChanged();
}

void TGridSearch::UpdateSearchPanels()
{
    if (FFindPanel) {
        FFindPanel->setVisible(IsFindPanelVisible());
        FFindPanel->SetCloseButtonVisible(FFindPanelMode != TPanelMode::Always);
    }
    if (FFilterBox) {
        const QString text = FilterText();
        FFilterBox->SetFilterText(text);
        FFilterBox->setVisible(FFilterBoxMode == TPanelMode::Always
                               || (FFilterBoxMode == TPanelMode::OnDemand && !text.isEmpty()));
    }
}
