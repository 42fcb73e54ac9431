#pragma once

#include "core/logic/TypeCommand.h"
#include "workspace/ConsolidatePart.h"
#include "workspace/GroupCollection.h"
#include "workspace/TypeInput.h"
#include "workspace/UtilCollection.h"

#include <QString>

#include <memory>

class TConsolidate;
class TFieldCollection;
class TInputFilter;

// One field of a consolidation: which table column the server returns and how, how its
// column is shown, whether values typed into it are written back, and its groups. Outside
// loading every setter that alters the command disconnects the consolidation; values that a
// field of its kind does not take are ignored. While the consolidation loads every setter
// stores the value as it comes.
class TFieldItem : public TPersistent,
                   public TConsolidateSubpart<TFieldCollection>,
                   public IPublished
{
    Q_GADGET

public:
    explicit TFieldItem(TFieldCollection *iCollection);
    ~TFieldItem() override;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    TPersistent *GetOwner() const override;
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    TFieldCollection *Collection() const { return FUpper; } // Not owned.

    // A new GUID as Uid.
    void Init();

    bool IsDimension() const { return FKind == fkDimension; }
    bool IsValue() const { return FKind == fkDouble || FKind == fkString; }
    bool IsCalc() const { return FKind == fkCalcDouble || FKind == fkCalcString; }
    bool IsDouble() const { return FKind == fkDouble || FKind == fkCalcDouble; }
    bool IsDoubleValue() const { return FKind == fkDouble; }
    bool IsString() const { return FKind == fkString || FKind == fkCalcString; }
    bool IsStringValue() const { return FKind == fkString; }
    bool IsDoubleOrString() const { return IsDouble() || IsString(); }
    bool IsTotal() const { return FTotalIndex != -1; }
    bool HasGroup() const;

    QString Uid() const { return FUid; }
    void SetUid(const QString &iUid) { FUid = iUid; }
    bool Active() const { return FActive; }
    void SetActive(bool iActive);
    bool Fixed() const { return FFixed; }
    void SetFixed(bool iFixed);
    QString Field() const { return FField; }
    void SetField(const QString &iField);
    QString Caption() const { return FCaption; }
    // Outside loading: the consolidation's ChangeFieldCaption first, then store and
    // disconnect, also for an unchanged value.
    void SetCaption(const QString &iCaption);
    TFieldKind Kind() const { return FKind; }
    void SetKind(TFieldKind iKind);
    TFieldCalc Calc() const { return FCalc; }
    void SetCalc(TFieldCalc iCalc);
    TFieldDateCalc DateCalc() const { return FDateCalc; }
    void SetDateCalc(TFieldDateCalc iDateCalc);
    int DateOffset() const { return FDateOffset; }
    void SetDateOffset(int iDateOffset);
    TFieldDivision Division() const { return FDivision; }
    void SetDivision(TFieldDivision iDivision);
    QString Format() const { return FFormat; }
    void SetFormat(const QString &iFormat);
    TFieldSort Sort() const { return FSort; }
    void SetSort(TFieldSort iSort);
    TGroupCollection *Groups() const { return FGroups.get(); }
    int TotalIndex() const { return FTotalIndex; }
    void SetTotalIndex(int iTotalIndex);
    TInputKind InputKind() const { return FInputKind; }
    void SetInputKind(TInputKind iInputKind);
    TInputPart InputPart() const { return FInputPart; }
    void SetInputPart(TInputPart iInputPart);
    TColor InputColor() const { return FInputColor; }
    void SetInputColor(TColor iColor) { FInputColor = iColor; }

    bool HasFillColor() const { return FFillColor || FFillGreaterColor || FFillLowerColor; }
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor iColor);
    TColor FillGreaterColor() const { return FFillGreaterColor; }
    void SetFillGreaterColor(TColor iColor);
    double FillGreaterValue() const { return FFillGreaterValue; }
    void SetFillGreaterValue(double iValue);
    TColor FillLowerColor() const { return FFillLowerColor; }
    void SetFillLowerColor(TColor iColor);
    double FillLowerValue() const { return FFillLowerValue; }
    void SetFillLowerValue(double iValue);
    bool HasTextColor() const { return FTextColor || FTextGreaterColor || FTextLowerColor; }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor iColor);
    TColor TextGreaterColor() const { return FTextGreaterColor; }
    void SetTextGreaterColor(TColor iColor);
    double TextGreaterValue() const { return FTextGreaterValue; }
    void SetTextGreaterValue(double iValue);
    TColor TextLowerColor() const { return FTextLowerColor; }
    void SetTextLowerColor(TColor iColor);
    double TextLowerValue() const { return FTextLowerValue; }
    void SetTextLowerValue(double iValue);

    THorizontalAlignment HorizontalAlignment() const { return FHorizontalAlignment; }
    void SetHorizontalAlignment(THorizontalAlignment iAlignment);
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment iAlignment);
    int DecimalPlaces() const { return FDecimalPlaces; }
    // Limited to 0..12 outside loading.
    void SetDecimalPlaces(int iDecimalPlaces);
    bool ThousandSeparator() const { return FThousandSeparator; }
    void SetThousandSeparator(bool iThousandSeparator);
    bool Visible() const { return FVisible; }
    void SetVisible(bool iVisible);
    bool CustomizeDialog() const { return FCustomizeDialog; }
    void SetCustomizeDialog(bool iCustomizeDialog) { FCustomizeDialog = iCustomizeDialog; }

    // The result column the last command gave the field; -1 before any.
    int CommandIndex() const { return FCommandIndex; }
    void SetCommandIndex(int iCommandIndex) { FCommandIndex = iCommandIndex; }
    TInputFilter *InputFilter() const { return FInputFilter.get(); }

    // Groups.LoadInputFilter(InputFilter).
    void LoadInputFilter();
    // The conditional colour of one shown value, read with the invariant format ("."): the
    // plain colour, the lower rule, then the greater rule, which wins. False for a field that
    // is no number or text field, without colours, or when the colour is 0.
    bool LoadFillColor(const QString &iValue, TColor &oColor) const;
    bool LoadTextColor(const QString &iValue, TColor &oColor) const;
    // Copies iFieldItem's settings and groups directly, then Caption = iCaption; not the Uid,
    // the input settings or the colours.
    void AssignField(const TFieldItem *iFieldItem, const QString &iCaption);
    // The collection's Disconnect; nothing while the consolidation loads or is destroyed.
    void Disconnect();

private:
    template<typename T> void Change(T &ioField, const T &iValue)
    {
        ChangeValue(*this, ioField, iValue);
    }
    void ChangeFloat(double &ioField, double iValue);

    QString FUid;
    bool FActive = true;
    bool FFixed = false;
    QString FField;
    QString FCaption;
    TFieldKind FKind = fkDimension;
    TFieldCalc FCalc = fcSum;
    TFieldDateCalc FDateCalc = fdNone;
    int FDateOffset = 0;
    TFieldDivision FDivision = fvNone;
    QString FFormat;
    TFieldSort FSort = fsNone;
    std::unique_ptr<TGroupCollection> FGroups; // Owned.
    int FTotalIndex = -1;
    TInputKind FInputKind = ikNone;
    TInputPart FInputPart = ipNone;
    TColor FInputColor = 255;
    TColor FFillColor = 0;
    TColor FFillGreaterColor = 0;
    double FFillGreaterValue = 0;
    TColor FFillLowerColor = 0;
    double FFillLowerValue = 0;
    TColor FTextColor = 0;
    TColor FTextGreaterColor = 0;
    double FTextGreaterValue = 0;
    TColor FTextLowerColor = 0;
    double FTextLowerValue = 0;
    THorizontalAlignment FHorizontalAlignment = haLeft;
    TVerticalAlignment FVerticalAlignment = vaBottom;
    int FDecimalPlaces = 2;
    bool FThousandSeparator = true;
    bool FVisible = true;
    bool FCustomizeDialog = true;
    int FCommandIndex = -1;
    std::unique_ptr<TInputFilter> FInputFilter; // Owned.
};

using TFieldItemArray = QList<TFieldItem *>; // Not owned.

// The fields of one consolidation, in order; the consolidation owns it as Fields.
class TFieldCollection : public TOwnedCollection<TFieldItem, TFieldCollection>,
                         public TConsolidatePart
{
    Q_GADGET

public:
    explicit TFieldCollection(TPersistent *iOwner);
    ~TFieldCollection() override;
    TPersistent *GetOwner() const override { return Owner(); }
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }

    // The first field whose Uid equals iUid exactly.
    bool Find(const QString &iUid, TFieldItem *&oFieldItem) const;
    // iCaption, else iCaption followed by 1, 2, ... until no field's caption equals it (both
    // trimmed and upper-cased).
    QString NewCaption(const QString &iCaption) const;
    // Every field's LoadInputFilter, in order.
    void LoadInputFilter();
    void Disconnect();
};

// The conditional colour rule shared by fields and layouts: iColor, then iLowerColor when
// x <= iLowerValue, then iGreaterColor when x >= iGreaterValue; 0 stands for no colour.
TColor ConditionalColor(double iValue,
                        TColor iColor,
                        TColor iGreaterColor,
                        double iGreaterValue,
                        TColor iLowerColor,
                        double iLowerValue);
