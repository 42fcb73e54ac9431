/*
 * Shows the fields of one consolidation as rows with check boxes, dimensions on one tab and value
 * fields on the other, and writes changed boxes back. The constructor builds the grids and
 * restores their saved layout, LoadConsolidate fills them, and ButtonOkClick compares each row
 * with its field and sends one notice if something changed. A hidden column ties each row to its
 * field by the field's index in the collection, so that collection must keep its order while the
 * dialog is open. The base class supplies the buttons and calls FormClose, which saves the layout.
 */
#include "excel/WinCustomizeConsolidate.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilFormRegistry.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilTranslate.h"
#include "platform/grid/GridView.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/FieldCollection.h"
#include "workspace/TypeNotice.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Hidden and read-only because ButtonOkClick reads this value back to find the row's field; a
// changed number would apply the check box to another field.
TGridColumn IndexColumn(const QString &iView)
{
    TGridColumn column;
    column.Name = iView + QStringLiteral("Index");
    column.Caption = TranslateText(QStringLiteral("Index"));
    column.Visible = false;
    column.Offered = false;
    column.Editor.Kind = TGridEditorKind::SpinEdit;
    column.Editor.ReadOnly = true;
    return column;
}

// Unlike the other two kinds of column, this one is not set to read-only here, as its cell is what
// the user changes.
TGridColumn CheckColumn(const QString &iName, const QString &iCaption)
{
    TGridColumn column;
    column.Name = iName;
    column.Caption = iCaption;
    column.Width = 50;
    column.Editor.Kind = TGridEditorKind::CheckBox;
    column.Alignment = Qt::AlignCenter;
    return column;
}

TGridColumn TextColumn(const QString &iName, const QString &iCaption)
{
    TGridColumn column;
    column.Name = iName;
    column.Caption = iCaption;
    column.Width = 100;
    column.Editor.ReadOnly = true;
    return column;
}

void SetUpView(TGridTableView *iView)
{
    // The view as a whole has to be editable for the check boxes to work; the read-only editors of
    // the index and text columns protect those cells. With sorting and grouping off, the user
    // cannot take the rows out of field order.
    iView->SetEditable(true);
    iView->SetAllowSorting(false);
    iView->SetAllowGrouping(false);
    iView->SetGroupByBoxVisible(false);
    iView->SetIndicatorVisible(true);
    iView->SetColumnAutoWidth(true);
    iView->SetCellAutoHeight(true);
}

// Both views hold, in this order, the field's index, its check box and its text.
constexpr int IndexPosition = 0, CheckPosition = 1, TextPosition = 2;

// Writes by column position, not by name, so it works for both views as long as their columns are
// added in the order of the three constants.
void AppendRow(TGridTableView *iView, int iIndex, bool iChecked, const QString &iText)
{
    const int record = iView->DataController()->AppendRecord();
    iView->SetValue(record, IndexPosition, QVariant(iIndex));
    iView->SetValue(record, CheckPosition, QVariant(iChecked));
    iView->SetValue(record, TextPosition, QVariant(iText));
}

} // namespace

TWinCustomizeConsolidateForm::TWinCustomizeConsolidateForm(QWidget *iParent)
    : TWinFilterDialog(QStringLiteral("WinCustomizeConsolidateForm"), QSize(384, 361), iParent)
{
    setWindowTitle(QStringLiteral("Customize Consolidate"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    PageControl = Named(new QTabWidget(this), "PageControl");
    TabDimensions = Named(new QWidget(PageControl), "TabDimensions");
    TabFields = Named(new QWidget(PageControl), "TabFields");
    PageControl->addTab(TabDimensions, QStringLiteral("Dimensions"));
    PageControl->addTab(TabFields, QStringLiteral("Fields"));

    GridDimensions = Named(new TGrid(TabDimensions), "GridDimensions");
    GridDimensionsView = Named(GridDimensions->View(), "GridDimensionsView");
    // The index, check box and text columns must be added in this order in both views, because
    // AppendRow and ButtonOkClick address them as positions 0, 1 and 2.
    GridDimensionsViewIndex = GridDimensionsView->AddColumn(IndexColumn("GridDimensionsView"));
    GridDimensionsViewActive = GridDimensionsView->AddColumn(
        CheckColumn("GridDimensionsViewActive", TranslateText(QStringLiteral("Active"))));
    GridDimensionsViewDimension = GridDimensionsView->AddColumn(
        TextColumn("GridDimensionsViewDimension", TranslateText(QStringLiteral("Dimension"))));

    GridFields = Named(new TGrid(TabFields), "GridFields");
    GridFieldsView = Named(GridFields->View(), "GridFieldsView");
    GridFieldsViewIndex = GridFieldsView->AddColumn(IndexColumn("GridFieldsView"));
    GridFieldsViewVisible = GridFieldsView->AddColumn(
        CheckColumn("GridFieldsViewVisible", TranslateText(QStringLiteral("Visible"))));
    GridFieldsViewField = GridFieldsView->AddColumn(
        TextColumn("GridFieldsViewField", TranslateText(QStringLiteral("Field"))));

    for (auto [tab, grid] : { std::pair<QWidget *, TGrid *>(TabDimensions, GridDimensions),
                              std::pair<QWidget *, TGrid *>(TabFields, GridFields) }) {
        SetUpView(grid->View());
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
    }

    // OK and Cancel move from the status bar into one panel at its right.
    PanelButtons = Named(new QWidget(StatusBar), "PanelButtons");
    auto *buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : { ButtonOk, ButtonCancel }) {
        // QStatusBar::removeWidget does not delete the button but hides it, hence the show()
        // below. The new layout makes the panel its parent, and the click connections made by the
        // base class stay in force.
        StatusBar->removeWidget(button);
        buttons->addWidget(button);
        button->show();
    }
    StatusBar->addPermanentWidget(PanelButtons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl, 1);
    layout->addWidget(StatusBar);
    CentreOnScreen();

    // Comes last because it reads saved settings into the grids and the tab control, which must
    // exist with their columns by then. It also follows the centring, so that does not override
    // what LoadForm restores.
    FormCreate();
}

TWinCustomizeConsolidateForm::~TWinCustomizeConsolidateForm() = default;

void TWinCustomizeConsolidateForm::FormCreate()
{
    {
        // FormClose writes to the same section, which is derived from the form's object name. The
        // inner block ends the registry object's life before the images and translations are
        // applied.
        TFormRegistry registry(SettingsSection());
        registry.LoadForm(this);
        registry.LoadPageControl(PageControl);
        registry.LoadGridTableView(GridDimensionsView);
        registry.LoadGridTableView(GridFieldsView);
    }
    AssignImages(this);
    ApplyTouchMode(this);
    TranslateForm(this);
    FHasDimensions = true;
}

void TWinCustomizeConsolidateForm::FormClose()
{
    // Reached through done() for Cancel as well as OK, so the layout is kept even when the changed
    // check boxes are dropped.
    TFormRegistry registry(SettingsSection());
    registry.SaveForm(this);
    registry.SavePageControl(PageControl);
    registry.SaveGridTableView(GridDimensionsView);
    registry.SaveGridTableView(GridFieldsView);
}

void TWinCustomizeConsolidateForm::LoadConsolidate(TConsolidate *iConsolidate)
{
    FConsolidate = iConsolidate;
    // With a null iConsolidate both casts give null, so both tabs stay, the grids remain empty and
    // OK later writes nothing.
    if (dynamic_cast<TConsolidateFormula *>(iConsolidate)
        || dynamic_cast<TConsolidateTree *>(iConsolidate)) {
        // The Fields tab is made current before the other is hidden, whichever tab was current
        // until then.
        PageControl->setCurrentWidget(TabFields);
        PageControl->setTabVisible(PageControl->indexOf(TabDimensions), false);
        FHasDimensions = false;
    }
    GridDimensionsView->BeginUpdate();
    GridFieldsView->BeginUpdate();
    const TFieldCollection *fields = iConsolidate ? iConsolidate->Fields() : nullptr;
    // The index counts skipped fields as well. If field 0 is a dimension, field 1 is not offered
    // and field 2 is a number, the first row of the Fields grid is record 0 but carries index 2.
    for (int index = 0; fields && index < fields->Count(); ++index) {
        const TFieldItem *field = fields->Items(index);
        if (!field->CustomizeDialog())
            continue;
        // The braces bind the else to the outer test; without them, value fields would be lost and
        // dimensions could end up in that branch. A dimension is ticked by Active and a value
        // field by Visible, and a field that is neither kind gets no row.
        if (field->IsDimension()) {
            if (FHasDimensions)
                AppendRow(GridDimensionsView, index, field->Active(), field->Field());
        } else if (field->IsDoubleOrString())
            AppendRow(GridFieldsView, index, field->Visible(), field->Caption());
    }
    GridDimensionsView->EndUpdate();
    GridFieldsView->EndUpdate();
    for (TGridTableView *view : { GridDimensionsView, GridFieldsView })
        if (view->RecordCount() > 0)
            FocusRecordIndex(view, 0);
}

void TWinCustomizeConsolidateForm::ButtonOkClick()
{
    bool changed = false;
    TFieldCollection *fields = FConsolidate ? FConsolidate->Fields() : nullptr;
    // Each row's check box against its field; only differences are written.
    auto apply = [&](const TGridTableView *iView,
                     bool (TFieldItem::*iGet)() const,
                     void (TFieldItem::*iSet)(bool)) {
        // With no fields the loop ends at once. The getter and setter come in as member pointers,
        // so the same comparison serves Active for dimensions and Visible for value fields.
        for (int record = 0; fields && record < iView->RecordCount(); ++record) {
            TFieldItem *field = fields->Items(iView->Value(record, IndexPosition).toInt());
            const bool checked = iView->Value(record, CheckPosition).toBool();
            if (field && (field->*iGet)() != checked) {
                (field->*iSet)(checked);
                changed = true;
            }
        }
    };
    if (FHasDimensions)
        apply(GridDimensionsView, &TFieldItem::Active, &TFieldItem::SetActive);
    apply(GridFieldsView, &TFieldItem::Visible, &TFieldItem::SetVisible);
    // One notice follows all the writes, so its receivers find the fields in their final state.
    // changed can be true only after a field was found, which means FConsolidate is not null here.
    if (changed)
        FConsolidate->SendWorkspaceNotice(nkCustomize, QStringLiteral("WinCustomize_ButtonOk"));
    // Stays last, as accept() leads to done(), which saves the layout and closes the dialog.
    accept();
}
