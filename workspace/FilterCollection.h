#pragma once

#include "workspace/ConsolidatePart.h"
#include "workspace/UtilCollection.h"

#include <QString>
#include <QStringList>

class TConsolidate;
class TFilterCollection;

// One reference from a consolidation to a workspace filter, by name.
class TFilterItem : public TPersistent,
                    public TConsolidateSubpart<TFilterCollection>,
                    public IPublished
{
    Q_GADGET

public:
    explicit TFilterItem(TFilterCollection *iCollection);
    ~TFilterItem() override;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    TPersistent *GetOwner() const override;
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    TFilterCollection *Collection() const { return FUpper; } // Not owned.

    QString Name() const { return FName; }
    // Trimmed; outside loading a value that differs exactly is stored and disconnects.
    void SetName(const QString &iName);
    void Disconnect();

private:
    QString FName;
};

// The filter references of one consolidation, in order; the consolidation owns it as Filters.
class TFilterCollection : public TOwnedCollection<TFilterItem, TFilterCollection>,
                          public TConsolidatePart
{
    Q_GADGET

public:
    explicit TFilterCollection(TPersistent *iOwner);
    ~TFilterCollection() override;
    TPersistent *GetOwner() const override { return Owner(); }
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }

    // The index of the first item whose Name equals iName, both upper-cased (not trimmed); -1.
    int FindName(const QString &iName) const;
    // The existing item, or a new one named through the setter (trimmed; disconnects).
    TFilterItem *AddName(const QString &iName);
    bool DeleteName(const QString &iName);
    // Appends the filter lines of every referenced workspace filter in order. Stops at the
    // first name that is no filter of the workspace with its error text; lines already
    // appended stay. False with an empty text without a consolidation in a workspace.
    bool Query(QStringList &iList, QString &oError) const;
    // The consolidation's Disconnect; nothing while it loads or is destroyed.
    void Disconnect();
};
