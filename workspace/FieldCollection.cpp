/*
 * Keeps the settings of a consolidation's fields and decides which changes make its kept result
 * stale. Outside loading a setter checks the value against the field's kind, stores it and calls
 * Disconnect, which climbs from the item through its collection to the consolidation. During
 * loading the checks are waived, because properties arrive one by one and a setting may come
 * before the kind it depends on. For display, a shown text is turned into a number and run through
 * one colour rule for both fill and text. The collection looks fields up by Uid and proposes
 * captions that are still free, but does not enforce that captions differ.
 */
#include "workspace/FieldCollection.h"

#include "core/logic/UtilString.h"
#include "workspace/Consolidate.h"
#include "workspace/InputFilter.h"
#include "workspace/UtilPropertyInfo.h"

#include <QLocale>

#include <bit>

namespace {

// A shown value as a number in the invariant format ("."); 0 when it is none.
double InvariantNumber(const QString &iValue)
{
    QLocale locale = QLocale::c();
    // Rejecting group separators makes "1,234" fail and count as 0 instead of being read as 1234,
    // while "1234.5" is read as it stands.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(TrimText(iValue), &ok);
    // Text that is no number takes part in the colour rules as 0, so a lower rule with the limit 0
    // also colours "abc".
    return ok ? value : 0;
}

// Captions that differ only in case or outer blanks share a key: " Sales " and "SALES" both give
// "SALES".
QString CaptionKey(const QString &iCaption)
{
    return TrimText(iCaption.toUpper());
}

} // namespace

// The limits may overlap: with a lower limit of 100 and a greater limit of 50, the value 75 meets
// both rules and gets the greater colour. A rule whose colour is 0 is switched off, and a NaN
// meets neither rule, so it keeps iColor.
TColor ConditionalColor(double iValue,
                        TColor iColor,
                        TColor iGreaterColor,
                        double iGreaterValue,
                        TColor iLowerColor,
                        double iLowerValue)
{
    TColor color = iColor;
    if (iLowerColor != 0 && iValue <= iLowerValue)
        color = iLowerColor;
    if (iGreaterColor != 0 && iValue >= iGreaterValue)
        color = iGreaterColor;
    return color;
}

TFieldItem::TFieldItem(TFieldCollection *iCollection)
    : TConsolidateSubpart(iCollection)
    , FGroups(std::make_unique<TGroupCollection>(this))
    , FInputFilter(std::make_unique<TInputFilter>())
{
}

// Defined here because the header only declares TInputFilter, and destroying the unique_ptr needs
// the complete type.
TFieldItem::~TFieldItem() = default;

TPersistent *TFieldItem::GetOwner() const
{
    return FUpper;
}

const TPropertyTable *TFieldItem::PropertyTable()
{
    using namespace PropertyInfo;
    using T = TFieldItem;
    // Built on the first call and shared by all fields. The defaults given here repeat the
    // members' initial values in the header, such as -1 for TotalIndex and 2 for DecimalPlaces, so
    // change both together; DateOffset is listed without one.
    static const TPropertyTable table = {
        "TFieldItem",
        nullptr,
        {
            String<&T::Uid, &T::SetUid>("Uid"),
            Boolean<&T::Active, &T::SetActive>("Active", true),
            Boolean<&T::Fixed, &T::SetFixed>("Fixed", false),
            String<&T::Field, &T::SetField>("Field"),
            String<&T::Caption, &T::SetCaption>("Caption"),
            Enumeration<&T::Kind, &T::SetKind>(
                "Kind", "TFieldKind", FieldKindNames, int(fkDimension)),
            Enumeration<&T::Calc, &T::SetCalc>("Calc", "TFieldCalc", FieldCalcNames, int(fcSum)),
            Enumeration<&T::DateCalc, &T::SetDateCalc>(
                "DateCalc", "TFieldDateCalc", FieldDateCalcNames, int(fdNone)),
            Integer<&T::DateOffset, &T::SetDateOffset>("DateOffset", QVariant()),
            Enumeration<&T::Division, &T::SetDivision>(
                "Division", "TFieldDivision", FieldDivisionNames, int(fvNone)),
            String<&T::Format, &T::SetFormat>("Format"),
            Enumeration<&T::Sort, &T::SetSort>("Sort", "TFieldSort", FieldSortNames, int(fsNone)),
            { .Name = "Groups",
              .Kind = pkCollection,
              .TypeName = "TGroupCollection",
              .Table = TGroupItem::PropertyTable(),
              .Object = PropertyObject<&T::Groups>,
              .Collection = TGroupCollection::Access() },
            Integer<&T::TotalIndex, &T::SetTotalIndex>("TotalIndex", -1),
            Enumeration<&T::InputKind, &T::SetInputKind>(
                "InputKind", "TInputKind", InputKindNames, int(ikNone)),
            Enumeration<&T::InputPart, &T::SetInputPart>(
                "InputPart", "TInputPart", InputPartNames, int(ipNone)),
            Color<&T::InputColor, &T::SetInputColor>("InputColor", 255),
            ReadOnlyBoolean<&T::HasFillColor>("HasFillColor"),
            Color<&T::FillColor, &T::SetFillColor>("FillColor", 0),
            Color<&T::FillGreaterColor, &T::SetFillGreaterColor>("FillGreaterColor", 0),
            Float<&T::FillGreaterValue, &T::SetFillGreaterValue>("FillGreaterValue"),
            Color<&T::FillLowerColor, &T::SetFillLowerColor>("FillLowerColor", 0),
            Float<&T::FillLowerValue, &T::SetFillLowerValue>("FillLowerValue"),
            ReadOnlyBoolean<&T::HasTextColor>("HasTextColor"),
            Color<&T::TextColor, &T::SetTextColor>("TextColor", 0),
            Color<&T::TextGreaterColor, &T::SetTextGreaterColor>("TextGreaterColor", 0),
            Float<&T::TextGreaterValue, &T::SetTextGreaterValue>("TextGreaterValue"),
            Color<&T::TextLowerColor, &T::SetTextLowerColor>("TextLowerColor", 0),
            Float<&T::TextLowerValue, &T::SetTextLowerValue>("TextLowerValue"),
            Enumeration<&T::HorizontalAlignment, &T::SetHorizontalAlignment>(
                "HorizontalAlignment",
                "THorizontalAlignment",
                HorizontalAlignmentNames,
                int(haLeft)),
            Enumeration<&T::VerticalAlignment, &T::SetVerticalAlignment>(
                "VerticalAlignment", "TVerticalAlignment", VerticalAlignmentNames, int(vaBottom)),
            Integer<&T::DecimalPlaces, &T::SetDecimalPlaces>("DecimalPlaces", 2),
            Boolean<&T::ThousandSeparator, &T::SetThousandSeparator>("ThousandSeparator", true),
            Boolean<&T::Visible, &T::SetVisible>("Visible", true),
            Boolean<&T::CustomizeDialog, &T::SetCustomizeDialog>("CustomizeDialog", true),
        },
    };
    return &table;
}

// The constructor leaves the Uid empty and AssignField does not copy it, so a new field needs this
// call before Find can tell it from the others.
void TFieldItem::Init()
{
    FUid = CreateGuidText();
}

// A date calculation or a date offset counts as a group even when the group collection is empty.
bool TFieldItem::HasGroup() const
{
    return FGroups->Count() > 0 || FDateCalc != fdNone || FDateOffset != 0;
}

// Takes the place of Change for doubles, whose plain comparison would treat 0 and -0 as the same
// value and skip the store.
void TFieldItem::ChangeFloat(double &ioField, double iValue)
{
    // Any difference counts: a NaN is never equal, not even to itself, and -0 differs from 0.
    if (!IsLoading() && ioField == iValue
        && std::bit_cast<quint64>(ioField) == std::bit_cast<quint64>(iValue))
        return;
    ioField = iValue;
    if (!IsLoading())
        Disconnect();
}

void TFieldItem::SetActive(bool iActive)
{
    // The property table lists Active before Kind, so while loading the kind may not be known yet
    // and the value has to be taken unchecked.
    if (IsLoading() || IsDimension())
        Change(FActive, iActive);
}

void TFieldItem::SetFixed(bool iFixed)
{
    if (IsLoading() || IsDimension())
        Change(FFixed, iFixed);
}

void TFieldItem::SetField(const QString &iField)
{
    Change(FField, iField);
}

void TFieldItem::SetCaption(const QString &iCaption)
{
    if (IsLoading()) {
        FCaption = iCaption;
        return;
    }
    // The consolidation gets the old and the new caption, so this must run before FCaption is
    // overwritten. Nothing here checks that the new caption is free.
    if (TConsolidate *consolidate = Consolidate())
        consolidate->ChangeFieldCaption(FCaption, iCaption);
    FCaption = iCaption;
    Disconnect();
}

void TFieldItem::SetKind(TFieldKind iKind)
{
    if (IsLoading()) {
        FKind = iKind;
        return;
    }
    if (FKind == iKind)
        return;
    FKind = iKind;
    // The total has to be dropped here: once the field is no dimension, SetTotalIndex ignores
    // every value, and IsTotal would stay true.
    if (FKind != fkDimension)
        FTotalIndex = -1;
    Disconnect();
}

// Outside loading this can change the kind as well. A default dimension (fcSum) set to
// fcCountItems becomes an fkDouble field that counts items; setting that field to fcSum makes it a
// dimension again.
void TFieldItem::SetCalc(TFieldCalc iCalc)
{
    if (IsLoading()) {
        FCalc = iCalc;
        return;
    }
    // As equal values leave here, a field that already counts items reaches its branch below only
    // with some other calculation, which is what ends the count.
    if (FCalc == iCalc)
        return;
    if (IsDimension()) {
        // Counting the items of a dimension makes a number field.
        FCalc = fcCountItems;
        FKind = fkDouble;
    } else if (IsDouble() && FCalc == fcCountItems) {
        // The count turns back into the dimension.
        FCalc = fcSum;
        FKind = fkDimension;
    } else if (IsValue() && FCalc != fcCountItems && iCalc != fcCountItems) {
        // A plain number or text field switches freely among the calculations other than
        // fcCountItems.
        FCalc = iCalc;
    } else {
        // Refused changes leave without disconnecting, for example fcCountItems on a text field or
        // a new calculation on a calculated text field.
        return;
    }
    Disconnect();
}

void TFieldItem::SetDateCalc(TFieldDateCalc iDateCalc)
{
    // IsValue covers fkDouble and fkString but not the calculated kinds, whose date settings stay
    // as they are.
    if (IsLoading() || IsValue())
        Change(FDateCalc, iDateCalc);
}

void TFieldItem::SetDateOffset(int iDateOffset)
{
    if (IsLoading() || IsValue())
        Change(FDateOffset, iDateOffset);
}

void TFieldItem::SetDivision(TFieldDivision iDivision)
{
    // Unlike the date settings, a division is also taken by calculated number fields, but not by
    // text fields.
    if (IsLoading() || IsDouble())
        Change(FDivision, iDivision);
}

void TFieldItem::SetFormat(const QString &iFormat)
{
    Change(FFormat, iFormat);
}

void TFieldItem::SetSort(TFieldSort iSort)
{
    Change(FSort, iSort);
}

void TFieldItem::SetTotalIndex(int iTotalIndex)
{
    // The value -1 removes the total; other values make IsTotal true.
    if (IsLoading() || IsDimension())
        Change(FTotalIndex, iTotalIndex);
}

void TFieldItem::SetInputKind(TInputKind iInputKind)
{
    // Calculated fields and dimensions ignore input settings outside loading.
    if (IsLoading() || IsValue())
        Change(FInputKind, iInputKind);
}

void TFieldItem::SetInputPart(TInputPart iInputPart)
{
    if (IsLoading() || IsValue())
        Change(FInputPart, iInputPart);
}

void TFieldItem::SetFillColor(TColor iColor)
{
    Change(FFillColor, iColor);
}

void TFieldItem::SetFillGreaterColor(TColor iColor)
{
    Change(FFillGreaterColor, iColor);
}

void TFieldItem::SetFillGreaterValue(double iValue)
{
    ChangeFloat(FFillGreaterValue, iValue);
}

void TFieldItem::SetFillLowerColor(TColor iColor)
{
    Change(FFillLowerColor, iColor);
}

void TFieldItem::SetFillLowerValue(double iValue)
{
    ChangeFloat(FFillLowerValue, iValue);
}

void TFieldItem::SetTextColor(TColor iColor)
{
    Change(FTextColor, iColor);
}

void TFieldItem::SetTextGreaterColor(TColor iColor)
{
    Change(FTextGreaterColor, iColor);
}

void TFieldItem::SetTextGreaterValue(double iValue)
{
    ChangeFloat(FTextGreaterValue, iValue);
}

void TFieldItem::SetTextLowerColor(TColor iColor)
{
    Change(FTextLowerColor, iColor);
}

void TFieldItem::SetTextLowerValue(double iValue)
{
    ChangeFloat(FTextLowerValue, iValue);
}

void TFieldItem::SetHorizontalAlignment(THorizontalAlignment iAlignment)
{
    Change(FHorizontalAlignment, iAlignment);
}

void TFieldItem::SetVerticalAlignment(TVerticalAlignment iAlignment)
{
    Change(FVerticalAlignment, iAlignment);
}

void TFieldItem::SetDecimalPlaces(int iDecimalPlaces)
{
    // The value is limited before it is compared, so 15 on a field that already has 12 changes
    // nothing and does not disconnect. A loaded value is stored unlimited.
    Change(FDecimalPlaces, IsLoading() ? iDecimalPlaces : qBound(0, iDecimalPlaces, 12));
}

void TFieldItem::SetThousandSeparator(bool iThousandSeparator)
{
    Change(FThousandSeparator, iThousandSeparator);
}

void TFieldItem::SetVisible(bool iVisible)
{
    Change(FVisible, iVisible);
}

// Fills the field's own input filter from its groups; TConsolidate::InputSpreadSheet later applies
// that filter ahead of the consolidation's.
void TFieldItem::LoadInputFilter()
{
    FGroups->LoadInputFilter(FInputFilter.get());
}

bool TFieldItem::LoadFillColor(const QString &iValue, TColor &oColor) const
{
    // Set first, so that the caller reads "no colour" after every false return.
    oColor = 0;
    if (!IsDoubleOrString() || !HasFillColor())
        return false;
    oColor = ConditionalColor(InvariantNumber(iValue),
                              FFillColor,
                              FFillGreaterColor,
                              FFillGreaterValue,
                              FFillLowerColor,
                              FFillLowerValue);
    // Having colours is not enough: with only a greater colour set at 100, the value "80" ends
    // with 0 and gives false.
    return oColor != 0;
}

// Follows the same steps as LoadFillColor with the text colours; the two sets are independent, so
// a value can have one colour without the other.
bool TFieldItem::LoadTextColor(const QString &iValue, TColor &oColor) const
{
    oColor = 0;
    if (!IsDoubleOrString() || !HasTextColor())
        return false;
    oColor = ConditionalColor(InvariantNumber(iValue),
                              FTextColor,
                              FTextGreaterColor,
                              FTextGreaterValue,
                              FTextLowerColor,
                              FTextLowerValue);
    return oColor != 0;
}

// Writes the members directly, so no kind check runs, the consolidation hears of no caption change
// and nothing disconnects; a caller that needs this must see to it. A null source leaves the field
// as it was, including its caption.
void TFieldItem::AssignField(const TFieldItem *iFieldItem, const QString &iCaption)
{
    if (!iFieldItem)
        return;
    FActive = iFieldItem->FActive;
    FCalc = iFieldItem->FCalc;
    FCaption = iFieldItem->FCaption;
    FCustomizeDialog = iFieldItem->FCustomizeDialog;
    FDateCalc = iFieldItem->FDateCalc;
    FDateOffset = iFieldItem->FDateOffset;
    FDecimalPlaces = iFieldItem->FDecimalPlaces;
    FDivision = iFieldItem->FDivision;
    FField = iFieldItem->FField;
    FFixed = iFieldItem->FFixed;
    FFormat = iFieldItem->FFormat;
    FHorizontalAlignment = iFieldItem->FHorizontalAlignment;
    FKind = iFieldItem->FKind;
    FSort = iFieldItem->FSort;
    FThousandSeparator = iFieldItem->FThousandSeparator;
    FTotalIndex = iFieldItem->FTotalIndex;
    FVerticalAlignment = iFieldItem->FVerticalAlignment;
    FVisible = iFieldItem->FVisible;
    FGroups->AssignGroups(iFieldItem->FGroups.get());
    // Comes last to replace the caption copied above, so that the copy does not share its source's
    // caption unless the caller passes the same one.
    FCaption = iCaption;
}

void TFieldItem::Disconnect()
{
    // While loading, each stored property would otherwise disconnect the consolidation being
    // built; a field without a collection has nothing to notify.
    if (IsLoadingDestroying() || !FUpper)
        return;
    FUpper->Disconnect();
}

TFieldCollection::TFieldCollection(TPersistent *iOwner)
    : TConsolidatePart(iOwner)
{
}

TFieldCollection::~TFieldCollection() = default;

// On failure oFieldItem is set to null, so a pointer from an earlier search does not survive.
bool TFieldCollection::Find(const QString &iUid, TFieldItem *&oFieldItem) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Uid() == iUid) {
            oFieldItem = Items(i);
            return true;
        }
    }
    oFieldItem = nullptr;
    return false;
}

// With "Sales" and "sales1" present, "Sales" gives "Sales2". A field's own caption counts as taken
// too, so asking with the caption of a field already in the collection yields a numbered one.
QString TFieldCollection::NewCaption(const QString &iCaption) const
{
    const auto taken = [this](const QString &iCandidate) {
        const QString key = CaptionKey(iCandidate);
        for (int i = 0; i < Count(); ++i) {
            if (CaptionKey(Items(i)->Caption()) == key)
                return true;
        }
        return false;
    };
    QString candidate = iCaption;
    for (int number = 1; taken(candidate); ++number)
        candidate = iCaption + QString::number(number);
    return candidate;
}

void TFieldCollection::LoadInputFilter()
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->LoadInputFilter();
}

void TFieldCollection::Disconnect()
{
    if (IsLoadingDestroying())
        return;
    // An owner that is no consolidation gives null here, and the change then stays within the
    // fields.
    if (TConsolidate *consolidate = Consolidate())
        consolidate->Disconnect();
}
