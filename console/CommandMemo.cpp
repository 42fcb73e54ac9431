/*
 * Implements a plain text script editor that tells its page when the text changes and takes cells
 * dragged from that page's two result grids. Text changes arrive through one document signal,
 * which MemoChange passes on to the page unless a load is under way. Both kinds of grid drop meet
 * in DropGridCell, which inserts at a point or at the caret. The two free functions at the end
 * change the text through the same document, so their edits flag the page just as typing does.
 */
#include "console/CommandMemo.h"

#include "console/CommandPage.h"
#include "console/UtilGrid.h"
#include "console/UtilScript.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TCommandMemo::TCommandMemo(QWidget *iOwner)
    : QPlainTextEdit(iOwner)
{
    setObjectName(QStringLiteral("Memo"));
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAcceptDrops(true);
    // contentsChange, not textChanged: a change of formats alone (colouring) changes no text.
    connect(
        document(), &QTextDocument::contentsChange, this, [this](int, int iRemoved, int iAdded) {
            if (iRemoved != 0 || iAdded != 0)
                MemoChange();
        });
}

void TCommandMemo::MemoChange()
{
    // FLoading is above zero only while LoadText sets the text. The document signals within that
    // call, so a load leaves the page's flag alone.
    if (FLoading == 0 && FPage)
        FPage->AddModified();
}

QStringList TCommandMemo::Lines() const
{
    return SplitTextLines(toPlainText());
}

void TCommandMemo::SetText(const QString &iText)
{
    setPlainText(iText);
}

void TCommandMemo::LoadText(const QString &iText)
{
    ++FLoading;
    setPlainText(iText);
    --FLoading;
}

void TCommandMemo::InsertText(const QString &iText)
{
    insertPlainText(iText);
}

void TCommandMemo::InsertTextAt(const QPoint &iPoint, const QString &iText)
{
    setTextCursor(cursorForPosition(iPoint));
    insertPlainText(iText);
}

void TCommandMemo::BeginUpdate()
{
    // Only the outermost of nested calls opens the edit block. Its cursor is kept in a member so
    // that EndUpdate closes the block on the same one.
    if (FUpdateCount++ > 0)
        return;
    FUpdateCursor = textCursor();
    FUpdateCursor.beginEditBlock();
    viewport()->setUpdatesEnabled(false);
}

void TCommandMemo::EndUpdate()
{
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    FUpdateCursor.endEditBlock();
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
}

bool TCommandMemo::AcceptsDragFrom(const QObject *iSource) const
{
    // The source is null for a drag from another application, so that is refused, as is a drag
    // from another page's grids.
    return FPage && iSource && (iSource == FPage->RecordsGrid() || iSource == FPage->ColumnsGrid());
}

void TCommandMemo::dragEnterEvent(QDragEnterEvent *iEvent)
{
    if (AcceptsDragFrom(iEvent->source())) {
        iEvent->setDropAction(Qt::CopyAction);
        iEvent->accept();
    } else {
        iEvent->ignore();
    }
}

void TCommandMemo::dragMoveEvent(QDragMoveEvent *iEvent)
{
    if (AcceptsDragFrom(iEvent->source())) {
        iEvent->setDropAction(Qt::CopyAction);
        iEvent->accept();
    } else {
        iEvent->ignore();
    }
}

void TCommandMemo::dropEvent(QDropEvent *iEvent)
{
    if (!AcceptsDragFrom(iEvent->source())) {
        iEvent->ignore();
        return;
    }
    // The position is in viewport coordinates, which is what cursorForPosition in InsertTextAt
    // expects.
    const QPoint point = iEvent->position().toPoint();
    if (iEvent->source() == FPage->RecordsGrid())
        DropRecords(point.x(), point.y(), iEvent->modifiers());
    else
        DropColumns(point.x(), point.y(), iEvent->modifiers());
    iEvent->setDropAction(Qt::CopyAction);
    iEvent->accept();
}

void TCommandMemo::DropRecords(int iX, int iY, Qt::KeyboardModifiers iModifiers)
{
    if (FPage)
        DropGridCell(FPage->RecordsGrid(), iX, iY, iModifiers);
}

void TCommandMemo::DropColumns(int iX, int iY, Qt::KeyboardModifiers iModifiers)
{
    if (FPage)
        DropGridCell(FPage->ColumnsGrid(), iX, iY, iModifiers);
}

void TCommandMemo::DropGridCell(TStringGrid *iGrid,
                                int iX,
                                int iY,
                                Qt::KeyboardModifiers iModifiers)
{
    // Row 0 is the header, so the test on the row covers both the header and no current row at
    // all.
    if (!iGrid || iGrid->Col() == -1 || iGrid->Row() <= 0)
        return;
    QString text = iGrid->Cells(iGrid->Col(), iGrid->Row());
    if (text.isEmpty())
        return;
    if (iModifiers & Qt::ControlModifier)
        text = u'[' + text + u']';
    if (iX == -1 && iY == -1)
        InsertText(text);
    else
        InsertTextAt(QPoint(iX, iY), text);
    setFocus();
}

void ChangeComment(TCommandMemo *iMemo, const QString &iComment)
{
    if (!iMemo || iComment.isEmpty())
        return;
    const QTextCursor cursor = iMemo->textCursor();
    QTextDocument *document = iMemo->document();
    int first = document->findBlock(cursor.selectionStart()).blockNumber();
    int last = document->findBlock(cursor.selectionEnd()).blockNumber();
    if (first > last)
        std::swap(first, last);
    iMemo->BeginUpdate();
    for (int number = last; number >= first; --number) {
        const QTextBlock block = document->findBlockByNumber(number);
        if (!block.isValid())
            continue;
        QString line = block.text();
        // Each line is judged alone, so a mixed selection swaps its states. With the prefix "--",
        // "  --a" becomes "  a" with its indent kept, while "a" becomes "--a".
        if (line.trimmed().startsWith(iComment))
            line.remove(line.indexOf(iComment), iComment.size());
        else
            line.prepend(iComment);
        QTextCursor edit(block);
        // The selection stops before the line's separator, so the new text can't join the line to
        // the next.
        edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        edit.insertText(line);
    }
    iMemo->EndUpdate();
}

void PasteReplaceTabs(TCommandMemo *iMemo)
{
    if (!iMemo)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text();
    // Replaces in a copy, because the untouched text is put back on the clipboard after the paste.
    clipboard->setText(QString(text).replace(u'\t', QLatin1String("<Tab>")));
    iMemo->paste();
    clipboard->setText(text);
}
