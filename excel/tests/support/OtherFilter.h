#pragma once

#include "workspace/Filter.h"
#include "workspace/InputFilter.h"

// A filter kind that is neither an items nor a tree filter. Its query lines name it, so that a
// request that wrongly took it shows it.
class TOtherFilter : public TFilter
{
public:
    explicit TOtherFilter(TComponent *iOwner = nullptr)
        : TFilter(iOwner)
    {
    }
    QString Kind() const override { return "OtherFilter"; }
    QString Reference() const override { return {}; }
    QString QueryLine() const override { return "FILTER=[Other]"; }
    void Query(QStringList &iList) const override { iList.append(QueryLine()); }
    void QueryInputSet(QStringList &iList) const override { iList.append(QueryLine()); }
    void QueryInputSpread(QStringList &iList) const override { iList.append(QueryLine()); }
    QString ItemsText() const override { return {}; }
    QString Text() const override { return {}; }
    void LoadInputFilter(TInputFilter *) const override { }
    void LoadItems(TFilterItemArray &) const override { }

protected:
    ~TOtherFilter() override = default;
};
