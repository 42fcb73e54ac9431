/*
 * Asks the server for its dimensions, tables and fields with SHOW commands and copies chosen reply
 * columns into string lists. The usual loader clears its outputs, runs a command, finds the
 * columns by name and walks the records. False means that a command failed; a reply without the
 * wanted columns still gives true, with nothing taken from it. Output lists may be null, which
 * drops that part of the result. The loaders that sort a table's fields ask for the server's
 * dimensions in a second command, and only when a fixed Date or Time field calls for them.
 */
#include "core/logic/UtilCatalog.h"

#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "core/logic/UtilVariant.h"

#include <initializer_list>

namespace {

// One catalogue command: with the session, messages on.
bool RunQuery(TCommand &ioCommand, const QStringList &iInput)
{
    return ioCommand.Run(iInput, true);
}

// Skips null entries, so callers can pass their optional lists untested. They call it before the
// command runs, so a failed command does not leave the names of an earlier call behind.
void ClearLists(std::initializer_list<QStringList *> iLists)
{
    for (QStringList *list : iLists) {
        if (list)
            list->clear();
    }
}

// The columns of the named fields, or false when one is missing.
template<size_t N>
bool FindFields(const TCommandTable &iTable, const char *const (&iNames)[N], qint32 (&oIndex)[N])
{
    // Stops at the first missing name and leaves the later slots of oIndex unset, so callers may
    // use the indexes only after true.
    for (size_t i = 0; i < N; ++i) {
        if (!iTable.FindFieldIndex(QString::fromLatin1(iNames[i]), oIndex[i]))
            return false;
    }
    return true;
}

QString ValueText(const TCommandTable &iTable, qint32 iRecord, qint32 iField)
{
    // A clear value becomes empty text, so callers can't tell it from a text that is really empty.
    const QVariant value = iTable.GetValue(iRecord, iField);
    return VarIsClear(value) ? QString() : value.toString();
}

bool ValueBool(const TCommandTable &iTable, qint32 iRecord, qint32 iField)
{
    const QVariant value = iTable.GetValue(iRecord, iField);
    if (VarIsClear(value))
        return false;
    // QVariant's own toBool takes a string as true unless it is empty, "0" or "false", so a word
    // such as "No" would count as true. Text is therefore read by TextToBool, and only other types
    // are left to QVariant.
    if (value.typeId() == QMetaType::QString)
        return TextToBool(value.toString());
    return value.toBool();
}

// Values of one field in record order.
bool LoadFieldValues(const QStringList &iInput, const char *iField, QStringList *oList)
{
    ClearLists({ oList });
    TCommand command(true);
    if (!RunQuery(command, iInput))
        return false;
    const TCommandTable &table = command.Table();
    qint32 field = -1;
    // Tested after the command has run: with a null list the caller still learns whether the
    // command succeeded.
    if (!oList || !table.FindFieldIndex(QString::fromLatin1(iField), field))
        return true;
    for (qint32 record = 0; record < table.RecordCount(); ++record)
        oList->append(ValueText(table, record, field));
    return true;
}

// One record of "SHOW DIMENSIONS".
struct TServerDimension
{
    QString Name;
    // Compared with "Date" and "Time" exactly, case included, by AddFixedConversions and
    // LoadTableFields.
    QString Group;
    bool Fixed = false;
};

// "SHOW DIMENSIONS" with the fields Dimension, Group and Fixed.
bool LoadServerDimensions(QList<TServerDimension> &oDimensions)
{
    oDimensions.clear();
    TCommand command(true);
    if (!RunQuery(command, { QStringLiteral("SHOW DIMENSIONS") }))
        return false;
    const TCommandTable &table = command.Table();
    static const char *const names[] = { "Dimension", "Group", "Fixed" };
    // Filled in the order of names, so index[0] is Dimension, index[1] Group and index[2] Fixed. A
    // change to one order must be made in the other and in the append below.
    qint32 index[3];
    if (!FindFields(table, names, index))
        return true;
    for (qint32 record = 0; record < table.RecordCount(); ++record)
        oDimensions.append({ ValueText(table, record, index[0]),
                             ValueText(table, record, index[1]),
                             ValueBool(table, record, index[2]) });
    return true;
}

// One record of "SHOW TABLE FIELDS".
struct TTableField
{
    // The loaders look for "Dimension", "Double" and "String"; a field of another kind goes into
    // none of their lists.
    QString Kind;
    QString Name;
    QString Group;
    bool Fixed = false;
};

// "SHOW TABLE FIELDS" for a table; iWithName false for the routine that needs no "Name".
bool LoadServerTableFields(const QString &iTable, bool iWithName, QList<TTableField> &oFields)
{
    oFields.clear();
    TCommand command(true);
    if (!RunQuery(command,
                  { QStringLiteral("SHOW TABLE FIELDS"),
                    QStringLiteral("TABLE=[") + iTable + QLatin1Char(']') }))
        return false;
    const TCommandTable &table = command.Table();
    qint32 kind = -1;
    qint32 name = -1;
    qint32 group = -1;
    qint32 fixed = -1;
    if (!table.FindFieldIndex(QStringLiteral("Kind"), kind)
        || !table.FindFieldIndex(QStringLiteral("Group"), group)
        || !table.FindFieldIndex(QStringLiteral("Fixed"), fixed))
        return true;
    // The column is looked up in both cases, but its absence ends the call only when the caller
    // needs names. Otherwise the records are still read, and a negative index gives them an empty
    // Name.
    if (!table.FindFieldIndex(QStringLiteral("Name"), name) && iWithName)
        return true;
    for (qint32 record = 0; record < table.RecordCount(); ++record)
        oFields.append({ ValueText(table, record, kind),
                         name >= 0 ? ValueText(table, record, name) : QString(),
                         ValueText(table, record, group),
                         ValueBool(table, record, fixed) });
    return true;
}

bool IsBlankTable(const QString &iTable)
{
    // A name of spaces only counts as blank too. The callers then return true with empty lists and
    // send no command.
    return TrimText(iTable).isEmpty();
}

// Whether the list holds the name (case ignored) as a line or as the name of a name=value line.
bool ListHasName(const QStringList *iList, const QString &iName)
{
    // No list means that nothing is excluded, which is how LoadFieldsByKind switches the exclusion
    // off.
    if (!iList)
        return false;
    for (const QString &line : *iList) {
        // ParseName takes the part before "=", so the line "Year=False" is found for the name
        // "YEAR". Comparing whole lines would miss it, as the dimension lists built here carry
        // such flags.
        if (ParseName(line).compare(iName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The fixed server dimensions as "name=True"; Date and Time groups only with the table's flag.
void AddFixedConversions(const QList<TServerDimension> &iDimensions,
                         bool iHasDate,
                         bool iHasTime,
                         const QStringList *iExclude,
                         QStringList *oFixed)
{
    // The two group tests only hold back Date and Time. With iHasDate true and iHasTime false, a
    // fixed dimension of group Date is added, one of group Time is not, and one of any other group
    // passes both tests. oFixed must not be null here; LoadFieldsByKind tests it before the call.
    for (const TServerDimension &dimension : iDimensions) {
        if (!dimension.Fixed)
            continue;
        if (dimension.Group == QLatin1String("Date") && !iHasDate)
            continue;
        if (dimension.Group == QLatin1String("Time") && !iHasTime)
            continue;
        if (ListHasName(iExclude, dimension.Name))
            continue;
        oFixed->append(dimension.Name + QStringLiteral("=True"));
    }
}

// LoadTableDimensionFlags and LoadTableFieldLists: dimension fields as "name=True/False", and
// the fixed server dimensions as "name=True" (iExclude: without the dimension fields' names).
bool LoadFieldsByKind(const QString &iTable,
                      QStringList *oDimensions,
                      QStringList *oDoubles,
                      QStringList *oStrings,
                      QStringList *oFixed,
                      bool iExclude)
{
    ClearLists({ oDimensions, oDoubles, oStrings, oFixed });
    if (IsBlankTable(iTable))
        return true;
    QList<TTableField> fields;
    if (!LoadServerTableFields(iTable, true, fields))
        return false;
    // These record whether the table has at least one fixed dimension field of the group. Once
    // true they stay true, so the order of the fields doesn't matter.
    bool hasDate = false;
    bool hasTime = false;
    for (const TTableField &field : std::as_const(fields)) {
        if (field.Kind == QLatin1String("Dimension")) {
            if (oDimensions)
                oDimensions->append(field.Name + QLatin1Char('=') + BoolToText(field.Fixed));
            // Outside the test of oDimensions, because the flags decide about oFixed even when the
            // caller wants no dimension list.
            if (field.Fixed) {
                hasDate = hasDate || field.Group == QLatin1String("Date");
                hasTime = hasTime || field.Group == QLatin1String("Time");
            }
        } else if (field.Kind == QLatin1String("Double")) {
            if (oDoubles)
                oDoubles->append(field.Name);
        } else if (field.Kind == QLatin1String("String")) {
            if (oStrings)
                oStrings->append(field.Name);
        }
    }
    // Saves the second command when its result could not be used: no fixed date or time field, or
    // no list to fill.
    if ((!hasDate && !hasTime) || !oFixed)
        return true;
    QList<TServerDimension> dimensions;
    // A failure here comes after the field lists were filled, so with false only oFixed is sure to
    // be empty.
    if (!LoadServerDimensions(dimensions))
        return false;
    // With iExclude, a table that has the field "Year" holds "Year=True" or "Year=False" in
    // oDimensions, so a server dimension "Year" is not repeated in oFixed. Without it, "Year" can
    // be in both lists. A null oDimensions excludes nothing.
    AddFixedConversions(dimensions, hasDate, hasTime, iExclude ? oDimensions : nullptr, oFixed);
    return true;
}

} // namespace

bool LoadDimensionCaptions(const QString &iDimension, TStringArray &oCaptions)
{
    // Set before the command, so oCaptions has ten entries on every return, also on false, and
    // callers can index 0 to 9 without a test.
    oCaptions = {
        TranslateText(QStringLiteral("Caption 1")), TranslateText(QStringLiteral("Caption 2")),
        TranslateText(QStringLiteral("Caption 3")), TranslateText(QStringLiteral("Caption 4")),
        TranslateText(QStringLiteral("Caption 5")), TranslateText(QStringLiteral("Caption 6")),
        TranslateText(QStringLiteral("Caption 7")), TranslateText(QStringLiteral("Caption 8")),
        TranslateText(QStringLiteral("Caption 9")), TranslateText(QStringLiteral("Caption 10"))
    };

    TCommand command(true);
    if (!RunQuery(command,
                  { QStringLiteral("SHOW DIMENSION"),
                    QStringLiteral("DIMENSION=[") + iDimension + QLatin1Char(']') }))
        return false;
    const TCommandTable &table = command.Table();
    if (table.RecordCount() < 1)
        return true;
    qint32 index[10];
    // All ten columns are found before a caption is replaced. If one is missing, the defaults stay
    // as a whole instead of being mixed with server texts. k = 0 looks for "CaptionText1".
    for (int k = 0; k < 10; ++k) {
        if (!table.FindFieldIndex(QStringLiteral("CaptionText%1").arg(k + 1), index[k]))
            return true;
    }
    for (int k = 0; k < 10; ++k) {
        const QString text = ValueText(table, 0, index[k]);
        // An empty server text keeps the translated default of that position.
        if (!text.isEmpty())
            oCaptions[k] = text;
    }
    return true;
}

// iMode 1 gives the dimensions that are not fixed, 2 the fixed ones, and any other value all of
// them, in record order.
bool LoadDimensions(QStringList *oList, int iMode)
{
    ClearLists({ oList });
    TCommand command(true);
    if (!RunQuery(command, { QStringLiteral("SHOW DIMENSIONS") }))
        return false;
    const TCommandTable &table = command.Table();
    static const char *const names[] = { "Dimension", "Fixed" };
    qint32 index[2];
    if (!oList || !FindFields(table, names, index))
        return true;
    for (qint32 record = 0; record < table.RecordCount(); ++record) {
        const bool fixed = ValueBool(table, record, index[1]);
        if ((iMode == 1 && fixed) || (iMode == 2 && !fixed))
            continue;
        oList->append(ValueText(table, record, index[0]));
    }
    return true;
}

bool LoadDimensionsByFixed(QStringList *oNotFixed, QStringList *oFixed)
{
    ClearLists({ oNotFixed, oFixed });
    TCommand command(true);
    if (!RunQuery(command, { QStringLiteral("SHOW DIMENSIONS") }))
        return false;
    const TCommandTable &table = command.Table();
    static const char *const names[] = { "Dimension", "Fixed" };
    qint32 index[2];
    if (!FindFields(table, names, index))
        return true;
    for (qint32 record = 0; record < table.RecordCount(); ++record) {
        // A null list on one side just drops its records; the other side is still filled.
        QStringList *list = ValueBool(table, record, index[1]) ? oFixed : oNotFixed;
        if (list)
            list->append(ValueText(table, record, index[0]));
    }
    return true;
}

bool LoadFixedDimensions(QStringList *oList)
{
    return LoadDimensions(oList, 2);
}

bool LoadDateTimeDimensions(QStringList *oDates, QStringList *oTimes)
{
    ClearLists({ oDates, oTimes });
    TCommand command(true);
    if (!RunQuery(command, { QStringLiteral("SHOW DIMENSIONS") }))
        return false;
    const TCommandTable &table = command.Table();
    static const char *const names[] = { "Dimension", "Group" };
    qint32 index[2];
    if (!FindFields(table, names, index))
        return true;
    for (qint32 record = 0; record < table.RecordCount(); ++record) {
        // The group is compared trimmed and without regard to case here, so " date " counts as
        // Date. Fixed is not looked at, so dimensions that are not fixed are listed too.
        const QString group = TrimText(ValueText(table, record, index[1])).toUpper();
        QStringList *list = group == QLatin1String("DATE") ? oDates
            : group == QLatin1String("TIME")               ? oTimes
                                                           : nullptr;
        if (list)
            list->append(ValueText(table, record, index[0]));
    }
    return true;
}

// Finds the dimension by its OriginalName and returns its present name: a record with OriginalName
// "Day" and Dimension "Tag" gives "Tag". The result is empty when the command fails, a column is
// missing or no record matches.
QString GetDayDimension()
{
    TCommand command(true);
    if (!RunQuery(command, { QStringLiteral("SHOW DIMENSIONS") }))
        return QString();
    const TCommandTable &table = command.Table();
    static const char *const names[] = { "Dimension", "OriginalName" };
    qint32 index[2];
    if (!FindFields(table, names, index))
        return QString();
    for (qint32 record = 0; record < table.RecordCount(); ++record) {
        if (ValueText(table, record, index[1]) == QLatin1String("Day"))
            return ValueText(table, record, index[0]);
    }
    return QString();
}

bool IsDayDimension(const QString &iName)
{
    // An empty name is never the day dimension, also when the server has none.
    const QString name = TrimText(iName).toUpper();
    if (name.isEmpty())
        return false;
    // Asks the server on each call with a name that isn't blank, so a caller with many names does
    // better to keep the result of GetDayDimension. A failed command gives an empty day and so
    // false.
    const QString day = TrimText(GetDayDimension()).toUpper();
    return !day.isEmpty() && day == name;
}

bool LoadStandardAttributes(const QString &iDimension, QStringList *oList)
{
    ClearLists({ oList });
    TCommand command(true);
    if (!RunQuery(command,
                  { QStringLiteral("SHOW DIMENSION"), QStringLiteral("DIMENSION=") + iDimension }))
        return false;
    const TCommandTable &table = command.Table();
    qint32 field = -1;
    if (!oList || table.RecordCount() < 1
        || !table.FindFieldIndex(QStringLiteral("StandardAttributes"), field))
        return true;
    // The attributes come as one comma-separated text in the first record, not as one record each,
    // so LoadFieldValues would not do here.
    TStringArray items;
    ParseCommaList(ValueText(table, 0, field), items);
    oList->append(items);
    return true;
}

bool LoadFormulas(const QString &iDimension, QStringList *oList)
{
    return LoadFieldValues(
        { QStringLiteral("SHOW FORMULAS"), QStringLiteral("DIMENSION=") + iDimension },
        "Formula",
        oList);
}

bool LoadTrees(const QString &iDimension, QStringList *oList)
{
    return LoadFieldValues(
        { QStringLiteral("SHOW TREES"), QStringLiteral("DIMENSION=") + iDimension }, "Tree", oList);
}

bool LoadSubtrees(const QString &iDimension, const QString &iTree, QStringList *oList)
{
    return LoadFieldValues({ QStringLiteral("SHOW SUBTREES"),
                             QStringLiteral("DIMENSION=[") + iDimension + QLatin1Char(']'),
                             QStringLiteral("TREE=[") + iTree + QLatin1Char(']') },
                           "Subtree",
                           oList);
}

bool LoadTables(QStringList *oList)
{
    const bool ok = LoadFieldValues({ QStringLiteral("SHOW TABLES") }, "Table", oList);
    // Sorted whatever the result, which is harmless as the list is empty after a failure. The null
    // test is needed because LoadFieldValues accepts a null list.
    if (oList)
        SortStrings(*oList, false, true);
    return ok;
}

bool LoadSubtables(const QString &iTable, QStringList *oList)
{
    return LoadFieldValues(
        { QStringLiteral("SHOW SUBTABLES"), QStringLiteral("TABLE=[") + iTable + QLatin1Char(']') },
        "Subtable",
        oList);
}

bool LoadTablecalculations(const QString &iTable, QStringList *oList)
{
    return LoadFieldValues({ QStringLiteral("SHOW TABLECALCULATIONS"),
                             QStringLiteral("TABLE=[") + iTable + QLatin1Char(']') },
                           "Tablecalculation",
                           oList);
}

bool LoadTableDateTimeDimensions(const QString &iTable, QStringList *oList)
{
    ClearLists({ oList });
    if (IsBlankTable(iTable))
        return true;
    QList<TTableField> fields;
    // Only Kind, Group and Fixed are used below, so a reply without "Name" is accepted.
    if (!LoadServerTableFields(iTable, false, fields))
        return false;
    bool hasDate = false;
    bool hasTime = false;
    for (const TTableField &field : std::as_const(fields)) {
        // Only fixed dimension fields set the flags, as in LoadFieldsByKind; LoadTableFields
        // counts fixed fields of other kinds as well.
        if (field.Kind != QLatin1String("Dimension") || !field.Fixed)
            continue;
        hasDate = hasDate || field.Group == QLatin1String("Date");
        hasTime = hasTime || field.Group == QLatin1String("Time");
    }
    if (!hasDate && !hasTime)
        return true;
    QStringList dates;
    QStringList times;
    if (!LoadDateTimeDimensions(&dates, &times))
        return false;
    if (oList) {
        // The names are the server's dimensions of the group, not the table's own fields. A table
        // whose one fixed field is in group Date gets all date dimensions and no time dimensions.
        if (hasDate)
            oList->append(dates);
        if (hasTime)
            oList->append(times);
    }
    return true;
}

bool LoadTableDimensionFlags(const QString &iTable, QStringList *oDimensions, QStringList *oFixed)
{
    // Passes no exclusion, so a dimension of the table can be in oFixed as well.
    return LoadFieldsByKind(iTable, oDimensions, nullptr, nullptr, oFixed, false);
}

bool LoadTableFieldLists(const QString &iTable,
                         QStringList *oDimensions,
                         QStringList *oDoubles,
                         QStringList *oStrings,
                         QStringList *oFixed)
{
    // Passes the exclusion, so a name already in oDimensions is left out of oFixed.
    return LoadFieldsByKind(iTable, oDimensions, oDoubles, oStrings, oFixed, true);
}

bool LoadTableFields(const QString &iTable,
                     QStringList *oDimensions,
                     QStringList *oDoubles,
                     QStringList *oStrings,
                     QStringList *oDates,
                     QStringList *oTimes,
                     bool iAddFixed)
{
    // Unlike LoadTableFieldLists, this gives dimensions as plain names without "=True" or
    // "=False", and date and time dimensions in lists of their own.
    ClearLists({ oDimensions, oDoubles, oStrings, oDates, oTimes });
    if (IsBlankTable(iTable))
        return true;
    QList<TTableField> fields;
    if (!LoadServerTableFields(iTable, true, fields))
        return false;
    bool hasDate = false;
    bool hasTime = false;
    for (const TTableField &field : std::as_const(fields)) {
        QStringList *list = field.Kind == QLatin1String("Dimension") ? oDimensions
            : field.Kind == QLatin1String("Double")                  ? oDoubles
            : field.Kind == QLatin1String("String")                  ? oStrings
                                                                     : nullptr;
        if (list)
            list->append(field.Name);
        // Here any fixed field counts, whatever its kind.
        if (field.Fixed) {
            hasDate = hasDate || field.Group == QLatin1String("Date");
            hasTime = hasTime || field.Group == QLatin1String("Time");
        }
    }
    // The second command runs only if a fixed date or time field was found and the caller asked
    // for something that depends on it.
    if ((!hasDate && !hasTime) || !(iAddFixed || oDates || oTimes))
        return true;
    QList<TServerDimension> dimensions;
    if (!LoadServerDimensions(dimensions))
        return false;
    // iAddFixed has an effect only with a list to add to.
    const bool addFixed = iAddFixed && oDimensions;
    for (const TServerDimension &dimension : std::as_const(dimensions)) {
        if (!dimension.Fixed)
            continue;
        if (dimension.Group == QLatin1String("Date") && hasDate && oDates)
            oDates->append(dimension.Name);
        if (dimension.Group == QLatin1String("Time") && hasTime && oTimes)
            oTimes->append(dimension.Name);
        // Does not depend on the group, so once this loop is reached every fixed dimension is a
        // candidate. The test ignores case and sees names added earlier in the loop, so a
        // dimension the table already has as a field is not listed twice.
        if (addFixed && !oDimensions->contains(dimension.Name, Qt::CaseInsensitive))
            oDimensions->append(dimension.Name);
    }
    return true;
}

bool LoadTableDimensions(const QString &iTable, QStringList *oList)
{
    // With iAddFixed false and no date or time list, LoadTableFields stops after its first
    // command, so the list holds just the table's own dimension fields.
    return LoadTableFields(iTable, oList, nullptr, nullptr, nullptr, nullptr, false);
}
