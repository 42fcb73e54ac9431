/*
 * Builds server commands as lists of text lines for reading an aggregate, writing a value back and
 * looking up an item by name, and turns the replies into cell values. The public functions
 * assemble the lines; RunDatabaseCommand runs them and hands the reply table to a callback.
 * Dimension/item pairs become filter lines, or go through FindDatabaseFilter when they name a
 * workspace filter. The read functions return errors as cell text, while DbSetTableValue shows
 * them in a dialog. Shared state is the global OpenWorkspaces and InputEditMode.
 */
#include "excel/UtilSpreadSheetDatabase.h"

#include "core/forms/UtilGlobals.h"
#include "core/forms/WinMessage.h"
#include "core/logic/TypeCommand.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "excel/UtilItemFormat.h"
#include "excel/UtilSpreadSheetWorkspace.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/UtilInput.h"
#include "workspace/UtilWorkspaceCommand.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceList.h"

#include <QLatin1StringView>

namespace {

// A pair whose dimension is this word names a workspace filter: "<workspace>=<filter>".
bool IsFilterDimension(const QString &iDimension)
{
    return TrimText(iDimension.toUpper()) == QLatin1StringView("<<FILTER>>");
}

// The items or tree filter iFilter of workspace iWorkspace (loaded when not open). Null with the
// workspace list's or the workspace's error; null with iInvalid set for a filter of another kind.
const TFilter *FindDatabaseFilter(const QString &iWorkspace,
                                  const QString &iFilter,
                                  bool &oInvalid,
                                  QString &oError)
{
    // Both outputs are cleared first because callers tell the failures apart by them: null with
    // oInvalid set has no error text, null without it leaves the reason in oError.
    oInvalid = false;
    oError.clear();
    TWorkspace *workspace = nullptr;
    if (!OpenWorkspaces) {
        oError = TranslateText(QStringLiteral("Not connected."));
        return nullptr;
    }
    if (!OpenWorkspaces->FindOrLoad(iWorkspace, workspace, oError))
        return nullptr;
    TFilter *filter = nullptr;
    if (!workspace->FindFilter(iFilter, filter, oError))
        return nullptr;
    // A filter of neither kind is reported through the flag, so the caller can word the message
    // with the name it was given.
    if (!dynamic_cast<TItemsFilter *>(filter) && !dynamic_cast<TTreeFilter *>(filter)) {
        oInvalid = true;
        return nullptr;
    }
    return filter;
}

// The kept pairs of the set step, in call order.
TSpreadSheetDatabaseFilterArray CollectFilters(const TSpreadSheetPairs &iPairs)
{
    TSpreadSheetDatabaseFilterArray filters;
    for (const TSpreadSheetPair &pair : iPairs) {
        const QString dimension = TrimText(pair.Dimension);
        const QString item = TrimText(pair.Item);
        // A half-filled pair is dropped, so unused arguments add nothing to the command. This
        // covers filter pairs too, since the filter word stands in Dimension.
        if (dimension.isEmpty() || item.isEmpty())
            continue;
        TSpreadSheetDatabaseFilter filter;
        filter.Dimension = dimension;
        // Whether a split took place is not kept; DbSetTableValue later takes a non-empty
        // Parameter2 as the sign of a tree pair. "Geo=North" gives "Geo" and "North".
        SplitNameValue(item, filter.Parameter1, filter.Parameter2);
        filters.append(filter);
    }
    return filters;
}

// Runs iInput on a command of its own, refused when a value holds a line break. The command's table
// goes to iRead on success.
template<typename TRead>
bool RunDatabaseCommand(const QStringList &iInput, bool iMessage, QString &oError, TRead iRead)
{
    // The command lives for this call alone, so iRead must copy what it needs out of the table. On
    // failure iRead does not run.
    TCommand command(true);
    if (!RunWorkspaceCommand(command, iInput, iMessage, oError))
        return false;
    iRead(command.Table());
    return true;
}

// The item reply's fields, in FormatItemText's order: iNameField, Caption1 .. Caption10,
// Attributes. False when one is missing.
bool ReadItemTexts(const TCommandTable &iTable, const QString &iNameField, QStringList &oTexts)
{
    oTexts.clear();
    // One name, ten captions and the attributes make twelve texts, indexes 0 to 11, which
    // ItemByName relies on.
    QStringList fields { iNameField };
    for (int i = 1; i <= 10; ++i)
        fields.append(QStringLiteral("Caption%1").arg(i));
    fields.append(QStringLiteral("Attributes"));
    for (const QString &field : std::as_const(fields)) {
        const qint32 index = iTable.FindFieldIndex(field);
        if (index < 0)
            return false;
        // Reads record 0 without a check, so the caller must make sure the reply has a record. On
        // a false return oTexts may be partly filled.
        oTexts.append(iTable.GetValue(0, index).toString());
    }
    return true;
}

// The item of a "SHOW ITEM" (iTree off) or "SHOW TREE ITEM" command by iFormat.
QString ItemByName(const QStringList &iInput, bool iTree, const QString &iFormat)
{
    QString error;
    QString result;
    // The callback leaves result in one of three states: a "#" text when there is no record, the
    // formatted item, or untouched and so empty when a field is missing. A failed command bypasses
    // it and gives the error text.
    const bool ok = RunDatabaseCommand(iInput, false, error, [&](const TCommandTable &iTable) {
        if (iTable.RecordCount() == 0) {
            result = QLatin1Char('#')
                + (iTree ? TranslateText(QStringLiteral("Tree item not found."))
                         : TranslateText(QStringLiteral("Item not found.")));
            return;
        }
        QStringList t;
        if (ReadItemTexts(iTable, iTree ? QStringLiteral("Name") : QStringLiteral("Item"), t))
            result = FormatItemText(
                t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], iFormat);
    });
    return ok ? result : ErrorCellText(error);
}

} // namespace

QString TextToAggregationWord(const QString &iAggregation)
{
    const QString word = TrimText(iAggregation.toUpper());
    // The word goes into the command as a keyword without brackets, so text outside this list must
    // not pass; " median " becomes SUM.
    for (const char *known : { "AVG", "COUNT", "MAX", "MIN" }) {
        if (word == QLatin1StringView(known))
            return word;
    }
    return QStringLiteral("SUM");
}

QVariant DbGetTableValue(const QString &iTable,
                         const QString &iField,
                         const QString &iAggregation,
                         const TSpreadSheetPairs &iPairs)
{
    QStringList input { QStringLiteral("CONSOLIDATE RECORDS"),
                        QStringLiteral("TABLE=") + BracketName(iTable),
                        TextToAggregationWord(iAggregation) + QLatin1Char('=')
                            + BracketName(iField) };
    // Each pair is turned into lines by its form: Region with North gives FILTER= for
    // Region.North, and Region with Geo=North gives FILTERTREE= for Region.Geo.North, each name
    // going through BracketName.
    for (const TSpreadSheetPair &pair : iPairs) {
        const QString dimension = TrimText(pair.Dimension);
        const QString item = TrimText(pair.Item);
        QString left;
        QString right;
        const bool split = SplitNameValue(item, left, right);
        // Tested before the split result, since a filter pair also has an "=" and would otherwise
        // be read as a tree.
        if (IsFilterDimension(dimension)) {
            bool invalid = false;
            QString error;
            const TFilter *filter = FindDatabaseFilter(left, right, invalid, error);
            if (!filter)
                return ErrorCellText(
                    invalid ? TranslateFormat(QStringLiteral("Filter \"%s\" is invalid."), item)
                            : error);
            filter->Query(input);
        } else if (split) {
            const QString tree = TrimText(left);
            const QString node = TrimText(right);
            if (!dimension.isEmpty() && !tree.isEmpty() && !node.isEmpty())
                input.append(QStringLiteral("FILTERTREE=") + BracketName(dimension)
                             + QLatin1Char('.') + BracketName(tree) + QLatin1Char('.')
                             + BracketName(node));
        } else if (!dimension.isEmpty() && !item.isEmpty()) {
            input.append(QStringLiteral("FILTER=") + BracketName(dimension) + QLatin1Char('.')
                         + BracketName(item));
        }
    }

    QString error;
    // Starts as text, so a reply without a usable value gives an empty text, not an invalid
    // variant.
    QVariant result = QString();
    if (!RunDatabaseCommand(input, false, error, [&](const TCommandTable &iTable) {
            if (iTable.RecordCount() > 0 && iTable.FieldCount() > 0) {
                const QVariant value = iTable.GetValue(0, 0);
                if (value.isValid() && !value.isNull())
                    result = value;
            }
        }))
        return ErrorCellText(error);
    return result;
}

bool DbSetTableValue(const QString &iTable,
                     const QString &iField,
                     const QString &iInput,
                     const QString &iValue,
                     const TSpreadSheetPairs &iPairs)
{
    // Done before any check, so the mode is reset even when the input is then refused.
    InputEditMode = 0;
    TInputKind kind = ikNone;
    QString error;
    if (!TextToInputKind(iInput, kind, error)) {
        ShowMessageText(error);
        return false;
    }
    if (kind == ikNone) {
        ShowMessageTranslated(QStringLiteral("No input allowed."));
        return false;
    }
    const TSpreadSheetDatabaseFilterArray filters = CollectFilters(iPairs);

    // Two commands share the rest of the function: a record write sends SET RECORD with ITEM=
    // lines, other kinds send SPREAD RECORDS with FILTER= or FILTERTREE= lines. The flag must
    // steer both the head and the pairs.
    const bool record = kind == ikRecord;
    QStringList input;
    if (record) {
        input << QStringLiteral("SET RECORD") << QStringLiteral("TABLE=") + BracketName(iTable)
              << QStringLiteral("VALUE=") + BracketName(iField) + QLatin1Char('.')
                + BracketName(iValue);
    } else {
        QString word;
        bool create = false;
        // Gives the keyword for the value line and one flag that goes out twice, as CREATE= and
        // NEEDALLDIMENSIONS=, so the two lines agree.
        InputKindToCommand(kind, word, create);
        input << QStringLiteral("SPREAD RECORDS") << QStringLiteral("TABLE=") + BracketName(iTable)
              << word + QLatin1Char('=') + BracketName(iField) + QLatin1Char('.')
                + BracketName(iValue)
              << QStringLiteral("CREATE=") + BoolToText(create)
              << QStringLiteral("NEEDALLDIMENSIONS=") + BoolToText(create);
    }
    // Filters are resolved while the lines are gathered, so a bad one ends the call before the
    // write is sent.
    for (const TSpreadSheetDatabaseFilter &pair : filters) {
        if (IsFilterDimension(pair.Dimension)) {
            bool invalid = false;
            const TFilter *filter
                = FindDatabaseFilter(pair.Parameter1, pair.Parameter2, invalid, error);
            // Tested before the null check, as an invalid filter is null too but comes with an
            // empty error.
            if (invalid) {
                ShowMessageFormatted(QStringLiteral("Filter \"%s\" is invalid."), pair.Parameter2);
                return false;
            }
            if (!filter) {
                ShowMessageText(error);
                return false;
            }
            if (record)
                filter->QueryInputSet(input);
            else
                filter->QueryInputSpread(input);
        } else if (record) {
            input.append(QStringLiteral("ITEM=") + BracketName(pair.Dimension) + QLatin1Char('.')
                         + BracketName(pair.Parameter1));
        } else if (!pair.Parameter2.isEmpty()) {
            input.append(QStringLiteral("FILTERTREE=") + BracketName(pair.Dimension)
                         + QLatin1Char('.') + BracketName(pair.Parameter1) + QLatin1Char('.')
                         + BracketName(pair.Parameter2));
        } else {
            input.append(QStringLiteral("FILTER=") + BracketName(pair.Dimension) + QLatin1Char('.')
                         + BracketName(pair.Parameter1));
        }
    }
    return RunDatabaseCommand(input, true, error, [](const TCommandTable &) {});
}

QString DbItemByName(const QString &iDimension, const QString &iName, const QString &iFormat)
{
    // The false below must match SHOW ITEM, as it picks both the reply's name field ("Item", not
    // "Name") and the not-found text.
    return ItemByName({ QStringLiteral("SHOW ITEM"),
                        QStringLiteral("DIMENSION=") + BracketName(iDimension),
                        QStringLiteral("ITEM=") + BracketName(iName) },
                      false,
                      iFormat);
}

QString DbTreeItemByName(const QString &iDimension,
                         const QString &iTree,
                         const QString &iName,
                         const QString &iFormat)
{
    return ItemByName({ QStringLiteral("SHOW TREE ITEM"),
                        QStringLiteral("DIMENSION=") + BracketName(iDimension),
                        QStringLiteral("TREE=") + BracketName(iTree),
                        QStringLiteral("ITEM=") + BracketName(iName) },
                      true,
                      iFormat);
}
