#include "platform/com/ComVariant.h"

#include <QLocale>

#include <cmath>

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

QString GeneralNumberText(double iValue, const QString &iDecimalSeparator)
{
    if (std::isnan(iValue))
        return QStringLiteral("NAN");
    if (std::isinf(iValue))
        return iValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (iValue == 0)
        return QStringLiteral("0");
    // 15 significant digits, rounded once: "d.dddddddddddddde[+-]x".
    const QString scientific = QString::number(std::fabs(iValue), 'e', 14);
    const qsizetype ePos = scientific.indexOf(u'e');
    QString digits = scientific.left(ePos).remove(u'.');
    const int exponent = scientific.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString text = iValue < 0 ? QStringLiteral("-") : QString();
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            text += u'0' + iDecimalSeparator + QString(-exponent - 1, u'0') + digits;
        } else {
            const qsizetype whole = exponent + 1;
            if (digits.size() <= whole)
                text += digits + QString(whole - digits.size(), u'0');
            else
                text += digits.left(whole) + iDecimalSeparator + digits.mid(whole);
        }
        return text;
    }
    text += digits.left(1);
    if (digits.size() > 1)
        text += iDecimalSeparator + digits.mid(1);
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
