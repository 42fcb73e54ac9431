/*
 * Turns the field enumerations into command words and captions, and two of them back, by position
 * in word tables. Each table lists its words in the order of the enumeration, so a value is the
 * index of its word and a found index casts back to the value. WordOf and IndexOfWord take their
 * bounds from the array type, so neither reads past a table. BracketName stands apart and works on
 * names only.
 */
#include "core/logic/TypeCommand.h"

#include "core/logic/UtilString.h"

#include <iterator>

namespace {

template<size_t N>
QString WordOf(const char *const (&iWords)[N], unsigned iOrdinal, const char *iOutOfRange)
{
    // The ordinal is unsigned, so one upper test is enough: for FieldSortToText a value of 7 fails
    // 7 < 3 and gives "None".
    return QString::fromLatin1(iOrdinal < N ? iWords[iOrdinal] : iOutOfRange);
}

template<size_t N> qsizetype IndexOfWord(const char *const (&iWords)[N], const QString &iText)
{
    // " yeartodate " is trimmed, matches "YearToDate" and gives 2, the ordinal of fdYearToDate.
    const QString text = TrimText(iText);
    for (size_t i = 0; i < N; ++i)
        if (text.compare(QLatin1StringView(iWords[i]), Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    return -1;
}

constexpr const char *FieldCalcWords[] = { "Average", "Count", "CountItems", "Max", "Min", "Sum" };
constexpr const char *FieldCalcGroupWords[]
    = { "GroupAverage", "GroupCount", "GroupCountItems", "GroupMax", "GroupMin", "GroupSum" };
constexpr const char *FieldDateCalcWords[]
    = { "None",    "Year",       "YearToDate",       "EndOfYear",
        "Rolling", "OffsetYear", "OffsetYearToDate", "EndOfOffsetYear" };
constexpr const char *FieldDivisionWords[]
    = { "None", "1000", "10000", "100000", "1000000", "1000000000" };
constexpr const char *FieldKindCaptions[]
    = { "Dimension", "Number", "Text", "CalculatedNumber", "CalculatedText" };
// Read by TextToFieldKind, while FieldKindCaptions is for output: "Double" gives fkDouble, but the
// caption "Number" is not found here and ends as fkDimension.
constexpr const char *FieldKindServerWords[]
    = { "Dimension", "Double", "String", "CalcDouble", "CalcString" };
constexpr const char *FieldSortWords[] = { "None", "Asc", "Desc" };

// These compare lengths only. Two swapped words would still compile, so a new word must go to the
// ordinal of its value.
static_assert(std::size(FieldCalcWords) == std::size(FieldCalcNames));
static_assert(std::size(FieldCalcGroupWords) == std::size(FieldCalcNames));
static_assert(std::size(FieldDateCalcWords) == std::size(FieldDateCalcNames));
static_assert(std::size(FieldDivisionWords) == std::size(FieldDivisionNames));
static_assert(std::size(FieldKindCaptions) == std::size(FieldKindNames));
static_assert(std::size(FieldKindServerWords) == std::size(FieldKindNames));
static_assert(std::size(FieldSortWords) == std::size(FieldSortNames));

} // namespace

QString FieldCalcToText(TFieldCalc iValue)
{
    return WordOf(FieldCalcWords, iValue, "Sum");
}

QString FieldCalcToGroupText(TFieldCalc iValue)
{
    return WordOf(FieldCalcGroupWords, iValue, "GroupSum");
}

QString FieldDateCalcToText(TFieldDateCalc iValue)
{
    return WordOf(FieldDateCalcWords, iValue, "None");
}

QString FieldDivisionToText(TFieldDivision iValue)
{
    return WordOf(FieldDivisionWords, iValue, "None");
}

QString FieldKindToCaption(TFieldKind iValue)
{
    return WordOf(FieldKindCaptions, iValue, "Unknown");
}

QString FieldSortToText(TFieldSort iValue)
{
    return WordOf(FieldSortWords, iValue, "None");
}

TFieldDateCalc TextToFieldDateCalc(const QString &iText)
{
    const qsizetype index = IndexOfWord(FieldDateCalcWords, iText);
    return index < 0 ? fdNone : TFieldDateCalc(index);
}

TFieldKind TextToFieldKind(const QString &iText)
{
    const qsizetype index = IndexOfWord(FieldKindServerWords, iText);
    return index < 0 ? fkDimension : TFieldKind(index);
}

QString BracketName(const QString &iName)
{
    // The size test also keeps an empty name empty instead of making it "[]".
    if (iName.size() < 2 || (iName.startsWith(u'[') && iName.endsWith(u']')))
        return iName;
    return u'[' + iName + u']';
}
