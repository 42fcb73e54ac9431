#pragma once

#include "workspace/FieldCollection.h"
#include "workspace/FilterCollection.h"
#include "workspace/TypeSpreadSheet.h"
#include "workspace/WorkspaceControl.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TCommand;
class TConsolidateLayout;
class TInputFilter;
class TSpreadSheetIndex;

// The consolidation's command as its property "Command" publishes it: the input, output and
// statistic lines, read-only. Owned by the consolidation; core's TCommand is no object of the
// model.
class TConsolidateCommand : public TPersistent, public IPublished
{
    Q_GADGET

public:
    explicit TConsolidateCommand(TConsolidate *iConsolidate);
    ~TConsolidateCommand() override;
    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    TPersistent *GetOwner() const override;
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    QStringList Input() const;
    QStringList Output() const;
    QStringList Statistic() const;

private:
    TConsolidate *FConsolidate; // Not owned.
};

// The base of the four consolidation kinds: a table and its options, fields, references to
// workspace filters, a visual script and a layout, which the kinds turn into one server
// command; the answer is kept until something that shapes the command changes, which
// disconnects the consolidation (nkDisconnect "<DesignName>_Disconnect").
class TConsolidate : public TWorkspaceControl
{
    Q_GADGET

public:
    explicit TConsolidate(TComponent *iOwner);

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    const TPropertyTable *Properties() const override { return PropertyTable(); }
    static const TPropertyTable *PropertyTable();

    // Builds the kind's command (header, field, visual and filter lines), runs it and keeps
    // the answer: then LoadInput, Connected and nkConnect "<DesignName>_Connect". A failed check
    // sends nothing and changes nothing else; a failed filter query or run (or a value holding
    // a line break) disconnects. False with the error text.
    virtual bool Connect(QString &oError);
    // True at once when connected; else Connect.
    bool CheckConnect(QString &oError);
    // The same; a failure is shown in the message dialog.
    bool CheckConnect();
    // Nothing while loading or being destroyed; else the command is cleared, Connected becomes
    // false and nkDisconnect goes out, connected or not.
    virtual void Disconnect();
    // Disconnects on nkFilterChange, nkFilterDelete and nkFilterName of a filter it uses (for
    // nkFilterName the old name, which the info text carries).
    void ReceiveNotice(TNoticeKind iKind,
                       TComponent *iSender,
                       const QString &iParameter1,
                       const QString &iParameter2,
                       const QString &iNoticeInfo) override;

    QString Table() const { return FTable; }
    void SetTable(const QString &iValue) { Change(FTable, iValue); }
    QString Subtable() const { return FSubtable; }
    void SetSubtable(const QString &iValue) { Change(FSubtable, iValue); }
    QString Tablecalculation() const { return FTablecalculation; }
    void SetTablecalculation(const QString &iValue) { Change(FTablecalculation, iValue); }
    bool GroupsToFilters() const { return FGroupsToFilters; }
    void SetGroupsToFilters(bool iValue) { Change(FGroupsToFilters, iValue); }
    bool NullFactor() const { return FNullFactor; }
    void SetNullFactor(bool iValue) { Change(FNullFactor, iValue); }
    bool Nulls() const { return FNulls; }
    void SetNulls(bool iValue) { Change(FNulls, iValue); }
    bool Parallel() const { return FParallel; }
    void SetParallel(bool iValue) { Change(FParallel, iValue); }
    TFieldCollection *Fields() const { return FFields.get(); }
    TFilterCollection *Filters() const { return FFilters.get(); }
    const QStringList &VisualScript() const { return FVisualScript; }
    // Copies the text (a line holding a line break becomes two), then always disconnects.
    void SetVisualScript(const QStringList &iVisualScript);
    TConsolidateLayout *Layout() const { return FLayout.get(); }
    TCommand *Command() const { return FCommand.get(); }
    // The command as the property "Command" publishes it.
    TConsolidateCommand *CommandView() const { return FCommandView.get(); }
    TInputFilter *InputFilter() const { return FInputFilter.get(); }

    int AutoFields() const { return FAutoFields; }
    int AutoFieldLevel() const { return FAutoFieldLevel; }
    int AutoFieldKind() const { return FAutoFieldKind; }
    int AutoFieldItem() const { return FAutoFieldItem; }
    int AutoFieldText() const { return FAutoFieldText; }
    const TFieldItemArray &LoadedFieldItems() const { return FLoadedFieldItems; }
    bool Connected() const { return FConnected; }

    // Caption (or Uid) equal after both are trimmed and upper-cased; the first in order.
    bool FindFieldItemByCaption(const QString &iCaption, TFieldItem *&oFieldItem) const;
    TFieldItem *FindFieldItemByCaption(const QString &iCaption) const;
    bool FindFieldItemByUid(const QString &iUid, TFieldItem *&oFieldItem) const;

    TFieldItem *AddFieldItem(const QString &iFieldItemName,
                             const QString &iCaption,
                             TFieldKind iKind,
                             int iTotalIndex);
    TFieldItem *CopyFieldItem(const TFieldItem *iFieldItem, const QString &iCaption);
    // Frees the fields whose Uid equals one of iUids exactly, with their visual groups;
    // disconnects once.
    void DeleteFieldItemsByUid(const TStringArray &iUids);
    // Renames the layout's colour fields and the visual groups named iOld; nothing for an
    // empty iOld. Does not disconnect.
    void ChangeFieldCaption(const QString &iOld, const QString &iNew);

    void ClearFilter();
    bool FindFilter(const QString &iFilter) const;
    TFilterItem *AddFilter(const QString &iFilter);
    bool DeleteFilter(const QString &iFilter);
    // Whether Filters, a group or the visual script names the filter iName.
    bool UsesFilter(const QString &iName) const;

    void ClearLoadedFieldItems() { FLoadedFieldItems.clear(); }
    void AddLoadedFieldItem(TFieldItem *iFieldItem) { FLoadedFieldItems.append(iFieldItem); }
    // The state alone, with no run and no notice: for a result that the caller put into
    // Command's table and LoadedFieldItems itself (tests and benchmarks without a server).
    void SetConnected(bool iConnected) { FConnected = iConnected; }

    // The input filter from the items and tree filters named in Filters.
    void LoadInputFilter();
    // LoadInputFilter, then every field's own input filter from its groups.
    void LoadInput();

    // Appends to iList the write-back command for iValue of iFieldItem in record iRecord of
    // the current result: "SET RECORD" for ikRecord, else "SPREAD RECORDS"; the items of the
    // record's dimension fields (equal lines once, letter case ignored), the tree or formula
    // item, then the lines of the field's and the consolidation's input filters. Nothing is
    // sent; nothing is appended when a value holds a line break.
    void InputCommand(const TFieldItem *iFieldItem,
                      int iRecord,
                      const QString &iValue,
                      QStringList &iList) const;

    // InputCommand of one field and value for many records of the current result, each into an
    // empty list: the header and the input filters' lines are made once, not per record.
    class TInputCommands
    {
    public:
        TInputCommands(const TConsolidate &iConsolidate,
                       const TFieldItem *iFieldItem,
                       const QString &iValue);
        // What InputCommand appends for iRecord to an empty list.
        void Command(int iRecord, QStringList &oList) const;

    private:
        struct TDimension
        {
            QString Field;
            QString Key; // NoCaseKey of Field
            QString Prefix; // "ITEM=[Field].[" or "FILTER=[Field].["
            int Column;
            bool Date; // listed in DateDimensions
            bool Time; // in TimeDimensions
        };
        const TConsolidate &FConsolidate;
        const TFieldItem *FFieldItem;
        bool FSet;
        QStringList FHeader;
        QStringList FHeaderKeys;
        bool FHeaderChecked = false;
        QList<TDimension> FDimensions;
        // The input filters' lines by the dimensions given before them, and whether they hold no
        // line break.
        mutable QHash<QString, QPair<QStringList, bool>> FFilterLines;
    };

    // Runs the write-back command of a worksheet function: iValue for the field captioned
    // iFieldName, on the items of iFilters (their dimensions as resolved, bracketed; no line
    // left out), then the lines of the field's and the consolidation's input filters. Failures
    // are shown ("Field not found." sends nothing); success disconnects the consolidation.
    void InputSpreadSheet(const QString &iFieldName,
                          TInputKind iInputKind,
                          const TSpreadSheetFilterArray &iFilters,
                          const QString &iValue);

    // The field captioned iFieldName (trimmed, letter case ignored); else false with the
    // translated "Field '%s' not found.".
    bool
    FindSpreadSheetField(const QString &iFieldName, TFieldItem *&oFieldItem, QString &oError) const;
    // The same, and the field must be a number field.
    bool FindSpreadSheetDoubleField(const QString &iFieldName,
                                    TFieldItem *&oFieldItem,
                                    QString &oError) const;
    // The same, and the field must be a number or a text field.
    bool FindSpreadSheetDoubleOrStringField(const QString &iFieldName,
                                            TFieldItem *&oFieldItem,
                                            QString &oError) const;
    // Turns the pairs into filters on result columns: a blank dimension is skipped; the tree's
    // and the formula's own dimension filters the Item column; any other names a dimension
    // field by caption. Items of one column widen its filter. The first pair that fails ends
    // the walk with its message.
    bool LoadSpreadSheetFilters(const TSpreadSheetPairs &iPairs,
                                TSpreadSheetFilterArray &oFilters,
                                QString &oError) const;
    // Whether record iRecord of the result holds one of the items of every filter (its value
    // before the first "=", trimmed, letter case ignored). A filter on no column of the result
    // accepts no record.
    bool CheckSpreadSheetFilters(int iRecord, const TSpreadSheetFilterArray &iFilters) const;
    // The aggregation of iFieldItem over the records that pass iFilters (in the records-with-
    // totals kind only rows of Kind "Record"): a number for a number field (0 when none
    // passes), else a text. Null for a field that has no column in the current result. The
    // records are found through an index of the result, built per set of filter columns on
    // first use and dropped by Connect and Disconnect.
    QVariant LoadSpreadSheetValue(const TFieldItem *iFieldItem,
                                  const TSpreadSheetFilterArray &iFilters,
                                  TSpreadSheetAggregation iAggregation) const;
    // The same by a scan of every record with CheckSpreadSheetFilters' test.
    QVariant ScanSpreadSheetValue(const TFieldItem *iFieldItem,
                                  const TSpreadSheetFilterArray &iFilters,
                                  TSpreadSheetAggregation iAggregation) const;
    // The field's column in the current result: its CommandIndex when the last command wrote
    // it, else -1 (a field left out then may still hold the column of an older command).
    int ResultColumn(const TFieldItem *iFieldItem) const;

    // The conditional record colours of the layout for iFieldItem's value in record iRecord of
    // the result: a text value read with the user's locale. False for no colour, and for a
    // value the result does not hold.
    bool LoadFillColor(const TFieldItem *iFieldItem, int iRecord, TColor &oColor) const;
    bool LoadTextColor(const TFieldItem *iFieldItem, int iRecord, TColor &oColor) const;

    // The visual script, edited in place by the group routines.
    QStringList &VisualScriptLines() { return FVisualScript; }

protected:
    ~TConsolidate() override;

    template<typename T> void Change(T &ioField, const T &iValue)
    {
        ChangeValue(*this, ioField, iValue);
    }

    // What one write-back command has given so far: the dimensions (letter case ignored) and
    // whether a date or a time dimension is among them.
    struct TInputGiven
    {
        QStringList Dimensions;
        bool Date = false;
        bool Time = false;
        void Add(const QString &iDimension);
    };
    // The command word, TABLE, SUBTABLE and the value line of a write-back command.
    void AddInputHeader(QStringList &ioList,
                        TInputKind iInputKind,
                        const TFieldItem *iFieldItem,
                        const QString &iValue) const;
    // The item of the result's record in a column: the text before the first "=".
    QString RecordItem(int iRecord, int iColumn) const;
    // The dimension of the automatic Item column: the tree's and the formula's Dimension;
    // empty for the records kinds.
    virtual QString ItemDimension() const { return QString(); }
    // The tree or formula item of the record (step of the two aggregating kinds).
    virtual void
    AddInputItemLine(QStringList &ioList, bool iSet, int iRecord, TInputGiven &ioGiven) const;

    // How the field lines of a kind look: a records kind writes DIMENSION and SORT lines, the
    // records-with-totals kind TOTALDIMENSION lines for its totals as well, the tree and the
    // formula kind no line for a dimension field and no SORT lines.
    enum TFieldLineStyle : quint8 { flRecords, flTotals, flAggregate };

    // The kind's checks in order: false with the translated message of the first that fails.
    virtual bool CheckCommand(QString &oError) const = 0;
    // The command word and the header lines of the kind.
    virtual void AddHeaderLines(QStringList &ioLines) const = 0;
    virtual TFieldLineStyle FieldLineStyle() const = 0;
    // The lines of every active field in collection order.
    virtual void AddFieldLines(QStringList &ioLines);
    // The lines of one field, unless it is inactive; it takes the next result column and joins
    // LoadedFieldItems. iTotal: a total dimension of the records-with-totals kind.
    void AddFieldLine(QStringList &ioLines, TFieldItem *iFieldItem, bool iTotal = false);
    // "No table." when Table is empty after trimming.
    bool CheckTable(QString &oError) const;
    // "No fields." when the collection holds no field at all.
    bool CheckFields(QString &oError) const;

    int FAutoFields = 0;
    int FAutoFieldLevel = -1;
    int FAutoFieldKind = -1;
    int FAutoFieldItem = -1;
    int FAutoFieldText = -1;

private:
    // The record's value of iFieldItem as a number: false when the result holds none.
    bool RecordNumber(const TFieldItem *iFieldItem, int iRecord, double &oValue) const;
    // The Kind column whose "Record" rows alone count for a worksheet value; -1 for all rows.
    int KindColumn() const;

    std::unique_ptr<TCommand> FCommand; // Owned.
    std::unique_ptr<TConsolidateCommand> FCommandView; // Owned.
    // Of FCommand's result; dropped whenever that is cleared.
    mutable std::unique_ptr<TSpreadSheetIndex> FSpreadSheetIndex;
    bool FConnected = false;
    std::unique_ptr<TFieldCollection> FFields; // Owned.
    std::unique_ptr<TFilterCollection> FFilters; // Owned.
    QString FTable;
    QString FSubtable;
    QString FTablecalculation;
    bool FGroupsToFilters = false;
    std::unique_ptr<TInputFilter> FInputFilter; // Owned.
    std::unique_ptr<TConsolidateLayout> FLayout; // Owned.
    bool FNullFactor = true;
    bool FNulls = false;
    bool FParallel = true;
    QStringList FVisualScript;
    TFieldItemArray FLoadedFieldItems; // Not owned.
};
