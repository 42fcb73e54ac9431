#pragma once

#include "workspace/Filter.h"

// A filter that selects a list of items of one dimension (or, as a day filter, days of a date
// dimension). Each line of Items is the item's name, "=", its display caption.
class TItemsFilter : public TFilter
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ItemsFilter")
    Q_CLASSINFO("DesignCaption", "Items Filter")

public:
    explicit TItemsFilter(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    bool Day() const { return FDay; }
    // A change sends nkFilterChange ("ItemsFilter_SetDay") outside loading.
    void SetDay(bool iDay);

    QString Kind() const override;
    QString Reference() const override;
    // A line without "=" has an empty name part here: "[D].[]".
    QString QueryLine() const override;
    void Query(QStringList &iList) const override;
    void QueryInputSet(QStringList &iList) const override;
    void QueryInputSpread(QStringList &iList) const override;
    QString ItemsText() const override;
    QString Text() const override;
    void LoadInputFilter(TInputFilter *iInputFilter) const override;
    void LoadItems(TFilterItemArray &oItems) const override;

protected:
    ~TItemsFilter() override;

private:
    // "[" D "].[" name part "]" of every line.
    QStringList References() const;
    void AppendLines(QStringList &iList, const QString &iKey) const;

    bool FDay = false;
};
