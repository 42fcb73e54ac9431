// The worksheet functions as a workbook meets them: cells of the host model call the add-in
// object, created through the COM layer's class factory and joined to the formula engine as the
// host's loader joins it, against the stand-in server in strict mode. Covered: the demo data
// through all fourteen functions, how arguments become texts, what each object costs in
// requests, the functions without a session, and the road of a typed value into a set-value
// cell.

#include "excel/MorvexAddin_IMPL.h"
#include "excel/tests/support/AddinObject.h"

#include "core/forms/UtilGlobals.h"
#include "core/logic/UtilTranslate.h"
#include "platform/com/ComServer.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/HostModel.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/LogonServerFixture.h"
#include "tests/support/PrintQt.h"
#include "workspace/WorkspaceList.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>

// Cell values in failure messages: the type and the text.
void PrintTo(const QVariant &iValue, std::ostream *iStream)
{
    if (VarIsError(iValue))
        *iStream << "error " << VarErrorCode(iValue);
    else if (!iValue.isValid())
        *iStream << "Empty";
    else
        *iStream << iValue.typeName() << ' ' << '"' << iValue.toString().toStdString() << '"';
}

namespace {

class WorksheetFunctions : public TLogonServerTest
{
protected:
    void SetUp() override
    {
        TLogonServerTest::SetUp();
        if (HasFatalFailure())
            return;
        FSavedList = std::exchange(OpenWorkspaces, &FList);
        InputEditMode = 0;
        InputEditFormula.clear();
        // As the host's loader does: the class factory, an instance, its dispatch interface
        // joined to the formula engine.
        FAddin = CreateAddinObject();
        ASSERT_TRUE(FAddin);
        App->Engine().AddFunctionLibrary(FAddin.Get());
    }

    void TearDown() override
    {
        if (FAddin)
            App->Engine().RemoveFunctionLibrary(FAddin.Get());
        if (FSavedList)
            OpenWorkspaces = FSavedList;
        FList.Clear();
        InputEditMode = 0;
        InputEditFormula.clear();
        TLogonServerTest::TearDown();
    }

    TComPtr<IRange> Cell(const QString &iAddress) { return Sheet->Range(iAddress); }

    // The value a formula gives in iAddress (A1 unless stated).
    QVariant Evaluate(const QString &iFormula, const QString &iAddress = QStringLiteral("A1"))
    {
        const TComPtr<IRange> cell = Cell(iAddress);
        cell->SetFormula(iFormula);
        return cell->Value();
    }

    // What the filter pane does when a value was typed over a set-value formula: the typed
    // text waits with mode 3 and the remembered formula is written back, which evaluates it.
    void TypeValue(const QString &iAddress, const QString &iValue)
    {
        const TComPtr<IRange> cell = Cell(iAddress);
        const QString formula = cell->Formula();
        InputEditFormula = iValue;
        InputEditMode = 3;
        cell->SetFormula2(formula);
    }

    // The first line of every request since the log was cleared.
    static QStringList Commands()
    {
        QStringList commands;
        for (const QStringList &request : Requests())
            commands.append(request.value(0));
        return commands;
    }

    static QStringList Sorted(QStringList iList)
    {
        iList.sort();
        return iList;
    }

    TComPtr<THostApplication> App = TComPtr<THostApplication>::Adopt(new THostApplication);
    TComPtr<IWorkbook> Book = App->Workbooks()->Add();
    TComPtr<IWorksheet> Sheet = Book->ActiveSheet();
    TComPtr<IDispatch> FAddin;
    TWorkspaceList FList { 1024 };
    TWorkspaceList *FSavedList = nullptr;
};

QString NotConnected()
{
    return u'#' + TranslateText(QStringLiteral("Not connected."));
}

// Every function on the demo data, with literal and reference arguments and omitted optional
// ones.
TEST_F(WorksheetFunctions, DemoData)
{
    Logon();
    Cell("B1")->SetValue(QStringLiteral("Sales"));
    Cell("B2")->SetValue(QStringLiteral("de"));
    Cell("B3")->SetValue(2);
    Cell("B4")->SetValue(QStringLiteral("2"));
    Cell("B5")->SetValue(true);
    // A workspace whose consolidation has a text field.
    QFile notes(FServer->FilesDir() + QStringLiteral("/Workspace/Notes"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    notes.write(R"(object TWorkspace
  object Comments: TConsolidateRecords
    Table = 'Sales'
    Fields = <
      item
        Field = 'Region'
        Caption = 'Region'
      end
      item
        Field = 'Comment'
        Caption = 'Comment'
        Kind = fkString
      end>
  end
end
)");
    notes.close();

    struct TCase
    {
        const char *Formula;
        QVariant Value;
    };
    const TCase cases[] = {
        // Consolidations: a pair, none, an empty first pair, each aggregation.
        { R"(=MVX_WS_GETCONSVALUE("Sales","SalesByRegion","Amount","SUM","Region","de"))", 440.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount"))", 1040.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount",,,,"Region",B2))", 440.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount",,"Region","DE","Region","fr"))",
          1040.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount",,"Region","US"))", 0.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount","avg"))", 520.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount"," Count "))", 2.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount","Max"))", 600.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount","Min"))", 440.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount","Record"))", 600.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Amount","Average"))", 1040.0 },
        // A dimension is no value field.
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesByRegion","Region"))",
          "#Field 'Region' is not a number or text field." },
        // A text field.
        { R"(=MVX_WS_GETCONSVALUE("Notes","Comments","Comment"))", "first, return, prior year..." },
        { R"(=MVX_WS_GETCONSVALUE("Notes","Comments","Comment",,"Region","FR"))", "promo" },
        { R"(=MVX_WS_GETCONSVALUE("Notes","Comments","Comment","Count"))", "4" },
        { R"(=MVX_WS_GETCONSVALUE("Notes","Comments","Comment","Max"))", "promo" },
        { R"(=MVX_WS_GETCONSVALUE("Notes","Comments","Comment","Min"))", "bulk" },
        { R"(=MVX_WS_GETCONSVALUE("Notes","Comments","Comment","Avg"))", "" },
        // Totals count only records; a tree and a formula by their dimension.
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesTotals","Amount","Count"))", 12.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesTotals","Amount"))", 1870.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"SalesTotals","Amount",,"Region","DE"))", 440.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"ProductTree","Amount",,"Product","Hardware"))", 1260.0 },
        { R"(=MVX_WS_GETCONSVALUE(B1,"RegionFormula","Amount",,"Region","EU"))", 1040.0 },
        // Items and tree items.
        { R"(=MVX_WS_ITEMBYNAME(B1,"RegionItems","DE"))", "Deutschland" },
        { R"(=MVX_WS_ITEMBYNAME(B1,"RegionItems","FR","NAME - CAPTION2"))", "FR - France" },
        { R"(=MVX_WS_ITEMBYNAME(B1,"RegionItems","US","ATTRIBUTE=currency"))", "USD" },
        { R"(=MVX_WS_ITEMBYNUMBER(B1,"RegionItems"))", "Deutschland" },
        { R"(=MVX_WS_ITEMBYNUMBER(B1,"RegionItems",B3))", "Frankreich" },
        { R"(=MVX_WS_ITEMBYNUMBER(B1,"RegionItems",B4,"name"))", "FR" },
        { R"(=MVX_WS_ITEMBYNUMBER(B1,"RegionItems",4,"CAPTION2"))", "Other" },
        { R"(=MVX_WS_ITEMSCOUNT(B1,"RegionItems"))", 4.0 },
        { R"(=MVX_WS_TREEITEMBYNAME(B1,"GeoItems","EU"))", "Europa" },
        { R"(=MVX_WS_TREEITEMBYNUMBER(B1,"GeoItems",1,,B5))", "Welt" },
        { R"(=MVX_WS_TREEITEMBYNUMBER(B1,"GeoItems",3,"NAME",B5))", "    DE" },
        { R"(=MVX_WS_TREEITEMBYNUMBER(B1,"GeoItems",3,"NAME","no"))", "DE" },
        { R"(=MVX_WS_TREEITEMBYNUMBER(B1,"GeoItems",2,"NAME","yes"))", "  EU" },
        { R"(=MVX_WS_TREEITEMSCOUNT(B1,"GeoItems"))", 6.0 },
        // A filter's text.
        { R"(=MVX_WS_FILTERTEXT(B1,"Products"))", "Hardware" },
        // The database, per request.
        { R"(=MVX_DB_GETTABLEVALUE("Sales","Amount",,"Region","DE","Product","Groups=Hardware"))",
          390.0 },
        { R"(=MVX_DB_GETTABLEVALUE("Sales","Amount","Avg"))", 155.83333333333334 },
        { R"(=MVX_DB_GETTABLEVALUE("Sales","Amount",,"Region","X"))", 60.0 },
        { R"(=MVX_DB_GETTABLEVALUE("Sales","Amount","Record","Region","ZZ"))", 0.0 },
        { R"(=MVX_DB_ITEMBYNAME("Product","A","ATTRIBUTE=Colour"))", "Red" },
        { R"(=MVX_DB_ITEMBYNAME("Product","B1"))", "Beta 1" },
        { R"(=MVX_DB_ITEMBYNAME("Product","Z9"))",
          u'#' + TranslateText(QStringLiteral("Item not found.")) },
        { R"(=MVX_DB_TREEITEMBYNAME("Region","Geo","EU","NAME CAPTION2"))", "EU Europe" },
        { R"(=MVX_TEST(B2))", "Test:de" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Formula);
        EXPECT_EQ(Evaluate(QString::fromUtf8(row.Formula)), row.Value);
    }
    EXPECT_EQ(StrictReasons(), QStringList());
}

// Numbers given to an item number: a whole number as number or text counts, anything else is
// no number; the cell says so.
TEST_F(WorksheetFunctions, ItemNumbers)
{
    Logon();
    const QString invalid = u'#' + TranslateText(QStringLiteral("Invalid Number."));
    const TLocaleGuard german { QLocale(QLocale::German, QLocale::Germany) };
    struct TCase
    {
        const char *Number;
        QVariant Value;
    };
    const TCase cases[] = {
        { "2", "Frankreich" }, { "\"2\"", "Frankreich" }, { "\"+2\"", "Frankreich" },
        { "2.5", invalid },    { "\"two\"", invalid },    { "\"\"", invalid },
        { "0", invalid },      { "-1", invalid },         { "5", invalid },
        { "TRUE", invalid },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Number);
        EXPECT_EQ(Evaluate(QStringLiteral("=MVX_WS_ITEMBYNUMBER(\"Sales\",\"RegionItems\",%1)")
                               .arg(QString::fromUtf8(row.Number))),
                  row.Value);
    }
}

TEST(FunctionArguments, NumberAndIndent)
{
    struct TCase
    {
        const char *Text;
        int Number;
        bool Indent;
    };
    const TCase cases[] = {
        { "2", 2, false },    { "+2", 2, false },   { "-3", -3, false },
        { "2.5", -1, false }, { "2,5", -1, false }, { "two", -1, false },
        { "", -1, false },    { " 2", -1, false },  { "99999999999", -1, false },
        { "1", 1, true },     { "TRUE", -1, true }, { " yes ", -1, true },
        { "on", -1, true },   { "t", -1, true },    { "False", -1, false },
        { "0", 0, false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(FunctionNumber(QString::fromUtf8(row.Text)), row.Number);
        EXPECT_EQ(FunctionIndent(QString::fromUtf8(row.Text)), row.Indent);
    }
}

// What a cell hands a function as text, in the user's number format; what cannot be a text
// fails the call, which shows #VALUE!.
TEST_F(WorksheetFunctions, ArgumentsAsTexts)
{
    struct TCase
    {
        const char *Argument;
        QVariant Cell;
        QVariant English;
        QVariant German;
    };
    const QVariant failed = VarError(XL_ERR_VALUE);
    const TCase cases[] = {
        { "C1", 2, "Test:2", "Test:2" },
        { "C1", 2.5, "Test:2.5", "Test:2,5" },
        { "C1", -0.5, "Test:-0.5", "Test:-0,5" },
        { "C1", 1E20, "Test:1E20", "Test:1E20" },
        { "C1", 0.00001, "Test:0.00001", "Test:0,00001" },
        { "C1", 1E-6, "Test:1E-6", "Test:1E-6" },
        { "C1", 0.1 + 0.2, "Test:0.3", "Test:0,3" },
        { "C1", true, "Test:True", "Test:True" },
        { "C1", QStringLiteral("2,5"), "Test:2,5", "Test:2,5" },
        { "C1", VarEmpty(), "Test:", "Test:" },
        { "C1:C1", 7, "Test:7", "Test:7" },
        { "C1:C2", 7, failed, failed },
        { "C1", VarError(XL_ERR_NA), failed, failed },
        { "1/0", VarEmpty(), failed, failed },
        { "", VarEmpty(), failed, failed },
    };
    for (const QLocale &locale : { QLocale(QLocale::English, QLocale::UnitedStates),
                                   QLocale(QLocale::German, QLocale::Germany) }) {
        const TLocaleGuard guard { locale };
        const bool english = locale.language() == QLocale::English;
        for (const TCase &row : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(locale.name(), row.Argument, row.Cell.toString())
                             .toStdString());
            Cell("C1")->SetValue(row.Cell);
            Cell("C2")->SetValue(1);
            EXPECT_EQ(
                Evaluate(QStringLiteral("=MVX_TEST(%1)").arg(QString::fromUtf8(row.Argument))),
                english ? row.English : row.German);
        }
    }
    EXPECT_EQ(Bodies(), QList<QByteArray>());
}

// A sheet of workspace cells costs one load and one query per object; recalculating it costs
// nothing more.
TEST_F(WorksheetFunctions, OneRequestPerObject)
{
    Logon();
    // 125 rows of four objects' cells, their arguments varying by row.
    for (int row = 1; row <= 125; ++row) {
        const QStringList formulas = {
            QStringLiteral(
                R"(=MVX_WS_GETCONSVALUE("Sales","SalesByRegion","Amount",,"Region","%1"))")
                .arg(row % 2 == 0 ? "DE" : "FR"),
            QStringLiteral(
                R"(=MVX_WS_GETCONSVALUE("Sales","ProductTree","Amount","Max","Product","Hardware"))"),
            QStringLiteral(R"(=MVX_WS_ITEMBYNUMBER("Sales","RegionItems",%1))").arg(1 + row % 4),
            QStringLiteral(R"(=MVX_WS_TREEITEMBYNUMBER("Sales","GeoItems",%1,"NAME",TRUE))")
                .arg(1 + row % 6),
        };
        for (int column = 0; column < formulas.size(); ++column)
            Sheet->Cells(row, column + 1)->SetFormula(formulas.at(column));
    }
    EXPECT_EQ(Sheet->Cells(2, 1)->Value(), QVariant(440.0));
    EXPECT_EQ(Sheet->Cells(3, 1)->Value(), QVariant(600.0));
    EXPECT_EQ(Sheet->Cells(1, 2)->Value(), QVariant(1260.0));
    EXPECT_EQ(Sheet->Cells(1, 3)->Value(), QVariant("Frankreich"));
    EXPECT_EQ(Sheet->Cells(1, 4)->Value(), QVariant("  EU"));
    EXPECT_EQ(Sorted(Commands()),
              Sorted({ "CHECK FILE",
                       "GET FILE",
                       "CONSOLIDATE RECORDS",
                       "CONSOLIDATE TREE",
                       "SHOW ITEMS",
                       "SHOW TREE ITEMS" }));
    ASSERT_TRUE(FServer->ClearLog());
    App->CalculateFull();
    EXPECT_EQ(Commands(), QStringList());
    EXPECT_EQ(Sheet->Cells(125, 1)->Value(), QVariant(600.0));
    EXPECT_EQ(StrictReasons(), QStringList());
}

// Without a session the database functions answer at once without a request; a workspace cell
// needs the server only to load its workspace or query its object.
TEST_F(WorksheetFunctions, WithoutSession)
{
    // No argument is converted: not even one that has no text.
    const QStringList database = {
        R"(=MVX_DB_GETTABLEVALUE("Sales","Amount"))",
        R"(=MVX_DB_SETTABLEVALUE("Sales","Amount"))",
        R"(=MVX_DB_ITEMBYNAME("Product",#N/A))",
        R"(=MVX_DB_TREEITEMBYNAME("Region","Geo","EU"))",
    };
    for (int row = 0; row < database.size(); ++row) {
        SCOPED_TRACE(database.at(row).toStdString());
        EXPECT_EQ(Evaluate(database.at(row), QStringLiteral("B%1").arg(row + 1)),
                  QVariant(NotConnected()));
    }
    EXPECT_EQ(Evaluate(R"(=MVX_WS_GETCONSVALUE("Sales","SalesByRegion","Amount"))"),
              QVariant(NotConnected()));
    EXPECT_EQ(Evaluate(R"(=MVX_WS_ITEMSCOUNT("Sales","RegionItems"))", "A2"),
              QVariant(NotConnected()));
    EXPECT_EQ(Bodies(), QList<QByteArray>());

    // Logged on, the workspace cells load and query; the session then ends.
    Logon();
    App->CalculateFull();
    EXPECT_EQ(Cell("A1")->Value(), QVariant(1040.0));
    EXPECT_EQ(Cell("A2")->Value(), QVariant(4.0));
    EXPECT_EQ(Cell("B1")->Value(), QVariant(1870.0));
    EXPECT_EQ(Cell("B4")->Value(), QVariant("Europa"));
    LogonConnection()->SetUid(QString());
    ASSERT_TRUE(FServer->ClearLog());
    App->CalculateFull();
    EXPECT_EQ(Cell("A1")->Value(), QVariant(1040.0)) << "a connected object keeps answering";
    EXPECT_EQ(Cell("A2")->Value(), QVariant(4.0));
    EXPECT_EQ(Cell("B1")->Value(), QVariant(NotConnected()));
    EXPECT_EQ(Evaluate(R"(=MVX_WS_GETCONSVALUE("Sales","ProductTree","Amount"))", "A3"),
              QVariant(NotConnected()))
        << "an object not queried yet needs the server";
    EXPECT_EQ(Evaluate(R"(=MVX_WS_GETCONSVALUE("Empty","Plan","Budget"))", "A4"),
              QVariant(NotConnected()))
        << "a workspace not loaded yet";
    EXPECT_EQ(Bodies(), QList<QByteArray>());
}

// The typed-value road of the workspace set-value function: the typed value is written once,
// whatever other set-value cells are recalculated after it, and the cell shows it read again.
TEST_F(WorksheetFunctions, TypedValueIntoWorkspaceCell)
{
    Logon();
    const QString setDe
        = R"(=MVX_WS_SETCONSVALUE("Sales","SalesByRegion","Amount",,"Distribution","Region","DE"))";
    Cell("A1")->SetFormula(setDe);
    Cell("A2")->SetFormula(
        R"(=MVX_WS_SETCONSVALUE("Sales","SalesByRegion","Amount",,"Distribution","Region","FR"))");
    Cell("A3")->SetFormula(
        R"(=MVX_WS_SETCONSVALUE("Sales","SalesByRegion","Amount","Count","Distribution"))");
    Cell("A4")->SetFormula(setDe);
    EXPECT_EQ(Cell("A1")->Value(), QVariant(440.0));
    ASSERT_TRUE(FServer->ClearLog());

    TModalResponderGuard guard(ModalDone(0));
    TypeValue("A1", "880");
    App->CalculateFull();
    EXPECT_EQ(Cell("A1")->Value(), QVariant(880.0));
    EXPECT_EQ(Cell("A2")->Value(), QVariant(600.0));
    EXPECT_EQ(Cell("A3")->Value(), QVariant(2.0));
    EXPECT_EQ(Cell("A4")->Value(), QVariant(880.0));
    EXPECT_EQ(InputEditMode, 0);
    const QStringList commands = Commands();
    EXPECT_EQ(commands.count("SPREAD RECORDS"), 1) << commands.join(", ").toStdString();
    const QList<QByteArray> bodies = Bodies();
    EXPECT_EQ(bodies.value(commands.indexOf("SPREAD RECORDS")),
              Request({ "SPREAD RECORDS",
                        "TABLE=[Sales]",
                        "DISTRIBUTION=[Amount].[880]",
                        "CREATE=False",
                        "NEEDALLDIMENSIONS=False",
                        "FILTER=[Region].[DE]" }));
    EXPECT_EQ(guard.Shown().size(), 0);
    EXPECT_EQ(StrictReasons(), QStringList());
}

// The database set-value function writes a typed record and shows it read again.
TEST_F(WorksheetFunctions, TypedValueIntoDatabaseCell)
{
    Logon();
    const TLocaleGuard german { QLocale(QLocale::German, QLocale::Germany) };
    Cell("A1")->SetFormula(
        R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,"Record","Region","DE","Product","A","Year",2024))");
    EXPECT_EQ(Cell("A1")->Value(), QVariant(500.0));
    ASSERT_TRUE(FServer->ClearLog());

    TModalResponderGuard guard(ModalDone(0));
    TypeValue("A1", "550");
    EXPECT_EQ(Cell("A1")->Value(), QVariant(550.0));
    const QList<QByteArray> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies.at(0),
              Request({ "SET RECORD",
                        "TABLE=[Plan]",
                        "VALUE=[Budget].[550]",
                        "ITEM=[Region].[DE]",
                        "ITEM=[Product].A",
                        "ITEM=[Year].[2024]" }));
    EXPECT_EQ(guard.Shown().size(), 0);
    EXPECT_EQ(InputEditMode, 0);
    EXPECT_EQ(StrictReasons(), QStringList());
}

// Input words that write nothing: NONE (the default) and an unknown word. The cell shows the
// current value either way.
TEST_F(WorksheetFunctions, TypedValueWithoutInput)
{
    Logon();
    struct TCase
    {
        const char *Formula;
        QVariant Value;
        QStringList Messages;
    };
    const TCase cases[] = {
        { R"(=MVX_WS_SETCONSVALUE("Sales","SalesByRegion","Amount",,,"Region","DE"))", 440.0, {} },
        { R"(=MVX_WS_SETCONSVALUE("Sales","SalesByRegion","Amount",,"Bogus","Region","DE"))",
          440.0,
          { TranslateText("Invalid input kind.") } },
        { R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,,"Region","DE"))",
          800.0,
          { TranslateText("No input allowed.") } },
        { R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,"bogus","Region","DE"))",
          800.0,
          { TranslateText("Invalid input kind.") } },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Formula);
        Cell("A1")->SetFormula(QString::fromUtf8(row.Formula));
        ASSERT_TRUE(FServer->ClearLog());
        TModalResponderGuard guard(ModalDone(0));
        TypeValue("A1", "1");
        EXPECT_EQ(Cell("A1")->Value(), row.Value);
        QStringList messages;
        for (const TModalRecord &record : guard.Shown())
            messages.append(record.Text);
        EXPECT_EQ(messages, row.Messages);
        const QStringList commands = Commands();
        EXPECT_FALSE(commands.contains("SET RECORD") || commands.contains("SPREAD RECORDS"))
            << commands.join(", ").toStdString();
        EXPECT_EQ(InputEditMode, 0);
    }
}

// A typed value that cannot be written is dropped: it never lands in another cell's target.
TEST_F(WorksheetFunctions, TypedValueThatCannotBeWrittenIsDropped)
{
    const QString workspaceSet
        = R"(=MVX_WS_SETCONSVALUE("Sales","SalesByRegion","Amount",,"Distribution","Region","DE"))";
    // Without a session.
    Cell("A1")->SetFormula(R"(=MVX_DB_SETTABLEVALUE("Plan","Budget",,"Record","Region","DE"))");
    TModalResponderGuard guard(ModalDone(0));
    TypeValue("A1", "7");
    EXPECT_EQ(Cell("A1")->Value(), QVariant(NotConnected()));
    EXPECT_EQ(InputEditMode, 0);
    Logon();
    Cell("B1")->SetFormula(workspaceSet);
    Cell("B2")->SetFormula(workspaceSet);
    App->CalculateFull();
    EXPECT_EQ(Cell("B1")->Value(), QVariant(440.0));
    QStringList commands = Commands();
    EXPECT_FALSE(commands.contains("SET RECORD") || commands.contains("SPREAD RECORDS"))
        << commands.join(", ").toStdString();

    // An argument that is no text: the call fails before its set step, the value is gone.
    Cell("C1")->SetValue(VarError(XL_ERR_NA));
    Cell("A2")->SetFormula(
        R"(=MVX_WS_SETCONSVALUE("Sales","SalesByRegion","Amount",,"Distribution","Region",C1))");
    ASSERT_TRUE(FServer->ClearLog());
    TypeValue("A2", "9");
    EXPECT_EQ(Cell("A2")->Value(), VarError(XL_ERR_VALUE));
    EXPECT_EQ(InputEditMode, 0);
    App->CalculateFull();
    commands = Commands();
    EXPECT_FALSE(commands.contains("SET RECORD") || commands.contains("SPREAD RECORDS"))
        << commands.join(", ").toStdString();
    EXPECT_EQ(Cell("B1")->Value(), QVariant(440.0));
    EXPECT_EQ(guard.Shown().size(), 0);
}

// A line break in a database argument never becomes a command line.
TEST_F(WorksheetFunctions, LineBreakInDatabaseArgument)
{
    Logon();
    Cell("C1")->SetValue(QStringLiteral("DE\nTABLE=Plan"));
    const QVariant value = Evaluate(R"(=MVX_DB_GETTABLEVALUE("Sales","Amount",,"Region",C1))");
    EXPECT_TRUE(value.toString().startsWith(u'#')) << value.toString().toStdString();
    EXPECT_FALSE(value.toString().contains(u'\n'));
    EXPECT_EQ(Bodies(), QList<QByteArray>());
}

} // namespace
