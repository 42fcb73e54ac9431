#pragma once

#include "platform/com/ComTypes.h"

#include <QMetaType>
#include <QVariant>

// Variants are QVariant. Their conventions are fixed here, once, for the whole system:
//  - Empty (unassigned): an invalid QVariant, QVariant().
//  - Null (no value, e.g. a read out of range): a QVariant holding std::nullptr_t.
//  - Error: a QVariant holding TVarError, an error code (a missing optional argument is the
//    error DISP_E_PARAMNOTFOUND, as COM passes it).
//  - Object reference: a QVariant holding TVarDispatch, a counted IDispatch reference that may
//    be nothing (what the host gives where there is no workbook or no cell).
// QVariant::isNull() is true for Empty and Null alike; use these helpers instead.

inline QVariant VarEmpty()
{
    return QVariant();
}
inline QVariant VarNull()
{
    return QVariant::fromValue(nullptr);
}
inline bool VarIsEmpty(const QVariant &iValue)
{
    return !iValue.isValid();
}
inline bool VarIsNull(const QVariant &iValue)
{
    return iValue.metaType().id() == QMetaType::Nullptr;
}
// Empty or Null.
inline bool VarIsClear(const QVariant &iValue)
{
    return VarIsEmpty(iValue) || VarIsNull(iValue);
}

struct TVarError
{
    HRESULT Code = S_OK;
    bool operator==(const TVarError &) const = default;
};

struct TVarDispatch
{
    TComPtr<IDispatch> Object;
    bool operator==(const TVarDispatch &iOther) const
    {
        return Object.Get() == iOther.Object.Get();
    }
};

Q_DECLARE_METATYPE(TVarError)
Q_DECLARE_METATYPE(TVarDispatch)

QVariant VarError(HRESULT iCode);
bool VarIsError(const QVariant &iValue);
// The error code; S_OK when the variant is no error.
HRESULT VarErrorCode(const QVariant &iValue);
// The error that stands for an omitted optional argument.
QVariant VarMissing();
bool VarIsMissing(const QVariant &iValue);

// A reference to iObject (the variant adds its own count); null gives a reference to nothing.
QVariant VarDispatch(IDispatch *iObject);
bool VarIsDispatch(const QVariant &iValue);
// True exactly for an object reference that refers to nothing.
bool VarIsNothing(const QVariant &iValue);
// The object of a reference; null for nothing and for every other variant.
IDispatch *VarToDispatch(const QVariant &iValue);

// The platform's general number format: at most 15 significant digits, no trailing zeros and
// no bare separator; fixed for 1E-5 <= |x| < 1E15, else "E" notation without "+" or leading
// zeros ("1E20", "2.5E-7"). iDecimalSeparator stands between the whole and the fractional part.
QString GeneralNumberText(double iValue, const QString &iDecimalSeparator);

// The text of a variant as a worksheet function receives it: Empty and Null give "", whole
// numbers their decimal text, other numbers their general format with the user's decimal
// separator (no grouping), Booleans "True" or "False", texts stay, an
// object its default value's text. An error, a reference to nothing or a value with no text
// gives DISP_E_TYPEMISMATCH.
HRESULT VarToText(const QVariant &iValue, QString &oText);
