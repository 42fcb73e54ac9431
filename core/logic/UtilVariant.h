#pragma once

#include <QVariant>

// Empty and Null are told apart here, once, for the whole system:
//  - Empty (unassigned): an invalid QVariant, QVariant().
//  - Null (no value, e.g. a read out of range): a QVariant holding std::nullptr_t.
// QVariant::isNull() is true for both; use these helpers instead.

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
