#pragma once

#include "core/logic/UtilNames.h"
#include "workspace/UtilReflection.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class TInspector;
class TInspectorViewProperty;
class TPropertyEdit;

// How the inspector tells the component that owns it (found by dynamic_cast) that a row was
// edited.
class IInspectorChanged
{
public:
    // The values of the inspected objects were edited; iName is empty, or after a rename the
    // object's new name.
    virtual void InspectorChangedRefresh(const QString &iName) = 0;
    // An edit changed more than values (a table filter's filter list).
    virtual void InspectorChangedUpdate() = 0;

protected:
    virtual ~IInspectorChanged() = default;
};

// One bound property: the object that holds it, watched, and the property's name.
struct TDataObject
{
    TGuarded<TPersistent> Objects;
    QString Name;
};
using TDataObjectArray = QList<TDataObject>;

// One inspector row bound to the same property of one or several objects: reads their common
// value, writes into all of them, and owns the row's editor. A holder that is gone reads Empty
// and is never written.
class TInspectorData
{
public:
    TInspectorData(TInspector *iInspector,
                   const TInspectorViewProperty *iViewProperty,
                   bool iReadOnly);
    ~TInspectorData();

    TInspectorData(const TInspectorData &) = delete;
    TInspectorData &operator=(const TInspectorData &) = delete;

    QString Id() const { return FId; }
    TInspector *Inspector() const { return FInspector; } // Not owned.
    const TDataObjectArray &Objects() const { return FObjects; }
    const TInspectorViewProperty *ViewProperty() const { return FViewProperty; } // Not owned.
    TPropertyEdit *Edit() const { return FEdit.get(); }
    bool ReadOnly() const { return FReadOnly; }
    TTypeKind TypeKind() const;
    QString TypeName() const;
    int ObjectCount() const { return int(FObjects.size()); }

    // Binds one more property and lets the editor load its choices.
    void AddObject(TPersistent *iObject, const QString &iName);

    // The value all bound properties share, else Empty: identifiers for enumerations, the mask
    // for sets, for class rows a count or "(Details)".
    QVariant Value() const;
    // Writes into every bound property; nothing when read-only, Empty or Null. A property that
    // refuses keeps its value and the next is written.
    void SetValue(const QVariant &iValue);

private:
    QVariant ReadValue(const TDataObject &iObject) const;
    void WriteValue(const TDataObject &iObject, const QVariant &iValue) const;

    QString FId;
    TInspector *FInspector; // Not owned.
    TDataObjectArray FObjects;
    const TInspectorViewProperty *FViewProperty; // Not owned.
    std::unique_ptr<TPropertyEdit> FEdit; // Owned.
    bool FReadOnly;
};
