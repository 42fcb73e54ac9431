/*
 * Colours a text document line by line: Qt calls highlightBlock for each block that needs it, and
 * everything else here serves that call. The comment's start is found first and cuts the line, so
 * the number, keyword and symbol passes see just what stands before it. No state passes from one
 * block to the next, so a line's colours depend on its own text alone.
 */
#include "console/EditorStyler.h"

#include <QFont>

const QString TCommandStyler::StylerName = QStringLiteral("Command");
const QString TCommandStyler::Description = QStringLiteral("Command");
const QString TCommandStyler::DefaultExtension = QStringLiteral(".command");
const QString TCommandStyler::Extensions = QStringLiteral("command");
const QString TCommandStyler::Filter = QStringLiteral("Command Files (*.command)|*.command");
const QString TCommandStyler::LineComment = QStringLiteral("//");

namespace {

QTextCharFormat MakeFormat(const QColor &iColor, bool iBold, bool iItalic)
{
    QTextCharFormat format;
    format.setForeground(iColor);
    format.setFontWeight(iBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(iItalic);
    return format;
}

// A number stands on its own: not glued to a word ("Sales2024") or a decimal point.
const QRegularExpression &NumberExpression()
{
    // Built on the first call and reused after it. The checks on both sides also rule out partial
    // matches: "1.5e-3" matches whole, "1.2.3" not at all, and in "-5" the digit alone.
    static const QRegularExpression expression(
        QStringLiteral(R"((?<![\w.])\d+(?:\.\d+)?(?:[eE][+-]?\d+)?(?![\w.]))"));
    return expression;
}

// Keywords match without regard to case, as whole words.
const QRegularExpression &KeywordExpression()
{
    // \b counts digits and the underscore as part of a word: "No_1" stays plain, while the "no" in
    // "no-op" is coloured.
    static const QRegularExpression expression(QStringLiteral(R"(\b(?:True|False|Yes|No)\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

} // namespace

TCommandStyler::TCommandStyler(QTextDocument *iDocument)
    : QSyntaxHighlighter(iDocument)
{
    setObjectName(QStringLiteral("CommandStyler"));
}

QTextCharFormat TCommandStyler::CommentFormat()
{
    return MakeFormat(QColor(0, 0, 128), false, true);
}

QTextCharFormat TCommandStyler::NumberFormat()
{
    return MakeFormat(QColor(255, 0, 255), true, false);
}

QTextCharFormat TCommandStyler::KeywordFormat()
{
    return MakeFormat(QColor(0, 128, 0), true, false);
}

QTextCharFormat TCommandStyler::SymbolFormat()
{
    return MakeFormat(QColor(255, 0, 0), false, false);
}

void TCommandStyler::highlightBlock(const QString &iText)
{
    // Everything from the comment prefix on is comment; the rest is coloured before it only.
    qsizetype end = iText.indexOf(LineComment);
    // The first prefix counts wherever it stands, even inside a value: "A=1//x" gives end 3, so
    // positions 3 to 5 become comment and code is "A=1".
    if (end < 0)
        end = iText.size();
    else
        setFormat(int(end), int(iText.size() - end), CommentFormat());
    // A prefix of iText, so positions found in it serve setFormat without an offset.
    const QString code = iText.left(end);

    auto apply
        = [this, &code](const QRegularExpression &iExpression, const QTextCharFormat &iFormat) {
              auto matches = iExpression.globalMatch(code);
              while (matches.hasNext()) {
                  const QRegularExpressionMatch match = matches.next();
                  setFormat(int(match.capturedStart()), int(match.capturedLength()), iFormat);
              }
          };
    apply(NumberExpression(), NumberFormat());
    apply(KeywordExpression(), KeywordFormat());
    const QTextCharFormat symbol = SymbolFormat();
    for (qsizetype index = 0; index < code.size(); ++index) {
        const QChar c = code.at(index);
        if (c == u'=' || c == u'[' || c == u']')
            setFormat(int(index), 1, symbol);
    }
}
