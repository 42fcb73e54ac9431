/*
 * A plain-text script editor that draws its own line-number gutter, reports text changes to the
 * page it belongs to, and turns drops from the database tree or the page's result grids into
 * inserted text. The three drag handlers share AcceptsDrag, so a drag is judged alike on entering,
 * moving and dropping. An accepted drop goes by its payload or source to a Drop method, and the
 * text ends in InsertDropped. Two counters steer side effects: FLoading silences change reports,
 * and FUpdateCount lets BeginUpdate and EndUpdate nest. The free functions at the end work on an
 * editor from outside, toggling comment markers and pasting with tabs replaced.
 */
#include "console/EditorCommand.h"

#include "console/CommandPage.h"
#include "console/EditorStyler.h"
#include "console/UtilGrid.h"
#include "console/UtilScript.h"
#include "console/UtilTemplates.h"
#include "console/WinDatabaseTree.h"
#include "core/logic/UtilCommand.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// The gutter left of the text with the line numbers.
class TEditorLineNumberArea : public QWidget
{
public:
    explicit TEditorLineNumberArea(TEditorCommand *iEditor)
        : QWidget(iEditor)
        , FEditor(iEditor)
    {
        setObjectName(QStringLiteral("LineNumberArea"));
    }

    QSize sizeHint() const override { return QSize(FEditor->LineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *iEvent) override { FEditor->PaintLineNumberArea(iEvent); }

private:
    // The editor is also the parent widget, so it outlives the gutter and this pointer needs no
    // cleanup.
    TEditorCommand *FEditor;
};

TEditorCommand::TEditorCommand(QWidget *iOwner)
    : QPlainTextEdit(iOwner)
{
    setObjectName(QStringLiteral("Memo"));
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAcceptDrops(true);
    FStyler = new TCommandStyler(document());
    // Must exist before the editor is resized or scrolled, because resizeEvent and
    // UpdateLineNumberArea dereference it.
    FLineNumberArea = new TEditorLineNumberArea(this);
    connect(
        this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateLineNumberAreaWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &TEditorCommand::UpdateLineNumberArea);
    // blockCountChanged reports later changes only, so the margin for the initial document is set
    // here.
    UpdateLineNumberAreaWidth();
    // contentsChange, not textChanged: a change of formats alone (colouring) changes no text.
    connect(
        document(), &QTextDocument::contentsChange, this, [this](int, int iRemoved, int iAdded) {
            if (iRemoved != 0 || iAdded != 0)
                MemoChange();
        });
}

void TEditorCommand::MemoChange()
{
    // Changes made while LoadText runs do not mark the page as modified, and an editor without a
    // page has nothing to mark.
    if (FLoading == 0 && FPage)
        FPage->AddModified();
}

QStringList TEditorCommand::Lines() const
{
    return SplitTextLines(toPlainText());
}

void TEditorCommand::SetText(const QString &iText)
{
    // Unlike LoadText this leaves FLoading alone, so the replacement counts as a modification of
    // the page.
    setPlainText(iText);
}

void TEditorCommand::LoadText(const QString &iText)
{
    // The document emits contentsChange from within setPlainText, so raising the counter around
    // that one call is enough to keep MemoChange quiet.
    ++FLoading;
    setPlainText(iText);
    --FLoading;
}

void TEditorCommand::InsertText(const QString &iText)
{
    insertPlainText(iText);
}

void TEditorCommand::InsertTextAt(const QPoint &iPoint, const QString &iText)
{
    // Moving the cursor first also drops the selection, so the text is added at the point, whereas
    // InsertText replaces what is selected.
    setTextCursor(cursorForPosition(iPoint));
    insertPlainText(iText);
}

void TEditorCommand::BeginUpdate()
{
    // Only the outermost call opens the edit block and stops painting; everything up to the
    // matching EndUpdate then becomes one undo step.
    if (FUpdateCount++ > 0)
        return;
    FUpdateCursor = textCursor();
    FUpdateCursor.beginEditBlock();
    viewport()->setUpdatesEnabled(false);
}

void TEditorCommand::EndUpdate()
{
    // A call without a BeginUpdate is ignored and the counter stays at 0. After two BeginUpdate
    // calls, the first EndUpdate takes it from 2 to 1 and returns, and the second closes the
    // block.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    FUpdateCursor.endEditBlock();
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
}

namespace {

bool HasTreeData(const QMimeData *iData)
{
    return iData
        && (iData->hasFormat(DatabaseNodeMimeType) || iData->hasFormat(CommandsNodeMimeType));
}

} // namespace

bool TEditorCommand::AcceptsDrag(const QObject *iSource, const QMimeData *iData) const
{
    // No source: the drag comes from another program.
    if (!iSource)
        return false;
    if (HasTreeData(iData))
        return true;
    // Only the grids of this editor's own page qualify; tree data, tested above, is taken even
    // without a page.
    return FPage && (iSource == FPage->RecordsGrid() || iSource == FPage->ColumnsGrid());
}

void TEditorCommand::dragEnterEvent(QDragEnterEvent *iEvent)
{
    if (iEvent->source() == this) {
        QPlainTextEdit::dragEnterEvent(iEvent);
    } else if (AcceptsDrag(iEvent->source(), iEvent->mimeData())) {
        // Forcing a copy tells the drag source that its data stays where it is, whatever action
        // was proposed.
        iEvent->setDropAction(Qt::CopyAction);
        iEvent->accept();
    } else {
        iEvent->ignore();
    }
}

void TEditorCommand::dragMoveEvent(QDragMoveEvent *iEvent)
{
    if (iEvent->source() == this) {
        QPlainTextEdit::dragMoveEvent(iEvent);
    } else if (AcceptsDrag(iEvent->source(), iEvent->mimeData())) {
        iEvent->setDropAction(Qt::CopyAction);
        iEvent->accept();
    } else {
        iEvent->ignore();
    }
}

void TEditorCommand::dropEvent(QDropEvent *iEvent)
{
    const QObject *source = iEvent->source();
    if (source == this) {
        QPlainTextEdit::dropEvent(iEvent);
        return;
    }
    if (!AcceptsDrag(source, iEvent->mimeData())) {
        iEvent->ignore();
        return;
    }
    const QPoint point = iEvent->position().toPoint();
    // Past this test the source must be one of the page's grids, since AcceptsDrag let it through,
    // so FPage is set and the last branch can only mean the columns grid.
    if (HasTreeData(iEvent->mimeData()))
        DropTreeData(iEvent->mimeData(), point.x(), point.y());
    else if (source == FPage->RecordsGrid())
        DropRecords(point.x(), point.y(), iEvent->modifiers());
    else
        DropColumns(point.x(), point.y(), iEvent->modifiers());
    iEvent->setDropAction(Qt::CopyAction);
    iEvent->accept();
}

void TEditorCommand::InsertDropped(int iX, int iY, const QString &iText)
{
    // The pair -1, -1 stands for "no drop point" and inserts at the text cursor; both values must
    // be -1 for that.
    if (iX == -1 && iY == -1)
        InsertText(iText);
    else
        InsertTextAt(QPoint(iX, iY), iText);
    setFocus();
}

void TEditorCommand::DropTreeData(const QMimeData *iData, int iX, int iY)
{
    if (!iData)
        return;
    if (iData->hasFormat(DatabaseNodeMimeType))
        DropDatabase(iX, iY, QString::fromUtf8(iData->data(DatabaseNodeMimeType)));
    else if (iData->hasFormat(CommandsNodeMimeType))
        DropCommands(iX, iY, QString::fromUtf8(iData->data(CommandsNodeMimeType)));
}

void TEditorCommand::DropDatabase(int iX, int iY, const QString &iName)
{
    InsertDropped(iX, iY, u'[' + iName + u']');
}

// Asks for the command's parameters by running a command right here, then inserts the skeleton
// built from the result table. If the run or the skeleton fails, the text stays unchanged.
void TEditorCommand::DropCommands(int iX, int iY, const QString &iCommand)
{
    const QString &name = iCommand;
    TCommand command(true);
    const QStringList input = { QStringLiteral("SHOW DATABASE COMMAND PARAMETERS"),
                                QStringLiteral("COMMAND=[") + name + u']' };
    if (!command.Run(input, true))
        return;
    QString text;
    if (!CommandSkeleton(name, command.Table(), text))
        return;
    InsertDropped(iX, iY, text);
}

void TEditorCommand::DropRecords(int iX, int iY, Qt::KeyboardModifiers iModifiers)
{
    if (FPage)
        DropGridCell(FPage->RecordsGrid(), iX, iY, iModifiers);
}

void TEditorCommand::DropColumns(int iX, int iY, Qt::KeyboardModifiers iModifiers)
{
    if (FPage)
        DropGridCell(FPage->ColumnsGrid(), iX, iY, iModifiers);
}

void TEditorCommand::DropGridCell(const QObject *iGrid,
                                  int iX,
                                  int iY,
                                  Qt::KeyboardModifiers iModifiers)
{
    const auto *grid = qobject_cast<const TStringGrid *>(iGrid);
    // The text comes from the grid's current cell, not from the drag's data. Row 0 is refused
    // along with -1, while column 0 is allowed.
    if (!grid || grid->Col() == -1 || grid->Row() <= 0)
        return;
    QString text = grid->Cells(grid->Col(), grid->Row());
    if (text.isEmpty())
        return;
    // With Ctrl held, a cell holding Sales is inserted as [Sales].
    if (iModifiers & Qt::ControlModifier)
        text = u'[' + text + u']';
    InsertDropped(iX, iY, text);
}

int TEditorCommand::LineNumberAreaWidth() const
{
    // Counts decimal digits by division: 1234 goes to 123, 12 and 1, giving 4. At least two are
    // reserved below, so the text does not shift when the tenth line appears.
    int digits = 1;
    for (int count = qMax(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(digits, 2);
}

void TEditorCommand::UpdateLineNumberAreaWidth()
{
    setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
}

void TEditorCommand::UpdateLineNumberArea(const QRect &iRect, int iDy)
{
    // A scroll moves the pixels already painted; otherwise just the strip beside the changed text
    // is repainted.
    if (iDy != 0)
        FLineNumberArea->scroll(0, iDy);
    else
        FLineNumberArea->update(0, iRect.y(), FLineNumberArea->width(), iRect.height());
    if (iRect.contains(viewport()->rect()))
        UpdateLineNumberAreaWidth();
}

void TEditorCommand::resizeEvent(QResizeEvent *iEvent)
{
    QPlainTextEdit::resizeEvent(iEvent);
    const QRect rect = contentsRect();
    // No layout manages the gutter, so it is placed by hand over the margin reserved left of the
    // viewport.
    FLineNumberArea->setGeometry(
        QRect(rect.left(), rect.top(), LineNumberAreaWidth(), rect.height()));
}

void TEditorCommand::PaintLineNumberArea(QPaintEvent *iEvent)
{
    QPainter painter(FLineNumberArea);
    painter.fillRect(iEvent->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = FLineNumberArea->width() - 4;
    // Walks down from the first visible block and stops below the area to repaint. Blocks above
    // that area are not drawn, but their heights still advance the position.
    while (block.isValid() && top <= iEvent->rect().bottom()) {
        if (block.isVisible() && bottom >= iEvent->rect().top())
            painter.drawText(0,
                             top,
                             width,
                             fontMetrics().height(),
                             Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

// Toggles the marker for each line touched by the selection separately, so a mixed selection swaps
// commented and plain lines. A selection ending at the very start of a line includes that line.
void ChangeComment(TEditorCommand *iMemo, const QString &iComment)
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
        // Indentation is ignored when looking for the marker and kept when removing it: with "--",
        // "  --x" becomes "  x". Adding puts it in column 0, so "  x" becomes "--  x".
        if (line.trimmed().startsWith(iComment))
            line.remove(line.indexOf(iComment), iComment.size());
        else
            line.prepend(iComment);
        QTextCursor edit(block);
        // The selection stops before the line break, so insertText replaces the line's text
        // without joining it to the next.
        edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        edit.insertText(line);
    }
    iMemo->EndUpdate();
}

void PasteReplaceTabs(TEditorCommand *iMemo)
{
    if (!iMemo)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text();
    // The paste reads the clipboard, so the altered text has to sit there until paste returns;
    // only then is the previous text put back.
    clipboard->setText(QString(text).replace(u'\t', QLatin1String("<Tab>")));
    iMemo->paste();
    clipboard->setText(text);
}
