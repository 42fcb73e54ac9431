#pragma once

#include "core/logic/UtilNames.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <span>
#include <type_traits>

// The property tables of the workspace classes: one hand-written, ordered table per class that
// lists the published properties of its own level; Base links to the level above, so a walk
// goes base first. The text storage, InspectorValue and the inspector read these tables, and
// nothing else lists the properties.
//
// Values travel as QVariant by kind: Integer int, Boolean bool, Enumeration int (the ordinal),
// Set uint (bit n = ordinal n), Color int (TColor), Float double, String QString, StringList
// QStringList. A collection or an object-valued property is reached through its accessors.

// A colour: red in the low byte, then green, then blue; system colours 0xFF000000 + index.
using TColor = qint32;

enum TPropertyKind : quint8 {
    pkInteger,
    pkBoolean,
    pkEnumeration,
    pkSet,
    pkColor,
    pkFloat,
    pkString,
    pkStringList,
    pkCollection, // items of one class, each described by Table
    pkObject // an owned sub-object described by Table
};

struct TPropertyTable;

// How the storage reaches the items of a collection.
struct TCollectionAccess
{
    int (*Count)(const TPersistent *iCollection);
    TPersistent *(*Item)(const TPersistent *iCollection, int iIndex);
    void (*Clear)(TPersistent *iCollection);
    TPersistent *(*Add)(TPersistent *iCollection); // a new item at the end
};

struct TPropertyInfo
{
    const char *Name;
    TPropertyKind Kind;
    const char *TypeName;
    QVariant Default = QVariant(); // the declared default; invalid: none (always written)
    bool Stored = true;
    bool ReadOnly = false;
    // Set to its default before a text's lines are applied. Off only where the constructor's
    // value must survive a text without the line (Uid).
    bool ResetOnRead = true;
    std::span<const char *const> Identifiers = {}; // Enumeration and Set, by ordinal
    const TPropertyTable *Table = nullptr; // Collection: the item's; Object: the sub-object's
    QVariant (*Get)(const TPersistent *iObject) = nullptr;
    void (*Set)(TPersistent *iObject, const QVariant &iValue) = nullptr; // null: read-only
    // A setter that may refuse (the name): false with a message. The text storage never calls
    // it, so the stored text does not set the property.
    bool (*SetChecked)(TPersistent *iObject, const QVariant &iValue, QString &oError) = nullptr;
    // Collection: the collection object; Object: the sub-object.
    TPersistent *(*Object)(const TPersistent *iObject) = nullptr;
    const TCollectionAccess *Collection = nullptr;
};

struct TPropertyTable
{
    const char *ClassName;
    const TPropertyTable *Base;
    QList<TPropertyInfo> Properties;
};

// An object of the model that publishes a property table; the inspector finds the table from
// the object alone.
class IPublished
{
public:
    virtual const TPropertyTable *Properties() const = 0;

protected:
    virtual ~IPublished() = default;
};

// The property of that name on any level (letter case ignored); null when there is none.
const TPropertyInfo *FindProperty(const TPropertyTable *iTable, QStringView iName);
// Calls iVisit for every property, base levels first, in table order.
template<typename F> void ForEachProperty(const TPropertyTable *iTable, F &&iVisit)
{
    if (!iTable)
        return;
    ForEachProperty(iTable->Base, iVisit);
    for (const TPropertyInfo &info : iTable->Properties)
        iVisit(info);
}
// Sets every stored, settable property with a declared default (ResetOnRead) to it, the
// properties of sub-objects included.
void ResetToDefaults(TPersistent *iObject, const TPropertyTable *iTable);
// The value as InspectorValue shows it: ReadPropertyValue (UtilReflection), but a set as its
// identifier text ("[a, b]") and Empty for a collection or a sub-object.
QVariant PropertyDisplayValue(const TPersistent *iObject, const TPropertyInfo &iInfo);
// The ordinal of an identifier (letter case ignored); -1 when unknown.
int IdentifierIndex(std::span<const char *const> iIdentifiers, QStringView iText);
// "[" identifiers of the members, joined by ", " "]".
QString SetToText(quint32 iValue, std::span<const char *const> iIdentifiers);

// Accessor thunks for member functions: PropertyGetter<&TClass::Getter> and
// PropertySetter<&TClass::SetValue>. Enumerations travel as int.
namespace PropertyDetail {
template<typename T> struct TMember;
template<typename C, typename R> struct TMember<R (C::*)() const>
{
    using Class = C;
    using Value = std::decay_t<R>;
};
template<typename C, typename A> struct TMember<void (C::*)(A)>
{
    using Class = C;
    using Value = std::decay_t<A>;
};
} // namespace PropertyDetail

template<auto Getter> QVariant PropertyGetter(const TPersistent *iObject)
{
    using M = PropertyDetail::TMember<decltype(Getter)>;
    const auto value = (static_cast<const typename M::Class *>(iObject)->*Getter)();
    if constexpr (std::is_enum_v<typename M::Value>)
        return QVariant(int(value));
    else
        return QVariant::fromValue(value);
}

template<auto Setter> void PropertySetter(TPersistent *iObject, const QVariant &iValue)
{
    using M = PropertyDetail::TMember<decltype(Setter)>;
    auto *object = static_cast<typename M::Class *>(iObject);
    if constexpr (std::is_enum_v<typename M::Value>)
        (object->*Setter)(typename M::Value(iValue.toInt()));
    else
        (object->*Setter)(iValue.value<typename M::Value>());
}

template<auto Member> TPersistent *PropertyObject(const TPersistent *iObject)
{
    using M = PropertyDetail::TMember<decltype(Member)>;
    return (static_cast<const typename M::Class *>(iObject)->*Member)();
}
