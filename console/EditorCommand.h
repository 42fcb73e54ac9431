#pragma once

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTreeWidget;
class TCommandPage;
class TCommandStyler;

// The script editor of a command page: the command colouring, line numbers in a gutter, every
// change of the text flagging the page as modified, and drops from the main window's database
// and commands trees and from its own page's records and columns grids. Drags from any other
// source are refused; the editor's own text drags behave as in any text editor.
class TEditorCommand : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TEditorCommand(QWidget *iOwner = nullptr);

    TCommandPage *Page() const { return FPage; }
    void SetPage(TCommandPage *iPage) { FPage = iPage; }
    TCommandStyler *Styler() const { return FStyler; }

    // The trees of the main window whose nodes may be dropped on every editor (not owned).
    static void SetDatabaseTree(QTreeWidget *iTree);
    static void SetCommandsTree(QTreeWidget *iTree);
    static QTreeWidget *DatabaseTree();
    static QTreeWidget *CommandsTree();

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
    // The database tree's selected node that is not a folder, as "[name]".
    void DropDatabase(int iX, int iY);
    // The skeleton of the commands tree's selected command from the server's reference.
    void DropCommands(int iX, int iY);
    // The current cell of the page's grid below the header row; in brackets with Control held.
    void DropRecords(int iX,
                     int iY,
                     Qt::KeyboardModifiers iModifiers = QGuiApplication::keyboardModifiers());
    void DropColumns(int iX,
                     int iY,
                     Qt::KeyboardModifiers iModifiers = QGuiApplication::keyboardModifiers());

    // Whether a drag from iSource may be dropped here.
    bool AcceptsDragFrom(const QObject *iSource) const;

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

    static QPointer<QTreeWidget> FDatabaseTree;
    static QPointer<QTreeWidget> FCommandsTree;
};

// Switches each selected line (the caret's line without a selection) between commented and
// not commented with the prefix, last line first, as one undo step.
void ChangeComment(TEditorCommand *iMemo, const QString &iComment);
// Pastes the clipboard's text with every tab written as "<Tab>"; the clipboard keeps its text.
void PasteReplaceTabs(TEditorCommand *iMemo);
