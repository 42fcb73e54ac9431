// Grid view: find panel, filter row, sorting, grouping, summaries, pinned rows, editors,
// focus helpers, layouts, export and printing, driven headless.

#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridPrint.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/UtilModal.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Column indexes follow the order of the AddColumn calls in TGridFixture, so Amount is 2.
// SetValue, sort orders, group columns and the model's index() take these same numbers. They are
// logical: after moveSection(ColAmount, 0) Amount is still column 2, and the new place shows in
// the order of VisibleColumns().
enum { ColName, ColKind, ColAmount };

// Five records, one with empty cells, mixed case, an umlaut.
struct TGridFixture
{
    // Must stay declared before View, whose initializer calls Grid.View(): members are initialized
    // in the order of declaration.
    TGrid Grid;
    TGridTableView *View = Grid.View();

    // Adds the columns first, then fills the records inside one update. Tests name records by
    // their position in the row list below: 0 Berlin, 1 bonn, 2 Aachen, 3 Köln, 4 the one with
    // empty cells. Changing that order, or an amount, changes the expected lists and sums
    // throughout this file.
    TGridFixture()
    {
        TGridColumn name;
        name.Name = QStringLiteral("GridViewName");
        name.Caption = QStringLiteral("Name");
        View->AddColumn(name);
        TGridColumn kind;
        kind.Name = QStringLiteral("GridViewKind");
        kind.Caption = QStringLiteral("Kind");
        kind.Editor.Kind = TGridEditorKind::ImageCombo;
        kind.Editor.Items = { { QStringLiteral("Item"), QStringLiteral("Item"), 0 },
                              { QStringLiteral("Sum"), QStringLiteral("Sum"), 1 } };
        // With Equals the condition is compared with the whole cell text, still ignoring case:
        // "sum" in the filter row passes records 1 and 3.
        kind.FilterOperator = TGridFilterOperator::Equals;
        View->AddColumn(kind);
        TGridColumn amount;
        amount.Name = QStringLiteral("GridViewAmount");
        amount.Caption = QStringLiteral("Amount");
        amount.Editor.Kind = TGridEditorKind::SpinEdit;
        amount.Editor.Float = true;
        // Two fixed decimals shape the texts that tests search and compare: 2.5 is shown and found
        // as "2.50", and the Item group sum reads "12.50".
        amount.Editor.DisplayFormat = QStringLiteral("#,##0.00");
        // Used by the filter row and by SetFilterCondition() alike: a condition of 7 passes the
        // amounts 10 and 7 and drops 5, 2.5 and the empty cell.
        amount.FilterOperator = TGridFilterOperator::GreaterOrEqual;
        // The footer adds 10 + 5 + 2.5 + 7 = 24.5; the empty amount of record 4 contributes
        // nothing.
        amount.FooterSummary = TGridSummaryKind::Sum;
        // Per kind the sums are 10 + 2.5 = 12.5 for Item and 5 + 7 = 12 for Sum.
        amount.GroupSummary = TGridSummaryKind::Sum;
        amount.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        View->AddColumn(amount);
        const QList<QVariantList> rows
            = { { QStringLiteral("Berlin"), QStringLiteral("Item"), 10.0 },
                { QStringLiteral("bonn"), QStringLiteral("Sum"), 5.0 },
                { QStringLiteral("Aachen"), QStringLiteral("Item"), 2.5 },
                { QStringLiteral("K\u00f6ln"), QStringLiteral("Sum"), 7.0 },
                { QVariant(), QStringLiteral("Item"), QVariant() } };
        // The record count has to be set before the values, since a write to a record outside the
        // count is ignored. The update bracket folds all these writes into one refresh of the
        // view.
        View->BeginUpdate();
        View->SetRecordCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c)
                View->SetValue(r, c, rows.at(r).at(c));
        View->EndUpdate();
    }

    // Walks the rows of the model and skips those that stand for no record, where RecordOfRow() is
    // negative. Records inside a collapsed group have no row and are therefore missing here, while
    // ViewRecords() still lists them.
    QList<int> ShownRecords() const
    {
        QList<int> result;
        for (int row = 0; row < View->model()->rowCount(); ++row)
            if (View->RecordOfRow(row) >= 0)
                result.append(View->RecordOfRow(row));
        return result;
    }
};

// Has no expectations of its own. The tester listens to the model's signals, checks its
// consistency on each change and, in Fatal mode, aborts the process at the first violation.
TEST(GridView, ModelPassesTheModelTester)
{
    TGridFixture f;
    QAbstractItemModelTester tester(f.View->ViewModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Grouping comes first so that the search, the sort and the pin below rearrange a model that
    // already holds group rows. The search for "n" then drops record 4 alone, whose shown texts
    // have no n.
    f.View->SetGroupColumns({ ColKind });
    f.View->SetFindText(QStringLiteral("n"));
    f.View->SetSortOrder({ { ColAmount, Qt::DescendingOrder } });
    f.View->SetRecordPinned(0, true);
}

// The search compares the text a cell displays, not the stored value, and looks at shown columns
// only. Each case gets a new fixture, so no search or hidden column carries over to the next.
TEST(GridView, FindPanelMatchesVisibleColumnsWithoutRegardToCase)
{
    struct Case
    {
        const char *Name;
        QString Text;
        bool HideKind;
        QList<int> Expected;
    };
    // Expected holds record numbers in record order, as nothing is sorted. "b" is in Berlin and
    // bonn; "sum" is found through the Kind column, so hiding that column leaves no match.
    const QList<Case> cases = {
        { "lower text finds upper", QStringLiteral("BERLIN"), false, { 0 } },
        { "substring in two rows", QStringLiteral("b"), false, { 0, 1 } },
        { "image combo shows its description", QStringLiteral("sum"), false, { 1, 3 } },
        { "hidden column is not searched", QStringLiteral("sum"), true, {} },
        { "formatted number is searched", QStringLiteral("2.50"), false, { 2 } },
        { "empty text shows all", QString(), false, { 0, 1, 2, 3, 4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TGridFixture f;
        // Runs before the search is set, so the text is matched against the final set of columns.
        f.View->SetColumnVisible(ColKind, !c.HideKind);
        f.View->SetFindText(c.Text);
        // Without groups the two lists agree: one is read back from the rows of the model, the
        // other is the view's own list of records that pass.
        EXPECT_EQ(f.ShownRecords(), c.Expected);
        EXPECT_EQ(f.View->ViewRecords(), c.Expected);
    }
}

// Adding s0 to s24 to a history of twenty leaves s5 to s24, so s4 is the newest entry pushed out.
// Adding s10 again moves it to the front instead of storing it twice, and the size stays at the
// limit.
TEST(GridView, FindPanelKeepsTwentyRecentSearchesNewestFirst)
{
    TFindPanel panel;
    for (int i = 0; i < 25; ++i)
        panel.AddToHistory(QStringLiteral("s%1").arg(i));
    panel.AddToHistory(QStringLiteral("s10"));
    // Blank text must not be stored; otherwise it would be the first entry below instead of s10.
    panel.AddToHistory(QStringLiteral("  "));
    const QStringList history = panel.History();
    // Stops the test on a wrong size, because first() must not be called on an empty list.
    ASSERT_EQ(history.size(), TFindPanel::HistoryLimit);
    EXPECT_EQ(history.first(), QStringLiteral("s10"));
    EXPECT_EQ(history.count(QStringLiteral("s10")), 1);
    EXPECT_FALSE(history.contains(QStringLiteral("s4")));
}

TEST(GridView, FindPanelModes)
{
    TGridFixture f;
    // isVisible() is true only when all parents are shown too, so without this call the panel
    // would count as hidden in each mode.
    f.Grid.show();
    EXPECT_FALSE(f.View->FindPanel()->isVisible());
    f.View->ShowFindPanel(); // Ctrl+F
    EXPECT_TRUE(f.View->FindPanel()->isVisible());
    // Goes through the panel instead of SetFindText(), which covers the path from the panel's text
    // to the view. The rows are read right after, so the search has to be applied at once and not
    // on a timer.
    f.View->FindPanel()->SetText(QStringLiteral("bonn"));
    EXPECT_EQ(f.ShownRecords(), QList<int>({ 1 }));
    f.View->HideFindPanel(); // closing clears the search
    EXPECT_FALSE(f.View->FindPanel()->isVisible());
    EXPECT_EQ(f.ShownRecords().size(), 5);
    // Switching to Always has to bring up the panel by itself, with no further ShowFindPanel().
    f.View->SetFindPanelMode(TPanelMode::Always);
    EXPECT_TRUE(f.View->FindPanel()->isVisible());
}

// The user types only a value; the operator comes from the column. Name sets none in the fixture
// and behaves as "contains", Kind uses Equals and Amount GreaterOrEqual.
TEST(GridView, FilterRowOperators)
{
    struct Case
    {
        const char *Name;
        int Column;
        QString Condition;
        QList<int> Expected;
    };
    // "EN" is found in Aachen. For Amount the condition is read as a number: "0" passes the four
    // filled cells but not the empty one, which is not taken for zero, and "x" cannot be compared
    // and so rejects all records.
    const QList<Case> cases = {
        { "contains", ColName, QStringLiteral("EN"), { 2 } },
        { "equals on an image combo", ColKind, QStringLiteral("sum"), { 1, 3 } },
        { "greater or equal on numbers", ColAmount, QStringLiteral("7"), { 0, 3 } },
        { "greater or equal skips empty cells", ColAmount, QStringLiteral("0"), { 0, 1, 2, 3 } },
        { "a condition that is no number passes nothing", ColAmount, QStringLiteral("x"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TGridFixture f;
        f.View->SetFilterRowVisible(true);
        // horizontalHeader() returns a plain QHeaderView. The cast is unchecked and relies on the
        // view having installed a TGridHeader.
        QLineEdit *edit
            = static_cast<TGridHeader *>(f.View->horizontalHeader())->FilterEditor(c.Column);
        ASSERT_NE(edit, nullptr);
        // setText() emits textChanged() but neither textEdited() nor returnPressed(), so the
        // filter has to follow the text without waiting for Enter.
        edit->setText(c.Condition); // typed into the filter row
        EXPECT_EQ(f.View->ViewRecords(), c.Expected);
    }
}

TEST(GridView, FilterBoxShowsAndClearsTheFilter)
{
    TGridFixture f;
    f.Grid.show();
    // Looked up by object name and type, so renaming the widget makes the search return null and
    // ends the test at the assertion.
    auto *box = f.Grid.findChild<TFilterBox *>(QStringLiteral("FilterBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible()); // shown while a filter is set
    f.View->SetFilterCondition(ColAmount, 7);
    EXPECT_TRUE(box->isVisible());
    // The text is put together from the column's caption, not its Name, then the sign of its
    // operator and the value in quotes.
    EXPECT_EQ(box->FilterText(), QStringLiteral("[Amount] >= '7'"));
    // Stands for the click on the box's clear button. The view is checked on the next line, so the
    // filter must be gone when the signal returns.
    emit box->ClearRequested();
    EXPECT_FALSE(f.View->IsFiltered());
    EXPECT_EQ(f.View->ViewRecords().size(), 5);
    // No filter is set any more at this point, so the box is visible because of the mode alone.
    f.View->SetFilterBoxMode(TPanelMode::Always);
    EXPECT_TRUE(box->isVisible());
}

// Empty cells come first when ascending and last when descending. Case is ignored: by plain
// character codes "bonn" would land behind Köln, but here it follows Berlin.
TEST(GridView, SortingIsLocaleAwareAndMultiColumn)
{
    struct Case
    {
        const char *Name;
        QList<QPair<int, Qt::SortOrder>> Sort;
        QList<int> Expected;
    };
    // Amounts sort as 2.5, 5, 7, 10; compared as text, 10 would come before 2.5. In the two-column
    // case the Item records 4, 2, 0 are ordered by name among themselves, then the Sum records 1,
    // 3.
    const QList<Case> cases = {
        { "text ascending, case and accents ignored",
          { { ColName, Qt::AscendingOrder } },
          { 4, 2, 0, 1, 3 } },
        { "text descending", { { ColName, Qt::DescendingOrder } }, { 3, 1, 0, 2, 4 } },
        { "numbers numerically, empty first",
          { { ColAmount, Qt::AscendingOrder } },
          { 4, 2, 1, 3, 0 } },
        { "kind then name",
          { { ColKind, Qt::AscendingOrder }, { ColName, Qt::AscendingOrder } },
          { 4, 2, 0, 1, 3 } },
        { "no sort keeps the record order", {}, { 0, 1, 2, 3, 4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TGridFixture f;
        f.View->SetSortOrder(c.Sort);
        EXPECT_EQ(f.View->ViewRecords(), c.Expected);
    }
}

// Emitting sectionClicked() with a logical column runs the view's reaction without mouse events.
// The first click on a column sorts ascending and the second turns the order round.
TEST(GridView, HeaderClickSortsAndKeepsTheFocusedRecord)
{
    TGridFixture f;
    f.View->FocusRecordIndex(2);
    emit f.View->horizontalHeader()->sectionClicked(ColName);
    // Record 4 has the empty name and leads the ascending order. The focused record 2 moves from
    // row 2 to row 1, and the focus must follow the record, not stay on the row.
    EXPECT_EQ(f.View->ViewRecords().first(), 4);
    EXPECT_EQ(f.View->FocusedRecordIndex(), 2);
    emit f.View->horizontalHeader()->sectionClicked(ColName);
    EXPECT_EQ(f.View->SortOrder().first().second, Qt::DescendingOrder);
    // Blocks further clicks but keeps the current order, so the click on Amount below leaves Name
    // as the sort column.
    f.View->SetAllowSorting(false);
    emit f.View->horizontalHeader()->sectionClicked(ColAmount);
    EXPECT_EQ(f.View->SortOrder().first().first, ColName);
}

TEST(GridView, GroupingShowsGroupRowsCountsAndSummaries)
{
    TGridFixture f;
    f.View->SetGroupFootersVisible(true);
    f.View->SetGroupColumns({ ColKind });
    // The same model object is read through all the changes below, so expanding and collapsing
    // must update it rather than replace it.
    const TGridViewModel *model = f.View->ViewModel();
    // The lines below access groups 0 and 1, so a wrong count ends the test here.
    ASSERT_EQ(model->GroupCount(), 2);
    EXPECT_EQ(model->Group(0).Value.toString(), QStringLiteral("Item"));
    EXPECT_EQ(model->Group(0).Count, 3);
    EXPECT_EQ(model->Group(1).Count, 2);
    // group row, three records, group footer, group row, two records, group footer
    EXPECT_EQ(model->rowCount(), 9);
    EXPECT_EQ(model->Row(4).Kind, TGridRowKind::GroupFooter);
    // A group footer is a row of the model and shows the sum in the summed column. Row 4 closes
    // the Item group with 10 + 2.5, row 8 the Sum group with 5 + 7.
    EXPECT_EQ(model->index(4, ColAmount).data().toString(), QStringLiteral("12.50"));
    EXPECT_EQ(model->index(8, ColAmount).data().toString(), QStringLiteral("12.00"));
    // The total over both groups is available although this test never calls SetFooterVisible().
    EXPECT_EQ(f.View->FooterText(ColAmount), QStringLiteral("24.50"));

    // The Item group shrinks to its group row, and the Sum group keeps its group row, two records
    // and footer: 1 + 4 = 5.
    f.View->SetGroupExpanded(0, false);
    EXPECT_EQ(model->rowCount(), 5); // collapsed: no records and no footer
    // The rows the view shows still hold the records of the collapsed group.
    EXPECT_EQ(f.View->ViewRecords().size(), 5);
    f.View->ExpandAll();
    EXPECT_EQ(model->rowCount(), 9);
    // Two group rows remain, as collapsing hides the group footers too.
    f.View->CollapseAll();
    EXPECT_EQ(model->rowCount(), 2);
}

TEST(GridView, NestedGroupsAndFilteredFooter)
{
    TGridFixture f;
    f.View->SetFooterVisible(true);
    f.View->SetGroupColumns({ ColKind, ColName });
    // GroupCount() covers all levels: two kinds, and below them five names of one record each,
    // where the empty name forms a group of its own.
    EXPECT_EQ(f.View->ViewModel()->GroupCount(), 2 + 5);
    // Amounts of 5 and more pass, so the footer sums the filtered records only: 10 + 5 + 7 = 22.
    f.View->SetFilterCondition(ColAmount, 5);
    EXPECT_EQ(f.View->FooterText(ColAmount), QStringLiteral("22.00"));
    // Removing the groups leaves the filter in force, and the three passing records become the
    // three rows.
    f.View->SetGroupColumns({});
    EXPECT_EQ(f.View->ViewModel()->rowCount(), 3);
}

// By name the order is 4, 2, 0, 1, 3. Pinning takes record 3 from the end to the top and leaves
// the others in sorted order behind it.
TEST(GridView, PinnedRowsStayOnTopAndStillFilter)
{
    TGridFixture f;
    f.View->SetFixedRowsEnabled(true);
    f.View->SetSortOrder({ { ColName, Qt::AscendingOrder } });
    f.View->SetRecordPinned(3, true);
    EXPECT_EQ(f.View->RecordOfRow(0), 3);
    EXPECT_EQ(f.View->ViewRecords(), QList<int>({ 3, 4, 2, 0, 1 }));
    // A pinned record has no exemption from the search: Köln does not match and disappears,
    // leaving bonn.
    f.View->SetFindText(QStringLiteral("bonn"));
    EXPECT_EQ(f.View->ViewRecords(), QList<int>({ 1 }));
    f.View->SetFindText(QString());
    // Once unpinned, the record returns to its sorted place at the end.
    f.View->SetRecordPinned(3, false);
    EXPECT_EQ(f.View->ViewRecords().last(), 3);
}

TEST(GridView, UnboundLoadResetsTheViewOnce)
{
    TGridFixture f;
    // Created after the fixture has filled itself, so the resets of that first load are not
    // counted.
    QSignalSpy resets(f.View->ViewModel(), &QAbstractItemModel::modelReset);
    f.View->BeginUpdate();
    f.View->SetRecordCount(1000);
    for (int r = 0; r < 1000; ++r)
        f.View->SetValue(r, ColName, QStringLiteral("n%1").arg(r));
    // The refresh happens here. Without the bracket, SetRecordCount and the thousand writes could
    // each rebuild the view, and the reset count below would no longer be 1.
    f.View->EndUpdate();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(f.View->model()->rowCount(), 1000);
    // Out of range writes and reads change nothing and do not crash.
    f.View->SetValue(1000, ColName, 1);
    f.View->SetValue(0, 99, 1);
    EXPECT_FALSE(f.View->Value(-1, ColName).isValid());
}

// Tests the storage without a view. A field that holds only texts can be kept in a compact form,
// but a cell never set must still differ from a cell with empty text, before and after the field
// changes its form.
TEST(GridView, StoreTellsEmptyFromEmptyTextAndTakesOtherTypes)
{
    TGridDataModel store;
    store.SetFieldCount(1);
    store.SetRecordCount(3);
    store.SetValue(0, 0, QString(QLatin1String("")));
    store.SetValue(1, 0, QStringLiteral("a"));
    EXPECT_FALSE(store.Value(2, 0).isValid()); // never set: Empty
    EXPECT_TRUE(store.Value(0, 0).isValid()); // empty text stays a value
    store.SetValue(2, 0, 42); // a number turns the field into variants
    EXPECT_EQ(store.Value(2, 0).metaType().id(), QMetaType::Int);
    EXPECT_EQ(store.Value(1, 0).toString(), QStringLiteral("a"));
    EXPECT_TRUE(store.Value(0, 0).isValid());
    // The records behind the deleted one move up by one, so "a" is now read at record 0.
    store.DeleteRecord(0);
    EXPECT_EQ(store.RecordCount(), 2);
    EXPECT_EQ(store.Value(0, 0).toString(), QStringLiteral("a"));
}

// A bound view keeps no copy to be synchronized: edits through it arrive in the source, and
// changes of the source come back through the search. Column n of the view stands for column n of
// the source.
TEST(GridView, BoundModelIsFilteredAndEditedInPlace)
{
    // Declared before the view and so destroyed after it; the view refers to this model until its
    // own end.
    QStandardItemModel source(3, 2);
    const QStringList names
        = { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") };
    for (int r = 0; r < 3; ++r) {
        source.setData(source.index(r, 0), names.at(r));
        source.setData(source.index(r, 1), r * 10);
    }
    TGridTableView view;
    TGridColumn column;
    column.Caption = QStringLiteral("Name");
    view.AddColumn(column);
    column.Caption = QStringLiteral("Value");
    view.AddColumn(column);
    view.SetSourceModel(&source);
    view.SetFindText(QStringLiteral("MM"));
    ASSERT_EQ(view.ViewRecords(), QList<int>({ 2 }));
    // Row 0 of the searched view is record 2, Gamma. The write has to be translated to that
    // record: it replaces 20 in the source and leaves the 0 of record 0 alone.
    EXPECT_TRUE(view.model()->setData(view.model()->index(0, 1), 99));
    EXPECT_EQ(source.data(source.index(2, 1)).toInt(), 99);
    // Inserting in front shifts Gamma from record 2 to 3 while the search is active. The new name
    // Emma also contains "mm", so both records show under their new numbers.
    source.insertRow(0);
    source.setData(source.index(0, 0), QStringLiteral("Emma"));
    EXPECT_EQ(view.ViewRecords(), QList<int>({ 0, 3 }));
}

TEST(GridView, CheckBoxPostsAtOnceAndValidationRefuses)
{
    TGridTableView view;
    TGridColumn selected;
    selected.Caption = QStringLiteral("Selected");
    selected.Editor.Kind = TGridEditorKind::CheckBox;
    view.AddColumn(selected);
    TGridColumn caption;
    caption.Caption = QStringLiteral("Caption");
    view.AddColumn(caption);
    view.SetRecordCount(2);
    view.SetValue(0, 0, false);
    // Starts after the SetValue above, so the count below covers just the toggle made through the
    // model.
    QSignalSpy edited(&view, &TGridTableView::ValueEdited);
    const QModelIndex check = view.model()->index(0, 0);
    EXPECT_TRUE(view.model()->flags(check) & Qt::ItemIsUserCheckable);
    // A toggle arrives as CheckStateRole and is stored as a bool in the same call, with no editor
    // to open or close.
    EXPECT_TRUE(view.model()->setData(check, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(view.Value(0, 0).toBool(), true);
    EXPECT_EQ(edited.count(), 1);

    // Called before the value is stored. It may rewrite the value through the reference, and
    // returning false keeps the old one. The blank text is trimmed to nothing and refused, so the
    // cell stays unset; "  A " is stored as "A".
    view.OnValidate = [](int, int iColumn, QVariant &ioValue, QString &oError) {
        if (iColumn != 1)
            return true;
        ioValue = ioValue.toString().trimmed();
        if (ioValue.toString().isEmpty()) {
            oError = QStringLiteral("Caption is empty.");
            return false;
        }
        return true;
    };
    EXPECT_FALSE(view.model()->setData(view.model()->index(0, 1), QStringLiteral("   ")));
    EXPECT_EQ(view.LastEditError(), QStringLiteral("Caption is empty."));
    EXPECT_FALSE(view.Value(0, 1).isValid());
    EXPECT_TRUE(view.model()->setData(view.model()->index(0, 1), QStringLiteral("  A ")));
    EXPECT_EQ(view.Value(0, 1).toString(), QStringLiteral("A"));
}

TEST(GridView, RefusedEditorStaysOpenWithItsMessage)
{
    TGridTableView view;
    TGridColumn caption;
    caption.Caption = QStringLiteral("Caption");
    view.AddColumn(caption);
    view.SetRecordCount(1);
    view.resize(300, 200);
    view.show();
    // The message is filled in on each call, but the return value alone tells a refusal; the test
    // reads the message after one.
    view.OnValidate = [](int, int, QVariant &ioValue, QString &oError) {
        oError = QStringLiteral("Invalid name.");
        return ioValue.toString() != QStringLiteral("bad");
    };
    const QModelIndex index = view.model()->index(0, 0);
    view.setCurrentIndex(index);
    view.edit(index);
    // The editor exists once edit() has run and is found by its object name. The pointer is used
    // again after the refusal, so a refused close must not delete the widget.
    auto *editor = view.findChild<QLineEdit *>(QStringLiteral("TextEditor"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("bad"));
    QAbstractItemDelegate *delegate = view.itemDelegate();
    // The delegate announces the commit and then the close, as it does for Enter. The refusal in
    // the first step has to be remembered so that the second leaves the editor open.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    EXPECT_TRUE(view.IsEditing());
    EXPECT_EQ(view.LastEditError(), QStringLiteral("Invalid name."));
    editor->setText(QStringLiteral("good"));
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(view.Value(0, 0).toString(), QStringLiteral("good"));
}

TEST(GridView, EditorsPerColumnAndPerRow)
{
    TGridFixture f;
    f.View->show();
    TGridEditorProperties none;
    none.Kind = TGridEditorKind::None;
    // Returning null leaves the column's own editor settings in force. Record 4 gets the kind
    // None, which also takes the editable flag from its cells.
    f.View->OnGetEditorProperties = [&none](int iRecord, int) -> const TGridEditorProperties * {
        return iRecord == 4 ? &none : nullptr;
    };
    const QModelIndex empty = f.View->model()->index(4, ColAmount);
    EXPECT_FALSE(f.View->model()->flags(empty) & Qt::ItemIsEditable);
    EXPECT_TRUE(f.View->model()->flags(f.View->model()->index(0, ColAmount)) & Qt::ItemIsEditable);

    // Spin edit with limits; image combo with captions.
    f.View->ColumnRef(ColAmount).Editor.HasLimits = true;
    f.View->ColumnRef(ColAmount).Editor.MinValue = 0;
    f.View->ColumnRef(ColAmount).Editor.MaxValue = 9999;
    // The limits have to be in place before this call, since they are read back from the spin box
    // it creates.
    f.View->edit(f.View->model()->index(0, ColAmount));
    auto *spin = f.View->findChild<QDoubleSpinBox *>(QStringLiteral("SpinEditor"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 9999);
    // QDoubleSpinBox cuts 20000 to its maximum of 9999, and that value reaches the record without
    // Enter or a change of focus.
    spin->setValue(20000); // clamped, and posted at once
    EXPECT_EQ(f.View->Value(0, ColAmount).toDouble(), 9999);
    f.View->closePersistentEditor(f.View->model()->index(0, ColAmount));
}

TEST(GridView, ButtonEditShowsItsButtonAndReportsClicks)
{
    TGridTableView view;
    TGridColumn category;
    category.Caption = QStringLiteral("Category");
    category.Editor.Kind = TGridEditorKind::ButtonEdit;
    view.AddColumn(category);
    view.SetRecordCount(1);
    view.resize(300, 200);
    // The view is sized and shown before the cell rectangle is asked for, so the click point comes
    // from a finished layout.
    view.show();
    QSignalSpy clicks(&view, &TGridTableView::ButtonClick);
    const QModelIndex index = view.model()->index(0, 0);
    const QRect cell = view.visualRect(index);
    const QPoint onButton = TGridItemDelegate::ButtonRect(cell).center();
    // A press without a release is enough, as the click is reported on the press. It is sent to
    // the viewport because item views take their mouse events there, in the same coordinates as
    // visualRect().
    QMouseEvent press(QEvent::MouseButtonPress,
                      onButton,
                      view.viewport()->mapToGlobal(onButton),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.first().at(0).toInt(), 0);
    view.SetEditable(false);
    EXPECT_FALSE(view.model()->flags(index) & Qt::ItemIsEditable);
}

TEST(GridView, ContentStyleAndImagesThroughTheModel)
{
    TGridFixture f;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    f.View->SetImages({ QIcon(pixmap), QIcon(pixmap) });
    // Runs while the model answers a data request. Only cells with a changed style return a font:
    // record 1 is a Sum and bold, while record 0 gives an invalid value, so the view's default
    // font applies.
    f.View->OnGetContentStyle = [&f](int iRecord, int, TGridContentStyle &ioStyle) {
        ioStyle.Bold = f.View->Value(iRecord, ColKind).toString() == QStringLiteral("Sum");
    };
    const QAbstractItemModel *model = f.View->model();
    EXPECT_TRUE(model->index(1, ColName).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->index(0, ColName).data(Qt::FontRole).isValid());
    EXPECT_FALSE(model->index(0, ColKind).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(model->index(0, ColAmount).data().toString(), QStringLiteral("10.00"));
}

// Calls the free function, not the member of the same name. Here -1 asks for the first record if
// there is one; other indexes outside the records must leave focus and selection empty.
TEST(GridView, FocusRecordIndex)
{
    struct Case
    {
        const char *Name;
        int Records;
        int Index;
        int Focused;
    };
    const QList<Case> cases = {
        { "-1 on an empty view does nothing", 0, -1, -1 },
        { "-1 focuses the first record", 5, -1, 0 },
        { "the record count does nothing", 5, 5, -1 },
        { "another negative does nothing", 5, -2, -1 },
        { "a record inside", 5, 3, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TGridFixture f;
        // Cuts the fixture's five records down to none in the first case and leaves them as they
        // are in the others.
        f.View->SetRecordCount(c.Records);
        FocusRecordIndex(f.View, c.Index);
        EXPECT_EQ(f.View->FocusedRecordIndex(), c.Focused);
        EXPECT_EQ(f.View->SelectedRecords(),
                  c.Focused >= 0 ? QList<int> { c.Focused } : QList<int> {});
    }
}

TEST(GridView, FocusFollowsTheRecordThroughSortingAndHelpersKeepIt)
{
    TGridFixture f;
    f.View->SetMultiSelect(true);
    // Keeps the view low, so the helpers work on a list that does not fit on screen.
    f.View->resize(300, 60);
    f.View->show();
    f.View->FocusRecordIndex(1);
    // Adds row 3 to the selection without moving the current index, so the focus stays on record
    // 1.
    f.View->selectionModel()->select(f.View->model()->index(3, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(f.View->SelectedRecords(), QList<int>({ 1, 3 }));
    // The order becomes 3, 1, 0, 2, 4. The selection is still reported as 1, 3, by record number;
    // by row it would be 3, 1.
    f.View->SetSortOrder({ { ColName, Qt::DescendingOrder } });
    EXPECT_EQ(f.View->SelectedRecords(), QList<int>({ 1, 3 }));
    EXPECT_EQ(f.View->FocusedRecordIndex(), 1);
    // The selected rows are now 0 with record 3 and 1 with record 1. With false the focus belongs
    // on the lower of them, which is record 1.
    FocusSelectedEdge(f.View, false);
    EXPECT_EQ(f.View->FocusedRecordIndex(), 1);
    RefocusGridItem(f.View);
    EXPECT_EQ(f.View->FocusedRecordIndex(), 1);
}

TEST(GridView, ColumnsShowHideBestFitAndAutoWidth)
{
    TGridFixture f;
    f.View->resize(600, 200);
    f.View->show();
    // The header order becomes Amount, Name, Kind. Hiding Kind leaves the columns 2 and 0, in that
    // order.
    f.View->horizontalHeader()->moveSection(ColAmount, 0);
    f.View->SetColumnVisible(ColKind, false);
    EXPECT_EQ(f.View->VisibleColumns(), QList<int>({ ColAmount, ColName }));
    f.View->SetValue(0, ColName, QStringLiteral("A rather long name that needs room"));
    f.View->SetColumnAutoWidth(true);
    // Best fit sets widths of its own, so it has to switch off the automatic width turned on just
    // before. The new width is also written back to the column's settings.
    f.View->BestFitColumns();
    EXPECT_FALSE(f.View->ColumnAutoWidth());
    EXPECT_GT(f.View->columnWidth(ColName), 100);
    EXPECT_EQ(f.View->Column(ColName).Width, f.View->columnWidth(ColName));
}

TEST(GridView, LayoutRoundTrip)
{
    QByteArray layout;
    {
        // This fixture is gone before the restore, so what the second one shows can come from the
        // saved bytes alone.
        TGridFixture f;
        f.View->horizontalHeader()->moveSection(ColAmount, 0);
        f.View->horizontalHeader()->resizeSection(ColName, 180);
        f.View->SetColumnVisible(ColKind, false);
        f.View->SetSortOrder({ { ColAmount, Qt::DescendingOrder } });
        f.View->SetGroupColumns({ ColKind });
        f.View->SetGroupByBoxVisible(true);
        f.View->SetFilterRowVisible(true);
        f.View->FindPanel()->AddToHistory(QStringLiteral("bonn"));
        f.View->SetFilterCondition(ColName, QStringLiteral("x")); // filters are not stored
        layout = f.View->SaveLayout();
    }
    // Has the same column names but default settings, so each value checked below must have been
    // restored.
    TGridFixture g;
    ASSERT_TRUE(g.View->RestoreLayout(layout));
    EXPECT_EQ(g.View->VisibleColumns(), QList<int>({ ColAmount, ColName }));
    EXPECT_EQ(g.View->columnWidth(ColName), 180);
    EXPECT_EQ(g.View->SortOrder(),
              (QList<QPair<int, Qt::SortOrder>> { { ColAmount, Qt::DescendingOrder } }));
    EXPECT_EQ(g.View->GroupColumns(), QList<int>({ ColKind }));
    EXPECT_TRUE(g.View->IsGroupByBoxVisible());
    EXPECT_TRUE(g.View->IsFilterRowVisible());
    EXPECT_FALSE(g.View->IsFiltered());
    EXPECT_EQ(g.View->FindPanel()->History(), QStringList({ QStringLiteral("bonn") }));
}

// Stored columns are matched by Name. One that the view lacks is added behind the existing
// columns, and a column unknown to the layout stays with its settings.
TEST(GridView, LayoutRestoreCreatesMissingColumnsKeepsOthersAndRefusesBrokenData)
{
    QByteArray layout;
    {
        TGridTableView view;
        TGridColumn column;
        column.Name = QStringLiteral("Stored");
        column.Caption = QStringLiteral("Stored");
        column.Width = 77;
        view.AddColumn(column);
        layout = view.SaveLayout();
    }
    TGridTableView view;
    TGridColumn own;
    own.Name = QStringLiteral("Own");
    own.Width = 55;
    view.AddColumn(own);
    // Serves as a fingerprint of the whole view state: equal bytes after a failed restore show
    // that nothing was applied halfway.
    const QByteArray before = view.SaveLayout();
    // The half layout is the hard case, since its beginning is valid. It has to be refused before
    // any part of it takes effect.
    for (const QByteArray &broken :
         { QByteArray(), QByteArray("garbage"), layout.left(layout.size() / 2) }) {
        EXPECT_FALSE(view.RestoreLayout(broken));
        EXPECT_EQ(view.SaveLayout(), before);
    }
    ASSERT_TRUE(view.RestoreLayout(layout));
    ASSERT_EQ(view.ColumnCount(), 2);
    EXPECT_EQ(view.Column(0).Name, QStringLiteral("Own"));
    EXPECT_EQ(view.columnWidth(1), 77);
}

// Grouping by the hidden Kind column still decides the record order, although the column itself is
// left out of the export. Collapsing changes what is on screen but not the exported records.
TEST(GridView, ExportTakesVisibleColumnsAndAllRecordsInViewOrder)
{
    TGridFixture f;
    f.View->SetColumnVisible(ColKind, false);
    f.View->SetSortOrder({ { ColAmount, Qt::AscendingOrder } });
    f.View->SetGroupColumns({ ColKind });
    f.View->CollapseAll();
    EXPECT_EQ(f.View->ExportColumns(), QList<int>({ ColName, ColAmount }));
    // Groups expanded for the export: Item group (empty, 2.5, 10), then Sum (5, 7).
    EXPECT_EQ(f.View->ExportRecords(), QList<int>({ 4, 2, 0, 1, 3 }));
    // Takes a record number, not a row, and returns the formatted text.
    EXPECT_EQ(f.View->DisplayText(2, ColAmount), QStringLiteral("2.50"));
}

TEST(GridView, PrintsWhatTheViewShowsOnA4)
{
    const QPageLayout landscape = GridPageLayout(true);
    EXPECT_EQ(landscape.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(landscape.orientation(), QPageLayout::Landscape);
    EXPECT_DOUBLE_EQ(landscape.margins(QPageLayout::Millimeter).left(), 12.7);
    EXPECT_EQ(GridPageLayout(false).orientation(), QPageLayout::Portrait);

    TGridFixture f;
    f.View->SetGroupColumns({ ColKind });
    // Unlike the export, the print table follows the expansion on screen: the collapsed Sum group
    // gives one row and no records.
    f.View->SetGroupExpanded(1, false);
    const TPrintTable table = GridPrintTable(f.View);
    EXPECT_EQ(
        table.Captions,
        QStringList({ QStringLiteral("Name"), QStringLiteral("Kind"), QStringLiteral("Amount") }));
    ASSERT_EQ(table.Rows.size(), 5); // Item group, its three records, the collapsed Sum group
    EXPECT_TRUE(table.Rows.at(0).Group);
    // The group text is made of the column's caption, the group value and the number of its
    // records.
    EXPECT_EQ(table.Rows.at(0).Cells.value(0), QStringLiteral("Kind: Item (3)"));

    // Deletes the folder with the PDF at the end of the test, so the file is checked before that.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // PDF output needs no installed printer, so the test runs on a machine without one.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("grid.pdf")));
    printer.setPageLayout(landscape);
    EXPECT_EQ(PrintTableToPrinter(table, QStringLiteral("Customers"), &printer), 1);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("grid.pdf"))).size(), 0);
}

// The preview goes through the modal seam: a test answers it instead of a modal loop.
TEST(GridView, PrintPreviewIsAnsweredThroughTheModalSeam)
{
    TGridFixture f;
    // Has to exist before the preview is opened: while it is in scope it answers the dialog with
    // Rejected and records it. Without an answer a modal dialog would wait for a user.
    TModalResponderGuard guard(ModalDone(QDialog::Rejected));
    GridPrintPreview(f.View, QStringLiteral("Customers"), nullptr);
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().at(0).FormName, QStringLiteral("PrintPreview"));
    EXPECT_TRUE(guard.Shown().at(0).Answered);
}

TEST(GridView, NumberFormats)
{
    struct Case
    {
        double Value;
        const char *Format;
        const char *Expected;
    };
    // A # prints a digit only where the number has one, so 2 gives "2 KB" without leading zeros or
    // commas. Text after the digits is copied, and extra decimals are rounded away: 0.125 becomes
    // "0.1".
    const QList<Case> cases = {
        { 1234.5, "#,##0.00", "1,234.50" },
        { 2, "#,###,###,##0 KB", "2 KB" },
        { 1234567, "#,###,###,##0 KB", "1,234,567 KB" },
        { 0.125, "0.0", "0.1" },
        { -3, "#,##0", "-3" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(GridFormatNumber(c.Value, QString::fromLatin1(c.Format)),
                  QString::fromUtf8(c.Expected));
    }
}

} // namespace
