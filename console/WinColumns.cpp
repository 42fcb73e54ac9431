/*
 * Lets the user pick which columns of a string grid are shown, using a checklist built from the
 * grid's header row. ShowColumnsDialog creates the form, LoadColumns ticks the columns whose width
 * is above 0, and ButtonOkClick writes the ticks back as widths, so the grid stays untouched until
 * OK. List row and grid column share the same index, which the write-back relies on. The form's
 * placement is read when it is built and stored in done.
 */
#include "console/WinColumns.h"

#include "console/UtilGrid.h"
#include "console/UtilRegistryIni.h"
#include "core/forms/UtilModal.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString SettingsSection = QStringLiteral("Form\\WinColumnsForm");

} // namespace

TWinColumnsForm::TWinColumnsForm(QWidget *iOwner)
    : QDialog(iOwner,
              Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WinColumnsForm"));
    setWindowTitle(QStringLiteral("Columns"));
    // The form frees itself when closed, so the code that shows it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(200, 200);
    resize(272, 477);

    auto *layout = new QVBoxLayout(this);
    ToolBarColumns = new QToolBar(this);
    ToolBarColumns->setObjectName(QStringLiteral("ToolBarColumns"));
    ToolBarColumns->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ButtonColumnsAll = ToolBarColumns->addAction(style()->standardIcon(QStyle::SP_DialogYesButton),
                                                 QStringLiteral("All"));
    ButtonColumnsAll->setObjectName(QStringLiteral("ButtonColumnsAll"));
    ButtonColumnsNone = ToolBarColumns->addAction(style()->standardIcon(QStyle::SP_DialogNoButton),
                                                  QStringLiteral("None"));
    ButtonColumnsNone->setObjectName(QStringLiteral("ButtonColumnsNone"));
    layout->addWidget(ToolBarColumns);

    CheckColumns = new QListWidget(this);
    CheckColumns->setObjectName(QStringLiteral("CheckColumns"));
    CheckColumns->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(CheckColumns, 1);

    PopupColumns = new QMenu(this);
    PopupColumns->setObjectName(QStringLiteral("PopupColumns"));
    PopupColumnsAll = PopupColumns->addAction(ButtonColumnsAll->icon(), QStringLiteral("All"));
    PopupColumnsAll->setObjectName(QStringLiteral("PopupColumnsAll"));
    PopupColumnsNone = PopupColumns->addAction(ButtonColumnsNone->icon(), QStringLiteral("None"));
    PopupColumnsNone->setObjectName(QStringLiteral("PopupColumnsNone"));
    connect(CheckColumns, &QWidget::customContextMenuRequested, this, [this](const QPoint &iPos) {
        // The position arrives in the viewport's coordinates, as a scroll area reports it, so it
        // is mapped from there and not from the list itself.
        PopupColumns->popup(CheckColumns->viewport()->mapToGlobal(iPos));
    });

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    // The tool bar and the context menu lead to the same two slots, so both ways act alike.
    connect(ButtonColumnsAll, &QAction::triggered, this, &TWinColumnsForm::ButtonColumnsAllClick);
    connect(PopupColumnsAll, &QAction::triggered, this, &TWinColumnsForm::ButtonColumnsAllClick);
    connect(ButtonColumnsNone, &QAction::triggered, this, &TWinColumnsForm::ButtonColumnsNoneClick);
    connect(PopupColumnsNone, &QAction::triggered, this, &TWinColumnsForm::ButtonColumnsNoneClick);
    connect(ButtonOk, &QPushButton::clicked, this, &TWinColumnsForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWinColumnsForm::ButtonCancelClick);

    // Runs last, so the stored placement can replace the default size set above.
    FormCreate();
}

TWinColumnsForm::~TWinColumnsForm() = default;

void TWinColumnsForm::FormCreate()
{
    TRegistryIni(SettingsSection).LoadForm(this);
}

// QDialog routes accept and reject through this method, so the handlers need no saving of their
// own.
void TWinColumnsForm::done(int iResult)
{
    // Every way out (OK, Cancel, Escape, the close box) stores the placement once.
    if (!FSaved) {
        FSaved = true;
        TRegistryIni(SettingsSection).SaveForm(this);
    }
    QDialog::done(iResult);
}

// Rebuilds the list from scratch; a null grid leaves it empty, and OK then just closes the dialog.
void TWinColumnsForm::LoadColumns(TStringGrid *iGrid)
{
    FGrid = iGrid;
    CheckColumns->clear();
    if (!iGrid)
        return;
    for (int col = 0; col < iGrid->ColCount(); ++col) {
        auto *item = new QListWidgetItem(iGrid->Cells(col, 0), CheckColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Widths of 0 and -1 both count as hidden here: with widths 80, 0 and -1 just the first
        // row is ticked.
        item->setCheckState(iGrid->ColWidths(col) > 0 ? Qt::Checked : Qt::Unchecked);
    }
}

void TWinColumnsForm::CheckAll(bool iChecked)
{
    const Qt::CheckState state = iChecked ? Qt::Checked : Qt::Unchecked;
    for (int index = 0; index < CheckColumns->count(); ++index) {
        QListWidgetItem *item = CheckColumns->item(index);
        if (item->checkState() != state)
            item->setCheckState(state);
    }
}

void TWinColumnsForm::ButtonColumnsAllClick()
{
    CheckAll(true);
}

void TWinColumnsForm::ButtonColumnsNoneClick()
{
    CheckAll(false);
}

// Turns the ticks into widths. With a default width of 64 and widths 80, -1 and 0, ticks on the
// first two give 80, 64 and -1: the first is kept, the second gets the default and the third is
// marked hidden.
void TWinColumnsForm::ButtonOkClick()
{
    // FGrid is a guarded pointer and turns null if the grid is destroyed while the dialog is open;
    // the dialog then closes without writing.
    if (FGrid) {
        // The list was filled from this grid; a column beyond the list is left alone.
        const int count = qMin(FGrid->ColCount(), CheckColumns->count());
        // BeginUpdate needs its EndUpdate below, so nothing between may return early.
        FGrid->BeginUpdate();
        for (int col = 0; col < count; ++col) {
            const int width = FGrid->ColWidths(col);
            if (CheckColumns->item(col)->checkState() == Qt::Checked) {
                // A column of width 0 shows nothing either; a visible column keeps its width.
                if (width <= 0)
                    FGrid->SetColWidths(col, FGrid->DefaultColWidth());
            } else if (width != -1) {
                FGrid->SetColWidths(col, -1);
            }
        }
        FGrid->EndUpdate();
    }
    accept();
}

void TWinColumnsForm::ButtonCancelClick()
{
    reject();
}

void ShowColumnsDialog(TStringGrid *iGrid)
{
    if (!iGrid || iGrid->ColCount() == 0)
        return;
    auto *form = new TWinColumnsForm(iGrid->window());
    form->LoadColumns(iGrid);
    ExecModal(form);
}
