/*
 * Binds one inspector row to the same property of several objects by looking that property up by
 * name on each access. AddObject collects the holders and feeds the editor; Value then folds their
 * single reads into one shared value, and SetValue fans one value out to them. ReadValue and
 * WriteValue do the work for one holder and convert according to the kind and type name of the
 * row's view property.
 */
#include "inspector/InspectorData.h"

#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "core/logic/UtilVariant.h"
#include "inspector/InspectorView.h"
#include "inspector/PropertyEdit.h"

namespace {

bool IsTextVariant(const QVariant &iValue)
{
    return iValue.metaType().id() == QMetaType::QString;
}

bool IsNumberVariant(const QVariant &iValue)
{
    switch (iValue.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Texts compare exactly, numbers by value.
bool SameDataValue(const QVariant &iLeft, const QVariant &iRight)
{
    // A Bool counts as a number here, so true equals 1, and an Int 2 equals a Double 2.0.
    if (IsNumberVariant(iLeft) && IsNumberVariant(iRight))
        return iLeft.toDouble() == iRight.toDouble();
    // A text never equals a value of another type: "5" and 5 count as different.
    if (IsTextVariant(iLeft) || IsTextVariant(iRight))
        return IsTextVariant(iLeft) && IsTextVariant(iRight)
            && iLeft.toString() == iRight.toString();
    return iLeft == iRight;
}

} // namespace

// The editor is created from the row's edit class at once, so iViewProperty must not be null.
TInspectorData::TInspectorData(TInspector *iInspector,
                               const TInspectorViewProperty *iViewProperty,
                               bool iReadOnly)
    : FId(CreateGuidText())
    , FInspector(iInspector)
    , FViewProperty(iViewProperty)
    , FEdit(iViewProperty->EditClass->Create(iInspector))
    , FReadOnly(iReadOnly)
{
}

// Defined here because the owned TPropertyEdit is only forward declared in the header, and
// deleting it needs the complete type.
TInspectorData::~TInspectorData() = default;

TTypeKind TInspectorData::TypeKind() const
{
    return FViewProperty->TypeKind;
}

QString TInspectorData::TypeName() const
{
    return FViewProperty->TypeName;
}

void TInspectorData::AddObject(TPersistent *iObject, const QString &iName)
{
    FObjects.append({ TGuarded<TPersistent>(iObject), iName });
    if (FEdit)
        FEdit->LoadItems(iObject, iName);
}

QVariant TInspectorData::ReadValue(const TDataObject &iObject) const
{
    const TPersistent *holder = iObject.Objects.Get();
    const TPropertyInfo *info = holder ? FindPublishedProperty(holder, iObject.Name) : nullptr;
    if (!info)
        return QVariant();
    // A class property has no plain value to show: a holder with three entries reads as the text
    // "3", and one that cannot be counted as the translated "(Details)".
    if (TypeKind() == tkClass) {
        int count = 0;
        if (PropertyObjectCount(holder, *info, count))
            return QString::number(count);
        return u'(' + TranslateText(QStringLiteral("Details")) + u')';
    }
    return ReadPropertyValue(holder, *info);
}

QVariant TInspectorData::Value() const
{
    QVariant result;
    for (qsizetype i = 0; i < FObjects.size(); ++i) {
        const QVariant value = ReadValue(FObjects.at(i));
        // The first value seeds the comparison. Readings of 5, 5 and 7 give Empty at the third
        // object, and a row without objects gives Empty too.
        if (i == 0)
            result = value;
        else if (!SameDataValue(result, value))
            return QVariant();
    }
    return result;
}

void TInspectorData::WriteValue(const TDataObject &iObject, const QVariant &iValue) const
{
    TPersistent *holder = iObject.Objects.Get();
    const TPropertyInfo *info = holder ? FindPublishedProperty(holder, iObject.Name) : nullptr;
    if (!info)
        return;
    // Boolean is written as its ordinal. A bool is taken as it is and a text counts as true only
    // if it reads "True" in any case; everything else writes 0.
    if (TypeKind() == tkEnumeration && TypeName() == QLatin1StringView("Boolean")) {
        const bool isTrue = iValue.metaType().id() == QMetaType::Bool ? iValue.toBool()
                                                                      : IsTextVariant(iValue)
                && iValue.toString().compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0;
        WritePropertyValue(holder, *info, isTrue ? 1 : 0);
    } else if (TypeKind() == tkEnumeration) {
        WritePropertyValue(holder, *info, iValue.toString());
    } else if (TypeKind() == tkSet) {
        bool ok = false;
        const qint64 mask = iValue.toLongLong(&ok);
        // A value that does not convert to an integer mask leaves the set as it was.
        if (ok)
            WritePropertyValue(holder, *info, mask);
    } else {
        WritePropertyValue(holder, *info, iValue);
    }
}

void TInspectorData::SetValue(const QVariant &iValue)
{
    // Value returns Empty when the objects differ, so writing that result back must not overwrite
    // their separate values.
    if (FReadOnly || VarIsClear(iValue))
        return;
    for (const TDataObject &object : std::as_const(FObjects))
        WriteValue(object, iValue);
}
