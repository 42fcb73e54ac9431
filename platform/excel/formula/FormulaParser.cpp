#include "platform/excel/formula/FormulaParser.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Deeper trees are refused, so that evaluating and freeing them stays far from the stack's end.
constexpr int MaxHeight = 400;

[[noreturn]] void Fail(const QString &iWhy, int iPosition)
{
    throw TFormulaSyntaxError(
        QStringLiteral("%1 at position %2.").arg(iWhy).arg(iPosition + 1).toStdString());
}

struct TErrorLiteral
{
    const char *Text;
    HRESULT Code;
};

const TErrorLiteral ErrorLiterals[] = {
    { "#DIV/0!", XL_ERR_DIV0 }, { "#VALUE!", XL_ERR_VALUE }, { "#REF!", XL_ERR_REF },
    { "#NAME?", XL_ERR_NAME },  { "#N/A", XL_ERR_NA },       { "#NULL!", XL_ERR_NULL },
    { "#NUM!", XL_ERR_NUM },
};

bool IsWordStart(QChar iChar)
{
    return iChar.isLetter() || iChar == u'_' || iChar == u'$' || iChar == u'\\';
}

bool IsWordChar(QChar iChar)
{
    return iChar.isLetterOrNumber() || iChar == u'_' || iChar == u'$' || iChar == u'.'
        || iChar == u'\\';
}

bool IsAsciiLetter(QChar iChar)
{
    return (iChar >= u'A' && iChar <= u'Z') || (iChar >= u'a' && iChar <= u'z');
}

bool IsDigit(QChar iChar)
{
    return iChar >= u'0' && iChar <= u'9';
}

// "A1", "$A$1", "A$1", "$A1" as the whole of iWord, within the sheet.
bool ReadCell(QStringView iWord, TRefEnd &oEnd)
{
    qsizetype i = 0;
    const qsizetype n = iWord.size();
    oEnd = TRefEnd();
    if (i < n && iWord[i] == u'$') {
        oEnd.AbsColumn = true;
        ++i;
    }
    int column = 0;
    int letters = 0;
    while (i < n && IsAsciiLetter(iWord[i]) && letters < 4) {
        column = column * 26 + (iWord[i].toUpper().unicode() - 'A' + 1);
        ++letters;
        ++i;
    }
    if (letters == 0 || letters > 3 || column > FormulaMaxColumn)
        return false;
    if (i < n && iWord[i] == u'$') {
        oEnd.AbsRow = true;
        ++i;
    }
    qint64 row = 0;
    int digits = 0;
    while (i < n && IsDigit(iWord[i]) && digits < 8) {
        row = row * 10 + (iWord[i].unicode() - '0');
        ++digits;
        ++i;
    }
    if (digits == 0 || i != n || row < 1 || row > FormulaMaxRow)
        return false;
    oEnd.Row = int(row);
    oEnd.Column = column;
    return true;
}

class TTokenizer
{
public:
    TTokenizer(const QString &iText, int iOffset)
        : FText(iText)
        , FPos(iOffset)
    {
    }

    std::vector<TToken> Run()
    {
        std::vector<TToken> tokens;
        for (;;) {
            SkipBlanks();
            TToken token;
            token.Start = FPos;
            if (FPos >= FText.size()) {
                tokens.push_back(token);
                return tokens;
            }
            Read(token);
            token.Length = FPos - token.Start;
            tokens.push_back(std::move(token));
        }
    }

private:
    QChar At(int iPos) const { return iPos < FText.size() ? FText.at(iPos) : QChar(); }

    void SkipBlanks()
    {
        while (FPos < FText.size()
               && (FText.at(FPos) == u' ' || FText.at(FPos) == u'\t' || FText.at(FPos) == u'\r'
                   || FText.at(FPos) == u'\n'))
            ++FPos;
    }

    void Read(TToken &oToken)
    {
        const QChar c = At(FPos);
        if (IsDigit(c) || (c == u'.' && IsDigit(At(FPos + 1))))
            return ReadNumber(oToken);
        if (c == u'"')
            return ReadText(oToken);
        if (c == u'#')
            return ReadError(oToken);
        if (c == u'\'')
            return ReadQuotedSheet(oToken);
        if (IsWordStart(c))
            return ReadWord(oToken);
        oToken.Kind = TTokenKind::Op;
        switch (c.unicode()) {
        case '(':
            oToken.Kind = TTokenKind::Open;
            break;
        case ')':
            oToken.Kind = TTokenKind::Close;
            break;
        case ',':
            oToken.Kind = TTokenKind::Comma;
            break;
        case '+':
        case '-':
        case '*':
        case '/':
        case '^':
        case '&':
        case '=':
            break;
        case '<':
            if (At(FPos + 1) == u'>' || At(FPos + 1) == u'=') {
                oToken.Text = FText.mid(FPos, 2);
                FPos += 2;
                return;
            }
            break;
        case '>':
            if (At(FPos + 1) == u'=') {
                oToken.Text = FText.mid(FPos, 2);
                FPos += 2;
                return;
            }
            break;
        default:
            Fail(QStringLiteral("Unexpected character \"%1\"").arg(c), FPos);
        }
        oToken.Text = c;
        ++FPos;
    }

    void ReadNumber(TToken &oToken)
    {
        const int start = FPos;
        while (IsDigit(At(FPos)))
            ++FPos;
        if (At(FPos) == u'.') {
            ++FPos;
            while (IsDigit(At(FPos)))
                ++FPos;
        }
        if (At(FPos) == u'e' || At(FPos) == u'E') {
            int pos = FPos + 1;
            if (At(pos) == u'+' || At(pos) == u'-')
                ++pos;
            if (!IsDigit(At(pos)))
                Fail(QStringLiteral("Incomplete exponent"), FPos);
            FPos = pos;
            while (IsDigit(At(FPos)))
                ++FPos;
        }
        bool ok = false;
        oToken.Kind = TTokenKind::Number;
        oToken.Number = QStringView(FText).mid(start, FPos - start).toDouble(&ok);
        if (!ok || !std::isfinite(oToken.Number))
            Fail(QStringLiteral("Number out of range"), start);
    }

    void ReadText(TToken &oToken)
    {
        const int start = FPos++;
        oToken.Kind = TTokenKind::Text;
        for (;;) {
            if (FPos >= FText.size())
                Fail(QStringLiteral("Unterminated text"), start);
            const QChar c = FText.at(FPos++);
            if (c != u'"') {
                oToken.Text.append(c);
            } else if (At(FPos) == u'"') {
                oToken.Text.append(c);
                ++FPos;
            } else {
                return;
            }
        }
    }

    void ReadError(TToken &oToken)
    {
        for (const TErrorLiteral &literal : ErrorLiterals) {
            const QLatin1StringView text(literal.Text);
            if (QStringView(FText).mid(FPos).startsWith(text, Qt::CaseInsensitive)) {
                oToken.Kind = TTokenKind::Error;
                oToken.Error = literal.Code;
                FPos += int(text.size());
                return;
            }
        }
        Fail(QStringLiteral("Unknown error value"), FPos);
    }

    void ReadQuotedSheet(TToken &oToken)
    {
        const int start = FPos++;
        QString name;
        for (;;) {
            if (FPos >= FText.size())
                Fail(QStringLiteral("Unterminated sheet name"), start);
            const QChar c = FText.at(FPos++);
            if (c != u'\'') {
                name.append(c);
            } else if (At(FPos) == u'\'') {
                name.append(c);
                ++FPos;
            } else {
                break;
            }
        }
        if (name.isEmpty() || At(FPos) != u'!')
            Fail(QStringLiteral("A quoted sheet name must be followed by \"!\""), start);
        ++FPos;
        ReadReference(oToken, name, start);
    }

    void ReadWord(TToken &oToken)
    {
        const int start = FPos;
        while (IsWordChar(At(FPos)))
            ++FPos;
        const QStringView word = QStringView(FText).mid(start, FPos - start);
        if (At(FPos) == u'!') {
            if (word.contains(u'$'))
                Fail(QStringLiteral("Invalid sheet name"), start);
            ++FPos;
            return ReadReference(oToken, word.toString(), start);
        }
        int next = FPos;
        while (At(next) == u' ')
            ++next;
        TRefEnd end;
        if (At(next) != u'(' && ReadCell(word, end)) {
            FPos = start;
            return ReadReference(oToken, QString(), start);
        }
        if (word.contains(u'$'))
            Fail(QStringLiteral("Invalid reference"), start);
        oToken.Kind = TTokenKind::Name;
        oToken.Text = word.toString();
    }

    // A cell or a range from FPos, after any sheet prefix.
    void ReadReference(TToken &oToken, const QString &iSheet, int iStart)
    {
        oToken.Kind = TTokenKind::Ref;
        oToken.HasSheet = iStart != FPos;
        oToken.Text = iSheet;
        oToken.RefStart = FPos;
        if (!ReadEnd(oToken.First))
            Fail(QStringLiteral("Invalid reference"), iStart);
        oToken.Last = oToken.First;
        if (At(FPos) == u':') {
            ++FPos;
            if (!ReadEnd(oToken.Last))
                Fail(QStringLiteral("Invalid range"), iStart);
            oToken.IsRange = true;
        }
    }

    bool ReadEnd(TRefEnd &oEnd)
    {
        const int start = FPos;
        int pos = FPos;
        while (IsWordChar(At(pos)) && At(pos) != u'.')
            ++pos;
        if (!ReadCell(QStringView(FText).mid(start, pos - start), oEnd))
            return false;
        FPos = pos;
        return true;
    }

    const QString &FText;
    int FPos;
};

TBuiltin BuiltinOf(const QString &iUpperName)
{
    static const QHash<QString, TBuiltin> builtins = {
        { QStringLiteral("SUM"), TBuiltin::Sum },
        { QStringLiteral("AVERAGE"), TBuiltin::Average },
        { QStringLiteral("MIN"), TBuiltin::Min },
        { QStringLiteral("MAX"), TBuiltin::Max },
        { QStringLiteral("COUNT"), TBuiltin::Count },
        { QStringLiteral("IF"), TBuiltin::If },
        { QStringLiteral("ROUND"), TBuiltin::Round },
        { QStringLiteral("ABS"), TBuiltin::Abs },
        { QStringLiteral("AND"), TBuiltin::And },
        { QStringLiteral("OR"), TBuiltin::Or },
        { QStringLiteral("NOT"), TBuiltin::Not },
    };
    return builtins.value(iUpperName, TBuiltin::None);
}

class TParser
{
public:
    explicit TParser(std::vector<TToken> iTokens)
        : FTokens(std::move(iTokens))
    {
    }

    std::unique_ptr<TFormulaNode> Run()
    {
        int height = 0;
        auto root = Comparison(height);
        if (Peek().Kind != TTokenKind::End)
            Fail(QStringLiteral("Unexpected \"%1\"").arg(Describe(Peek())), Peek().Start);
        return root;
    }

private:
    using TNodePtr = std::unique_ptr<TFormulaNode>;

    const TToken &Peek() const { return FTokens[FIndex]; }
    const TToken &Take() { return FTokens[FIndex++]; }
    bool PeekOp(const char *iOp) const
    {
        return Peek().Kind == TTokenKind::Op && Peek().Text == QLatin1StringView(iOp);
    }

    static QString Describe(const TToken &iToken)
    {
        switch (iToken.Kind) {
        case TTokenKind::End:
            return QStringLiteral("end of formula");
        case TTokenKind::Open:
            return QStringLiteral("(");
        case TTokenKind::Close:
            return QStringLiteral(")");
        case TTokenKind::Comma:
            return QStringLiteral(",");
        case TTokenKind::Number:
            return QStringLiteral("number");
        case TTokenKind::Text:
            return QStringLiteral("text");
        case TTokenKind::Ref:
            return QStringLiteral("reference");
        default:
            return iToken.Text.isEmpty() ? QStringLiteral("value") : iToken.Text;
        }
    }

    static void Grow(int &ioHeight, int iChild, int iPosition)
    {
        ioHeight = std::max(ioHeight, iChild + 1);
        if (ioHeight > MaxHeight)
            Fail(QStringLiteral("The formula is nested too deeply"), iPosition);
    }

    TNodePtr MakeBinary(TBinaryOp iOp, TNodePtr iLeft, TNodePtr iRight)
    {
        auto node = std::make_unique<TFormulaNode>();
        node->Kind = TNodeKind::Binary;
        node->Op = iOp;
        node->Args.push_back(std::move(iLeft));
        node->Args.push_back(std::move(iRight));
        return node;
    }

    // One left-associative level: iNext parses an operand, iOps maps operator texts.
    template<typename TNext>
    TNodePtr
    Level(int &oHeight, TNext iNext, std::initializer_list<std::pair<const char *, TBinaryOp>> iOps)
    {
        auto left = (this->*iNext)(oHeight);
        for (;;) {
            const TBinaryOp *found = nullptr;
            for (const auto &op : iOps)
                if (PeekOp(op.first))
                    found = &op.second;
            if (!found)
                return left;
            const int position = Take().Start;
            int right = 0;
            auto rightNode = (this->*iNext)(right);
            left = MakeBinary(*found, std::move(left), std::move(rightNode));
            Grow(oHeight, std::max(oHeight, right), position);
        }
    }

    // Every way down the grammar passes here or through Unary: the guard keeps "((((..." and
    // "----..." from running the parser off the stack.
    struct TDepth
    {
        TDepth(int &ioDepth, int iPosition)
            : FDepth(++ioDepth)
        {
            if (ioDepth > MaxHeight)
                Fail(QStringLiteral("The formula is nested too deeply"), iPosition);
        }
        ~TDepth() { --FDepth; }
        int &FDepth;
    };

    TNodePtr Comparison(int &oHeight)
    {
        const TDepth depth(FDepth, Peek().Start);
        return Level(oHeight,
                     &TParser::Concat,
                     { { "=", TBinaryOp::Eq },
                       { "<>", TBinaryOp::Ne },
                       { "<", TBinaryOp::Lt },
                       { ">", TBinaryOp::Gt },
                       { "<=", TBinaryOp::Le },
                       { ">=", TBinaryOp::Ge } });
    }
    TNodePtr Concat(int &oHeight)
    {
        return Level(oHeight, &TParser::Additive, { { "&", TBinaryOp::Concat } });
    }
    TNodePtr Additive(int &oHeight)
    {
        return Level(oHeight,
                     &TParser::Multiplicative,
                     { { "+", TBinaryOp::Add }, { "-", TBinaryOp::Sub } });
    }
    TNodePtr Multiplicative(int &oHeight)
    {
        return Level(
            oHeight, &TParser::Power, { { "*", TBinaryOp::Mul }, { "/", TBinaryOp::Div } });
    }
    TNodePtr Power(int &oHeight)
    {
        return Level(oHeight, &TParser::Unary, { { "^", TBinaryOp::Pow } });
    }

    TNodePtr Unary(int &oHeight)
    {
        // Negation binds tighter than "^", as in the spreadsheet: -2^2 is 4.
        if (PeekOp("-") || PeekOp("+")) {
            const TDepth depth(FDepth, Peek().Start);
            const bool negate = PeekOp("-");
            const int position = Take().Start;
            int height = 0;
            auto operand = Unary(height);
            Grow(oHeight, height, position);
            if (!negate)
                return operand;
            auto node = std::make_unique<TFormulaNode>();
            node->Kind = TNodeKind::Negate;
            node->Args.push_back(std::move(operand));
            return node;
        }
        return Primary(oHeight);
    }

    TNodePtr Primary(int &oHeight)
    {
        const TToken &token = Take();
        auto node = std::make_unique<TFormulaNode>();
        oHeight = 1;
        switch (token.Kind) {
        case TTokenKind::Number:
            node->Kind = TNodeKind::Number;
            node->Number = token.Number;
            return node;
        case TTokenKind::Text:
            node->Kind = TNodeKind::Text;
            node->Text = token.Text;
            return node;
        case TTokenKind::Error:
            node->Kind = TNodeKind::Error;
            node->Error = token.Error;
            return node;
        case TTokenKind::Ref:
            node->Kind = TNodeKind::Ref;
            node->HasSheet = token.HasSheet;
            node->SheetName = token.Text;
            node->Rect.Top = std::min(token.First.Row, token.Last.Row);
            node->Rect.Bottom = std::max(token.First.Row, token.Last.Row);
            node->Rect.Left = std::min(token.First.Column, token.Last.Column);
            node->Rect.Right = std::max(token.First.Column, token.Last.Column);
            return node;
        case TTokenKind::Open: {
            int height = 0;
            node = Comparison(height);
            if (Peek().Kind != TTokenKind::Close)
                Fail(QStringLiteral("\")\" expected"), Peek().Start);
            Take();
            Grow(oHeight, height, token.Start);
            return node;
        }
        case TTokenKind::Name:
            if (Peek().Kind == TTokenKind::Open)
                return Call(token, std::move(node), oHeight);
            if (token.Text.compare(QLatin1StringView("TRUE"), Qt::CaseInsensitive) == 0
                || token.Text.compare(QLatin1StringView("FALSE"), Qt::CaseInsensitive) == 0) {
                node->Kind = TNodeKind::Bool;
                node->Bool = token.Text.size() == 4;
                return node;
            }
            node->Kind = TNodeKind::Name;
            node->Text = token.Text;
            return node;
        default:
            Fail(QStringLiteral("Unexpected \"%1\"").arg(Describe(token)), token.Start);
        }
    }

    TNodePtr Call(const TToken &iName, TNodePtr iNode, int &oHeight)
    {
        iNode->Kind = TNodeKind::Call;
        iNode->Text = iName.Text.toUpper();
        iNode->Builtin = BuiltinOf(iNode->Text);
        Take(); // "("
        if (Peek().Kind == TTokenKind::Close) {
            Take();
            return iNode;
        }
        for (;;) {
            if (Peek().Kind == TTokenKind::Comma || Peek().Kind == TTokenKind::Close) {
                auto missing = std::make_unique<TFormulaNode>();
                missing->Kind = TNodeKind::Missing;
                iNode->Args.push_back(std::move(missing));
            } else {
                int height = 0;
                iNode->Args.push_back(Comparison(height));
                Grow(oHeight, height, iName.Start);
            }
            const TToken &separator = Take();
            if (separator.Kind == TTokenKind::Close)
                return iNode;
            if (separator.Kind != TTokenKind::Comma)
                Fail(QStringLiteral("\",\" or \")\" expected"), separator.Start);
        }
    }

    std::vector<TToken> FTokens;
    size_t FIndex = 0;
    int FDepth = 0;
};

} // namespace

std::vector<TToken> FormulaTokens(const QString &iText, int iOffset)
{
    return TTokenizer(iText, iOffset).Run();
}

std::unique_ptr<TFormulaNode> ParseFormula(const QString &iText)
{
    if (!iText.startsWith(u'='))
        throw TFormulaSyntaxError("A formula starts with \"=\".");
    return TParser(FormulaTokens(iText, 1)).Run();
}

namespace {

QString ColumnText(int iColumn)
{
    QString letters;
    while (iColumn > 0) {
        const int digit = (iColumn - 1) % 26;
        letters.prepend(QChar(u'A' + digit));
        iColumn = (iColumn - 1) / 26;
    }
    return letters;
}

// The end moved by the offset; false when it leaves the sheet.
bool ShiftEnd(TRefEnd &ioEnd, int iRows, int iColumns)
{
    if (!ioEnd.AbsRow)
        ioEnd.Row += iRows;
    if (!ioEnd.AbsColumn)
        ioEnd.Column += iColumns;
    return ioEnd.Row >= 1 && ioEnd.Row <= FormulaMaxRow && ioEnd.Column >= 1
        && ioEnd.Column <= FormulaMaxColumn;
}

QString EndText(const TRefEnd &iEnd)
{
    return (iEnd.AbsColumn ? QStringLiteral("$") : QString()) + ColumnText(iEnd.Column)
        + (iEnd.AbsRow ? QStringLiteral("$") : QString()) + QString::number(iEnd.Row);
}

} // namespace

QString TFormulaEngine::ShiftFormula(const QString &iText, int iRows, int iColumns)
{
    CheckSyntax(iText);
    const std::vector<TToken> tokens = FormulaTokens(iText, 1);
    QString result;
    result.reserve(iText.size() + 8);
    int copied = 0;
    for (const TToken &token : tokens) {
        if (token.Kind != TTokenKind::Ref)
            continue;
        TRefEnd first = token.First;
        TRefEnd last = token.Last;
        const bool onSheet = ShiftEnd(first, iRows, iColumns) && ShiftEnd(last, iRows, iColumns);
        if (onSheet && first.Row == token.First.Row && first.Column == token.First.Column
            && last.Row == token.Last.Row && last.Column == token.Last.Column)
            continue; // unmoved: kept as written
        const int from = onSheet ? token.RefStart : token.Start;
        result.append(QStringView(iText).mid(copied, from - copied));
        if (!onSheet)
            result.append(QLatin1StringView("#REF!"));
        else if (token.IsRange)
            result.append(EndText(first) + u':' + EndText(last));
        else
            result.append(EndText(first));
        copied = token.Start + token.Length;
    }
    result.append(QStringView(iText).mid(copied));
    return result;
}

void TFormulaEngine::CheckSyntax(const QString &iText)
{
    ParseFormula(iText);
}
