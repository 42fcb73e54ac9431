#pragma once

#include "workspace/Filter.h"

// A filter that selects nodes of one tree of a dimension: sums and items. Each line of Items is
// the node's type word ("Item", "Sum", "Sum/Kpi"), ":", its name, "=", its display caption.
class TTreeFilter : public TFilter
{
    Q_GADGET
    Q_CLASSINFO("DesignName", "TreeFilter")
    Q_CLASSINFO("DesignCaption", "Tree Filter")

public:
    static constexpr int MaxLevel = 10;

    explicit TTreeFilter(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    QString Tree() const { return FTree; }
    void SetTree(const QString &iTree) { FTree = iTree; }
    // Dimension "=" Tree. Setting a different text splits it at its first "=" (without one the
    // whole text is the dimension and the tree is empty); ignored while loading.
    QString DimensionTree() const;
    void SetDimensionTree(const QString &iValue);
    QString Subtree() const { return FSubtree; }
    void SetSubtree(const QString &iSubtree) { FSubtree = iSubtree; }
    int Level() const { return FLevel; }
    // Clamped to 0 .. MaxLevel outside loading; stored as read while loading.
    void SetLevel(int iLevel);
    bool Invisibles() const { return FInvisibles; }
    void SetInvisibles(bool iInvisibles) { FInvisibles = iInvisibles; }
    bool SumsOnly() const { return FSumsOnly; }
    // Switched on outside loading: deletes the lines that begin with "ITEM:" (any case) and,
    // when it deleted one, sends nkFilterChange ("TreeFilter_SetSumsOnly").
    void SetSumsOnly(bool iSumsOnly);
    bool UseFactor() const { return FUseFactor; }
    // A change sends nkFilterChange ("TreeFilter_SetUseFactor") outside loading.
    void SetUseFactor(bool iUseFactor);
    bool Images() const { return FImages; }
    void SetImages(bool iImages) { FImages = iImages; }

    QString Kind() const override;
    QString Reference() const override;
    // "[D].[N]" for items (every type word but "Sum"), "[D].[T].[N]" for sums.
    QString QueryLine() const override;
    // "FILTERTREE=[D].[T].[N]" per line, "FILTERTREEFACTOR=" with UseFactor.
    void Query(QStringList &iList) const override;
    // "ITEM=[D].[N]" for item lines only.
    void QueryInputSet(QStringList &iList) const override;
    // "FILTERTREE=[D].[T].[N]" per line, never the factor form.
    void QueryInputSpread(QStringList &iList) const override;
    // The name parts with their type words: "Sum:EU,Item:DE".
    QString ItemsText() const override;
    QString Text() const override;
    void LoadInputFilter(TInputFilter *iInputFilter) const override;
    // Kinds by the exact type word: "Sum/Kpi" fkSumKpi, "Sum" fkSum, else fkItem.
    void LoadItems(TFilterItemArray &oItems) const override;

protected:
    ~TTreeFilter() override;

private:
    void AppendTreeLines(QStringList &iList, const QString &iKey) const;

    QString FTree;
    QString FSubtree;
    int FLevel = 0;
    bool FInvisibles = false;
    bool FSumsOnly = false;
    bool FUseFactor = false;
    bool FImages = true;
};
