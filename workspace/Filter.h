#pragma once

#include "workspace/TypeFilter.h"
#include "workspace/WorkspaceControl.h"

#include <QString>
#include <QStringList>

class TInputFilter;

// A named workspace object that selects items of one dimension, the abstract base of the
// items filter and the tree filter. It renders its selection as the filter lines of a
// consolidation, the item lines of the two write-back commands, bracketed references and a
// display text.
//
// The selection is a list of text lines (Items), one per entry: the name part before the first
// "=", the caption after it. Each kind lists it, with the options both have, in its own
// property table (the stored order differs).
//
// Teardown: the delete notice goes out first, with the filter, its name and its entries whole
// (receivers read them); then the children and the entries are cleared, then freed.
class TFilter : public TWorkspaceControl
{
    Q_GADGET

public:
    explicit TFilter(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    // Outside loading: remembers the old name, lets the base check and take the new one, then
    // sends nkFilterName with the old name as the info text. A refused or unchanged name sends
    // nothing.
    bool SetName(const QString &iName, QString &oError) override;

    QString Caption() const { return FCaption; }
    // Outside loading: a value blank after trimming becomes Name; a result that differs
    // exactly is stored and sends nkFilterCaption ("Filter_SetCaption").
    void SetCaption(const QString &iCaption);
    bool ShowCaptionInCell() const { return FShowCaptionInCell; }
    void SetShowCaptionInCell(bool iShow) { FShowCaptionInCell = iShow; }
    // The parent is a table filter.
    bool IsTableFilter() const;
    // Caption + ": " + Text when ShowCaptionInCell and Caption is not empty; else Text.
    QString CellText() const;

    // The entries, edited in place by the dialogs.
    QStringList &Items() { return FItems; }
    const QStringList &Items() const { return FItems; }
    // The same as a value, for the property tables.
    QStringList ItemLines() const { return FItems; }
    void SetItemLines(const QStringList &iLines) { FItems = iLines; }

    // The options both kinds have. The notices name the kind: "ItemsFilter_SetFormat",
    // "TreeFilter_SetMultiSelect".
    QString Dimension() const { return FDimension; }
    void SetDimension(const QString &iDimension) { FDimension = iDimension; }
    // The selection cannot be changed through the dialogs.
    bool Fixed() const { return FFixed; }
    void SetFixed(bool iFixed) { FFixed = iFixed; }
    TFilterFormat Format() const { return FFormat; }
    // A change sends nkFilterChange ("<kind>_SetFormat") outside loading.
    void SetFormat(TFilterFormat iFormat);
    TFilterCaption FormatCaption() const { return FFormatCaption; }
    void SetFormatCaption(TFilterCaption iCaption) { FFormatCaption = iCaption; }
    bool MultiSelect() const { return FMultiSelect; }
    // Switched off outside loading with more than one line: keeps the first line and sends
    // nkFilterChange ("<kind>_SetMultiSelect").
    void SetMultiSelect(bool iMultiSelect);
    // The dialogs refuse an empty selection.
    bool NotEmpty() const { return FNotEmpty; }
    void SetNotEmpty(bool iNotEmpty) { FNotEmpty = iNotEmpty; }

    // The kind word: "Items" or "Tree".
    virtual QString Kind() const = 0;
    // What the filter refers to: the dimension (the tree filter: dimension "/" tree).
    virtual QString Reference() const = 0;
    // The dimension and true.
    virtual bool LoadDimension(QString &oDimension) const;
    // The table field the filter restricts: no kind restricts one (empty, false).
    virtual bool LoadField(QString &oFieldItem) const;
    // The entries as bracketed references joined by ","; empty without entries.
    virtual QString QueryLine() const = 0;
    // Appends the filter lines of a consolidation command, one per entry.
    virtual void Query(QStringList &iList) const = 0;
    // Appends the item lines of a command that sets one record.
    virtual void QueryInputSet(QStringList &iList) const = 0;
    // Appends the filter lines of a command that spreads a value over records.
    virtual void QueryInputSpread(QStringList &iList) const = 0;
    // The name parts of the entries joined by ",".
    virtual QString ItemsText() const = 0;
    // The display text: "(All)" without entries; at most 25 display texts joined by ", ", and
    // "..." right after the 25th when there are more.
    virtual QString Text() const = 0;
    // Adds every entry to a write-back input filter.
    virtual void LoadInputFilter(TInputFilter *iInputFilter) const = 0;
    // One record per entry: its display text and its kind.
    virtual void LoadItems(TFilterItemArray &oItems) const = 0;

    // Empties the entries and frees the children; sends nothing.
    void Clear() override;

protected:
    ~TFilter() override;
    // Sends the delete notice while the filter is whole, then the base's step.
    void BeforeDestruction() override;

    // The filter text rule over the entries, iDisplay giving the display text of a line.
    template<typename F> QString FilterText(F &&iDisplay) const;
    // A setter that stores a changed value and, outside loading, sends nkFilterChange with the
    // info text "<kind>_<iSetter>".
    template<typename T> void ChangeValue(T &ioField, T iValue, const char *iSetter)
    {
        if (ioField == iValue)
            return;
        ioField = iValue;
        if (!IsLoading())
            SendChange(iSetter);
    }
    void SendChange(const char *iSetter);

    // The property table lines of the shared options, for the kinds' tables.
    static const TPropertyInfo &DimensionProperty();
    static const TPropertyInfo &ItemsProperty();
    static const TPropertyInfo &FixedProperty();
    static const TPropertyInfo &FormatProperty();
    static const TPropertyInfo &FormatCaptionProperty();
    static const TPropertyInfo &MultiSelectProperty();
    static const TPropertyInfo &NotEmptyProperty();

private:
    QString FCaption;
    bool FShowCaptionInCell = true;
    QStringList FItems;
    QString FDimension;
    bool FFixed = false;
    TFilterFormat FFormat = ffName;
    TFilterCaption FFormatCaption = fcCaption1;
    bool FMultiSelect = true;
    bool FNotEmpty = false;
};

// The text without entries, "(All)" in English.
QString FilterAllText();

template<typename F> QString TFilter::FilterText(F &&iDisplay) const
{
    if (FItems.isEmpty())
        return FilterAllText();
    constexpr int Shown = 25;
    QString text;
    for (int i = 0; i < FItems.size(); ++i) {
        if (i == Shown)
            return text + QStringLiteral("...");
        if (i > 0)
            text += QStringLiteral(", ");
        text += iDisplay(FItems.at(i));
    }
    return text;
}
