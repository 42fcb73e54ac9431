/*
 * Runs the filter pane: a tree page when it is docked at a side, a row of filter edits when it is
 * docked at the top or bottom, with notices passed on to the control for the current position. It
 * also takes up values typed into input cells and over set-value formulas, in two steps.
 * AfterCellEdit remembers the cell, sets InputEditMode and sends the module a message;
 * InputComment or InputFormula then finishes the work if the mode still fits. TaskPaneCreate makes
 * the two controls, and the entries that need them do nothing before that.
 */
#include "excel/FilterTaskPane.h"

#include "core/forms/StyleModule.h"
#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilTranslate.h"
#include "excel/FilterScrollBox.h"
#include "excel/FilterTree.h"
#include "excel/MorvexAddin_IMPL.h"
#include "excel/UtilCell.h"
#include "platform/excel/ExcelObjects.h"
#include "platform/excel/ExcelTypes.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int ImageExpand = 170;
constexpr int ImageCollapse = 171;
constexpr int ImageRefresh = 7;
constexpr int ErrorTimerInterval = 100;

template<typename T> T *Named(T *iObject, const char *iName)
{
    iObject->setObjectName(QString::fromLatin1(iName));
    return iObject;
}

QAction *NewAction(QObject *iOwner, const char *iName, const char *iText, int iImage)
{
    auto *action = Named(new QAction(QString::fromLatin1(iText), iOwner), iName);
    action->setToolTip(action->text());
    SetImageIndex(action, iImage);
    return action;
}

QVBoxLayout *FlatLayout(QWidget *iWidget)
{
    auto *layout = new QVBoxLayout(iWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// An entry the host or Qt calls directly: a failure of the object model (or any other) is
// shown as its message and goes no further.
template<typename TCall> void Guarded(TCall iCall)
{
    // TExcelError is itself a std::exception, so its handler has to come first; otherwise what()
    // would be shown in place of Message().
    try {
        iCall();
    } catch (const TExcelError &iError) {
        ShowMessageText(iError.Message());
    } catch (const std::exception &iError) {
        ShowMessageText(QString::fromUtf8(iError.what()));
    }
}

// The hand-over's own form of a failure.
void ShowSaveError(const std::exception &iError)
{
    const QString message = dynamic_cast<const TExcelError *>(&iError)
        ? static_cast<const TExcelError &>(iError).Message()
        : QString::fromUtf8(iError.what());
    ShowMessageText(TranslateText(QStringLiteral(
                        "The value could not be saved. Use the enter key to save values."))
                    + QStringLiteral("\r\n") + message);
}

// The position is asked for at each call and not stored, so a pane docked elsewhere is seen at the
// next notice or resize.
TTaskPanePosition FilterPanePosition()
{
    return FilterTaskPaneItem ? FilterTaskPaneItem->Position() : TTaskPanePosition::pUnknown;
}

} // namespace

TadxExcelTaskPane1::TadxExcelTaskPane1(QWidget *iParent)
    : TAddinTaskPane(iParent)
{
    setObjectName(QStringLiteral("adxExcelTaskPane1"));
    setWindowTitle(QStringLiteral("Morvex"));

    PanelClient = Named(new QFrame(this), "PanelClient");
    PanelClient->setFrameShape(QFrame::NoFrame);
    FlatLayout(this)->addWidget(PanelClient);

    PageControl = Named(new QStackedWidget(PanelClient), "PageControl");
    FlatLayout(PanelClient)->addWidget(PageControl);
    TabVertical = Named(new QWidget(PageControl), "TabVertical");
    TabHorizontal = Named(new QWidget(PageControl), "TabHorizontal");
    PageControl->addWidget(TabVertical);
    PageControl->addWidget(TabHorizontal);
    // TaskPaneCreate adds the scroll box through this page's layout(), which would be null without
    // this call.
    FlatLayout(TabHorizontal);

    DockControlVertical = Named(new QWidget(TabVertical), "DockControlVertical");
    FlatLayout(TabVertical)->addWidget(DockControlVertical);
    BarVertical = Named(new QToolBar(QStringLiteral("Tree"), DockControlVertical), "BarVertical");
    BarVertical->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FlatLayout(DockControlVertical)->addWidget(BarVertical);

    MenuTreeExpand = NewAction(this, "MenuTreeExpand", "Expand", ImageExpand);
    MenuTreeCollapse = NewAction(this, "MenuTreeCollapse", "Collapse", ImageCollapse);
    MenuTreeRefresh = NewAction(this, "MenuTreeRefresh", "Refresh", ImageRefresh);
    BarVertical->addAction(MenuTreeExpand);
    BarVertical->addAction(MenuTreeCollapse);
    BarVertical->addSeparator();
    BarVertical->addAction(MenuTreeRefresh);

    PopupFilters = Named(new QMenu(this), "PopupFilters");
    PopupTreeExpand = NewAction(this, "PopupTreeExpand", "Expand", ImageExpand);
    PopupTreeCollapse = NewAction(this, "PopupTreeCollapse", "Collapse", ImageCollapse);
    PopupTreeRefresh = NewAction(this, "PopupTreeRefresh", "Refresh", ImageRefresh);
    PopupFilters->addAction(PopupTreeExpand);
    PopupFilters->addAction(PopupTreeCollapse);
    PopupFilters->addSeparator();
    PopupFilters->addAction(PopupTreeRefresh);

    // The toolbar and the context menu have actions of their own, so each pair is wired to one
    // handler, and EnableDisable has to list all six.
    for (QAction *action : { MenuTreeExpand, PopupTreeExpand })
        connect(action, &QAction::triggered, this, [this] {
            Guarded([this] { MenuTreeExpandClick(); });
        });
    for (QAction *action : { MenuTreeCollapse, PopupTreeCollapse })
        connect(action, &QAction::triggered, this, [this] {
            Guarded([this] { MenuTreeCollapseClick(); });
        });
    for (QAction *action : { MenuTreeRefresh, PopupTreeRefresh })
        connect(action, &QAction::triggered, this, [this] {
            Guarded([this] { MenuTreeRefreshClick(); });
        });
}

TadxExcelTaskPane1::~TadxExcelTaskPane1() = default;

QSize TadxExcelTaskPane1::sizeHint() const
{
    return Orientation() == toHorizontal ? QSize(640, 64) : QSize(280, 398);
}

void TadxExcelTaskPane1::OnCreate()
{
    Guarded([this] { TaskPaneCreate(); });
}

void TadxExcelTaskPane1::OnDestroy()
{
    TaskPaneDestroy();
}

void TadxExcelTaskPane1::OnResize()
{
    Guarded([this] { TaskPaneResize(); });
}

void TadxExcelTaskPane1::OnAfterCellEdit()
{
    Guarded([this] { AfterCellEdit(); });
}

void TadxExcelTaskPane1::TaskPaneCreate()
{
    // FFilterTree is made last and so doubles as the ready mark: once it is set the scroll box
    // exists as well, and a second call changes nothing.
    if (FFilterTree)
        return;
    setWindowTitle(TranslateText(QStringLiteral("Morvex Filter")));
    AssignImages(this);
    // The form is a plain widget to the translation, which would take the caption away.
    TranslateFormExcept(this, { this });

    PageControl->setCurrentWidget(TabVertical);

    // The timer has no parent; the unique_ptr owns it, so TaskPaneDestroy can end it at a fixed
    // moment, before the pane itself goes.
    FErrorTimer = std::make_unique<QTimer>();
    FErrorTimer->setObjectName(QStringLiteral("ErrorTimer"));
    FErrorTimer->setSingleShot(true);
    FErrorTimer->setInterval(ErrorTimerInterval);
    QObject::connect(FErrorTimer.get(), &QTimer::timeout, this, [this] {
        Guarded([this] { ErrorTimerTimer(); });
    });

    // The controls translate their own captions, after the form.
    FFilterScrollBox = new TFilterScrollBox(TabHorizontal);
    FFilterScrollBox->setObjectName(QStringLiteral("FilterScrollBox"));
    FFilterScrollBox->SetFilterTaskPane(this);
    TabHorizontal->layout()->addWidget(FFilterScrollBox);

    FFilterTree = new TFilterTree(TabVertical);
    FFilterTree->setObjectName(QStringLiteral("FilterTree"));
    FFilterTree->SetFilterTaskPane(this);
    FFilterTree->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FFilterTree->View(),
            &QWidget::customContextMenuRequested,
            this,
            [this](const QPoint &iPos) {
                // For a scroll area Qt gives this position in viewport coordinates, so the
                // viewport has to map it to the screen.
                PopupFilters->popup(FFilterTree->View()->viewport()->mapToGlobal(iPos));
            });
    TabVertical->layout()->addWidget(FFilterTree);
}

void TadxExcelTaskPane1::TaskPaneDestroy()
{
    // Once the timer is gone no late retry can write to the cell; then the reference to the host's
    // cell is let go.
    FErrorTimer.reset();
    FInputCell = {};
}

void TadxExcelTaskPane1::TaskPaneResize()
{
    if (!FFilterTree)
        return;
    if (Orientation() == toHorizontal) {
        // The control is rebuilt before its page appears. If the rebuild throws, the page stays as
        // it was and the next resize tries again.
        if (PageControl->currentWidget() != TabHorizontal) {
            FFilterScrollBox->UpdateFilters();
            PageControl->setCurrentWidget(TabHorizontal);
            updateGeometry();
        }
    } else if (PageControl->currentWidget() != TabVertical) {
        FFilterTree->UpdateFilters();
        PageControl->setCurrentWidget(TabVertical);
        updateGeometry();
    }
}

TTaskPaneOrientation TadxExcelTaskPane1::Orientation() const
{
    const TTaskPanePosition position = FilterPanePosition();
    return position == TTaskPanePosition::pTop || position == TTaskPanePosition::pBottom
        ? toHorizontal
        : toVertical;
}

TComPtr<IWorksheet> TadxExcelTaskPane1::Worksheet() const
{
    const TComPtr<IWorkbook> book = Workbook();
    return book ? book->ActiveSheet() : TComPtr<IWorksheet>();
}

bool TadxExcelTaskPane1::LoadWorkbook(TComPtr<IWorkbook> &oWorkbook) const
{
    oWorkbook = Workbook();
    return bool(oWorkbook);
}

bool TadxExcelTaskPane1::LoadWorksheet(TComPtr<IWorksheet> &oWorksheet) const
{
    oWorksheet = Worksheet();
    return bool(oWorksheet);
}

void TadxExcelTaskPane1::UpdateFilters()
{
    if (!FFilterTree)
        return;
    // Orientation takes an unknown position for vertical; here it is kept apart, and nothing is
    // rebuilt.
    switch (FilterPanePosition()) {
    case TTaskPanePosition::pTop:
    case TTaskPanePosition::pBottom:
        FFilterScrollBox->UpdateFilters();
        break;
    case TTaskPanePosition::pRight:
    case TTaskPanePosition::pLeft:
        FFilterTree->UpdateFilters();
        break;
    case TTaskPanePosition::pUnknown:
        break;
    }
}

void TadxExcelTaskPane1::EnableDisable(bool iEnabled)
{
    // The controls may not exist yet, but the actions come from the constructor and can be
    // switched before TaskPaneCreate.
    if (FFilterScrollBox)
        FFilterScrollBox->EnableDisable(iEnabled);
    if (FFilterTree)
        FFilterTree->setEnabled(iEnabled);
    for (QAction *action : { MenuTreeExpand,
                             MenuTreeCollapse,
                             MenuTreeRefresh,
                             PopupTreeExpand,
                             PopupTreeCollapse,
                             PopupTreeRefresh })
        action->setEnabled(iEnabled);
}

void TadxExcelTaskPane1::MenuTreeExpandClick()
{
    if (FFilterTree)
        FFilterTree->ExpandAll();
}

void TadxExcelTaskPane1::MenuTreeCollapseClick()
{
    if (FFilterTree)
        FFilterTree->CollapseAll();
}

void TadxExcelTaskPane1::MenuTreeRefreshClick()
{
    if (FFilterTree)
        FFilterTree->UpdateFilters();
}

void TadxExcelTaskPane1::ReceiveNotice(TNoticeKind iKind,
                                       TComponent *iSender,
                                       const QString &,
                                       const QString &,
                                       const QString &iNoticeInfo)
{
    if (!FFilterTree)
        return;
    // Only the control for the current position hears a notice; the other may be out of date until
    // TaskPaneResize rebuilds it on the change of page.
    const bool horizontal = Orientation() == toHorizontal;
    switch (iKind) {
    case nkFilterCaption:
        if (horizontal)
            FFilterScrollBox->ReceiveNoticeFilterCaption(iSender, iNoticeInfo);
        else
            FFilterTree->ReceiveNoticeFilterCaption(iSender, iNoticeInfo);
        break;
    case nkFilterChange:
        if (horizontal)
            FFilterScrollBox->ReceiveNoticeFilterChange(iSender, iNoticeInfo);
        else
            FFilterTree->ReceiveNoticeFilterChange(iSender, iNoticeInfo);
        break;
    case nkFilterDelete:
        if (horizontal)
            FFilterScrollBox->ReceiveNoticeFilterDelete(iSender, iNoticeInfo);
        else
            FFilterTree->ReceiveNoticeFilterDelete(iSender, iNoticeInfo);
        break;
    case nkWorkspaceLoad:
        if (horizontal)
            FFilterScrollBox->ReceiveNoticeWorkspaceLoad(iSender, iNoticeInfo);
        else
            FFilterTree->ReceiveNoticeWorkspaceLoad(iSender, iNoticeInfo);
        break;
    default:
        break;
    }
}

void TadxExcelTaskPane1::ReceiveNotice(TNoticeKind iKind, const QString &iNoticeInfo)
{
    // With a null sender the scroll box drops the three filter kinds, for it cannot tell which
    // edit is meant, while a workspace load still rebuilds the row.
    ReceiveNotice(iKind, nullptr, QString(), QString(), iNoticeInfo);
}

void TadxExcelTaskPane1::PostToModule(int iMsg)
{
    if (AddinModule)
        AddinModule->SendMessage(iMsg, Object(), 0);
}

// InputEditMode as used here: 0 nothing pending, 1 an input cell waits for InputComment, 2 a
// set-value formula waits for InputFormula, 3 a value is ready for the cell's function to take. A
// newer edit of such a cell replaces the cell and mode of one still waiting.
void TadxExcelTaskPane1::AfterCellEdit()
{
    if (!ExcelApplication)
        return;
    const TComPtr<IRange> cell = ExcelApplication->ActiveCell();
    if (!cell)
        return;
    if (IsInputCell(cell.Get())) {
        // An input cell never goes on to the formula check; with SaveInputImmediately off it is
        // left alone here.
        if (SaveInputImmediately) {
            FInputCell = cell;
            FInputCellRow = cell->Row();
            FInputCellColumn = cell->Column();
            FInputFormula.clear();
            // Cell, formula and mode are in place before the message goes out, so it does not
            // matter whether the module answers at once or later.
            InputEditMode = 1;
            PostToModule(TAddinModule::MessageInputComment);
        }
        return;
    }
    const QString formula = cell->Formula2();
    // Only the copy used for the test is in upper case; the formula is kept as written. The
    // function must open the formula: "=mvx_db_settablevalue(A1)" passes,
    // "=1+MVX_DB_SETTABLEVALUE(A1)" does not.
    const QString upper = formula.toUpper();
    if (!upper.startsWith(QLatin1String("=MVX_DB_SETTABLEVALUE("))
        && !upper.startsWith(QLatin1String("=MVX_WS_SETCONSVALUE(")))
        return;
    FInputCell = cell;
    FInputCellRow = cell->Row();
    FInputCellColumn = cell->Column();
    FInputFormula = formula;
    InputEditMode = 2;
    PostToModule(TAddinModule::MessageInputFormula);
}

void TadxExcelTaskPane1::InputComment()
{
    if (InputEditMode != 1)
        return;
    try {
        // Taken back before the save, so that a failure leaves nothing pending and a second
        // message for the same edit does nothing.
        InputEditMode = 0;
        QString error;
        if (FInputCell && !SaveInputCell(FInputCell.Get(), true, error))
            ShowMessageText(error);
    } catch (const std::exception &iError) {
        ShowSaveError(iError);
    }
}

void TadxExcelTaskPane1::InputFormula()
{
    if (InputEditMode != 2)
        return;
    try {
        InputEditMode = 0;
        // A formula in the cell means that no plain value has replaced it, so there is nothing to
        // hand over.
        if (!FInputCell || FInputCell->Formula2().trimmed().startsWith(u'='))
            return;
        // If the cell held the set-value formula and now holds 12, the text of 12 goes into
        // InputEditFormula, mode 3 marks it as ready, and the old formula is written back. Text
        // and mode must be set before SetFormula2, because the cell's function may run during that
        // call.
        InputEditFormula = CellValueToText(FInputCell->Value());
        InputEditMode = 3;
        FInputCell->SetFormula2(FInputFormula);
    } catch (const std::exception &iError) {
        InputEditMode = 0;
        InputEditFormula.clear();
        ShowSaveError(iError);
        // Writing the formula back may be what failed; after 100 ms ErrorTimerTimer tries once
        // more, so that the typed value does not stay in its place.
        if (FErrorTimer)
            FErrorTimer->start();
        return;
    }
    // The cell's function took the value while the formula was written, or it never will: a
    // value left waiting would go to the next set-value function evaluated anywhere.
    InputEditMode = 0;
    InputEditFormula.clear();
}

void TadxExcelTaskPane1::ErrorTimerTimer()
{
    if (FErrorTimer)
        FErrorTimer->stop();
    // An error here brings no further retry: the timer is single-shot, and Guarded just shows the
    // message.
    if (FInputCell)
        FInputCell->SetFormula2(FInputFormula);
}

// The factory gives a new pane without a parent; the result is a constant and tells nothing about
// the registration.
bool RegisterFilterTaskPaneClass()
{
    RegisterTaskPaneClass(QStringLiteral("TadxExcelTaskPane1"),
                          []() -> TAddinTaskPane * { return new TadxExcelTaskPane1; });
    return true;
}
