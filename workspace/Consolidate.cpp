/*
 * Builds the text lines of a command from a consolidation's table, fields, filters and visual
 * script, runs it, and later reads its result table for input commands and conditional colours.
 * Connect drives this: it clears the old result, collects the lines, checks and runs them, then
 * loads the input filters. While the lines are written, each active field is given a column index
 * and joins FLoadedFieldItems, and this pairing is what later leads from a field to its result
 * column. Edits to the definition such as adding a field or a filter end in Disconnect, which
 * drops the result until CheckConnect builds it again.
 */
#include "workspace/Consolidate.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/Filter.h"
#include "workspace/InputFilter.h"
#include "workspace/SpreadSheetIndex.h"
#include "workspace/UtilInput.h"
#include "workspace/UtilPropertyInfo.h"
#include "workspace/UtilVisual.h"
#include "workspace/UtilWorkspaceCommand.h"
#include "workspace/Workspace.h"

#include <QLocale>

#include <algorithm>

namespace {

// Upper-cases before trimming, so " Sales " and "SALES" give the same key "SALES". Captions, uids
// and the layout's colour fields are matched through this key or through SameKey, which must agree
// with it.
QString NameKey(const QString &iText)
{
    return TrimText(iText.toUpper());
}

// The part of iText inside the blanks and control characters TrimText cuts.
QStringView Trimmed(const QString &iText)
{
    // The view points into iText, so the string must outlive it. A text of blanks alone moves
    // first up to last and gives an empty view.
    qsizetype first = 0;
    qsizetype last = iText.size();
    while (first < last && iText.at(first).unicode() <= 32)
        ++first;
    while (last > first && iText.at(last - 1).unicode() <= 32)
        --last;
    return QStringView(iText).mid(first, last - first);
}

bool IsAscii(QStringView iText)
{
    return std::all_of(
        iText.begin(), iText.end(), [](QChar iChar) { return iChar.unicode() < 0x80; });
}

// NameKey(iLeft) == NameKey(iRight); ASCII texts (the worksheet functions' field captions, on
// every call) compare in place without building the keys.
bool SameKey(const QString &iLeft, const QString &iRight)
{
    // Works on the trimmed views, so blanks around a caption don't force the slow way.
    const QStringView left = Trimmed(iLeft);
    const QStringView right = Trimmed(iRight);
    // One non-ASCII side is enough to need the full keys, because upper-casing can change the
    // length there: "straße" becomes "STRASSE" and equals "strasse", which the size test below
    // would refuse.
    if (!IsAscii(left) || !IsAscii(right))
        return NameKey(iLeft) == NameKey(iRight);
    return left.size() == right.size()
        && std::equal(left.begin(), left.end(), right.begin(), [](QChar iA, QChar iB) {
               // Subtracting 32 maps the ASCII small letters to capitals, 'a' (97) to 'A' (65),
               // and leaves digits and signs as they are.
               const auto upper
                   = [](char16_t iC) { return iC >= u'a' && iC <= u'z' ? char16_t(iC - 32) : iC; };
               return upper(iA.unicode()) == upper(iB.unicode());
           });
}

} // namespace

// The owner's type is checked before the cast, so a part owned by something else, or by nothing,
// gets null here. The callers below have to handle that.
TConsolidate *TConsolidatePart::Consolidate() const
{
    return FOwner && FOwner->InheritsFrom(&TConsolidate::staticMetaObject)
        ? static_cast<TConsolidate *>(FOwner)
        : nullptr;
}

// A part without a consolidation counts as not loading.
bool TConsolidatePart::IsLoading() const
{
    const TConsolidate *consolidate = Consolidate();
    return consolidate && consolidate->IsLoading();
}

bool TConsolidatePart::IsDestroying() const
{
    const TConsolidate *consolidate = Consolidate();
    return consolidate && consolidate->IsDestroying();
}

// TConsolidateCommand

TConsolidateCommand::TConsolidateCommand(TConsolidate *iConsolidate)
    : FConsolidate(iConsolidate)
{
}

// The consolidation is not owned and is left alone here.
TConsolidateCommand::~TConsolidateCommand() = default;

// Names the consolidation as owner, since this object is just a view that the consolidation
// creates for itself.
TPersistent *TConsolidateCommand::GetOwner() const
{
    return FConsolidate;
}

const TPropertyTable *TConsolidateCommand::PropertyTable()
{
    using namespace PropertyInfo;
    using T = TConsolidateCommand;
    // The getters have no setters beside them: the lists can be read as properties but not
    // assigned.
    static const TPropertyTable table = {
        "TCommand",
        nullptr,
        {
            ReadOnlyStrings<&T::Input>("Input"),
            ReadOnlyStrings<&T::Output>("Output"),
            ReadOnlyStrings<&T::Statistic>("Statistic"),
        },
    };
    return &table;
}

// Fetched from the live command on every call, so the lines follow each Connect and are gone after
// a Disconnect clears the command. The same holds for the other two lists.
QStringList TConsolidateCommand::Input() const
{
    return FConsolidate->Command()->Input();
}

QStringList TConsolidateCommand::Output() const
{
    return FConsolidate->Command()->Output();
}

QStringList TConsolidateCommand::Statistic() const
{
    return FConsolidate->Command()->Statistic();
}

TConsolidate::TConsolidate(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
{
    // The command must exist before the view is used, because the view's getters go through
    // Command() without a null test.
    FCommand = std::make_unique<TCommand>(true);
    FCommandView = std::make_unique<TConsolidateCommand>(this);
    FConnected = false;
    FFields = std::make_unique<TFieldCollection>(this);
    FFilters = std::make_unique<TFilterCollection>(this);
    // The flags set here repeat the defaults declared in PropertyTable. Keep both in step: reading
    // a workspace first sets the declared defaults, so a difference would make a new object and a
    // read one start out unlike each other.
    FGroupsToFilters = false;
    FInputFilter = std::make_unique<TInputFilter>();
    FLayout = std::make_unique<TConsolidateLayout>(this);
    FNullFactor = true;
    FNulls = false;
    FParallel = true;
}

TConsolidate::~TConsolidate()
{
    // The view goes before the command it reads through. The other parts were given this object as
    // owner or belong to it, and they go while the consolidation's own members still exist.
    FCommandView.reset();
    FCommand.reset();
    FFields.reset();
    FFilters.reset();
    FInputFilter.reset();
    FLayout.reset();
    FVisualScript.clear();
}

const TPropertyTable *TConsolidate::PropertyTable()
{
    using namespace PropertyInfo;
    using T = TConsolidate;
    // Built once, on the first call, and shared by all consolidations; callers get a pointer to it
    // that stays valid. Fields, Filters and Layout carry the table of their items or object, which
    // lets nested properties be reached from here.
    static const TPropertyTable table = {
        "TConsolidate",
        TWorkspaceControl::PropertyTable(),
        {
            String<&T::Table, &T::SetTable>("Table"),
            String<&T::Subtable, &T::SetSubtable>("Subtable"),
            String<&T::Tablecalculation, &T::SetTablecalculation>("Tablecalculation"),
            Boolean<&T::GroupsToFilters, &T::SetGroupsToFilters>("GroupsToFilters", false),
            Boolean<&T::NullFactor, &T::SetNullFactor>("NullFactor", true),
            Boolean<&T::Nulls, &T::SetNulls>("Nulls", false),
            Boolean<&T::Parallel, &T::SetParallel>("Parallel", true),
            { .Name = "Fields",
              .Kind = pkCollection,
              .TypeName = "TFieldCollection",
              .Table = TFieldItem::PropertyTable(),
              .Object = PropertyObject<&T::Fields>,
              .Collection = TFieldCollection::Access() },
            { .Name = "Filters",
              .Kind = pkCollection,
              .TypeName = "TFilterCollection",
              .Table = TFilterItem::PropertyTable(),
              .Object = PropertyObject<&T::Filters>,
              .Collection = TFilterCollection::Access() },
            { .Name = "VisualScript",
              .Kind = pkStringList,
              .TypeName = "TStrings",
              .Default = QStringList(),
              .Get =
                  [](const TPersistent *iObject) {
                      // The cast is unchecked: this getter may be called with a TConsolidate
                      // alone.
                      return QVariant(static_cast<const TConsolidate *>(iObject)->VisualScript());
                  },
              .Set = PropertySetter<&T::SetVisualScript> },
            { .Name = "Layout",
              .Kind = pkObject,
              .TypeName = "TConsolidateLayout",
              .Table = TConsolidateLayout::PropertyTable(),
              .Object = PropertyObject<&T::Layout> },
            // The command's lines are read-only and never stored.
            { .Name = "Command",
              .Kind = pkObject,
              .TypeName = "TCommand",
              .Stored = false,
              .ReadOnly = true,
              .Table = TConsolidateCommand::PropertyTable(),
              .Object = PropertyObject<&T::CommandView> },
        },
    };
    return &table;
}

// Returns true with the result loaded, or false with the reason left to the failing step in
// oError. Whatever was connected before is given up at the start, so a failed call does not leave
// the old result standing.
bool TConsolidate::Connect(QString &oError)
{
    oError.clear();
    FConnected = false;
    FCommand->Clear();
    FSpreadSheetIndex.reset();
    // Tested before any line is built; the command has been cleared by now, so a plain return is
    // enough.
    if (!CheckCommand(oError))
        return false;
    // Must come before AddFieldLines, which takes each field's column from the size of this list.
    // Leftovers of an earlier run would shift every index.
    ClearLoadedFieldItems();
    QStringList &lines = FCommand->Input();
    AddHeaderLines(lines);
    AddFieldLines(lines);
    const TWorkspace *workspace = Workspace();
    if (workspace && !FVisualScript.isEmpty())
        AddVisualScriptLines(workspace, *FCommand, FVisualScript);
    // The order matters: the filters add their lines first, then the whole input is checked, and
    // the command runs only if both succeed.
    if (!FFilters->Query(lines, oError) || !CheckCommandInput(lines, oError)
        || !FCommand->Run(false, oError)) {
        // Disconnect clears the command, and with it what was built.
        Disconnect();
        return false;
    }
    // Input filters are loaded after a successful run and before the notice, so a receiver of
    // nkConnect finds both the result and the filters in place.
    LoadInput();
    FConnected = true;
    SendWorkspaceNotice(nkConnect, DesignName() + QStringLiteral("_Connect"));
    return true;
}

// Connects on demand. When already connected it returns at once and leaves oError as the caller
// passed it.
bool TConsolidate::CheckConnect(QString &oError)
{
    if (FConnected)
        return true;
    oError.clear();
    return Connect(oError);
}

// For callers that have no place for an error text: the message is reported here and the result
// just says whether there is data.
bool TConsolidate::CheckConnect()
{
    QString error;
    if (CheckConnect(error))
        return true;
    ReportMessage(error);
    return false;
}

// A name of blanks alone counts as no table. oError is written on failure only.
bool TConsolidate::CheckTable(QString &oError) const
{
    if (!TrimText(FTable).isEmpty())
        return true;
    oError = TranslateText(QStringLiteral("No table."));
    return false;
}

// Counts the items of the collection whether active or not, so a list with nothing but inactive
// fields passes.
bool TConsolidate::CheckFields(QString &oError) const
{
    if (FFields->Count() > 0)
        return true;
    oError = TranslateText(QStringLiteral("No fields."));
    return false;
}

// Walks the fields in collection order, which thereby becomes the order of the lines and of the
// column indexes.
void TConsolidate::AddFieldLines(QStringList &ioLines)
{
    for (int i = 0; i < FFields->Count(); ++i)
        AddFieldLine(ioLines, FFields->Items(i));
}

// Writes the line or lines of one field and then gives the field its result column. An inactive
// field writes nothing and takes no column, so the fields after it move up. iTotal changes the
// keyword of a dimension and nothing else.
void TConsolidate::AddFieldLine(QStringList &ioLines, TFieldItem *iFieldItem, bool iTotal)
{
    if (!iFieldItem->Active())
        return;
    const TFieldLineStyle style = FieldLineStyle();
    // Opens the third bracket and leaves it open; each branch adds its own last part and closes
    // it. Field Amount with caption Sales gives "[Amount].[Sales].[".
    const QString reference = u'[' + iFieldItem->Field() + QStringLiteral("].[")
        + iFieldItem->Caption() + QStringLiteral("].[");
    if (iFieldItem->IsDimension()) {
        if (style != flAggregate)
            ioLines.append(
                (iTotal ? QStringLiteral("TOTALDIMENSION=") : QStringLiteral("DIMENSION="))
                + reference + iFieldItem->Format() + u']');
    } else if (iFieldItem->IsCalc()) {
        // A calculated field is told apart by its result type in the keyword, and has no date
        // offset or groups on its line.
        ioLines.append(
            (iFieldItem->IsDouble() ? QStringLiteral("CALCDOUBLE=") : QStringLiteral("CALCSTRING="))
            + reference + FieldDivisionToText(iFieldItem->Division()) + u']');
    } else if (!iFieldItem->HasGroup()) {
        ioLines.append(FieldCalcToText(iFieldItem->Calc()).toUpper() + u'=' + reference
                       + FieldDivisionToText(iFieldItem->Division()) + u']');
    } else {
        // The grouped form extends the plain one: the division is closed with "],[", then come the
        // date offset and the date calculation, then one comma-separated part per group, as in
        // "[Amount].[Sales].[division],[0].[date],group,group".
        QString line = FieldCalcToGroupText(iFieldItem->Calc()).toUpper() + u'=' + reference
            + FieldDivisionToText(iFieldItem->Division()) + QStringLiteral("],[")
            + QString::number(iFieldItem->DateOffset()) + QStringLiteral("].[")
            + FieldDateCalcToText(iFieldItem->DateCalc()) + u']';
        const TGroupCollection *groups = iFieldItem->Groups();
        for (int i = 0; i < groups->Count(); ++i) {
            const QString text = groups->Items(i)->CommandText();
            // A group with no command text is left out together with its comma, so no empty part
            // appears in the line.
            if (!text.isEmpty())
                line += u',' + text;
        }
        ioLines.append(line);
    }
    // Sorting names the field by caption and falls back to the field name when the caption is
    // empty. The line follows the field's own line and takes no column.
    if (style != flAggregate && iFieldItem->Sort() != fsNone) {
        const QString caption = iFieldItem->Caption();
        ioLines.append(QStringLiteral("SORT=[")
                       + (caption.isEmpty() ? iFieldItem->Field() : caption) + QStringLiteral("].[")
                       + FieldSortToText(iFieldItem->Sort()) + u']');
    }
    // The index is set before the field joins the list, so the current size is its slot. With
    // FAutoFields at 2, the first active field gets column 2 and the second column 3. ResultColumn
    // reverses this sum, so both must change together.
    iFieldItem->SetCommandIndex(FAutoFields + int(FLoadedFieldItems.size()));
    AddLoadedFieldItem(iFieldItem);
}

// Notes a dimension once, ignoring case. The date and time flags are only ever raised, so one date
// dimension is enough whatever is added later. The global lists may be null, in which case the
// flags stay as they are.
void TConsolidate::TInputGiven::Add(const QString &iDimension)
{
    if (!ContainsTextNoCase(Dimensions, iDimension))
        Dimensions.append(iDimension);
    if (DateDimensions && ContainsTextNoCase(*DateDimensions, iDimension))
        Date = true;
    if (TimeDimensions && ContainsTextNoCase(*TimeDimensions, iDimension))
        Time = true;
}

// Starts an input command: the kind of input, the table, the optional subtable and the field with
// its value. A record input is a SET RECORD; other kinds become SPREAD RECORDS and also state,
// with one shared flag, whether records are created and whether all dimensions are needed.
void TConsolidate::AddInputHeader(QStringList &ioList,
                                  TInputKind iInputKind,
                                  const TFieldItem *iFieldItem,
                                  const QString &iValue) const
{
    QString word;
    bool create = false;
    InputKindToCommand(iInputKind, word, create);
    const bool set = iInputKind == ikRecord;
    ioList.append(set ? QStringLiteral("SET RECORD") : QStringLiteral("SPREAD RECORDS"));
    ioList.append(QStringLiteral("TABLE=[") + FTable + u']');
    if (!FSubtable.isEmpty())
        ioList.append(QStringLiteral("SUBTABLE=[") + FSubtable + u']');
    ioList.append(word + QStringLiteral("=[") + iFieldItem->Field() + QStringLiteral("].[") + iValue
                  + u']');
    if (!set) {
        const QString flag = BoolToText(create);
        ioList.append(QStringLiteral("CREATE=") + flag);
        ioList.append(QStringLiteral("NEEDALLDIMENSIONS=") + flag);
    }
}

// Cuts the value at its first '=': "10=North" gives "10", and a value without the sign is returned
// whole. A value that begins with '=' gives an empty text, which the input command then skips.
QString TConsolidate::RecordItem(int iRecord, int iColumn) const
{
    const QString value = FCommand->Table().GetValue(iRecord, iColumn).toString();
    const qsizetype mark = value.indexOf(u'=');
    return mark < 0 ? value : value.first(mark);
}

// Adds nothing here. Command calls it after the dimensions' lines and before the check, so lines
// added at this point are checked and changes to the given dimensions count for the filters.
void TConsolidate::AddInputItemLine(QStringList &, bool, int, TInputGiven &) const { }

// Appends to iList and adds nothing when the command can't be built; the separate list is needed
// because Command clears the one it is given. The header is prepared anew on each call, so for
// many records of one field keep a TInputCommands and call Command on it.
void TConsolidate::InputCommand(const TFieldItem *iFieldItem,
                                int iRecord,
                                const QString &iValue,
                                QStringList &iList) const
{
    QStringList lines;
    TInputCommands(*this, iFieldItem, iValue).Command(iRecord, lines);
    iList += lines;
}

// Prepares what is the same for every record of one field and value, so Command adds just the
// record's own parts. It keeps a reference to the consolidation and a pointer to the field and
// copies the column indexes, so it must not outlive them or a new Connect.
TConsolidate::TInputCommands::TInputCommands(const TConsolidate &iConsolidate,
                                             const TFieldItem *iFieldItem,
                                             const QString &iValue)
    : FConsolidate(iConsolidate)
    , FFieldItem(iFieldItem)
    , FSet(iFieldItem && iFieldItem->InputKind() == ikRecord)
{
    if (!iFieldItem)
        return;
    iConsolidate.AddInputHeader(FHeader, iFieldItem->InputKind(), iFieldItem, iValue);
    for (const QString &line : std::as_const(FHeader))
        FHeaderKeys.append(NoCaseKey(line));
    QString error;
    FHeaderChecked = CheckCommandInput(FHeader, error);
    // Takes the loaded fields rather than all fields, because only these have a column in the
    // current result to read an item from.
    for (const TFieldItem *field : iConsolidate.FLoadedFieldItems) {
        if (!field->IsDimension())
            continue;
        const QString &name = field->Field();
        FDimensions.append({ name,
                             NoCaseKey(name),
                             (FSet ? QStringLiteral("ITEM=[") : QStringLiteral("FILTER=[")) + name
                                 + QStringLiteral("].["),
                             field->CommandIndex(),
                             DateDimensions && ContainsTextNoCase(*DateDimensions, name),
                             TimeDimensions && ContainsTextNoCase(*TimeDimensions, name) });
    }
}

// Leaves oList either complete or empty: no field, a header that failed its check, and bad item or
// filter lines all give an empty list. Although const, it fills the cache FFilterLines.
void TConsolidate::TInputCommands::Command(int iRecord, QStringList &oList) const
{
    oList.clear();
    if (!FFieldItem || !FHeaderChecked)
        return;
    oList.reserve(FHeader.size() + FDimensions.size() + 8);
    oList += FHeader;
    // ContainsTextNoCase over the lines so far and TInputGiven::Add, with the header's keys and
    // the dimensions' keys and kinds made once.
    QStringList keys = FHeaderKeys;
    QStringList givenKeys;
    TInputGiven given;
    const auto sameKey = [](const QStringList &iKeys, const QString &iKey) {
        return std::any_of(iKeys.cbegin(), iKeys.cend(), [&iKey](const QString &iOther) {
            return CompareNoCaseKeys(iOther, iKey) == 0;
        });
    };
    for (const TDimension &dimension : FDimensions) {
        // An empty item gives no line, and its dimension then doesn't count as given for the
        // filters.
        const QString item = FConsolidate.RecordItem(iRecord, dimension.Column);
        if (item.isEmpty())
            continue;
        const QString line = dimension.Prefix + item + u']';
        const QString key = NoCaseKey(line);
        // A line that repeats an earlier one apart from case is dropped: after
        // "ITEM=[Region].[North]" the line "ITEM=[Region].[north]" is skipped. Two different items
        // of one dimension both stay, while the dimension is noted once below.
        if (sameKey(keys, key))
            continue;
        oList.append(line);
        keys.append(key);
        if (!sameKey(givenKeys, dimension.Key)) {
            given.Dimensions.append(dimension.Field);
            givenKeys.append(dimension.Key);
        }
        given.Date = given.Date || dimension.Date;
        given.Time = given.Time || dimension.Time;
    }
    FConsolidate.AddInputItemLine(oList, FSet, iRecord, given);
    QString error;
    // The header was checked in the constructor, so just the lines after it are checked for each
    // record.
    if (!CheckCommandInput(oList.sliced(FHeader.size()), error)) {
        oList.clear();
        return;
    }
    // The filters' lines follow from the dimensions given and the date and time flags alone.
    const QString key = given.Dimensions.join(u'\n') + u'|' + QLatin1Char(given.Date ? '1' : '0')
        + QLatin1Char(given.Time ? '1' : '0');
    // Records that give the same dimensions share one entry. Region and Day with a date but no
    // time make the key "Region", a line break, then "Day|10".
    auto found = FFilterLines.constFind(key);
    if (found == FFilterLines.constEnd()) {
        QStringList lines;
        bool date = given.Date;
        bool time = given.Time;
        // The field's own filter comes first and the consolidation's second, both writing to the
        // same list, which is checked as a whole.
        FFieldItem->InputFilter()->LoadFilter(FSet, lines, given.Dimensions, date, time);
        FConsolidate.FInputFilter->LoadFilter(FSet, lines, given.Dimensions, date, time);
        // The outcome of the check is stored with the lines, so a combination that fails is
        // refused for later records without loading the filters again.
        found = FFilterLines.insert(key, { lines, CheckCommandInput(lines, error) });
    }
    if (!found->second) {
        oList.clear();
        return;
    }
    oList += found->first;
}

// Drops the result and tells the workspace, also when nothing was connected. While loading or
// destroying it does nothing, so setters that end in this call can run then without sending
// notices.
void TConsolidate::Disconnect()
{
    if (IsLoadingDestroying())
        return;
    FCommand->Clear();
    FSpreadSheetIndex.reset();
    FConnected = false;
    SendWorkspaceNotice(nkDisconnect, DesignName() + QStringLiteral("_Disconnect"));
}

// Reacts to changes of filters alone, and drops the result only if this consolidation refers to
// the filter. Changed and deleted filters are known by the sender's name, so a notice without a
// sender is ignored.
void TConsolidate::ReceiveNotice(TNoticeKind iKind,
                                 TComponent *iSender,
                                 const QString &,
                                 const QString &,
                                 const QString &iNoticeInfo)
{
    if (iKind != nkFilterChange && iKind != nkFilterDelete && iKind != nkFilterName)
        return;
    // A renamed filter already carries its new name; the info text holds the old one, which
    // is the one this consolidation refers to.
    if (iKind == nkFilterName) {
        if (UsesFilter(iNoticeInfo))
            Disconnect();
        return;
    }
    if (iSender && UsesFilter(iSender->Name()))
        Disconnect();
}

void TConsolidate::SetVisualScript(const QStringList &iVisualScript)
{
    AssignText(FVisualScript, iVisualScript);
    Disconnect();
}

// Takes the first match in collection order, ignoring case and outer blanks. oFieldItem is written
// in both cases, null when nothing matches.
bool TConsolidate::FindFieldItemByCaption(const QString &iCaption, TFieldItem *&oFieldItem) const
{
    for (int i = 0; i < FFields->Count(); ++i) {
        if (SameKey(FFields->Items(i)->Caption(), iCaption)) {
            oFieldItem = FFields->Items(i);
            return true;
        }
    }
    oFieldItem = nullptr;
    return false;
}

TFieldItem *TConsolidate::FindFieldItemByCaption(const QString &iCaption) const
{
    // Needs no start value, because the call below sets it whether or not a field is found.
    TFieldItem *item;
    FindFieldItemByCaption(iCaption, item);
    return item;
}

bool TConsolidate::FindFieldItemByUid(const QString &iUid, TFieldItem *&oFieldItem) const
{
    for (int i = 0; i < FFields->Count(); ++i) {
        if (SameKey(FFields->Items(i)->Uid(), iUid)) {
            oFieldItem = FFields->Items(i);
            return true;
        }
    }
    oFieldItem = nullptr;
    return false;
}

// The new item belongs to FFields; the returned pointer is good until the item is deleted there.
// iCaption goes through NewCaption, so the item's caption may differ from the one asked for.
TFieldItem *TConsolidate::AddFieldItem(const QString &iFieldItemName,
                                       const QString &iCaption,
                                       TFieldKind iKind,
                                       int iTotalIndex)
{
    TFieldItem *item = FFields->Add();
    item->Init();
    item->SetField(iFieldItemName);
    item->SetCaption(FFields->NewCaption(iCaption));
    item->SetKind(iKind);
    item->SetTotalIndex(iTotalIndex);
    // Asked after the kind is set; numbers are aligned to the right.
    if (item->IsDouble())
        item->SetHorizontalAlignment(haRight);
    Disconnect();
    return item;
}

TFieldItem *TConsolidate::CopyFieldItem(const TFieldItem *iFieldItem, const QString &iCaption)
{
    TFieldItem *item = FFields->Add();
    item->Init();
    item->AssignField(iFieldItem, iCaption);
    // The visual script keeps its groups by caption, so the copy needs its own group under the new
    // caption. Without a source field there is none to copy.
    if (iFieldItem)
        CopyVisualGroup(FVisualScript, iFieldItem->Caption(), iCaption);
    Disconnect();
    return item;
}

void TConsolidate::DeleteFieldItemsByUid(const TStringArray &iUids)
{
    // Runs backwards because a deletion moves the later items down: removing item 1 of three puts
    // item 2 at place 1, which a forward loop would step over.
    for (int i = FFields->Count() - 1; i >= 0; --i) {
        const TFieldItem *item = FFields->Items(i);
        if (!iUids.contains(item->Uid()))
            continue;
        // The script group and the entry in the loaded list go first, since both need the item
        // that Delete removes; otherwise FLoadedFieldItems would keep a dangling pointer.
        DeleteVisualGroup(FVisualScript, item->Caption());
        FLoadedFieldItems.removeAll(item);
        FFields->Delete(i);
    }
    Disconnect();
}

void TConsolidate::ChangeFieldCaption(const QString &iOld, const QString &iNew)
{
    // Colour fields that are not set are empty too, so an empty old caption would match them and
    // give them the new name.
    if (iOld.isEmpty())
        return;
    const QString key = NameKey(iOld);
    if (NameKey(FLayout->FillColorField()) == key)
        FLayout->SetFillColorField(iNew);
    if (NameKey(FLayout->TextColorField()) == key)
        FLayout->SetTextColorField(iNew);
    RenameVisualGroup(FVisualScript, iOld, iNew);
}

void TConsolidate::ClearFilter()
{
    FFilters->Clear();
    Disconnect();
}

// Looks in the filter list alone; UsesFilter also covers the groups and the visual script.
bool TConsolidate::FindFilter(const QString &iFilter) const
{
    return FFilters->FindName(iFilter) >= 0;
}

TFilterItem *TConsolidate::AddFilter(const QString &iFilter)
{
    TFilterItem *item = FFilters->AddName(iFilter);
    Disconnect();
    return item;
}

bool TConsolidate::DeleteFilter(const QString &iFilter)
{
    const bool found = FFilters->DeleteName(iFilter);
    Disconnect();
    return found;
}

// Tells whether the result depends on the filter, by looking in the three places that can name
// one: the filter list, the fields' groups and the visual script. A new place that refers to
// filters has to be added here, or its changes would not drop the result.
bool TConsolidate::UsesFilter(const QString &iName) const
{
    if (FFilters->FindName(iName) >= 0)
        return true;
    const QStringView name = TrimFilterName(iName);
    for (int i = 0; i < FFields->Count(); ++i) {
        const TGroupCollection *groups = FFields->Items(i)->Groups();
        for (int j = 0; j < groups->Count(); ++j) {
            const QString &filter = groups->Items(j)->FilterRef();
            // Groups without a filter are passed over first, so they can't match an empty name.
            if (!filter.isEmpty() && TrimFilterName(filter).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return VisualScriptUsesFilter(FVisualScript, iName);
}

void TConsolidate::LoadInputFilter()
{
    // Cleared first so that filters of an earlier connect don't add up. Without a workspace it
    // stays empty, and a name the workspace doesn't know is skipped.
    FInputFilter->Clear();
    const TWorkspace *workspace = Workspace();
    if (!workspace)
        return;
    for (int i = 0; i < FFilters->Count(); ++i) {
        TFilter *filter = nullptr;
        if (workspace->FindFilter(FFilters->Items(i)->Name(), filter))
            filter->LoadInputFilter(FInputFilter.get());
    }
}

void TConsolidate::LoadInput()
{
    LoadInputFilter();
    FFields->LoadInputFilter();
}

// Gives -1 for a null field and for one that is not part of the last command.
int TConsolidate::ResultColumn(const TFieldItem *iFieldItem) const
{
    if (!iFieldItem)
        return -1;
    const int column = iFieldItem->CommandIndex();
    const qsizetype loaded = qsizetype(column) - FAutoFields;
    // The index alone is not proof, as a field left out of the last command may still hold an old
    // one that now belongs to another field. With FAutoFields at 2, column 3 means slot 1, and
    // that slot must hold this very field.
    return loaded >= 0 && loaded < FLoadedFieldItems.size()
            && FLoadedFieldItems.at(loaded) == iFieldItem
        ? column
        : -1;
}

// Returns false when there is no value, and leaves oValue untouched then. A null field is allowed:
// it leads to column -1 and so to no value, before iFieldItem is used.
bool TConsolidate::RecordNumber(const TFieldItem *iFieldItem, int iRecord, double &oValue) const
{
    // A field the last command left out has no value, whatever column it names.
    const QVariant value = FCommand->Table().GetValue(iRecord, ResultColumn(iFieldItem));
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr)
        return false; // a column or record outside the result, or no value
    if (iFieldItem->IsDouble()) {
        oValue = value.toDouble();
        return true;
    }
    // A text value is read with the user's locale.
    QLocale locale;
    // Group separators are refused: where the comma is the decimal sign, "1,5" is read as 1.5 but
    // "1.234" fails.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    oValue = locale.toDouble(TrimText(value.toString()), &ok);
    // Text that is no number counts as 0 and still returns true, so the colour rules treat it like
    // a zero.
    if (!ok)
        oValue = 0;
    return true;
}

// Colour 0 stands for no colour: oColor starts with it, and the result is true only when the rule
// gives something else. The layout and the field kind are tested first, so the value is read just
// for cells that can have a colour.
bool TConsolidate::LoadFillColor(const TFieldItem *iFieldItem, int iRecord, TColor &oColor) const
{
    oColor = 0;
    double value = 0;
    if (!iFieldItem || !FLayout->HasFillColor() || !iFieldItem->IsDoubleOrString()
        || !RecordNumber(iFieldItem, iRecord, value))
        return false;
    oColor = ConditionalColor(value,
                              FLayout->FillColor(),
                              FLayout->FillGreaterColor(),
                              FLayout->FillGreaterValue(),
                              FLayout->FillLowerColor(),
                              FLayout->FillLowerValue());
    return oColor != 0;
}

// Follows LoadFillColor step by step with the layout's text colours and limits; a change to the
// rules of one usually belongs in the other as well.
bool TConsolidate::LoadTextColor(const TFieldItem *iFieldItem, int iRecord, TColor &oColor) const
{
    oColor = 0;
    double value = 0;
    if (!iFieldItem || !FLayout->HasTextColor() || !iFieldItem->IsDoubleOrString()
        || !RecordNumber(iFieldItem, iRecord, value))
        return false;
    oColor = ConditionalColor(value,
                              FLayout->TextColor(),
                              FLayout->TextGreaterColor(),
                              FLayout->TextGreaterValue(),
                              FLayout->TextLowerColor(),
                              FLayout->TextLowerValue());
    return oColor != 0;
}
