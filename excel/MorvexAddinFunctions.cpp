// The worksheet functions of coMorvexAddin: each converts its arguments to texts, calls its back
// end and hands back the back end's value. The set-value functions first write a value typed
// into their cell, when one waits.

#include "excel/MorvexAddin_IMPL.h"
#include "excel/UtilSpreadSheetDatabase.h"
#include "excel/UtilSpreadSheetWorkspace.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "platform/com/ComVariant.h"

#include <QRegularExpression>

#include <exception>
#include <optional>

namespace {

// An argument that has no text; it fails the call with its result code.
struct TArgumentError
{
    HRESULT Code;
};

// Throwing lets the helpers below convert long argument lists without checking each result;
// InvokeFunction turns the exception back into the result code.
QString Text(const QVariant &iValue)
{
    QString text;
    if (const HRESULT result = VarToText(iValue, text); Failed(result))
        throw TArgumentError { result };
    return text;
}

// The texts of iCount arguments from iFirst on.
QStringList Texts(const QVariantList &iArgs, qsizetype iFirst, qsizetype iCount)
{
    QStringList texts;
    texts.reserve(iCount);
    // value() gives an invalid QVariant for an index past the end, so a short argument list is not
    // read out of bounds; VarToText decides whether that counts as text.
    for (qsizetype i = iFirst; i < iFirst + iCount; ++i)
        texts.append(Text(iArgs.value(i)));
    return texts;
}

// The twenty pairs from iFirst on.
TSpreadSheetPairs Pairs(const QVariantList &iArgs, qsizetype iFirst)
{
    TSpreadSheetPairs pairs;
    // Dimension and item alternate: with iFirst 4, pair 0 takes arguments 4 and 5, and pair 19
    // takes 42 and 43.
    for (qsizetype i = 0; i < qsizetype(pairs.size()); ++i) {
        pairs[i].Dimension = Text(iArgs.value(iFirst + 2 * i));
        pairs[i].Item = Text(iArgs.value(iFirst + 2 * i + 1));
    }
    return pairs;
}

// The value typed into a set-value cell, taken by the first set-value function evaluated after
// the edit, before anything can end that function early: a value never waits for another
// cell's target.
std::optional<QString> TakeTypedValue()
{
    if (InputEditMode != 3)
        return std::nullopt;
    // Resetting the mode is what uses the value up. The text itself stays in InputEditFormula, but
    // the next call finds another mode and returns nothing.
    InputEditMode = 0;
    return InputEditFormula;
}

// The database functions answer without a session at once, converting nothing: false with
// "#Not connected." in oOut.
bool CheckSession(QVariant &oOut)
{
    if (AddinConnection && AddinConnection->Active())
        return true;
    // The message is an ordinary result, so the call still ends with S_OK and the text appears in
    // the cell.
    oOut = u'#' + TranslateText(QStringLiteral("Not connected."));
    return false;
}

} // namespace

// Gives -1 for whatever is not a whole number in int range: "12" gives 12 and "+7" gives 7, while
// "1.5", " 7" and "" fail the pattern and "3000000000" fails the conversion. A typed "-1" cannot
// be told from a failure.
int FunctionNumber(const QString &iText)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(iText).hasMatch())
        return -1;
    bool ok = false;
    const int number = iText.toInt(&ok);
    return ok ? number : -1;
}

bool FunctionIndent(const QString &iText)
{
    return TextToBool(iText);
}

// Maps the dispatch id to one of the worksheet functions, which share one signature, and runs it.
// An unknown id is turned down before any argument is converted. A new function needs its case
// here.
HRESULT TcoMorvexAddin::InvokeFunction(const TComMethodInfo &iMethod,
                                       const QVariantList &iArgs,
                                       QVariant &oResult)
{
    using TFunction = void (*)(const QVariantList &, QVariant &);
    TFunction function = nullptr;
    switch (iMethod.DispId) {
    case 202:
        function = MVX_WS_GETCONSVALUE;
        break;
    case 203:
        function = MVX_WS_SETCONSVALUE;
        break;
    case 204:
        function = MVX_WS_FILTERTEXT;
        break;
    case 205:
        function = MVX_WS_ITEMBYNAME;
        break;
    case 206:
        function = MVX_WS_ITEMBYNUMBER;
        break;
    case 207:
        function = MVX_WS_ITEMSCOUNT;
        break;
    case 208:
        function = MVX_WS_TREEITEMBYNAME;
        break;
    case 209:
        function = MVX_WS_TREEITEMBYNUMBER;
        break;
    case 210:
        function = MVX_WS_TREEITEMSCOUNT;
        break;
    case 211:
        function = MVX_DB_GETTABLEVALUE;
        break;
    case 212:
        function = MVX_DB_SETTABLEVALUE;
        break;
    case 213:
        function = MVX_DB_ITEMBYNAME;
        break;
    case 214:
        function = MVX_DB_TREEITEMBYNAME;
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    try {
        // The function writes to a local value, so oResult stays untouched when it throws halfway.
        QVariant result;
        function(iArgs, result);
        oResult = result;
        return S_OK;
    } catch (const TArgumentError &iError) {
        // Must stand before the general handler, which would reduce the argument's own code to
        // E_FAIL.
        return iError.Code;
    } catch (...) {
        return E_FAIL;
    }
}

void TcoMorvexAddin::MVX_WS_GETCONSVALUE(const QVariantList &iArgs, QVariant &oOut)
{
    // Arguments 0 to 3 are the named ones and the pairs start at 4. The start passed to Pairs has
    // to equal the number of named arguments, or dimensions and items change places.
    const QStringList named = Texts(iArgs, 0, 4);
    oOut = WsGetConsValue(
        named[0], named[1], SpreadSheetConsolidateClasses(), named[2], named[3], Pairs(iArgs, 4));
}

void TcoMorvexAddin::MVX_WS_SETCONSVALUE(const QVariantList &iArgs, QVariant &oOut)
{
    // Since the value is taken before the arguments are converted, an argument without text fails
    // the call and the typed value is dropped.
    const std::optional<QString> typed = TakeTypedValue();
    // Workspace, Consolidate, Field, Aggregation, Input.
    const QStringList named = Texts(iArgs, 0, 5);
    const TSpreadSheetPairs pairs = Pairs(iArgs, 5);
    const TClassArray &classes = SpreadSheetConsolidateClasses();
    if (typed)
        WsSetConsValue(named[0], named[1], classes, named[2], named[4], *typed, pairs);
    // Read after the write, with the same pairs, so the result comes from the back end and not
    // from the typed text. Aggregation (3) serves only this read, Input (4) only the write.
    oOut = WsGetConsValue(named[0], named[1], classes, named[2], named[3], pairs);
}

void TcoMorvexAddin::MVX_WS_FILTERTEXT(const QVariantList &iArgs, QVariant &oOut)
{
    const QStringList named = Texts(iArgs, 0, 2);
    oOut = WsFilterText(named[0], named[1]);
}

void TcoMorvexAddin::MVX_WS_ITEMBYNAME(const QVariantList &iArgs, QVariant &oOut)
{
    const QStringList named = Texts(iArgs, 0, 4);
    oOut = WsItemByName(named[0], named[1], named[2], named[3]);
}

void TcoMorvexAddin::MVX_WS_ITEMBYNUMBER(const QVariantList &iArgs, QVariant &oOut)
{
    const QStringList named = Texts(iArgs, 0, 4);
    // A position that is no number is not an error here; it goes to the back end as -1.
    oOut = WsItemByNumber(named[0], named[1], FunctionNumber(named[2]), named[3]);
}

void TcoMorvexAddin::MVX_WS_ITEMSCOUNT(const QVariantList &iArgs, QVariant &oOut)
{
    const QStringList named = Texts(iArgs, 0, 2);
    oOut = WsItemsCount(named[0], named[1]);
}

void TcoMorvexAddin::MVX_WS_TREEITEMBYNAME(const QVariantList &iArgs, QVariant &oOut)
{
    const QStringList named = Texts(iArgs, 0, 4);
    oOut = WsTreeItemByName(named[0], named[1], named[2], named[3]);
}

void TcoMorvexAddin::MVX_WS_TREEITEMBYNUMBER(const QVariantList &iArgs, QVariant &oOut)
{
    const QStringList named = Texts(iArgs, 0, 5);
    // Number and indent arrive as texts like the rest and are converted only for this call.
    oOut = WsTreeItemByNumber(
        named[0], named[1], FunctionNumber(named[2]), named[3], FunctionIndent(named[4]));
}

void TcoMorvexAddin::MVX_WS_TREEITEMSCOUNT(const QVariantList &iArgs, QVariant &oOut)
{
    const QStringList named = Texts(iArgs, 0, 2);
    oOut = WsTreeItemsCount(named[0], named[1]);
}

void TcoMorvexAddin::MVX_DB_GETTABLEVALUE(const QVariantList &iArgs, QVariant &oOut)
{
    // Comes before the conversion, so without a session even an argument that has no text gives
    // the message and not an error code.
    if (!CheckSession(oOut))
        return;
    // Table, Field, Aggregation.
    const QStringList named = Texts(iArgs, 0, 3);
    oOut = DbGetTableValue(named[0], named[1], named[2], Pairs(iArgs, 3));
}

void TcoMorvexAddin::MVX_DB_SETTABLEVALUE(const QVariantList &iArgs, QVariant &oOut)
{
    // Taken even when no session is active: the value is then lost, but it cannot be written later
    // to the target of another cell.
    const std::optional<QString> typed = TakeTypedValue();
    if (!CheckSession(oOut))
        return;
    // Table, Field, Aggregation, Input.
    const QStringList named = Texts(iArgs, 0, 4);
    // Converted once for both calls, so the write and the read address the same pairs.
    const TSpreadSheetPairs pairs = Pairs(iArgs, 4);
    if (typed)
        DbSetTableValue(named[0], named[1], named[3], *typed, pairs);
    // Runs with or without a typed value; a plain recalculation only reads. Input (3) is left out
    // here, just as Aggregation (2) is left out of the write.
    oOut = DbGetTableValue(named[0], named[1], named[2], pairs);
}

void TcoMorvexAddin::MVX_DB_ITEMBYNAME(const QVariantList &iArgs, QVariant &oOut)
{
    if (!CheckSession(oOut))
        return;
    const QStringList named = Texts(iArgs, 0, 3);
    oOut = DbItemByName(named[0], named[1], named[2]);
}

void TcoMorvexAddin::MVX_DB_TREEITEMBYNAME(const QVariantList &iArgs, QVariant &oOut)
{
    if (!CheckSession(oOut))
        return;
    // All four texts are converted before the back end is called, so one bad argument keeps it
    // from being asked at all.
    const QStringList named = Texts(iArgs, 0, 4);
    oOut = DbTreeItemByName(named[0], named[1], named[2], named[3]);
}
