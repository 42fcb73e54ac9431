/*
 * Lets the user pick an existing server file to download, adding a "download to temp directory"
 * choice to the general server file dialog it derives from. LoadFile prepares the mode, the folder
 * and the list before the dialog is used; ButtonOkClick checks the focused row and leaves the
 * answer in DialogText and DownloadToWorkingFolder. FInsert, set by LoadFile, links the two: in
 * that mode the choice is hidden and its answer is fixed to false.
 */
#include "core/forms/WinLoadFile.h"

#include "core/forms/UtilFormRegistry.h"
#include "core/logic/UtilTranslate.h"
#include "core/forms/WinMessage.h"
#include "platform/grid/TreeList.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString DownloadSection = QStringLiteral("Download");
const QString TempDirectoryValue = QStringLiteral("TempDirectory");
} // namespace

TWinLoadFileForm::TWinLoadFileForm(QWidget *iParent)
    : TWinServerFileForm(QStringLiteral("WinLoadFileForm"),
                         QStringLiteral("Download"),
                         QStringLiteral("PopupDirectory"),
                         QStringLiteral("Directory"),
                         iParent)
{
    PanelTempDirectory = new QWidget(this);
    PanelTempDirectory->setObjectName(QStringLiteral("PanelTempDirectory"));
    EditTempDirectory
        = new QCheckBox(QStringLiteral("Download to temp directory"), PanelTempDirectory);
    EditTempDirectory->setObjectName(QStringLiteral("EditTempDirectory"));
    // Ticked is the starting state, which LoadSettings also passes on as its fallback.
    EditTempDirectory->setChecked(true);
    auto *panel = new QHBoxLayout(PanelTempDirectory);
    panel->setContentsMargins(6, 2, 6, 2);
    panel->addWidget(EditTempDirectory);
    BodyLayout->addWidget(PanelTempDirectory);
    // Called last so that the check box exists. At this point virtual calls made from it also
    // reach the overrides of this class, which they would not do from the base constructor.
    FormCreate();
}

void TWinLoadFileForm::LoadSettings(TFormRegistry &iRegistry)
{
    TWinServerFileForm::LoadSettings(iRegistry);
    EditTempDirectory->setChecked(
        iRegistry.ReadBool(DownloadSection, TempDirectoryValue, EditTempDirectory->isChecked()));
}

void TWinLoadFileForm::SaveSettings(TFormRegistry &iRegistry)
{
    TWinServerFileForm::SaveSettings(iRegistry);
    iRegistry.WriteBool(DownloadSection, TempDirectoryValue, EditTempDirectory->isChecked());
}

void TWinLoadFileForm::LoadFile(const QString &iFocused, const QString &iRoot, bool iInsert)
{
    FInsert = iInsert;
    if (iInsert) {
        setWindowTitle(TranslateText(QStringLiteral("Download")));
        PanelTempDirectory->hide();
    }
    if (!iRoot.isEmpty())
        ResetBreadcrumb(EditDirectory, iRoot);
    // Applied after iRoot, so with both given this call works on the breadcrumb that the root has
    // already reset. An empty argument skips its step.
    if (!iFocused.isEmpty())
        LoadBreadcrumbPath(EditDirectory, ServerPathFolders(iFocused));
    // The list is loaded once the breadcrumb is settled.
    LoadFileList(QString());
}

// With no row focused the user is told so; on a row that is not a file nothing happens. In both
// cases the dialog stays open and the results keep their old values.
void TWinLoadFileForm::ButtonOkClick()
{
    const int node = FocusedRow();
    if (node < 0) {
        ShowMessageTranslated(QStringLiteral("Nothing selected."));
        return;
    }
    if (!IsFileRow(node))
        return;
    DialogText = GetBreadcrumbFilePath(EditDirectory, RowName(node));
    // The hidden check box keeps its loaded state, so it must not be read in insert mode: ticked
    // with FInsert true still gives false. That same untouched state is what SaveSettings writes.
    DownloadToWorkingFolder = FInsert ? false : EditTempDirectory->isChecked();
    accept();
}
