// A consolidation's result rendered as a block of cells: the kinds' tables over given results,
// the block's edge cases and the user's formulas above it.

#include "excel/ExcelConsolidate.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilTranslate.h"
#include "excel/ExcelOutput.h"
#include "excel/UtilCell.h"
#include "excel/tests/support/SheetSnapshot.h"
#include "platform/excel/HostModel.h"
#include "tests/support/ConnectedConsolidate.h"
#include "tests/support/PrintQt.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/FieldCollection.h"
#include "workspace/tests/support/WorkspaceFixture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <iterator>
#include <map>

namespace {

class GivenResult : public WorkspaceFixture
{
};

} // namespace

// The test support itself: the given rows land in the table as a run leaves them, the fields
// take their columns and no command runs on the next check.
TEST_F(GivenResult, ConnectsWithoutAServer)
{
    auto *tree = Make<TConsolidateTree>(QStringLiteral("Tree"));
    TFieldItem *region
        = tree->AddFieldItem(QStringLiteral("Region"), QStringLiteral("Region"), fkDimension, -1);
    TFieldItem *amount
        = tree->AddFieldItem(QStringLiteral("Amount"), QStringLiteral("Amount"), fkDouble, -1);
    TGivenResult(tree)
        .Field(region)
        .Field(amount, QStringLiteral("String"), QStringLiteral("Betrag"))
        .ExtraColumn(QStringLiteral("More"), QStringLiteral("Double"))
        .Record(QStringLiteral("Sum"),
                1,
                QStringLiteral("All"),
                { QString(), QStringLiteral("=1+1"), 2.5 })
        .Record(QStringLiteral("Item"),
                QVariant(),
                QStringLiteral("A=Alpha"),
                { QStringLiteral("DE"), QStringLiteral("7"), 1.0 })
        .Connect();

    ASSERT_TRUE(tree->Connected());
    QString error;
    EXPECT_TRUE(tree->CheckConnect(error)) << qPrintable(error);
    ASSERT_EQ(tree->LoadedFieldItems(), TFieldItemArray({ region, amount }));
    EXPECT_EQ(tree->ResultColumn(region), 3);
    EXPECT_EQ(tree->ResultColumn(amount), 4);
    const TCommandTable &table = tree->Command()->Table();
    ASSERT_EQ(table.FieldCount(), 6);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.Fields().at(4).Name, "Betrag");
    EXPECT_EQ(table.Fields().at(0).FieldType, ftInteger);
    EXPECT_EQ(table.GetValue(0, 0), QVariant(1));
    EXPECT_EQ(table.GetValue(0, 1), QVariant(QStringLiteral("Sum")));
    EXPECT_EQ(table.GetValue(0, 4), QVariant(QStringLiteral("=1+1")));
    EXPECT_EQ(table.GetValue(0, 5), QVariant(2.5));
    EXPECT_TRUE(table.GetValue(1, 0).isNull());
    EXPECT_EQ(table.GetValue(1, 2), QVariant(QStringLiteral("A=Alpha")));
}

namespace {

// Consolidations of a workspace rendered into a sheet of a headless host.
class Render : public WorkspaceFixture
{
protected:
    Render()
        : FSavedApplication(ExcelApplication)
    {
        ExcelApplication = App.Get();
    }
    ~Render() override { ExcelApplication = FSavedApplication; }

    TFieldItem *AddField(TConsolidate *iConsolidate, const char *iCaption, TFieldKind iKind)
    {
        const QString caption = QString::fromUtf8(iCaption);
        return iConsolidate->AddFieldItem(caption, caption, iKind, -1);
    }
    // The block's header row at iRow (the marker above it).
    void Draw(TConsolidate *iConsolidate, int iRow = 3, int iColumn = 2)
    {
        WriteConsolidate(iConsolidate,
                         QStringLiteral("<<Consolidate#W=C>>"),
                         Book.Get(),
                         Sheet.Get(),
                         iRow,
                         iColumn);
    }
    QString Text(int iRow, int iColumn)
    {
        return CellValueToText(Sheet->Cells(iRow, iColumn)->Value2());
    }
    // The texts of column iColumn from iTop to iBottom.
    QStringList Column(int iColumn, int iTop, int iBottom)
    {
        QStringList texts;
        for (int row = iTop; row <= iBottom; ++row)
            texts << Text(row, iColumn);
        return texts;
    }
    // The texts of row iRow from iLeft to iRight.
    QStringList Row(int iRow, int iLeft, int iRight)
    {
        QStringList texts;
        for (int column = iLeft; column <= iRight; ++column)
            texts << Text(iRow, column);
        return texts;
    }
    // The snapshot line of one cell; empty for an untouched cell.
    QString Line(int iRow, int iColumn)
    {
        return SheetSnapshot(Sheet.Get(), iRow, iColumn, iRow, iColumn).value(0);
    }
    // The outline lines of the snapshot: SummaryRow and the rows with a level.
    QStringList Outline()
    {
        QStringList lines;
        for (const QString &line : SheetSnapshot(Sheet.Get()))
            if (line.startsWith(QLatin1String("SummaryRow"))
                || line.startsWith(QLatin1String("row ")))
                lines << line;
        return lines;
    }
    bool Bold(int iRow, int iColumn) { return Sheet->Cells(iRow, iColumn)->Font()->Bold(); }
    // The record number of the cell's input comment; -1 without one.
    int InputRecord(int iRow, int iColumn)
    {
        const TComPtr<IRange> cell = Sheet->Cells(iRow, iColumn);
        QString text;
        if (!IsInputCell(cell.Get()) || !GetCellComment(cell.Get(), text))
            return -1;
        QString command, name, field, caption, old;
        int record = -1;
        int color = 0;
        ParseInputComment(text, command, name, field, caption, record, color, old);
        return record;
    }

    IApplication *FSavedApplication;
    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->Worksheets()->Item(1);
};

using KindTables = Render;

} // namespace

// Tree cells: the level in brackets, the indentation, then the item's text after its first "=".
TEST_F(KindTables, TreeLeadingTextByShowLevelIndentAndLevel)
{
    auto *tree = Make<TConsolidateTree>(QStringLiteral("Tree"));
    tree->SetTree(QStringLiteral("Groups"));
    TFieldItem *amount = AddField(tree, "Amount", fkDouble);
    const struct
    {
        bool ShowLevel;
        bool Indent;
        QStringList Expected; // levels 1, 2, 3 and a level-3 item holding "=1+1" after its name
    } cases[] = {
        { false, false, { "All", "Hardware", "Alpha=x", "=1+1" } },
        { true, false, { "[1] All", "[2] Hardware", "[3] Alpha=x", "[3] =1+1" } },
        { false, true, { "All", "  Hardware", "    Alpha=x", "    =1+1" } },
        { true, true, { "[1] All", "[2]   Hardware", "[3]     Alpha=x", "[3]     =1+1" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("ShowLevel %1 Indent %2").arg(c.ShowLevel).arg(c.Indent).toStdString());
        tree->Layout()->SetShowLevel(c.ShowLevel);
        tree->Layout()->SetIndent(c.Indent);
        TGivenResult(tree)
            .Field(amount)
            .Record(QStringLiteral("Sum"), 1, QStringLiteral("All"), { 30.0 })
            .Record(QStringLiteral("Sum"), 2, QStringLiteral("H=Hardware"), { 30.0 })
            .Record(QStringLiteral("Item"), 3, QStringLiteral("A=Alpha=x"), { 10.0 })
            .Record(QStringLiteral("Item"), 3, QStringLiteral("F==1+1"), { 20.0 })
            .Connect();
        Draw(tree);
        EXPECT_EQ(Text(3, 2), "Groups");
        EXPECT_EQ(Column(2, 4, 7), c.Expected);
        // The item that reads like a formula stays the text it is.
        EXPECT_FALSE(Line(7, 2).contains(u'{')) << qPrintable(Line(7, 2));
    }
}

// The level column of records with totals: "[level]" on total rows only; empty dimension values
// of totals read "(All)" in the user's language.
TEST_F(KindTables, RecordsWithTotalsLevelCellsAndAllInBothLanguages)
{
    auto *totals = Make<TConsolidateRecordsWithTotals>(QStringLiteral("Totals"));
    totals->Layout()->SetShowLevel(true);
    TFieldItem *region = AddField(totals, "Region", fkDimension);
    TFieldItem *amount = AddField(totals, "Amount", fkDouble);
    TLocalizer localizer;
    ASSERT_TRUE(localizer.LoadResource());
    const struct
    {
        int Language;
        const char *Level;
        const char *All;
    } cases[] = { { -1, "Level", "(All)" }, { 0, "Ebene", "(Alle)" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Level);
        localizer.SetLanguageIndex(c.Language);
        TGivenResult(totals)
            .Field(region)
            .Field(amount)
            .Record(
                QStringLiteral("Record"), 2, QStringLiteral("t"), { QStringLiteral("DE"), 10.0 })
            .Record(QStringLiteral("Record"), 2, QString(), { QStringLiteral("FR=France"), 20.0 })
            .Record(QStringLiteral("Total"), 2, QString(), { QString(), 30.0 })
            .Record(QStringLiteral("Total"), 1, QString(), { QString(), 30.0 })
            .Connect();
        Draw(totals);
        EXPECT_EQ(Row(3, 2, 4), QStringList({ c.Level, "Region", "Amount" }));
        EXPECT_EQ(Column(2, 4, 7), QStringList({ "", "", "[2]", "[1]" }));
        const QString all = QString::fromUtf8(c.All);
        EXPECT_EQ(Column(3, 4, 7), QStringList({ "DE", "France", all, all }));
        // The Text column is shown nowhere.
        EXPECT_EQ(Text(4, 5), "");
    }
    localizer.SetLanguageIndex(-1);
}

// Without ShowLevel and without a visible field nothing is written, but the old block has gone
// (its first row kept empty, the rows under it deleted).
TEST_F(KindTables, NoColumnWritesNothingButRemovesTheOldBlock)
{
    auto *totals = Make<TConsolidateRecordsWithTotals>(QStringLiteral("Totals"));
    totals->Layout()->SetShowLevel(true);
    TFieldItem *amount = AddField(totals, "Amount", fkDouble);
    Sheet->Range(QStringLiteral("B10"))->SetValue(QStringLiteral("below"));
    TGivenResult(totals)
        .Field(amount)
        .Record(QStringLiteral("Record"), 1, QString(), { 1.0 })
        .Record(QStringLiteral("Total"), 1, QString(), { 1.0 })
        .Connect();
    Draw(totals);
    ASSERT_EQ(Text(13, 2), "below");

    totals->Layout()->SetShowLevel(false);
    amount->SetVisible(false);
    TGivenResult(totals)
        .Field(amount)
        .Record(QStringLiteral("Record"), 1, QString(), { 1.0 })
        .Connect();
    Draw(totals);
    EXPECT_EQ(SheetSnapshot(Sheet.Get()), QStringList({ "SummaryRow 1", "B11 \"below\"" }));
}

// Sums below: record k lands on row iRow + RecordCount - k with everything of its own: values,
// conditional colour, sum format, the input comment naming k; the groups count from below.
TEST_F(KindTables, SumsBelowPutTheFirstRecordOnTheLastRow)
{
    auto *totals = Make<TConsolidateRecordsWithTotals>(QStringLiteral("Totals"));
    TConsolidateLayout *layout = totals->Layout();
    layout->SetShowLevel(true);
    layout->SetGrouping(true);
    layout->SetSumPosition(spBottom);
    layout->SetSumUseColor(false);
    layout->SetSumTextBold(true);
    layout->SetFillColorField(QStringLiteral("Amount"));
    layout->SetFillGreaterValue(35);
    layout->SetFillGreaterColor(255);
    TFieldItem *region = AddField(totals, "Region", fkDimension);
    TFieldItem *amount = AddField(totals, "Amount", fkDouble);
    amount->SetInputKind(ikRecord);
    amount->SetInputPart(ipSum);
    TGivenResult(totals)
        .Field(region)
        .Field(amount)
        .Record(QStringLiteral("Total"), 1, QString(), { QString(), 40.0 })
        .Record(QStringLiteral("Total"), 2, QString(), { QStringLiteral("DE"), 30.0 })
        .Record(QStringLiteral("Record"), 3, QString(), { QStringLiteral("a"), 10.0 })
        .Record(QStringLiteral("Record"), 3, QString(), { QStringLiteral("b"), 20.0 })
        .Connect();
    Draw(totals);

    EXPECT_EQ(Column(2, 4, 7), QStringList({ "", "", "[2]", "[1]" }));
    EXPECT_EQ(Column(3, 4, 7), QStringList({ "b", "a", "DE", "(All)" }));
    EXPECT_EQ(Column(4, 4, 7), QStringList({ "20", "10", "30", "40" }));
    for (int row = 4; row <= 7; ++row) {
        SCOPED_TRACE(row);
        const bool sum = row >= 6;
        EXPECT_EQ(Bold(row, 2), sum);
        EXPECT_EQ(Sheet->Cells(row, 4)->Interior()->Color() == 255, row == 7);
        EXPECT_EQ(InputRecord(row, 4), sum ? 7 - row : -1);
    }
    // Levels 1, 2, 3, 3 in result order, drawn from the bottom up.
    EXPECT_EQ(Outline(),
              QStringList({ "SummaryRow 1", "row 4 level=2", "row 5 level=2", "row 6 level=1" }));
}

// Which rows of which kind dress as sums and take input comments, by the field's input part.
TEST_F(KindTables, InputCommentsAndSumRowsByKindRowAndInputPart)
{
    auto *formula = Make<TConsolidateFormula>(QStringLiteral("Formula"));
    auto *records = Make<TConsolidateRecords>(QStringLiteral("Records"));
    auto *totals = Make<TConsolidateRecordsWithTotals>(QStringLiteral("Totals"));
    totals->Layout()->SetShowLevel(true);
    auto *tree = Make<TConsolidateTree>(QStringLiteral("Tree"));
    const struct
    {
        TConsolidate *Consolidate;
        const char *Kind;
        bool Sum; // dressed as a sum row
        const char *Input; // per part none, record, sum, record and sum: "1" with a comment
    } rows[] = {
        { formula, "Item", false, "0101" },
        { formula, "Sum", true, "0000" }, // a formula result is no item to write to
        { formula, "Sum/Kpi", false, "0000" },
        { records, "Total", false, "0101" }, // every records row is a record row
        { totals, "Record", false, "0101" },
        { totals, "Total", true, "0011" },
        { totals, "Item", false, "0000" },
        { tree, "Item", false, "0101" },
        { tree, "Sum", true, "0011" },
        { tree, "Sum/Kpi", true, "0011" },
        { tree, "sum", false, "0000" }, // kind words compare exactly
        { tree, "Record", false, "0000" },
    };
    const TInputPart parts[] = { ipNone, ipRecord, ipSum, ipRecordSum };
    std::map<TConsolidate *, TFieldItem *> amounts;
    for (TConsolidate *consolidate : { (TConsolidate *)formula,
                                       (TConsolidate *)records,
                                       (TConsolidate *)totals,
                                       (TConsolidate *)tree }) {
        amounts[consolidate] = AddField(consolidate, "Amount", fkDouble);
        consolidate->Layout()->SetSumTextBold(true);
    }
    for (const auto &row : rows) {
        TConsolidate *consolidate = row.Consolidate;
        TFieldItem *amount = amounts[consolidate];
        // The leading column, where the kind has one, stands in column B.
        const int column = consolidate == records ? 2 : 3;
        for (size_t p = 0; p < std::size(parts); ++p) {
            SCOPED_TRACE(QStringLiteral("%1 %2 part %3")
                             .arg(consolidate->Name(), QString::fromUtf8(row.Kind))
                             .arg(p)
                             .toStdString());
            amount->SetInputKind(ikRecord);
            amount->SetInputPart(parts[p]);
            TGivenResult(consolidate)
                .Field(amount)
                .Record(QStringLiteral("Item"), 1, QStringLiteral("X"), { 1.0 })
                .Record(QString::fromUtf8(row.Kind), 1, QStringLiteral("Y"), { 2.0 })
                .Connect();
            Draw(consolidate);
            EXPECT_EQ(Bold(5, column), row.Sum);
            EXPECT_EQ(InputRecord(5, column), row.Input[p] == '1' ? 1 : -1);
        }
        // A field without an input kind gets no comment on any row.
        amount->SetInputKind(ikNone);
        amount->SetInputPart(ipRecordSum);
        TGivenResult(consolidate)
            .Field(amount)
            .Record(QString::fromUtf8(row.Kind), 1, QStringLiteral("Y"), { 2.0 })
            .Connect();
        Draw(consolidate);
        EXPECT_EQ(InputRecord(4, column), -1);
    }
}

// A grouped rendering starts from a sheet without groups: those of another block go too.
TEST_F(KindTables, GroupingClearsTheGroupsOfOtherBlocks)
{
    auto *first = Make<TConsolidateTree>(QStringLiteral("First"));
    auto *second = Make<TConsolidateTree>(QStringLiteral("Second"));
    for (TConsolidateTree *tree : { first, second }) {
        tree->Layout()->SetGrouping(true);
        TGivenResult(tree)
            .Field(AddField(tree, "Amount", fkDouble))
            .Record(QStringLiteral("Sum"), 1, QStringLiteral("All"), { 3.0 })
            .Record(QStringLiteral("Item"), 2, QStringLiteral("A"), { 1.0 })
            .Record(QStringLiteral("Item"), 2, QStringLiteral("B"), { 2.0 })
            .Connect();
    }
    Draw(first, 3);
    ASSERT_EQ(Outline(), QStringList({ "SummaryRow 0", "row 5 level=1", "row 6 level=1" }));
    Draw(second, 20);
    EXPECT_EQ(Outline(), QStringList({ "SummaryRow 0", "row 22 level=1", "row 23 level=1" }));
}

// Invisible fields and result columns beyond LoadedFieldItems take no column anywhere.
TEST_F(KindTables, InvisibleFieldsAndExtraColumnsTakeNoColumn)
{
    auto *records = Make<TConsolidateRecords>(QStringLiteral("Records"));
    TFieldItem *region = AddField(records, "Region", fkDimension);
    TFieldItem *hidden = AddField(records, "Hidden", fkDouble);
    TFieldItem *amount = AddField(records, "Amount", fkDouble);
    hidden->SetVisible(false);
    hidden->SetTextColor(255);
    amount->SetDecimalPlaces(2);
    TGivenResult(records)
        .Field(region)
        .Field(hidden)
        .Field(amount)
        .ExtraColumn(QStringLiteral("Extra"), QStringLiteral("String"))
        .Row({ QStringLiteral("DE"), 99.0, 440.0, QStringLiteral("extra") })
        .Connect();
    Draw(records);
    EXPECT_EQ(Row(3, 2, 5), QStringList({ "Region", "Amount", "", "" }));
    EXPECT_EQ(Row(4, 2, 5), QStringList({ "DE", "440", "", "" }));
    EXPECT_TRUE(Line(4, 3).contains(QLatin1String("fmt=\"#,##0.00\""))) << qPrintable(Line(4, 3));
    const QString snapshot = SheetSnapshot(Sheet.Get()).join(u'\n');
    for (const char *absent : { "Hidden", "99", "font=255", "Extra", "extra" })
        EXPECT_FALSE(snapshot.contains(QLatin1String(absent))) << absent << "\n"
                                                               << qPrintable(snapshot);
    // Nothing right of the block's two columns.
    EXPECT_EQ(SheetSnapshot(Sheet.Get(), 1, 4, 10, 10), QStringList());
}

// Texts that read like formulas stay the texts they are in every cell the block writes: the
// leading header, a column's name, a leading cell, a text value and a number column's text.
TEST_F(KindTables, FormulaTextsStayTexts)
{
    auto *tree = Make<TConsolidateTree>(QStringLiteral("Tree"));
    tree->SetTree(QStringLiteral("=1+1"));
    TFieldItem *note = AddField(tree, "Note", fkString);
    TFieldItem *amount = AddField(tree, "Amount", fkDouble);
    TGivenResult(tree)
        .Field(note, QString(), QStringLiteral("=2+2"))
        .Field(amount, QStringLiteral("String"))
        .Record(QStringLiteral("Item"),
                1,
                QStringLiteral("A==3+3"),
                { QStringLiteral("=4+4"), QStringLiteral("=5+5") })
        .Connect();
    Draw(tree);
    EXPECT_EQ(SheetSnapshot(Sheet.Get(), 3, 2, 4, 4).filter(QStringLiteral("{")), QStringList());
    EXPECT_EQ(Row(3, 2, 4), QStringList({ "=1+1", "=2+2", "Amount" }));
    EXPECT_EQ(Row(4, 2, 4), QStringList({ "=3+3", "=4+4", "=5+5" }));
}

// A level that is no number counts as 0: no indentation, and no group counts it.
TEST_F(KindTables, ANullLevelCountsAsZero)
{
    auto *tree = Make<TConsolidateTree>(QStringLiteral("Tree"));
    tree->Layout()->SetShowLevel(true);
    tree->Layout()->SetIndent(true);
    tree->Layout()->SetGrouping(true);
    TFieldItem *amount = AddField(tree, "Amount", fkDouble);
    TGivenResult(tree)
        .Field(amount)
        .Record(QStringLiteral("Sum"), 1, QStringLiteral("All"), { 3.0 })
        .Record(QStringLiteral("Item"), QVariant(), QStringLiteral("N"), { 1.0 })
        .Connect();
    Draw(tree);
    EXPECT_EQ(Column(2, 4, 5), QStringList({ "[1] All", "[0] N" }));
    EXPECT_EQ(Outline(), QStringList({ "SummaryRow 0" }));
}

using BlockEdges = Render;

// Without records: the header and one empty, formatted record row; the block ends there.
TEST_F(BlockEdges, NoRecordsLeaveTheHeaderAndOneEmptyRow)
{
    auto *records = Make<TConsolidateRecords>(QStringLiteral("Records"));
    TFieldItem *region = AddField(records, "Region", fkDimension);
    TFieldItem *amount = AddField(records, "Amount", fkDouble);
    TGivenResult(records).Field(region).Field(amount).Connect();
    Draw(records);
    const QStringList expected = {
        "SummaryRow 1",
        "B3 \"Region\" fmt=\"@\" fill=12874308 font=16777215 bold h=-4131 top=65793/1/2 "
        "left=65793/1/2 bottom=65793/1/2",
        "C3 \"Amount\" fmt=\"@\" fill=12874308 font=16777215 bold h=-4152 top=65793/1/2 "
        "bottom=65793/1/2 right=65793/1/2",
        "B4 fmt=\"@\" fill=16777215 h=-4131 top=65793/1/2 left=65793/1/2 bottom=65793/1/2",
        "C4 fmt=\"#,##0.00\" fill=16777215 h=-4152 top=65793/1/2 bottom=65793/1/2 "
        "right=65793/1/2",
    };
    EXPECT_EQ(SheetSnapshot(Sheet.Get()), expected);
    int lastRow = 0;
    int lastColumn = 0;
    ASSERT_TRUE(FindOutputArea(Sheet.Get(), 3, 2, lastRow, lastColumn));
    EXPECT_EQ(lastRow, 4);
    EXPECT_EQ(lastColumn, 3);
}

// A second rendering at the same cell finds the first block and gives the same sheet, with
// groups, sum rows, input comments, a user formula and cells below and beside.
TEST_F(BlockEdges, RenderingTwiceGivesTheSameSheet)
{
    auto *tree = Make<TConsolidateTree>(QStringLiteral("Tree"));
    tree->SetTree(QStringLiteral("Groups"));
    TConsolidateLayout *layout = tree->Layout();
    layout->SetShowLevel(true);
    layout->SetGrouping(true);
    layout->SetSumPosition(spBottom);
    TFieldItem *amount = AddField(tree, "Amount", fkDouble);
    TFieldItem *budget = AddField(tree, "Budget", fkDouble);
    budget->SetInputKind(ikRecord);
    budget->SetInputPart(ipRecordSum);
    TGivenResult(tree)
        .Field(amount)
        .Field(budget)
        .Record(QStringLiteral("Sum"), 1, QStringLiteral("All"), { 3.0, 30.0 })
        .Record(QStringLiteral("Item"), 2, QStringLiteral("A"), { 1.0, 10.0 })
        .Record(QStringLiteral("Item"), 2, QStringLiteral("B"), { 2.0, 20.0 })
        .Connect();
    Sheet->Range(QStringLiteral("B2"))->SetValue(QStringLiteral("<<Consolidate#W=Tree>>"));
    Sheet->Range(QStringLiteral("C2"))->SetFormula(QStringLiteral("=C3"));
    Sheet->Range(QStringLiteral("B9"))->SetValue(QStringLiteral("below"));
    Sheet->Range(QStringLiteral("E4"))->SetValue(QStringLiteral("beside"));
    Draw(tree);
    const QStringList first = SheetSnapshot(Sheet.Get());
    Draw(tree);
    EXPECT_EQ(SheetSnapshot(Sheet.Get()), first);
}

// A result that grows and then shrinks moves only the cells under the block's columns; the old
// values never outlive their block.
TEST_F(BlockEdges, GrowingAndShrinkingMoveOnlyTheBlocksColumns)
{
    auto *records = Make<TConsolidateRecords>(QStringLiteral("Records"));
    TFieldItem *region = AddField(records, "Region", fkDimension);
    TFieldItem *amount = AddField(records, "Amount", fkDouble);
    Sheet->Range(QStringLiteral("A10"))->SetValue(QStringLiteral("left"));
    Sheet->Range(QStringLiteral("D10"))->SetValue(QStringLiteral("right"));
    Sheet->Range(QStringLiteral("B10"))->SetValue(QStringLiteral("below"));
    Sheet->Range(QStringLiteral("C12"))->SetValue(QStringLiteral("under"));
    constexpr int Rows = 25;
    for (int count : { 3, 6, 1 }) {
        SCOPED_TRACE(count);
        TGivenResult result(records);
        result.Field(region).Field(amount);
        // Columns A to D of rows 1 to 25 as they must read.
        QList<QStringList> expected(4, QStringList(Rows));
        expected[0][10 - 1] = "left";
        expected[3][10 - 1] = "right";
        expected[1][3 - 1] = "Region";
        expected[2][3 - 1] = "Amount";
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("R%1").arg(count * 10 + i);
            result.Row({ name, double(i) });
            expected[1][4 + i - 1] = name;
            expected[2][4 + i - 1] = QString::number(i);
        }
        // The block takes count + 1 rows from row 3: what stood under it moves down by that.
        expected[1][10 + count + 1 - 1] = "below";
        expected[2][12 + count + 1 - 1] = "under";
        result.Connect();
        Draw(records);
        for (int column = 1; column <= 4; ++column)
            EXPECT_EQ(Column(column, 1, Rows), expected[column - 1]) << "column " << column;
    }
}

using UserFormulas = Render;

// Marker in B3, block from B4: the marker row's cells above the later output columns carry
// formulas (and plain labels) down the record rows; empty ones lose a coloured fill only.
TEST_F(UserFormulas, CarryTheMarkerRowIntoTheRecordRows)
{
    auto *records = Make<TConsolidateRecords>(QStringLiteral("Records"));
    TFieldItem *region = AddField(records, "Region", fkDimension);
    TFieldItem *amount = AddField(records, "Amount", fkDouble);
    TFieldItem *budget = AddField(records, "Budget", fkDouble);
    TFieldItem *note = AddField(records, "Note", fkString);
    TFieldItem *plan = AddField(records, "Plan", fkDouble);
    budget->SetInputKind(ikRecord);
    budget->SetInputPart(ipRecord);
    plan->SetInputKind(ikRecord);
    plan->SetInputPart(ipRecord);
    TGivenResult(records)
        .Field(region)
        .Field(amount)
        .Field(budget)
        .Field(note)
        .Field(plan)
        .Row({ QStringLiteral("DE"), 10.0, 1.0, QStringLiteral("n1"), 5.0 })
        .Row({ QStringLiteral("FR"), 20.0, 2.0, QStringLiteral("n2"), 6.0 })
        .Row({ QStringLiteral("IT"), 30.0, 3.0, QStringLiteral("n3"), 7.0 })
        .Connect();
    Sheet->Range(QStringLiteral("H1"))->SetValue(2.0);
    Sheet->Range(QStringLiteral("B3"))->SetValue(QStringLiteral("<<Consolidate#W=Records>>"));
    // C3: empty on a coloured fill; D3: the formula; E3: a label; F3: empty on white.
    Sheet->Range(QStringLiteral("C3"))->Interior()->SetColor(255);
    Sheet->Range(QStringLiteral("C3"))->SetNumberFormatLocal(QStringLiteral("0.00"));
    Sheet->Range(QStringLiteral("D3"))->SetFormula(QStringLiteral("=C3*$H$1"));
    Sheet->Range(QStringLiteral("E3"))->SetValue(QStringLiteral("label"));
    Sheet->Range(QStringLiteral("F3"))->Interior()->SetColor(16777215);
    Sheet->Range(QStringLiteral("F3"))->Font()->SetBold(true);
    const QString whiteCell = Line(3, 6);
    Draw(records, 4);

    EXPECT_EQ(Line(3, 2), "B3 \"<<Consolidate#W=Records>>\"");
    EXPECT_EQ(Line(3, 3), "");
    EXPECT_TRUE(Line(3, 4).contains(QLatin1String("fill=49407"))) << qPrintable(Line(3, 4));
    EXPECT_TRUE(Line(3, 5).contains(QLatin1String("fill=49407"))) << qPrintable(Line(3, 5));
    EXPECT_EQ(Line(3, 6), whiteCell);
    EXPECT_EQ(Row(4, 2, 6), QStringList({ "Region", "Amount", "Budget", "Note", "Plan" }));
    for (int row = 5; row <= 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Sheet->Cells(row, 4)->Formula(), QStringLiteral("=C%1*$H$1").arg(row));
        EXPECT_EQ(Text(row, 4), QString::number((row - 4) * 10 * 2));
        EXPECT_EQ(InputRecord(row, 4), -1);
        EXPECT_EQ(Text(row, 5), "label");
        // The marker's own column and the columns without a formula keep their values.
        EXPECT_EQ(Text(row, 2), QStringList({ "DE", "FR", "IT" }).at(row - 5));
        EXPECT_EQ(InputRecord(row, 6), row - 5);
    }
}

// Without records the formula's cell turns orange, and nothing is copied.
TEST_F(UserFormulas, WithoutRecordsNothingIsCopied)
{
    auto *records = Make<TConsolidateRecords>(QStringLiteral("Records"));
    TFieldItem *region = AddField(records, "Region", fkDimension);
    TFieldItem *amount = AddField(records, "Amount", fkDouble);
    TGivenResult(records).Field(region).Field(amount).Connect();
    Sheet->Range(QStringLiteral("C3"))->SetFormula(QStringLiteral("=1+1"));
    Draw(records, 4);
    EXPECT_TRUE(Line(3, 3).contains(QLatin1String("fill=49407"))) << qPrintable(Line(3, 3));
    EXPECT_EQ(Row(5, 2, 3), QStringList({ "", "" }));
    EXPECT_EQ(Sheet->Cells(5, 3)->Formula(), "");
}
