#pragma once

#include "workspace/TypeDimension.h"
#include "workspace/UtilItemList.h"
#include "workspace/WorkspaceControl.h"

#include <QString>

#include <memory>

class TCommand;

// The node list of one tree (or subtree) of a dimension, loaded from the server on first use
// and kept until a property change, a workspace-wide disconnect or its destruction drops it.
class TTreeItems : public TWorkspaceControl
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "TreeItems")
    Q_CLASSINFO("DesignCaption", "Tree Items")

public:
    explicit TTreeItems(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    QString Dimension() const { return FDimension; }
    void SetDimension(const QString &iDimension);
    QString Tree() const { return FTree; }
    void SetTree(const QString &iTree);
    QString Subtree() const { return FSubtree; }
    void SetSubtree(const QString &iSubtree);
    // Dimension "=" Tree. A written value is split at its first "=" (without one, all of it is
    // the dimension and the tree becomes empty); ignored while loading. Not stored.
    QString DimensionTree() const;
    void SetDimensionTree(const QString &iDimensionTree);

    bool Connected() const { return FConnected; }
    void SetConnected(bool iConnected) { FConnected = iConnected; }
    int Count() const { return FTreeItems.Count(); }
    // A copy of the loaded node at iIndex (0 .. Count - 1); an empty one outside.
    TTreeItem TreeItems(int iIndex) const { return FTreeItems.Record(iIndex); }

    // Empties the command, the dictionary and the list.
    void Clear() override;
    // Loads the list: "SHOW TREE ITEMS" with dimension, tree and, when set, subtree. A blank
    // dimension or tree gives the translated "No dimension." or "No tree." without a request;
    // a failed run disconnects and gives the command's error. A reply lacking a field gives an
    // empty, connected list.
    bool Connect(QString &oError);
    // Drops the list and sends nkDisconnect; nothing while loading or being freed.
    void Disconnect();
    bool CheckConnect(QString &oError);
    // The failure is shown untranslated.
    bool CheckConnect();
    // The node of exactly that name (the last of equal names); does not connect.
    bool FindTreeItem(const QString &iName, TTreeItem &oTreeItem) const;

protected:
    ~TTreeItems() override;

private:
    void ChangeText(QString &ioField, const QString &iValue);

    QString FDimension;
    QString FTree;
    QString FSubtree;
    bool FConnected = false;
    std::unique_ptr<TCommand> FCommand; // Owned.
    TItemRecords<TTreeItem> FTreeItems; // with the dictionary
};
