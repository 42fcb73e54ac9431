/*
 * Collects the query lines of the filters placed under it as children. It keeps no list of its
 * own: both the count and the query walk ControlList on each call, so added or removed children
 * count at once. The caption and table names are plain stored values that do not affect the lines.
 */
#include "workspace/TableFilter.h"

#include "workspace/Filter.h"

TTableFilter::TTableFilter(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
{
}

TTableFilter::~TTableFilter() = default;

const TPropertyTable *TTableFilter::PropertyTable()
{
    // Built on the first call, which fetches the parent's table in turn, so no order of static
    // initialisation between files matters. FilterCount is calculated from the children, hence
    // read-only and not stored.
    static const TPropertyTable table = {
        "TTableFilter",
        TWorkspaceControl::PropertyTable(),
        {
            { .Name = "Caption",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTableFilter::Caption>,
              .Set = PropertySetter<&TTableFilter::SetCaption> },
            { .Name = "Table",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTableFilter::Table>,
              .Set = PropertySetter<&TTableFilter::SetTable> },
            { .Name = "Subtable",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTableFilter::Subtable>,
              .Set = PropertySetter<&TTableFilter::SetSubtable> },
            { .Name = "FilterCount",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Stored = false,
              .ReadOnly = true,
              .Get = PropertyGetter<&TTableFilter::FilterCount> },
        },
    };
    return &table;
}

int TTableFilter::FilterCount() const
{
    int count = 0;
    for (const TWorkspaceControl *child : ControlList()) {
        // The count stops here, whereas Query passes over other children and goes on. With filter,
        // filter, other, filter the count is 2 but Query asks three, so filters have to stand
        // first to be counted in full.
        if (!child->InheritsFrom(&TFilter::staticMetaObject))
            break;
        ++count;
    }
    return count;
}

void TTableFilter::Query(const TWorkspaceControl *iSender, QStringList &iList) const
{
    for (const TWorkspaceControl *child : ControlList()) {
        // The check comes before the cast, since static_cast does not test the type itself.
        // Leaving out the sender keeps a filter's own selection from narrowing the list it offers.
        if (child != iSender && child->InheritsFrom(&TFilter::staticMetaObject))
            static_cast<const TFilter *>(child)->Query(iList);
    }
}
