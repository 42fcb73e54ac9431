/*
 * Implements what the items filter and the tree filter have in common: caption, entries, options,
 * and the notices that tell the workspace about a change. Setters store first and then send, so a
 * receiver that reads the filter back finds the new state. While the filter is loading, values are
 * taken without notices. The texts and command lines come from the derived kinds; this code only
 * puts the caption in front. The shared options are described one by one here, so that each kind
 * can place them in its own property table.
 */
#include "workspace/Filter.h"

#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"
#include "workspace/TableFilter.h"

QString FilterAllText()
{
    // Only the word goes through the translation; the brackets are added afterwards and are the
    // same in every language.
    return u'(' + TranslateText(QStringLiteral("All")) + u')';
}

TFilter::TFilter(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
{
}

TFilter::~TFilter() = default;

const TPropertyTable *TFilter::PropertyTable()
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. The base table is linked in, so its properties need no repeating here.
    static const TPropertyTable table = {
        "TFilter",
        TWorkspaceControl::PropertyTable(),
        {
            { .Name = "Caption",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TFilter::Caption>,
              .Set = PropertySetter<&TFilter::SetCaption> },
            // No declared default: always written.
            { .Name = "ShowCaptionInCell",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Get = PropertyGetter<&TFilter::ShowCaptionInCell>,
              .Set = PropertySetter<&TFilter::SetShowCaptionInCell> },
        },
    };
    return &table;
}

void TFilter::BeforeDestruction()
{
    // A filter that is being read was never announced; one that is whole is, once.
    if (!IsLoading())
        SendWorkspaceNotice(nkFilterDelete, QStringLiteral("Filter_Destroy"));
    TWorkspaceControl::BeforeDestruction();
}

void TFilter::Clear()
{
    // Neither step goes through a setter that sends a notice. The options and the caption keep
    // their values; only children and entries go.
    TWorkspaceControl::Clear();
    FItems.clear();
}

bool TFilter::SetName(const QString &iName, QString &oError)
{
    // Copied before the base call, because a successful call replaces the name and the notice
    // needs the old one.
    const QString oldName = Name();
    if (!TWorkspaceControl::SetName(iName, oError))
        return false;
    // The name is read back rather than compared through iName, so what counts is what the base
    // stored. The comparison is case-sensitive: going from "region" to "Region" sends a notice.
    if (!IsLoading() && Name() != oldName)
        SendWorkspaceNotice(nkFilterName, oldName);
    return true;
}

void TFilter::SetCaption(const QString &iCaption)
{
    // The text is kept exactly as read, even when blank; the Name fallback applies to later edits
    // only.
    if (IsLoading()) {
        FCaption = iCaption;
        return;
    }
    // Trimming serves the test alone. With the name "Filter1", a caption of two spaces becomes
    // "Filter1", while " Sales " is stored with its spaces.
    const QString caption = TrimText(iCaption).isEmpty() ? Name() : iCaption;
    if (caption == FCaption)
        return;
    FCaption = caption;
    SendWorkspaceNotice(nkFilterCaption, QStringLiteral("Filter_SetCaption"));
}

bool TFilter::IsTableFilter() const
{
    // A filter without a parent is no table filter; the null test has to come before the type
    // test.
    return Parent() && Parent()->InheritsFrom(&TTableFilter::staticMetaObject);
}

QString TFilter::CellText() const
{
    // For the caption "Region" and the text "North, South" the cell shows "Region: North, South".
    if (FShowCaptionInCell && !FCaption.isEmpty())
        return FCaption + QStringLiteral(": ") + Text();
    return Text();
}

void TFilter::SendChange(const char *iSetter)
{
    // The prefix comes from DesignName, so one setter here yields a different info text for each
    // kind.
    SendWorkspaceNotice(nkFilterChange, DesignName() + u'_' + QLatin1StringView(iSetter));
}

void TFilter::SetFormat(TFilterFormat iFormat)
{
    ChangeValue(FFormat, iFormat, "SetFormat");
}

void TFilter::SetMultiSelect(bool iMultiSelect)
{
    // ChangeValue does not fit here: it would send a notice for every change, while this setter
    // sends one only when entries are dropped.
    if (FMultiSelect == iMultiSelect)
        return;
    FMultiSelect = iMultiSelect;
    // The new value is already stored at this point. During loading the entries are left alone, so
    // the order in which MultiSelect and Items are read does not matter.
    if (IsLoading() || iMultiSelect || FItems.size() <= 1)
        return;
    // At least two entries exist here, so this only shortens the list: "A", "B", "C" becomes "A".
    // Switching the option on again does not bring the others back.
    FItems.resize(1);
    SendChange("SetMultiSelect");
}

bool TFilter::LoadDimension(QString &oDimension) const
{
    oDimension = FDimension;
    return true;
}

bool TFilter::LoadField(QString &oFieldItem) const
{
    // Cleared even though the answer is false, so a caller that reuses its variable is not left
    // with an earlier field.
    oFieldItem.clear();
    return false;
}

const TPropertyInfo &TFilter::DimensionProperty()
{
    static const TPropertyInfo info = { .Name = "Dimension",
                                        .Kind = pkString,
                                        .TypeName = "string",
                                        .Default = QString(),
                                        .Get = PropertyGetter<&TFilter::Dimension>,
                                        .Set = PropertySetter<&TFilter::SetDimension> };
    return info;
}

const TPropertyInfo &TFilter::ItemsProperty()
{
    // The list travels as a whole value through ItemLines and SetItemLines. Setting it replaces
    // all entries, sends no notice and does not shorten the list when MultiSelect is off.
    static const TPropertyInfo info = { .Name = "Items",
                                        .Kind = pkStringList,
                                        .TypeName = "TStrings",
                                        .Get = PropertyGetter<&TFilter::ItemLines>,
                                        .Set = PropertySetter<&TFilter::SetItemLines> };
    return info;
}

const TPropertyInfo &TFilter::FixedProperty()
{
    static const TPropertyInfo info = { .Name = "Fixed",
                                        .Kind = pkBoolean,
                                        .TypeName = "Boolean",
                                        .Default = false,
                                        .Get = PropertyGetter<&TFilter::Fixed>,
                                        .Set = PropertySetter<&TFilter::SetFixed> };
    return info;
}

const TPropertyInfo &TFilter::FormatProperty()
{
    // Default has to agree with the initial value of FFormat in the class. The same holds for the
    // other options that declare one.
    static const TPropertyInfo info = { .Name = "Format",
                                        .Kind = pkEnumeration,
                                        .TypeName = "TFilterFormat",
                                        .Default = int(ffName),
                                        .Identifiers = FilterFormatNames,
                                        .Get = PropertyGetter<&TFilter::Format>,
                                        .Set = PropertySetter<&TFilter::SetFormat> };
    return info;
}

const TPropertyInfo &TFilter::FormatCaptionProperty()
{
    static const TPropertyInfo info = { .Name = "FormatCaption",
                                        .Kind = pkEnumeration,
                                        .TypeName = "TFilterCaption",
                                        .Default = int(fcCaption1),
                                        .Identifiers = FilterCaptionNames,
                                        .Get = PropertyGetter<&TFilter::FormatCaption>,
                                        .Set = PropertySetter<&TFilter::SetFormatCaption> };
    return info;
}

const TPropertyInfo &TFilter::MultiSelectProperty()
{
    // The one option here whose default is true, matching the initial value of FMultiSelect.
    static const TPropertyInfo info = { .Name = "MultiSelect",
                                        .Kind = pkBoolean,
                                        .TypeName = "Boolean",
                                        .Default = true,
                                        .Get = PropertyGetter<&TFilter::MultiSelect>,
                                        .Set = PropertySetter<&TFilter::SetMultiSelect> };
    return info;
}

const TPropertyInfo &TFilter::NotEmptyProperty()
{
    static const TPropertyInfo info = { .Name = "NotEmpty",
                                        .Kind = pkBoolean,
                                        .TypeName = "Boolean",
                                        .Default = false,
                                        .Get = PropertyGetter<&TFilter::NotEmpty>,
                                        .Set = PropertySetter<&TFilter::SetNotEmpty> };
    return info;
}
