/*
 * Builds the command texts that the console offers for nodes of the database tree, and the helpers
 * that order its commands tree. A kind word is first mapped to a node code and a picture through
 * one table. TemplateVisible then tells from the code whether a menu entry applies, and
 * DatabaseTemplate writes the text for that entry from the code and the names of the node and its
 * ancestors. The two make the same choice of codes separately, so a change to one needs the same
 * change in the other. Nothing here keeps state or sends a command.
 */
#include "console/UtilTemplates.h"

#include "core/logic/UtilCommandTable.h"

#include <QList>

namespace {

// One kind of tree node: the exact kind word, its code, and its picture position.
struct TKindRow
{
    const char *Kind;
    int Code;
    int Image;
};

// Holds one row for each node code except dncUnknown. The order of the rows does not matter, since
// FindKind compares the words one by one. The header kinds share picture 0, so 0 is a real picture
// and cannot stand for "none".
const TKindRow KindRows[] = {
    { "Calculation", dncCalculation, 12 },
    { "Command", dncCommand, 52 },
    { "CommandGroup", dncCommandGroup, 53 },
    { "Dimension", dncDimension, 1 }, // 2 when fixed
    { "Distribution", dncDistribution, 8 },
    { "Double", dncDouble, 5 },
    { "Formula", dncFormula, 55 },
    { "HeaderCalculations", dncHeaderCalculations, 0 },
    { "HeaderCommands", dncHeaderCommands, 0 },
    { "HeaderCommandGroups", dncHeaderCommandGroups, 0 },
    { "HeaderDimensions", dncHeaderDimensions, 0 },
    { "HeaderDimensionsCustom", dncHeaderDimensionsCustom, 0 },
    { "HeaderDimensionsFixed", dncHeaderDimensionsFixed, 0 },
    { "HeaderLinks", dncHeaderLinks, 0 },
    { "HeaderScripts", dncHeaderScripts, 0 },
    { "HeaderTables", dncHeaderTables, 0 },
    { "HeaderTexts", dncHeaderTexts, 0 },
    { "HeaderVariables", dncHeaderVariables, 0 },
    { "Link", dncLink, 57 },
    { "Script", dncScript, 9 },
    { "String", dncString, 6 },
    { "Subtable", dncSubtable, 10 },
    { "Subtree", dncSubtree, 11 },
    { "Table", dncTable, 3 },
    { "Tablecalculation", dncTablecalculation, 51 },
    { "Text", dncText, 56 },
    { "Tree", dncTree, 7 },
    { "Variable", dncVariable, 54 },
};

// The result points into the constant table, so it stays valid and must not be freed; null means
// an unknown word.
const TKindRow *FindKind(const QString &iKind)
{
    for (const TKindRow &row : KindRows)
        if (iKind == QLatin1String(row.Kind))
            return &row;
    return nullptr;
}

// Tests two ranges because the header codes, 1008 to 1018, lie between the object codes 1001 to
// 1007 and 1019 to 1028. It relies on the enum's numbering: a new code must be placed in the right
// range, and DeleteLines needs a case for it.
bool IsObjectCode(int iCode)
{
    return (iCode >= dncCalculation && iCode <= dncFormula)
        || (iCode >= dncLink && iCode <= dncVariable);
}

QString Br(const QString &iName)
{
    return QLatin1Char('[') + iName + QLatin1Char(']');
}

// The first line and key lines of the Delete template; Edit reuses them.
bool DeleteLines(const TDatabaseNode &iNode, QString &oObject, QStringList &oKeys)
{
    // The names of the ancestors are used only for objects that live inside another one; an object
    // at the top level is found by its own name.
    const QString n = iNode.Name;
    const QString p = iNode.Parent;
    const QString g = iNode.Grandparent;
    switch (iNode.Code) {
    case dncCalculation:
        oObject = QStringLiteral("CALCULATION");
        oKeys = { "CALCULATION=" + Br(n) };
        return true;
    case dncCommand:
        oObject = QStringLiteral("COMMAND");
        oKeys = { "COMMAND=" + Br(n) };
        return true;
    case dncCommandGroup:
        // The command line writes this object as two words, the key below as one.
        oObject = QStringLiteral("COMMAND GROUP");
        oKeys = { "COMMANDGROUP=" + Br(n) };
        return true;
    case dncDimension:
        oObject = QStringLiteral("DIMENSION");
        oKeys = { "DIMENSION=" + Br(n) };
        return true;
    case dncDistribution:
        oObject = QStringLiteral("DISTRIBUTION");
        oKeys = { "DIMENSION=" + Br(p), "DISTRIBUTION=" + Br(n) };
        return true;
    case dncDouble:
        oObject = QStringLiteral("TABLE DOUBLE");
        oKeys = { "TABLE=" + Br(p), "DOUBLE=" + Br(n) };
        return true;
    case dncFormula:
        oObject = QStringLiteral("FORMULA");
        oKeys = { "DIMENSION=" + Br(p), "FORMULA=" + Br(n) };
        return true;
    case dncLink:
        oObject = QStringLiteral("LINK");
        oKeys = { "LINK=" + Br(n) };
        return true;
    case dncScript:
        oObject = QStringLiteral("SCRIPT");
        oKeys = { "SCRIPT=" + Br(n) };
        return true;
    case dncString:
        oObject = QStringLiteral("TABLE STRING");
        oKeys = { "TABLE=" + Br(p), "STRING=" + Br(n) };
        return true;
    case dncSubtable:
        oObject = QStringLiteral("SUBTABLE");
        oKeys = { "TABLE=" + Br(p), "SUBTABLE=" + Br(n) };
        return true;
    case dncSubtree:
        // The only object three levels deep. With the name S, the parent T and the grandparent D
        // the keys are DIMENSION=[D], TREE=[T] and SUBTREE=[S], from the outermost inwards.
        oObject = QStringLiteral("SUBTREE");
        oKeys = { "DIMENSION=" + Br(g), "TREE=" + Br(p), "SUBTREE=" + Br(n) };
        return true;
    case dncTable:
        oObject = QStringLiteral("TABLE");
        oKeys = { "TABLE=" + Br(n) };
        return true;
    case dncTablecalculation:
        oObject = QStringLiteral("TABLECALCULATION");
        oKeys = { "TABLE=" + Br(p), "TABLECALCULATION=" + Br(n) };
        return true;
    case dncText:
        oObject = QStringLiteral("TEXT");
        oKeys = { "TEXT=" + Br(n) };
        return true;
    case dncTree:
        oObject = QStringLiteral("TREE");
        oKeys = { "DIMENSION=" + Br(p), "TREE=" + Br(n) };
        return true;
    case dncVariable:
        oObject = QStringLiteral("VARIABLE");
        oKeys = { "VARIABLE=" + Br(n) };
        return true;
    // Header and unknown codes end here with both outputs untouched.
    default:
        return false;
    }
}

// Takes only the code, since a header stands for a list and the new object has no name yet. The
// empty brackets are places for the user to fill in.
QStringList NewLines(int iCode)
{
    switch (iCode) {
    case dncHeaderCalculations:
        return { "CREATE CALCULATION", "CALCULATION=[]" };
    case dncHeaderCommands:
        return { "CREATE COMMAND", "COMMAND=[]" };
    case dncHeaderCommandGroups:
        return { "CREATE COMMAND GROUP", "COMMANDGROUP=[]" };
    // All three dimension headers give the same text; nothing in it depends on the header that was
    // chosen.
    case dncHeaderDimensions:
    case dncHeaderDimensionsCustom:
    case dncHeaderDimensionsFixed:
        return { "CREATE DIMENSION", "DIMENSION=[]" };
    case dncHeaderLinks:
        return { "CREATE LINK", "LINK=[]", "SOURCE=[]", "DESTINATION=[]" };
    case dncHeaderScripts:
        return { "CREATE SCRIPT", "SCRIPT=[]", "LANGUAGE=[]" };
    case dncHeaderTables:
        return { "CREATE TABLE", "TABLE=[]", "DIMENSION=[]", "DOUBLE=[]", "STRING=[]" };
    case dncHeaderTexts:
        return { "CREATE TEXT", "TEXT=[]" };
    case dncHeaderVariables:
        return { "CREATE VARIABLE", "VARIABLE=[]", "VALUE=[]" };
    default:
        return {};
    }
}

// The codes handled here are those TemplateVisible allows for Items. A table is not among them, as
// its content is read through TableLines.
QStringList ItemsLines(const TDatabaseNode &iNode)
{
    const QString n = iNode.Name;
    const QString p = iNode.Parent;
    switch (iNode.Code) {
    case dncCommandGroup:
        return { "SHOW COMMAND GROUP COMMANDS", "COMMANDGROUP=" + Br(n) };
    case dncDimension:
        return { "SHOW ITEMS", "DIMENSION=" + Br(n) };
    case dncDistribution:
        return { "SHOW DISTRIBUTION ITEMS", "DIMENSION=" + Br(p), "DISTRIBUTION=" + Br(n) };
    case dncFormula:
        return { "SHOW FORMULA ITEMS", "DIMENSION=" + Br(p), "FORMULA=" + Br(n) };
    case dncSubtable:
        return { "SHOW SUBTABLE ITEMS", "TABLE=" + Br(p), "SUBTABLE=" + Br(n) };
    case dncSubtree:
        return { "SHOW SUBTREE ITEMS",
                 "DIMENSION=" + Br(iNode.Grandparent),
                 "TREE=" + Br(p),
                 "SUBTREE=" + Br(n) };
    case dncTree:
        return { "SHOW TREE ITEMS", "DIMENSION=" + Br(p), "TREE=" + Br(n) };
    default:
        return {};
    }
}

// Records and Summary: a table reads up to 10000 records, a subtable ten times more.
QStringList TableLines(const QString &iCommand, const TDatabaseNode &iNode)
{
    if (iNode.Code == dncTable)
        return { iCommand, "TABLE=" + Br(iNode.Name), "MAXRECORDS=10000" };
    if (iNode.Code == dncSubtable)
        return {
            iCommand, "TABLE=" + Br(iNode.Parent), "SUBTABLE=" + Br(iNode.Name), "MAXRECORDS=100000"
        };
    return {};
}

QStringList RunLines(const TDatabaseNode &iNode)
{
    const QString n = iNode.Name;
    switch (iNode.Code) {
    case dncCalculation:
        return { "RUN CALCULATION", "CALCULATION=" + Br(n) };
    case dncCommand:
        return { "RUN COMMAND", "COMMAND=" + Br(n) };
    case dncCommandGroup:
        return { "RUN COMMAND GROUP", "COMMANDGROUP=" + Br(n) };
    case dncScript:
        // The two input lines are left without a value, to be completed before the command is
        // sent.
        return { "RUN SCRIPT", "SCRIPT=" + Br(n), "DOUBLEINPUT1=", "STRINGINPUT1=" };
    default:
        return {};
    }
}

// iWord is the verb, so one function serves two menu entries: "CLEAN" with a table named T gives
// "CLEAN TABLE" and "TABLE=[T]".
QStringList CleanLines(const QString &iWord, const TDatabaseNode &iNode)
{
    if (iNode.Code == dncDimension)
        return { iWord + " DIMENSION", "DIMENSION=" + Br(iNode.Name) };
    if (iNode.Code == dncTable)
        return { iWord + " TABLE", "TABLE=" + Br(iNode.Name) };
    return {};
}

} // namespace

int DatabaseNodeCode(const QString &iKind, bool iFixed)
{
    // A fixed dimension has the same code as any other; the flag changes only the picture.
    Q_UNUSED(iFixed);
    const TKindRow *row = FindKind(iKind);
    return row ? row->Code : int(dncUnknown);
}

int DatabaseNodeImage(const QString &iKind, bool iFixed)
{
    const TKindRow *row = FindKind(iKind);
    if (!row)
        return -1;
    // The table holds 1 for a dimension, so the fixed one is replaced here, before the general
    // return.
    if (row->Code == dncDimension && iFixed)
        return 2;
    return row->Image;
}

// Depends on the header codes being numbered without a gap, from 1008 to 1018.
bool IsHeaderNodeCode(int iCode)
{
    return iCode >= dncHeaderCalculations && iCode <= dncHeaderVariables;
}

// For each entry this accepts exactly the codes for which DatabaseTemplate gives a text, so a
// visible entry does not produce an empty one.
bool TemplateVisible(TTemplateEntry iEntry, int iCode)
{
    switch (iEntry) {
    case TTemplateEntry::New:
        return IsHeaderNodeCode(iCode);
    case TTemplateEntry::Edit:
    case TTemplateEntry::Delete:
        return IsObjectCode(iCode);
    case TTemplateEntry::Clean:
    case TTemplateEntry::Empty:
        return iCode == dncDimension || iCode == dncTable;
    case TTemplateEntry::Items:
        return iCode == dncCommandGroup || iCode == dncDimension || iCode == dncDistribution
            || iCode == dncFormula || iCode == dncSubtable || iCode == dncSubtree
            || iCode == dncTree;
    case TTemplateEntry::Records:
    case TTemplateEntry::Summary:
        return iCode == dncSubtable || iCode == dncTable;
    case TTemplateEntry::Run:
        return iCode == dncCalculation || iCode == dncCommand || iCode == dncCommandGroup
            || iCode == dncScript;
    }
    return false;
}

// A code without a template leaves the list empty, and joining an empty list gives an empty
// string. Edit on a variable named V gives the four lines EDIT VARIABLE, VARIABLE=[V], NAME=[] and
// VALUE=[].
QString DatabaseTemplate(TTemplateEntry iEntry, const TDatabaseNode &iNode)
{
    QStringList lines;
    switch (iEntry) {
    case TTemplateEntry::New:
        lines = NewLines(iNode.Code);
        break;
    case TTemplateEntry::Edit:
    case TTemplateEntry::Delete: {
        QString object;
        QStringList keys;
        if (!DeleteLines(iNode, object, keys))
            break;
        // Both entries name the object by the same keys; Edit differs in the verb and in the lines
        // for new values.
        const bool edit = iEntry == TTemplateEntry::Edit;
        lines.append((edit ? QStringLiteral("EDIT ") : QStringLiteral("DELETE ")) + object);
        lines.append(keys);
        if (edit) {
            // NAME=[] takes the new name, while the key line above it holds the current one.
            lines.append(QStringLiteral("NAME=[]"));
            if (iNode.Code == dncVariable)
                lines.append(QStringLiteral("VALUE=[]"));
        }
        break;
    }
    case TTemplateEntry::Clean:
        lines = CleanLines(QStringLiteral("CLEAN"), iNode);
        break;
    case TTemplateEntry::Empty:
        // The Empty entry writes the verb CLEAR, not its own name.
        lines = CleanLines(QStringLiteral("CLEAR"), iNode);
        break;
    case TTemplateEntry::Items:
        lines = ItemsLines(iNode);
        break;
    case TTemplateEntry::Records:
        lines = TableLines(QStringLiteral("SHOW RECORDS"), iNode);
        break;
    case TTemplateEntry::Summary:
        lines = TableLines(QStringLiteral("CONSOLIDATE RECORDS"), iNode);
        break;
    case TTemplateEntry::Run:
        lines = RunLines(iNode);
        break;
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool CommandSkeleton(const QString &iCommand, const TCommandTable &iTable, QString &oText)
{
    // Cleared before the field check, so a false result leaves no text of an earlier call.
    oText.clear();
    const qint32 parameterField = iTable.FindFieldIndex(QStringLiteral("Parameter"));
    const qint32 propertiesField = iTable.FindFieldIndex(QStringLiteral("Properties"));
    if (parameterField < 0 || propertiesField < 0)
        return false;
    const QString crLf = QStringLiteral("\r\n");
    oText = iCommand.toUpper() + crLf;
    // A reply without records still succeeds and gives just the command line. For the command "Run
    // Script" with a needed parameter "Script" the text is "RUN SCRIPT" and "SCRIPT=[Needed]",
    // each followed by CR LF.
    for (qint32 record = 0; record < iTable.RecordCount(); ++record) {
        oText += iTable.GetValue(record, parameterField).toString().toUpper() + QLatin1Char('=');
        // Properties may hold more than this one word, so it is searched for rather than compared.
        if (iTable.GetValue(record, propertiesField)
                .toString()
                .toUpper()
                .contains(QLatin1String("NEEDED")))
            oText += QStringLiteral("[Needed]");
        oText += crLf;
    }
    return true;
}

// Parts are trimmed before the test for empty, so " A / /B/" gives "A" and "B". An empty group
// gives an empty list.
QStringList CommandGroupPath(const QString &iGroup)
{
    QStringList parts;
    for (const QString &part : iGroup.split(QLatin1Char('/'))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}

// The digit comes before the text and so decides first: the group "Zeta" gets "0-Zeta" and sorts
// before the command "Alpha" with "1-Alpha".
QString CommandsTreeSortKey(bool iCommand, const QString &iText)
{
    return (iCommand ? QStringLiteral("1-") : QStringLiteral("0-")) + iText;
}

int CompareCommandsTreeKeys(const QString &iLeft, const QString &iRight)
{
    // Both sides are lower-cased, so keys that differ only in case compare as equal and their
    // order is left to the sort.
    return QString::localeAwareCompare(iLeft.toLower(), iRight.toLower());
}
