#include "platform/com/ComVariant.h"

#include <QLocale>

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
        const HRESULT result = object->Invoke(DISPID_VALUE,
                                              IID_NULL,
                                              0,
                                              DISPATCH_PROPERTYGET,
                                              &none,
                                              &value,
                                              nullptr,
                                              nullptr);
        if (Failed(result))
            return result;
        // A default value that is an object again is no value.
        if (VarIsDispatch(value))
            return DISP_E_TYPEMISMATCH;
        return VarToText(value, oText);
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (iValue.metaType().id()) {
    case QMetaType::Bool:
        oText = iValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return S_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        oText = locale.toString(iValue.toDouble(), 'g', QLocale::FloatingPointShortest);
        return S_OK;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        oText = locale.toString(iValue.toLongLong());
        return S_OK;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        oText = locale.toString(iValue.toULongLong());
        return S_OK;
    default:
        break;
    }
    if (!iValue.canConvert<QString>())
        return DISP_E_TYPEMISMATCH;
    oText = iValue.toString();
    return S_OK;
}
