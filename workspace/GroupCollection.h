#pragma once

#include "workspace/ConsolidatePart.h"
#include "workspace/UtilCollection.h"

#include <QString>

class TConsolidate;
class TFieldItem;
class TGroupCollection;
class TInputFilter;

// One group of a value field: the records of a tree node, of an item, or of the items a
// workspace filter selects. The first non-empty of Tree, Item, Filter decides which applies.
class TGroupItem : public TPersistent,
                   public TConsolidateSubpart<TGroupCollection>,
                   public IPublished
{
    Q_GADGET

public:
    explicit TGroupItem(TGroupCollection *iCollection);
    ~TGroupItem() override;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    TPersistent *GetOwner() const override;
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    TGroupCollection *Collection() const { return FUpper; } // Not owned.

    QString Dimension() const { return FDimension; }
    void SetDimension(const QString &iDimension) { FDimension = iDimension; }
    QString Tree() const { return FTree; }
    void SetTree(const QString &iTree) { FTree = iTree; }
    QString Item() const { return FItem; }
    void SetItem(const QString &iItem) { FItem = iItem; }
    QString Filter() const { return FFilter; }
    const QString &FilterRef() const { return FFilter; }
    void SetFilter(const QString &iFilter) { FFilter = iFilter; }

    // "[D].[T].[I]", "[D].[I]" or the named filter's QueryLine; empty without a workspace.
    QString CommandText() const;
    // Adds the group's restriction to iInputFilter; nothing without a workspace.
    void LoadInputFilter(TInputFilter *iInputFilter) const;
    void AssignItem(const TGroupItem *iItem);

private:
    QString FDimension;
    QString FTree;
    QString FItem;
    QString FFilter;
};

// The groups of one field, in order; owned by the field.
class TGroupCollection : public TOwnedCollection<TGroupItem, TGroupCollection>,
                         public TConsolidateSubpart<TFieldItem>
{
    Q_GADGET

public:
    explicit TGroupCollection(TFieldItem *iField);
    ~TGroupCollection() override;
    TPersistent *GetOwner() const override;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }

    TFieldItem *Field() const { return FUpper; } // Not owned.

    // Clears iInputFilter, then every group's restriction in order.
    void LoadInputFilter(TInputFilter *iInputFilter) const;
    // The groups become copies of iCollection's.
    void AssignGroups(const TGroupCollection *iCollection);
};
