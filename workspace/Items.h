#pragma once

#include "workspace/TypeDimension.h"
#include "workspace/UtilItemList.h"
#include "workspace/WorkspaceControl.h"

#include <QString>

#include <memory>

class TCommand;

// The full item list of one dimension, loaded from the server on first use (CheckConnect) and
// kept until a property change, a workspace-wide disconnect or its destruction drops it.
class TItems : public TWorkspaceControl
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "Items")
    Q_CLASSINFO("DesignCaption", "Items")

public:
    static constexpr qint32 DefaultMaxRecords = 500000;

    explicit TItems(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    QString Dimension() const { return FDimension; }
    void SetDimension(const QString &iDimension);
    qint32 MaxRecords() const { return FMaxRecords; }
    void SetMaxRecords(qint32 iMaxRecords);

    bool Connected() const { return FConnected; }
    void SetConnected(bool iConnected) { FConnected = iConnected; }
    int Count() const { return FItems.Count(); }
    // A copy of the loaded item at iIndex (0 .. Count - 1); an empty one outside.
    TItem Items(int iIndex) const { return FItems.Record(iIndex); }

    // Empties the command, the dictionary and the list.
    void Clear() override;
    // Loads the list: "SHOW ITEMS" with the dimension and the record limit. A blank dimension
    // gives the translated "No dimension." without a request; a failed run disconnects and
    // gives the command's error. A reply lacking a field gives an empty, connected list.
    bool Connect(QString &oError);
    // Drops the list and sends nkDisconnect; nothing while loading or being freed.
    void Disconnect();
    bool CheckConnect(QString &oError);
    // The failure is shown untranslated.
    bool CheckConnect();
    // The item of exactly that name (the last of equal names); does not connect.
    bool FindItem(const QString &iName, TItem &oItem) const;

protected:
    ~TItems() override;

private:
    QString FDimension;
    qint32 FMaxRecords = DefaultMaxRecords;
    bool FConnected = false;
    std::unique_ptr<TCommand> FCommand; // Owned.
    TItemRecords<TItem> FItems; // with the dictionary
};
