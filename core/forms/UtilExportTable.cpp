#include "core/forms/UtilExportTable.h"

#include <cmath>

QString SpreadsheetNumberFormat(const QString &iDisplayFormat)
{
    qsizetype first = -1;
    qsizetype last = -1;
    if (!GridNumberPattern(iDisplayFormat, first, last))
        return QString();
    const auto literal = [](QString iText) {
        iText.remove(u'"');
        return iText.isEmpty() ? iText : u'"' + iText + u'"';
    };
    return literal(iDisplayFormat.left(first)) + iDisplayFormat.mid(first, last - first + 1)
        + literal(iDisplayFormat.mid(last + 1));
}

bool SpreadsheetNumber(const QVariant &iValue, const TExportColumn &iColumn, double &oNumber)
{
    if (iColumn.Editor.Kind == TGridEditorKind::ImageCombo
        || iColumn.Editor.Kind == TGridEditorKind::CheckBox)
        return false;
    switch (iValue.metaType().id()) {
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
        oNumber = iValue.toDouble();
        return std::isfinite(oNumber);
    default:
        return false;
    }
}

bool SpreadsheetBoolean(const QVariant &iValue, const TExportColumn &iColumn)
{
    return iColumn.Editor.Kind == TGridEditorKind::CheckBox
        && iValue.metaType().id() == QMetaType::Bool;
}
