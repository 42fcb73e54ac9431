/*
 * Turns cell values into text, fonts, colours and item flags, orders two values, and tests a value
 * against a filter condition. GridDisplayText passes formatted numbers to GridFormatNumber, which
 * finds the digits' place with GridNumberPattern. GridFilterMatch works on the displayed text
 * where the operator compares texts, so a filter finds what the cell shows. The only state kept
 * between calls is the collator.
 */
#include "platform/grid/GridTypes.h"

#include <QBrush>
#include <QCollator>
#include <QFont>
#include <QLocale>

#include <cmath>

// Both ends are inclusive: "#,##0.00 EUR" gives 0 and 7. Both are -1 when nothing is found.
bool GridNumberPattern(const QString &iFormat, qsizetype &oFirst, qsizetype &oLast)
{
    oFirst = -1;
    oLast = -1;
    for (qsizetype i = 0; i < iFormat.size(); ++i) {
        const QChar c = iFormat.at(i);
        if (c == u'#' || c == u'0' || c == u',' || c == u'.') {
            if (oFirst < 0)
                oFirst = i;
            oLast = i;
        }
    }
    return oFirst >= 0;
}

QString GridFormatNumber(double iValue, const QString &iFormat)
{
    // Without a format the locale writes up to 15 significant digits, about what a double holds
    // reliably.
    if (iFormat.isEmpty())
        return QLocale().toString(iValue, 'g', 15);
    qsizetype first = -1;
    qsizetype last = -1;
    // A format with no digit pattern is pure text and replaces the number.
    if (!GridNumberPattern(iFormat, first, last))
        return iFormat;
    const QString pattern = iFormat.mid(first, last - first + 1);
    const int dot = pattern.indexOf(u'.');
    // For "#,##0.00" the size is 8 and the dot is at 5, which leaves 2 decimals.
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    const bool grouping = pattern.contains(u',');
    QLocale locale;
    // QLocale groups digits by default, so a pattern without a comma has to switch that off.
    if (!grouping)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // In an English locale 1234.5 with "#,##0.00 EUR" becomes "1,234.50 EUR".
    return iFormat.left(first) + locale.toString(iValue, 'f', decimals) + iFormat.mid(last + 1);
}

Qt::ItemFlags GridItemFlags(bool iEditable, const TGridEditorProperties &iEditor)
{
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    const bool writable = iEditable && !iEditor.ReadOnly && iEditor.Kind != TGridEditorKind::None;
    if (writable)
        result |= Qt::ItemIsEditable;
    // Checkable depends on writable too, so a read-only check box cannot be toggled.
    if (writable && iEditor.Kind == TGridEditorKind::CheckBox)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant GridContentStyleData(const TGridContentStyle &iStyle, int iRole, const QFont &iFont)
{
    if (iRole == Qt::FontRole) {
        // An invalid result tells the view to use its own font.
        if (!iStyle.Bold && !iStyle.Italic)
            return QVariant();
        QFont font = iFont;
        font.setBold(iStyle.Bold);
        font.setItalic(iStyle.Italic);
        return font;
    }
    // Each role other than font and foreground gets the back colour, so callers should pass only
    // the three roles meant here.
    const QColor color = iRole == Qt::ForegroundRole ? iStyle.TextColor : iStyle.BackColor;
    return color.isValid() ? QVariant(QBrush(color)) : QVariant();
}

QString GridDisplayText(const QVariant &iValue, const TGridEditorProperties &iEditor)
{
    if (!iValue.isValid() || iValue.metaType().id() == QMetaType::Nullptr)
        return QString();
    switch (iEditor.Kind) {
    case TGridEditorKind::ImageCombo:
        // The first item with an equal value wins; a value not in the list shows as its own text.
        for (const TGridComboItem &item : iEditor.Items)
            if (item.Value == iValue)
                return item.Description;
        return iValue.toString();
    case TGridEditorKind::CheckBox:
        return iValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TGridEditorKind::None:
        return QString();
    default:
        break;
    }
    const int type = iValue.metaType().id();
    // Strings leave before the format is looked at, so a text such as "12" is shown unformatted.
    if (type == QMetaType::QString)
        return *static_cast<const QString *>(iValue.constData());
    // Integers pass through double here and are exact up to 2 to the power of 53.
    if (!iEditor.DisplayFormat.isEmpty()
        && (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
            || type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong))
        return GridFormatNumber(iValue.toDouble(), iEditor.DisplayFormat);
    return iValue.toString();
}

bool GridIsNumber(const QVariant &iValue)
{
    switch (iValue.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QLocale GridCollationLocale()
{
    // The C locale collates by code points; the views want the locale's text order.
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : locale;
}

static const QCollator &Collator()
{
    // Built on first use and then kept, so a later change of the default locale does not alter the
    // sort order.
    static const QCollator collator = [] {
        QCollator c { GridCollationLocale() };
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

int GridCompareValues(const QVariant &iLeft, const QVariant &iRight)
{
    // Invalid and nullptr values come before the others and equal each other.
    const bool leftClear = !iLeft.isValid() || iLeft.metaType().id() == QMetaType::Nullptr;
    const bool rightClear = !iRight.isValid() || iRight.metaType().id() == QMetaType::Nullptr;
    if (leftClear || rightClear)
        return leftClear == rightClear ? 0 : (leftClear ? -1 : 1);
    if (GridIsNumber(iLeft) && GridIsNumber(iRight)) {
        const double a = iLeft.toDouble();
        const double b = iRight.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // A number against a text is compared as two texts.
    return Collator().compare(iLeft.toString(), iRight.toString());
}

bool GridFilterMatch(const QVariant &iValue,
                     const TGridEditorProperties &iEditor,
                     TGridFilterOperator iOperator,
                     const QVariant &iCondition)
{
    if (!iCondition.isValid() || iCondition.toString().isEmpty())
        return true;
    switch (iOperator) {
    case TGridFilterOperator::None:
        return true;
    case TGridFilterOperator::Equals:
        if (GridIsNumber(iValue)) {
            bool ok = false;
            double condition = iCondition.toDouble(&ok);
            // A condition such as "1,5" fails the plain conversion and is read by the user's
            // locale, where the comma may be the decimal mark. Text that is no number matches no
            // numeric value.
            if (!ok)
                condition = QLocale().toDouble(iCondition.toString(), &ok);
            return ok && iValue.toDouble() == condition;
        }
        // Either the shown text or the stored one may match: an item stored as "O" and shown as
        // "Open" is found by both.
        return GridDisplayText(iValue, iEditor).compare(iCondition.toString(), Qt::CaseInsensitive)
            == 0
            || iValue.toString().compare(iCondition.toString(), Qt::CaseInsensitive) == 0;
    case TGridFilterOperator::Contains:
        return GridDisplayText(iValue, iEditor)
            .contains(iCondition.toString(), Qt::CaseInsensitive);
    case TGridFilterOperator::GreaterOrEqual:
        if (GridIsNumber(iValue)) {
            bool ok = false;
            double condition = iCondition.toDouble(&ok);
            if (!ok)
                condition = QLocale().toDouble(iCondition.toString(), &ok);
            return ok && iValue.toDouble() >= condition;
        }
        // Empty cells do not pass, whatever the condition.
        if (!iValue.isValid() || iValue.toString().isEmpty())
            return false;
        // Texts follow the collation: "m" keeps "Miller" and drops "Adams".
        return GridCompareValues(iValue, iCondition) >= 0;
    }
    return true;
}
