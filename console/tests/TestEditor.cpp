// The script editor: the colouring of command scripts, drops by source, command skeletons from
// the stand-in server, comment toggling and pasting with tab placeholders.

#include "console/CommandPage.h"
#include "console/EditorCommand.h"
#include "console/EditorStyler.h"
#include "console/UtilGrid.h"
#include "console/UtilResultModel.h"
#include "console/UtilVariable.h"
#include "console/WinCommandTree.h"
#include "console/WinDatabaseTree.h"
#include "core/forms/UtilModal.h"
#include "core/logic/UtilConnect.h"
#include "core/logic/UtilConnection.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/console/ConsoleFixture.h"
#include "tests/support/PrintQt.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed grid of texts; row 0 is the header row.
class TTextGridModel : public TStringGridModel
{
public:
    // With iFixedRows 0 the first row is an ordinary row that can be the current cell, which the
    // test for a result without records needs.
    explicit TTextGridModel(QList<QStringList> iRows, int iFixedRows = 1)
    {
        beginResetModel();
        FRows = std::move(iRows);
        SetFixedRows(iFixedRows);
        endResetModel();
    }
    // The first row sets the width of the grid, and a grid without rows has no columns.
    int ColCount() const override { return FRows.isEmpty() ? 0 : int(FRows.first().size()); }
    int RowCount() const override { return int(FRows.size()); }
    // The column comes first in the call but the rows are stored first. QList::value gives an
    // empty text for an index out of range, so a row shorter than the first reads as blank cells.
    QString Cells(int iCol, int iRow) const override { return FRows.value(iRow).value(iCol); }

private:
    QList<QStringList> FRows;
};

// The styler's name for the format of one character: comment, number, keyword, symbol or
// plain text.
QString Style(const QTextCharFormat &iFormat)
{
    if (!iFormat.hasProperty(QTextFormat::ForegroundBrush))
        return QStringLiteral("plain");
    const QColor color = iFormat.foreground().color();
    const bool bold = iFormat.fontWeight() == QFont::Bold;
    // Colour, weight and slant must all fit. A keyword in the right green but not bold falls
    // through to "other" and so fails its test.
    if (color == QColor(0, 0, 128) && iFormat.fontItalic() && !bold)
        return QStringLiteral("comment");
    if (color == QColor(255, 0, 255) && bold && !iFormat.fontItalic())
        return QStringLiteral("number");
    if (color == QColor(0, 128, 0) && bold && !iFormat.fontItalic())
        return QStringLiteral("keyword");
    if (color == QColor(255, 0, 0) && !bold && !iFormat.fontItalic())
        return QStringLiteral("symbol");
    // This becomes the letter o, which no expected string contains, so an unforeseen format always
    // shows up as a difference.
    return QStringLiteral("other");
}

// The style of every character of the first line, one letter each: c, n, k, s or '.'.
QString Styles(TEditorCommand &iEditor)
{
    const QTextBlock block = iEditor.document()->firstBlock();
    // The string starts as all dots, because characters without a format are in no range and would
    // otherwise be missing from the result.
    QString result(block.text().size(), u'.');
    // A syntax highlighter keeps its formats in the block's layout and not in the document's own
    // character formats, so they have to be read from there.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        const QString style = Style(range.format);
        const QChar letter = style == QLatin1String("plain") ? u'.' : style.at(0);
        for (int index = range.start; index < range.start + range.length; ++index)
            result[index] = letter;
    }
    return result;
}

TEST(EditorStylerTest, ColoursEachCharacterByTheCommandRules)
{
    struct TCase
    {
        const char *Line;
        const char *Styles;
    };
    // Each style string has one letter per character of its line. In "X=3.5 Y=1e3" the equals
    // signs give s, while 3.5 and 1e3 are each one number of three characters, point and exponent
    // included. The keywords are matched without regard to case, and the single slash in "A/B=C"
    // starts no comment.
    const TCase cases[] = {
        { "SHOW ITEMS", ".........." },
        { "DIMENSION=[Sales]", ".........ss.....s" },
        { "MAXRECORDS=100", "..........snnn" },
        { "X=3.5 Y=1e3", ".snnn..snnn" },
        // Digits inside a name are no number; words that only begin like a keyword are none.
        { "TABLE=Sales2024 Trueish", ".....s................." },
        { "A=True B=no C=YES D=False", ".skkkk..skk..skkk..skkkkk" },
        // The comment runs to the end of the line and wins over everything after it.
        { "X=1 // a=[2] True", ".sn.ccccccccccccc" },
        { "// only", "ccccccc" },
        { "  //x", "..ccc" },
        { "A/B=C", "...s." },
    };
    for (const TCase &item : cases) {
        TEditorCommand editor;
        editor.SetText(QString::fromUtf8(item.Line));
        EXPECT_EQ(Styles(editor), QString::fromUtf8(item.Styles)) << item.Line;
    }
}

TEST(EditorStylerTest, ColouringChangesWithTheText)
{
    TEditorCommand editor;
    editor.SetText(QStringLiteral("A=1"));
    ASSERT_EQ(Styles(editor), QStringLiteral(".sn"));
    QTextCursor cursor(editor.document());
    // A new cursor stands at the start of the document, so the text becomes "//A=1". All five
    // characters must turn into comment, including the two that were coloured as symbol and number
    // before.
    cursor.insertText(QStringLiteral("//"));
    EXPECT_EQ(Styles(editor), QStringLiteral("ccccc"));
}

class EditorDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitVariables();
        FPages = std::make_unique<TCommandPageControl>();
        FPages->resize(800, 600);
        FOther = FPages->NewFile();
        FPage = FPages->NewFile();
        FEditor = std::make_unique<TEditorCommand>();
        // The editor stands alone and is not the page's own. This link decides which grids count
        // as its own and which page is flagged when its text changes.
        FEditor->SetPage(FPage);
        FEditor->resize(400, 300);
        // The second cell of row 1 is left empty on purpose, for the drop of a cell without text.
        FRecords = std::make_unique<TTextGridModel>(QList<QStringList> {
            { QStringLiteral("Year"), QStringLiteral("Note") },
            { QStringLiteral("2024"), QString() },
        });
        FColumns = std::make_unique<TTextGridModel>(QList<QStringList> {
            { QStringLiteral("Field"), QStringLiteral("Kind") },
            { QStringLiteral("Amount"), QStringLiteral("Float") },
        });
        FPage->RecordsGrid()->SetGridModel(FRecords.get());
        FPage->ColumnsGrid()->SetGridModel(FColumns.get());
        // Both pages show the same model, so when a drag from the other page is refused, the
        // reason is the grid it came from and not its contents.
        FOther->RecordsGrid()->SetGridModel(FRecords.get());

        FDatabase = std::make_unique<TDatabaseTree>();
        FFolder = new QTreeWidgetItem(FDatabase.get(), { QStringLiteral("Tables") });
        // Picture 0 marks a folder, which may not be dragged; the 5 on Sales below makes it a real
        // node. The nodes are built by hand, so these tests need no server.
        FFolder->setData(0, TDatabaseTree::ImageRole, 0);
        FSales = new QTreeWidgetItem(FFolder, { QStringLiteral("Sales") });
        FSales->setData(0, TDatabaseTree::ImageRole, 5);
        FCommands = std::make_unique<TCommandsTree>();
        FGroup = new QTreeWidgetItem(FCommands.get(), { QStringLiteral("Items") });
        // The commands tree tells its entries apart by position: the top node is a group that
        // cannot be dropped, and a node below it is a command.
        FCommand = new QTreeWidgetItem(FGroup, { QStringLiteral("SHOW ITEMS") });
    }

    void TearDown() override
    {
        // The editor goes before the pages because it was given FPage. The grid models are members
        // of the fixture and outlive this method, so they are still there while the pages and
        // their grids are destroyed.
        FEditor.reset();
        FPages.reset();
        FinalizeVariables();
    }

    // The drag data the source gives for its current node or cell.
    std::unique_ptr<QMimeData> DragData(const QObject *iSource) const
    {
        // The source is recognised by its address, and the returned pointer takes ownership of the
        // data the tree creates.
        if (iSource == FDatabase.get())
            return std::unique_ptr<QMimeData>(
                TDatabaseTree::NodeMimeData(FDatabase->currentItem()));
        if (iSource == FCommands.get())
            return std::unique_ptr<QMimeData>(
                TCommandsTree::NodeMimeData(FCommands->currentItem()));
        auto data = std::make_unique<QMimeData>();
        // Grids, the strange tree and a null source all get a text. A refusal then depends on the
        // source and not on a drag without content.
        data->setText(QStringLiteral("dragged"));
        return data;
    }

    // A drop of the tree's current node, as the editor gets it from a drag or a double-click.
    void DropNode(const QObject *iTree, int iX, int iY)
    {
        // The temporary that owns the data lives until the end of the full statement, so the data
        // stays valid for the whole call.
        FEditor->DropTreeData(DragData(iTree).get(), iX, iY);
    }

    TTestSandbox FSandbox;
    std::unique_ptr<TCommandPageControl> FPages;
    TCommandPage *FPage = nullptr;
    TCommandPage *FOther = nullptr;
    std::unique_ptr<TEditorCommand> FEditor;
    std::unique_ptr<TTextGridModel> FRecords;
    std::unique_ptr<TTextGridModel> FColumns;
    std::unique_ptr<TDatabaseTree> FDatabase;
    QTreeWidgetItem *FFolder = nullptr;
    QTreeWidgetItem *FSales = nullptr;
    std::unique_ptr<TCommandsTree> FCommands;
    QTreeWidgetItem *FGroup = nullptr;
    QTreeWidgetItem *FCommand = nullptr;
};

TEST_F(EditorDropTest, AcceptsDragsOnlyFromItsTreesAndItsOwnPagesGrids)
{
    QTreeWidget strangerTree;
    new QTreeWidgetItem(&strangerTree, { QStringLiteral("x") });
    // The strange tree gets a current node, so that its refusal cannot be put down to a missing
    // selection.
    strangerTree.setCurrentItem(strangerTree.topLevelItem(0));
    struct TCase
    {
        const char *Name;
        const QObject *Source;
        QTreeWidgetItem *DatabaseNode;
        QTreeWidgetItem *CommandsNode;
        bool Accepted;
    };
    const TCase cases[] = {
        { "database node", FDatabase.get(), FSales, nullptr, true },
        { "database folder", FDatabase.get(), FFolder, nullptr, false },
        { "database without selection", FDatabase.get(), nullptr, nullptr, false },
        { "command node", FCommands.get(), nullptr, FCommand, true },
        { "commands root", FCommands.get(), nullptr, FGroup, false },
        { "commands without selection", FCommands.get(), nullptr, nullptr, false },
        { "own records grid", FPage->RecordsGrid(), nullptr, nullptr, true },
        { "own columns grid", FPage->ColumnsGrid(), nullptr, nullptr, true },
        { "other page's records grid", FOther->RecordsGrid(), nullptr, nullptr, false },
        { "other page's columns grid", FOther->ColumnsGrid(), nullptr, nullptr, false },
        { "another tree", &strangerTree, nullptr, nullptr, false },
        { "outside the program", nullptr, nullptr, nullptr, false },
    };
    for (const TCase &item : cases) {
        // Both trees are set for each row, and null clears the selection, so nothing selected for
        // an earlier row has an effect on a later one.
        FDatabase->setCurrentItem(item.DatabaseNode);
        FCommands->setCurrentItem(item.CommandsNode);
        EXPECT_EQ(FEditor->AcceptsDrag(item.Source, DragData(item.Source).get()), item.Accepted)
            << item.Name;
    }
}

TEST_F(EditorDropTest, RefusesADragFromOutsideTheProgram)
{
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport because a scroll area receives its drags there. No drag is
    // running inside the program, so the event has no source, as with one from another
    // application.
    QApplication::sendEvent(FEditor->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent although the enter event was refused, which shows that the drop is turned
    // away on its own account.
    QApplication::sendEvent(FEditor->viewport(), &drop);
    EXPECT_TRUE(FEditor->toPlainText().isEmpty());
}

TEST_F(EditorDropTest, DatabaseNodeGoesInBracketsAtTheCaretOrTheDropPoint)
{
    FEditor->SetText(QStringLiteral("SHOW TABLE\nEND"));
    QTextCursor cursor = FEditor->textCursor();
    cursor.movePosition(QTextCursor::End);
    FEditor->setTextCursor(cursor);
    FDatabase->setCurrentItem(FSales);

    // The coordinates -1, -1 mean the caret, which was put at the end of the text, so the name
    // lands after END.
    DropNode(FDatabase.get(), -1, -1);
    EXPECT_EQ(FEditor->toPlainText(), QStringLiteral("SHOW TABLE\nEND[Sales]"));

    // The point of the first line's start.
    const QRect first = FEditor->cursorRect(QTextCursor(FEditor->document()));
    // The caret is still in the last line. The name goes in front of SHOW, so a real point takes
    // precedence over the caret.
    DropNode(FDatabase.get(), first.left(), first.center().y());
    EXPECT_EQ(FEditor->toPlainText(), QStringLiteral("[Sales]SHOW TABLE\nEND[Sales]"));

    FDatabase->setCurrentItem(FFolder);
    DropNode(FDatabase.get(), -1, -1);
    EXPECT_EQ(FEditor->toPlainText(), QStringLiteral("[Sales]SHOW TABLE\nEND[Sales]"));
}

TEST_F(EditorDropTest, GridCellIsWrappedOnlyWithControlHeld)
{
    struct TCase
    {
        const char *Name;
        bool Records;
        int Col;
        int Row;
        Qt::KeyboardModifiers Modifiers;
        const char *Inserted;
    };
    // The row with Shift held as well shows that Control only has to be among the modifiers. The
    // empty cell inserts nothing at all, not even a pair of brackets.
    const TCase cases[] = {
        { "records cell", true, 0, 1, Qt::NoModifier, "2024" },
        { "records cell with Control", true, 0, 1, Qt::ControlModifier, "[2024]" },
        { "columns cell with Control",
          false,
          1,
          1,
          Qt::ControlModifier | Qt::ShiftModifier,
          "[Float]" },
        { "empty cell", true, 1, 1, Qt::ControlModifier, "" },
    };
    for (const TCase &item : cases) {
        FEditor->SetText(QString());
        TStringGrid *grid = item.Records ? FPage->RecordsGrid() : FPage->ColumnsGrid();
        grid->SetCurrentCell(item.Col, item.Row);
        if (item.Records)
            FEditor->DropRecords(-1, -1, item.Modifiers);
        else
            FEditor->DropColumns(-1, -1, item.Modifiers);
        EXPECT_EQ(FEditor->toPlainText(), QString::fromUtf8(item.Inserted)) << item.Name;
    }

    // A result without records shows its header as row 0, which may be the current cell.
    TTextGridModel header({ { QStringLiteral("Year") } }, 0);
    FPage->RecordsGrid()->SetGridModel(&header);
    FEditor->SetText(QString());
    FEditor->DropRecords(-1, -1, Qt::NoModifier);
    FPage->RecordsGrid()->SetCurrentCell(0, 0);
    // If the grid had refused row 0, the drop below would insert nothing for another reason and
    // the test would pass without checking its case.
    ASSERT_EQ(FPage->RecordsGrid()->Row(), 0);
    FEditor->DropRecords(-1, -1, Qt::ControlModifier);
    EXPECT_TRUE(FEditor->toPlainText().isEmpty());
    // The header model is local to this test. The fixture's model is put back so that the grid
    // does not keep a pointer to a destroyed one.
    FPage->RecordsGrid()->SetGridModel(FRecords.get());
}

TEST_F(EditorDropTest, ChangesFlagThePageButLoadingDoesNot)
{
    FEditor->LoadText(QStringLiteral("SHOW TABLES"));
    EXPECT_FALSE(FPage->Modified());
    // Only the way the text arrives differs: loading replaces the content and leaves the page
    // unflagged, while an insert counts as an edit by the user.
    FEditor->InsertText(QStringLiteral("x"));
    EXPECT_TRUE(FPage->Modified());
}

// Comment toggling and pasting.

TEST(EditorEditTest, ChangeCommentTogglesEachSelectedLineInOneUndoStep)
{
    struct TCase
    {
        const char *Name;
        const char *Text;
        int FirstLine;
        int LastLine;
        const char *Expected;
    };
    const TCase cases[] = {
        { "mixed lines", "a\n  //b\n\nz", 0, 2, "//a\n  b\n//\nz" },
        { "selection made upwards", "a\n  //b\n\nz", 2, 0, "//a\n  b\n//\nz" },
        { "only the first prefix goes", "////x", 0, 0, "//x" },
        { "comment after code", "x //y", 0, 0, "//x //y" },
        { "caret line without selection", "a\nb", 1, 1, "a\n//b" },
    };
    for (const TCase &item : cases) {
        TEditorCommand editor;
        editor.SetText(QString::fromUtf8(item.Text));
        // Setting the text may leave undo steps behind. With an empty history the single undo
        // below can only take back the toggle.
        editor.document()->clearUndoRedoStacks();
        QTextCursor cursor(editor.document()->findBlockByNumber(item.FirstLine));
        if (item.LastLine != item.FirstLine) {
            const QTextBlock last = editor.document()->findBlockByNumber(item.LastLine);
            cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
        }
        editor.setTextCursor(cursor);

        ChangeComment(&editor, QStringLiteral("//"));
        EXPECT_EQ(editor.toPlainText(), QString::fromUtf8(item.Expected)) << item.Name;
        editor.undo();
        EXPECT_EQ(editor.toPlainText(), QString::fromUtf8(item.Text)) << item.Name;
        // Nothing is left to undo after one step, so the changes to all the lines were made as one
        // edit.
        EXPECT_FALSE(editor.document()->isUndoAvailable()) << item.Name;
    }
}

TEST(EditorEditTest, PasteReplaceTabsWritesPlaceholdersAndKeepsTheClipboard)
{
    TEditorCommand editor;
    editor.SetText(QStringLiteral("<>"));
    QTextCursor cursor = editor.textCursor();
    // The caret stands between the two characters, so the result shows that the text is inserted
    // there and that both neighbours stay.
    cursor.setPosition(1);
    editor.setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n3\t4"));

    PasteReplaceTabs(&editor);

    // Each tab becomes the literal text <Tab> and the line break is kept: "1\t2" turns into
    // "1<Tab>2". The outermost brackets are the ones that were in the editor before.
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("<1<Tab>2\n3<Tab>4>"));
    // The replacement is made on the way into the editor, so a later paste elsewhere still gets
    // the real tabs.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1\t2\n3\t4"));
}

// Skeletons from the stand-in server's command reference.

class EditorSkeletonTest : public EditorDropTest, public TConsoleFixture
{
protected:
    static void SetUpTestSuite() { StartServer(); }
    static void TearDownTestSuite() { StopServer(); }

    void SetUp() override
    {
        // Without a server the test ends here with the reason it did not start, before a
        // connection is attempted.
        ASSERT_TRUE(Server) << ServerError.toStdString();
        // The base class sets up the variables and builds the editor and the trees before the
        // connection is made.
        EditorDropTest::SetUp();
        PointConnection();
        ASSERT_TRUE(Connect());
    }
};

TEST_F(EditorSkeletonTest, CommandSkeletonMarksNeededParametersAndEndsWithALineBreak)
{
    FCommands->setCurrentItem(FCommand);
    DropNode(FCommands.get(), -1, -1);
    // The second drop shows why the closing line break matters: the next command starts on a line
    // of its own and not behind "MAXRECORDS=".
    DropNode(FCommands.get(), -1, -1);

    // A parameter the command needs is marked [Needed], while the optional ones end after the
    // equals sign.
    const QString skeleton = QStringLiteral("SHOW ITEMS\r\nDIMENSION=[Needed]\r\nFIND=\r\n"
                                            "MAXRECORDS=\r\n");
    // The editor keeps its lines with its own separator.
    EXPECT_EQ(FEditor->toPlainText(), QString(skeleton + skeleton).replace("\r\n", "\n"));
}

TEST_F(EditorSkeletonTest, UnknownCommandShowsTheErrorAndInsertsNothing)
{
    // The node sits below the group like a real command, so the editor takes the drop and the
    // failure comes from asking for its skeleton.
    auto *unknown = new QTreeWidgetItem(FGroup, { QStringLiteral("SHOW UNICORNS") });
    FCommands->setCurrentItem(unknown);
    // The responder must exist before the drop, because the error dialog is modal and would hold
    // up the test.
    TModalResponderGuard guard(ModalDone(QMessageBox::Ok));

    DropNode(FCommands.get(), -1, -1);

    EXPECT_TRUE(FEditor->toPlainText().isEmpty());
    ASSERT_EQ(guard.Shown().size(), 1);
    // The message has to name the command, so that the user can tell which one was not found.
    EXPECT_TRUE(guard.Shown().first().Text.contains(QLatin1String("SHOW UNICORNS")))
        << guard.Shown().first().Text.toStdString();
}

} // namespace
