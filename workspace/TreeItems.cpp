/*
 * Loads the nodes of one tree of a dimension with a "SHOW TREE ITEMS" command and keeps them for
 * lookup by name or index. CheckConnect is the entry for users of the list: it runs Connect only
 * while FConnected is false. Connect copies the reply table into FTreeItems, and Disconnect
 * empties the list again and sends the notice. A changed dimension, tree or subtree ends in
 * Disconnect outside loading, so the next CheckConnect fetches the nodes that fit the new texts.
 */
#include "workspace/TreeItems.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/UtilItemList.h"
#include "workspace/UtilWorkspaceCommand.h"

namespace {

// The columns that FindRequiredFields gives for the tree fields, by position.
enum TTreeColumn {
    tcLevel,
    tcType,
    tcName,
    tcCaption1,
    // The captions fill ItemCaptionCount positions in a row from tcCaption1 (3); with ten of them
    // tcAttributes is 13 and tcFactor 14.
    tcAttributes = tcCaption1 + ItemCaptionCount,
    tcFactor
};

// Built once, on the first call. The order must match TTreeColumn, because Connect finds a column
// through its position in this list.
const QStringList &TreeFieldNames()
{
    static const QStringList names
        = QStringList { QStringLiteral("Level"), QStringLiteral("Type"), QStringLiteral("Name") }
        + CaptionFieldNames()
        + QStringList { QStringLiteral("Attributes"), QStringLiteral("Factor") };
    return names;
}

} // namespace

TTreeItems::TTreeItems(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
    , FCommand(std::make_unique<TCommand>(true))
{
}

TTreeItems::~TTreeItems() = default;

const TPropertyTable *TTreeItems::PropertyTable()
{
    static const TPropertyTable table = {
        "TTreeItems",
        TWorkspaceControl::PropertyTable(),
        {
            { .Name = "Dimension",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTreeItems::Dimension>,
              .Set = PropertySetter<&TTreeItems::SetDimension> },
            { .Name = "Tree",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTreeItems::Tree>,
              .Set = PropertySetter<&TTreeItems::SetTree> },
            { .Name = "Subtree",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TTreeItems::Subtree>,
              .Set = PropertySetter<&TTreeItems::SetSubtree> },
            { .Name = "DimensionTree",
              .Kind = pkString,
              .TypeName = "string",
              .Stored = false,
              .Get = PropertyGetter<&TTreeItems::DimensionTree>,
              .Set = PropertySetter<&TTreeItems::SetDimensionTree> },
        },
    };
    return &table;
}

// While loading, the text is only stored. Otherwise an equal text keeps the loaded list, and a
// different one is stored before Disconnect, so receivers of the notice already read the new
// value.
void TTreeItems::ChangeText(QString &ioField, const QString &iValue)
{
    if (IsLoading()) {
        ioField = iValue;
    } else if (iValue != ioField) {
        ioField = iValue;
        Disconnect();
    }
}

void TTreeItems::SetDimension(const QString &iDimension)
{
    ChangeText(FDimension, iDimension);
}

void TTreeItems::SetTree(const QString &iTree)
{
    ChangeText(FTree, iTree);
}

void TTreeItems::SetSubtree(const QString &iSubtree)
{
    ChangeText(FSubtree, iSubtree);
}

QString TTreeItems::DimensionTree() const
{
    return FDimension + u'=' + FTree;
}

void TTreeItems::SetDimensionTree(const QString &iDimensionTree)
{
    if (IsLoading() || iDimensionTree == DimensionTree())
        return;
    // Both fields are set before the single Disconnect, so one write sends one notice and no
    // receiver sees the new dimension with the old tree. "Region=Main" gives "Region" and "Main".
    SplitNameValue(iDimensionTree, FDimension, FTree);
    Disconnect();
}

// Leaves FConnected alone; Connect and Disconnect, which call this, set the flag themselves.
void TTreeItems::Clear()
{
    TWorkspaceControl::Clear();
    FCommand->Clear();
    FTreeItems.Clear();
}

bool TTreeItems::Connect(QString &oError)
{
    oError.clear();
    // The flag falls and the old nodes go before any check, so each early return leaves an empty,
    // unconnected list.
    FConnected = false;
    Clear();
    // Trimming serves the test only; the request carries the text as it was set.
    if (TrimText(FDimension).isEmpty()) {
        oError = TranslateText(QStringLiteral("No dimension."));
        return false;
    }
    if (TrimText(FTree).isEmpty()) {
        oError = TranslateText(QStringLiteral("No tree."));
        return false;
    }
    QStringList input = { QStringLiteral("SHOW TREE ITEMS"),
                          QStringLiteral("DIMENSION=[") + FDimension + u']',
                          QStringLiteral("TREE=[") + FTree + u']' };
    if (!FSubtree.isEmpty())
        input.append(QStringLiteral("SUBTREE=[") + FSubtree + u']');
    if (!RunWorkspaceCommand(*FCommand, input, false, oError)) {
        // The list is already empty here; the call is made for its nkDisconnect notice. The error
        // text in oError stays for the caller.
        Disconnect();
        return false;
    }
    const TCommandTable &table = FCommand->Table();
    QList<qint32> columns;
    // The positions in columns can be used only when this succeeds; otherwise the loop is skipped
    // and the list counts as connected with no nodes.
    if (FindRequiredFields(table, TreeFieldNames(), columns)) {
        const qint32 count = table.RecordCount();
        FTreeItems.Reserve(count);
        for (qint32 record = 0; record < count; ++record) {
            TTreeItem node;
            // A level that is not a number reads as 0, and so does a factor below.
            node.Level = table.GetValue(record, columns.at(tcLevel)).toInt();
            node.Types = ReplyText(table, record, columns.at(tcType));
            node.Name = ReplyText(table, record, columns.at(tcName));
            ReadCaptions(node, table, record, columns, tcCaption1);
            node.Attributes = ReplyText(table, record, columns.at(tcAttributes));
            node.Factor = table.GetValue(record, columns.at(tcFactor)).toDouble();
            FTreeItems.Append(std::move(node));
        }
    }
    // Set before the notice, so a receiver that calls CheckConnect uses this list instead of
    // starting a second request.
    FConnected = true;
    SendWorkspaceNotice(nkConnect, QStringLiteral("TreeItems_Connect"));
    return true;
}

void TTreeItems::Disconnect()
{
    if (IsLoadingDestroying())
        return;
    Clear();
    FConnected = false;
    SendWorkspaceNotice(nkDisconnect, QStringLiteral("TreeItems_Disconnect"));
}

bool TTreeItems::CheckConnect(QString &oError)
{
    oError.clear();
    return FConnected || Connect(oError);
}

bool TTreeItems::CheckConnect()
{
    QString error;
    if (CheckConnect(error))
        return true;
    ReportMessage(error);
    return false;
}

bool TTreeItems::FindTreeItem(const QString &iName, TTreeItem &oTreeItem) const
{
    return FTreeItems.Find(iName, oTreeItem);
}
