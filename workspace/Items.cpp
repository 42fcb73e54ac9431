/*
 * Fetches the items of one dimension with a single command, copies the reply into FItems and
 * answers lookups from that copy. Count, Items and FindItem read only what is loaded, so a caller
 * runs CheckConnect first. Outside loading, a changed dimension or record limit drops the copy,
 * and the next CheckConnect fetches again. Connecting and disconnecting each send a workspace
 * notice.
 */
#include "workspace/Items.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/UtilItemList.h"
#include "workspace/UtilWorkspaceCommand.h"

TItems::TItems(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
    , FCommand(std::make_unique<TCommand>(true))
{
}

TItems::~TItems() = default;

const TPropertyTable *TItems::PropertyTable()
{
    static const TPropertyTable table = {
        "TItems",
        TWorkspaceControl::PropertyTable(),
        {
            { .Name = "Dimension",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TItems::Dimension>,
              .Set = PropertySetter<&TItems::SetDimension> },
            { .Name = "MaxRecords",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Default = DefaultMaxRecords,
              .Get = PropertyGetter<&TItems::MaxRecords>,
              .Set = PropertySetter<&TItems::SetMaxRecords> },
        },
    };
    return &table;
}

void TItems::SetDimension(const QString &iDimension)
{
    // While properties are being loaded the value is just stored. Later the comparison is exact,
    // so even a change of case alone drops the loaded list.
    if (IsLoading()) {
        FDimension = iDimension;
    } else if (iDimension != FDimension) {
        FDimension = iDimension;
        Disconnect();
    }
}

void TItems::SetMaxRecords(qint32 iMaxRecords)
{
    if (IsLoading()) {
        FMaxRecords = iMaxRecords;
    } else if (iMaxRecords != FMaxRecords) {
        FMaxRecords = iMaxRecords;
        Disconnect();
    }
}

void TItems::Clear()
{
    // Leaves FConnected as it is; Connect resets it before calling this and Disconnect after, so a
    // new caller has to look after the flag too.
    TWorkspaceControl::Clear();
    FCommand->Clear();
    FItems.Clear();
}

bool TItems::Connect(QString &oError)
{
    oError.clear();
    // Reset first, so that every early return below leaves the control unconnected and without
    // items of the previous dimension.
    FConnected = false;
    Clear();
    if (TrimText(FDimension).isEmpty()) {
        oError = TranslateText(QStringLiteral("No dimension."));
        return false;
    }
    const QStringList input = { QStringLiteral("SHOW ITEMS"),
                                QStringLiteral("DIMENSION=[") + FDimension + u']',
                                QStringLiteral("MAXRECORDS=") + QString::number(FMaxRecords) };
    if (!RunWorkspaceCommand(*FCommand, input, false, oError)) {
        // Empties the command again and tells the workspace; the blank dimension above returns
        // without a notice. The error text is already in oError and Disconnect does not touch it.
        Disconnect();
        return false;
    }
    const TCommandTable &table = FCommand->Table();
    QList<qint32> columns;
    // The order of the names fixes the positions in columns: the item at 0, the captions from 1,
    // the attributes at 1 + ItemCaptionCount. A field added to this list shifts the indexes used
    // in the loop below.
    if (FindRequiredFields(table,
                           QStringList { QStringLiteral("Item") } + CaptionFieldNames()
                               + QStringList { QStringLiteral("Attributes") },
                           columns)) {
        const qint32 count = table.RecordCount();
        FItems.Reserve(count);
        for (qint32 record = 0; record < count; ++record) {
            TItem item;
            item.Name = ReplyText(table, record, columns.at(0));
            ReadCaptions(item, table, record, columns, 1);
            item.Attributes = ReplyText(table, record, columns.at(1 + ItemCaptionCount));
            FItems.Append(std::move(item));
        }
    }
    // Set before the notice goes out, so that a receiver that calls CheckConnect finds the list
    // ready instead of starting a second request.
    FConnected = true;
    SendWorkspaceNotice(nkConnect, QStringLiteral("Items_Connect"));
    return true;
}

void TItems::Disconnect()
{
    if (IsLoadingDestroying())
        return;
    Clear();
    FConnected = false;
    SendWorkspaceNotice(nkDisconnect, QStringLiteral("Items_Disconnect"));
}

bool TItems::CheckConnect(QString &oError)
{
    oError.clear();
    // When already connected, no request is made and oError stays empty.
    return FConnected || Connect(oError);
}

bool TItems::CheckConnect()
{
    QString error;
    if (CheckConnect(error))
        return true;
    ReportMessage(error);
    return false;
}

bool TItems::FindItem(const QString &iName, TItem &oItem) const
{
    return FItems.Find(iName, oItem);
}
