#pragma once

#include "excel/UtilRebuildGuard.h"

#include <QList>
#include <QScrollArea>
#include <QString>

class QPushButton;
class TAddinTaskPane;
class TComponent;
class TFilter;
class TFilterEdit;

// The filter pane's row of filter edits (docked at the top or bottom): one edit per filter that
// the pane's workbook names, then a Refresh button. Edits know their filter only by workspace
// file name and filter name.
class TFilterScrollBox : public QScrollArea
{
    Q_OBJECT

public:
    explicit TFilterScrollBox(QWidget *iParent = nullptr);
    ~TFilterScrollBox() override;

    // The pane whose workbook is shown; not owned.
    TAddinTaskPane *FilterTaskPane() const { return FFilterTaskPane; }
    void SetFilterTaskPane(TAddinTaskPane *iPane) { FFilterTaskPane = iPane; }

    QPushButton *RefreshButton() const { return FRefreshButton; }
    // The edits in creation order.
    const QList<TFilterEdit *> &Edits() const { return FEdits; }

    void Clear();
    // Rebuilds the row from the pane's workbook, leaving out iDeleted. Errors of the object
    // model propagate; the row is then empty.
    void UpdateFilters(TFilter *iDeleted = nullptr);
    void EnableDisable(bool iEnabled);

    void ReceiveNoticeFilterCaption(TComponent *iSender, const QString &iNoticeInfo);
    void ReceiveNoticeFilterChange(TComponent *iSender, const QString &iNoticeInfo);
    void ReceiveNoticeFilterDelete(TComponent *iSender, const QString &iNoticeInfo);
    void ReceiveNoticeWorkspaceLoad(TComponent *iSender, const QString &iNoticeInfo);

    // The edit that shows iFilter, searched from the last.
    bool FindFilterEdit(const TFilter *iFilter, TFilterEdit *&oEdit) const;

private:
    void Rebuild();
    void UpdateFilterEdit(TComponent *iSender);
    // Sizes the content to the Refresh button, which ends the row.
    void FitContent();
    void ButtonRefreshClick();

    TAddinTaskPane *FFilterTaskPane = nullptr;
    // Holds the edits and the button at their places; grows with the row.
    QWidget *FContent = nullptr;
    QPushButton *FRefreshButton = nullptr;
    QList<TFilterEdit *> FEdits;
    TRebuildGuard FRebuild;
    // Left out of the rebuild that runs (asked for by it or by a nested request).
    QList<TFilter *> FDeleted;
};
