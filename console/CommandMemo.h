#pragma once

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

class TCommandPage;
class TStringGrid;

// The script editor of a command page. Every change of its text flags the page as modified;
// it takes drops of cells from its own page's grids.
class TCommandMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TCommandMemo(QWidget *iOwner = nullptr);

    TCommandPage *Page() const { return FPage; }
    void SetPage(TCommandPage *iPage) { FPage = iPage; }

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

    // Inserts the current cell of the page's records or columns grid at the point, or at the
    // caret for (-1, -1); with Control held down the text goes in square brackets. A header
    // cell or an empty cell inserts nothing.
    void DropRecords(int iX,
                     int iY,
                     Qt::KeyboardModifiers iModifiers = QGuiApplication::keyboardModifiers());
    void DropColumns(int iX,
                     int iY,
                     Qt::KeyboardModifiers iModifiers = QGuiApplication::keyboardModifiers());

    // Whether a drag from iSource may be dropped here.
    bool AcceptsDragFrom(const QObject *iSource) const;

protected:
    void dragEnterEvent(QDragEnterEvent *iEvent) override;
    void dragMoveEvent(QDragMoveEvent *iEvent) override;
    void dropEvent(QDropEvent *iEvent) override;

private:
    void MemoChange();
    void DropGridCell(TStringGrid *iGrid, int iX, int iY, Qt::KeyboardModifiers iModifiers);

    TCommandPage *FPage = nullptr; // Not owned.
    int FLoading = 0;
    int FUpdateCount = 0;
    QTextCursor FUpdateCursor;
};

// Switches each selected line (the caret's line without a selection) between commented and
// not commented with the prefix.
void ChangeComment(TCommandMemo *iMemo, const QString &iComment);
// Pastes the clipboard's text with every tab written as "<Tab>"; the clipboard keeps its text.
void PasteReplaceTabs(TCommandMemo *iMemo);
