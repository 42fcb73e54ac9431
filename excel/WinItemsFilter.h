#pragma once

#include "excel/WinFilterForm.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class TFormRegistry;
class TGrid;
class TGridTableView;
class TItemsFilter;

// The items filter dialog: lists the items of the filter's dimension (or, inside a table
// filter, those that occur in the table under the sibling filters' choices), lets the user
// search, limit, tick and untick them, and writes the working selection into the filter on OK.
// Shown through ExecModal after LoadFilter; freed when it closes.
class TWinItemsFilterForm : public TWinFilterForm
{
    Q_OBJECT

public:
    static constexpr int ImageInvert = 172;
    // The entry chosen when nothing is stored: "1000".
    static constexpr int DefaultMaxRecords = 2;

    explicit TWinItemsFilterForm(QWidget *iParent = nullptr);
    ~TWinItemsFilterForm() override;

    TGrid *GridItems;
    TGridTableView *GridItemsView;
    int GridItemsViewSelected; // column indexes
    int GridItemsViewItem;
    int GridItemsViewCaption[CaptionCount];
    int GridItemsViewAttributes;
    QAction *MenuItemsInvert;
    QAction *MenuItemsMaxRecords; // its menu holds the entries
    QActionGroup *MenuItemsMaxRecordsList;
    QLabel *LabelItemsFind;
    QLineEdit *MenuItemsFind;
    QAction *PopupItemsInvert;

    // Binds the dialog to iFilter (not owned) and fills it; once, before it is shown.
    void LoadFilter(TItemsFilter *iFilter);

    // The working selection: one "name=caption" line per ticked item, sorted without regard to
    // case, each whole line once.
    const QStringList &Items() const { return FItems; }
    // The chosen Max. Records entry (0 .. 3) and its text.
    int MaxRecordsIndex() const;
    QString MaxRecordsText() const;
    void SetMaxRecordsIndex(int iIndex);
    // The display caption of a row: the caption column the filter's FormatCaption chooses.
    QString ItemCaption(int iRecordIndex) const;

    void FormCreate();
    void FormClose() override;
    void ButtonOkClick() override;
    void MenuItemsAllClick() override;
    void MenuItemsNoneClick() override;
    void MenuItemsInvertClick();
    void MenuItemsMaxRecordsClick();
    void MenuItemsFindChange();
    void GridItemsViewCellClick(int iRecord, int iColumn);

private:
    void ReloadItems(bool iPrune);
    void LoadDimensionItems();
    void LoadTableItems(bool iPrune);
    void LoadCaptions();
    QString FocusedItem() const;
    void FocusLoaded(int iFocus, int iFirstSelected);
    void AddItem(const QString &iItem, const QString &iCaption);
    void DeleteItem(const QString &iItem);
    // The working selection's lines through these only, so that the name index stays right.
    void AssignItems(const QStringList &iLines);
    void ClearItems();
    void InsertLine(const QString &iLine);
    bool HasItem(const QString &iItem) const;
    int IndexOfItem(const QString &iItem) const;
    void LoadSettings(TFormRegistry &iRegistry);
    void SaveSettings(TFormRegistry &iRegistry);

    TItemsFilter *FFilter = nullptr; // Not owned.
    QStringList FItems;
    QHash<QString, int> FItemNames; // name part without regard to case -> lines with it
};
