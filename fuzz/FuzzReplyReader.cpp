// Feeds arbitrary bytes to the reply reader. Beyond the sanitizers it checks that the buffer
// is empty afterwards, that a failure carries the reader's text, and that every value of the
// table reads back the same before and after the table leaves its column storage.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool SameValue(const QVariant &iLeft, const QVariant &iRight)
{
    if (iLeft.metaType() != iRight.metaType())
        return false;
    if (iLeft.metaType().id() == QMetaType::Double) {
        const double left = iLeft.toDouble();
        const double right = iRight.toDouble();
        return std::memcmp(&left, &right, sizeof left) == 0;
    }
    return iLeft == iRight;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *iData, size_t iSize)
{
    TConnectionStream stream;
    if (!stream.Write(reinterpret_cast<const char *>(iData), qsizetype(iSize)))
        return 0;
    QStringList output;
    QStringList statistic;
    TCommandTable table;
    QString error;
    const bool ok = stream.Load(output, statistic, table, error);
    if (stream.Size() != 0)
        std::abort();
    if (ok != error.isEmpty())
        std::abort();
    if (!ok && !error.startsWith(QLatin1String("Malformed reply at byte "))
        && !error.startsWith(QLatin1String("Out of memory")))
        std::abort();

    TCommandTable copy = table;
    copy.SetRecordCount(copy.RecordCount()); // moves the records out of the columns
    for (qint32 record = 0; record < table.RecordCount(); ++record)
        for (qint32 field = 0; field < table.FieldCount(); ++field)
            if (!SameValue(table.GetValue(record, field), copy.GetValue(record, field)))
                std::abort();
    return 0;
}
