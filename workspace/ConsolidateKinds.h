#pragma once

#include "workspace/Consolidate.h"

// The four consolidation kinds: each adds its own stored properties and its automatic result
// columns to the base.

// Aggregates a table along a dimension tree. Columns: Level, Kind, Item.
class TConsolidateTree : public TConsolidate
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ConsolidateTree")
    Q_CLASSINFO("DesignCaption", "Consolidate Tree")

public:
    explicit TConsolidateTree(TComponent *iOwner);
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    // "DimensionTree" gives Dimension "/" Tree.
    QVariant InspectorValue(const QString &iName) const override;

    QString Dimension() const { return FDimension; }
    void SetDimension(const QString &iValue) { Change(FDimension, iValue); }
    QString Tree() const { return FTree; }
    void SetTree(const QString &iValue) { Change(FTree, iValue); }
    QString Subtree() const { return FSubtree; }
    void SetSubtree(const QString &iValue) { Change(FSubtree, iValue); }
    // Dimension "=" Tree; writing it outside loading splits at the first "=" and disconnects
    // when the pair changes. Not stored.
    QString DimensionTree() const;
    void SetDimensionTree(const QString &iValue);

protected:
    bool CheckCommand(QString &oError) const override;
    void AddHeaderLines(QStringList &ioLines) const override;
    TFieldLineStyle FieldLineStyle() const override { return flAggregate; }
    QString ItemDimension() const override { return FDimension; }
    void AddInputItemLine(QStringList &ioList,
                          bool iSet,
                          int iRecord,
                          TInputGiven &ioGiven) const override;
    ~TConsolidateTree() override;

private:
    QString FDimension;
    QString FTree;
    QString FSubtree;
};

// Aggregates a table along a formula of a dimension. Columns: Kind, Item.
class TConsolidateFormula : public TConsolidate
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ConsolidateFormula")
    Q_CLASSINFO("DesignCaption", "Consolidate Formula")

public:
    explicit TConsolidateFormula(TComponent *iOwner);
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    // "DimensionFormula" gives Dimension "/" Formula.
    QVariant InspectorValue(const QString &iName) const override;

    QString Dimension() const { return FDimension; }
    void SetDimension(const QString &iValue) { Change(FDimension, iValue); }
    QString Formula() const { return FFormula; }
    void SetFormula(const QString &iValue) { Change(FFormula, iValue); }
    // Dimension "=" Formula, as DimensionTree of the tree kind. Not stored.
    QString DimensionFormula() const;
    void SetDimensionFormula(const QString &iValue);

protected:
    bool CheckCommand(QString &oError) const override;
    void AddHeaderLines(QStringList &ioLines) const override;
    TFieldLineStyle FieldLineStyle() const override { return flAggregate; }
    QString ItemDimension() const override { return FDimension; }
    void AddInputItemLine(QStringList &ioList,
                          bool iSet,
                          int iRecord,
                          TInputGiven &ioGiven) const override;
    ~TConsolidateFormula() override;

private:
    QString FDimension;
    QString FFormula;
};

// The table's records grouped by its dimension fields; no automatic columns. Its layout
// starts with the colour scheme ccBlue.
class TConsolidateRecords : public TConsolidate
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ConsolidateRecords")
    Q_CLASSINFO("DesignCaption", "Consolidate Records")

public:
    explicit TConsolidateRecords(TComponent *iOwner);
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

protected:
    bool CheckCommand(QString &oError) const override;
    void AddHeaderLines(QStringList &ioLines) const override;
    TFieldLineStyle FieldLineStyle() const override { return flRecords; }
    ~TConsolidateRecords() override;
};

// Records with total rows for chosen dimensions. Columns: Level, Kind, Text.
class TConsolidateRecordsWithTotals : public TConsolidate
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "ConsolidateRecordsWithTotals")
    Q_CLASSINFO("DesignCaption", "Consolidate Records With Totals")

public:
    explicit TConsolidateRecordsWithTotals(TComponent *iOwner);
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    // "Totals" gives "(" Totals ")".
    QVariant InspectorValue(const QString &iName) const override;

    // The number of total fields (TotalIndex not -1). Not stored.
    int Totals() const;
    // The dimension fields that are totals, by TotalIndex, Caption, Uid (the last two without
    // regard to case); one equal on all three to an earlier one is left out.
    void LoadTotals(TFieldItemArray &oTotals) const;
    // Every dimension field's TotalIndex becomes its position in iTotals, or -1.
    void SaveTotals(const TFieldItemArray &iTotals);

protected:
    bool CheckCommand(QString &oError) const override;
    void AddHeaderLines(QStringList &ioLines) const override;
    TFieldLineStyle FieldLineStyle() const override { return flTotals; }
    // The totals first, in total order, then every other active field in collection order.
    void AddFieldLines(QStringList &ioLines) override;
    ~TConsolidateRecordsWithTotals() override;
};
