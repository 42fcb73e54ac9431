/*
 * Keeps the layout options of one consolidation and publishes them as properties. Its setters come
 * in two sorts: those that go through Change can disconnect the consolidation, and those that
 * assign the field leave the connection alone. When adding an option, choose the sort by whether
 * it goes into the command, and extend the property table, the field list and, for a matter of
 * looks, AssignLayout. Owner and loading state are reached through TConsolidatePart.
 */
#pragma once

#include "core/logic/TypeDeclarations.h"
#include "core/logic/UtilNames.h"
#include "workspace/ConsolidatePart.h"
#include "workspace/TypeProperty.h"

#include <QString>

// A declaration is enough here, as only the .cpp file calls into the consolidation.
class TConsolidate;

// The output layout of a consolidation: the options that go into its command (Format,
// ItemFactor, SumsOnly, Level, MaxRecords, Grandtotal; and ShowLevel) disconnect it when they
// change outside loading; the rest describe how the workbook writer lays the answer out and
// are stored plainly.
class TConsolidateLayout : public TPersistent, public TConsolidatePart, public IPublished
{
    // Supplies the staticMetaObject that MetaObject returns, without making the class a QObject.
    Q_GADGET

public:
    // Declared defaults that differ from the initial values.
    static constexpr TColor RecordSecondFillColorDefault = 15917529;

    // The consolidation is handed on to TConsolidatePart, which gives it back through Owner() and
    // Consolidate().
    explicit TConsolidateLayout(TPersistent *iConsolidate);
    ~TConsolidateLayout() override;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    // Answers the TPersistent question with the owner kept by the other base class.
    TPersistent *GetOwner() const override { return Owner(); }
    // The virtual way to the static table, for callers that hold only the interface.
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    // The consolidation's Disconnect; nothing while it loads or is destroyed.
    void Disconnect();

    // Applies a colour scheme: ten row colours and bold flags, directly.
    void Load(TConsolidateColor iColor);
    // Copies the look of iLayout: Level and SumsOnly through their setters, the rest directly.
    void AssignLayout(const TConsolidateLayout *iLayout);

    TChartPlotBy ChartPlotBy() const { return FChartPlotBy; }
    // Assigned plainly: how a chart is plotted does not alter the command, so the answer stays
    // usable.
    void SetChartPlotBy(TChartPlotBy iValue) { FChartPlotBy = iValue; }
    QString Format() const { return FFormat; }
    // Sent as the FORMAT line of the tree and formula commands, so a change has to disconnect.
    void SetFormat(const QString &iValue) { Change(FFormat, iValue); }
    bool Grandtotal() const { return FGrandtotal; }
    // Reaches the command of the records with totals, which gets an extra line when this is false.
    void SetGrandtotal(bool iValue) { Change(FGrandtotal, iValue); }
    bool Grouping() const { return FGrouping; }
    void SetGrouping(bool iValue) { FGrouping = iValue; }
    bool Indent() const { return FIndent; }
    void SetIndent(bool iValue) { FIndent = iValue; }
    bool ItemFactor() const { return FItemFactor; }
    // Only the tree command sends this option, but a change disconnects whichever kind owns the
    // layout.
    void SetItemFactor(bool iValue) { Change(FItemFactor, iValue); }
    int Level() const { return FLevel; }
    // Limited to 0..10, while loading too.
    void SetLevel(int iValue);
    int MaxRecords() const { return FMaxRecords; }
    // Takes the value as given, with no limits such as SetLevel applies.
    void SetMaxRecords(int iValue) { Change(FMaxRecords, iValue); }
    bool ShowLevel() const { return FShowLevel; }
    // Goes through Change although no header line of the four kinds contains it.
    void SetShowLevel(bool iValue) { Change(FShowLevel, iValue); }
    bool SumsOnly() const { return FSumsOnly; }
    void SetSumsOnly(bool iValue) { Change(FSumsOnly, iValue); }
    TSumPosition SumPosition() const { return FSumPosition; }
    void SetSumPosition(TSumPosition iValue) { FSumPosition = iValue; }

    TColor HeaderFillColor() const { return FHeaderFillColor; }
    void SetHeaderFillColor(TColor iValue) { FHeaderFillColor = iValue; }
    TColor HeaderTextColor() const { return FHeaderTextColor; }
    void SetHeaderTextColor(TColor iValue) { FHeaderTextColor = iValue; }
    bool HeaderTextBold() const { return FHeaderTextBold; }
    void SetHeaderTextBold(bool iValue) { FHeaderTextBold = iValue; }
    TColor RecordFirstFillColor() const { return FRecordFirstFillColor; }
    void SetRecordFirstFillColor(TColor iValue) { FRecordFirstFillColor = iValue; }
    TColor RecordFirstTextColor() const { return FRecordFirstTextColor; }
    void SetRecordFirstTextColor(TColor iValue) { FRecordFirstTextColor = iValue; }
    TColor RecordSecondFillColor() const { return FRecordSecondFillColor; }
    void SetRecordSecondFillColor(TColor iValue) { FRecordSecondFillColor = iValue; }
    TColor RecordSecondTextColor() const { return FRecordSecondTextColor; }
    void SetRecordSecondTextColor(TColor iValue) { FRecordSecondTextColor = iValue; }
    TColor SumFillColor() const { return FSumFillColor; }
    void SetSumFillColor(TColor iValue) { FSumFillColor = iValue; }
    TColor SumTextColor() const { return FSumTextColor; }
    void SetSumTextColor(TColor iValue) { FSumTextColor = iValue; }
    bool SumTextBold() const { return FSumTextBold; }
    void SetSumTextBold(bool iValue) { FSumTextBold = iValue; }
    bool SumUseColor() const { return FSumUseColor; }
    void SetSumUseColor(bool iValue) { FSumUseColor = iValue; }

    // A colour of 0 counts as "not set", so colour 0 alone cannot switch this on. With FillColor
    // 0, FillGreaterColor 0 and FillLowerColor 255 the result is true. The field name and the two
    // compare values play no part.
    bool HasFillColor() const { return FFillColor || FFillGreaterColor || FFillLowerColor; }
    QString FillColorField() const { return FFillColorField; }
    void SetFillColorField(const QString &iValue) { FFillColorField = iValue; }
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor iValue) { FFillColor = iValue; }
    TColor FillGreaterColor() const { return FFillGreaterColor; }
    void SetFillGreaterColor(TColor iValue) { FFillGreaterColor = iValue; }
    double FillGreaterValue() const { return FFillGreaterValue; }
    void SetFillGreaterValue(double iValue) { FFillGreaterValue = iValue; }
    TColor FillLowerColor() const { return FFillLowerColor; }
    void SetFillLowerColor(TColor iValue) { FFillLowerColor = iValue; }
    double FillLowerValue() const { return FFillLowerValue; }
    void SetFillLowerValue(double iValue) { FFillLowerValue = iValue; }
    // The same rule as HasFillColor, for the three text colours.
    bool HasTextColor() const { return FTextColor || FTextGreaterColor || FTextLowerColor; }
    QString TextColorField() const { return FTextColorField; }
    void SetTextColorField(const QString &iValue) { FTextColorField = iValue; }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor iValue) { FTextColor = iValue; }
    TColor TextGreaterColor() const { return FTextGreaterColor; }
    void SetTextGreaterColor(TColor iValue) { FTextGreaterColor = iValue; }
    double TextGreaterValue() const { return FTextGreaterValue; }
    void SetTextGreaterValue(double iValue) { FTextGreaterValue = iValue; }
    TColor TextLowerColor() const { return FTextLowerColor; }
    void SetTextLowerColor(TColor iValue) { FTextLowerColor = iValue; }
    double TextLowerValue() const { return FTextLowerValue; }
    void SetTextLowerValue(double iValue) { FTextLowerValue = iValue; }

private:
    // Common path of the setters that affect the command. T is deduced from both arguments, so the
    // field and the new value must have exactly the same type. The layout passes itself along,
    // which gives ChangeValue access to its state and its Disconnect.
    template<typename T> void Change(T &ioField, const T &iValue)
    {
        ChangeValue(*this, ioField, iValue);
    }

    // The initial values below apply to a layout made in code. The defaults in PropertyTable are
    // written out separately, so check both places when one of them changes.
    TChartPlotBy FChartPlotBy = cpColumns;
    QString FFormat;
    bool FGrandtotal = true;
    bool FGrouping = false;
    bool FIndent = true;
    bool FItemFactor = false;
    // Stays within 0 to 10, because SetLevel is the only way to write it, also from AssignLayout.
    int FLevel = 0;
    // Sent as MAXRECORDS by both records kinds; the tree and formula commands do not use it.
    int FMaxRecords = 500000;
    bool FShowLevel = false;
    bool FSumsOnly = false;
    TSumPosition FSumPosition = spTop;
    // This value and those down to FSumTextBold, with FSumTextBold itself, are what Load replaces.
    // FSumUseColor after them is not touched by a scheme.
    TColor FHeaderFillColor = 12874308;
    TColor FHeaderTextColor = 16777215;
    bool FHeaderTextBold = true;
    TColor FRecordFirstFillColor = 16777215;
    TColor FRecordFirstTextColor = 0;
    // Equal to the first records' fill, so a new layout shows no alternating rows until a scheme
    // such as ccBlue or the setter changes it.
    TColor FRecordSecondFillColor = 16777215; // the declared default is 15917529
    TColor FRecordSecondTextColor = 0;
    TColor FSumFillColor = 12874308;
    TColor FSumTextColor = 16777215;
    // Load sets this to true for every scheme, so the sums turn bold once a scheme has been
    // applied.
    bool FSumTextBold = false;
    bool FSumUseColor = true;
    QString FFillColorField;
    // Zero in this and the other two fill colours means that HasFillColor is false, which is the
    // state of a new layout.
    TColor FFillColor = 0;
    TColor FFillGreaterColor = 0;
    double FFillGreaterValue = 0;
    TColor FFillLowerColor = 0;
    double FFillLowerValue = 0;
    QString FTextColorField;
    // As with the fill colours, zero in all three text colours means that none is set.
    TColor FTextColor = 0;
    TColor FTextGreaterColor = 0;
    double FTextGreaterValue = 0;
    TColor FTextLowerColor = 0;
    double FTextLowerValue = 0;
};
