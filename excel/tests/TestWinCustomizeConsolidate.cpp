// The customise-consolidation dialog: which fields it lists on which page for each kind of
// consolidation, what OK writes and when the workspace hears of it, and the placement and
// layouts that come back at the next opening.

#include "excel/WinCustomizeConsolidate.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilModal.h"
#include "platform/grid/GridView.h"
#include "tests/support/PrintQt.h"
#include "tests/support/TestSandbox.h"
#include "workspace/FieldCollection.h"
#include "workspace/tests/support/ConsolidateFixture.h"

#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using TScript = std::function<void(TWinCustomizeConsolidateForm *)>;

// The position of a spec in its list becomes the field's index, the number shown first in each row
// of text that Rows returns. Released decides whether the dialog lists the field at all.
struct TFieldSpec
{
    TFieldKind Kind;
    const char *Field;
    const char *Caption;
    bool On; // Active for a dimension, Visible for a value
    bool Released;
};

// "index x text" per row of a view ("-" for an empty check box).
QStringList Rows(const TGridTableView *iView)
{
    // Reads columns by number: 0 the field index, 1 the check box, 2 the caption. The index column
    // can be read although it is hidden. The two texts go into one arg call, which fills both
    // places in a single pass, so a percent sign in a caption is not taken for a place marker.
    QStringList rows;
    for (int record = 0; record < iView->RecordCount(); ++record)
        rows.append(QStringLiteral("%1 %2 %3")
                        .arg(iView->Value(record, 0).toInt())
                        .arg(iView->Value(record, 1).toBool() ? "x" : "-",
                             iView->Value(record, 2).toString()));
    return rows;
}

// Toggles the check box of iRecord from the keyboard, as the user would.
void ToggleCheck(TGridTableView *iView, int iRecord)
{
    // The space key acts on the current cell, so the check box column of that record is made
    // current first. RowOfRecord is needed because a record number need not be the row number in
    // the view.
    iView->setCurrentIndex(iView->model()->index(iView->RowOfRecord(iRecord), 1));
    ModalPressKey(iView, Qt::Key_Space);
}

class CustomizeDialog : public ConsolidateFixture
{
protected:
    // Builds a consolidation of type T with exactly the given fields. The caller frees it where
    // several are made in one test, since they all carry the same name.
    template<typename T> T *Consolidate(const QList<TFieldSpec> &iFields)
    {
        T *consolidate = Make<T>("SalesByRegion");
        WhileLoading(consolidate, [&] {
            // Fields that come with a new consolidation are removed first; otherwise the indices
            // used in the tests, such as Items(3) for Amount, would be shifted.
            while (consolidate->Fields()->Count() > 0)
                consolidate->Fields()->Delete(0);
            for (const TFieldSpec &spec : iFields) {
                TFieldItem *field = consolidate->Fields()->Add();
                field->SetKind(spec.Kind);
                field->SetField(spec.Field);
                field->SetCaption(spec.Caption);
                // Both flags are set whatever the kind, so a spec needs only one On; the dialog
                // reads the one that fits the field's kind.
                field->SetActive(spec.On);
                field->SetVisible(spec.On);
                field->SetCustomizeDialog(spec.Released);
            }
        });
        // Drops whatever the building reported, so the tests can compare the complete list of
        // notices with what the dialog caused.
        FProbe->Notices.clear();
        return consolidate;
    }

    // The records consolidation most cases use.
    TConsolidate *Sales()
    {
        // Product (1) and Cost (5) are not released, which leaves gaps between record and field
        // numbers: the dimensions page lists fields 0 and 2, the fields page 3, 4 and 6. Record 1
        // on the fields page is therefore field 4, Note.
        return Consolidate<TConsolidateRecords>({
            { fkDimension, "Region", "Region", true, true },
            { fkDimension, "Product", "Product", true, false },
            { fkDimension, "Year", "Year", false, true },
            { fkDouble, "Amount", "Amount", true, true },
            { fkString, "Note", "Note", false, true },
            { fkDouble, "Cost", "Cost", true, false },
            { fkCalcDouble, "", "Share", true, true },
        });
    }

    // Opens a new dialog on iConsolidate and lets iScript answer it; the dialog's result.
    int Open(TConsolidate *iConsolidate, const TScript &iScript)
    {
        // The guard answers the dialog from inside ExecModal, so it must be in place before that
        // call and stay until it returns.
        TModalResponderGuard guard([&](QDialog *iDialog) -> int {
            auto *form = qobject_cast<TWinCustomizeConsolidateForm *>(iDialog);
            if (!form)
                return QDialog::Rejected;
            // Closing frees the form, and the script may close it, so the form is touched
            // afterwards only through this pointer.
            QPointer<TWinCustomizeConsolidateForm> alive(form);
            iScript(form);
            // A script that only looks leaves the dialog open; Cancel then ends the modal loop
            // without writing anything.
            if (alive && alive->isVisible())
                alive->ButtonCancel->click();
            // A freed form can no longer be asked for its result, and Accepted is answered in its
            // place.
            return alive ? alive->result() : QDialog::Accepted;
        });
        // Not deleted here: the form frees itself on closing, which the language test checks. A
        // new one for each call also means that nothing carries over inside the object.
        auto *form = new TWinCustomizeConsolidateForm;
        form->LoadConsolidate(iConsolidate);
        return ExecModal(form);
    }

    TTestSandbox FSandbox;
};

} // namespace

TEST_F(CustomizeDialog, ListsTheReleasedFieldsOnTheirPagesForEachKind)
{
    // For tree and formula. Region is released and still expected nowhere, because these kinds
    // have no dimensions page; the values therefore start at index 1.
    const QList<TFieldSpec> fields = {
        { fkDimension, "Region", "Region", true, true },
        { fkDouble, "Amount", "Amount", true, true },
        { fkCalcString, "", "Label", false, true },
    };
    struct TCase
    {
        const char *Kind;
        // A function and not a finished object, so each consolidation is made in its own round,
        // after the one before has been freed.
        std::function<TConsolidate *()> Make;
        QStringList Dimensions;
        QStringList Values;
    };
    const QList<TCase> cases = {
        { "records",
          [&] { return Sales(); },
          { "0 x Region", "2 - Year" },
          { "3 x Amount", "4 - Note", "6 x Share" } },
        { "records, nothing released",
          [&] {
              // With nothing released both pages are empty, yet the dimensions page stays: it
              // depends on the kind of consolidation, not on the number of rows.
              return Consolidate<TConsolidateRecords>(
                  { { fkDimension, "Region", "Region", true, false } });
          },
          {},
          {} },
        { "tree",
          [&] { return Consolidate<TConsolidateTree>(fields); },
          {},
          { "1 x Amount", "2 - Label" } },
        { "formula",
          [&] { return Consolidate<TConsolidateFormula>(fields); },
          {},
          { "1 x Amount", "2 - Label" } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        TConsolidate *consolidate = c.Make();
        Open(consolidate, [&](TWinCustomizeConsolidateForm *iForm) {
            EXPECT_EQ(Rows(iForm->GridDimensionsView), c.Dimensions);
            EXPECT_EQ(Rows(iForm->GridFieldsView), c.Values);
            // Taken from the case name, so the name of each case on a records consolidation has to
            // begin with "records".
            const bool records = QByteArray(c.Kind).startsWith("records");
            EXPECT_EQ(iForm->HasDimensions(), records);
            EXPECT_EQ(iForm->PageControl->isTabVisible(0), records);
            EXPECT_EQ(iForm->PageControl->currentWidget(),
                      records ? iForm->TabDimensions : iForm->TabFields);
            // A filled view starts with its first record focused; an empty one has no focus and
            // reports -1.
            for (TGridTableView *view : { iForm->GridDimensionsView, iForm->GridFieldsView })
                EXPECT_EQ(view->FocusedRecordIndex(), view->RecordCount() > 0 ? 0 : -1);
            iForm->ButtonOk->click();
        });
        EXPECT_EQ(FProbe->Notices, QStringList()) << "OK without a change";
        TComponent::Free(consolidate);
    }
}

TEST_F(CustomizeDialog, OkWritesTheChangesDisconnectsAndSendsOneNotice)
{
    TConsolidate *sales = Sales();
    const int result = Open(sales, [&](TWinCustomizeConsolidateForm *iForm) {
        // Once from the keyboard and once through SetValue below, so both ways of changing a check
        // box have to reach the fields.
        ToggleCheck(iForm->GridDimensionsView, 0); // Region off
        EXPECT_FALSE(iForm->GridDimensionsView->Value(0, 1).toBool());
        iForm->GridFieldsView->SetValue(1, 1, QVariant(true)); // Note on
        // The view already shows the change while the field still has its old value: edits stay in
        // the dialog until OK.
        EXPECT_TRUE(sales->Fields()->Items(0)->Active()) << "nothing before OK";
        EXPECT_EQ(FProbe->Notices, QStringList());
        iForm->ButtonOk->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(sales->Fields()->Items(0)->Active());
    // Record 1 of the fields page was changed, which is field 4 of the consolidation.
    EXPECT_TRUE(sales->Fields()->Items(4)->Visible());
    EXPECT_FALSE(sales->Fields()->Items(2)->Active()) << "untouched";
    // Each setter disconnects; the workspace hears once, after the fields are written.
    const QString disconnect = "nkDisconnect SalesByRegion ConsolidateRecords_Disconnect";
    // Two disconnects for two changed fields, Region and Note. Writing the unchanged fields as
    // well would add more, so the exact list also proves that they are skipped.
    EXPECT_EQ(
        FProbe->Notices,
        QStringList({ disconnect, disconnect, "nkCustomize SalesByRegion WinCustomize_ButtonOk" }));
}

TEST_F(CustomizeDialog, NoChangeReachesTheConsolidationOrTheWorkspace)
{
    struct TCase
    {
        const char *Name;
        TScript Script;
    };
    const QList<TCase> cases = {
        { "off and on again, OK",
          [](TWinCustomizeConsolidateForm *iForm) {
              // The value ends where it began. Counting edits would send a notice here; only a
              // comparison with the field's present value sends none.
              iForm->GridDimensionsView->SetValue(0, 1, QVariant(false));
              iForm->GridDimensionsView->SetValue(0, 1, QVariant(true));
              iForm->GridFieldsView->SetValue(0, 1, QVariant(false));
              iForm->GridFieldsView->SetValue(0, 1, QVariant(true));
              iForm->ButtonOk->click();
          } },
        { "a change, Cancel",
          [](TWinCustomizeConsolidateForm *iForm) {
              iForm->GridDimensionsView->SetValue(0, 1, QVariant(false));
              iForm->ButtonCancel->click();
          } },
        { "a change, Escape",
          [](TWinCustomizeConsolidateForm *iForm) {
              iForm->GridFieldsView->SetValue(0, 1, QVariant(false));
              ModalPressKey(iForm, Qt::Key_Escape);
          } },
        { "OK alone", [](TWinCustomizeConsolidateForm *iForm) { iForm->ButtonOk->click(); } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TConsolidate *sales = Sales();
        Open(sales, c.Script);
        // Fields 0 and 3 are the ones behind record 0 of the two pages, the only records the
        // scripts change.
        EXPECT_TRUE(sales->Fields()->Items(0)->Active());
        EXPECT_TRUE(sales->Fields()->Items(3)->Visible());
        EXPECT_EQ(FProbe->Notices, QStringList());
        TComponent::Free(sales);
    }
}

TEST_F(CustomizeDialog, PlacementPageAndBothLayoutsComeBackAtTheNextOpening)
{
    TConsolidate *sales = Sales();
    Open(sales, [&](TWinCustomizeConsolidateForm *iForm) {
        iForm->resize(520, 430);
        iForm->move(40, 30);
        iForm->PageControl->setCurrentWidget(iForm->TabFields);
        QHeaderView *header = iForm->GridDimensionsView->horizontalHeader();
        // moveSection takes visual positions, while the columns are known by logical number, hence
        // the two conversions. From the order index, active, dimension this moves position 2 to 1
        // and gives index, dimension, active.
        header->moveSection(header->visualIndex(iForm->GridDimensionsViewDimension),
                            header->visualIndex(iForm->GridDimensionsViewActive));
        iForm->GridFieldsView->SetColumnVisible(iForm->GridFieldsViewVisible, false);
        // Closed with Cancel on purpose: placement, page and layouts are kept even when the field
        // changes are thrown away.
        iForm->ButtonCancel->click();
    });
    // Open makes a new form, so all that is found here must have been stored outside the first
    // one.
    Open(sales, [&](TWinCustomizeConsolidateForm *iForm) {
        EXPECT_EQ(iForm->size(), QSize(520, 430));
        EXPECT_EQ(iForm->pos(), QPoint(40, 30));
        EXPECT_EQ(iForm->PageControl->currentWidget(), iForm->TabFields);
        const QHeaderView *header = iForm->GridDimensionsView->horizontalHeader();
        EXPECT_LT(header->visualIndex(iForm->GridDimensionsViewDimension),
                  header->visualIndex(iForm->GridDimensionsViewActive));
        EXPECT_FALSE(iForm->GridFieldsView->IsColumnVisible(iForm->GridFieldsViewVisible));
        // The index column is hidden from the start and must stay so when a stored layout is
        // applied.
        EXPECT_FALSE(iForm->GridFieldsView->IsColumnVisible(iForm->GridFieldsViewIndex));
    });
}

TEST_F(CustomizeDialog, TheWindowAndEveryTextInEnglishAndGerman)
{
    struct TCase
    {
        const char *Language;
        // The order must match the list of actual texts put together in the test below.
        QStringList Texts; // caption, tabs, column titles, Cancel
    };
    const QList<TCase> cases = {
        { "English",
          { "Customize Consolidate",
            "Dimensions",
            "Fields",
            "Active",
            "Dimension",
            "Visible",
            "Field",
            "Cancel" } },
        { "German",
          { "Konsolidierung anpassen",
            "Dimensionen",
            "Felder",
            "Aktiv",
            "Dimension",
            "Sichtbar",
            "Feld",
            "Abbrechen" } },
    };
    TConsolidate *sales = Sales();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Language);
        // Made anew for each language and before the dialog opens, so that the form finds its
        // texts in the right language when it is built.
        TStyleModuleForm style;
        style.LoadLanguage(c.Language);
        // Declared outside the script so that it outlives the dialog and can show afterwards
        // whether the form is gone.
        QPointer<TWinCustomizeConsolidateForm> shown;
        Open(sales, [&](TWinCustomizeConsolidateForm *iForm) {
            shown = iForm;
            const TGridTableView *dimensions = iForm->GridDimensionsView;
            const TGridTableView *values = iForm->GridFieldsView;
            EXPECT_EQ(QStringList({ iForm->windowTitle(),
                                    iForm->PageControl->tabText(0),
                                    iForm->PageControl->tabText(1),
                                    dimensions->Column(iForm->GridDimensionsViewActive).Caption,
                                    dimensions->Column(iForm->GridDimensionsViewDimension).Caption,
                                    values->Column(iForm->GridFieldsViewVisible).Caption,
                                    values->Column(iForm->GridFieldsViewField).Caption,
                                    iForm->ButtonCancel->text() }),
                      c.Texts);
            EXPECT_EQ(iForm->ButtonOk->text(), "OK");
            EXPECT_TRUE(iForm->windowFlags() & Qt::WindowMaximizeButtonHint);
            EXPECT_EQ(iForm->minimumSize(), QSize(305, 200));
            EXPECT_EQ(iForm->ButtonOk->parentWidget(), iForm->PanelButtons);
            // Hidden from the user but still filled, since Rows reads the field index from it.
            EXPECT_FALSE(dimensions->IsColumnVisible(iForm->GridDimensionsViewIndex));
            EXPECT_EQ(dimensions->Column(iForm->GridDimensionsViewActive).Width, 50);
            EXPECT_EQ(values->Column(iForm->GridFieldsViewField).Width, 100);
        });
        EXPECT_TRUE(shown.isNull()) << "freed on closing";
    }
}
