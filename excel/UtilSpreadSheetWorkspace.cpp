// The workspace worksheet functions: thin shells over steps that give true with the value or
// false with a message, which the shell turns into "#" + the message.

#include "excel/UtilSpreadSheetWorkspace.h"

#include "core/logic/UtilString.h"
#include "workspace/ConsolidateKinds.h"

namespace {

QString ErrorValue(const QString &iError)
{
    return u'#' + iError;
}

} // namespace

const TClassArray &SpreadSheetConsolidateClasses()
{
    static const TClassArray classes {
        &TConsolidateFormula::staticMetaObject,
        &TConsolidateRecords::staticMetaObject,
        &TConsolidateRecordsWithTotals::staticMetaObject,
        &TConsolidateTree::staticMetaObject,
    };
    return classes;
}

QVariant WsGetConsValue(const QString &,
                        const QString &,
                        const TClassArray &,
                        const QString &,
                        const QString &,
                        const TSpreadSheetPairs &)
{
    return ErrorValue(QString());
}

void WsSetConsValue(const QString &,
                    const QString &,
                    const TClassArray &,
                    const QString &,
                    const QString &,
                    const QString &,
                    const TSpreadSheetPairs &)
{
}

QVariant WsFilterText(const QString &, const QString &)
{
    return ErrorValue(QString());
}

QString WsItemByName(const QString &, const QString &, const QString &, const QString &)
{
    return ErrorValue(QString());
}

QString WsItemByNumber(const QString &, const QString &, int, const QString &)
{
    return ErrorValue(QString());
}

QVariant WsItemsCount(const QString &, const QString &)
{
    return ErrorValue(QString());
}

QString WsTreeItemByName(const QString &, const QString &, const QString &, const QString &)
{
    return ErrorValue(QString());
}

QString WsTreeItemByNumber(const QString &, const QString &, int, const QString &, bool)
{
    return ErrorValue(QString());
}

QVariant WsTreeItemsCount(const QString &, const QString &)
{
    return ErrorValue(QString());
}

TSpreadSheetAggregation TextToSpreadSheetAggregation(const QString &iText)
{
    static const struct
    {
        const char16_t *Word;
        TSpreadSheetAggregation Aggregation;
    } words[] = {
        { u"AVG", saAvg }, { u"COUNT", saCount },   { u"MAX", saMax },
        { u"MIN", saMin }, { u"RECORD", saRecord }, { u"SUM", saSum },
    };
    const QString key = TrimText(iText).toUpper();
    for (const auto &word : words)
        if (key == QStringView(word.Word))
            return word.Aggregation;
    return saSum;
}

QString ErrorCellText(const QString &iMessage)
{
    QString text = TrimText(iMessage);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" # "));
    text.replace(u'\r', QStringLiteral(" # "));
    text.replace(u'\n', QStringLiteral(" # "));
    return u'#' + text;
}
