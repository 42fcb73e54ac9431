#pragma once

#include <QList>
#include <QString>

// One restriction of an input filter: a plain item of the dimension (Tree empty) or a node of
// that tree.
struct TInputFilterTreeItem
{
    QString Tree;
    QString Item;

    bool operator==(const TInputFilterTreeItem &) const = default;
};
using TInputFilterTreeItemArray = QList<TInputFilterTreeItem>;
