// What a spreadsheet user expects of the host window: texts spill over empty neighbours, numbers
// never do; TRUE and FALSE typed are Booleans, in the host's language too; the host stays open
// without workbooks until Exit; Save As offers the workbook's own name and folder; the host's
// texts follow its language.

#include "platform/excel/HostRibbonBar.h"
#include "platform/excel/HostSheetView.h"
#include "platform/excel/HostWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Drives real host windows and the functions that turn typed entries into values and values into
// cell texts, then compares what a cell stores, shows and paints. The fixture owns one application
// and one window set for each test; a test gets a window from the set and reads its model, grid,
// menus or Save As proposal. Tests that look at pixels must call Settle first, because a window is
// exposed and painted only while events are processed. Workbooks still open at the end are closed
// by the fixture's destructor.
class THostBehaviourTest : public ::testing::Test
{
protected:
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    // Built from a reference to App, so it must stay declared after it: members are destroyed in
    // reverse order, and the set goes while the application still exists.
    std::unique_ptr<THostWindowSet> Set = std::make_unique<THostWindowSet>(*App.Get());

    ~THostBehaviourTest() override
    {
        // Every workbook still open is marked saved, so that Exit meets no unsaved changes. A
        // QPointer turns null once its window is deleted, hence the test before use.
        for (const QPointer<THostWindow> &window : Set->Windows())
            if (window)
                window->Workbook()->SetSaved(true);
        Set->Exit();
    }

    static void Settle(QWidget *iWindow)
    {
        // Exposure arrives through the event loop. The limit of 50 rounds keeps a platform that
        // never exposes the window from hanging the test. The window must already have its native
        // handle.
        for (int round = 0; round < 50 && !iWindow->windowHandle()->isExposed(); ++round)
            QCoreApplication::processEvents();
        // One more round handles what was queued by the time the window became exposed, paint
        // events included.
        QCoreApplication::processEvents();
    }
};

// Whether the view paints anything dark inside a cell's rectangle (its grid lines are light).
bool Inked(THostWindow *iWindow, int iRow, int iColumn)
{
    QTableView *grid = iWindow->Grid();
    const QImage image = grid->viewport()->grab().toImage();
    // Rows and columns count from 1 here and from 0 in the model. The rectangle is shrunk at each
    // edge to keep the cell's borders out; a cell without a visible rectangle leaves nothing to
    // scan and counts as not inked.
    const QRect rect
        = grid->visualRect(grid->model()->index(iRow - 1, iColumn - 1)).adjusted(1, 1, -2, -2);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

TEST_F(THostBehaviourTest, TextsSpillOverEmptyNeighboursAndNumbersNever)
{
    THostWindow *window = Set->NewWorkbook();
    const QString text = QStringLiteral("A text that is longer than two of these cells");
    struct TCase
    {
        const char *Name;
        int Row;
        QVariant Beside; // B's value; invalid: empty
        QVariant Value;
        bool SpillsIntoB;
    };
    // The filled neighbour holds a single space, which is a value but paints nothing. Dark pixels
    // in column B can therefore only come from a text spilling out of column A.
    const TCase cases[] = {
        { "text beside an empty cell", 1, QVariant(), text, true },
        { "text beside a filled cell", 2, QStringLiteral(" "), text, false },
        { "number beside an empty cell", 3, QVariant(), 1234567890123.0, false },
        { "short text", 4, QVariant(), QStringLiteral("ab"), false },
    };
    THostWorksheet *sheet = window->Sheet();
    for (const TCase &row : cases) {
        const TComPtr<IRange> a = sheet->Cells(row.Row, 1);
        a->SetValue(row.Value);
        if (row.Beside.isValid())
            sheet->Cells(row.Row, 2)->SetValue(row.Beside);
    }
    window->Grid()->setColumnWidth(0, 60);
    Settle(window);
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        const QModelIndex b = window->Model().index(row.Row - 1, 1);
        // TextSource tells whose text a cell paints. The row is checked twice, by this decision
        // and by the pixels, so a right decision that is painted wrongly still fails.
        const QModelIndex source = THostCellDelegate::TextSource(window->Grid(), b);
        EXPECT_EQ(source == window->Model().index(row.Row - 1, 0), row.SpillsIntoB);
        EXPECT_EQ(Inked(window, row.Row, 2), row.SpillsIntoB);
    }
    // The number too wide for its 60 pixels shows "#" across them.
    const QFontMetrics metrics(window->Grid()->font());
    const QString shown = HostFittedText(QStringLiteral("1234567890123"), true, 54, metrics);
    // How many "#" fit depends on the font, so the text is compared with a run of its own length.
    // An empty text would pass that comparison too and is ruled out first.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, QString(shown.size(), u'#'));
    EXPECT_EQ(HostFittedText(QStringLiteral("12"), true, 54, metrics), QStringLiteral("12"));
    // At the same width a text comes back whole, neither cut nor replaced, because it may spill.
    EXPECT_EQ(HostFittedText(text, false, 54, metrics), text);
}

TEST(HostBehaviour, TypedBooleansInTheHostsLanguage)
{
    struct TCase
    {
        const char *Typed;
        int LanguageId;
        QVariant Stored;
    };
    // Case does not matter, but a trailing space does: "TRUE " stays a text. The English word also
    // works under 1031, while "WAHR" under 1033 is an ordinary text.
    const TCase cases[] = {
        { "TRUE", 1033, true },
        { "false", 1033, false },
        { "WAHR", 1031, true },
        { "Falsch", 3079, false },
        { "TRUE", 1031, true },
        { "WAHR", 1033, QStringLiteral("WAHR") },
        { "TRUE ", 1033, QStringLiteral("TRUE ") },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Typed);
        const QVariant stored
            = HostTypedEntry(QString::fromLatin1(row.Typed), false, u'.', row.LanguageId);
        // QVariant can find a Boolean equal to a number, so the type is compared on its own.
        EXPECT_EQ(stored.metaType(), row.Stored.metaType());
        EXPECT_EQ(stored, row.Stored);
    }
    // A cell formatted as text keeps the word.
    EXPECT_EQ(HostTypedEntry(QStringLiteral("TRUE"), true, u'.', 1033), QStringLiteral("TRUE"));
    EXPECT_EQ(HostCellText(true, QString(), u',', u'.', 1031), QStringLiteral("WAHR"));
    EXPECT_EQ(HostCellText(false, QString(), u'.', u',', 1033), QStringLiteral("FALSE"));
}

TEST_F(THostBehaviourTest, TypingTrueInAWindowStoresABoolean)
{
    App->SetLanguageId(1031);
    THostWindow *window = Set->NewWorkbook();
    ASSERT_TRUE(window->TypeIntoCell(1, 1, QStringLiteral("wahr")));
    const QVariant value = window->Sheet()->Cells(1, 1)->Value();
    EXPECT_EQ(value.metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(value.toBool());
    // The cell shows the language's own spelling, not the typed one: "wahr" was entered and "WAHR"
    // is displayed. Model index (0, 0) is the cell typed into as (1, 1).
    EXPECT_EQ(window->Model().index(0, 0).data().toString(), QStringLiteral("WAHR"));
}

TEST_F(THostBehaviourTest, TheLastWorkbookClosedLeavesTheHostOpenUntilExit)
{
    THostWindow *window = Set->NewWorkbook();
    ASSERT_TRUE(window->CloseWorkbook());
    EXPECT_TRUE(Set->Windows().empty());
    QMainWindow *empty = Set->EmptyWindow();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());

    // File > New there opens a workbook, whose window takes over.
    QAction *added = empty->findChild<QAction *>(QStringLiteral("ActionNew"));
    ASSERT_TRUE(added);
    added->trigger();
    ASSERT_EQ(Set->Windows().size(), 1u);
    EXPECT_FALSE(Set->EmptyWindow());

    // Exit closes the workbooks and leaves no window.
    ASSERT_TRUE(Set->Exit());
    EXPECT_TRUE(Set->Windows().empty());
    EXPECT_FALSE(Set->EmptyWindow());
}

TEST_F(THostBehaviourTest, SaveAsOffersTheNameInTheFolderItCameFrom)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    THostWindow *window = Set->NewWorkbook();
    EXPECT_EQ(window->SaveAsProposal(), window->Workbook()->Name() + QStringLiteral(".xlsx"));
    const QString file = QDir(folder.path()).filePath(QStringLiteral("Plan.xlsx"));
    // Saved, closed and opened again, so that the proposal has to come from the opened file and
    // not from the first window.
    window->Workbook()->SaveAs(file);
    ASSERT_TRUE(window->CloseWorkbook());
    THostWindow *opened = Set->OpenFile(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(QDir::cleanPath(opened->SaveAsProposal()), QDir::cleanPath(file));
    EXPECT_EQ(opened->OpenFolder(), QDir(folder.path()).absolutePath());
}

TEST_F(THostBehaviourTest, TheHostsTextsFollowItsLanguage)
{
    struct TCase
    {
        int LanguageId;
        QStringList Menus;
        const char *Home;
        const char *Ready;
        const char *Sheet;
    };
    const TCase cases[] = {
        { 1033, { "&File", "&Insert", "&View" }, "Home", "Ready", "Sheet1" },
        { 1031, { "&Datei", "&Einfügen", "&Ansicht" }, "Start", "Bereit", "Tabelle1" },
        { 3079, { "&Datei", "&Einfügen", "&Ansicht" }, "Start", "Bereit", "Tabelle1" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.LanguageId);
        App->SetLanguageId(row.LanguageId);
        THostWindow *window = Set->NewWorkbook();
        QStringList menus;
        for (QAction *action : window->menuBar()->actions())
            menus << action->text();
        EXPECT_EQ(menus, row.Menus);
        EXPECT_EQ(window->findChild<THostRibbonBar *>()->tabText(0), QString::fromUtf8(row.Home));
        EXPECT_EQ(window->statusBar()->currentMessage(), QString::fromUtf8(row.Ready));
        EXPECT_EQ(window->SheetTabs()->tabText(0), QString::fromUtf8(row.Sheet));
        // Marked saved so that closing meets no unsaved changes. Each round closes its window, and
        // the next language starts without an open workbook.
        window->Workbook()->SetSaved(true);
        ASSERT_TRUE(window->CloseWorkbook());
    }
}

} // namespace
