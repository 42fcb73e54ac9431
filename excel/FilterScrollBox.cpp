/*
 * Lays out filter edits side by side in a scrolling row that ends with a Refresh button, and keeps
 * the row in step with the workbook. A workspace load, the deletion of a shown filter and the
 * button lead to UpdateFilters, which runs Rebuild under a guard and replaces the old edits;
 * caption and change notices only rewrite the text of the edit that matches. Positions are set by
 * hand, so FitContent has to follow when the row changes.
 */
#include "excel/FilterScrollBox.h"

#include "core/forms/WinMessage.h"
#include "core/logic/UtilTranslate.h"
#include "excel/ExcelCells.h"
#include "excel/FilterEdit.h"
#include "excel/TypeTaskPane.h"
#include "platform/excel/ExcelObjects.h"
#include "workspace/Filter.h"
#include "workspace/Workspace.h"

#include <QPushButton>

#include <exception>

namespace {

constexpr int Margin = 8;
constexpr int EditWidth = 200;
constexpr int EditHeight = 25;
// One edit plus its gap, 208: the edits start at 8, 216, 424 and so on.
constexpr int EditStep = EditWidth + Margin;
constexpr int ButtonWidth = 81;
constexpr int ButtonHeight = 25;

// Notices carry a plain TComponent; this check is what makes the static_cast to TFilter in the
// handlers valid, and it also refuses a null sender.
bool IsFilter(const TComponent *iSender)
{
    return iSender && iSender->InheritsFrom(&TFilter::staticMetaObject);
}

// Outer blanks and case do not count, so " Sales" and "sales" match.
bool SameName(const QString &iLeft, const QString &iRight)
{
    return iLeft.trimmed().compare(iRight.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

TFilterScrollBox::TFilterScrollBox(QWidget *iParent)
    : QScrollArea(iParent)
    , FContent(new QWidget)
{
    setObjectName(QStringLiteral("FilterScrollBox"));
    setFrameShape(QFrame::NoFrame);
    // The content keeps the size FitContent gives it, so a row wider than the pane scrolls instead
    // of being squeezed.
    setWidgetResizable(false);
    FContent->setObjectName(QStringLiteral("FilterScrollBoxContent"));
    setWidget(FContent);

    FRefreshButton = new QPushButton(TranslateText(QStringLiteral("Refresh")), FContent);
    FRefreshButton->setObjectName(QStringLiteral("ButtonRefresh"));
    FRefreshButton->setGeometry(Margin, Margin, ButtonWidth, ButtonHeight);
    connect(FRefreshButton, &QPushButton::clicked, this, &TFilterScrollBox::ButtonRefreshClick);
    FitContent();
}

TFilterScrollBox::~TFilterScrollBox() = default;

void TFilterScrollBox::Clear()
{
    // The list lets go at once; the widgets go later, since a rebuild may run inside a
    // handler of one of them (its dialog's OK).
    while (!FEdits.isEmpty()) {
        TFilterEdit *edit = FEdits.takeLast();
        edit->hide();
        edit->deleteLater();
    }
    FRefreshButton->move(Margin, Margin);
    FitContent();
}

void TFilterScrollBox::UpdateFilters(TFilter *iDeleted)
{
    // A nested request only marks one more run; what it leaves out is left out of that run.
    if (iDeleted && !FDeleted.contains(iDeleted))
        FDeleted.append(iDeleted);
    try {
        FRebuild.Run([this] { Rebuild(); });
    } catch (...) {
        // A failed run may leave half a row and a hidden button, so the row is emptied and the
        // button shown again for another try.
        FDeleted.clear();
        Clear();
        FRefreshButton->show();
        throw;
    }
    // While an outer run is still going the list must stay, for its repeated run reads it; the
    // outermost call clears it.
    if (!FRebuild.Running())
        FDeleted.clear();
}

void TFilterScrollBox::Rebuild()
{
    Clear();
    const TComPtr<IWorkbook> book
        = FFilterTaskPane ? FFilterTaskPane->Workbook() : TComPtr<IWorkbook>();
    if (!book)
        return;
    QList<TFilter *> filters;
    CollectWorkbookFilters(book.Get(), filters);
    if (filters.isEmpty())
        return;
    FRefreshButton->hide();
    int left = Margin;
    for (TFilter *filter : std::as_const(filters)) {
        // Compared by address alone, so nothing is read from a filter that is being deleted.
        if (FDeleted.contains(filter))
            continue;
        const TWorkspace *workspace = filter->Workspace();
        if (!workspace)
            continue;
        auto *edit = new TFilterEdit(FContent);
        edit->setGeometry(left, Margin, EditWidth, EditHeight);
        edit->SetWorkspaceName(workspace->FileName());
        edit->SetFilterName(filter->Name());
        edit->UpdateFilter(filter);
        edit->show();
        FEdits.append(edit);
        left += EditStep;
        // With two edits the button lands at x 424: the second edit starts at 216 and is 200 wide.
        FRefreshButton->move(edit->x() + edit->width() + Margin, Margin);
    }
    FRefreshButton->show();
    FitContent();
}

void TFilterScrollBox::FitContent()
{
    const QRect button = FRefreshButton->geometry();
    // QRect's right() and bottom() name the last pixel inside, hence the + 1: a button at 424, 81
    // wide, has right() 504, and the content becomes 513 wide.
    FContent->resize(button.right() + 1 + Margin, button.bottom() + 1 + Margin);
}

void TFilterScrollBox::ButtonRefreshClick()
{
    // Nothing may leave a click handler: the error is shown here.
    try {
        UpdateFilters();
    } catch (const std::exception &iError) {
        ShowMessageText(QString::fromUtf8(iError.what()));
    }
}

void TFilterScrollBox::EnableDisable(bool iEnabled)
{
    for (TFilterEdit *edit : std::as_const(FEdits))
        edit->setEnabled(iEnabled);
    FRefreshButton->setEnabled(iEnabled);
}

bool TFilterScrollBox::FindFilterEdit(const TFilter *iFilter, TFilterEdit *&oEdit) const
{
    oEdit = nullptr;
    const TWorkspace *workspace = iFilter ? iFilter->Workspace() : nullptr;
    if (!workspace)
        return false;
    for (qsizetype index = FEdits.size() - 1; index >= 0; --index) {
        TFilterEdit *edit = FEdits.at(index);
        if (SameName(edit->WorkspaceName(), workspace->FileName())
            && SameName(edit->FilterName(), iFilter->Name())) {
            oEdit = edit;
            return true;
        }
    }
    return false;
}

void TFilterScrollBox::UpdateFilterEdit(TComponent *iSender)
{
    if (!IsFilter(iSender))
        return;
    const auto *filter = static_cast<const TFilter *>(iSender);
    TFilterEdit *edit = nullptr;
    if (FindFilterEdit(filter, edit))
        edit->UpdateFilter(filter);
}

void TFilterScrollBox::ReceiveNoticeFilterCaption(TComponent *iSender, const QString &)
{
    UpdateFilterEdit(iSender);
}

void TFilterScrollBox::ReceiveNoticeFilterChange(TComponent *iSender, const QString &)
{
    UpdateFilterEdit(iSender);
}

void TFilterScrollBox::ReceiveNoticeFilterDelete(TComponent *iSender, const QString &)
{
    if (!IsFilter(iSender))
        return;
    auto *filter = static_cast<TFilter *>(iSender);
    TFilterEdit *edit = nullptr;
    // A filter that has no edit here needs no rebuild.
    if (FindFilterEdit(filter, edit))
        UpdateFilters(filter);
}

void TFilterScrollBox::ReceiveNoticeWorkspaceLoad(TComponent *, const QString &)
{
    UpdateFilters();
}
