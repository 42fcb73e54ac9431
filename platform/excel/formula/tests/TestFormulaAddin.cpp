// Add-in functions through the COM layer: a stub object with the wizards' function shapes
// receives each argument as the add-in expects it (texts, a bare number, a range for a
// reference, declared defaults for ",," and for omitted trailing arguments), and what it
// hands back, or how it fails, becomes the cell's value.

#include "platform/com/ComTypeInfo.h"
#include "platform/excel/formula/FormulaEngine.h"
#include "platform/excel/formula/tests/support/FormulaTestHost.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr TGuid StubIid = ComGuid("{0C1D2E3F-5A6B-4C7D-8E9F-A0B1C2D3E4F5}");

TComArgInfo Arg(const char *iName, const char *iDefault = "", bool iOptional = false)
{
    return { QString::fromLatin1(iName), QString::fromLatin1(iDefault), true, iOptional };
}

// Named arguments, then an optional Aggregation and Input when asked, then 20 pairs.
QList<TComArgInfo> ValueArgs(QList<TComArgInfo> iNamed)
{
    for (int pair = 1; pair <= 20; ++pair) {
        iNamed.append(Arg(qPrintable(QStringLiteral("Dimension%1").arg(pair)), "", true));
        iNamed.append(Arg(qPrintable(QStringLiteral("Item%1").arg(pair)), "", true));
    }
    return iNamed;
}

const TComTypeLibInfo &StubLibrary()
{
    static const TComTypeLibInfo library = [] {
        TComInterfaceInfo face { StubIid, QStringLiteral("IStubAddin"), QString(), {} };
        const QString out = QStringLiteral("Out");
        face.Methods = {
            { 201,
              QStringLiteral("MVX_TEST"),
              { { QStringLiteral("Input"), QString(), false, false } },
              QStringLiteral("Output") },
            { 202,
              QStringLiteral("MVX_WS_GETCONSVALUE"),
              ValueArgs({ Arg("Workspace"),
                          Arg("Consolidate"),
                          Arg("Field"),
                          Arg("Aggregation", "SUM", true) }),
              out },
            { 203,
              QStringLiteral("MVX_WS_SETCONSVALUE"),
              ValueArgs({ Arg("Workspace"),
                          Arg("Consolidate"),
                          Arg("Field"),
                          Arg("Aggregation", "SUM", true),
                          Arg("Input", "NONE", true) }),
              out },
            { 206,
              QStringLiteral("MVX_WS_ITEMBYNUMBER"),
              { Arg("Workspace"),
                Arg("Items"),
                Arg("Number", "1"),
                Arg("Format", "CAPTION1", true) },
              out },
            // Hands back a value of the kind its argument names, or fails.
            { 300, QStringLiteral("Stub_Typed"), { Arg("Kind") }, out },
            // Shadowed by the built-in of the same name.
            { 301, QStringLiteral("Sum"), { Arg("A"), Arg("B") }, out },
        };
        TComTypeLibInfo info;
        info.Name = QStringLiteral("StubAddin");
        info.Interfaces = { face };
        return info;
    }();
    return library;
}

// Records every call; converts the arguments to texts first, as the add-in does, so that an
// error value or a range of several cells fails the call.
class TStubAddin : public TComDispatchObject
{
public:
    TStubAddin()
        : TComDispatchObject(StubLibrary(), StubIid)
    {
    }

    QString LastMethod;
    QVariantList LastArgs;
    int Calls = 0;

protected:
    HRESULT InvokeMethod(const TComMethodInfo &iMethod,
                         const QVariantList &iArgs,
                         QVariant &oResult) override
    {
        ++Calls;
        LastMethod = iMethod.Name;
        LastArgs = iArgs;
        QStringList texts;
        for (const QVariant &arg : iArgs) {
            QString text;
            if (const HRESULT result = VarToText(arg, text); Failed(result))
                return result;
            texts.append(text);
        }
        if (iMethod.DispId == 201) {
            oResult = QStringLiteral("Test:") + texts.at(0);
            return S_OK;
        }
        if (iMethod.DispId != 300) {
            oResult = texts.join(u'|');
            return S_OK;
        }
        const QString kind = texts.at(0);
        if (kind == "int")
            oResult = 42;
        else if (kind == "bool")
            oResult = true;
        else if (kind == "double")
            oResult = 2.5;
        else if (kind == "empty")
            oResult = QVariant();
        else if (kind == "object")
            oResult = VarDispatch(this);
        else if (kind == "error")
            oResult = VarError(XL_ERR_NA);
        else if (kind == "fail")
            return E_FAIL;
        else if (kind == "throw")
            throw std::runtime_error("stub failure");
        else
            oResult = kind;
        return S_OK;
    }
};

// One argument as the tables write it.
QString Describe(const QVariant &iArg)
{
    if (VarIsDispatch(iArg)) {
        const TCellRect rect = TestRangeOf(iArg);
        return QStringLiteral("range %1:%2,%3:%4,%5")
            .arg(rect.Sheet)
            .arg(rect.Top)
            .arg(rect.Left)
            .arg(rect.Bottom)
            .arg(rect.Right);
    }
    if (VarIsMissing(iArg))
        return QStringLiteral("missing");
    if (VarIsError(iArg))
        return QStringLiteral("error");
    if (VarIsEmpty(iArg))
        return QStringLiteral("empty");
    switch (iArg.metaType().id()) {
    case QMetaType::QString:
        return u'\'' + iArg.toString() + u'\'';
    case QMetaType::Double:
        return QStringLiteral("number ") + iArg.toString();
    case QMetaType::Bool:
        return iArg.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return QStringLiteral("other");
    }
}

class FormulaAddin : public ::testing::Test
{
protected:
    FormulaAddin()
    {
        FHost.AddSheet(QStringLiteral("Sheet1"));
        FHost.AddSheet(QStringLiteral("My sheet"));
        FHost.SetValue(TestCell("B2"), 3.0);
        FHost.SetValue(TestCell("B3"), 4.0);
        FHost.SetValue(TestCell("C1"), VarError(XL_ERR_DIV0));
        FHost.SetValue(TestCell("A1", 2), QStringLiteral("Regions"));
        FHost.Attach(&FEngine);
        FEngine.AddFunctionLibrary(FStub);
    }
    ~FormulaAddin() override { FStub->Release(); }

    // The formula's value, after putting it into Z1.
    QVariant Evaluate(const QString &iFormula)
    {
        FEngine.SetFormula(TestCell("Z1"), iFormula);
        return FHost.Value(TestCell("Z1"));
    }

    QStringList LastArgs() const
    {
        QStringList args;
        for (const QVariant &arg : FStub->LastArgs)
            args.append(Describe(arg));
        return args;
    }

    TFormulaTestHost FHost;
    TFormulaEngine FEngine { FHost };
    TStubAddin *FStub = new TStubAddin;
};

// The shapes the wizards write, and what the object receives for them.
TEST_F(FormulaAddin, ArgumentsArriveAsTheAddinExpects)
{
    struct TCase
    {
        const char *Formula;
        QStringList Args;
        QString Result;
    };
    const QStringList noPairs(40, QStringLiteral("''"));
    const TCase cases[] = {
        { "=MVX_TEST(\"x\")", { "'x'" }, "Test:x" },
        { "=mvx_Test(\"say \"\"hi\"\"\")", { "'say \"hi\"'" }, "Test:say \"hi\"" },
        // A bare number, the declared default of the omitted trailing Format.
        { "=MVX_WS_ITEMBYNUMBER(\"Sales\",\"Regions\",2)",
          { "'Sales'", "'Regions'", "number 2", "'CAPTION1'" },
          "Sales|Regions|2|CAPTION1" },
        // A reference passes its range; the object reads the cell's value from it.
        { "=MVX_WS_ITEMBYNUMBER(\"Sales\",'My sheet'!A1,$B$2)",
          { "'Sales'", "range 2:1,1:1,1", "range 1:2,2:2,2", "'CAPTION1'" },
          "Sales|Regions|3|CAPTION1" },
        // ",," takes the declared defaults in the middle, too.
        { "=MVX_WS_ITEMBYNUMBER(\"Sales\",,,\"NAME\")",
          { "'Sales'", "''", "'1'", "'NAME'" },
          "Sales||1|NAME" },
        { "=MVX_WS_ITEMBYNUMBER(\"Sales\",\"Regions\",,)",
          { "'Sales'", "'Regions'", "'1'", "'CAPTION1'" },
          "Sales|Regions|1|CAPTION1" },
        // An empty cell passes its range; its value reads as Empty, the empty text.
        { "=MVX_TEST(A9)", { "range 1:9,1:9,1" }, "Test:" },
        { "=MVX_TEST(1+1)", { "number 2" }, "Test:2" },
        { "=MVX_TEST(TRUE)", { "TRUE" }, "Test:True" },
        { "=MVX_WS_GETCONSVALUE(\"W\",\"C\")",
          QStringList { "'W'", "'C'", "''", "'SUM'" } + noPairs,
          "W|C||SUM" + QString(40, u'|') },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Formula);
        EXPECT_EQ(Evaluate(QString::fromUtf8(test.Formula)), QVariant(test.Result));
        EXPECT_EQ(LastArgs(), test.Args);
    }
}

// 44 and 45 arguments, every one written, every one a text, in declared order.
TEST_F(FormulaAddin, AllFortyFiveArgumentsArriveInOrder)
{
    for (const char *name : { "MVX_WS_GETCONSVALUE", "MVX_WS_SETCONSVALUE" }) {
        SCOPED_TRACE(name);
        const bool set = QLatin1StringView(name).contains(QLatin1StringView("SET"));
        QStringList texts { "Workspace.mvx", "Sales", "Value", "SUM" };
        if (set)
            texts.append("NONE");
        for (int pair = 1; pair <= 20; ++pair)
            texts << QStringLiteral("Dim%1").arg(pair) << QStringLiteral("Item \"%1\"").arg(pair);
        QStringList quoted;
        QStringList expected;
        for (QString text : texts) {
            expected.append(u'\'' + text + u'\'');
            quoted.append(u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"');
        }
        const QString formula = u'=' + QLatin1StringView(name) + u'(' + quoted.join(u',') + u')';
        EXPECT_EQ(Evaluate(formula), QVariant(texts.join(u'|')));
        EXPECT_EQ(FStub->LastMethod, QLatin1StringView(name));
        EXPECT_EQ(LastArgs(), expected);
        EXPECT_EQ(FStub->LastArgs.size(), set ? 45 : 44);
    }
}

TEST_F(FormulaAddin, ResultsAndFailures)
{
    struct TCase
    {
        const char *Formula;
        QVariant Expected;
    };
    const TCase cases[] = {
        { "=STUB_TYPED(\"int\")", 42.0 },
        { "=STUB_TYPED(\"double\")", 2.5 },
        { "=STUB_TYPED(\"bool\")", true },
        { "=STUB_TYPED(\"empty\")", 0.0 },
        { "=STUB_TYPED(\"#Not connected.\")", QStringLiteral("#Not connected.") },
        { "=STUB_TYPED(\"error\")", VarError(XL_ERR_NA) },
        { "=STUB_TYPED(\"int\")+1", 43.0 },
        // Failures of every kind give #VALUE!.
        { "=STUB_TYPED(\"fail\")", VarError(XL_ERR_VALUE) },
        { "=STUB_TYPED(\"throw\")", VarError(XL_ERR_VALUE) },
        { "=STUB_TYPED(\"object\")", VarError(XL_ERR_VALUE) },
        { "=MVX_TEST(B2:B3)", VarError(XL_ERR_VALUE) },
        { "=MVX_TEST(#N/A)", VarError(XL_ERR_VALUE) },
        { "=MVX_TEST(1/0)", VarError(XL_ERR_VALUE) },
        { "=MVX_TEST(C1)", VarError(XL_ERR_VALUE) },
        { "=MVX_TEST(Nowhere!A1)", VarError(XL_ERR_VALUE) },
        { "=MVX_TEST()", VarError(XL_ERR_VALUE) },
        { "=MVX_TEST(1,2)", VarError(XL_ERR_VALUE) },
        // Built-ins come first; unknown names stay unknown.
        { "=SUM(1,2)", 3.0 },
        { "=MVX_NOSUCH(1)", VarError(XL_ERR_NAME) },
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Formula);
        const QVariant value = Evaluate(QString::fromUtf8(test.Formula));
        if (VarIsError(test.Expected))
            EXPECT_EQ(VarErrorCode(value), VarErrorCode(test.Expected));
        else
            EXPECT_EQ(value, test.Expected);
    }
    Evaluate("=MVX_TEST(B2:B3)");
    EXPECT_EQ(LastArgs(), QStringList { "range 1:2,2:3,2" }) << "a range of several cells";
}

// The engine keeps the object alive while it is registered and lets it go when removed.
TEST_F(FormulaAddin, LibraryReferenceIsHeldUntilRemoved)
{
    auto *other = new TStubAddin;
    const int before = ComObjectCount();
    FEngine.AddFunctionLibrary(other);
    other->Release();
    EXPECT_EQ(ComObjectCount(), before) << "the engine holds it";
    EXPECT_EQ(Evaluate("=MVX_TEST(\"a\")"), QVariant("Test:a")) << "the first library answers";
    EXPECT_EQ(other->Calls, 0);
    FEngine.RemoveFunctionLibrary(FStub);
    EXPECT_EQ(Evaluate("=MVX_TEST(\"b\")"), QVariant("Test:b"));
    EXPECT_EQ(other->Calls, 1);
    FEngine.RemoveFunctionLibrary(other);
    EXPECT_EQ(ComObjectCount(), before - 1);
    EXPECT_EQ(VarErrorCode(Evaluate("=MVX_TEST(\"c\")")), XL_ERR_NAME);
}

} // namespace
