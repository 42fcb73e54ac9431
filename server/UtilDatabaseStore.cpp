/*
 * Loads and saves the whole database as a set of JSON files. Loading parses one file after
 * another, passes its root object to the matching reader and fills a fresh TDbDatabase, which
 * replaces the caller's only once Validate has accepted it. Dimensions come before tables, because
 * records name items in the file but hold item numbers in memory. Saving turns the model into
 * TJsonOut trees and writes their text through QSaveFile. Writers and readers belong together: a
 * value that a writer leaves out must be the one its reader assumes when the key is absent.
 */
#include "server/UtilDatabaseStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <vector>

namespace MorvexServer {

namespace {

// ---- writing: an ordered JSON tree, printed on one line when it fits ----

constexpr int LineWidth = 100;

// One JSON value with its children, used only for writing. QJsonObject would sort its keys,
// whereas this tree prints them in the order of the Add calls, so saved files keep a readable and
// repeatable layout. A node is a scalar, an object or an array, and it is made through the static
// functions, since the constructor is private.
class TJsonOut
{
public:
    static TJsonOut Object() { return TJsonOut(TKind::Object); }
    static TJsonOut Array() { return TJsonOut(TKind::Array); }
    static TJsonOut Text(const QString &iText)
    {
        TJsonOut value(TKind::Scalar);
        // Qt writes documents and not single strings, so the text is wrapped in an array to get
        // its escaping: the text a"b gives ["a\"b"], and cutting the first and last byte leaves
        // the quoted string.
        QByteArray quoted = QJsonDocument(QJsonArray { iText }).toJson(QJsonDocument::Compact);
        value.FScalar = quoted.mid(1, quoted.size() - 2);
        return value;
    }
    static TJsonOut Number(double iValue)
    {
        TJsonOut value(TKind::Scalar);
        // The shortest form that reads back as the same double, so 0.1 is saved as 0.1 and not
        // with a tail of digits. JSON has no notation for infinity or NaN, which is why those are
        // written as 0.
        value.FScalar = std::isfinite(iValue)
            ? QByteArray::number(iValue, 'g', QLocale::FloatingPointShortest)
            : QByteArray("0");
        return value;
    }
    static TJsonOut Bool(bool iValue)
    {
        TJsonOut value(TKind::Scalar);
        value.FScalar = iValue ? "true" : "false";
        return value;
    }
    static TJsonOut Texts(const QStringList &iTexts)
    {
        TJsonOut array = Array();
        for (const QString &text : iTexts)
            array.Append(Text(text));
        return array;
    }

    // For objects only: key and child are appended together, which keeps both lists the same
    // length. A key given twice would be printed twice, as nothing looks for an earlier one.
    TJsonOut &Add(const QString &iKey, TJsonOut iValue)
    {
        FKeys.push_back(iKey);
        FChildren.push_back(std::move(iValue));
        return *this;
    }
    // For arrays only, since it adds no key. The reference it returns allows chained calls such as
    // the item and weight pairs in DimensionJson.
    TJsonOut &Append(TJsonOut iValue)
    {
        FChildren.push_back(std::move(iValue));
        return *this;
    }
    bool IsEmpty() const { return FChildren.empty(); }

    // The root is expanded even when it would fit on one line, so each top-level key starts a line
    // of its own. The text ends with a line break.
    QByteArray Write() const
    {
        QByteArray out;
        WriteExpanded(out, 0);
        out.append('\n');
        return out;
    }

private:
    enum class TKind { Scalar, Object, Array };
    explicit TJsonOut(TKind iKind)
        : FKind(iKind)
    {
    }

    // The one-line form, built recursively, with a blank after each comma and colon: {"Name": "A",
    // "Value": "1"}. WriteExpanded also uses its length to decide whether a child fits.
    QByteArray Compact() const
    {
        if (FKind == TKind::Scalar)
            return FScalar;
        QByteArray out(FKind == TKind::Object ? "{" : "[");
        for (size_t i = 0; i < FChildren.size(); ++i) {
            if (i > 0)
                out.append(", ");
            // Keys go through Text as well, so that quotes or control characters in them are
            // escaped.
            if (FKind == TKind::Object)
                out.append(Text(FKeys.at(i)).FScalar).append(": ");
            out.append(FChildren.at(i).Compact());
        }
        out.append(FKind == TKind::Object ? "}" : "]");
        return out;
    }

    // Prints each child on its own line, two blanks deeper than the parent. The caller has already
    // written the indent or the key before this value, so the first bracket goes out without one.
    void WriteExpanded(QByteArray &ioOut, int iIndent) const
    {
        // An empty object or array has no lines to break and is printed as {} or [].
        if (FKind == TKind::Scalar || FChildren.empty()) {
            ioOut.append(Compact());
            return;
        }
        const QByteArray inner(iIndent + 2, ' ');
        ioOut.append(FKind == TKind::Object ? "{\n" : "[\n");
        for (size_t i = 0; i < FChildren.size(); ++i) {
            ioOut.append(inner);
            // Counts the bytes already on the line: the indent and, in an object, the quoted key
            // with its colon and blank.
            int used = iIndent + 2;
            if (FKind == TKind::Object) {
                const QByteArray key = Text(FKeys.at(i)).FScalar + ": ";
                ioOut.append(key);
                used += int(key.size());
            }
            const QByteArray compact = FChildren.at(i).Compact();
            // The 1 leaves room for the comma. For the key "Name" at the top level, used is 2 + 8
            // = 10, so a value of up to 89 bytes stays on the line and one of 90 is expanded. A
            // long text is a scalar and cannot be broken, so it may still pass the limit. The
            // length is in UTF-8 bytes, so accented letters count more than once.
            if (used + compact.size() + 1 <= LineWidth)
                ioOut.append(compact);
            else
                FChildren.at(i).WriteExpanded(ioOut, iIndent + 2);
            ioOut.append(i + 1 < FChildren.size() ? ",\n" : "\n");
        }
        ioOut.append(QByteArray(iIndent, ' ')).append(FKind == TKind::Object ? "}" : "]");
    }

    TKind FKind;
    // Finished JSON text, quoted and escaped already; it is printed as it stands.
    QByteArray FScalar;
    // Runs parallel to FChildren in an object and stays empty in an array.
    std::vector<QString> FKeys;
    std::vector<TJsonOut> FChildren;
};

// Captions without their trailing empty entries.
QStringList ShortCaptions(QStringList iCaptions)
{
    // Only the tail is cut, because a caption is known by its position: "a", "", "b", "", ""
    // becomes "a", "", "b", and the gap in the middle stays.
    while (!iCaptions.isEmpty() && iCaptions.last().isEmpty())
        iCaptions.removeLast();
    return iCaptions;
}

// Leaves the key out when all captions are empty; the reader then gets an empty list from Texts.
void AddCaptions(TJsonOut &ioObject, const QString &iKey, const QStringList &iCaptions)
{
    const QStringList captions = ShortCaptions(iCaptions);
    if (!captions.isEmpty())
        ioObject.Add(iKey, TJsonOut::Texts(captions));
}

// Leaves an empty text out. TJsonIn::Text returns an empty text for an absent key, so the value
// survives a save and a load.
void AddText(TJsonOut &ioObject, const QString &iKey, const QString &iText)
{
    if (!iText.isEmpty())
        ioObject.Add(iKey, TJsonOut::Text(iText));
}

// The counterpart of ReadNamedList. The name is written in any case, as the reader refuses an
// entry without one, while an empty value or member list is left out.
TJsonOut NamedList(const QList<TDbNamed> &iList)
{
    TJsonOut array = TJsonOut::Array();
    for (const TDbNamed &named : iList) {
        TJsonOut object = TJsonOut::Object();
        object.Add(QStringLiteral("Name"), TJsonOut::Text(named.Name));
        AddText(object, QStringLiteral("Value"), named.Value);
        if (!named.Members.isEmpty())
            object.Add(QStringLiteral("Members"), TJsonOut::Texts(named.Members));
        array.Append(std::move(object));
    }
    return array;
}

// The lists are written even when empty, which shows someone editing the file by hand which
// sections exist. A new list in the database needs a line here and one in ReadDatabaseFile, or it
// is lost on the next save.
QByteArray DatabaseJson(const TDbDatabase &iDatabase)
{
    TJsonOut root = TJsonOut::Object();
    root.Add(QStringLiteral("Name"), TJsonOut::Text(iDatabase.Name));
    root.Add(QStringLiteral("Calculations"), NamedList(iDatabase.Calculations));
    root.Add(QStringLiteral("Commands"), NamedList(iDatabase.Commands));
    root.Add(QStringLiteral("CommandGroups"), NamedList(iDatabase.CommandGroups));
    root.Add(QStringLiteral("Links"), NamedList(iDatabase.Links));
    root.Add(QStringLiteral("Scripts"), NamedList(iDatabase.Scripts));
    root.Add(QStringLiteral("Texts"), NamedList(iDatabase.Texts));
    root.Add(QStringLiteral("Variables"), NamedList(iDatabase.Variables));
    TJsonOut visual = TJsonOut::Array();
    for (const TDbVisualCommand &command : iDatabase.VisualCommands) {
        TJsonOut object = TJsonOut::Object();
        object.Add(QStringLiteral("Name"), TJsonOut::Text(command.Name));
        object.Add(QStringLiteral("Caption"), TJsonOut::Text(command.Caption));
        object.Add(QStringLiteral("Count"), TJsonOut::Number(command.Count));
        object.Add(QStringLiteral("Group"), TJsonOut::Text(command.Group));
        visual.Append(std::move(object));
    }
    root.Add(QStringLiteral("VisualCommands"), std::move(visual));
    return root.Write();
}

// Writes the nodes as a flat list in tree order, with the depth in "Level"; the order is part of
// the data and must not change.
TJsonOut TreeJson(const TDbTree &iTree)
{
    TJsonOut nodes = TJsonOut::Array();
    for (const TDbTreeNode &node : iTree.Nodes) {
        TJsonOut object = TJsonOut::Object();
        object.Add(QStringLiteral("Level"), TJsonOut::Number(node.Level));
        object.Add(QStringLiteral("Type"), TJsonOut::Text(node.Type));
        object.Add(QStringLiteral("Name"), TJsonOut::Text(node.Name));
        AddCaptions(object, QStringLiteral("Captions"), node.Captions);
        AddText(object, QStringLiteral("Attributes"), node.Attributes);
        // The factor 1 and visible nodes are the common case and are left out. These defaults must
        // stay equal to those that ReadTree passes for "Factor" and "Visible".
        if (node.Factor != 1)
            object.Add(QStringLiteral("Factor"), TJsonOut::Number(node.Factor));
        if (!node.Visible)
            object.Add(QStringLiteral("Visible"), TJsonOut::Bool(false));
        nodes.Append(std::move(object));
    }
    TJsonOut tree = TJsonOut::Object();
    tree.Add(QStringLiteral("Name"), TJsonOut::Text(iTree.Name));
    tree.Add(QStringLiteral("Nodes"), std::move(nodes));
    return tree;
}

// The counterpart of ReadFormula; a row without members is written without the "Members" key.
TJsonOut FormulaJson(const TDbFormula &iFormula)
{
    TJsonOut rows = TJsonOut::Array();
    for (const TDbFormulaRow &row : iFormula.Rows) {
        TJsonOut object = TJsonOut::Object();
        object.Add(QStringLiteral("Kind"), TJsonOut::Text(row.Kind));
        object.Add(QStringLiteral("Name"), TJsonOut::Text(row.Name));
        AddCaptions(object, QStringLiteral("Captions"), row.Captions);
        if (!row.Members.isEmpty()) {
            TJsonOut members = TJsonOut::Array();
            // A member becomes a pair of texts such as ["-", "Costs"]. Only the sign is kept: a
            // value below zero gives "-", anything else "+", and the reader turns them back into
            // -1 and 1.
            for (const TDbFormulaMember &member : row.Members) {
                members.Append(TJsonOut::Texts(
                    { member.Sign < 0 ? QStringLiteral("-") : QStringLiteral("+"), member.Item }));
            }
            object.Add(QStringLiteral("Members"), std::move(members));
        }
        rows.Append(std::move(object));
    }
    TJsonOut formula = TJsonOut::Object();
    formula.Add(QStringLiteral("Name"), TJsonOut::Text(iFormula.Name));
    formula.Add(QStringLiteral("Rows"), std::move(rows));
    return formula;
}

// Writes a dimension with all that hangs on it. Trees, subtrees, formulas and distributions refer
// to items and nodes by name, so the file holds no item numbers and items can be reordered in it
// by hand.
TJsonOut DimensionJson(const TDbDimension &iDimension)
{
    TJsonOut object = TJsonOut::Object();
    object.Add(QStringLiteral("Name"), TJsonOut::Text(iDimension.Name));
    object.Add(QStringLiteral("Fixed"), TJsonOut::Bool(iDimension.Fixed));
    object.Add(QStringLiteral("Group"), TJsonOut::Text(iDimension.Group));
    // Written even when it is empty: ReadDimension replaces an absent key by the dimension's name,
    // so leaving it out would turn an empty original name into that name.
    object.Add(QStringLiteral("OriginalName"), TJsonOut::Text(iDimension.OriginalName));
    object.Add(QStringLiteral("CaptionTexts"),
               TJsonOut::Texts(ShortCaptions(iDimension.CaptionTexts)));
    object.Add(QStringLiteral("StandardAttributes"), TJsonOut::Text(iDimension.StandardAttributes));
    TJsonOut items = TJsonOut::Array();
    for (const TDbItem &item : iDimension.Items) {
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(item.Name));
        AddCaptions(entry, QStringLiteral("Captions"), item.Captions);
        AddText(entry, QStringLiteral("Attributes"), item.Attributes);
        items.Append(std::move(entry));
    }
    object.Add(QStringLiteral("Items"), std::move(items));
    TJsonOut trees = TJsonOut::Array();
    for (const TDbTree &tree : iDimension.Trees)
        trees.Append(TreeJson(tree));
    object.Add(QStringLiteral("Trees"), std::move(trees));
    TJsonOut subtrees = TJsonOut::Array();
    for (const TDbSubtree &subtree : iDimension.Subtrees) {
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(subtree.Name));
        entry.Add(QStringLiteral("Tree"), TJsonOut::Text(subtree.Tree));
        entry.Add(QStringLiteral("Node"), TJsonOut::Text(subtree.Node));
        subtrees.Append(std::move(entry));
    }
    object.Add(QStringLiteral("Subtrees"), std::move(subtrees));
    TJsonOut formulas = TJsonOut::Array();
    for (const TDbFormula &formula : iDimension.Formulas)
        formulas.Append(FormulaJson(formula));
    object.Add(QStringLiteral("Formulas"), std::move(formulas));
    TJsonOut distributions = TJsonOut::Array();
    for (const TDbDistribution &distribution : iDimension.Distributions) {
        TJsonOut weights = TJsonOut::Array();
        // Each weight is an [item, number] pair in a list and not a key of an object, which keeps
        // the order of the weights. The chained Append calls return a reference to the temporary
        // array, which is copied into the parameter before it goes away.
        for (const auto &[item, weight] : distribution.Weights)
            weights.Append(
                TJsonOut::Array().Append(TJsonOut::Text(item)).Append(TJsonOut::Number(weight)));
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(distribution.Name));
        entry.Add(QStringLiteral("Weights"), std::move(weights));
        distributions.Append(std::move(entry));
    }
    object.Add(QStringLiteral("Distributions"), std::move(distributions));
    return object;
}

// The dimensions are put under a key because ReadJsonFile accepts only an object at the top level.
QByteArray DimensionsJson(const TDbDatabase &iDatabase)
{
    TJsonOut dimensions = TJsonOut::Array();
    for (const TDbDimension &dimension : iDatabase.Dimensions)
        dimensions.Append(DimensionJson(dimension));
    TJsonOut root = TJsonOut::Object();
    root.Add(QStringLiteral("Dimensions"), std::move(dimensions));
    return root.Write();
}

// Writes structure and records in one object. The database is needed to turn the item numbers of
// the columns back into names.
TJsonOut TableJson(const TDbDatabase &iDatabase, const TDbTable &iTable)
{
    TJsonOut object = TJsonOut::Object();
    object.Add(QStringLiteral("Name"), TJsonOut::Text(iTable.Name));
    TJsonOut fields = TJsonOut::Array();
    for (const TDbField &field : iTable.Fields) {
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(field.Name));
        entry.Add(QStringLiteral("Kind"), TJsonOut::Text(FieldKindName(field.Kind)));
        // A field usually has the name of its dimension, and the reader falls back to that name. A
        // field "Region" on the dimension "Region" needs no key, while "Origin" on "Region" does.
        // The comparison is exact, so a difference in case is written out too.
        if (field.Kind == TDbFieldKind::Dimension && field.Dimension != field.Name)
            entry.Add(QStringLiteral("Dimension"), TJsonOut::Text(field.Dimension));
        fields.Append(std::move(entry));
    }
    object.Add(QStringLiteral("Fields"), std::move(fields));
    TJsonOut subtables = TJsonOut::Array();
    for (const TDbSubtable &subtable : iTable.Subtables) {
        TJsonOut conditions = TJsonOut::Array();
        for (const TDbCondition &condition : subtable.Conditions) {
            TJsonOut entry = TJsonOut::Object();
            entry.Add(QStringLiteral("Field"), TJsonOut::Text(condition.Field));
            if (!condition.Items.isEmpty())
                entry.Add(QStringLiteral("Items"), TJsonOut::Texts(condition.Items));
            AddText(entry, QStringLiteral("From"), condition.From);
            AddText(entry, QStringLiteral("To"), condition.To);
            conditions.Append(std::move(entry));
        }
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(subtable.Name));
        entry.Add(QStringLiteral("Conditions"), std::move(conditions));
        subtables.Append(std::move(entry));
    }
    object.Add(QStringLiteral("Subtables"), std::move(subtables));
    TJsonOut calculations = TJsonOut::Array();
    for (const TDbTableCalculation &calculation : iTable.TableCalculations) {
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(calculation.Name));
        entry.Add(QStringLiteral("Factor"), TJsonOut::Number(calculation.Factor));
        if (!calculation.Fields.isEmpty())
            entry.Add(QStringLiteral("Fields"), TJsonOut::Texts(calculation.Fields));
        calculations.Append(std::move(entry));
    }
    object.Add(QStringLiteral("TableCalculations"), std::move(calculations));
    TJsonOut records = TJsonOut::Array();
    // Records are stored by column and written by row, one value per field in field order. The
    // reader relies on that order, since the values carry no field names.
    for (qsizetype r = 0; r < iTable.RecordCount; ++r) {
        TJsonOut values = TJsonOut::Array();
        for (qsizetype i = 0; i < iTable.Fields.size(); ++i) {
            // Numbers are written as JSON numbers and the other kinds as texts, the types that
            // ReadTable insists on. Item numbers would change their meaning as soon as the
            // dimension's items were reordered.
            if (iTable.Fields.at(i).Kind == TDbFieldKind::Double)
                values.Append(TJsonOut::Number(iTable.Columns.at(i).Numbers.at(r)));
            else
                values.Append(TJsonOut::Text(iTable.Value(iDatabase, i, r).toString()));
        }
        records.Append(std::move(values));
    }
    object.Add(QStringLiteral("Records"), std::move(records));
    return object;
}

QByteArray TablesJson(const TDbDatabase &iDatabase)
{
    TJsonOut tables = TJsonOut::Array();
    for (const TDbTable &table : iDatabase.Tables)
        tables.Append(TableJson(iDatabase, table));
    TJsonOut root = TJsonOut::Object();
    root.Add(QStringLiteral("Tables"), std::move(tables));
    return root.Write();
}

// The flags are written even when false, so the file states each user's rights in full. The stored
// hash is written as it is; there is no plain password in the database to save.
QByteArray UsersJson(const TDbDatabase &iDatabase)
{
    TJsonOut users = TJsonOut::Array();
    for (const TDbUser &user : iDatabase.Users) {
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(user.Name));
        entry.Add(QStringLiteral("PasswordHash"), TJsonOut::Text(user.PasswordHash));
        entry.Add(QStringLiteral("Sys"), TJsonOut::Bool(user.Sys));
        entry.Add(QStringLiteral("Admin"), TJsonOut::Bool(user.Admin));
        entry.Add(QStringLiteral("Designer"), TJsonOut::Bool(user.Designer));
        entry.Add(QStringLiteral("Domain"), TJsonOut::Text(user.Domain));
        users.Append(std::move(entry));
    }
    TJsonOut root = TJsonOut::Object();
    root.Add(QStringLiteral("Users"), std::move(users));
    return root.Write();
}

// Writes the command reference. The texts added with AddText are optional and are left out when
// empty; the others appear even when empty.
QByteArray CommandsJson(const TDbDatabase &iDatabase)
{
    TJsonOut commands = TJsonOut::Array();
    for (const TDbCommandInfo &info : iDatabase.Reference) {
        TJsonOut entry = TJsonOut::Object();
        entry.Add(QStringLiteral("Name"), TJsonOut::Text(info.Name));
        entry.Add(QStringLiteral("Group"), TJsonOut::Text(info.Group));
        entry.Add(QStringLiteral("Description"), TJsonOut::Text(info.Description));
        AddText(entry, QStringLiteral("VersionInfo"), info.VersionInfo);
        TJsonOut parameters = TJsonOut::Array();
        for (const TDbParameter &parameter : info.Parameters) {
            TJsonOut row = TJsonOut::Object();
            row.Add(QStringLiteral("Parameter"), TJsonOut::Text(parameter.Parameter));
            row.Add(QStringLiteral("ShortParameter"), TJsonOut::Text(parameter.ShortParameter));
            row.Add(QStringLiteral("Kind"), TJsonOut::Text(parameter.Kind));
            row.Add(QStringLiteral("Properties"), TJsonOut::Text(parameter.Properties));
            AddText(row, QStringLiteral("Default"), parameter.Default);
            AddText(row, QStringLiteral("Allowed"), parameter.Allowed);
            row.Add(QStringLiteral("Description"), TJsonOut::Text(parameter.Description));
            AddText(row, QStringLiteral("VersionInfo"), parameter.VersionInfo);
            parameters.Append(std::move(row));
        }
        entry.Add(QStringLiteral("Parameters"), std::move(parameters));
        TJsonOut fields = TJsonOut::Array();
        for (const TDbReplyField &field : info.Fields) {
            TJsonOut row = TJsonOut::Object();
            row.Add(QStringLiteral("Field"), TJsonOut::Text(field.Field));
            row.Add(QStringLiteral("Kind"), TJsonOut::Text(field.Kind));
            AddText(row, QStringLiteral("Properties"), field.Properties);
            row.Add(QStringLiteral("Description"), TJsonOut::Text(field.Description));
            AddText(row, QStringLiteral("VersionInfo"), field.VersionInfo);
            fields.Append(std::move(row));
        }
        entry.Add(QStringLiteral("Fields"), std::move(fields));
        commands.Append(std::move(entry));
    }
    TJsonOut root = TJsonOut::Object();
    root.Add(QStringLiteral("Commands"), std::move(commands));
    return root.Write();
}

// ---- reading: typed access that keeps the first error ----

class TJsonIn
{
public:
    // One reader object serves one file. The file name is put in front of its messages, so that an
    // error tells where to look.
    explicit TJsonIn(const QString &iFile)
        : FFile(iFile)
    {
    }

    bool Failed() const { return !FError.isEmpty(); }
    const QString &Error() const { return FError; }

    // Later errors are dropped, since they are often the consequence of the first. Nothing is
    // thrown: the reading code goes on with default values, and its caller asks Failed at the end.
    // Code that cannot work with such a default has to test Failed itself, as the record loop in
    // ReadTable does.
    void Fail(const QString &iWhat)
    {
        if (FError.isEmpty())
            FError = QStringLiteral("%1: %2").arg(FFile, iWhat);
    }

    QString Text(const QJsonObject &iObject, const char *iKey, const QString &iWhere)
    {
        const QJsonValue value = iObject.value(QLatin1String(iKey));
        // Here null counts as absent. Bool, Number and Array below accept only a missing key as
        // absent and report a null as the wrong type.
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            Fail(QStringLiteral("\"%1\" of %2 is not a text.").arg(QLatin1String(iKey), iWhere));
        return value.toString();
    }

    QString Name(const QJsonObject &iObject, const QString &iWhere)
    {
        const QString name = Text(iObject, "Name", iWhere);
        // A name of blanks counts as missing, but a valid one is returned untrimmed. If the value
        // was no text, Text has already reported that, and this second error is dropped.
        if (name.trimmed().isEmpty())
            Fail(QStringLiteral("%1 has no name.").arg(iWhere));
        return name;
    }

    // iDefault is returned both for an absent key and for a wrong type; only the second is an
    // error.
    bool Bool(const QJsonObject &iObject, const char *iKey, bool iDefault, const QString &iWhere)
    {
        const QJsonValue value = iObject.value(QLatin1String(iKey));
        if (value.isUndefined())
            return iDefault;
        if (!value.isBool())
            Fail(QStringLiteral("\"%1\" of %2 is not true or false.")
                     .arg(QLatin1String(iKey), iWhere));
        return value.toBool(iDefault);
    }

    // Works like Bool. JSON knows no integers, so levels and counts come through here too and are
    // converted by the caller.
    double
    Number(const QJsonObject &iObject, const char *iKey, double iDefault, const QString &iWhere)
    {
        const QJsonValue value = iObject.value(QLatin1String(iKey));
        if (value.isUndefined())
            return iDefault;
        if (!value.isDouble())
            Fail(QStringLiteral("\"%1\" of %2 is not a number.").arg(QLatin1String(iKey), iWhere));
        return value.toDouble(iDefault);
    }

    QJsonArray Array(const QJsonObject &iObject, const char *iKey, const QString &iWhere)
    {
        const QJsonValue value = iObject.value(QLatin1String(iKey));
        if (value.isUndefined())
            return {};
        // A wrong type still returns an empty array, so a caller's loop simply does not run after
        // the error.
        if (!value.isArray())
            Fail(QStringLiteral("\"%1\" of %2 is not a list.").arg(QLatin1String(iKey), iWhere));
        return value.toArray();
    }

    QStringList Texts(const QJsonObject &iObject, const char *iKey, const QString &iWhere)
    {
        QStringList texts;
        for (const QJsonValue &value : Array(iObject, iKey, iWhere)) {
            // The bad value still adds an entry, an empty text, so the list keeps its length; the
            // load fails in any case because of the recorded error.
            if (!value.isString())
                Fail(QStringLiteral("\"%1\" of %2 holds a value that is not a text.")
                         .arg(QLatin1String(iKey), iWhere));
            texts.append(value.toString());
        }
        return texts;
    }

    // Returns an empty object after an error, from which the other functions read defaults. The
    // caller therefore needs no test of its own between this call and the next.
    QJsonObject Object(const QJsonValue &iValue, const QString &iWhere)
    {
        if (!iValue.isObject())
            Fail(QStringLiteral("%1 is not an object.").arg(iWhere));
        return iValue.toObject();
    }

private:
    QString FFile;
    // Empty means that nothing has failed. Fail always adds the colon, so a recorded error is
    // never empty.
    QString FError;
};

// Parses one file without looking at its content beyond the root. A file that cannot be opened is
// reported with its path, a file that cannot be parsed with its name and the byte offset.
bool ReadJsonFile(const QString &iFolder, const QString &iFile, QJsonObject &oRoot, QString &oError)
{
    QFile file(QDir(iFolder).filePath(iFile));
    if (!file.open(QIODevice::ReadOnly)) {
        oError = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Valid JSON with an array at the top is refused as well, with the text "not an object" in
    // place of a parser message.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        oError = QStringLiteral("%1: invalid JSON at offset %2: %3")
                     .arg(iFile)
                     .arg(parseError.offset)
                     .arg(parseError.error != QJsonParseError::NoError
                              ? parseError.errorString()
                              : QStringLiteral("not an object"));
        return false;
    }
    oRoot = document.object();
    return true;
}

// Serves the lists of database.json that have the same form. A missing key gives an empty list, so
// a short file can leave out what it does not use.
QList<TDbNamed> ReadNamedList(TJsonIn &ioIn, const QJsonObject &iRoot, const char *iKey)
{
    QList<TDbNamed> list;
    for (const QJsonValue &value : ioIn.Array(iRoot, iKey, QStringLiteral("the database"))) {
        // The entry's own name is not known yet, so the message can only say which list it is in.
        const QString where = QStringLiteral("an entry of \"%1\"").arg(QLatin1String(iKey));
        const QJsonObject object = ioIn.Object(value, where);
        TDbNamed named;
        named.Name = ioIn.Name(object, where);
        named.Value = ioIn.Text(object, "Value", where);
        named.Members = ioIn.Texts(object, "Members", where);
        list.append(named);
    }
    return list;
}

// Fills the database that the later readers extend. It reads to the end even after an error and
// reports the first one.
bool ReadDatabaseFile(const QJsonObject &iRoot, TDbDatabase &ioDatabase, QString &oError)
{
    TJsonIn in(QStringLiteral("database.json"));
    ioDatabase.Name = in.Name(iRoot, QStringLiteral("the database"));
    ioDatabase.Calculations = ReadNamedList(in, iRoot, "Calculations");
    ioDatabase.Commands = ReadNamedList(in, iRoot, "Commands");
    ioDatabase.CommandGroups = ReadNamedList(in, iRoot, "CommandGroups");
    ioDatabase.Links = ReadNamedList(in, iRoot, "Links");
    ioDatabase.Scripts = ReadNamedList(in, iRoot, "Scripts");
    ioDatabase.Texts = ReadNamedList(in, iRoot, "Texts");
    ioDatabase.Variables = ReadNamedList(in, iRoot, "Variables");
    for (const QJsonValue &value : in.Array(iRoot, "VisualCommands", QStringLiteral("the file"))) {
        const QJsonObject object = in.Object(value, QStringLiteral("a visual command"));
        TDbVisualCommand command;
        command.Name = in.Name(object, QStringLiteral("a visual command"));
        const QString where = QStringLiteral("visual command \"%1\"").arg(command.Name);
        command.Caption = in.Text(object, "Caption", where);
        // The conversion cuts a fraction, so 2.9 is taken as 2.
        command.Count = int(in.Number(object, "Count", 0, where));
        command.Group = in.Text(object, "Group", where);
        ioDatabase.VisualCommands.append(command);
    }
    // Also set on success, and then empty, so a caller must go by the return value and not by an
    // older text in oError.
    oError = in.Error();
    return !in.Failed();
}

// Reads the nodes in file order, which is the order they keep. The relation between a node and its
// parent lies in order and level alone; no links are built here.
TDbTree ReadTree(TJsonIn &ioIn, const QJsonObject &iObject, const QString &iWhere)
{
    TDbTree tree;
    tree.Name = ioIn.Name(iObject, iWhere);
    // The places nest as reading goes deeper, so a message can say: node "A" of tree "T" of
    // dimension "D".
    const QString where = QStringLiteral("tree \"%1\" of %2").arg(tree.Name, iWhere);
    for (const QJsonValue &value : ioIn.Array(iObject, "Nodes", where)) {
        const QJsonObject object = ioIn.Object(value, QStringLiteral("a node of ") + where);
        TDbTreeNode node;
        node.Name = ioIn.Name(object, QStringLiteral("a node of ") + where);
        const QString nodeWhere = QStringLiteral("node \"%1\" of %2").arg(node.Name, where);
        // Without a level a node is on level 1. TreeJson writes the level in any case, so this
        // default serves files written by hand.
        node.Level = int(ioIn.Number(object, "Level", 1, nodeWhere));
        node.Type = ioIn.Text(object, "Type", nodeWhere);
        node.Captions = NormalizedCaptions(ioIn.Texts(object, "Captions", nodeWhere));
        node.Attributes = ioIn.Text(object, "Attributes", nodeWhere);
        node.Factor = ioIn.Number(object, "Factor", 1, nodeWhere);
        node.Visible = ioIn.Bool(object, "Visible", true, nodeWhere);
        tree.Nodes.append(node);
    }
    return tree;
}

// Reads the rows in order. The strict part is the member pair, whose sign must be given as text.
TDbFormula ReadFormula(TJsonIn &ioIn, const QJsonObject &iObject, const QString &iWhere)
{
    TDbFormula formula;
    formula.Name = ioIn.Name(iObject, iWhere);
    const QString where = QStringLiteral("formula \"%1\" of %2").arg(formula.Name, iWhere);
    for (const QJsonValue &value : ioIn.Array(iObject, "Rows", where)) {
        const QJsonObject object = ioIn.Object(value, QStringLiteral("a row of ") + where);
        TDbFormulaRow row;
        row.Name = ioIn.Name(object, QStringLiteral("a row of ") + where);
        const QString rowWhere = QStringLiteral("row \"%1\" of %2").arg(row.Name, where);
        row.Kind = ioIn.Text(object, "Kind", rowWhere);
        row.Captions = NormalizedCaptions(ioIn.Texts(object, "Captions", rowWhere));
        for (const QJsonValue &memberValue : ioIn.Array(object, "Members", rowWhere)) {
            // An entry that is no array becomes an empty one, and at() past the end gives an
            // undefined value. The sign can therefore be read before the size is tested, and all
            // wrong forms end in the one message below.
            const QJsonArray pair = memberValue.toArray();
            const QString sign = pair.at(0).toString();
            if (pair.size() != 2 || (sign != QLatin1String("+") && sign != QLatin1String("-"))
                || !pair.at(1).isString()) {
                ioIn.Fail(
                    QStringLiteral("a member of %1 is not [\"+\" or \"-\", item].").arg(rowWhere));
                continue;
            }
            row.Members.append({ sign == QLatin1String("-") ? -1 : 1, pair.at(1).toString() });
        }
        formula.Rows.append(row);
    }
    return formula;
}

// Reads one dimension with all its parts. References by name, such as a subtree's node, are taken
// as plain text here; nothing is looked up until the whole database is validated.
TDbDimension ReadDimension(TJsonIn &ioIn, const QJsonObject &iObject)
{
    TDbDimension dimension;
    dimension.Name = ioIn.Name(iObject, QStringLiteral("a dimension"));
    const QString where = QStringLiteral("dimension \"%1\"").arg(dimension.Name);
    dimension.Fixed = ioIn.Bool(iObject, "Fixed", false, where);
    dimension.Group = ioIn.Text(iObject, "Group", where);
    // The test is for the key and not for an empty text: a file without the key gets the
    // dimension's own name, while a stored empty text stays empty.
    dimension.OriginalName = iObject.contains(QLatin1String("OriginalName"))
        ? ioIn.Text(iObject, "OriginalName", where)
        : dimension.Name;
    dimension.CaptionTexts = NormalizedCaptions(ioIn.Texts(iObject, "CaptionTexts", where));
    dimension.StandardAttributes = ioIn.Text(iObject, "StandardAttributes", where);
    for (const QJsonValue &value : ioIn.Array(iObject, "Items", where)) {
        const QJsonObject object = ioIn.Object(value, QStringLiteral("an item of ") + where);
        TDbItem item;
        item.Name = ioIn.Name(object, QStringLiteral("an item of ") + where);
        const QString itemWhere = QStringLiteral("item \"%1\" of %2").arg(item.Name, where);
        item.Captions = ioIn.Texts(object, "Captions", itemWhere);
        item.Attributes = ioIn.Text(object, "Attributes", itemWhere);
        // Items go in through AddItem and not straight into the list, since ReadTable later looks
        // them up with FindItem.
        dimension.AddItem(item);
    }
    for (const QJsonValue &value : ioIn.Array(iObject, "Trees", where))
        dimension.Trees.append(
            ReadTree(ioIn, ioIn.Object(value, QStringLiteral("a tree of ") + where), where));
    for (const QJsonValue &value : ioIn.Array(iObject, "Subtrees", where)) {
        const QJsonObject object = ioIn.Object(value, QStringLiteral("a subtree of ") + where);
        TDbSubtree subtree;
        subtree.Name = ioIn.Name(object, QStringLiteral("a subtree of ") + where);
        // Tree and node are optional for the parser: a missing one reads as an empty text and is
        // no error at this point.
        subtree.Tree = ioIn.Text(object, "Tree", where);
        subtree.Node = ioIn.Text(object, "Node", where);
        dimension.Subtrees.append(subtree);
    }
    for (const QJsonValue &value : ioIn.Array(iObject, "Formulas", where))
        dimension.Formulas.append(
            ReadFormula(ioIn, ioIn.Object(value, QStringLiteral("a formula of ") + where), where));
    for (const QJsonValue &value : ioIn.Array(iObject, "Distributions", where)) {
        const QJsonObject object = ioIn.Object(value, QStringLiteral("a distribution of ") + where);
        TDbDistribution distribution;
        distribution.Name = ioIn.Name(object, QStringLiteral("a distribution of ") + where);
        for (const QJsonValue &weightValue : ioIn.Array(object, "Weights", where)) {
            const QJsonArray pair = weightValue.toArray();
            // Each weight must be exactly [text, number]; a number written as text, as in ["A",
            // "2"], is refused and not converted.
            if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isDouble()) {
                ioIn.Fail(
                    QStringLiteral("a weight of distribution \"%1\" of %2 is not [item, number].")
                        .arg(distribution.Name, where));
                continue;
            }
            distribution.Weights.append({ pair.at(0).toString(), pair.at(1).toDouble() });
        }
        dimension.Distributions.append(distribution);
    }
    return dimension;
}

// Must run before ReadTablesFile, which looks up the dimensions appended here.
bool ReadDimensionsFile(const QJsonObject &iRoot, TDbDatabase &ioDatabase, QString &oError)
{
    TJsonIn in(QStringLiteral("dimensions.json"));
    for (const QJsonValue &value : in.Array(iRoot, "Dimensions", QStringLiteral("the file")))
        ioDatabase.Dimensions.append(
            ReadDimension(in, in.Object(value, QStringLiteral("a dimension"))));
    oError = in.Error();
    return !in.Failed();
}

// Builds the fields first, then the columns that fit them, then the records. iDatabase must
// already hold the dimensions, because each item name in a record is resolved to its number on the
// spot.
TDbTable ReadTable(TJsonIn &ioIn, const TDbDatabase &iDatabase, const QJsonObject &iObject)
{
    TDbTable table;
    table.Name = ioIn.Name(iObject, QStringLiteral("a table"));
    const QString where = QStringLiteral("table \"%1\"").arg(table.Name);
    for (const QJsonValue &value : ioIn.Array(iObject, "Fields", where)) {
        const QJsonObject object = ioIn.Object(value, QStringLiteral("a field of ") + where);
        TDbField field;
        field.Name = ioIn.Name(object, QStringLiteral("a field of ") + where);
        const QString fieldWhere = QStringLiteral("field \"%1\" of %2").arg(field.Name, where);
        // An absent kind reads as an empty text and ends here too, so there is no default kind.
        if (!FieldKindFromName(ioIn.Text(object, "Kind", fieldWhere), field.Kind))
            ioIn.Fail(QStringLiteral("%1 has no kind \"Dimension\", \"Double\" or \"String\".")
                          .arg(fieldWhere));
        if (field.Kind == TDbFieldKind::Dimension) {
            // The reverse of the shortcut in TableJson: without the key, the field's own name is
            // the name of its dimension.
            field.Dimension = object.contains(QLatin1String("Dimension"))
                ? ioIn.Text(object, "Dimension", fieldWhere)
                : field.Name;
        }
        table.Fields.append(field);
    }
    for (const QJsonValue &value : ioIn.Array(iObject, "Subtables", where)) {
        const QJsonObject object = ioIn.Object(value, QStringLiteral("a subtable of ") + where);
        TDbSubtable subtable;
        subtable.Name = ioIn.Name(object, QStringLiteral("a subtable of ") + where);
        const QString subWhere = QStringLiteral("subtable \"%1\" of %2").arg(subtable.Name, where);
        for (const QJsonValue &conditionValue : ioIn.Array(object, "Conditions", subWhere)) {
            const QJsonObject conditionObject = ioIn.Object(conditionValue, subWhere);
            TDbCondition condition;
            condition.Field = ioIn.Text(conditionObject, "Field", subWhere);
            // Items, From and To may all be absent, which gives empty values; the form of a
            // condition is not judged here.
            condition.Items = ioIn.Texts(conditionObject, "Items", subWhere);
            condition.From = ioIn.Text(conditionObject, "From", subWhere);
            condition.To = ioIn.Text(conditionObject, "To", subWhere);
            subtable.Conditions.append(condition);
        }
        table.Subtables.append(subtable);
    }
    for (const QJsonValue &value : ioIn.Array(iObject, "TableCalculations", where)) {
        const QJsonObject object
            = ioIn.Object(value, QStringLiteral("a table calculation of ") + where);
        TDbTableCalculation calculation;
        calculation.Name = ioIn.Name(object, QStringLiteral("a table calculation of ") + where);
        calculation.Factor = ioIn.Number(object, "Factor", 1, where);
        calculation.Fields = ioIn.Texts(object, "Fields", where);
        table.TableCalculations.append(calculation);
    }
    // Needs the complete field list and has to come before the first AppendRecord, as the columns
    // must match the fields by position.
    table.ShapeColumns();
    // Item names become item numbers of the field's dimension.
    QList<const TDbDimension *> dimensions;
    // One entry per field, null where the field has no dimension, so it can be indexed like
    // Fields. The lookup is done once per field and not once per record. The pointers hold because
    // the database is const here and no dimension is added meanwhile.
    for (const TDbField &field : std::as_const(table.Fields)) {
        const TDbDimension *dimension = nullptr;
        if (field.Kind == TDbFieldKind::Dimension) {
            dimension = iDatabase.FindDimension(field.Dimension);
            if (!dimension)
                ioIn.Fail(
                    QStringLiteral("Table \"%1\": field \"%2\" names the unknown dimension \"%3\".")
                        .arg(table.Name, field.Name, field.Dimension));
        }
        dimensions.append(dimension);
    }
    const QJsonArray records = ioIn.Array(iObject, "Records", where);
    // The test of Failed also protects the null entries above: after an unknown dimension no
    // record is read, so dimensions.at(i) is not null where it is used. It ends the loop as well
    // when the inner loop breaks after a bad value.
    for (qsizetype r = 0; r < records.size() && !ioIn.Failed(); ++r) {
        const QJsonArray values = records.at(r).toArray();
        if (values.size() != table.Fields.size()) {
            ioIn.Fail(QStringLiteral("record %1 of %2 does not hold one value per field.")
                          .arg(r + 1)
                          .arg(where));
            break;
        }
        // The record exists in the columns from here on and its cells are filled one by one. A
        // failure leaves it half filled, which does no harm because the whole load is then
        // dropped.
        const qsizetype record = table.AppendRecord();
        for (qsizetype i = 0; i < values.size(); ++i) {
            const TDbFieldKind kind = table.Fields.at(i).Kind;
            const bool number = kind == TDbFieldKind::Double;
            // Item names count as text here, so a dimension value given as a number, such as 2024
            // without quotes, is refused.
            if (number ? !values.at(i).isDouble() : !values.at(i).isString()) {
                ioIn.Fail(
                    QStringLiteral("value %1 of record %2 of %3 is not a %4.")
                        .arg(i + 1)
                        .arg(r + 1)
                        .arg(where, number ? QStringLiteral("number") : QStringLiteral("text")));
                break;
            }
            TDbColumn &column = table.Columns[i];
            if (kind == TDbFieldKind::Double) {
                column.Numbers[record] = values.at(i).toDouble();
            } else if (kind == TDbFieldKind::String) {
                column.Texts[record] = values.at(i).toString();
            } else {
                const QString item = values.at(i).toString();
                // With the items "North", "South", the text "South" is stored as 1. A negative
                // result means the name is unknown, and the message names table, record and
                // dimension so the entry can be found.
                const qsizetype index = dimensions.at(i)->FindItem(item);
                if (index < 0) {
                    ioIn.Fail(QStringLiteral("Table \"%1\": record %2 holds \"%3\", which is not "
                                             "an item of \"%4\".")
                                  .arg(table.Name)
                                  .arg(r + 1)
                                  .arg(item, dimensions.at(i)->Name));
                    break;
                }
                column.Items[record] = qint32(index);
            }
        }
    }
    return table;
}

// The database goes in twice, as the source of the dimensions and as the target of the tables.
// ReadTable sees it as const and returns the table, which is appended afterwards.
bool ReadTablesFile(const QJsonObject &iRoot, TDbDatabase &ioDatabase, QString &oError)
{
    TJsonIn in(QStringLiteral("tables.json"));
    for (const QJsonValue &value : in.Array(iRoot, "Tables", QStringLiteral("the file")))
        ioDatabase.Tables.append(
            ReadTable(in, ioDatabase, in.Object(value, QStringLiteral("a table"))));
    oError = in.Error();
    return !in.Failed();
}

// The right flags default to false, so a user entry without them has no right to change anything
// (see TServerSession::MayChange).
bool ReadUsersFile(const QJsonObject &iRoot, TDbDatabase &ioDatabase, QString &oError)
{
    TJsonIn in(QStringLiteral("users.json"));
    for (const QJsonValue &value : in.Array(iRoot, "Users", QStringLiteral("the file"))) {
        const QJsonObject object = in.Object(value, QStringLiteral("a user"));
        TDbUser user;
        user.Name = in.Name(object, QStringLiteral("a user"));
        const QString where = QStringLiteral("user \"%1\"").arg(user.Name);
        user.PasswordHash = in.Text(object, "PasswordHash", where);
        // Only the start of the hash is tested, which is common to the encoded forms of Argon2. An
        // absent hash reads as empty and fails here too, so a user without a password hash cannot
        // be loaded.
        if (!user.PasswordHash.startsWith(QLatin1String("$argon2")))
            in.Fail(QStringLiteral("%1 has no password hash.").arg(where));
        user.Sys = in.Bool(object, "Sys", false, where);
        user.Admin = in.Bool(object, "Admin", false, where);
        user.Designer = in.Bool(object, "Designer", false, where);
        user.Domain = in.Text(object, "Domain", where);
        ioDatabase.Users.append(user);
    }
    oError = in.Error();
    return !in.Failed();
}

// Reads the descriptions of the commands. Apart from the command's name, the texts are optional,
// and an absent one is the same as an empty one, which matches what CommandsJson leaves out.
bool ReadCommandsFile(const QJsonObject &iRoot, TDbDatabase &ioDatabase, QString &oError)
{
    TJsonIn in(QStringLiteral("commands.json"));
    for (const QJsonValue &value : in.Array(iRoot, "Commands", QStringLiteral("the file"))) {
        const QJsonObject object = in.Object(value, QStringLiteral("a command"));
        TDbCommandInfo info;
        info.Name = in.Name(object, QStringLiteral("a command"));
        const QString where = QStringLiteral("command \"%1\"").arg(info.Name);
        info.Group = in.Text(object, "Group", where);
        info.Description = in.Text(object, "Description", where);
        info.VersionInfo = in.Text(object, "VersionInfo", where);
        for (const QJsonValue &parameterValue : in.Array(object, "Parameters", where)) {
            const QJsonObject row
                = in.Object(parameterValue, QStringLiteral("a parameter of ") + where);
            TDbParameter parameter;
            parameter.Parameter = in.Text(row, "Parameter", where);
            parameter.ShortParameter = in.Text(row, "ShortParameter", where);
            parameter.Kind = in.Text(row, "Kind", where);
            parameter.Properties = in.Text(row, "Properties", where);
            parameter.Default = in.Text(row, "Default", where);
            parameter.Allowed = in.Text(row, "Allowed", where);
            parameter.Description = in.Text(row, "Description", where);
            parameter.VersionInfo = in.Text(row, "VersionInfo", where);
            info.Parameters.append(parameter);
        }
        for (const QJsonValue &fieldValue : in.Array(object, "Fields", where)) {
            const QJsonObject row = in.Object(fieldValue, QStringLiteral("a field of ") + where);
            TDbReplyField field;
            field.Field = in.Text(row, "Field", where);
            field.Kind = in.Text(row, "Kind", where);
            field.Properties = in.Text(row, "Properties", where);
            field.Description = in.Text(row, "Description", where);
            field.VersionInfo = in.Text(row, "VersionInfo", where);
            info.Fields.append(field);
        }
        ioDatabase.Reference.append(info);
    }
    oError = in.Error();
    return !in.Failed();
}

} // namespace

// Loads the files, validates the result and hands it over. On failure oDatabase keeps its old
// content and oError names the problem, so a running server can go on with what it had.
bool LoadDatabase(const QString &iFolder, TDbDatabase &oDatabase, QString &oError)
{
    using TReader = bool (*)(const QJsonObject &, TDbDatabase &, QString &);
    // The order matters: ReadTablesFile resolves item names against the dimensions that the reader
    // before it has added. Each reader has the same signature, so a further file needs one more
    // entry here and a branch in DatabaseFileText.
    const QPair<const char *, TReader> readers[] = {
        { "database.json", ReadDatabaseFile }, { "dimensions.json", ReadDimensionsFile },
        { "tables.json", ReadTablesFile },     { "users.json", ReadUsersFile },
        { "commands.json", ReadCommandsFile },
    };
    // A fresh object, since the readers append to its lists; reading into a filled database would
    // double its content.
    TDbDatabase database;
    for (const auto &[file, reader] : readers) {
        QJsonObject root;
        // The reader runs only if the file could be parsed, and the first failing step ends the
        // load with its own message.
        if (!ReadJsonFile(iFolder, QLatin1String(file), root, oError)
            || !reader(root, database, oError))
            return false;
    }
    // Checks that span several files have their place here, because no single reader sees the
    // finished database.
    if (!database.Validate(oError))
        return false;
    oDatabase = std::move(database);
    return true;
}

namespace {

// The text of one file (one of DatabaseFileNames) as it is saved.
QByteArray DatabaseFileText(const TDbDatabase &iDatabase, const QString &iFile)
{
    // Chooses the writer by file name. The names must match those in LoadDatabase, or a saved file
    // would not be read again.
    if (iFile == QLatin1String("database.json"))
        return DatabaseJson(iDatabase);
    if (iFile == QLatin1String("dimensions.json"))
        return DimensionsJson(iDatabase);
    if (iFile == QLatin1String("tables.json"))
        return TablesJson(iDatabase);
    if (iFile == QLatin1String("users.json"))
        return UsersJson(iDatabase);
    if (iFile == QLatin1String("commands.json"))
        return CommandsJson(iDatabase);
    // Reached only for a name without a branch above; SaveDatabase would then write an empty file,
    // so a name added to DatabaseFileNames needs a branch here.
    return {};
}

} // namespace

// Writes the files one after another and stops at the first failure; those before it then already
// hold the new content. Nothing is locked here, so the caller must keep the database from changing
// until the call returns.
bool SaveDatabase(const QString &iFolder, const TDbDatabase &iDatabase, QString &oError)
{
    // mkpath also succeeds when the folder is already there, so false means it could not be made.
    if (!QDir().mkpath(iFolder)) {
        oError = QStringLiteral("Cannot create the folder \"%1\".").arg(iFolder);
        return false;
    }
    for (const char *name : DatabaseFileNames) {
        // QSaveFile writes to a temporary file and puts it in place of the old one on commit, so
        // an interrupted save does not leave a half-written file under the real name.
        QSaveFile file(QDir(iFolder).filePath(QLatin1String(name)));
        // The three steps must run in this order. If opening or writing fails, commit is not
        // called, and the temporary file is dropped when the object goes out of scope, leaving the
        // old file as it was.
        if (!file.open(QIODevice::WriteOnly)
            || file.write(DatabaseFileText(iDatabase, QLatin1String(name))) < 0 || !file.commit()) {
            oError = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    return true;
}

} // namespace MorvexServer
