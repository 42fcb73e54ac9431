// The columns dialog of the records grid: hiding and showing columns through their widths.

#include "console/UtilGrid.h"
#include "console/UtilResultModel.h"
#include "console/UtilVariable.h"
#include "console/WinColumns.h"
#include "core/forms/UtilModal.h"
#include "tests/support/TestSandbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Serves the grid from a list of string rows held in memory. Row 0 is the fixed header row, so its
// texts are the column names that the dialog lists.
class TTextGridModel : public TStringGridModel
{
public:
    explicit TTextGridModel(QList<QStringList> iRows)
    {
        // The rows and the fixed row count change inside one model reset, so an attached view
        // learns of both together.
        beginResetModel();
        FRows = std::move(iRows);
        SetFixedRows(1);
        endResetModel();
    }
    // The first row decides the width of the grid. The test for an empty list is needed because
    // first() requires an element.
    int ColCount() const override { return FRows.isEmpty() ? 0 : int(FRows.first().size()); }
    int RowCount() const override { return int(FRows.size()); }
    // The arguments come column first while the storage is row first. value() turns an index out
    // of range, or a row shorter than the header, into an empty text.
    QString Cells(int iCol, int iRow) const override { return FRows.value(iRow).value(iCol); }

private:
    QList<QStringList> FRows;
};

// Gives the tests a grid of four columns over one data row. They load a TWinColumnsForm from it,
// change ticks, close the form and read the widths back from the grid.
class ColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitVariables();
        FModel = std::make_unique<TTextGridModel>(QList<QStringList> {
            { QStringLiteral("Year"),
              QStringLiteral("Month"),
              QStringLiteral("Amount"),
              QStringLiteral("Note") },
            { QStringLiteral("2024"), QStringLiteral("1"), QStringLiteral("9.5"), QString() },
        });
        FGrid = std::make_unique<TStringGrid>();
        FGrid->SetGridModel(FModel.get());
        // No test sets a width of 64 itself, so a 64 in a result can come only from this default.
        FGrid->SetDefaultColWidth(64);
        // The start mixes the three kinds of width: visible (100 and 80), zero, and -1 for hidden.
        SetWidths({ 100, 0, -1, 80 });
    }

    void TearDown() override
    {
        // The grid holds a plain pointer to the model, so it goes first; the model lives until the
        // fixture is destroyed.
        FGrid.reset();
        FinalizeVariables();
    }

    void SetWidths(const QList<int> &iWidths)
    {
        // Columns beyond the end of the list keep the width they have.
        for (int col = 0; col < iWidths.size(); ++col)
            FGrid->SetColWidths(col, iWidths.at(col));
    }
    QList<int> Widths() const
    {
        QList<int> widths;
        for (int col = 0; col < FGrid->ColCount(); ++col)
            widths.append(FGrid->ColWidths(col));
        return widths;
    }
    // The index in the result is the list row, which is also the grid column.
    static QList<bool> Ticks(const TWinColumnsForm &iForm)
    {
        QList<bool> ticks;
        for (int index = 0; index < iForm.CheckColumns->count(); ++index)
            ticks.append(iForm.CheckColumns->item(index)->checkState() == Qt::Checked);
        return ticks;
    }
    static void Tick(TWinColumnsForm &iForm, int iIndex, bool iChecked)
    {
        iForm.CheckColumns->item(iIndex)->setCheckState(iChecked ? Qt::Checked : Qt::Unchecked);
    }

    TTestSandbox FSandbox;
    std::unique_ptr<TTextGridModel> FModel;
    std::unique_ptr<TStringGrid> FGrid;
};

TEST_F(ColumnsTest, ListsTheHeaderTextsTickedWhenVisible)
{
    // Checks that the grid hands back 0 and -1 unchanged, since the expectations below rest on
    // telling them apart.
    ASSERT_EQ(Widths(), (QList<int> { 100, 0, -1, 80 }));
    TWinColumnsForm form;
    form.LoadColumns(FGrid.get());
    ASSERT_EQ(form.CheckColumns->count(), 4);
    EXPECT_EQ(form.CheckColumns->item(2)->text(), QStringLiteral("Amount"));
    EXPECT_EQ(Ticks(form), (QList<bool> { true, false, false, true }));

    form.ButtonColumnsAllClick();
    EXPECT_EQ(Ticks(form), (QList<bool> { true, true, true, true }));
    form.ButtonColumnsNoneClick();
    EXPECT_EQ(Ticks(form), (QList<bool> { false, false, false, false }));
}

TEST_F(ColumnsTest, OkHidesUntickedColumnsAndShowsTickedOnesWithTheDefaultWidth)
{
    struct TCase
    {
        const char *Name;
        QList<bool> Ticks;
        QList<int> Widths;
    };
    const TCase cases[] = {
        // Width 0 unticked becomes hidden; the visible columns keep their widths.
        { "as listed", { true, false, false, true }, { 100, -1, -1, 80 } },
        // Columns ticked again get the default width, width 0 included.
        { "all", { true, true, true, true }, { 100, 64, 64, 80 } },
        { "none", { false, false, false, false }, { -1, -1, -1, -1 } },
    };
    for (const TCase &item : cases) {
        // The OK of the case before has changed the widths, so they are set anew.
        SetWidths({ 100, 0, -1, 80 });
        // The form must be on the heap because it deletes itself after OK; the guard turns null
        // when that has happened.
        auto *form = new TWinColumnsForm();
        QPointer<TWinColumnsForm> guard(form);
        form->LoadColumns(FGrid.get());
        for (int index = 0; index < item.Ticks.size(); ++index)
            Tick(*form, index, item.Ticks.at(index));
        form->ButtonOkClick();
        // No event loop runs here, so the deferred deletion has to be delivered by hand before the
        // guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Widths(), item.Widths) << item.Name;
        EXPECT_TRUE(guard.isNull()) << item.Name;
    }
}

TEST_F(ColumnsTest, AColumnShownAgainGetsTheDefaultWidthNotItsOldOne)
{
    // Loads a new form from the present widths, so a second call starts from what the first one
    // left in the grid.
    auto hide = [this](const QList<bool> &iTicks) {
        auto *form = new TWinColumnsForm();
        form->LoadColumns(FGrid.get());
        for (int index = 0; index < iTicks.size(); ++index)
            Tick(*form, index, iTicks.at(index));
        form->ButtonOkClick();
    };
    // Column 0 goes from 100 to -1 and then to 64, not back to 100. Column 1 stays ticked
    // throughout and keeps its 90.
    SetWidths({ 100, 90, 70, 80 });
    hide({ false, true, false, true });
    ASSERT_EQ(Widths(), (QList<int> { -1, 90, -1, 80 }));
    hide({ true, true, false, true });
    EXPECT_EQ(Widths(), (QList<int> { 64, 90, -1, 80 }));
}

TEST_F(ColumnsTest, CancelAndEscapeChangeNothing)
{
    // The widths are not set again between the rounds, as neither way of closing may alter them.
    for (const bool escape : { false, true }) {
        TWinColumnsForm form;
        form.LoadColumns(FGrid.get());
        // The ticks now differ from the loaded ones in columns 0, 1 and 2, so applying them would
        // give -1, 64, 64, 80.
        form.ButtonColumnsAllClick();
        Tick(form, 0, false);
        // This form is on the stack and its result is read after closing, so closing must not
        // delete it.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        if (escape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // The key goes to the list, not the form, so it has to travel up from the child to
            // close the dialog.
            QApplication::sendEvent(form.CheckColumns, &press);
        } else {
            form.ButtonCancel->click();
        }
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(Widths(), (QList<int> { 100, 0, -1, 80 })) << (escape ? "Escape" : "Cancel");
    }
}

TEST_F(ColumnsTest, ShowColumnsDialogRunsModallyOnTheGridAndKeepsItsPlacement)
{
    // The responder plays the user while the dialog is modal, so it is in place before the dialog
    // opens.
    TModalResponderGuard guard([](QDialog *iDialog) {
        auto *form = qobject_cast<TWinColumnsForm *>(iDialog);
        // The cast keeps both returns of the lambda the same type, since result() is an int.
        if (!form)
            return int(QDialog::Rejected);
        form->move(30, 40);
        form->resize(300, 400);
        form->ButtonColumnsNoneClick();
        form->CheckColumns->item(2)->setCheckState(Qt::Checked);
        form->ButtonOk->click();
        return form->result();
    });
    ShowColumnsDialog(FGrid.get());
    EXPECT_EQ(Widths(), (QList<int> { -1, -1, 64, -1 }));
    ASSERT_EQ(guard.Shown().size(), 1);
    EXPECT_EQ(guard.Shown().first().Caption, QStringLiteral("Columns"));

    // This form is built but not loaded, so the placement must already be restored by its
    // construction.
    TWinColumnsForm again;
    EXPECT_EQ(again.pos(), QPoint(30, 40));
    EXPECT_EQ(again.size(), QSize(300, 400));
}

} // namespace
