/*
 * Turns a filter into a line of text and opens the dialog that edits it. A filter edit stores two
 * names, not a pointer: its button or a double-click looks the filter up in the open workspaces,
 * then the dialog is picked by the filter's class, or a message says why the lookup failed. Text
 * comes the other way, through UpdateFilter, called by whoever holds the edit; closing the dialog
 * does not itself rewrite the box.
 */
#include "excel/FilterEdit.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/UtilModal.h"
#include "core/forms/WinMessage.h"
#include "core/logic/UtilCatalog.h"
#include "core/logic/UtilTranslate.h"
#include "excel/WinItemsFilter.h"
#include "excel/WinItemsFilterDay.h"
#include "excel/WinTreeFilter.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QAction>
#include <QDialog>
#include <QMouseEvent>
#include <QStyle>

namespace {

constexpr int MaxListed = 5;

// The filter kind is a template parameter of its own, so a form whose LoadFilter does not take
// that kind fails to compile.
template<typename TForm, typename TKind> bool ShowDialog(TKind *iFilter)
{
    auto *form = new TForm;
    form->LoadFilter(iFilter);
    return ExecModal(form) == QDialog::Accepted;
}

} // namespace

bool ShowFilterDialog(TFilter *iFilter)
{
    if (auto *items = dynamic_cast<TItemsFilter *>(iFilter)) {
        if (items->Fixed()) {
            ShowMessageTranslated(QStringLiteral("Filter is fixed."));
            return false;
        }
        // A failed query shows its error and counts as no day dimension.
        if (IsDayDimension(items->Dimension()))
            return ShowDialog<TWinItemsFilterDayForm>(items);
        return ShowDialog<TWinItemsFilterForm>(items);
    }
    if (auto *tree = dynamic_cast<TTreeFilter *>(iFilter)) {
        if (tree->Fixed()) {
            ShowMessageTranslated(QStringLiteral("Filter is fixed."));
            return false;
        }
        return ShowDialog<TWinTreeFilterForm>(tree);
    }
    // A null filter ends here too, since dynamic_cast of a null pointer gives null.
    return false;
}

QString FilterEditText(const TFilter *iFilter)
{
    if (!iFilter)
        return {};
    const QString start = iFilter->Caption() + QStringLiteral(": ");
    // A day filter whose items DayRangeText cannot put as a range falls through to the plain list
    // below.
    if (auto *items = dynamic_cast<const TItemsFilter *>(iFilter); items && items->Day()) {
        QString range;
        if (DayRangeText(items->Items(), items->Format(), range))
            return start + range + QStringLiteral(" (%1)").arg(items->Items().size());
    }
    TFilterItemArray records;
    iFilter->LoadItems(records);
    if (records.isEmpty())
        return start + QLatin1Char('(') + TranslateText(QStringLiteral("All")) + QLatin1Char(')');
    if (records.size() == 1)
        return start + records.first().Text;
    // With the caption Region and seven records A to G this gives "Region: A, B, C, D, E... (7)";
    // with five there are no dots, but the count still follows.
    QStringList texts;
    for (int i = 0; i < records.size() && i < MaxListed; ++i)
        texts.append(records.at(i).Text);
    QString text = start + texts.join(QStringLiteral(", "));
    if (records.size() > MaxListed)
        text += QStringLiteral("...");
    return text + QStringLiteral(" (%1)").arg(records.size());
}

TFilterEdit::TFilterEdit(QWidget *iParent)
    : QLineEdit(iParent)
    , FButton(new QAction(this))
{
    setReadOnly(true);
    FButton->setObjectName(QStringLiteral("ButtonFilter"));
    FButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    addAction(FButton, QLineEdit::TrailingPosition);
    connect(FButton, &QAction::triggered, this, &TFilterEdit::OpenFilterDialog);
}

void TFilterEdit::UpdateFilter(const TFilter *iFilter)
{
    const QString text = FilterEditText(iFilter);
    setText(text);
    // setText leaves the cursor at the end, which would scroll the caption of a long text out of
    // view.
    setCursorPosition(0);
    setToolTip(text);
}

void TFilterEdit::mouseDoubleClickEvent(QMouseEvent *iEvent)
{
    // The base handler, which would select a word, is not called.
    iEvent->accept();
    OpenFilterDialog();
}

TFilter *FindOpenFilter(const QString &iWorkspaceName,
                        const QString &iFilterName,
                        QString &oMessage,
                        QVariantList &oArguments)
{
    // A null workspace list is treated like an unknown workspace, so the caller gets a message in
    // both cases.
    TWorkspace *workspace
        = OpenWorkspaces ? OpenWorkspaces->FindWorkspace(iWorkspaceName) : nullptr;
    if (!workspace) {
        oMessage = QStringLiteral("Workspace \"%s\" not found.");
        oArguments = { iWorkspaceName };
        return nullptr;
    }
    TFilter *filter = nullptr;
    if (!workspace->FindFilter(iFilterName, filter)) {
        oMessage = QStringLiteral("Filter \"%s\" in workspace \"%s\" not found.");
        oArguments = { iFilterName, iWorkspaceName };
        return nullptr;
    }
    return filter;
}

void TFilterEdit::OpenFilterDialog()
{
    QString message;
    QVariantList arguments;
    if (TFilter *filter = FindOpenFilter(FWorkspaceName, FFilterName, message, arguments))
        ShowFilterDialog(filter);
    else
        ShowMessageFormatted(message, arguments);
}
