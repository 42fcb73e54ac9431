#pragma once

#include <QList>
#include <QString>

// The records of the two item lists: a dimension's items (TItems) and a tree's nodes
// (TTreeItems), as the server sends them.

struct TItem
{
    QString Name;
    QString Caption1;
    QString Caption2;
    QString Caption3;
    QString Caption4;
    QString Caption5;
    QString Caption6;
    QString Caption7;
    QString Caption8;
    QString Caption9;
    QString Caption10;
    QString Attributes;
};

struct TTreeItem
{
    qint32 Level = 0;
    QString Types; // the node's type word: "Item", "Sum", "Sum/Kpi"
    QString Name;
    QString Caption1;
    QString Caption2;
    QString Caption3;
    QString Caption4;
    QString Caption5;
    QString Caption6;
    QString Caption7;
    QString Caption8;
    QString Caption9;
    QString Caption10;
    QString Attributes;
    double Factor = 0;
};

using TItemArray = QList<TItem>;
using TTreeItemArray = QList<TTreeItem>;
