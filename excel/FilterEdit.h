#pragma once

#include <QLineEdit>
#include <QString>
#include <QVariantList>

class QAction;
class QMouseEvent;
class TFilter;

// Opens the dialog that fits iFilter: the day dialog for an items filter on the server's day
// dimension (asked at every opening), else the items dialog; the tree dialog for a tree filter.
// A fixed filter shows "Filter is fixed."; other filter classes open nothing. True only when the
// dialog closed with OK.
bool ShowFilterDialog(TFilter *iFilter);

// The filter iFilterName in the open workspace whose file name is iWorkspaceName (nothing is
// loaded). When either is missing: null, and oMessage and oArguments the untranslated text
// "Workspace "%s" not found." or "Filter "%s" in workspace "%s" not found." with its names.
TFilter *FindOpenFilter(const QString &iWorkspaceName,
                        const QString &iFilterName,
                        QString &oMessage,
                        QVariantList &oArguments);

// A one-line box that shows one filter's selection as text (also its tooltip), with one button
// at its right end; the button and a double-click open the filter's dialog. It keeps no pointer
// to the filter: it finds it again by workspace file name and filter name.
class TFilterEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TFilterEdit(QWidget *iParent = nullptr);

    QString WorkspaceName() const { return FWorkspaceName; }
    void SetWorkspaceName(const QString &iName) { FWorkspaceName = iName; }
    QString FilterName() const { return FFilterName; }
    void SetFilterName(const QString &iName) { FFilterName = iName; }
    QAction *Button() const { return FButton; }

    // Text and tooltip from iFilter.
    void UpdateFilter(const TFilter *iFilter);

protected:
    void mouseDoubleClickEvent(QMouseEvent *iEvent) override;

private:
    void OpenFilterDialog();

    QString FWorkspaceName;
    QString FFilterName;
    QAction *FButton;
};

// The text a filter edit shows for iFilter: the caption, ": ", then a day range, "(All)", one
// item, or at most five items with the count.
QString FilterEditText(const TFilter *iFilter);
