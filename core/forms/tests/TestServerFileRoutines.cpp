// Path and breadcrumb routines of the server file dialogs, the local folder routines and the
// name boxes and translation of the dialogs.

#include "core/forms/StyleModule.h"
#include "core/forms/WinLoadFile.h"
#include "core/forms/WinNewDirectory.h"
#include "core/forms/WinRenameFile.h"
#include "core/forms/WinSaveFile.h"
#include "core/forms/WinServerFile.h"
#include "platform/grid/TreeList.h"
#include "platform/widgets/BreadcrumbEdit.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Drives the path helpers, the breadcrumb edit and the dialogs directly and compares what they
// give back with fixed strings. A server path is cut into folder names, the names become a chain
// of single-child nodes below the breadcrumb's root, and the chain is joined again with
// backslashes, leaving out the root. Chain follows first children down from the root, so the
// breadcrumb tests see the nodes whatever is selected. The folder tests work on real files below a
// sandbox path, and the last test loads a language before it builds the dialogs it reads.
QStringList Chain(const TBreadcrumbEdit &iEdit)
{
    QStringList names;
    for (TBreadcrumbNode *node = iEdit.Root()->Item(0); node; node = node->Item(0))
        names.append(node->DisplayName());
    return names;
}

TEST(ServerFilePaths, FoldersOfAPathKeepEmptyMiddlePartsAndDropTheFileName)
{
    struct TCase
    {
        const char *Path;
        QStringList Folders;
    };
    // The part after the last slash is dropped as the file name and the parts before it stay,
    // empty ones included. "a//b/x.xlsx" splits into "a", "", "b" and "x.xlsx" and keeps the first
    // three, while a path without a slash has no folders.
    const TCase cases[] = {
        { "Workspace_SpreadSheet/Budget/Plan.xlsx", { "Workspace_SpreadSheet", "Budget" } },
        { "a//b/x.xlsx", { "a", "", "b" } },
        { "/x.xlsx", { "" } },
        { "Plan.xlsx", {} },
        { "a/b/", { "a" } }, // no empty last part, so "b" is taken for the file
        { " a / b ", { " a " } }, // nothing trimmed
        { "", {} },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Path);
        EXPECT_EQ(ServerPathFolders(row.Path), row.Folders);
    }
    // Mixed separators come out uniform, and a trailing separator is converted, not cut off.
    EXPECT_EQ(SlashToBackslash("a/b\\c/"), "a\\b\\c\\");
    EXPECT_EQ(BackslashToSlash("a/b\\c\\"), "a/b/c/");
}

TEST(ServerFileBreadcrumb, PathsFollowTheChainBelowTheRoot)
{
    TBreadcrumbEdit edit;
    // The display name is separate from the node's name: the selected paths below still begin with
    // "Root".
    edit.Root()->SetDisplayName("Root Directory");
    EXPECT_EQ(GetBreadcrumbPath(&edit), QString());
    // Without folders the file name stands alone, with no separator in front.
    EXPECT_EQ(GetBreadcrumbFilePath(&edit, "readme.txt"), "readme.txt");

    ResetBreadcrumb(&edit, "Workspace_SpreadSheet");
    EXPECT_EQ(Chain(edit), QStringList({ "Workspace_SpreadSheet" }));
    EXPECT_EQ(edit.SelectedPath(), "Root\\Workspace_SpreadSheet");

    // Loading replaces the chain left by ResetBreadcrumb; if it appended, the workspace would
    // appear twice.
    LoadBreadcrumbPath(&edit, { "Workspace_SpreadSheet", "", "Budget" });
    EXPECT_EQ(Chain(edit), QStringList({ "Workspace_SpreadSheet", "", "Budget" }));
    EXPECT_EQ(edit.Selected()->DisplayName(), "Budget");
    // The empty folder adds nothing between its two separators, so the joined path has a doubled
    // backslash there.
    EXPECT_EQ(GetBreadcrumbPath(&edit), "Workspace_SpreadSheet\\\\Budget");
    EXPECT_EQ(GetBreadcrumbFilePath(&edit, "Plan.xlsx"),
              "Workspace_SpreadSheet\\\\Budget\\Plan.xlsx");

    // A folder name holding the separator is still one node, and selected.
    LoadBreadcrumbPath(&edit, { "a\\b" });
    // A selection made by path text would look for "b" below "a" and miss this single node.
    EXPECT_EQ(edit.Selected()->DisplayName(), "a\\b");
    LoadBreadcrumbPath(&edit, {});
    // With no folders left the selection has to fall back to the root.
    EXPECT_EQ(edit.Selected(), edit.Root());
    EXPECT_EQ(GetBreadcrumbPath(&edit), QString());
}

TEST(ServerFileBreadcrumb, AddingAndTruncatingFolders)
{
    TBreadcrumbEdit edit;
    ResetBreadcrumb(&edit, "A");
    AddBreadcrumbFolder(&edit, "B");
    AddBreadcrumbFolder(&edit, "C");
    EXPECT_EQ(Chain(edit), QStringList({ "A", "B", "C" }));
    // Adding a folder also selects it, so the selected path grows with each call.
    EXPECT_EQ(edit.SelectedPath(), "Root\\A\\B\\C");
    EXPECT_FALSE(TruncateBreadcrumbPath(&edit)); // the deepest node is selected

    // Selecting "A" leaves "B" and "C" below the selection. The first truncation removes them and
    // returns true; the second finds nothing below "A" and returns false.
    edit.SelectPath("Root\\A");
    EXPECT_TRUE(TruncateBreadcrumbPath(&edit));
    EXPECT_EQ(Chain(edit), QStringList({ "A" }));
    EXPECT_FALSE(TruncateBreadcrumbPath(&edit));

    // Added below the deepest node of the chain, even when an upper node is selected.
    AddBreadcrumbFolder(&edit, "D");
    edit.SelectPath("Root");
    AddBreadcrumbFolder(&edit, "E");
    EXPECT_EQ(Chain(edit), QStringList({ "A", "D", "E" }));
    EXPECT_EQ(edit.Selected()->DisplayName(), "E");
}

TEST(ServerFileRename, TheOldPathSplitsAtTheLastBackslashOrColon)
{
    struct TCase
    {
        const char *File;
        const char *Directory;
        const char *Name;
        const char *Sent;
    };
    // Slashes become backslashes first, then the name starts after the last backslash or colon,
    // whichever comes later: "a\b:c" splits at the colon, "a:b\c" at the backslash. The directory
    // loses the character at the split, so "C:Plan.xlsx" gives "C".
    const TCase cases[] = {
        { "Workspace_SpreadSheet/Budget/Plan.xlsx",
          "Workspace_SpreadSheet\\Budget",
          "Plan.xlsx",
          "Workspace_SpreadSheet\\Budget\\Plan.xlsx" },
        { "Plan.xlsx", "", "Plan.xlsx", "Plan.xlsx" },
        { "C:Plan.xlsx", "C", "Plan.xlsx", "C:Plan.xlsx" },
        { "a\\b:c", "a\\b", "c", "a\\b:c" },
        { "a:b\\c", "a:b", "c", "a:b\\c" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.File);
        TWinRenameFileForm form;
        form.LoadFile(row.File);
        EXPECT_EQ(form.Directory(), row.Directory);
        // The whole path is kept besides its two parts, because joining "C" and "Plan.xlsx" with a
        // backslash would lose the colon.
        EXPECT_EQ(form.File(), row.Sent);
        EXPECT_EQ(form.EditDirectory->text(), row.Directory);
        EXPECT_EQ(form.EditOld->text(), row.Name);
        EXPECT_EQ(form.EditNew->text(), row.Name);
    }
}

TEST(ServerFileNames, TheSmallDialogsRefuseCharactersThatChangeTheCommand)
{
    TTestSandbox sandbox;
    TWinNewDirectoryForm newDirectory;
    TWinRenameFileForm rename;
    for (QLineEdit *edit : { newDirectory.EditDirectory, rename.EditNew }) {
        SCOPED_TRACE(edit->window()->objectName().toStdString());
        edit->clear();
        edit->setFocus();
        for (const char *typed : { "a", "[", "=", "]", "b" }) {
            // The key code is 0 because the line edit inserts the event's text; sending the event
            // directly needs no shown window.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(edit, &press);
        }
        EXPECT_EQ(edit->text(), "ab");
        // Pasted text that holds one is refused whole, line breaks included.
        for (const char *pasted : { "x]y", "x=y", "x\ny", "ok" }) {
            QApplication::clipboard()->setText(pasted);
            edit->paste();
        }
        // The three refused pastes leave "ab" as it was, and "ok" goes in at the cursor behind it.
        EXPECT_EQ(edit->text(), "abok");
    }
}

TEST(LocalFolders, DeleteDirectoryRemovesEverythingButNeverFollowsALink)
{
    TTestSandbox sandbox;
    const QString root = sandbox.Path() + "/work";
    const QString outside = sandbox.SacrificialDir();
    QDir().mkpath(root + "/sub/deeper");
    QDir().mkpath(outside);
    // ASSERT_TRUE leaves just the lambda when it fails, so the test itself goes on. It also
    // requires that the lambda returns nothing.
    const auto write = [](const QString &iPath) {
        QFile file(iPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    write(root + "/a.txt");
    // Qt's folder listings leave out hidden entries unless asked for them, and one left behind
    // would keep the folder from being removed.
    write(root + "/.hidden");
    write(root + "/sub/deeper/b.txt");
    // The owner may read this file but not write it, and the deletion has to cope with that.
    QFile::setPermissions(root + "/sub/deeper/b.txt", QFileDevice::ReadOwner);
    write(outside + "/keep.txt");
    // Going into this link as if it were a folder would delete keep.txt in the other folder.
    ASSERT_TRUE(QFile::link(outside, root + "/sub/link"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", root + "/file-link"));

    EXPECT_TRUE(DeleteDirectory(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));

    // The folder itself given as a link: the link goes, its target stays.
    ASSERT_TRUE(QFile::link(outside, root));
    EXPECT_TRUE(DeleteDirectory(root));
    // isSymLink looks at the link itself, while exists would answer for its target.
    EXPECT_FALSE(QFileInfo(root).isSymLink());
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));

    // A folder that is not there counts as deleted.
    EXPECT_TRUE(DeleteDirectory(sandbox.Path() + "/never-there"));
    EXPECT_FALSE(DeleteDirectory(outside + "/keep.txt")); // a file is no folder
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));
}

TEST(LocalFolders, ForceDirectoryMakesOneLevel)
{
    TTestSandbox sandbox;
    const QString folder = sandbox.Path() + "/one";
    ForceDirectory(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ForceDirectory(folder); // already there
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ForceDirectory(sandbox.Path() + "/two/three");
    // "two" is missing, so "three" cannot be made, and the missing parent is not created on the
    // way.
    EXPECT_FALSE(QFileInfo::exists(sandbox.Path() + "/two"));
}

TEST(ServerFileForms, InGermanTheCaptionsColumnsAndTheRootAreTranslated)
{
    TTestSandbox sandbox;
    TStyleModuleForm style;
    // The language is loaded before the dialogs are built, and their texts are read with no
    // further call in between.
    style.LoadLanguage("German");
    TWinLoadFileForm load;
    TWinSaveFileForm save;
    TWinRenameFileForm rename;
    // The casts give both pointers one type, which the braced list of the loop needs.
    for (TWinServerFileForm *form :
         { static_cast<TWinServerFileForm *>(&load), static_cast<TWinServerFileForm *>(&save) }) {
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_EQ(form->EditDirectory->Root()->DisplayName(), "Hauptverzeichnis");
        EXPECT_EQ(form->EditDirectory->Root()->Name(), "Root"); // paths keep the name
        EXPECT_EQ(form->TreeFiles->Column(form->TreeFilesName).Caption, "Name");
        EXPECT_EQ(form->TreeFiles->Column(form->TreeFilesSize).Caption, QString::fromUtf8("Größe"));
        EXPECT_EQ(form->MenuFileNewDirectory->text(), "Neues Verzeichnis");
        EXPECT_EQ(form->PopupFileDelete->text(), QString::fromUtf8("Löschen"));
        EXPECT_EQ(form->ButtonCancel->text(), "Abbrechen");
    }
    EXPECT_EQ(load.windowTitle(), "Herunterladen");
    EXPECT_EQ(load.EditTempDirectory->text(),
              QString::fromUtf8("Im temporären Verzeichnis herunterladen"));
    // Both dialogs have this bar, but its title differs: "Verzeichnis" here and "Datei" in the
    // save dialog.
    EXPECT_EQ(load.BarFile->windowTitle(), "Verzeichnis");
    EXPECT_EQ(save.windowTitle(), "Hochladen");
    EXPECT_EQ(save.BarFile->windowTitle(), "Datei");
    EXPECT_EQ(rename.LabelOld->text(), "Alter Name");
    EXPECT_EQ(rename.LabelNew->text(), "Neuer Name");
}

} // namespace
