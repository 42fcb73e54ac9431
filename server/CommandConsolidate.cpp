// Consolidations: CONSOLIDATE RECORDS, CONSOLIDATE RECORDS WITH TOTALS, CONSOLIDATE TREE and
// CONSOLIDATE FORMULA. They share their field, visual and filter lines; each kind has its own
// header lines, automatic columns and rows.

#include "server/TypeServerCommand.h"
#include "server/UtilRecordSelection.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace MorvexServer {

namespace {

// The kind picks the leading columns in AddColumns and the row builder in Run. Records and Totals
// share RecordRows, which branches on the kind once its rows are sorted.
enum class TKind { Records, Totals, Tree, Formula };
// Count counts records, while CountItems counts distinct values. Which of them yields text depends
// on the field kind too, see TColumnLine::IsText.
enum class TCalc { Sum, Average, Count, CountItems, Max, Min };
// Dimension and Total columns group the rows, Value columns are aggregated from records, and the
// two Calc roles are worked out last from the other columns of the same row.
enum class TRole { Dimension, Total, Value, CalcDouble, CalcString };

// One node of a calculation. Depending on Command, Inputs holds a number, a column name or the ids
// of other items in the same group, which links the items into a graph that Evaluate walks.
struct TVisualItem
{
    QString Command;
    QString Id;
    QStringList Inputs;
};

// A calculation belongs to a CALCDOUBLE or CALCSTRING line when Name equals that line's column
// name, compared without case.
struct TVisualGroup
{
    QString Name;
    QList<TVisualItem> Items;
};

// One output column. Its index in FLines is also its index in a row's Values and Items and in
// TSortLine::Column, so lines may be appended while reading but must not be reordered or removed
// afterwards.
struct TColumnLine
{
    TRole Role = TRole::Value;
    QString Name; // the column: the caption, or the field when the caption is empty
    QString Format; // dimension lines
    TDimensionReader Reader; // dimension lines, and value lines that name a dimension
    TCalc Calc = TCalc::Sum;
    // Stays -1 when a value line names a dimension that is no field of the table. Code that
    // indexes Columns or FieldFactors with it must first check that the kind is Double or String.
    qsizetype Field = -1; // value lines on a Double or String field
    // The Double and Sum defaults matter: AddDefaultLines sets just Field for a Double field and
    // relies on them to get a SUM line.
    TDbFieldKind FieldKind = TDbFieldKind::Double;
    double Divisor = 1;
    bool Grouped = false;
    TRestrictions Groups;
    QString DateCalc; // "Year" or "YearToDate"; empty for every other word
    qint64 Offset = 0; // years
    // Points into FVisual, so FVisual must be complete before the first column line is read; a
    // later append could move the groups. Null when no group has the column's name.
    const TVisualGroup *Visual = nullptr;

    bool IsDimension() const { return Role == TRole::Dimension || Role == TRole::Total; }
    bool IsValue() const { return !IsDimension(); }
    // Has to agree with the type that Aggregate returns, because AddColumns declares the column
    // from it. For example, MAX on a dimension yields an item name and is text, while SUM on a
    // dimension counts records and is a number.
    bool IsText() const
    {
        if (Role == TRole::CalcString)
            return true;
        if (Role != TRole::Value)
            return Role != TRole::CalcDouble;
        const bool textCalc = Calc == TCalc::Sum || Calc == TCalc::Average || Calc == TCalc::Max
            || Calc == TCalc::Min;
        // COUNT and COUNTITEMS on a String field give numbers; SUM gives the joined texts.
        if (FieldKind == TDbFieldKind::String)
            return textCalc;
        if (FieldKind == TDbFieldKind::Dimension)
            return Calc == TCalc::Max || Calc == TCalc::Min;
        return false;
    }
};

// Lines apply in the order they were read: a later one decides just where the earlier ones are
// equal.
struct TSortLine
{
    qsizetype Column = -1; // index into the column lines
    bool Descending = false;
};

// The comparison is case-sensitive, so callers pass the upper-case key. On an unknown word oCalc
// is left untouched.
bool CalcFromWord(const QString &iWord, TCalc &oCalc)
{
    static const QList<QPair<QString, TCalc>> words {
        { QStringLiteral("SUM"), TCalc::Sum },
        { QStringLiteral("AVERAGE"), TCalc::Average },
        { QStringLiteral("AVG"), TCalc::Average },
        { QStringLiteral("COUNT"), TCalc::Count },
        { QStringLiteral("COUNTITEMS"), TCalc::CountItems },
        { QStringLiteral("MAX"), TCalc::Max },
        { QStringLiteral("MIN"), TCalc::Min },
    };
    for (const auto &[word, calc] : words) {
        if (word == iWord) {
            oCalc = calc;
            return true;
        }
    }
    return false;
}

// Accepts no word or "None" as 1, and otherwise just the listed powers of ten in this exact
// spelling: "1000" gives 1000, but "100" or "1000.0" makes the line invalid.
bool DivisorFromWord(const QString &iWord, double &oDivisor)
{
    if (iWord.isEmpty() || iWord.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
        oDivisor = 1;
        return true;
    }
    for (const char *word : { "1000", "10000", "100000", "1000000", "1000000000" }) {
        if (iWord == QLatin1String(word)) {
            oDivisor = QByteArray(word).toDouble();
            return true;
        }
    }
    return false;
}

// Turns a column value or script text into a number for the calculations. Text that ScriptNumber
// can't read counts as 0 instead of failing the request.
double NumberOf(const QVariant &iValue)
{
    if (iValue.typeId() == QMetaType::Double)
        return iValue.toDouble();
    double value = 0;
    return ScriptNumber(iValue.toString(), value) ? value : 0;
}

// A number is null when it is 0, a text when it is empty. The text "0" is therefore not null, so
// the type a column stores decides whether NULLS=False can drop its row.
bool IsNull(const QVariant &iValue)
{
    return iValue.typeId() == QMetaType::Double ? iValue.toDouble() == 0
                                                : iValue.toString().isEmpty();
}

// What a number line needs while the records stream by: sum, count, smallest and largest.
struct TAccumulator
{
    double Sum = 0;
    qsizetype Count = 0;
    double Min = 0;
    double Max = 0;

    // The first value seeds Min and Max, so the initial 0 doesn't take part: after 5 and 7, Min is
    // 5. Without any value both stay 0. Extremes are tracked on request, since a sum, average or
    // count doesn't read them.
    void Add(double iValue, bool iExtremes)
    {
        if (iExtremes) {
            Min = Count == 0 ? iValue : std::min(Min, iValue);
            Max = Count == 0 ? iValue : std::max(Max, iValue);
        }
        Sum += iValue;
        ++Count;
    }
};

// A streamed line, resolved to what the loop over the records reads.
struct TStream
{
    // Points straight into the table's column data, so the table must stay unchanged while the
    // records stream by.
    const double *Numbers = nullptr; // the Double field's column; null for counts
    double FieldFactor = 1;
    // Points into the TColumnLine, so FLines must not change while streams exist. Null lets every
    // selected record through.
    const TRestrictions *Groups = nullptr; // the line's own groups, when it has any
    bool Extremes = false; // MIN or MAX
};

// A value line that can be computed while the records stream by, without keeping them.
bool IsStreamed(const TColumnLine &iLine)
{
    // A date line may be computed from a second selection, and COUNTITEMS needs the set of
    // distinct values; neither fits a running accumulator.
    if (iLine.Role != TRole::Value || !iLine.DateCalc.isEmpty() || iLine.Offset != 0
        || iLine.Calc == TCalc::CountItems)
        return false;
    // A dimension has no number to add, so SUM and AVERAGE on it are counts and can stream. MAX
    // and MIN on a dimension, and text lines other than COUNT, go through Aggregate with the row's
    // positions.
    return iLine.FieldKind == TDbFieldKind::Double || iLine.Calc == TCalc::Count
        || (iLine.FieldKind == TDbFieldKind::Dimension
            && (iLine.Calc == TCalc::Sum || iLine.Calc == TCalc::Average));
}

// Must give the same result as Aggregate for the same line and records, since Values uses this for
// record rows and Aggregate for the totals above them.
QVariant Accumulated(const TColumnLine &iLine, const TAccumulator &iAccumulator)
{
    // A streamed line of a kind other than Double is a count in effect, whatever its word, and the
    // divisor doesn't apply to counts.
    if (iLine.Calc == TCalc::Count || iLine.FieldKind != TDbFieldKind::Double)
        return double(iAccumulator.Count);
    switch (iLine.Calc) {
    case TCalc::Sum:
        return iAccumulator.Sum / iLine.Divisor;
    // The divisor is applied after averaging: a sum of 6000 over 4 records with divisor 1000 gives
    // 1500 / 1000 = 1.5. No records give 0, not a division by zero.
    case TCalc::Average:
        return (iAccumulator.Count == 0 ? 0 : iAccumulator.Sum / double(iAccumulator.Count))
            / iLine.Divisor;
    case TCalc::Max:
        return iAccumulator.Max / iLine.Divisor;
    case TCalc::Min:
        return iAccumulator.Min / iLine.Divisor;
    // COUNT has returned above and COUNTITEMS isn't streamed, so this branch just completes the
    // switch.
    default:
        return 0.0;
    }
}

// One consolidation request, read and resolved against the database.
class TConsolidation
{
public:
    // Keeps references to the context, its script and its database, so an object must not outlive
    // the command call it was made for.
    TConsolidation(TCommandContext &ioContext, TKind iKind)
        : FContext(ioContext)
        , FScript(ioContext.Script)
        , FDatabase(ioContext.Database)
        , FKind(iKind)
    {
    }

    bool Run(TServerReply &oReply, QString &oError);

private:
    bool ReadHeader(QString &oError);
    bool ReadVisualLines();
    bool ReadColumnLines(QString &oError);
    bool ReadDimensionLine(const TScriptLine &iLine, TRole iRole, QString &oError);
    bool ReadValueLine(const TScriptLine &iLine, const QString &iKey, QString &oError);
    bool ReadSortLine(const TScriptLine &iLine, QString &oError);
    void AddDefaultLines();
    bool Select(QString &oError);

    // Shorthand for positions in FSelection. Positions taken from FDateFree need the overload
    // below with that selection, since the same position stands for another record there.
    QVariant Aggregate(const TColumnLine &iLine, const QList<qsizetype> &iPositions) const
    {
        return Aggregate(iLine, FSelection, iPositions);
    }
    QVariant Aggregate(const TColumnLine &iLine,
                       const TSelection &iSelection,
                       const QList<qsizetype> &iPositions) const;
    // Date calculation and offset of GROUP… lines for a records row (iItems per column line).
    void DateValues(const QList<qint32> &iItems, QVariantList &ioValues) const;
    // The value columns over a set of selection positions; dimension columns stay empty.
    // iCalculate false: the caller fills the dimension columns and calls Calculate.
    QVariantList Values(const QList<qsizetype> &iPositions,
                        bool iCalculate = true,
                        const QList<TAccumulator> *iAccumulators = nullptr) const;
    // Adds one record to the accumulators of the streamed lines.
    void Accumulate(const QList<TStream> &iStreams,
                    qsizetype iRecord,
                    qsizetype iPosition,
                    TAccumulator *ioAccumulators) const;
    void Calculate(QVariantList &ioValues) const;
    QVariant Evaluate(const TVisualGroup &iGroup,
                      qsizetype iItem,
                      const QVariantList &iValues,
                      int iDepth) const;
    QString ItemText(const TColumnLine &iLine, qint32 iItem) const;
    bool IsNullRow(const QVariantList &iValues) const;

    void AddColumns(TServerReply &oReply) const;
    bool RecordRows(TServerReply &oReply, QString &oError);
    bool TreeRows(TServerReply &oReply, QString &oError);
    bool FormulaRows(TServerReply &oReply, QString &oError);

    TCommandContext &FContext;
    const TRequestScript &FScript;
    const TDbDatabase &FDatabase;
    TKind FKind;
    // ReadHeader sets this before any other step; reading the lines, selecting and building rows
    // dereference it unchecked.
    const TDbTable *FTable = nullptr;
    const TDbSubtable *FSubtable = nullptr;
    const TDbTableCalculation *FCalculation = nullptr;
    // When set, Select hands the groups of the GROUP lines to SelectRecords together with the
    // filter lines.
    bool FGroupsToFilters = false;
    bool FNulls = true;
    // RecordRows applies the limit to rows of kind Record; total rows don't count towards it.
    qint64 FMax = std::numeric_limits<qint64>::max();
    QList<TVisualGroup> FVisual;
    QList<TColumnLine> FLines;
    QList<TSortLine> FSort;
    // Its Records list holds table record numbers. A "position" in this class is an index into
    // that list, not a record number: Factor takes a position, while the column data, the readers
    // and Matches take a record.
    TSelection FSelection;
    // For date calculations: the selection without the lines on date dimensions, and the
    // table's own date field.
    TSelection FDateFree;
    TDimensionReader FDateField;
    // True when some line has a date calculation or offset and FDateField could be opened. While
    // it is false, DateValues does nothing and such lines keep the plain aggregate over the row's
    // own records.
    bool FDates = false;
};

// Resolves the table first, because the subtable and the table calculation are looked up in it.
// The pointers kept here refer to objects inside the database.
bool TConsolidation::ReadHeader(QString &oError)
{
    QString name;
    TDbTable *table = nullptr;
    // The order of this chain matters: FindSubtable dereferences the table that FindTable has just
    // found, and the first failure ends it with its own message.
    if (!NeededName(FScript, QStringLiteral("TABLE"), name, oError)
        || !FindTable(FContext.Database, name, table, oError)
        || !FindSubtable(
            *table, Unbracket(FScript.Value(QStringLiteral("SUBTABLE"))), FSubtable, oError)
        || !MaxRecords(FScript, std::numeric_limits<qint64>::max(), FMax, oError))
        return false;
    FTable = table;
    const QString calculation = Unbracket(FScript.Value(QStringLiteral("TABLECALCULATION")));
    if (!calculation.isEmpty()) {
        const qsizetype index = FindByName(FTable->TableCalculations, calculation);
        if (index < 0) {
            oError = QStringLiteral("Table calculation \"%1\" not found in table \"%2\".")
                         .arg(calculation, FTable->Name);
            return false;
        }
        FCalculation = &FTable->TableCalculations.at(index);
    }
    FGroupsToFilters = ScriptBool(FScript.Value(QStringLiteral("GROUPSTOFILTERS")));
    // Without a NULLS line (the database value function, the console template) every row
    // stays.
    FNulls = !FScript.Has(QStringLiteral("NULLS"))
        || ScriptBool(FScript.Value(QStringLiteral("NULLS")));
    return true;
}

// VISUALGROUP starts a group, VISUALITEM an item; VISUALITEMID and VISUALITEMINPUT fill it.
bool TConsolidation::ReadVisualLines()
{
    // Each line fills the group or item read last, so the order of the lines carries the
    // structure. Lines of other keys pass through untouched.
    for (const TScriptLine &line : FScript.Lines()) {
        const QString key = line.Key.toUpper();
        if (key == QLatin1String("VISUALGROUP")) {
            FVisual.append({ line.Value.trimmed(), {} });
        } else if (FVisual.isEmpty()) {
            // An item before the first VISUALGROUP has nowhere to go and is skipped without an
            // error; the same holds for ids and inputs before the first item.
            continue;
        } else if (key == QLatin1String("VISUALITEM")) {
            FVisual.last().Items.append({ line.Value.trimmed(), {}, {} });
        } else if (FVisual.last().Items.isEmpty()) {
            continue;
        } else if (key == QLatin1String("VISUALITEMID")) {
            // A second id for the same item replaces the first, whereas inputs add up in line
            // order: the first VISUALITEMINPUT becomes input 0, the left operand.
            FVisual.last().Items.last().Id = line.Value.trimmed();
        } else if (key == QLatin1String("VISUALITEMINPUT")) {
            FVisual.last().Items.last().Inputs.append(line.Value);
        }
    }
    // Has no failing case; it returns a bool so that Run can chain it between steps that can fail.
    return true;
}

// Reads "[field or dimension].[caption].[format]", where the last two parts may be missing, and
// opens a reader that later gives each record's item.
bool TConsolidation::ReadDimensionLine(const TScriptLine &iLine, TRole iRole, QString &oError)
{
    const QStringList parts = DottedParts(iLine.Value);
    if (parts.isEmpty() || parts.size() > 3 || parts.first().isEmpty()) {
        oError = QStringLiteral("Invalid line \"%1=%2\".").arg(iLine.Key, iLine.Value);
        return false;
    }
    TColumnLine line;
    line.Role = iRole;
    // value(1) gives an empty text when the part is missing, so "[Region]" and "[Region].[]" both
    // name the column Region.
    line.Name = parts.value(1).isEmpty() ? parts.first() : parts.at(1);
    line.Format = parts.value(2);
    // A dimension field of the table by its field name, else a dimension (derived when the
    // table lacks it).
    QString dimension = parts.first();
    // A field name wins over a dimension of the same name. A field of another kind is an error and
    // doesn't fall back to the dimension.
    const qsizetype field = FTable->FindField(parts.first());
    if (field >= 0) {
        if (FTable->Fields.at(field).Kind != TDbFieldKind::Dimension) {
            oError = QStringLiteral("Field \"%1\" of table \"%2\" is not a dimension field.")
                         .arg(parts.first(), FTable->Name);
            return false;
        }
        dimension = FTable->Fields.at(field).Dimension;
    }
    if (!line.Reader.Open(FDatabase, *FTable, dimension, oError))
        return false;
    FLines.append(line);
    return true;
}

// Handles three shapes. A plain line such as SUM has one entry; a GROUP line has the field, then
// the date part, then the groups, separated by commas; a CALC line names a column and its visual
// group. iKey must already be upper case.
bool TConsolidation::ReadValueLine(const TScriptLine &iLine, const QString &iKey, QString &oError)
{
    TColumnLine line;
    QStringList entries { iLine.Value };
    QString calcWord = iKey;
    if (iKey == QLatin1String("CALCDOUBLE") || iKey == QLatin1String("CALCSTRING")) {
        line.Role = iKey == QLatin1String("CALCDOUBLE") ? TRole::CalcDouble : TRole::CalcString;
    } else if (iKey.startsWith(QLatin1String("GROUP"))) {
        line.Grouped = true;
        // Cuts off "GROUP", so GROUPSUM is parsed as SUM. Commas inside brackets don't split,
        // which lets names contain them.
        calcWord = iKey.mid(5);
        entries = SplitOutsideBrackets(iLine.Value, QLatin1Char(','));
    }
    // Built up front because three checks below report the same message with the key and value as
    // they were sent.
    const QString invalid = QStringLiteral("Invalid line \"%1=%2\".").arg(iLine.Key, iLine.Value);
    const QStringList parts = DottedParts(entries.first());
    if (parts.isEmpty() || parts.size() > 3 || parts.first().isEmpty()
        || (line.Role == TRole::Value && !CalcFromWord(calcWord, line.Calc))
        || !DivisorFromWord(parts.value(2), line.Divisor)) {
        oError = invalid;
        return false;
    }
    line.Name = parts.value(1).isEmpty() ? parts.first() : parts.at(1);
    // Calculated lines need no field. Their group is matched by column name, and the first match
    // wins; without one the column keeps its 0 or empty text.
    if (line.Role != TRole::Value) {
        for (const TVisualGroup &group : std::as_const(FVisual)) {
            if (group.Name.compare(line.Name, Qt::CaseInsensitive) == 0) {
                line.Visual = &group;
                break;
            }
        }
        FLines.append(line);
        return true;
    }
    // Same precedence as for dimension lines: a field of the table first, then a dimension by
    // name. In the second case Field stays -1 and the reader supplies the items.
    line.Field = FTable->FindField(parts.first());
    if (line.Field >= 0) {
        line.FieldKind = FTable->Fields.at(line.Field).Kind;
        if (line.FieldKind == TDbFieldKind::Dimension
            && !line.Reader.Open(
                FDatabase, *FTable, FTable->Fields.at(line.Field).Dimension, oError))
            return false;
    } else if (FDatabase.FindDimension(parts.first())) {
        line.FieldKind = TDbFieldKind::Dimension;
        if (!line.Reader.Open(FDatabase, *FTable, parts.first(), oError))
            return false;
    } else {
        oError = QStringLiteral("Field \"%1\" not found in table \"%2\".")
                     .arg(parts.first(), FTable->Name);
        return false;
    }
    // "[Off].[Dc]", then the groups: "[D].[I]" (an item, or a node of one tree) or
    // "[D].[T].[N]"; empty entries are left out.
    for (qsizetype e = 2; e < entries.size(); ++e) {
        if (entries.at(e).trimmed().isEmpty())
            continue;
        const QStringList group = DottedParts(entries.at(e));
        if (group.size() < 2 || group.size() > 3 || group.first().isEmpty()) {
            oError = invalid;
            return false;
        }
        if (!line.Groups.Add(FDatabase, *FTable, group, group.size() == 3, false, false, oError))
            return false;
    }
    // The date part is optional, but once a second entry exists it must have two parts.
    // "[-1].[Year]" sets Offset to -1 and DateCalc to "Year"; an empty first part means offset 0.
    // Offsets beyond 1000 years either way are rejected.
    if (line.Grouped && entries.size() > 1) {
        const QStringList date = DottedParts(entries.at(1));
        if (date.size() != 2
            || !ScriptInt(date.first().isEmpty() ? QStringLiteral("0") : date.first(), line.Offset)
            || qAbs(line.Offset) > 1000) {
            oError = invalid;
            return false;
        }
        // A word other than these two isn't an error: DateCalc stays empty, and the line then
        // works with the offset alone.
        for (const char *word : { "Year", "YearToDate" }) {
            if (date.at(1).compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                line.DateCalc = QLatin1String(word);
        }
    }
    FLines.append(line);
    return true;
}

// Looks the column up in the lines read so far, so a SORT line has to come after the line that
// defines its column. Both parts are required, as there is no default direction.
bool TConsolidation::ReadSortLine(const TScriptLine &iLine, QString &oError)
{
    const QStringList parts = DottedParts(iLine.Value);
    const QString direction = parts.value(1);
    if (parts.size() != 2 || parts.first().isEmpty()
        || (direction.compare(QLatin1String("Asc"), Qt::CaseInsensitive) != 0
            && direction.compare(QLatin1String("Desc"), Qt::CaseInsensitive) != 0)) {
        oError = QStringLiteral("Invalid line \"%1=%2\".").arg(iLine.Key, iLine.Value);
        return false;
    }
    // When several columns share a name, the first one is sorted by.
    for (qsizetype c = 0; c < FLines.size(); ++c) {
        if (FLines.at(c).Name.compare(parts.first(), Qt::CaseInsensitive) == 0) {
            FSort.append({ c, direction.compare(QLatin1String("Desc"), Qt::CaseInsensitive) == 0 });
            return true;
        }
    }
    oError = QStringLiteral("Sort column \"%1\" not found.").arg(parts.first());
    return false;
}

// One pass over the script in line order, which becomes the column order of the reply. Keys that
// match no branch, such as header and filter lines, are left to the other readers.
bool TConsolidation::ReadColumnLines(QString &oError)
{
    for (const TScriptLine &line : FScript.Lines()) {
        const QString key = line.Key.toUpper();
        bool ok = true;
        // Receives a result that isn't used here; the check just asks whether the word is known,
        // and ReadValueLine parses it again.
        TCalc calc;
        // TOTALDIMENSION counts for the totals kind alone, and SORT for the two kinds that produce
        // record rows; elsewhere they are ignored. AVG is accepted as a plain key, but GROUPAVG is
        // not a column line.
        if (key == QLatin1String("DIMENSION"))
            ok = ReadDimensionLine(line, TRole::Dimension, oError);
        else if (key == QLatin1String("TOTALDIMENSION") && FKind == TKind::Totals)
            ok = ReadDimensionLine(line, TRole::Total, oError);
        else if (CalcFromWord(key, calc) || key == QLatin1String("CALCDOUBLE")
                 || key == QLatin1String("CALCSTRING")
                 || (key.startsWith(QLatin1String("GROUP")) && CalcFromWord(key.mid(5), calc)
                     && key != QLatin1String("GROUPAVG")))
            ok = ReadValueLine(line, key, oError);
        else if (key == QLatin1String("SORT")
                 && (FKind == TKind::Records || FKind == TKind::Totals))
            ok = ReadSortLine(line, oError);
        if (!ok)
            return false;
    }
    return true;
}

// A records consolidation without field lines: one DIMENSION line per dimension field and one
// SUM line per Double field, in table order.
void TConsolidation::AddDefaultLines()
{
    QString error;
    for (qsizetype f = 0; f < FTable->Fields.size(); ++f) {
        const TDbField &field = FTable->Fields.at(f);
        TColumnLine line;
        line.Name = field.Name;
        if (field.Kind == TDbFieldKind::Dimension) {
            line.Role = TRole::Dimension;
            line.Reader.Open(FDatabase, *FTable, field.Dimension, error);
        } else if (field.Kind == TDbFieldKind::Double) {
            line.Field = f;
        } else {
            // Fields of other kinds, such as String, get no default column.
            continue;
        }
        FLines.append(line);
    }
}

// Fills FSelection for normal values and, when date lines need it, FDateFree for values outside
// the row's own period. Needs the header and the complete column lines.
bool TConsolidation::Select(QString &oError)
{
    // Holds pointers to groups inside FLines, which stays unchanged until both selections below
    // are done.
    QList<const TRestrictions *> groups;
    for (const TColumnLine &line : std::as_const(FLines)) {
        if (line.Grouped && !line.Groups.IsEmpty())
            groups.append(&line.Groups);
    }
    TSelectRequest request;
    request.Subtable = FSubtable;
    request.Calculation = FCalculation;
    request.Lines = FScript.LinesOf({ QStringLiteral("FILTER"),
                                      QStringLiteral("FILTERTREE"),
                                      QStringLiteral("FILTERTREEFACTOR") });
    if (FGroupsToFilters)
        request.GroupsToFilters = &groups;
    if (!SelectRecords(FDatabase, *FTable, request, FSelection, oError))
        return false;
    // For now FDates says whether any line asks for dates; it is decided again below by whether
    // the table can supply them.
    FDates = std::any_of(FLines.begin(), FLines.end(), [](const TColumnLine &iLine) {
        return !iLine.DateCalc.isEmpty() || iLine.Offset != 0;
    });
    if (!FDates)
        return true;
    // A date calculation reaches beyond the row's own date: select again without the lines on
    // date dimensions, and read the dates from the table's first fixed "Date" field.
    FDates = false;
    // The first fixed dimension of group "Date" is taken and the search ends there, even if the
    // table has more than one.
    for (const TDbField &field : FTable->Fields) {
        const TDbDimension *dimension = field.Kind == TDbFieldKind::Dimension
            ? FDatabase.FindDimension(field.Dimension)
            : nullptr;
        if (dimension && dimension->Fixed && dimension->Group == QLatin1String("Date")) {
            FDates = FDateField.Open(FDatabase, *FTable, dimension->Name, oError);
            break;
        }
    }
    // Without a usable date field the second selection is left out, and date lines keep their
    // plain value.
    if (!FDates)
        return true;
    // Drops each filter line whose first part names a dimension of group "Date". With a filter on
    // 2024 still in place, an offset of -1 would find no records of 2023.
    request.Lines.removeIf([&](const TScriptLine &iLine) {
        const TDbDimension *dimension = FDatabase.FindDimension(DottedParts(iLine.Value).value(0));
        return dimension && dimension->Group == QLatin1String("Date");
    });
    // Subtable, table calculation and the other filters stay the same, so both selections differ
    // in the date lines alone.
    return SelectRecords(FDatabase, *FTable, request, FDateFree, oError);
}

// Computes one value line over the given positions, which must belong to iSelection. It reads the
// records anew on each call, so totals, tree nodes and formula rows get correct averages and
// distinct counts that couldn't be derived from finished rows.
QVariant TConsolidation::Aggregate(const TColumnLine &iLine,
                                   const TSelection &iSelection,
                                   const QList<qsizetype> &iPositions) const
{
    const QList<qsizetype> &records = iSelection.Records;
    // A GROUP line without groups behaves like the plain line, which allows the shortcut for
    // counts below.
    const bool narrow = iLine.Grouped && !iLine.Groups.IsEmpty();
    const auto included = [&](qsizetype iPosition) {
        return !narrow || iLine.Groups.Matches(records.at(iPosition));
    };
    const TCalc calc = iLine.Calc;
    // SUM and AVERAGE on a dimension count records too, including those without an item. The test
    // comes before the switch, so COUNT is settled here for every field kind.
    if (calc == TCalc::Count
        || (iLine.FieldKind == TDbFieldKind::Dimension
            && (calc == TCalc::Sum || calc == TCalc::Average))) {
        if (!narrow)
            return double(iPositions.size());
        return double(std::count_if(iPositions.begin(), iPositions.end(), included));
    }
    switch (iLine.FieldKind) {
    case TDbFieldKind::Double: {
        const QList<double> &numbers = FTable->Columns.at(iLine.Field).Numbers;
        const double fieldFactor = iSelection.FieldFactors.at(iLine.Field);
        // The value a record contributes is its number times the factor of the field times the
        // factor of the record in this selection: 50 with factors 2 and 0.5 counts as 50.
        const auto value = [&](qsizetype iPosition) {
            return numbers.at(records.at(iPosition)) * fieldFactor * iSelection.Factor(iPosition);
        };
        double result = 0;
        qsizetype count = 0;
        if (calc == TCalc::CountItems) {
            // Distinct values are compared after the factors are applied, and the count isn't
            // divided by the divisor.
            QSet<double> distinct;
            for (qsizetype p : iPositions) {
                if (included(p))
                    distinct.insert(value(p));
            }
            return double(distinct.size());
        }
        for (qsizetype p : iPositions) {
            if (!included(p))
                continue;
            const double v = value(p);
            // The first included value replaces the initial 0; otherwise MAX over -5 and -3 would
            // give 0 instead of -3.
            if (calc == TCalc::Max)
                result = count == 0 ? v : std::max(result, v);
            else if (calc == TCalc::Min)
                result = count == 0 ? v : std::min(result, v);
            else
                result += v;
            ++count;
        }
        if (calc == TCalc::Average)
            result = count == 0 ? 0 : result / double(count);
        // One division at the end serves all remaining words: 12500 with divisor 1000 gives 12.5.
        return result / iLine.Divisor;
    }
    case TDbFieldKind::String: {
        // Texts in the table's record order, however the row gathered its records (a tree
        // node or formula row by its members, a total by its rows). The selection is in
        // record order, so its positions are too.
        QList<qsizetype> ordered;
        // Copies and sorts only when needed; record rows gather their positions in ascending order
        // and skip this.
        if (!std::is_sorted(iPositions.begin(), iPositions.end())) {
            ordered = iPositions;
            std::sort(ordered.begin(), ordered.end());
        }
        // An empty "ordered" means that the input was sorted already, since an unsorted list has
        // at least two entries.
        const QList<qsizetype> &positions = ordered.isEmpty() ? iPositions : ordered;
        const QStringList &texts = FTable->Columns.at(iLine.Field).Texts;
        // A list and not a set, because SUM shows the texts in order of first appearance: "B",
        // "A", "B" becomes "B, A". Texts that differ in case count as different here.
        QStringList distinct;
        QString extreme;
        for (qsizetype p : positions) {
            if (!included(p))
                continue;
            const QString &text = texts.at(records.at(p));
            if (text.isEmpty())
                continue;
            if (!distinct.contains(text))
                distinct.append(text);
            const int order = extreme.compare(text, Qt::CaseInsensitive);
            // "order" tells how the current extreme compares with the new text: below 0 means the
            // new text is larger. Equal texts, ignoring case, keep the one found first.
            if (extreme.isEmpty() || (calc == TCalc::Max ? order < 0 : order > 0))
                extreme = text;
        }
        switch (calc) {
        case TCalc::Sum:
            return distinct.join(QStringLiteral(", "));
        case TCalc::CountItems:
            return double(distinct.size());
        case TCalc::Max:
        case TCalc::Min:
            return extreme;
        // AVERAGE has no meaning for texts and yields an empty one, in line with IsText.
        default:
            return QString();
        }
    }
    case TDbFieldKind::Dimension: {
        QSet<qint32> distinct;
        // Item index of the best name so far; -1 means none has been found, and then the result is
        // the empty text.
        qint32 extreme = -1;
        const QList<TDbItem> &items = iLine.Reader.Dimension()->Items;
        for (qsizetype p : iPositions) {
            if (!included(p))
                continue;
            const qint32 item = iLine.Reader.ItemOf(records.at(p));
            // Records without an item in this dimension count neither as a distinct item nor
            // towards the extremes.
            if (item < 0)
                continue;
            distinct.insert(item);
            if (extreme < 0) {
                extreme = item;
                continue;
            }
            // Compares item names, not indexes, so MAX gives the last name in text order even if
            // the dimension stores its items differently.
            const int order
                = items.at(extreme).Name.compare(items.at(item).Name, Qt::CaseInsensitive);
            if (calc == TCalc::Max ? order < 0 : order > 0)
                extreme = item;
        }
        if (calc == TCalc::CountItems)
            return double(distinct.size());
        return extreme < 0 ? QString() : items.at(extreme).Name;
    }
    }
    return {};
}

// Replaces the date lines' values in a finished row. RecordRows calls it after the dimension texts
// and before Calculate, so that calculated columns see the shifted values.
void TConsolidation::DateValues(const QList<qint32> &iItems, QVariantList &ioValues) const
{
    if (!FDates)
        return;
    // The row's date: its deepest date column, else a filter to one day, month or year.
    QString date;
    const auto isDate
        = [](const TDbDimension *iDimension) { return iDimension->Group == QLatin1String("Date"); };
    for (qsizetype c = 0; c < FLines.size(); ++c) {
        const TColumnLine &line = FLines.at(c);
        if (line.IsDimension() && isDate(line.Reader.Dimension()) && iItems.at(c) >= 0) {
            const QString name = line.Reader.Dimension()->Items.at(iItems.at(c)).Name;
            // A longer name is a deeper date: "2024-03-15" wins over "2024-03", and that over
            // "2024".
            if (name.size() > date.size())
                date = name;
        }
    }
    // The fallback takes the first date filter that names exactly one item. A filter to several
    // items gives no single date and is passed over.
    for (const TRestrictions::TEntry &entry : FSelection.Restrictions.Entries()) {
        if (date.isEmpty() && isDate(entry.Reader.Dimension()) && entry.Named.size() == 1)
            date = entry.Reader.Dimension()->Items.at(entry.Named.first()).Name;
    }
    // A row without a date, such as a grand total with no date filter, fails here because its
    // first four characters aren't a number. Its date lines then keep the values already in the
    // row.
    bool yearOk = false;
    const int year = date.left(4).toInt(&yearOk);
    if (!yearOk)
        return;
    for (qsizetype c = 0; c < FLines.size(); ++c) {
        const TColumnLine &line = FLines.at(c);
        if (line.Role != TRole::Value || (line.DateCalc.isEmpty() && line.Offset == 0))
            continue;
        const QString shifted
            = QStringLiteral("%1").arg(year + line.Offset, 4, 10, QLatin1Char('0'));
        // With an offset alone the period has the row's own length: "2024-03" and -1 give from and
        // to "2023-03", which covers that whole month.
        QString from = shifted + date.mid(4);
        QString to = from;
        if (!line.DateCalc.isEmpty()) {
            from = shifted + QStringLiteral("-01-01");
            // "Year" and a bare year run to December 31. Otherwise YearToDate ends at the row's
            // date: "2024-03-15" with -1 ends on "2023-03-15", and "2024-03" ends on "2023-03-99".
            // No real day is 99, so each day of March compares as lower and is included.
            to = line.DateCalc == QLatin1String("Year") || date.size() == 4
                ? shifted + QStringLiteral("-12-31")
                : shifted + date.mid(4) + QStringLiteral("-99").right(date.size() == 7 ? 3 : 0);
        }
        // The records of the period that match the row's other dimension columns.
        QList<qsizetype> positions;
        for (qsizetype p = 0; p < FDateFree.Records.size(); ++p) {
            const qsizetype record = FDateFree.Records.at(p);
            // Compared on the shorter of the two texts: "2023-12-31" lies in "2023".
            const QString day = FDateField.NameOf(record);
            const qsizetype length = std::min(day.size(), from.size());
            // Texts of this form sort like the dates they stand for, so plain string comparison is
            // enough. Records without a date are left out.
            if (day.isEmpty() || day.left(length) < from.left(length)
                || day.left(length) > to.left(length))
                continue;
            bool match = true;
            // An item of -1 sets no condition, which is how total rows leave their deeper columns
            // open. Date columns are skipped because the period has replaced them.
            for (qsizetype d = 0; d < FLines.size() && match; ++d) {
                const TColumnLine &dimension = FLines.at(d);
                if (dimension.IsDimension() && !isDate(dimension.Reader.Dimension())
                    && iItems.at(d) >= 0)
                    match = dimension.Reader.ItemOf(record) == iItems.at(d);
            }
            if (match)
                positions.append(p);
        }
        // The positions index FDateFree, so that selection must be passed with them. The line's
        // own groups are still applied inside Aggregate.
        ioValues[c] = Aggregate(line, FDateFree, positions);
    }
}

void TConsolidation::Accumulate(const QList<TStream> &iStreams,
                                qsizetype iRecord,
                                qsizetype iPosition,
                                TAccumulator *ioAccumulators) const
{
    // Read once per record and shared by all streams, as it depends on the position alone.
    const double factor = FSelection.Factor(iPosition);
    // Moves in step with iStreams, also past a stream whose groups reject the record; otherwise
    // the next values would land in the wrong line's accumulator.
    TAccumulator *accumulator = ioAccumulators;
    for (const TStream &stream : iStreams) {
        if (!stream.Groups || stream.Groups->Matches(iRecord)) {
            // A stream without numbers adds 0, since Accumulated reads nothing but its Count.
            accumulator->Add(stream.Numbers ? stream.Numbers[iRecord] * stream.FieldFactor * factor
                                            : 0,
                             stream.Extremes);
        }
        ++accumulator;
    }
}

QVariantList TConsolidation::Values(const QList<qsizetype> &iPositions,
                                    bool iCalculate,
                                    const QList<TAccumulator> *iAccumulators) const
{
    QVariantList values;
    values.reserve(FLines.size());
    // Numbers the accumulators by the streamed lines in FLines order. RecordRows builds its
    // streams with the same IsStreamed test in the same order, so the two have to change together.
    qsizetype streamed = 0;
    for (const TColumnLine &line : FLines) {
        // Without accumulators every value line is aggregated from the positions, which is what
        // totals, tree nodes and formula rows use.
        if (iAccumulators && IsStreamed(line))
            values.append(Accumulated(line, iAccumulators->at(streamed++)));
        else if (line.Role == TRole::Value)
            values.append(Aggregate(line, iPositions));
        else if (line.IsDimension() || line.Role == TRole::CalcString)
            values.append(QString());
        else
            values.append(0.0);
    }
    // Callers that still have to fill dimension texts or date values pass false, since a
    // calculation run now would read placeholders.
    if (iCalculate)
        Calculate(values);
    return values;
}

// The calculated fields, from their visual groups; without a group 0 or the empty text.
void TConsolidation::Calculate(QVariantList &ioValues) const
{
    // Columns are calculated in line order and written back at once, so a calculation can use an
    // earlier calculated column. A later one still holds what the row had before, at first its
    // placeholder.
    for (qsizetype c = 0; c < FLines.size(); ++c) {
        const TColumnLine &line = FLines.at(c);
        if ((line.Role != TRole::CalcDouble && line.Role != TRole::CalcString) || !line.Visual)
            continue;
        const QList<TVisualItem> &items = line.Visual->Items;
        // The output item: the first whose id no other item names as an input.
        qsizetype output = -1;
        for (qsizetype i = 0; i < items.size() && output < 0; ++i) {
            // An item naming itself doesn't count, and an item without an id can't be named by
            // others, so it qualifies as output at once.
            const bool named
                = std::any_of(items.begin(), items.end(), [&](const TVisualItem &iOther) {
                      return &iOther != &items.at(i) && !items.at(i).Id.isEmpty()
                          && iOther.Inputs.contains(items.at(i).Id);
                  });
            if (!named)
                output = i;
        }
        // If every item is an input of another, as in a closed cycle, there is no output and the
        // column stays as it was.
        if (output < 0)
            continue;
        const QVariant value = Evaluate(*line.Visual, output, ioValues, 0);
        // CALCDOUBLE turns a text result into a number, and CALCSTRING writes a number with up to
        // 15 significant digits, so 0.5 becomes "0.5".
        if (line.Role == TRole::CalcDouble)
            ioValues[c] = NumberOf(value);
        else
            ioValues[c] = value.typeId() == QMetaType::Double
                ? QString::number(value.toDouble(), 'g', 15)
                : value.toString();
    }
}

// Computes one item by recursion through its operands. It works on a single row's values, with
// iDepth counting the steps from the output item.
QVariant TConsolidation::Evaluate(const TVisualGroup &iGroup,
                                  qsizetype iItem,
                                  const QVariantList &iValues,
                                  int iDepth) const
{
    const TVisualItem &item = iGroup.Items.at(iItem);
    const QString command = item.Command.toLower();
    if (command == QLatin1String("number"))
        return NumberOf(item.Inputs.value(0));
    if (command == QLatin1String("field")) {
        const QString name = item.Inputs.value(0).trimmed();
        // Any column can be read by name, also a dimension text; the first match wins and an
        // unknown name gives 0. Text is turned into a number when it is used as an operand.
        for (qsizetype c = 0; c < FLines.size(); ++c) {
            if (FLines.at(c).Name.compare(name, Qt::CaseInsensitive) == 0)
                return iValues.at(c);
        }
        return 0.0;
    }
    // Operators take the items their first two inputs name; a cycle or a missing input is 0.
    const auto operand = [&](int iInput) {
        const QString id = item.Inputs.value(iInput).trimmed();
        // A chain without repetition can't be deeper than the number of items, so going beyond
        // that means a cycle. The limit ends the recursion with 0.
        if (id.isEmpty() || iDepth > iGroup.Items.size())
            return 0.0;
        for (qsizetype i = 0; i < iGroup.Items.size(); ++i) {
            if (iGroup.Items.at(i).Id == id)
                return NumberOf(Evaluate(iGroup, i, iValues, iDepth + 1));
        }
        return 0.0;
    };
    // Division by zero gives 0, so division, percent and percentdeviation don't put infinity or
    // NaN into a row for a zero divisor.
    const auto quotient = [](double iA, double iB) { return iB == 0 ? 0.0 : iA / iB; };
    if (command == QLatin1String("addition"))
        return operand(0) + operand(1);
    if (command == QLatin1String("subtraction"))
        return operand(0) - operand(1);
    if (command == QLatin1String("multiplication"))
        return operand(0) * operand(1);
    if (command == QLatin1String("division"))
        return quotient(operand(0), operand(1));
    // For example, 30 and 120 give 0.25 * 100 = 25.
    if (command == QLatin1String("percent"))
        return quotient(operand(0), operand(1)) * 100;
    if (command == QLatin1String("percentdeviation")) {
        // The deviation is relative to the second operand: 120 against 100 gives (120 - 100) / 100
        // * 100 = 20.
        const double b = operand(1);
        return quotient(operand(0) - b, b) * 100;
    }
    // An unknown command counts as 0, like a missing operand, and doesn't fail the request.
    return 0.0;
}

// A negative item means that the record has none in this dimension, or that a total leaves the
// column open; both show an empty text.
QString TConsolidation::ItemText(const TColumnLine &iLine, qint32 iItem) const
{
    if (iItem < 0)
        return QString();
    const TDbItem &item = iLine.Reader.Dimension()->Items.at(iItem);
    return FormatItem(iLine.Format, item.Name, item.Captions, item.Attributes);
}

bool TConsolidation::IsNullRow(const QVariantList &iValues) const
{
    bool anyValue = false;
    for (qsizetype c = 0; c < FLines.size(); ++c) {
        // Dimension texts don't keep a row alive. Calculated columns do count as values, so a
        // non-zero calculation keeps a row whose sums are all 0.
        if (!FLines.at(c).IsValue())
            continue;
        anyValue = true;
        if (!IsNull(iValues.at(c)))
            return false;
    }
    return anyValue; // a row without value columns is never empty
}

// The leading columns must match, in number and order, the values that TreeRows, FormulaRows and
// the totals part of RecordRows put in front of each row.
void TConsolidation::AddColumns(TServerReply &oReply) const
{
    switch (FKind) {
    case TKind::Tree:
        oReply.AddField(QStringLiteral("Level"), QStringLiteral("Integer"));
        oReply.AddStringFields({ QStringLiteral("Kind"), QStringLiteral("Item") });
        break;
    case TKind::Formula:
        oReply.AddStringFields({ QStringLiteral("Kind"), QStringLiteral("Item") });
        break;
    case TKind::Totals:
        oReply.AddField(QStringLiteral("Level"), QStringLiteral("Integer"));
        oReply.AddStringFields({ QStringLiteral("Kind"), QStringLiteral("Text") });
        break;
    case TKind::Records:
        break;
    }
    for (const TColumnLine &line : FLines)
        oReply.AddField(line.Name,
                        line.IsText() ? QStringLiteral("String") : QStringLiteral("Double"));
}

struct TResultRow
{
    QList<qint32> Items; // per column line: the item of a dimension column, else -1
    // Filled when some value line can't stream, and for the totals kind, which joins the positions
    // of several rows.
    QList<qsizetype> Positions; // selection positions, when a line needs them
    QList<TAccumulator> Accumulators; // per streamed line
    QVariantList Values;
};

// Groups the selected records by their dimension items in one pass, computes and sorts the rows,
// and then writes them either directly or with totals above them.
bool TConsolidation::RecordRows(TServerReply &oReply, QString &)
{
    // Total dimensions first in their line order, then the other dimension columns.
    QList<qsizetype> dimensions;
    qsizetype totalCount = 0;
    for (qsizetype c = 0; c < FLines.size(); ++c) {
        if (FLines.at(c).Role == TRole::Total) {
            // Inserting at the running count keeps the totals in front and in line order. Lines
            // Dimension A, Total B, Dimension C give B, A, C, and the first totalCount entries are
            // the total levels used below.
            dimensions.insert(totalCount++, c);
        } else if (FLines.at(c).Role == TRole::Dimension) {
            dimensions.append(c);
        }
    }
    QList<TResultRow> rows;
    const qsizetype selected = FSelection.Records.size();
    // Lines that stream keep no positions; totals and the other lines need them.
    QList<TStream> streamed;
    bool needPositions = FKind == TKind::Totals;
    for (const TColumnLine &line : std::as_const(FLines)) {
        if (IsStreamed(line)) {
            TStream stream;
            // COUNT lines and lines on a dimension leave Numbers null, which makes Accumulate
            // count them. Field may be -1 for a dimension, so the check has to come before the
            // column is read.
            if (line.FieldKind == TDbFieldKind::Double && line.Calc != TCalc::Count) {
                stream.Numbers = FTable->Columns.at(line.Field).Numbers.constData();
                stream.FieldFactor = FSelection.FieldFactors.at(line.Field);
            }
            if (line.Grouped && !line.Groups.IsEmpty())
                stream.Groups = &line.Groups;
            stream.Extremes = line.Calc == TCalc::Min || line.Calc == TCalc::Max;
            streamed.append(stream);
        } else if (line.Role == TRole::Value) {
            // Date lines end up here as well: they need positions for the value they keep when
            // DateValues doesn't replace it.
            needPositions = true;
        }
    }
    if (dimensions.isEmpty()) {
        // Exactly one row over all selected records, also when none are selected.
        TResultRow row;
        // No dimension columns means no items, so DateValues can take its date from a filter
        // alone.
        row.Items.fill(-1, FLines.size());
        row.Positions.resize(selected);
        std::iota(row.Positions.begin(), row.Positions.end(), qsizetype(0));
        row.Accumulators.resize(streamed.size());
        for (qsizetype p = 0; p < selected; ++p)
            Accumulate(streamed, FSelection.Records.at(p), p, row.Accumulators.data());
        rows.append(row);
    } else {
        // Rows keyed by their items in a mixed radix (item + 1 per dimension); a key that does
        // not fit 64 bits falls back to the item bytes.
        quint64 radix = 1;
        bool fits = true;
        QList<quint64> scales;
        for (qsizetype c : std::as_const(dimensions)) {
            // With dimensions of 3 and 5 items the sizes are 4 and 6, the scales 1 and 4, and the
            // key space is 24. Items 2 and 4 give key 3 * 1 + 5 * 4 = 23, the largest one.
            scales.append(radix);
            // One more than the item count, because 0 is reserved for records without an item (-1
            // + 1).
            const quint64 size = quint64(FLines.at(c).Reader.Dimension()->Items.size()) + 1;
            // Dividing the limit tests for overflow before multiplying, as an overflowed product
            // would wrap around and look small.
            if (radix > std::numeric_limits<quint64>::max() / size)
                fits = false;
            else
                radix *= size;
        }
        // A small key space is indexed directly, a larger one hashed.
        const bool dense = fits && radix <= (quint64(1) << 20);
        // Holds row number plus one, as do both hashes, so that the 0 of a fresh entry means there
        // is no row yet.
        std::vector<qsizetype> rowOfKey(dense ? size_t(radix) : 0, 0);
        QHash<quint64, qsizetype> byKey;
        QHash<QByteArray, qsizetype> byBytes;
        // One buffer reused for each record. Columns that aren't dimensions stay at -1, so its
        // bytes differ between records by the dimension items alone and can serve as the hash key.
        QList<qint32> items(FLines.size(), -1);
        QList<const TDimensionReader *> readers;
        for (qsizetype c : std::as_const(dimensions))
            readers.append(&FLines.at(c).Reader);
        qint32 *itemData = items.data();
        // The accumulators of every row side by side, row after row: the loop touches one
        // small block instead of a list per row.
        const qsizetype width = streamed.size();
        std::vector<TAccumulator> accumulators;
        for (qsizetype p = 0; p < selected; ++p) {
            const qsizetype record = FSelection.Records.at(p);
            quint64 key = 0;
            for (qsizetype d = 0; d < readers.size(); ++d) {
                const qint32 item = readers.at(d)->ItemOf(record);
                itemData[dimensions.at(d)] = item;
                // When the keys don't fit 64 bits this sum has no meaning and isn't used; the byte
                // key below takes its place.
                key += quint64(item + 1) * scales.at(d);
            }
            // A reference into the chosen lookup, so that assigning a new row number below also
            // stores it for the following records with the same items.
            qsizetype &row = dense ? rowOfKey[size_t(key)]
                : fits             ? byKey[key]
                       : byBytes[QByteArray(reinterpret_cast<const char *>(items.data()),
                                            items.size() * qsizetype(sizeof(qint32)))];
            if (row == 0) {
                // A deep copy: itemData keeps writing into items.
                rows.append({ QList<qint32>(items.begin(), items.end()), {}, {}, {} });
                // Adds a zeroed block for the new row. This may move the whole buffer, so its
                // address is taken again for each record below.
                accumulators.resize(accumulators.size() + size_t(width));
                // Stored after the append, so the first row gets 1; uses below subtract one.
                row = rows.size();
            }
            if (needPositions)
                rows[row - 1].Positions.append(p);
            Accumulate(streamed, record, p, accumulators.data() + (row - 1) * width);
        }
        // Once the loop is over, each row gets its own slice of the shared buffer, in the list
        // form that Values expects.
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const TAccumulator *first = accumulators.data() + r * width;
            rows[r].Accumulators = QList<TAccumulator>(first, first + width);
        }
    }
    for (TResultRow &row : rows) {
        // Calculation is put off, because calculated columns may read the dimension texts and the
        // date values filled in next.
        row.Values = Values(row.Positions, false, &row.Accumulators);
        for (qsizetype c : std::as_const(dimensions))
            row.Values[c] = ItemText(FLines.at(c), row.Items.at(c));
        // Has to run before Calculate, or calculated columns would use the values for the
        // unshifted period.
        DateValues(row.Items, row.Values);
        Calculate(row.Values);
    }
    // Totals first, then the SORT lines, then the dimension columns in item order.
    const auto compareItems
        = [&](const TResultRow &iA, const TResultRow &iB, qsizetype iFrom, qsizetype iTo) {
              // Compares item indexes, not texts, over the dimension range from iFrom up to but
              // without iTo. Records without an item (-1) come first.
              for (qsizetype d = iFrom; d < iTo; ++d) {
                  const qsizetype c = dimensions.at(d);
                  if (iA.Items.at(c) != iB.Items.at(c))
                      return iA.Items.at(c) < iB.Items.at(c) ? -1 : 1;
              }
              return 0;
          };
    std::stable_sort(rows.begin(), rows.end(), [&](const TResultRow &iA, const TResultRow &iB) {
        // The total dimensions outrank the SORT lines, so rows of one total stay adjacent. The
        // grouping below depends on that.
        if (const int order = compareItems(iA, iB, 0, totalCount))
            return order < 0;
        for (const TSortLine &sort : std::as_const(FSort)) {
            const QVariant &a = iA.Values.at(sort.Column);
            const QVariant &b = iB.Values.at(sort.Column);
            int order = 0;
            // A column holds the same type in every row, so looking at one side is enough. Texts
            // are compared without case.
            if (a.typeId() == QMetaType::Double)
                order = a.toDouble() < b.toDouble() ? -1 : (b.toDouble() < a.toDouble() ? 1 : 0);
            else
                order = a.toString().compare(b.toString(), Qt::CaseInsensitive);
            if (order != 0)
                return sort.Descending ? order > 0 : order < 0;
        }
        // Two rows differ in at least one item, so this last comparison leaves no ties and the
        // order is fully determined.
        return compareItems(iA, iB, totalCount, dimensions.size()) < 0;
    });
    // The single row of a request without dimension columns stays even when all its values are
    // empty.
    const bool dropNulls = !FNulls && !dimensions.isEmpty();

    if (FKind == TKind::Records) {
        for (const TResultRow &row : std::as_const(rows)) {
            // Compared with the rows written, so rows dropped as empty don't use up the limit.
            if (oReply.RecordCount() >= FMax)
                break;
            if (dropNulls && IsNullRow(row.Values))
                continue;
            oReply.AddRecord(row.Values);
        }
        return true;
    }

    // Records with totals: totals above their records, levels from 1, each row at most one
    // level deeper than the one before.
    struct TOut
    {
        int Level;
        bool Total;
        // Remembered because the decision to drop an empty total depends on rows that are added
        // after it.
        bool Null;
        QVariantList Record;
    };
    QList<TOut> out;
    // Without the line, or with any value but "None", the grand total is written.
    const bool grand = Unbracket(FScript.Value(QStringLiteral("GRANDTOTALPOSITION")))
                           .compare(QLatin1String("None"), Qt::CaseInsensitive)
        != 0;
    const auto totalRow = [&](int iLevel, const QString &iText, QVariantList iValues) {
        out.append({ iLevel,
                     true,
                     IsNullRow(iValues),
                     QVariantList { iLevel, QStringLiteral("Total"), iText } + iValues });
    };
    const int base = grand ? 1 : 0;
    if (grand) {
        QList<qsizetype> all(selected);
        std::iota(all.begin(), all.end(), qsizetype(0));
        // Computed from all selected records, not from the rows, so an average is weighted by
        // records. This is also why the totals kind keeps the positions.
        QVariantList values = Values(all, false);
        DateValues(QList<qint32>(FLines.size(), -1), values);
        Calculate(values);
        totalRow(1, QStringLiteral("Total"), values);
    }
    qint64 records = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const TResultRow &row = rows.at(r);
        for (qsizetype t = 0; t < totalCount; ++t) {
            // A total opens where its leading items differ from the previous row's. With two total
            // dimensions, rows (1,1) and (1,2) give two totals before the first row and just the
            // second-level one before the next.
            if (r > 0 && compareItems(rows.at(r - 1), row, 0, t + 1) == 0)
                continue;
            QList<qsizetype> positions;
            // Sorting has put the rows of one total next to each other, so scanning ahead to the
            // first difference finds them all.
            for (qsizetype g = r; g < rows.size() && compareItems(rows.at(g), row, 0, t + 1) == 0;
                 ++g)
                positions += rows.at(g).Positions;
            QVariantList values = Values(positions, false);
            QList<qint32> items(FLines.size(), -1);
            // Columns below this total's level keep an empty text and item -1, so DateValues sets
            // no condition on them.
            for (qsizetype d = 0; d <= t; ++d) {
                const qsizetype c = dimensions.at(d);
                values[c] = ItemText(FLines.at(c), row.Items.at(c));
                items[c] = row.Items.at(c);
            }
            DateValues(items, values);
            Calculate(values);
            const qsizetype c = dimensions.at(t);
            const qint32 item = row.Items.at(c);
            // With a grand total and two total dimensions the levels are 1, then 2 and 3, and 4
            // for the records. Without a grand total each is one lower.
            totalRow(int(base + t + 1),
                     item < 0 ? QString() : FLines.at(c).Reader.Dimension()->Items.at(item).Name,
                     values);
        }
        // The loop goes on after the limit is reached, so the remaining totals are still written;
        // just the record rows are held back.
        if (records >= FMax || (dropNulls && IsNullRow(row.Values)))
            continue;
        ++records;
        const int level = int(base + totalCount + 1);
        out.append({ level,
                     false,
                     false,
                     QVariantList { level, QStringLiteral("Record"), QString() } + row.Values });
    }
    // NULLS=False: a total goes when its values are empty and no row below it stays.
    QList<bool> keep(out.size(), true);
    // Goes backwards so that the rows below a total are already decided when the total is looked
    // at.
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (!out.at(i).Total || !dropNulls || !out.at(i).Null)
            continue;
        bool below = false;
        // The rows below a total are those that follow with a deeper level. The scan ends at the
        // first row of the same or a higher level, or as soon as one that stays is found.
        for (qsizetype j = i + 1; j < out.size() && out.at(j).Level > out.at(i).Level && !below;
             ++j)
            below = keep.at(j);
        keep[i] = below;
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (keep.at(i))
            oReply.AddRecord(out.at(i).Record);
    }
    return true;
}

// The selection positions per item of a dimension.
QList<QList<qsizetype>> PositionsByItem(const TSelection &iSelection,
                                        const TDimensionReader &iReader)
{
    // Indexed by item, with an empty list for items no record uses. Positions within a list
    // ascend, and records without an item appear in no list.
    QList<QList<qsizetype>> byItem(iReader.Dimension()->Items.size());
    for (qsizetype p = 0; p < iSelection.Records.size(); ++p) {
        const qint32 item = iReader.ItemOf(iSelection.Records.at(p));
        if (item >= 0)
            byItem[item].append(p);
    }
    return byItem;
}

// Tells which columns can be added up from parts with factors or signs. An average, an extreme or
// a joined text can't, and is taken from the records.
bool IsSignedSum(const TColumnLine &iLine)
{
    return iLine.Role == TRole::Value && iLine.Calc == TCalc::Sum
        && iLine.FieldKind == TDbFieldKind::Double;
}

// Computes every node of the chosen range first and writes afterwards, because a parent's sum and
// the NULLS rule both depend on its descendants' values.
bool TConsolidation::TreeRows(TServerReply &oReply, QString &oError)
{
    if (!FScript.Has(QStringLiteral("TREE"))) {
        oError = MissingKey(QStringLiteral("TREE"));
        return false;
    }
    const QString treeValue = FScript.Value(QStringLiteral("TREE"));
    const QStringList parts = DottedParts(treeValue);
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
        oError = QStringLiteral("Invalid line \"TREE=%1\".").arg(treeValue);
        return false;
    }
    TDimensionReader reader;
    if (!reader.Open(FDatabase, *FTable, parts.at(0), oError))
        return false;
    const TDbDimension &dimension = *reader.Dimension();
    const TDbTree *found = nullptr;
    // A half-open range of node indexes, narrowed by SUBTREE when it is given.
    qsizetype begin = 0;
    qsizetype end = 0;
    if (!FindTree(dimension, parts.at(1), found, oError)
        || !TreeRange(dimension,
                      *found,
                      Unbracket(FScript.Value(QStringLiteral("SUBTREE"))),
                      begin,
                      end,
                      oError))
        return false;
    const TDbTree &tree = *found;
    qint64 maxLevel = 0;
    const QString level = FScript.Value(QStringLiteral("LEVEL"), QStringLiteral("0"));
    // 0, also the default, means no limit on the depth; negative numbers and text are rejected.
    if (!ScriptInt(level, maxLevel) || maxLevel < 0) {
        oError = QStringLiteral("Invalid value \"%1\" for \"LEVEL\".").arg(level);
        return false;
    }
    const bool sumsOnly = ScriptBool(FScript.Value(QStringLiteral("SUMSONLY")));
    const bool itemFactor = ScriptBool(FScript.Value(QStringLiteral("ITEMFACTOR")));
    const QString format = Unbracket(FScript.Value(QStringLiteral("FORMAT")));

    const QList<QList<qsizetype>> byItem = PositionsByItem(FSelection, reader);
    const qsizetype count = end - begin;
    QList<QVariantList> values(count);
    // Children first, so that ITEMFACTOR can add up the children's sums.
    for (qsizetype i = end - 1; i >= begin; --i) {
        const TDbTreeNode &node = tree.Nodes.at(i);
        QList<qsizetype> positions;
        for (const auto &[leaf, factor] : tree.Leaves(i)) {
            // A leaf whose name is no item of the dimension contributes no records. The leaf's
            // factor isn't used here; factors take effect in the ITEMFACTOR step.
            const qsizetype item = dimension.FindItem(tree.Nodes.at(leaf).Name);
            if (item >= 0)
                positions += byItem.at(item);
        }
        QVariantList row = Values(positions);
        // Replaces the signed sums of inner nodes by the weighted sums of their direct children.
        // Other columns keep the aggregate over the leaves' records.
        if (itemFactor && !node.IsItem()) {
            for (qsizetype c = 0; c < FLines.size(); ++c) {
                if (!IsSignedSum(FLines.at(c)))
                    continue;
                double sum = 0;
                // Starts at the first child and jumps to the end of each branch, so grandchildren
                // aren't added twice. Children valued 100 with factor 1 and 30 with factor -1 give
                // 70.
                for (qsizetype child = i + 1; child < tree.BranchEnd(i);
                     child = tree.BranchEnd(child))
                    sum += values.at(child - begin).at(c).toDouble() * tree.Nodes.at(child).Factor;
                row[c] = sum;
            }
            // Values has already calculated these columns from the unweighted sums, so they must
            // be worked out again.
            Calculate(row);
        }
        values[i - begin] = row;
    }
    const bool dropNulls = !FNulls;
    // Levels count from the start of the range: if its first node is at level 3, the offset is 2
    // and that node is written as level 1.
    const int offset = begin < end ? tree.Nodes.at(begin).Level - 1 : 0;
    for (qsizetype i : tree.Shown(begin, end, false)) {
        const TDbTreeNode &node = tree.Nodes.at(i);
        const int rowLevel = node.Level - offset;
        if ((maxLevel > 0 && rowLevel > maxLevel) || (sumsOnly && node.IsItem()))
            continue;
        // NULLS=False: dropped only when it and every visible descendant are empty.
        const QList<qsizetype> branch = tree.Shown(i, tree.BranchEnd(i), false);
        // The branch isn't cut by LEVEL or SUMSONLY, so a node also stays for the sake of a
        // non-empty descendant that isn't written itself.
        if (dropNulls && std::all_of(branch.begin(), branch.end(), [&](qsizetype iNode) {
                return IsNullRow(values.at(iNode - begin));
            }))
            continue;
        QStringList captions;
        QString attributes;
        dimension.NodeTexts(node, captions, attributes);
        oReply.AddRecord(QVariantList { rowLevel,
                                        node.Type,
                                        FormatItem(format, node.Name, captions, attributes) }
                         + values.at(i - begin));
    }
    return true;
}

// Writes one row per row of the stored formula, in its order. An Item row takes its own records;
// any other kind combines its members.
bool TConsolidation::FormulaRows(TServerReply &oReply, QString &oError)
{
    if (!FScript.Has(QStringLiteral("FORMULA"))) {
        oError = MissingKey(QStringLiteral("FORMULA"));
        return false;
    }
    const QString formulaValue = FScript.Value(QStringLiteral("FORMULA"));
    const QStringList parts = DottedParts(formulaValue);
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
        oError = QStringLiteral("Invalid line \"FORMULA=%1\".").arg(formulaValue);
        return false;
    }
    TDimensionReader reader;
    if (!reader.Open(FDatabase, *FTable, parts.at(0), oError))
        return false;
    const TDbDimension &dimension = *reader.Dimension();
    const qsizetype formulaIndex = FindByName(dimension.Formulas, parts.at(1));
    if (formulaIndex < 0) {
        oError = QStringLiteral("Formula \"%1\" not found in dimension \"%2\".")
                     .arg(parts.at(1), dimension.Name);
        return false;
    }
    const QString format = Unbracket(FScript.Value(QStringLiteral("FORMAT")));
    const QList<QList<qsizetype>> byItem = PositionsByItem(FSelection, reader);
    // A name that is no item of the dimension gives no positions, so its row or member counts as
    // empty and the request goes on.
    const auto positionsOf = [&](const QString &iItem) {
        const qsizetype item = dimension.FindItem(iItem);
        return item < 0 ? QList<qsizetype>() : byItem.at(item);
    };
    for (const TDbFormulaRow &formulaRow : dimension.Formulas.at(formulaIndex).Rows) {
        const bool isItem = formulaRow.Kind == QLatin1String("Item");
        QVariantList values;
        // The formula row's own captions are the default; an Item row takes over those of the
        // dimension item when it exists.
        QStringList captions = formulaRow.Captions;
        QString attributes;
        if (isItem) {
            values = Values(positionsOf(formulaRow.Name));
            const qsizetype item = dimension.FindItem(formulaRow.Name);
            if (item >= 0) {
                captions = dimension.Items.at(item).Captions;
                attributes = dimension.Items.at(item).Attributes;
            }
        } else {
            // SUM is the signed sum of the members' values; other words aggregate the
            // members' records.
            QList<qsizetype> positions;
            // Joins the members' records whatever their sign, for the columns that aren't signed
            // sums. Positions may end up unsorted, which Aggregate handles for texts.
            for (const TDbFormulaMember &member : formulaRow.Members)
                positions += positionsOf(member.Item);
            values = Values(positions);
            for (qsizetype c = 0; c < FLines.size(); ++c) {
                if (!IsSignedSum(FLines.at(c)))
                    continue;
                double sum = 0;
                // Each member is aggregated on its own and then signed: 500 with sign 1 and 200
                // with sign -1 give 300.
                for (const TDbFormulaMember &member : formulaRow.Members)
                    sum += member.Sign
                        * Aggregate(FLines.at(c), positionsOf(member.Item)).toDouble();
                values[c] = sum;
            }
            // Repeats the calculation on the signed sums, since Values worked with the unsigned
            // ones.
            Calculate(values);
        }
        if (!FNulls && IsNullRow(values))
            continue;
        oReply.AddRecord(QVariantList { formulaRow.Kind,
                                        FormatItem(format, formulaRow.Name, captions, attributes) }
                         + values);
    }
    return true;
}

// The order is fixed: header, visual groups, column lines, selection, column declarations, rows.
// Each step reads members that an earlier one filled, and a failure stops with the text in oError.
bool TConsolidation::Run(TServerReply &oReply, QString &oError)
{
    // Visual lines come before column lines, as calculated columns keep pointers to the groups.
    if (!ReadHeader(oError) || !ReadVisualLines() || !ReadColumnLines(oError))
        return false;
    // Must happen before Select and AddColumns, which both go through FLines. The other kinds can
    // do without value columns, as they have leading columns of their own.
    if (FLines.isEmpty() && FKind == TKind::Records)
        AddDefaultLines();
    if (!Select(oError))
        return false;
    AddColumns(oReply);
    switch (FKind) {
    case TKind::Records:
    case TKind::Totals:
        return RecordRows(oReply, oError);
    case TKind::Tree:
        return TreeRows(oReply, oError);
    case TKind::Formula:
        return FormulaRows(oReply, oError);
    }
    // Each kind returns inside the switch; this line gives the function a result on every path.
    return false;
}

// Turns each kind into a function with the signature the registry takes. The object is created per
// call, so no state passes from one request to the next.
template<TKind Kind>
bool Consolidate(TCommandContext &ioContext, TServerReply &oReply, QString &oError)
{
    TConsolidation consolidation(ioContext, Kind);
    return consolidation.Run(oReply, oError);
}

} // namespace

// The names given here are the command texts, and each is tied to one kind at compile time.
void RegisterConsolidationCommands(TCommandRegistry &ioRegistry)
{
    ioRegistry.Add({ QStringLiteral("CONSOLIDATE RECORDS"), Consolidate<TKind::Records> });
    ioRegistry.Add(
        { QStringLiteral("CONSOLIDATE RECORDS WITH TOTALS"), Consolidate<TKind::Totals> });
    ioRegistry.Add({ QStringLiteral("CONSOLIDATE TREE"), Consolidate<TKind::Tree> });
    ioRegistry.Add({ QStringLiteral("CONSOLIDATE FORMULA"), Consolidate<TKind::Formula> });
}

} // namespace MorvexServer
