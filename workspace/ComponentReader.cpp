/*
 * Reads objects from a text and sets their properties. TParser supplies tokens one at a time,
 * ParseProperty and ParseValue build a value tree from a property line, and ApplyPath and
 * ApplyValue look the property up in the object's table and set it when the value fits. ReadBlock
 * drives this and calls itself for nested blocks. Bad syntax stops the reading, while unknown
 * classes, unknown properties and unfit values are passed over. The objects wait in FLoaded and
 * get Loaded() together at the end, also after a failure.
 */
#include "workspace/ComponentReader.h"

#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"

#include <limits>
#include <vector>

namespace {

// Deeper nesting of blocks, lists or collections than this stops the reading: a text that
// deep is no workspace, and the recursion must not run out of stack.
constexpr int MaxDepth = 200;

// No parsing rule accepts tkError, so such a token ends the reading as a syntax error.
enum TTokenKind { tkEnd, tkIdent, tkString, tkInteger, tkFloat, tkSymbol, tkError };

// Values hold items, items hold properties and properties hold values, so the names are declared
// before the definitions; std::vector accepts the unfinished type.
struct TTextValue;
struct TTextProperty;
using TTextItem = std::vector<TTextProperty>;

// One parsed value of a property line.
struct TTextValue
{
    // Kind tells which of the fields below counts; the others keep their defaults. Binary data has
    // no field because it is not kept.
    enum TKind { vkInteger, vkFloat, vkString, vkIdent, vkSet, vkList, vkCollection, vkBinary };
    TKind Kind = vkInteger;
    qint64 Integer = 0;
    double Float = 0;
    QString Text; // string, identifier
    QStringList Names; // set members
    bool SetFits = true; // false when a set member is no identifier
    std::vector<TTextValue> Elements; // list
    std::vector<TTextItem> Items; // collection
};

// Path is the whole dotted name, such as "A.B"; ApplyPath takes it apart.
struct TTextProperty
{
    QString Path;
    TTextValue Value;
};

// ASCII letters only: outside a string, an accented letter becomes an error token.
bool IsIdentStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsIdentChar(char16_t c)
{
    return IsIdentStart(c) || (c >= u'0' && c <= u'9');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool SameWord(QStringView iText, QLatin1StringView iWord)
{
    return iText.compare(iWord, Qt::CaseInsensitive) == 0;
}

} // namespace

// The tokens of the text format, read on demand.
class TComponentReader::TParser
{
public:
    // Reads the first token at once, so Kind() is valid from the start. The parser keeps a view,
    // so the text must outlive it.
    TParser(QStringView iText, qsizetype iPosition)
        : FText(iText)
        , FPos(iPosition)
    {
        Next();
    }

    TTokenKind Kind() const { return FKind; }
    // The raw text of the token: for a string still with its apostrophes and codes, which
    // StringValue() gives decoded.
    QStringView Token() const { return FToken; }
    // Replaced by the next string token, so it has to be taken before Next() is called.
    const QString &StringValue() const { return FString; }
    // Lies just behind the current token, because that one has been read already.
    qsizetype Position() const { return FPos; }
    // The start of the current token.
    qsizetype TokenStart() const { return FTokenStart; }

    bool IsSymbol(char16_t iSymbol) const
    {
        return FKind == tkSymbol && FToken.size() == 1 && FToken.at(0) == iSymbol;
    }
    bool IsWord(QLatin1StringView iWord) const
    {
        return FKind == tkIdent && SameWord(FToken, iWord);
    }
    bool IsObjectWord() const
    {
        return IsWord(QLatin1StringView("object")) || IsWord(QLatin1StringView("inherited"))
            || IsWord(QLatin1StringView("inline"));
    }

    // At the end of the text repeated calls keep giving tkEnd, so callers need no bounds check of
    // their own.
    void Next()
    {
        SkipBlanks();
        FTokenStart = FPos;
        if (FPos >= FText.size()) {
            FKind = tkEnd;
            FToken = QStringView();
            return;
        }
        const char16_t c = FText.at(FPos).unicode();
        if (IsIdentStart(c)) {
            qsizetype end = FPos + 1;
            while (end < FText.size() && IsIdentChar(FText.at(end).unicode()))
                ++end;
            Take(tkIdent, end);
        } else if (c == u'\'' || c == u'#') {
            ReadString();
        } else if (IsDigit(c) || c == u'$'
                   || ((c == u'-' || c == u'+') && FPos + 1 < FText.size()
                       && (IsDigit(FText.at(FPos + 1).unicode()) || FText.at(FPos + 1) == u'$'))) {
            // A sign belongs to a number only when a digit or "$" follows it directly. Otherwise
            // "+" is the symbol that joins strings and "-" is an error.
            ReadNumber();
        } else if (QStringView(u"=:.,()<>[]{}+").contains(QChar(c))) {
            Take(tkSymbol, FPos + 1);
        } else {
            Take(tkError, FPos + 1);
        }
    }

    // The hexadecimal digits up to "}" after a "{" token; false when the text ends first or
    // holds anything else.
    bool SkipBinary()
    {
        // Called with "{" as the current token, so FPos is just behind it. The raw text is walked
        // because the token rules would split digits such as "0A1B" into a number and a word.
        while (FPos < FText.size()) {
            const char16_t c = FText.at(FPos).unicode();
            if (c == u'}') {
                ++FPos;
                // Loads the token after "}", so the caller continues as after other values.
                Next();
                return true;
            }
            // Blanks and line ends may stand between the digits.
            if (!IsHexDigit(c) && c > u' ')
                return false;
            ++FPos;
        }
        return false;
    }

private:
    void SkipBlanks()
    {
        // Line ends and other control characters count as blanks, so a line break has no meaning
        // except within a string.
        while (FPos < FText.size() && FText.at(FPos).unicode() <= u' ')
            ++FPos;
    }

    // The token is a view into the text, nothing is copied. FPos must still be at the token's
    // start.
    void Take(TTokenKind iKind, qsizetype iEnd)
    {
        FKind = iKind;
        FToken = FText.sliced(FPos, iEnd - FPos);
        FPos = iEnd;
    }

    // Runs in apostrophes ('' inside a run is one apostrophe) and "#" codes ("#$" hex), with
    // nothing between them.
    void ReadString()
    {
        // 'It''s'#33 gives "It's!": the run "It", a doubled apostrophe, the run "s" and the
        // character of code 33.
        FString.clear();
        qsizetype pos = FPos;
        const qsizetype size = FText.size();
        while (pos < size) {
            const QChar c = FText.at(pos);
            if (c == u'\'') {
                ++pos;
                for (;;) {
                    // A run may not cross a line end, so a forgotten apostrophe fails here instead
                    // of swallowing the following lines.
                    if (pos >= size || FText.at(pos) == u'\r' || FText.at(pos) == u'\n')
                        return Fail(pos);
                    const qsizetype quote = FText.indexOf(u'\'', pos);
                    if (quote < 0)
                        return Fail(size);
                    const QStringView run = FText.sliced(pos, quote - pos);
                    // The apostrophe found may belong to a later line, so the stretch up to it is
                    // checked as well.
                    if (run.contains(u'\r') || run.contains(u'\n'))
                        return Fail(pos);
                    FString.append(run);
                    pos = quote + 1;
                    if (pos < size && FText.at(pos) == u'\'') { // doubled: an apostrophe
                        FString.append(u'\'');
                        ++pos;
                        continue;
                    }
                    break;
                }
            } else if (c == u'#') {
                ++pos;
                const bool hex = pos < size && FText.at(pos) == u'$';
                if (hex)
                    ++pos;
                const qsizetype start = pos;
                while (pos < size
                       && (hex ? IsHexDigit(FText.at(pos).unicode())
                               : IsDigit(FText.at(pos).unicode())))
                    ++pos;
                bool ok = false;
                // ok stays false for more than eight digits and turns out false for none, so "#"
                // alone is an error too.
                const uint code = pos - start <= 8
                    ? FText.sliced(start, pos - start).toUInt(&ok, hex ? 16 : 10)
                    : 0;
                // A code is one UTF-16 unit. A character beyond that range takes two codes:
                // #55357#56832 is the surrogate pair of U+1F600.
                if (!ok || code > 0xFFFF)
                    return Fail(pos);
                FString.append(QChar(char16_t(code)));
            } else {
                // A blank ends the string as well, so 'a' 'b' are two tokens.
                break;
            }
        }
        Take(tkString, pos);
    }

    void ReadNumber()
    {
        qsizetype pos = FPos;
        const qsizetype size = FText.size();
        if (FText.at(pos) == u'-' || FText.at(pos) == u'+')
            ++pos;
        if (pos < size && FText.at(pos) == u'$') {
            // "$" without digits still makes an integer token; ParseNumber rejects it when the
            // conversion fails.
            ++pos;
            while (pos < size && IsHexDigit(FText.at(pos).unicode()))
                ++pos;
            return Take(tkInteger, pos);
        }
        bool isFloat = false;
        while (pos < size && IsDigit(FText.at(pos).unicode()))
            ++pos;
        // The point counts only with a digit behind it; in "1." it remains a symbol of its own.
        if (pos + 1 < size && FText.at(pos) == u'.' && IsDigit(FText.at(pos + 1).unicode())) {
            isFloat = true;
            pos += 2;
            while (pos < size && IsDigit(FText.at(pos).unicode()))
                ++pos;
        }
        // The exponent is tried at a separate position, so that in "2E" without digits the letter
        // is left for the next token.
        if (pos < size && (FText.at(pos) == u'E' || FText.at(pos) == u'e')) {
            qsizetype exponent = pos + 1;
            if (exponent < size && (FText.at(exponent) == u'+' || FText.at(exponent) == u'-'))
                ++exponent;
            if (exponent < size && IsDigit(FText.at(exponent).unicode())) {
                isFloat = true;
                pos = exponent;
                while (pos < size && IsDigit(FText.at(pos).unicode()))
                    ++pos;
            }
        }
        Take(isFloat ? tkFloat : tkInteger, pos);
        // The suffixed forms of floating-point values ("s", "c", "d") read as plain numbers.
        if (isFloat && FPos < size && QStringView(u"scdSCD").contains(FText.at(FPos))
            && (FPos + 1 >= size || !IsIdentChar(FText.at(FPos + 1).unicode())))
            ++FPos;
    }

    // The error token reaches from the string's start to iPos, cut to the text's end. FTokenStart
    // is left alone, so the reader's Position() names the start of the bad string.
    void Fail(qsizetype iPos)
    {
        FKind = tkError;
        FToken = FText.sliced(FPos, qMax<qsizetype>(0, qMin(iPos, FText.size()) - FPos));
        FPos = qMin(iPos, FText.size());
    }

    // Not owned, like FToken below.
    QStringView FText;
    qsizetype FPos = 0;
    qsizetype FTokenStart = 0;
    TTokenKind FKind = tkEnd;
    QStringView FToken;
    QString FString;
};

namespace {

using TParser = TComponentReader::TParser;

// Declared ahead because ParseProperty and ParseValue call each other through the items of a
// collection.
bool ParseValue(TParser &iParser, TTextValue &oValue, int iDepth);

// path = ident ("." ident)*
bool ParsePath(TParser &iParser, QString &oPath)
{
    // Blanks around the points are skipped with the tokens, so "A . B" gives the path "A.B".
    if (iParser.Kind() != tkIdent)
        return false;
    oPath = iParser.Token().toString();
    iParser.Next();
    while (iParser.IsSymbol(u'.')) {
        iParser.Next();
        if (iParser.Kind() != tkIdent)
            return false;
        oPath += u'.';
        oPath += iParser.Token();
        iParser.Next();
    }
    return true;
}

// On success the parser stands on the first token after the value, where the caller decides
// whether another property follows.
bool ParseProperty(TParser &iParser, TTextProperty &oProperty, int iDepth)
{
    if (!ParsePath(iParser, oProperty.Path) || !iParser.IsSymbol(u'='))
        return false;
    iParser.Next();
    return ParseValue(iParser, oProperty.Value, iDepth);
}

bool ParseNumber(TParser &iParser, TTextValue &oValue)
{
    QStringView token = iParser.Token();
    if (iParser.Kind() == tkInteger) {
        bool negative = false;
        // The sign is taken off first because "$" stands behind it: "-$10" becomes "$10", then 16,
        // then -16.
        if (token.startsWith(u'-') || token.startsWith(u'+')) {
            negative = token.startsWith(u'-');
            token = token.sliced(1);
        }
        bool ok = false;
        const bool hex = token.startsWith(u'$');
        // Hexadecimal digits are read unsigned, so all 64 bits can be written: "$FFFFFFFFFFFFFFFF"
        // gives -1.
        const qint64 value
            = hex ? qint64(token.sliced(1).toULongLong(&ok, 16)) : token.toLongLong(&ok, 10);
        if (ok) {
            oValue.Kind = TTextValue::vkInteger;
            oValue.Integer = negative ? -value : value;
        } else { // beyond 64 bits: a number all the same
            oValue.Kind = TTextValue::vkFloat;
            oValue.Float = iParser.Token().toDouble(&ok);
            if (!ok)
                return false;
        }
    } else {
        bool ok = false;
        oValue.Kind = TTextValue::vkFloat;
        oValue.Float = token.toDouble(&ok);
        if (!ok)
            return false;
    }
    iParser.Next();
    return true;
}

bool ParseValue(TParser &iParser, TTextValue &oValue, int iDepth)
{
    // Lists and collections both come back here with a higher depth, so this one test bounds the
    // two.
    if (iDepth > MaxDepth)
        return false;
    switch (iParser.Kind()) {
    case tkInteger:
    case tkFloat:
        return ParseNumber(iParser, oValue);
    case tkString:
        oValue.Kind = TTextValue::vkString;
        oValue.Text = iParser.StringValue();
        iParser.Next();
        // A long text may be split as 'abc' + 'def', also over several lines.
        while (iParser.IsSymbol(u'+')) {
            iParser.Next();
            if (iParser.Kind() != tkString)
                return false;
            oValue.Text += iParser.StringValue();
            iParser.Next();
        }
        return true;
    case tkIdent:
        // The word is kept as text; whether it is a truth value, an enumeration name or a color is
        // decided in ApplyValue, where the property's kind is known.
        oValue.Kind = TTextValue::vkIdent;
        oValue.Text = iParser.Token().toString();
        iParser.Next();
        return true;
    case tkSymbol:
        break;
    default:
        return false;
    }
    if (iParser.IsSymbol(u'[')) {
        oValue.Kind = TTextValue::vkSet;
        iParser.Next();
        // Members are divided by commas, and a comma before "]" is accepted. A number as member is
        // read on to the end, but SetFits then keeps the whole set from being applied.
        while (!iParser.IsSymbol(u']')) {
            if (iParser.Kind() == tkIdent)
                oValue.Names.append(iParser.Token().toString());
            else if (iParser.Kind() == tkInteger)
                oValue.SetFits = false;
            else
                return false;
            iParser.Next();
            if (iParser.IsSymbol(u','))
                iParser.Next();
            else if (!iParser.IsSymbol(u']'))
                return false;
        }
        iParser.Next();
        return true;
    }
    if (iParser.IsSymbol(u'(')) {
        oValue.Kind = TTextValue::vkList;
        iParser.Next();
        // List elements follow one another without a separator.
        while (!iParser.IsSymbol(u')')) {
            if (iParser.Kind() == tkEnd)
                return false;
            oValue.Elements.emplace_back();
            if (!ParseValue(iParser, oValue.Elements.back(), iDepth + 1))
                return false;
        }
        iParser.Next();
        return true;
    }
    if (iParser.IsSymbol(u'<')) {
        oValue.Kind = TTextValue::vkCollection;
        iParser.Next();
        while (!iParser.IsSymbol(u'>')) {
            if (!iParser.IsWord(QLatin1StringView("item")))
                return false;
            iParser.Next();
            if (iParser.IsSymbol(u'[')) { // an item index: read, not used
                iParser.Next();
                if (iParser.Kind() != tkInteger)
                    return false;
                iParser.Next();
                if (!iParser.IsSymbol(u']'))
                    return false;
                iParser.Next();
            }
            // The reference stays valid while the item is filled, because oValue.Items does not
            // grow until the item is complete.
            TTextItem &item = oValue.Items.emplace_back();
            // Text that runs out before "end" makes ParseProperty fail, so the loop cannot hang.
            while (!iParser.IsWord(QLatin1StringView("end"))) {
                if (!ParseProperty(iParser, item.emplace_back(), iDepth + 1))
                    return false;
            }
            iParser.Next();
        }
        iParser.Next();
        return true;
    }
    if (iParser.IsSymbol(u'{')) {
        oValue.Kind = TTextValue::vkBinary;
        // Read only to get past it: no property kind in ApplyValue takes a binary value.
        return iParser.SkipBinary();
    }
    return false;
}

// Applying values through the property tables. A value that does not fit is not applied.

void ApplyValue(TPersistent *iObject,
                const TPropertyInfo &iInfo,
                const TTextValue &iValue,
                int iDepth);

// Takes one name off the path per call. For "A.B" it finds "A" in iTable, fetches that sub-object
// and looks for "B" in the table of its properties.
void ApplyPath(TPersistent *iObject,
               const TPropertyTable *iTable,
               QStringView iPath,
               const TTextValue &iValue,
               int iDepth)
{
    // A sub-object that does not exist ends up here, and its line is dropped.
    if (!iObject)
        return;
    const qsizetype dot = iPath.indexOf(u'.');
    const QStringView name = dot < 0 ? iPath : iPath.first(dot);
    const TPropertyInfo *info = FindProperty(iTable, name);
    if (!info || info->ReadOnly) // "Command." lines among them
        return;
    if (dot < 0) {
        if (info->Kind != pkStringList) // a list is read from Name.Strings only
            ApplyValue(iObject, *info, iValue, iDepth);
        return;
    }
    const QStringView rest = iPath.sliced(dot + 1);
    // A dotted path through a property of another kind matches neither branch and is dropped.
    if (info->Kind == pkObject && info->Object)
        ApplyPath(info->Object(iObject), info->Table, rest, iValue, iDepth);
    else if (info->Kind == pkStringList && SameWord(rest, QLatin1StringView("Strings")))
        ApplyValue(iObject, *info, iValue, iDepth);
}

// A value written as a float does not fit, not even 2.0.
bool IntegerFits(const TTextValue &iValue, qint64 iMin, qint64 iMax)
{
    return iValue.Kind == TTextValue::vkInteger && iValue.Integer >= iMin && iValue.Integer <= iMax;
}

void ApplyValue(TPersistent *iObject,
                const TPropertyInfo &iInfo,
                const TTextValue &iValue,
                int iDepth)
{
    if (iInfo.ReadOnly)
        return;
    // Handled before the test for Set, because a collection is filled in place through its Object
    // and Collection entries.
    if (iInfo.Kind == pkCollection) {
        if (iValue.Kind != TTextValue::vkCollection || !iInfo.Object || !iInfo.Collection)
            return;
        TPersistent *collection = iInfo.Object(iObject);
        if (!collection)
            return;
        // The items of the text replace the present ones. A value that is no collection has
        // returned above and leaves them as they are.
        iInfo.Collection->Clear(collection);
        for (const TTextItem &textItem : iValue.Items) {
            TPersistent *item = iInfo.Collection->Add(collection);
            if (!item)
                continue;
            // Gives properties missing from the text their defaults. For a collection, iInfo.Table
            // describes the items.
            ResetToDefaults(item, iInfo.Table);
            for (const TTextProperty &property : textItem)
                ApplyPath(item, iInfo.Table, property.Path, property.Value, iDepth + 1);
        }
        return;
    }
    if (!iInfo.Set)
        return;
    switch (iInfo.Kind) {
    case pkInteger:
        // The range is tested before narrowing to int, so a larger number is dropped and not cut
        // to its lower bits.
        if (IntegerFits(
                iValue, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            iInfo.Set(iObject, int(iValue.Integer));
        break;
    case pkBoolean:
        // Only the two words count; the numbers 0 and 1 are not applied.
        if (iValue.Kind == TTextValue::vkIdent) {
            if (SameWord(iValue.Text, QLatin1StringView("True")))
                iInfo.Set(iObject, true);
            else if (SameWord(iValue.Text, QLatin1StringView("False")))
                iInfo.Set(iObject, false);
        }
        break;
    case pkEnumeration:
        if (iValue.Kind == TTextValue::vkIdent) {
            const int index = IdentifierIndex(iInfo.Identifiers, iValue.Text);
            if (index >= 0)
                iInfo.Set(iObject, index);
        }
        break;
    case pkSet: {
        // All or nothing: one unknown name drops the whole set. Members with the indexes 0 and 2
        // give 1 | 4 = 5, and "[]" sets 0.
        if (iValue.Kind != TTextValue::vkSet || !iValue.SetFits)
            break;
        quint32 mask = 0;
        for (const QString &name : iValue.Names) {
            const int index = IdentifierIndex(iInfo.Identifiers, name);
            // The mask has 32 bits, and a larger shift would be undefined.
            if (index < 0 || index >= 32)
                return;
            mask |= quint32(1) << index;
        }
        iInfo.Set(iObject, mask);
        break;
    }
    case pkColor: {
        // The range covers the signed and the unsigned way to write 32 bits: -1 and $FFFFFFFF give
        // the same color.
        TColor color = 0;
        if (iValue.Kind == TTextValue::vkIdent) {
            if (NameToColor(iValue.Text, color))
                iInfo.Set(iObject, color);
        } else if (IntegerFits(iValue,
                               std::numeric_limits<qint32>::min(),
                               std::numeric_limits<quint32>::max())) {
            iInfo.Set(iObject, TColor(quint32(iValue.Integer)));
        }
        break;
    }
    case pkFloat:
        // A whole number is taken too, so "3" sets 3.0.
        if (iValue.Kind == TTextValue::vkFloat)
            iInfo.Set(iObject, iValue.Float);
        else if (iValue.Kind == TTextValue::vkInteger)
            iInfo.Set(iObject, double(iValue.Integer));
        break;
    case pkString:
        if (iValue.Kind == TTextValue::vkString)
            iInfo.Set(iObject, iValue.Text);
        break;
    case pkStringList: {
        // One element that is no string leaves the property's old lines in place.
        if (iValue.Kind != TTextValue::vkList)
            break;
        QStringList lines;
        lines.reserve(qsizetype(iValue.Elements.size()));
        for (const TTextValue &element : iValue.Elements) {
            if (element.Kind != TTextValue::vkString)
                return;
            lines.append(element.Text);
        }
        iInfo.Set(iObject, lines);
        break;
    }
    // Collections have returned above, and a sub-object is reached by a dotted path, not by a
    // value of its own.
    case pkCollection:
    case pkObject:
        break;
    }
}

} // namespace

// TComponentReader

TComponentReader::TComponentReader(QStringView iText, qsizetype iPosition)
    : FParser(new TParser(iText, iPosition))
{
}

TComponentReader::~TComponentReader()
{
    delete FParser;
}

// The start of the first token not used yet: after a successful read, where the text behind the
// block goes on.
qsizetype TComponentReader::Position() const
{
    return FParser->TokenStart();
}

// Gives the new name of an object that CreateObject had to rename, for references that use the old
// one. Other names come back unchanged.
QString TComponentReader::TranslateName(const QString &iName) const
{
    for (const TName &name : FNames) {
        if (name.Old.compare(iName, Qt::CaseInsensitive) == 0)
            return name.New;
    }
    return iName;
}

// Fills the given workspace instead of creating one. After a failure it is not freed and keeps
// what was read so far.
TComponentReader::TResult TComponentReader::Load(TWorkspace *iWorkspace)
{
    if (!iWorkspace)
        return rrObject;
    FLoaded.append(iWorkspace);
    iWorkspace->SetLoading(true);
    const TResult result = ReadBlock(iWorkspace, nullptr, iWorkspace, false, 0, nullptr);
    EndLoading();
    return result;
}

// rrOk with a null oObject is possible: the block was well formed, but its class is not one that
// can be created here.
TComponentReader::TResult TComponentReader::ReadComponent(TWorkspace *iRoot,
                                                          TWorkspaceControl *iParent,
                                                          TWorkspaceControl *&oObject)
{
    oObject = nullptr;
    if (!iRoot)
        return rrObject;
    const TResult result = ReadBlock(iRoot, iParent, nullptr, false, 0, &oObject);
    EndLoading();
    return result;
}

void TComponentReader::EndLoading()
{
    // The list is emptied before the calls, so it is ready for new entries while Loaded() runs. An
    // outer object comes before the ones inside it, the order in which they were added.
    const QList<TWorkspaceControl *> loaded = std::exchange(FLoaded, {});
    for (TWorkspaceControl *object : loaded)
        object->Loaded();
}

TComponentReader::TResult TComponentReader::ReadHeader(QString &oName, QString &oClass)
{
    if (!FParser->IsObjectWord())
        return rrSyntax;
    FParser->Next();
    if (FParser->Kind() != tkIdent)
        return rrSyntax;
    // "object Edit1: TEdit" and "object TEdit" start alike, so the first word is held as the class
    // and becomes the name once a colon follows.
    oClass = FParser->Token().toString();
    FParser->Next();
    if (FParser->IsSymbol(u':')) {
        FParser->Next();
        if (FParser->Kind() != tkIdent)
            return rrSyntax;
        oName = oClass;
        oClass = FParser->Token().toString();
        FParser->Next();
    }
    if (FParser->IsSymbol(u'[')) { // an index of the platform's format: read, not used
        FParser->Next();
        if (FParser->Kind() != tkInteger)
            return rrSyntax;
        FParser->Next();
        if (!FParser->IsSymbol(u']'))
            return rrSyntax;
        FParser->Next();
    }
    return rrOk;
}

// Null has two meanings: with rrOk the block is to be skipped, with rrObject the reading stops.
TWorkspaceControl *TComponentReader::CreateObject(TWorkspace *iRoot,
                                                  TWorkspaceControl *iParent,
                                                  const QString &iName,
                                                  const QString &iClass,
                                                  TResult &oResult)
{
    oResult = rrOk;
    const TWorkspaceClass *type = FindWorkspaceClass(iClass);
    // A workspace cannot be nested in another, so its class is skipped like an unknown one.
    if (!type || !type->Create || type->Abstract || type->Collection
        || type->Class == &TWorkspace::staticMetaObject)
        return nullptr; // skipped with its block
    TWorkspaceControl *object = type->Create(iRoot);
    if (!object) {
        oResult = rrObject;
        return nullptr;
    }
    // Set before the parent, the name and the properties, so the object knows that it is still
    // loading until EndLoading calls Loaded().
    object->SetLoading(true);
    object->SetParent(iParent);
    QString name = iName;
    if (!name.isEmpty() && name != object->Name()) {
        const TComponent *other = iRoot->FindComponent(name);
        if (other && other != object) {
            // The name is taken in this workspace, so the object gets a new one, and the pair is
            // noted for TranslateName.
            name = CreateComponentName(object->ClassName(), iName, iRoot);
            bool listed = false;
            // A name already listed keeps its first entry, so the old name goes on leading to the
            // first object renamed.
            for (const TName &entry : std::as_const(FNames))
                listed = listed || entry.Old == iName;
            if (!listed)
                FNames.append({ iName, name });
        }
    }
    QString error;
    if (!object->SetName(name, error)) {
        // The object is not in FLoaded yet, so freeing it is enough.
        TComponent::Free(object);
        oResult = rrObject;
        return nullptr;
    }
    return object;
}

// Reads one block from its opening word to its "end". With iTarget it fills that object, with
// iSkip it only parses, and otherwise it creates an object under iParent.
TComponentReader::TResult TComponentReader::ReadBlock(TWorkspace *iRoot,
                                                      TWorkspaceControl *iParent,
                                                      TWorkspaceControl *iTarget,
                                                      bool iSkip,
                                                      int iDepth,
                                                      TWorkspaceControl **oCreated)
{
    // Blocks and the values in them share one depth count.
    if (iDepth > MaxDepth)
        return rrObject;
    QString name;
    QString className;
    TResult result = ReadHeader(name, className);
    if (result != rrOk)
        return result;

    TWorkspaceControl *target = iTarget;
    TWorkspaceControl *created = nullptr;
    // Noted before the object is added, so that a failure can cut the list back to this length.
    qsizetype loadedIndex = FLoaded.size();
    if (!iSkip && !target) {
        created = CreateObject(iRoot, iParent, name, className, result);
        if (result != rrOk)
            return result;
        target = created;
        if (created)
            FLoaded.append(created);
    } else if (target && !name.isEmpty() && target->Name().isEmpty()) {
        QString error; // the root: the header's name unless the workspace has one
        target->SetName(name, error);
    }
    // A skipped block is still parsed to find its end, so bad syntax in it fails too. The blocks
    // inside are skipped with it, as they would have no parent.
    const bool skip = iSkip || !target;
    // Defaults come first, so a property that the text leaves out does not keep an earlier value.
    if (target)
        ResetToDefaults(target, target->Properties());

    // Undoes a partly read object: it and what was read inside it go.
    auto fail = [&](TResult iResult) {
        if (created) {
            // Inner objects were added behind this one, so the cut removes them too and EndLoading
            // does not call Loaded() on freed objects.
            FLoaded.resize(loadedIndex);
            TComponent::Free(created);
        }
        return iResult;
    };

    // Property lines come before nested blocks. One after a block is neither a block nor "end" and
    // so fails below.
    while (FParser->Kind() == tkIdent && !FParser->IsObjectWord()
           && !FParser->IsWord(QLatin1StringView("end"))) {
        TTextProperty property;
        if (!ParseProperty(*FParser, property, iDepth + 1))
            return fail(rrSyntax);
        if (!skip)
            ApplyPath(target, target->Properties(), property.Path, property.Value, iDepth + 1);
    }
    while (FParser->IsObjectWord()) {
        // On a failure further in, each level returns through its own fail, so the outermost
        // object created is freed as well.
        result = ReadBlock(iRoot, target, nullptr, skip, iDepth + 1, nullptr);
        if (result != rrOk)
            return fail(result);
    }
    if (!FParser->IsWord(QLatin1StringView("end")))
        return fail(rrSyntax);
    FParser->Next();
    // Written on success only; ReadComponent has set it to null beforehand.
    if (oCreated)
        *oCreated = created;
    return rrOk;
}
