/*
 * Fills a grid with the items a command returns for the filter's dimension or table, and keeps the
 * user's ticks in a working selection apart from the filter. LoadFilter copies the filter's lines
 * into FItems first and then loads the rows, because each row takes its tick from that list.
 * Changing the find text or the limit runs the command again, while FItems carries the ticks over
 * from one load to the next. Clicks and the bulk commands change the grid and FItems together.
 * FItems and the name counts in FItemNames must change in step. The filter itself is written to
 * only in ButtonOkClick, so leaving the dialog in another way keeps its old items.
 */
#include "excel/WinItemsFilter.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilFormRegistry.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilCatalog.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilNames.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "platform/grid/GridView.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TypeNotice.h"
#include "workspace/UtilFilter.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QHeaderView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString MenuSection = QStringLiteral("Menu");
const QString MaxRecordsValue = QStringLiteral("MaxRecords");

// The position in this list is what the settings store and what MaxRecordsIndex returns, so
// reordering the entries would change the meaning of a stored value. Index 2 gives "1000", which
// is why DefaultMaxRecords is 2.
const QStringList &MaxRecordsEntries()
{
    static const QStringList entries = {
        QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("5000")
    };
    return entries;
}

// The fields of a reply by name; false when one is missing.
bool FindFields(const TCommandTable &iTable, const QStringList &iNames, QList<int> &oFields)
{
    // Cleared first so that oFields lines up with iNames: the field of iNames[2] is at oFields[2].
    // After a false result it may hold only the fields found before the missing one, so callers
    // leave without using it.
    oFields.clear();
    for (const QString &name : iNames) {
        const int field = iTable.FindFieldIndex(name);
        if (field < 0)
            return false;
        oFields.append(field);
    }
    return true;
}

// The names count from 1 while the grid columns count from 0: "Caption1" belongs to
// GridItemsViewCaption[0]. Requests and replies both use this list, which keeps the fields asked
// for and the fields looked up the same.
QStringList CaptionFieldNames()
{
    QStringList names;
    for (int n = 1; n <= TWinItemsFilterForm::CaptionCount; ++n)
        names.append(QStringLiteral("Caption") + QString::number(n));
    return names;
}

} // namespace

TWinItemsFilterForm::TWinItemsFilterForm(QWidget *iParent)
    : TWinFilterForm(QStringLiteral("WinItemsFilterForm"), QSize(384, 361), iParent)
{
    // Toolbar and popup: All and None come from the frame.
    AddCommand("ItemsInvert",
               QStringLiteral("Invert"),
               ImageInvert,
               MenuItemsInvert,
               PopupItemsInvert,
               [this] { MenuItemsInvertClick(); });
    // The entries are added later, in FormCreate. Here the action gets only an empty menu and an
    // exclusive group, so that checking one limit unchecks the one before.
    MenuItemsMaxRecords
        = Named(new QAction(QStringLiteral("Max. Records"), this), "MenuItemsMaxRecords");
    MenuItemsMaxRecords->setMenu(Named(new QMenu(this), "MenuItemsMaxRecordsMenu"));
    MenuItemsMaxRecordsList = Named(new QActionGroup(this), "MenuItemsMaxRecordsList");
    MenuItemsMaxRecordsList->setExclusive(true);
    LabelItemsFind = Named(new QLabel(QStringLiteral("Find"), BarItems), "LabelItemsFind");
    MenuItemsFind = Named(new QLineEdit(BarItems), "MenuItemsFind");
    MenuItemsFind->setFixedWidth(120);
    MenuItemsFind->setClearButtonEnabled(true);
    BarItems->addSeparator();
    BarItems->addAction(MenuItemsMaxRecords);
    // The bulk commands show their pictures alone (their captions as tool tips), so that the
    // limit and the find box fit the dialog's width.
    for (QAction *action : { MenuItemsAll, MenuItemsNone, MenuItemsInvert })
        if (auto *button = qobject_cast<QToolButton *>(BarItems->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // widgetForAction finds a button only for an action that is already on the toolbar, so this
    // has to follow addAction. With InstantPopup a plain click opens the list of limits.
    if (auto *button = qobject_cast<QToolButton *>(BarItems->widgetForAction(MenuItemsMaxRecords)))
        button->setPopupMode(QToolButton::InstantPopup);
    BarItems->addWidget(LabelItemsFind);
    BarItems->addWidget(MenuItemsFind);

    // Grid: a fixed band with the tick and the item, a scrolling band with the captions.
    GridItems = Named(new TGrid(this), "GridItems");
    // The view gets its object name before the columns are built, because the column helpers below
    // are passed that name.
    GridItemsView = Named(GridItems->View(), "GridItemsView");
    const int fixedBand = GridItemsView->AddBand({ TranslateText(QStringLiteral("Item")), true });
    const int captionBand
        = GridItemsView->AddBand({ TranslateText(QStringLiteral("Captions")), false });
    TGridColumn selected = SelectedColumn(GridItemsView->objectName());
    selected.Offered = false;
    selected.Fixed = true;
    selected.Band = fixedBand;
    // Its header shows whole, in the language in use.
    const QFontMetrics header(GridItemsView->horizontalHeader()->font());
    // The column keeps its default width unless the translated caption needs more. A caption
    // measuring 60 pixels asks for 84, and the larger of that and the default is used.
    selected.Width = std::max(selected.Width, header.horizontalAdvance(selected.Caption) + 24);
    GridItemsViewSelected = GridItemsView->AddColumn(selected);
    TGridColumn item;
    item.Name = QStringLiteral("GridItemsViewItem");
    item.Caption = TranslateText(QStringLiteral("Item"));
    item.Offered = false;
    item.Fixed = true;
    item.Band = fixedBand;
    GridItemsViewItem = GridItemsView->AddColumn(item);
    // The column index of each caption is kept, so the loaders and ItemCaption can address caption
    // n without knowing how many columns precede it.
    for (int n = 0; n < CaptionCount; ++n) {
        TGridColumn caption = CaptionColumn(GridItemsView->objectName(), n);
        caption.Band = captionBand;
        GridItemsViewCaption[n] = GridItemsView->AddColumn(caption);
    }
    TGridColumn attributes = AttributesColumn(GridItemsView->objectName());
    attributes.Band = captionBand;
    GridItemsViewAttributes = GridItemsView->AddColumn(attributes);
    GridItemsView->SetBandHeadersVisible(true);
    GridItemsView->SetGroupByBoxVisible(false);
    GridItemsView->SetAllowGrouping(false);
    // The cells are not edited in place. A tick changes through GridItemsViewCellClick or a bulk
    // command, which also updates FItems.
    GridItemsView->SetEditable(false);
    GridItemsView->SetRowSelect(true);
    // One line per item: a caption too long for its column ends in an ellipsis.
    GridItemsView->SetCellAutoHeight(false);
    GridItemsView->setTextElideMode(Qt::ElideRight);
    GridItemsView->SetFilterRowVisible(true);
    // The last column takes the rest of the dialog's width.
    GridItemsView->horizontalHeader()->setStretchLastSection(true);
    LayOut(GridItems, GridItemsView);

    connect(MenuItemsMaxRecordsList,
            &QActionGroup::triggered,
            this,
            &TWinItemsFilterForm::MenuItemsMaxRecordsClick);
    connect(
        MenuItemsFind, &QLineEdit::textChanged, this, &TWinItemsFilterForm::MenuItemsFindChange);
    connect(GridItemsView,
            &TGridTableView::CellClick,
            this,
            &TWinItemsFilterForm::GridItemsViewCellClick);

    // Comes last because it loads stored settings into the grid and the limit menu, and translates
    // the widgets, all of which must exist by then.
    FormCreate();
}

TWinItemsFilterForm::~TWinItemsFilterForm() = default;

// The limit entries are created before LoadSettings runs, since SetMaxRecordsIndex can check only
// an action that is already in the group. The form is translated at the end, when the entries are
// part of it.
void TWinItemsFilterForm::FormCreate()
{
    for (const QString &entry : MaxRecordsEntries()) {
        QAction *action = MenuItemsMaxRecords->menu()->addAction(entry);
        action->setObjectName(QStringLiteral("MenuItemsMaxRecords") + entry);
        action->setCheckable(true);
        MenuItemsMaxRecordsList->addAction(action);
    }
    {
        TFormRegistry registry(SettingsSection());
        LoadSettings(registry);
    }
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
}

// The sort order is set after the stored grid layout is loaded, as the layout could otherwise
// replace it. Checking the limit here starts no reload: QActionGroup::triggered fires when an
// entry is activated, not on setChecked.
void TWinItemsFilterForm::LoadSettings(TFormRegistry &iRegistry)
{
    iRegistry.LoadForm(this);
    iRegistry.LoadGridTableView(GridItemsView);
    // A stored layout may carry a user's order; the rows always go by item.
    GridItemsView->SetSortOrder({ { GridItemsViewItem, Qt::AscendingOrder } });
    SetMaxRecordsIndex(iRegistry.ReadItemIndex(
        MenuSection, MaxRecordsValue, DefaultMaxRecords, MaxRecordsEntries()));
}

void TWinItemsFilterForm::SaveSettings(TFormRegistry &iRegistry)
{
    iRegistry.SaveForm(this);
    iRegistry.SaveGridTableView(GridItemsView);
    iRegistry.WriteInteger(MenuSection, MaxRecordsValue, MaxRecordsIndex());
}

// Saves before it clears. Afterwards Items() is empty, so a caller that wants the working
// selection has to read it before the dialog closes. The filter's own items are not touched.
void TWinItemsFilterForm::FormClose()
{
    TFormRegistry registry(SettingsSection());
    SaveSettings(registry);
    ClearItems();
}

// Walks the group in the order the entries were added, which is the order of MaxRecordsEntries.
// With no entry checked the result is 0, the same as for "100".
int TWinItemsFilterForm::MaxRecordsIndex() const
{
    const QList<QAction *> entries = MenuItemsMaxRecordsList->actions();
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i)->isChecked())
            return i;
    return 0;
}

// Taken from the constant list and not from the action's text, so translating the menu cannot
// change the value sent as MAXRECORDS.
QString TWinItemsFilterForm::MaxRecordsText() const
{
    return MaxRecordsEntries().value(MaxRecordsIndex());
}

// An index outside the list is ignored and the entry checked before stays. The exclusive group
// unchecks the previous entry.
void TWinItemsFilterForm::SetMaxRecordsIndex(int iIndex)
{
    const QList<QAction *> entries = MenuItemsMaxRecordsList->actions();
    if (iIndex >= 0 && iIndex < entries.size())
        entries.at(iIndex)->setChecked(true);
}

// FFilter may be null; the dialog then stays unfilled, and reloading, clicking a row and OK do
// nothing.
void TWinItemsFilterForm::LoadFilter(TItemsFilter *iFilter)
{
    FFilter = iFilter;
    if (!FFilter)
        return;
    // Has to come before ReloadItems, which looks up every row in FItems to decide its tick and,
    // for a table filter, which lines to keep.
    AssignItems(FFilter->Items());
    // A blank caption shows the name, as the filter's own caption rule does.
    const QString caption = TrimText(FFilter->Caption());
    setWindowTitle(caption.isEmpty() ? FFilter->Name() : FFilter->Caption());
    // All and Invert could tick several rows, which a filter for a single item cannot take. None
    // stays available.
    if (!FFilter->MultiSelect()) {
        RemoveCommand(MenuItemsAll, PopupItemsAll);
        RemoveCommand(MenuItemsInvert, PopupItemsInvert);
    }
    LoadCaptions();
    // This is the one load that prunes. Later reloads pass false, because a search text may hide
    // ticked items that must remain selected.
    ReloadItems(true);
}

// Stops at the shorter of the two lists, so a dimension with fewer captions leaves the remaining
// column headers as they are. Needs a bound filter.
void TWinItemsFilterForm::LoadCaptions()
{
    const QStringList captions = DimensionCaptions(FFilter->Dimension());
    for (int n = 0; n < CaptionCount && n < captions.size(); ++n)
        GridItemsView->SetColumnCaption(GridItemsViewCaption[n], captions.at(n));
}

void TWinItemsFilterForm::ReloadItems(bool iPrune)
{
    if (!FFilter)
        return;
    if (FFilter->IsTableFilter())
        LoadTableItems(iPrune);
    else
        LoadDimensionItems();
}

// The loaders read this before they refill the grid, so that they can find the same item again at
// its new row. An empty text means no row had the focus, and the loaders then match nothing.
QString TWinItemsFilterForm::FocusedItem() const
{
    const int record = GridItemsView->FocusedRecordIndex();
    return record < 0 ? QString() : GridItemsView->Value(record, GridItemsViewItem).toString();
}

void TWinItemsFilterForm::LoadDimensionItems()
{
    const QString find = MenuItemsFind->text();
    const QString maxRecords = MaxRecordsText();
    const QString focused = FocusedItem();
    TCommand command(true);
    // A failed command or a reply without one of the expected fields returns before the grid is
    // touched, so the earlier rows and the working selection stay as they were.
    if (!command.Run(QStringList { QStringLiteral("SHOW ITEMS"),
                                   QStringLiteral("DIMENSION=[") + FFilter->Dimension() + u']',
                                   QStringLiteral("FIND=") + find,
                                   QStringLiteral("MAXRECORDS=") + maxRecords }))
        return;
    const TCommandTable &table = command.Table();
    // Field order follows the name list: 0 is the item, 1 to CaptionCount are the captions, and
    // CaptionCount + 1 is the attributes.
    QList<int> fields;
    if (!FindFields(table,
                    QStringList { QStringLiteral("Item") } + CaptionFieldNames()
                        + QStringList { QStringLiteral("Attributes") },
                    fields))
        return;

    int focus = -1;
    int firstSelected = -1;
    GridItemsView->BeginUpdate();
    LoadCaptions();
    const int count = table.RecordCount();
    GridItemsView->SetRecordCount(count);
    for (int record = 0; record < count; ++record) {
        const QString item = table.GetValue(record, fields.at(0)).toString();
        // The tick comes from the working selection and not from the old row, so an item that
        // vanished under a search is ticked again when it returns.
        const bool selected = HasItem(item);
        GridItemsView->SetValue(record, GridItemsViewSelected, QVariant(selected));
        GridItemsView->SetValue(record, GridItemsViewItem, item);
        for (int n = 0; n < CaptionCount; ++n)
            GridItemsView->SetValue(record,
                                    GridItemsViewCaption[n],
                                    table.GetValue(record, fields.at(n + 1)).toString());
        GridItemsView->SetValue(
            record,
            GridItemsViewAttributes,
            AttributeTextToLines(table.GetValue(record, fields.at(CaptionCount + 1)).toString()));
        if (focus < 0 && !focused.isEmpty() && item == focused)
            focus = record;
        if (firstSelected < 0 && selected)
            firstSelected = record;
    }
    GridItemsView->EndUpdate();
    FocusLoaded(focus, firstSelected);
}

void TWinItemsFilterForm::LoadTableItems(bool iPrune)
{
    // The cast is unchecked. It relies on ReloadItems calling this method only when IsTableFilter
    // is true.
    const auto *tableFilter = static_cast<const TTableFilter *>(FFilter->Parent());
    const QString find = MenuItemsFind->text();
    const QString maxRecords = MaxRecordsText();
    const QString focused = FocusedItem();
    const QString dimension = FFilter->Dimension();

    QStringList input = { QStringLiteral("SHOW TABLE ITEMS"),
                          QStringLiteral("TABLE=[") + tableFilter->Table() + u']' };
    if (!tableFilter->Subtable().isEmpty())
        input.append(QStringLiteral("SUBTABLE=[") + tableFilter->Subtable() + u']');
    // The item name is asked for first, then one field per caption. For a dimension "Region" the
    // loop adds "DIMENSION=[Region].[Caption1].[Caption1]" and so on.
    input.append(QStringLiteral("DIMENSION=[") + dimension + QStringLiteral("].[Item].[Name]"));
    for (const QString &caption : CaptionFieldNames())
        input.append(QStringLiteral("DIMENSION=[") + dimension + QStringLiteral("].[") + caption
                     + QStringLiteral("].[") + caption + u']');
    tableFilter->Query(FFilter, input);
    input.append(QStringLiteral("FIND=") + find);
    input.append(QStringLiteral("MAXRECORDS=") + maxRecords);

    TCommand command(true);
    if (!command.Run(input))
        return;
    const TCommandTable &table = command.Table();
    QList<int> fields;
    if (!FindFields(table, QStringList { QStringLiteral("Item") } + CaptionFieldNames(), fields))
        return;

    int focus = -1;
    int firstSelected = -1;
    // Collects the lines to keep while FItems still serves the lookups. Changing FItems inside the
    // loop would shift the indexes that IndexOfItem returns and lose ticks for later rows.
    QStringList kept;
    GridItemsView->BeginUpdate();
    LoadCaptions();
    const int count = table.RecordCount();
    GridItemsView->SetRecordCount(count);
    for (int record = 0; record < count; ++record) {
        // Shown up to its first "=", ticked and kept by the whole text as received.
        const QString whole = table.GetValue(record, fields.at(0)).toString();
        QString item, rest;
        SplitNameValue(whole, item, rest);
        const int line = IndexOfItem(whole);
        const bool selected = line >= 0;
        GridItemsView->SetValue(record, GridItemsViewSelected, QVariant(selected));
        GridItemsView->SetValue(record, GridItemsViewItem, item);
        for (int n = 0; n < CaptionCount; ++n) {
            QString name, caption;
            // A caption arrives with its name in front, so only the second part goes into the
            // cell.
            SplitNameValue(table.GetValue(record, fields.at(n + 1)).toString(), name, caption);
            GridItemsView->SetValue(record, GridItemsViewCaption[n], caption);
        }
        // The request asks for no attributes, so the cell is emptied explicitly.
        GridItemsView->SetValue(record, GridItemsViewAttributes, QString());
        // Keeps the line as the filter had it, with its stored caption, instead of building a new
        // one from the reply.
        if (iPrune && selected)
            kept.append(FItems.at(line));
        if (focus < 0 && !focused.isEmpty() && whole == focused)
            focus = record;
        if (firstSelected < 0 && selected)
            firstSelected = record;
    }
    GridItemsView->EndUpdate();
    // Selected lines without a matching row in the reply drop out here. Without pruning they stay
    // in FItems although no row shows them.
    if (iPrune)
        AssignItems(kept);
    FocusLoaded(focus, firstSelected);
}

// The item that had the focus wins over the first ticked row: 7 and 2 give row 7, -1 and 2 give
// row 2. If neither was found, -1 is passed on.
void TWinItemsFilterForm::FocusLoaded(int iFocus, int iFirstSelected)
{
    FocusRecordIndex(GridItemsView, iFocus >= 0 ? iFocus : iFirstSelected);
}

// The captions are read from the grid row, so this works only for a loaded record. Its result
// becomes the part after "=" in a new line of the selection.
QString TWinItemsFilterForm::ItemCaption(int iRecordIndex) const
{
    QStringList captions;
    for (int n = 0; n < CaptionCount; ++n)
        captions.append(GridItemsView->Value(iRecordIndex, GridItemsViewCaption[n]).toString());
    return SelectCaptionOf(FFilter ? FFilter->FormatCaption() : fcCaption1, captions);
}

// ---- The working selection

void TWinItemsFilterForm::InsertLine(const QString &iLine)
{
    // A binary search over whole lines without regard to case. With "Apple=1" and "cherry=2" in
    // the list, "Banana=3" is compared with "cherry=2" (high becomes 1), then with "Apple=1" (low
    // becomes 1), and goes in at 1. It depends on FItems being sorted already.
    const QString key = NoCaseKey(iLine);
    qsizetype low = 0;
    qsizetype high = FItems.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        const int order = CompareNoCaseKeys(NoCaseKey(FItems.at(middle)), key);
        if (order == 0)
            return; // the same line without regard to case is kept once
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    FItems.insert(low, iLine);
    // Counts lines per name, since "North=1" and "north=2" are different lines under the same
    // name. The count then is 2, and the name stays known until both are gone.
    ++FItemNames[NoCaseKey(FilterLineName(iLine))];
}

// Clears before it reads, so iLines must not be FItems itself, which would be empty by the time of
// the loop. Unsorted or repeated lines are fine, as InsertLine sorts them and skips duplicates.
void TWinItemsFilterForm::AssignItems(const QStringList &iLines)
{
    ClearItems();
    for (const QString &line : iLines)
        InsertLine(line);
}

void TWinItemsFilterForm::ClearItems()
{
    FItems.clear();
    FItemNames.clear();
}

// Reads with value(), which gives 0 for an unknown name and, unlike operator[], adds no entry for
// it.
bool TWinItemsFilterForm::HasItem(const QString &iItem) const
{
    return FItemNames.value(NoCaseKey(iItem)) > 0;
}

// The hash answers quickly for names that are not selected, the usual case when rows are loaded.
// The lines are sorted by their whole text, captions included, so finding one by name takes a
// scan; the first match is returned.
int TWinItemsFilterForm::IndexOfItem(const QString &iItem) const
{
    if (!HasItem(iItem))
        return -1;
    const QString key = NoCaseKey(iItem);
    for (int i = 0; i < FItems.size(); ++i)
        if (CompareNoCaseKeys(NoCaseKey(FilterLineName(FItems.at(i))), key) == 0)
            return i;
    return -1;
}

// Tests the name alone: if "North=1" is selected, adding North with another caption changes
// nothing and the old caption stays.
void TWinItemsFilterForm::AddItem(const QString &iItem, const QString &iCaption)
{
    if (!HasItem(iItem))
        InsertLine(iItem + u'=' + iCaption);
}

void TWinItemsFilterForm::DeleteItem(const QString &iItem)
{
    const int index = IndexOfItem(iItem);
    if (index < 0)
        return;
    // The key is taken before removeAt, while the line still exists. The entry goes once its count
    // reaches 0, so the hash holds only names in use.
    const QString key = NoCaseKey(FilterLineName(FItems.at(index)));
    FItems.removeAt(index);
    if (--FItemNames[key] <= 0)
        FItemNames.remove(key);
}

// ---- Commands

void TWinItemsFilterForm::GridItemsViewCellClick(int iRecord, int iColumn)
{
    // A click in any column toggles the row, not just one on the tick.
    Q_UNUSED(iColumn)
    if (!FFilter || iRecord < 0 || iRecord >= GridItemsView->RecordCount())
        return;
    GridItemsView->BeginUpdate();
    const bool selected = !GridItemsView->Value(iRecord, GridItemsViewSelected).toBool();
    GridItemsView->SetValue(iRecord, GridItemsViewSelected, QVariant(selected));
    const QString item = GridItemsView->Value(iRecord, GridItemsViewItem).toString();
    const QString caption = ItemCaption(iRecord);
    // For a single choice, everything else is cleared before the clicked item is added, so at most
    // one line remains. Clicking the ticked row again leaves the selection empty, and DeleteItem
    // then finds nothing to remove.
    if (!FFilter->MultiSelect()) {
        ClearItems();
        for (int record = 0; record < GridItemsView->RecordCount(); ++record)
            if (record != iRecord)
                GridItemsView->SetValue(record, GridItemsViewSelected, QVariant(false));
    }
    if (selected)
        AddItem(item, caption);
    else
        DeleteItem(item);
    GridItemsView->EndUpdate();
    RefocusGridItem(GridItemsView);
}

// Adds to the working selection without clearing it, so items ticked earlier but absent from the
// current search result stay selected. Rows already ticked are skipped.
void TWinItemsFilterForm::MenuItemsAllClick()
{
    GridItemsView->BeginUpdate();
    for (int record : GridItemsView->ViewRecords()) {
        if (GridItemsView->Value(record, GridItemsViewSelected).toBool())
            continue;
        GridItemsView->SetValue(record, GridItemsViewSelected, QVariant(true));
        AddItem(GridItemsView->Value(record, GridItemsViewItem).toString(), ItemCaption(record));
    }
    GridItemsView->EndUpdate();
}

// Empties the whole working selection, including items that the current search or limit leaves out
// of the grid.
void TWinItemsFilterForm::MenuItemsNoneClick()
{
    ClearItems();
    GridItemsView->BeginUpdate();
    for (int record = 0; record < GridItemsView->RecordCount(); ++record)
        GridItemsView->SetValue(record, GridItemsViewSelected, QVariant(false));
    GridItemsView->EndUpdate();
}

void TWinItemsFilterForm::MenuItemsInvertClick()
{
    // The old state is read from the ticks in the grid, so FItems can be emptied first and rebuilt
    // from the rows that become ticked.
    ClearItems();
    GridItemsView->BeginUpdate();
    for (int record : GridItemsView->ViewRecords()) {
        const bool selected = !GridItemsView->Value(record, GridItemsViewSelected).toBool();
        GridItemsView->SetValue(record, GridItemsViewSelected, QVariant(selected));
        if (selected)
            AddItem(GridItemsView->Value(record, GridItemsViewItem).toString(),
                    ItemCaption(record));
    }
    GridItemsView->EndUpdate();
}

void TWinItemsFilterForm::MenuItemsMaxRecordsClick()
{
    ReloadItems(false);
}

void TWinItemsFilterForm::MenuItemsFindChange()
{
    // textChanged also fires when the text is set from code. Until the dialog is shown, LoadFilter
    // alone loads the rows.
    if (isVisible())
        ReloadItems(false);
}

void TWinItemsFilterForm::ButtonOkClick()
{
    if (!FFilter)
        return;
    // A filter that must hold an item refuses an empty selection: the message appears and the
    // dialog stays open with nothing written.
    if (FFilter->NotEmpty() && FItems.isEmpty()) {
        ShowMessageTranslated(QStringLiteral("Filter is empty."));
        return;
    }
    // The items are written before the notice goes out, so that whoever receives it reads the new
    // selection.
    AssignText(FFilter->Items(), FItems);
    FFilter->SendWorkspaceNotice(nkFilterChange, QStringLiteral("WinItemsFilter_ButtonOk"));
    accept();
}
