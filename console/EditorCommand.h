#pragma once

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

class QMimeData;
class TCommandPage;
class TCommandStyler;

// What the main window's trees put into a drag: the name of a database node that is not a
// folder, or the name of a node of the commands tree that is not a root.
inline const QString DatabaseNodeMimeType = QStringLiteral("application/x-morvex-database-node");
inline const QString CommandsNodeMimeType = QStringLiteral("application/x-morvex-commands-node");

// The script editor of a command page: the command colouring, line numbers in a gutter, every
// change of the text flagging the page as modified, and drops from the main window's database
// and commands trees (known by their drag data) and from its own page's records and columns
// grids. Drags from any other source are refused; the editor's own text drags behave as in any
// text editor.
class TEditorCommand : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TEditorCommand(QWidget *iOwner = nullptr);

    TCommandPage *Page() const { return FPage; }
    void SetPage(TCommandPage *iPage) { FPage = iPage; }
    TCommandStyler *Styler() const { return FStyler; }

    // The lines as a script file holds them: a final line break makes no empty last line.
    QStringList Lines() const;
    // Replaces the whole text; the change flags the page.
    void SetText(const QString &iText);
    // Replaces the whole text without flagging the page (a file was loaded).
    void LoadText(const QString &iText);

    // Inserts at the caret, or at a point of the viewport.
    void InsertText(const QString &iText);
    void InsertTextAt(const QPoint &iPoint, const QString &iText);

    // Edits between the two are one undo step and one repaint.
    void BeginUpdate();
    void EndUpdate();

    // Each inserts the text of its source at the viewport point, or at the caret for (-1, -1),
    // and gives the editor the focus; nothing at all when the source has nothing to give.
    // A tree's drag data: the database node as "[name]", or the command's skeleton from the
    // server's reference. The trees' double-clicks come here too.
    void DropTreeData(const QMimeData *iData, int iX, int iY);
    void DropDatabase(int iX, int iY, const QString &iName);
    void DropCommands(int iX, int iY, const QString &iCommand);
    // The current cell of the page's grid below the header row; in brackets with Control held.
    void DropRecords(int iX,
                     int iY,
                     Qt::KeyboardModifiers iModifiers = QGuiApplication::keyboardModifiers());
    void DropColumns(int iX,
                     int iY,
                     Qt::KeyboardModifiers iModifiers = QGuiApplication::keyboardModifiers());

    // Whether a drag from iSource with iData may be dropped here: a tree's data from inside the
    // program, or a cell of this page's grids.
    bool AcceptsDrag(const QObject *iSource, const QMimeData *iData) const;

    int LineNumberAreaWidth() const;

protected:
    void resizeEvent(QResizeEvent *iEvent) override;
    void dragEnterEvent(QDragEnterEvent *iEvent) override;
    void dragMoveEvent(QDragMoveEvent *iEvent) override;
    void dropEvent(QDropEvent *iEvent) override;

private:
    friend class TEditorLineNumberArea;

    void MemoChange();
    void InsertDropped(int iX, int iY, const QString &iText);
    void DropGridCell(const QObject *iGrid, int iX, int iY, Qt::KeyboardModifiers iModifiers);
    void UpdateLineNumberAreaWidth();
    void UpdateLineNumberArea(const QRect &iRect, int iDy);
    void PaintLineNumberArea(QPaintEvent *iEvent);

    TCommandPage *FPage = nullptr; // Not owned.
    TCommandStyler *FStyler; // Owned.
    QWidget *FLineNumberArea; // Owned.
    int FLoading = 0;
    int FUpdateCount = 0;
    QTextCursor FUpdateCursor;
};

// Switches each selected line (the caret's line without a selection) between commented and
// not commented with the prefix, last line first, as one undo step.
void ChangeComment(TEditorCommand *iMemo, const QString &iComment);
// Pastes the clipboard's text with every tab written as "<Tab>"; the clipboard keeps its text.
void PasteReplaceTabs(TEditorCommand *iMemo);
