/*
 * Turns the field names of a reply into column numbers once, so that the records can then be read
 * by number. The order of the names carries through: position k of the columns belongs to name k,
 * which ReadCaptions relies on when it counts on from its first caption.
 */
#include "workspace/UtilItemList.h"

#include "core/logic/UtilCommandTable.h"

const QStringList &CaptionFieldNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (int i = 1; i <= ItemCaptionCount; ++i)
            list.append(QStringLiteral("Caption") + QString::number(i));
        return list;
    }();
    return names;
}

bool FindRequiredFields(const TCommandTable &iTable,
                        const QStringList &iNames,
                        QList<qint32> &oColumns)
{
    oColumns.clear();
    oColumns.reserve(iNames.size());
    for (const QString &name : iNames) {
        const qint32 column = iTable.FindFieldIndex(name);
        if (column < 0) {
            // Columns found so far are dropped, so a caller never sees a partly filled list. An
            // empty iNames also leaves it empty but returns true.
            oColumns.clear();
            return false;
        }
        oColumns.append(column);
    }
    return true;
}

QString ReplyText(const TCommandTable &iTable, qint32 iRecord, qint32 iColumn)
{
    return iTable.GetValue(iRecord, iColumn).toString();
}
