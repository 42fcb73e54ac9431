/*
 * Implements the shared COM basics: text forms of result codes and ids, and the counts that decide
 * whether the module may unload. Each TComObject adds itself to the object count when constructed
 * and leaves it when destroyed, while ComLockModule keeps a separate count of server locks. Both
 * counters are atomic, so threads may change them without a mutex.
 */
#include "platform/com/ComTypes.h"

#include <QRegularExpression>

namespace {

std::atomic<int> ObjectCount { 0 };
std::atomic<int> LockCount { 0 };

} // namespace

QString HResultText(HRESULT iResult)
{
    // The cast to unsigned keeps a failure code, which is negative, from printing with a minus
    // sign.
    return QStringLiteral("0x")
        + QString::number(static_cast<std::uint32_t>(iResult), 16).toUpper().rightJustified(8, u'0');
}

QString TGuid::ToString() const
{
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(Data1, 8, 16, QLatin1Char('0'))
                       .arg(Data2, 4, 16, QLatin1Char('0'))
                       .arg(Data3, 4, 16, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i) {
        // The fourth group holds the first two bytes of Data4, so the last hyphen goes before byte
        // 2.
        if (i == 2)
            text += u'-';
        text += QStringLiteral("%1").arg(Data4[i], 2, 16, QLatin1Char('0'));
    }
    text += u'}';
    return text.toUpper();
}

bool TGuid::FromString(const QString &iText, TGuid &oGuid)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\{?([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-"
                       "([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\\}?$"));
    const QString text = iText.trimmed();
    const QRegularExpressionMatch match = pattern.match(text);
    // Braces come in pairs or not at all.
    if (!match.hasMatch() || text.startsWith(u'{') != text.endsWith(u'}'))
        return false;
    TGuid guid;
    guid.Data1 = match.captured(1).toUInt(nullptr, 16);
    guid.Data2 = static_cast<std::uint16_t>(match.captured(2).toUInt(nullptr, 16));
    guid.Data3 = static_cast<std::uint16_t>(match.captured(3).toUInt(nullptr, 16));
    const QString tail = match.captured(4) + match.captured(5);
    // Two hex digits make one byte: i = 2 reads digits 4 and 5, the start of the last group.
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(tail.mid(2 * i, 2).toUInt(nullptr, 16));
    // Written only after a full match, so failed input leaves the caller's id unchanged.
    oGuid = guid;
    return true;
}

int ComObjectCount()
{
    return ObjectCount.load();
}

int ComLockCount()
{
    return LockCount.load();
}

void ComLockModule(bool iLock)
{
    if (iLock) {
        ++LockCount;
        return;
    }
    // An unlock without a lock leaves the count at zero.
    int count = LockCount.load();
    // A failed exchange reloads count, so the test against zero is repeated with the current value
    // when another thread got in between.
    while (count > 0 && !LockCount.compare_exchange_weak(count, count - 1)) {
    }
}

TComObject::TComObject()
{
    ++ObjectCount;
}

TComObject::~TComObject()
{
    --ObjectCount;
}

std::uint32_t TComObject::DoAddRef()
{
    return ++FRefCount;
}

std::uint32_t TComObject::DoRelease()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const std::uint32_t count = --FRefCount;
    if (count == 0)
        delete this;
    return count;
}
