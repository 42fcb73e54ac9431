#pragma once

#include <QString>
#include <QStringList>

class TCommandTable;

// Node codes of the database tree.
enum TDatabaseNodeCode : int {
    dncUnknown = 1000,
    dncCalculation = 1001,
    dncCommand = 1002,
    dncCommandGroup = 1003,
    dncDimension = 1004,
    dncDistribution = 1005,
    dncDouble = 1006,
    dncFormula = 1007,
    dncHeaderCalculations = 1008,
    dncHeaderCommands = 1009,
    dncHeaderCommandGroups = 1010,
    dncHeaderDimensions = 1011,
    dncHeaderDimensionsCustom = 1012,
    dncHeaderDimensionsFixed = 1013,
    dncHeaderLinks = 1014,
    dncHeaderScripts = 1015,
    dncHeaderTables = 1016,
    dncHeaderTexts = 1017,
    dncHeaderVariables = 1018,
    dncLink = 1019,
    dncScript = 1020,
    dncString = 1021,
    dncSubtable = 1022,
    dncSubtree = 1023,
    dncTable = 1024,
    dncTablecalculation = 1025,
    dncText = 1026,
    dncTree = 1027,
    dncVariable = 1028,
};

// The kind word compares exactly, case included.
int DatabaseNodeCode(const QString &iKind, bool iFixed);
// The picture position in the console's image list; -1 for an unknown kind.
int DatabaseNodeImage(const QString &iKind, bool iFixed);
bool IsHeaderNodeCode(int iCode);

// The selected node of the database tree as the templates read it.
struct TDatabaseNode
{
    int Code = dncUnknown;
    QString Name;
    QString Parent;
    QString Grandparent;
};

// The template entries of the database tree's context menu.
enum class TTemplateEntry { New, Edit, Clean, Empty, Delete, Items, Records, Summary, Run };

bool TemplateVisible(TTemplateEntry iEntry, int iCode);
// The template's lines joined by CR LF without a final line break; empty when the entry has
// no template for the node's code.
QString DatabaseTemplate(TTemplateEntry iEntry, const TDatabaseNode &iNode);

// The skeleton of a command from its "SHOW DATABASE COMMAND PARAMETERS" reply: the name upper-
// cased, then per parameter its key upper-cased, "=" and "[Needed]" for a needed one; every
// line followed by CR LF. False when the reply lacks "Parameter" or "Properties".
bool CommandSkeleton(const QString &iCommand, const TCommandTable &iTable, QString &oText);

// A group path of the commands tree: split at "/", parts trimmed, empty parts dropped.
QStringList CommandGroupPath(const QString &iGroup);
// The sort key of a commands-tree node: groups ("0-") before commands ("1-").
QString CommandsTreeSortKey(bool iCommand, const QString &iText);
// Locale-aware, without regard to case; < 0, 0 or > 0.
int CompareCommandsTreeKeys(const QString &iLeft, const QString &iRight);
