#pragma once

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// The colouring of command scripts: "//" comments to the end of the line, numbers, the words
// True, False, Yes and No, and the symbols "=", "[" and "]". Command words and key names keep
// the editor's own format. There are no block comments.
class TCommandStyler : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit TCommandStyler(QTextDocument *iDocument);

    static const QString StylerName; // "Command"
    static const QString Description; // "Command"
    static const QString DefaultExtension; // ".command"
    static const QString Extensions; // "command"
    static const QString Filter; // "Command Files (*.command)|*.command"
    static const QString LineComment; // "//"

    static QTextCharFormat CommentFormat();
    static QTextCharFormat NumberFormat();
    static QTextCharFormat KeywordFormat();
    static QTextCharFormat SymbolFormat();

protected:
    void highlightBlock(const QString &iText) override;
};
