/*
 * Holds the colour schemes and the published properties of a layout, and carries out the changes
 * that involve more than one field or the consolidation. Load and AssignLayout mostly write fields
 * directly, while SetLevel goes through Change, the path for options that are part of the command.
 * Disconnect passes the request on to the owning consolidation.
 */
#include "workspace/ConsolidateLayout.h"

#include "workspace/Consolidate.h"
#include "workspace/UtilPropertyInfo.h"

#include <iterator>

namespace {

// Load spreads these two colours over the header, the sums and the alternate records; the
// remaining colours are the same in every scheme. In the Light schemes Second equals the fill of
// the first records, so the rows do not alternate.
struct TColorScheme
{
    TColor Main; // header and sum fill
    TColor Second; // fill of the alternate records
};

// By TConsolidateColor.
constexpr TColorScheme ColorSchemes[] = {
    { 0, 14277081 }, // ccBlack
    { 0, 16777215 }, // ccBlackLight
    { 12874308, 15917529 }, // ccBlue
    { 12874308, 16777215 }, // ccBlueLight
    { 10855845, 15592941 }, // ccGray
    { 10855845, 16777215 }, // ccGrayLight
    { 4697456, 14348258 }, // ccGreen
    { 4697456, 16777215 }, // ccGreenLight
    { 13998939, 16247773 }, // ccLightBlue
    { 13998939, 16777215 }, // ccLightBlueLight
    { 3243501, 14083324 }, // ccOrange
    { 3243501, 16777215 }, // ccOrangeLight
    { 49407, 13431551 }, // ccYellow
    { 49407, 16777215 }, // ccYellowLight
};
// A new colour needs an entry in both lists, or the build stops here. Only the number is compared,
// so the order must be kept in step with TConsolidateColor by hand.
static_assert(std::size(ColorSchemes) == std::size(ConsolidateColorNames));

} // namespace

TConsolidateLayout::TConsolidateLayout(TPersistent *iConsolidate)
    : TConsolidatePart(iConsolidate)
{
}

TConsolidateLayout::~TConsolidateLayout() = default;

const TPropertyTable *TConsolidateLayout::PropertyTable()
{
    using namespace PropertyInfo;
    using T = TConsolidateLayout;
    // Built on the first call and shared by all layouts; nullptr means there is no parent table.
    // The last argument of most entries is the declared default. It is separate from the initial
    // value in the class, so a change to one does not change the other. HasFillColor and
    // HasTextColor are derived from the colours and cannot be set.
    static const TPropertyTable table = {
        "TConsolidateLayout",
        nullptr,
        {
            Enumeration<&T::ChartPlotBy, &T::SetChartPlotBy>(
                "ChartPlotBy", "TChartPlotBy", ChartPlotByNames, QVariant()),
            String<&T::Format, &T::SetFormat>("Format"),
            Boolean<&T::Grandtotal, &T::SetGrandtotal>("Grandtotal", true),
            Boolean<&T::Grouping, &T::SetGrouping>("Grouping", false),
            Boolean<&T::Indent, &T::SetIndent>("Indent", true),
            Boolean<&T::ItemFactor, &T::SetItemFactor>("ItemFactor", false),
            Integer<&T::Level, &T::SetLevel>("Level", 0),
            Integer<&T::MaxRecords, &T::SetMaxRecords>("MaxRecords", 500000),
            Boolean<&T::ShowLevel, &T::SetShowLevel>("ShowLevel", false),
            Boolean<&T::SumsOnly, &T::SetSumsOnly>("SumsOnly", false),
            Enumeration<&T::SumPosition, &T::SetSumPosition>(
                "SumPosition", "TSumPosition", SumPositionNames, int(spTop)),
            Color<&T::HeaderFillColor, &T::SetHeaderFillColor>("HeaderFillColor", 12874308),
            Color<&T::HeaderTextColor, &T::SetHeaderTextColor>("HeaderTextColor", 16777215),
            Boolean<&T::HeaderTextBold, &T::SetHeaderTextBold>("HeaderTextBold", true),
            Color<&T::RecordFirstFillColor, &T::SetRecordFirstFillColor>("RecordFirstFillColor",
                                                                         16777215),
            Color<&T::RecordFirstTextColor, &T::SetRecordFirstTextColor>("RecordFirstTextColor", 0),
            Color<&T::RecordSecondFillColor, &T::SetRecordSecondFillColor>(
                "RecordSecondFillColor", RecordSecondFillColorDefault),
            Color<&T::RecordSecondTextColor, &T::SetRecordSecondTextColor>("RecordSecondTextColor",
                                                                           0),
            Color<&T::SumFillColor, &T::SetSumFillColor>("SumFillColor", 12874308),
            Color<&T::SumTextColor, &T::SetSumTextColor>("SumTextColor", 16777215),
            Boolean<&T::SumTextBold, &T::SetSumTextBold>("SumTextBold", false),
            Boolean<&T::SumUseColor, &T::SetSumUseColor>("SumUseColor", true),
            ReadOnlyBoolean<&T::HasFillColor>("HasFillColor"),
            String<&T::FillColorField, &T::SetFillColorField>("FillColorField"),
            Color<&T::FillColor, &T::SetFillColor>("FillColor", 0),
            Color<&T::FillGreaterColor, &T::SetFillGreaterColor>("FillGreaterColor", 0),
            Float<&T::FillGreaterValue, &T::SetFillGreaterValue>("FillGreaterValue"),
            Color<&T::FillLowerColor, &T::SetFillLowerColor>("FillLowerColor", 0),
            Float<&T::FillLowerValue, &T::SetFillLowerValue>("FillLowerValue"),
            ReadOnlyBoolean<&T::HasTextColor>("HasTextColor"),
            String<&T::TextColorField, &T::SetTextColorField>("TextColorField"),
            Color<&T::TextColor, &T::SetTextColor>("TextColor", 0),
            Color<&T::TextGreaterColor, &T::SetTextGreaterColor>("TextGreaterColor", 0),
            Float<&T::TextGreaterValue, &T::SetTextGreaterValue>("TextGreaterValue"),
            Color<&T::TextLowerColor, &T::SetTextLowerColor>("TextLowerColor", 0),
            Float<&T::TextLowerValue, &T::SetTextLowerValue>("TextLowerValue"),
        },
    };
    return &table;
}

void TConsolidateLayout::Disconnect()
{
    // May be null, so it is tested before use. While loading or being destroyed the consolidation
    // is left alone.
    TConsolidate *consolidate = Consolidate();
    if (consolidate && !IsLoadingDestroying())
        consolidate->Disconnect();
}

void TConsolidateLayout::SetLevel(int iValue)
{
    // Limits the value before it is compared with the field: 15 becomes 10, so on a layout already
    // at 10 it is no change, and -3 becomes 0.
    Change(FLevel, qBound(0, iValue, 10));
}

void TConsolidateLayout::Load(TConsolidateColor iColor)
{
    // The cast turns a negative value into a very large one, so this single test covers both ends
    // of the table. An unknown colour leaves the layout as it was.
    if (size_t(iColor) >= std::size(ColorSchemes))
        return;
    const TColorScheme &scheme = ColorSchemes[iColor];
    // Direct writes, so a scheme does not disconnect the consolidation: colours are no part of its
    // command. SumUseColor and the colours chosen by field values stay as they are.
    FHeaderFillColor = scheme.Main;
    FHeaderTextColor = 16777215;
    FHeaderTextBold = true;
    FRecordFirstFillColor = 16777215;
    FRecordFirstTextColor = 0;
    FRecordSecondFillColor = scheme.Second;
    FRecordSecondTextColor = 0;
    FSumFillColor = scheme.Main;
    FSumTextColor = 16777215;
    FSumTextBold = true;
}

void TConsolidateLayout::AssignLayout(const TConsolidateLayout *iLayout)
{
    // Without a source nothing changes.
    if (!iLayout)
        return;
    // Covers the look only. Format, Grandtotal, Grouping, ItemFactor, MaxRecords, ChartPlotBy and
    // the colours that depend on a field keep their values in this layout.
    FIndent = iLayout->FIndent;
    // Goes through the setter because the level is part of the command, so a different level has
    // to disconnect the consolidation. SumsOnly below is treated alike for the same reason.
    SetLevel(iLayout->FLevel);
    FShowLevel = iLayout->FShowLevel;
    SetSumsOnly(iLayout->FSumsOnly);
    FSumPosition = iLayout->FSumPosition;
    FHeaderFillColor = iLayout->FHeaderFillColor;
    FHeaderTextColor = iLayout->FHeaderTextColor;
    FHeaderTextBold = iLayout->FHeaderTextBold;
    FRecordFirstFillColor = iLayout->FRecordFirstFillColor;
    FRecordFirstTextColor = iLayout->FRecordFirstTextColor;
    FRecordSecondFillColor = iLayout->FRecordSecondFillColor;
    FRecordSecondTextColor = iLayout->FRecordSecondTextColor;
    FSumFillColor = iLayout->FSumFillColor;
    FSumTextColor = iLayout->FSumTextColor;
    FSumTextBold = iLayout->FSumTextBold;
    FSumUseColor = iLayout->FSumUseColor;
}
