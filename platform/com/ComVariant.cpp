#include "platform/com/ComVariant.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

QVariant VarError(HRESULT iCode)
{
    return QVariant::fromValue(TVarError { iCode });
}

bool VarIsError(const QVariant &iValue)
{
    return iValue.metaType() == QMetaType::fromType<TVarError>();
}

HRESULT VarErrorCode(const QVariant &iValue)
{
    return VarIsError(iValue) ? iValue.value<TVarError>().Code : S_OK;
}

QVariant VarMissing()
{
    return VarError(DISP_E_PARAMNOTFOUND);
}

bool VarIsMissing(const QVariant &iValue)
{
    return VarIsError(iValue) && VarErrorCode(iValue) == DISP_E_PARAMNOTFOUND;
}

QVariant VarDispatch(IDispatch *iObject)
{
    return QVariant::fromValue(TVarDispatch { TComPtr<IDispatch>::Share(iObject) });
}

bool VarIsDispatch(const QVariant &iValue)
{
    return iValue.metaType() == QMetaType::fromType<TVarDispatch>();
}

bool VarIsNothing(const QVariant &iValue)
{
    return VarIsDispatch(iValue) && !iValue.value<TVarDispatch>().Object;
}

IDispatch *VarToDispatch(const QVariant &iValue)
{
    return VarIsDispatch(iValue) ? iValue.value<TVarDispatch>().Object.Get() : nullptr;
}

// Whether to_chars' scientific text [iFirst, iEnd) of at most 17 digits, "e" at iE, is the
// exact value of the normal number iMagnitude, not only the nearest short one.
bool GeneralNumberDigitsExact(double iMagnitude,
                              const char *iFirst,
                              const char *iE,
                              const char *iEnd)
{
    quint64 digits = 0;
    for (const char *p = iFirst; p < iE; ++p)
        if (*p != '.')
            digits = digits * 10 + quint64(*p - '0');
    int exponent = 0;
    std::from_chars(iE + (iE[1] == '+' ? 2 : 1), iEnd, exponent);
    // digits * 10^j == mantissa * 2^q, both sides integers times powers of two and five.
    const int fraction = iE - iFirst > 1 ? int(iE - iFirst - 2) : 0;
    const int j = exponent - fraction;
    int q = 0;
    const auto mantissa = quint64(std::ldexp(std::frexp(iMagnitude, &q), 53));
    q -= 53;
    // 5^|j| has to divide the other side, below 2^54.
    if (j > 27 || j < -27)
        return false;
    using TWide = unsigned __int128;
    TWide five = 1;
    for (int i = 0; i < std::abs(j); ++i)
        five *= 5;
    const TWide left = j >= 0 ? TWide(digits) * five : TWide(digits);
    const TWide right = j >= 0 ? TWide(mantissa) : TWide(mantissa) * five;
    // left == right * 2^(q - j)
    const int shift = q - j;
    const auto sameShifted = [](TWide iLarge, TWide iSmall, int iShift) {
        return iShift < 128 && (iLarge >> iShift) == iSmall
            && (iLarge & ((TWide(1) << iShift) - 1)) == 0;
    };
    return shift >= 0 ? sameShifted(left, right, shift) : sameShifted(right, left, -shift);
}

QString GeneralNumberText(double iValue, const QString &iDecimalSeparator)
{
    if (std::isnan(iValue))
        return QStringLiteral("NAN");
    if (std::isinf(iValue))
        return iValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (iValue == 0)
        return QStringLiteral("0");
    // 15 significant digits, rounded once. Of a normal number the shortest text that reads back
    // as it is that rounding whenever it has 15 digits or fewer: half a unit of the last place
    // lies well inside half a unit of the fifteenth digit. Subnormals lack that precision.
    double magnitude = std::fabs(iValue);
    char scientific[40];
    char *const limit = scientific + sizeof scientific;
    std::to_chars_result written { limit, std::errc() };
    qsizetype digitCount = 16;
    if (magnitude >= std::numeric_limits<double>::min()) {
        written = std::to_chars(scientific, limit, magnitude, std::chars_format::scientific);
        const char *const e = std::find(scientific, written.ptr, 'e');
        digitCount = e - scientific;
        digitCount -= digitCount > 1 ? 1 : 0; // the point
        // Halfway between two texts of 15 digits, the general format rounds away from zero,
        // to_chars to the even one; the next number outwards rounds the same way for both.
        if (digitCount == 16 && e[-1] == '5'
            && GeneralNumberDigitsExact(magnitude, scientific, e, written.ptr))
            magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
    }
    if (digitCount > 15)
        written = std::to_chars(scientific, limit, magnitude, std::chars_format::scientific, 14);
    // "d.ddde+xx": the digits without the point, trailing zeros dropped, and the exponent.
    const char *const e = std::find(scientific, written.ptr, 'e');
    char digits[20];
    qsizetype size = 0;
    for (const char *p = scientific; p < e; ++p)
        if (*p != '.')
            digits[size++] = *p;
    while (size > 1 && digits[size - 1] == '0')
        --size;
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), written.ptr, exponent);

    QString text;
    text.reserve(size + 26);
    if (iValue < 0)
        text += u'-';
    const auto append = [&](qsizetype iFrom, qsizetype iTo) {
        text += QLatin1StringView(digits + iFrom, iTo - iFrom);
    };
    // At most 14 zeros stand between the digits and the separator or its end.
    const auto zeros
        = [&](qsizetype iCount) { text += QLatin1StringView("00000000000000", iCount); };
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            text += u'0';
            text += iDecimalSeparator;
            zeros(-exponent - 1);
            append(0, size);
        } else {
            const qsizetype whole = exponent + 1;
            if (size <= whole) {
                append(0, size);
                zeros(whole - size);
            } else {
                append(0, whole);
                text += iDecimalSeparator;
                append(whole, size);
            }
        }
        return text;
    }
    append(0, 1);
    if (size > 1) {
        text += iDecimalSeparator;
        append(1, size);
    }
    return text + u'E' + QString::number(exponent);
}

HRESULT VarToText(const QVariant &iValue, QString &oText)
{
    oText.clear();
    if (VarIsClear(iValue))
        return S_OK;
    if (VarIsError(iValue))
        return DISP_E_TYPEMISMATCH;
    if (VarIsDispatch(iValue)) {
        IDispatch *object = VarToDispatch(iValue);
        if (!object)
            return DISP_E_TYPEMISMATCH;
        QVariant value;
        TDispParams none;
        const HRESULT result = object->Invoke(
            DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        if (Failed(result))
            return result;
        // A default value that is an object again is no value.
        if (VarIsDispatch(value))
            return DISP_E_TYPEMISMATCH;
        return VarToText(value, oText);
    }
    switch (iValue.metaType().id()) {
    case QMetaType::Bool:
        oText = iValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return S_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        oText = GeneralNumberText(iValue.toDouble(), QLocale().decimalPoint());
        return S_OK;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        oText = QString::number(iValue.toLongLong());
        return S_OK;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        oText = QString::number(iValue.toULongLong());
        return S_OK;
    default:
        break;
    }
    if (!iValue.canConvert<QString>())
        return DISP_E_TYPEMISMATCH;
    oText = iValue.toString();
    return S_OK;
}
