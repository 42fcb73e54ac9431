#pragma once

#include "workspace/TypeProperty.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

// The published properties of the model's objects listed, found, read and written by name, as
// the inspector needs them: each with a run-time type kind and the type name of its table.

// The run-time type kinds; only some are used by the tables (TypeKindOf).
enum TTypeKind : quint8 {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkClassRef,
    tkPointer,
    tkProcedure,
    tkMRecord
};

// "Integer", "Enumeration", ... as in registry keys; empty for tkMRecord and out of range.
QString TypeKindToText(TTypeKind iKind);
// Integers and colours tkInteger, Booleans and enumerations tkEnumeration, floats tkFloat,
// texts tkUString, sets tkSet, string lists, collections and sub-objects tkClass.
TTypeKind TypeKindOf(TPropertyKind iKind);

// The table an object publishes; null for null or an object that publishes none.
const TPropertyTable *PublishedProperties(const TPersistent *iObject);
// Every published property of the object, base levels included, sorted by name (letter case
// ignored): what the inspector's walk visits.
QList<const TPropertyInfo *> ListPublishedProperties(const TPersistent *iObject);
// The property of that name on the object's class (letter case ignored); null when none.
const TPropertyInfo *FindPublishedProperty(const TPersistent *iObject, QStringView iName);
// The object an object-valued property holds (a sub-object or a collection); null when it holds
// none or the property is of another kind.
TPersistent *PropertyObjectValue(const TPersistent *iObject, const TPropertyInfo &iInfo);
// Walks iPieces: every piece but the last names an object-valued property whose object becomes
// the holder; the last names the property. False when a piece names nothing or an object on
// the way is empty; no pieces give false.
bool ResolvePropertyPath(TPersistent *iObject,
                         const QStringList &iPieces,
                         TPersistent *&oHolder,
                         const TPropertyInfo *&oInfo);

// Whether the property can be written (a setter and not read-only).
bool IsPropertyWritable(const TPropertyInfo &iInfo);
// The value through the getter: numbers, texts and colours as they are; Booleans "True" or
// "False", other enumerations their identifier; a set its mask as qint64; a string list its
// lines; an object-valued property its object (TPersistent *) or Empty.
QVariant ReadPropertyValue(const TPersistent *iObject, const TPropertyInfo &iInfo);
// Writes through the setter. False, writing nothing, for a read-only or object-valued property,
// an unknown identifier or ordinal, or a value that does not convert; false when the setter
// refuses.
bool WritePropertyValue(TPersistent *iObject, const TPropertyInfo &iInfo, const QVariant &iValue);

// The identifiers in ordinal order of an enumeration (Booleans "False", "True") or of a set's
// element enumeration; empty for other kinds.
QStringList EnumerationIdentifiers(const TPropertyInfo &iInfo);
// The same by type name ("Boolean", "TMainColor", ...); empty for an unknown name.
QStringList EnumerationIdentifiers(QStringView iTypeName);
// The number of items of a class-valued property's object: a collection's items or a string
// list's lines. False for a sub-object, an empty property or another kind.
bool PropertyObjectCount(const TPersistent *iObject, const TPropertyInfo &iInfo, int &oCount);
// The parts of one published property as the inspector's walk takes them.
void GetPropInfoDetails(const TPropertyInfo &iInfo,
                        QString &oName,
                        TTypeKind &oKind,
                        QString &oTypeName,
                        const TPropertyInfo *&oEntry);
