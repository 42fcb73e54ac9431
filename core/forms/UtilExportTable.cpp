/*
 * Decides how the values and texts of an export table appear in a file: as a number, a check box,
 * a text or nothing, and with which number format. SpreadsheetCell and ExportIsText classify
 * single values, SpreadsheetTextsFit checks a whole table against the length limit, and
 * NeutralizedText guards texts that would be read as formulas. The functions keep no state and can
 * be called in any order.
 */
#include "core/forms/UtilExportTable.h"

#include "core/logic/UtilTranslate.h"

#include <cmath>

QString SpreadsheetNumberFormat(const QString &iDisplayFormat)
{
    qsizetype first = -1;
    qsizetype last = -1;
    if (!GridNumberPattern(iDisplayFormat, first, last))
        return QString();
    // Text around the pattern is put in quotes so that its letters are not read as format codes.
    // Quotes inside it are removed, as they would end the literal early. With first 0 and last 7,
    // "#,##0.00 kg" becomes #,##0.00" kg".
    const auto literal = [](QString iText) {
        iText.remove(u'"');
        return iText.isEmpty() ? iText : u'"' + iText + u'"';
    };
    return literal(iDisplayFormat.left(first)) + iDisplayFormat.mid(first, last - first + 1)
        + literal(iDisplayFormat.mid(last + 1));
}

namespace {

// 2^53 = 9007199254740992: up to this size a double holds every integer exactly, but not 2^53 + 1.
constexpr qint64 ExactDoubleInteger = qint64(1) << 53;

// Bool is left out on purpose of the callers' rules: it is either a check box or shown by its
// text.
bool IsNumberType(int iType)
{
    switch (iType) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The digits of an integer that a double cannot hold exactly; empty for any other value.
QString InexactIntegerText(const QVariant &iValue)
{
    // Only 64-bit types can pass the limit; shorter integers always fit a double. 9007199254740992
    // stays a number, 9007199254740993 is written as digits.
    switch (iValue.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Long: {
        const qint64 value = iValue.toLongLong();
        return value > ExactDoubleInteger || value < -ExactDoubleInteger ? QString::number(value)
                                                                         : QString();
    }
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const quint64 value = iValue.toULongLong();
        return value > quint64(ExactDoubleInteger) ? QString::number(value) : QString();
    }
    default:
        return QString();
    }
}

bool IsCheckBoxValue(const QVariant &iValue, const TExportColumn &iColumn)
{
    return iColumn.Editor.Kind == TGridEditorKind::CheckBox
        && iValue.metaType().id() == QMetaType::Bool;
}

} // namespace

// Tells the kind of a cell; oNumber counts only for Number and oText only for Text. For Boolean
// neither is set, and the value is read from the row itself.
TSpreadsheetCell SpreadsheetCell(const TExportRow &iRow,
                                 qsizetype iColumn,
                                 const TExportColumn &iColumnInfo,
                                 double &oNumber,
                                 QString &oText)
{
    const QVariant &value = iRow.Values.at(iColumn);
    if (IsCheckBoxValue(value, iColumnInfo))
        return TSpreadsheetCell::Boolean;
    const TGridEditorKind kind = iColumnInfo.Editor.Kind;
    // A number behind an image combo or check box is exported by the text shown for it, not by its
    // value.
    if (kind != TGridEditorKind::ImageCombo && kind != TGridEditorKind::CheckBox
        && IsNumberType(value.metaType().id())) {
        oText = InexactIntegerText(value);
        if (!oText.isEmpty())
            return TSpreadsheetCell::Text;
        oNumber = value.toDouble();
        // Infinity and NaN have no number cell and fall through to the display text.
        if (std::isfinite(oNumber))
            return TSpreadsheetCell::Number;
    }
    oText = iRow.Texts.at(iColumn);
    return oText.isEmpty() ? TSpreadsheetCell::Empty : TSpreadsheetCell::Text;
}

bool SpreadsheetTextsFit(const TExportTable &iTable, QString &oError)
{
    const auto fits = [&oError](const QString &iText) {
        // A text of exactly SpreadsheetMaxText characters still fits. The check stops at the first
        // longer one and quotes its first 20 characters in oError.
        if (iText.size() <= SpreadsheetMaxText)
            return true;
        oError = TranslateFormat(QStringLiteral("A text is longer than %d characters: \"%s...\"."),
                                 SpreadsheetMaxText,
                                 iText.left(20));
        return false;
    };
    for (const TExportColumn &column : iTable.Columns)
        if (!fits(column.Caption))
            return false;
    for (const TExportRow &row : iTable.Rows) {
        // A group row carries its text in GroupText, so its Texts are not looked at.
        if (row.Group) {
            if (!fits(row.GroupText))
                return false;
            continue;
        }
        // Digits and numbers are short; only the texts shown can be too long.
        for (const QString &text : row.Texts)
            if (!fits(text))
                return false;
    }
    return true;
}

bool ExportIsText(const QVariant &iValue, const TExportColumn &iColumn)
{
    // The value's type is tested before the editor, so a date or bool is not text even in an image
    // combo column. An invalid value has no number type and counts as text.
    switch (iValue.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return false;
    default:
        return iColumn.Editor.Kind == TGridEditorKind::ImageCombo
            || !IsNumberType(iValue.metaType().id());
    }
}

// Puts an apostrophe before a text that a spreadsheet would take for a formula: "=1+2" becomes
// "'=1+2". The rule looks at the first character only, so a text "-5" gets one too.
QString NeutralizedText(const QString &iText, bool iLeadingSpaceDropped)
{
    const auto startsFormula = [](QChar iFirst) {
        return iFirst == u'=' || iFirst == u'+' || iFirst == u'-' || iFirst == u'@';
    };
    if (iText.isEmpty())
        return iText;
    const QChar first = iText.front();
    bool neutralize = startsFormula(first) || first == u'\t' || first == u'\r';
    // Where the reader drops leading spaces, the first character after them decides: " =1" gets
    // the apostrophe only with this flag. A text of spaces alone stays unchanged.
    if (!neutralize && iLeadingSpaceDropped) {
        qsizetype i = 0;
        while (i < iText.size() && iText.at(i).isSpace())
            ++i;
        neutralize = i < iText.size() && startsFormula(iText.at(i));
    }
    return neutralize ? u'\'' + iText : iText;
}
