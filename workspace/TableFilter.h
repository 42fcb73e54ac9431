#pragma once

#include "workspace/WorkspaceControl.h"

#include <QString>
#include <QStringList>

// Groups the filters of one server table: its children (items and tree filters) choose among
// the table's items, each narrowed by its siblings' selections. Not itself a filter.
class TTableFilter : public TWorkspaceControl
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "TableFilter")
    Q_CLASSINFO("DesignCaption", "Table Filter")

public:
    explicit TTableFilter(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &iCaption) { FCaption = iCaption; }
    QString Table() const { return FTable; }
    void SetTable(const QString &iTable) { FTable = iTable; }
    QString Subtable() const { return FSubtable; }
    void SetSubtable(const QString &iSubtable) { FSubtable = iSubtable; }
    // The children counted from the first, up to the first that is not a filter.
    int FilterCount() const;

    // Appends the consolidation lines of every child filter but iSender (null: all).
    void Query(const TWorkspaceControl *iSender, QStringList &iList) const;

protected:
    ~TTableFilter() override;

private:
    QString FCaption;
    QString FTable;
    QString FSubtable;
};
