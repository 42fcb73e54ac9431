/*
 * Builds property table entries from a getter and a setter given as template arguments, which
 * PropertyGetter and PropertySetter wrap into the entry's access functions. Each helper fixes the
 * kind, the type name and the form of the default, so a table line states only what differs. The
 * kind chosen here decides later how a value is converted when it is read or written by name.
 */
#pragma once

#include "workspace/TypeProperty.h"

#include <QString>
#include <QVariant>

#include <span>

// Short forms of property table lines for the classes with many properties. An invalid
// iDefault means no declared default: the value is always written.
namespace PropertyInfo {

// The default is an empty QString inside a valid variant, so it counts as a declared default.
template<auto Getter, auto Setter> TPropertyInfo String(const char *iName)
{
    return { .Name = iName,
             .Kind = pkString,
             .TypeName = "string",
             .Default = QString(),
             .Get = PropertyGetter<Getter>,
             .Set = PropertySetter<Setter> };
}

// The default is a plain bool here, so a Boolean made this way always has a declared default.
template<auto Getter, auto Setter> TPropertyInfo Boolean(const char *iName, bool iDefault)
{
    return { .Name = iName,
             .Kind = pkBoolean,
             .TypeName = "Boolean",
             .Default = iDefault,
             .Get = PropertyGetter<Getter>,
             .Set = PropertySetter<Setter> };
}

// The default is a variant so that a caller can pass QVariant() for none, which a plain int could
// not express.
template<auto Getter, auto Setter>
TPropertyInfo Integer(const char *iName, const QVariant &iDefault)
{
    return { .Name = iName,
             .Kind = pkInteger,
             .TypeName = "Integer",
             .Default = iDefault,
             .Get = PropertyGetter<Getter>,
             .Set = PropertySetter<Setter> };
}

// iIdentifiers is in ordinal order, as reading uses the value as an index into it. The span does
// not own the identifiers, so their array must outlive the entry.
template<auto Getter, auto Setter>
TPropertyInfo Enumeration(const char *iName,
                          const char *iTypeName,
                          std::span<const char *const> iIdentifiers,
                          const QVariant &iDefault)
{
    return { .Name = iName,
             .Kind = pkEnumeration,
             .TypeName = iTypeName,
             .Default = iDefault,
             .Identifiers = iIdentifiers,
             .Get = PropertyGetter<Getter>,
             .Set = PropertySetter<Setter> };
}

template<auto Getter, auto Setter> TPropertyInfo Color(const char *iName, int iDefault)
{
    return { .Name = iName,
             .Kind = pkColor,
             .TypeName = "TColor",
             .Default = iDefault,
             .Get = PropertyGetter<Getter>,
             .Set = PropertySetter<Setter> };
}

// The default is fixed at 0.0; a property with another default needs its entry written out in
// full.
template<auto Getter, auto Setter> TPropertyInfo Float(const char *iName)
{
    return { .Name = iName,
             .Kind = pkFloat,
             .TypeName = "Double",
             .Default = 0.0,
             .Get = PropertyGetter<Getter>,
             .Set = PropertySetter<Setter> };
}

// A computed Boolean: read-only, not stored.
template<auto Getter> TPropertyInfo ReadOnlyBoolean(const char *iName)
{
    // Set stays empty as well as ReadOnly being true, and either one alone makes
    // IsPropertyWritable refuse the property.
    return { .Name = iName,
             .Kind = pkBoolean,
             .TypeName = "Boolean",
             .Stored = false,
             .ReadOnly = true,
             .Get = PropertyGetter<Getter> };
}

// Lines that are shown, never set nor stored.
template<auto Getter> TPropertyInfo ReadOnlyStrings(const char *iName)
{
    return { .Name = iName,
             .Kind = pkStringList,
             .TypeName = "TStrings",
             .Stored = false,
             .ReadOnly = true,
             .Get = PropertyGetter<Getter> };
}

} // namespace PropertyInfo
