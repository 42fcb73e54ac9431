#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// The in-memory model of the stand-in's database: dimensions with items, trees, subtrees,
// formulas and distributions; tables with fields, records, subtables and table calculations;
// the named objects of the database tree; users; the command reference.
namespace MorvexServer {

inline constexpr int CaptionCount = 10;

// Case-insensitive lookup by the member Name; -1 when absent.
template<typename T> qsizetype FindByName(const QList<T> &iList, const QString &iName)
{
    for (qsizetype i = 0; i < iList.size(); ++i) {
        if (iList.at(i).Name.compare(iName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

struct TDbItem
{
    QString Name;
    QStringList Captions; // CaptionCount entries
    QString Attributes; // "[name].[value],[name].[value]"
};

struct TDbTreeNode
{
    int Level = 1;
    QString Type; // "Item", "Sum" or "Sum/Kpi"
    QString Name;
    QStringList Captions; // the node's own; an "Item" node shows its item's
    QString Attributes;
    double Factor = 1;
    bool Visible = true;

    bool IsItem() const { return Type == QLatin1String("Item"); }
};

struct TDbTree
{
    QString Name;
    QList<TDbTreeNode> Nodes; // depth-first, parents before children

    qsizetype FindNode(const QString &iName) const;
    // One past the last descendant of the node at iIndex.
    qsizetype BranchEnd(qsizetype iIndex) const;
    // The "Item" nodes at or below iIndex, each with the product of the factors on the path
    // below iIndex down to it.
    QList<QPair<qsizetype, double>> Leaves(qsizetype iIndex) const;
    // The nodes from iBegin to iEnd in order, without invisible nodes and what lies below them
    // unless iInvisibles.
    QList<qsizetype> Shown(qsizetype iBegin, qsizetype iEnd, bool iInvisibles) const;
};

struct TDbSubtree
{
    QString Name;
    QString Tree;
    QString Node;
};

struct TDbFormulaMember
{
    int Sign = 1;
    QString Item;
};

struct TDbFormulaRow
{
    QString Kind; // "Item" or "Sum"
    QString Name;
    QStringList Captions; // sum rows only
    QList<TDbFormulaMember> Members;
};

struct TDbFormula
{
    QString Name;
    QList<TDbFormulaRow> Rows;
};

struct TDbDistribution
{
    QString Name;
    QList<QPair<QString, double>> Weights;
};

struct TDbDimension
{
    QString Name;
    bool Fixed = false;
    QString Group; // "Date", "Time" or empty
    QString OriginalName;
    QStringList CaptionTexts; // CaptionCount entries
    QString StandardAttributes;
    QList<TDbItem> Items;
    QList<TDbTree> Trees;
    QList<TDbSubtree> Subtrees;
    QList<TDbFormula> Formulas;
    QList<TDbDistribution> Distributions;

    qsizetype FindItem(const QString &iName) const;
    void AddItem(const TDbItem &iItem);
    // A node's captions and attributes: an "Item" node shows its item's.
    void NodeTexts(const TDbTreeNode &iNode, QStringList &oCaptions, QString &oAttributes) const;
    // Rebuilds the name index after Items was changed directly.
    void IndexItems();

private:
    QHash<QString, qsizetype> FItemIndex; // lower-case name
};

enum class TDbFieldKind { Dimension, Double, String };

QString FieldKindName(TDbFieldKind iKind);
bool FieldKindFromName(const QString &iName, TDbFieldKind &oKind);

struct TDbField
{
    QString Name;
    TDbFieldKind Kind = TDbFieldKind::Double;
    QString Dimension; // for Dimension fields
};

// One condition of a subtable: the field's value is one of Items, or lies from From to To
// (text order, which is date order for "yyyy-mm-dd" items).
struct TDbCondition
{
    QString Field;
    QStringList Items;
    QString From;
    QString To;
};

struct TDbSubtable
{
    QString Name;
    QList<TDbCondition> Conditions; // all must hold
};

// Multiplies the named Double fields (all of them when Fields is empty) by Factor.
struct TDbTableCalculation
{
    QString Name;
    double Factor = 1;
    QStringList Fields;
};

// The values of one table field, one per record: item numbers into the dimension's Items for
// a Dimension field, doubles for a Double field, texts for a String field.
struct TDbColumn
{
    QList<qint32> Items;
    QList<double> Numbers;
    QStringList Texts;
};

struct TDbDatabase;

struct TDbTable
{
    QString Name;
    QList<TDbField> Fields;
    QList<TDbColumn> Columns; // one per field
    qsizetype RecordCount = 0;
    QList<TDbSubtable> Subtables;
    QList<TDbTableCalculation> TableCalculations;

    qsizetype FindField(const QString &iName) const { return FindByName(Fields, iName); }
    // The value of a record's field: the item name, the double or the text.
    QVariant Value(const TDbDatabase &iDatabase, qsizetype iField, qsizetype iRecord) const;
    bool
    InSubtable(const TDbDatabase &iDatabase, const TDbSubtable &iSubtable, qsizetype iRecord) const;
    // Appends one record (item -1, 0, empty text) for the caller to fill; gives its index.
    qsizetype AppendRecord();
    // Cuts the records back to iCount (undoes appends).
    void TruncateRecords(qsizetype iCount);
    void ClearRecords();
    // Sizes Columns to Fields (after the fields were read).
    void ShapeColumns();
};

// Calculations, commands, command groups, links, scripts, texts, variables.
struct TDbNamed
{
    QString Name;
    QString Value; // variables
    QStringList Members; // command groups: their commands
};

// A command that a visual script item can use (SHOW VISUAL COMMANDS).
struct TDbVisualCommand
{
    QString Name;
    QString Caption;
    int Count = 0; // input connectors
    QString Group;
};

struct TDbUser
{
    QString Name;
    QString PasswordHash; // libsodium crypto_pwhash_str
    bool Sys = false;
    bool Admin = false;
    bool Designer = false;
    QString Domain;

    bool MayChange() const { return Sys || Admin || Designer; }
};

struct TDbParameter
{
    QString Parameter;
    QString ShortParameter;
    QString Kind;
    QString Properties; // "Needed" or "Optional", with ", Repeatable"
    QString Default;
    QString Allowed;
    QString Description;
    QString VersionInfo;
};

struct TDbReplyField
{
    QString Field;
    QString Kind;
    QString Properties;
    QString Description;
    QString VersionInfo;
};

struct TDbCommandInfo
{
    QString Name;
    QString Group;
    QString Description;
    QString VersionInfo;
    QList<TDbParameter> Parameters;
    QList<TDbReplyField> Fields;
};

struct TDbDatabase
{
    QString Name;
    QList<TDbDimension> Dimensions;
    QList<TDbTable> Tables;
    QList<TDbNamed> Calculations;
    QList<TDbNamed> Commands;
    QList<TDbNamed> CommandGroups;
    QList<TDbNamed> Links;
    QList<TDbNamed> Scripts;
    QList<TDbNamed> Texts;
    QList<TDbNamed> Variables;
    QList<TDbVisualCommand> VisualCommands;
    QList<TDbUser> Users;
    QList<TDbCommandInfo> Reference;

    TDbDimension *FindDimension(const QString &iName);
    const TDbDimension *FindDimension(const QString &iName) const;
    TDbTable *FindTable(const QString &iName);
    const TDbTable *FindTable(const QString &iName) const;
    const TDbUser *FindUser(const QString &iName) const;
    const TDbCommandInfo *FindCommandInfo(const QString &iName) const;
    // Checks the cross references (fields to dimensions, tree items, record shapes).
    bool Validate(QString &oError) const;
};

// Pads or cuts a caption list to CaptionCount entries.
QStringList NormalizedCaptions(QStringList iCaptions);

} // namespace MorvexServer
