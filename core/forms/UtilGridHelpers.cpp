/*
 * Resolves a drag source by unwrapping the drag first and then testing for a grid or a viewport.
 */
#include "core/forms/UtilGridHelpers.h"

#include "platform/grid/GridView.h"

#include <QDrag>

QObject *GetDragGridView(QObject *iSource)
{
    QObject *source = iSource;
    if (auto *drag = qobject_cast<QDrag *>(source))
        source = drag->source();
    if (auto *grid = qobject_cast<TGrid *>(source))
        return grid->View();
    if (auto *widget = qobject_cast<QWidget *>(source))
        if (auto *view = qobject_cast<TGridTableView *>(widget->parentWidget());
            view && view->viewport() == widget)
            return view;
    // A drag without a source gives back the drag itself, not null.
    return source ? source : iSource;
}
