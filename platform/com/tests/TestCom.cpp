// The COM layer: ids and their texts, result codes, the variant conventions and the generic
// dispatch over type information.

#include "platform/com/ComServer.h"
#include "platform/com/ComVariant.h"
#include "tests/support/LocaleGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Tests the COM layer through one small dispatch object described by a hand-written type library.
// Calls go in through Invoke, the base class matches them to the library's methods, and
// InvokeMethod answers with a stored value or with the joined texts of its arguments. The same
// object serves as the cell whose default value VarToText reads. Most tests walk a table of cases
// and name the current row in a trace. The number format is checked twice, against fixed texts and
// against a second formatter fed with random values.
constexpr TGuid TestIid = ComGuid("{3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6B7}");

// Built on the first call and kept for the rest of the run, so every TTestObject gives its base
// class a reference to the same description.
const TComTypeLibInfo &TestLibrary()
{
    static const TComTypeLibInfo library = [] {
        TComInterfaceInfo face { TestIid, QStringLiteral("ITest"), QString(), {} };
        // DISPID_VALUE is the member VarToText reads from an object, and id 1 is the one the
        // dispatch test calls. First has no default, while Second falls back on "two"; the
        // expected results of that test depend on this difference.
        face.Methods = {
            { DISPID_VALUE, QStringLiteral("Value"), {}, QStringLiteral("Out") },
            { 1,
              QStringLiteral("Echo"),
              { { QStringLiteral("First"), QString(), false, false },
                { QStringLiteral("Second"), QStringLiteral("two"), true, true } },
              QStringLiteral("Out") },
        };
        TComTypeLibInfo info;
        info.Name = QStringLiteral("Test");
        info.Interfaces = { face };
        return info;
    }();
    return library;
}

// Value gives what it was made with; Echo joins its arguments' texts with "|".
class TTestObject : public TComDispatchObject
{
public:
    // iValue may itself be an object reference. FValue then holds a count on that object, which
    // keeps it alive as long as this one.
    explicit TTestObject(QVariant iValue)
        : TComDispatchObject(TestLibrary(), TestIid)
        , FValue(std::move(iValue))
    {
    }

protected:
    // iArgs arrives in declared order with defaults already filled in, although the caller passes
    // its arguments last first. Any id other than DISPID_VALUE is treated as Echo, so a third
    // method in the library needs a branch of its own here.
    HRESULT InvokeMethod(const TComMethodInfo &iMethod,
                         const QVariantList &iArgs,
                         QVariant &oResult) override
    {
        if (iMethod.DispId == DISPID_VALUE) {
            oResult = FValue;
            return S_OK;
        }
        QStringList texts;
        for (const QVariant &arg : iArgs) {
            QString text;
            // An argument without a text, such as an error or a reference to nothing, ends the
            // call with VarToText's code and leaves oResult as it was.
            if (const HRESULT result = VarToText(arg, text); Failed(result))
                return result;
            texts.append(text);
        }
        oResult = texts.join(u'|');
        return S_OK;
    }

private:
    QVariant FValue;
};

TEST(ComIds, BracedTextsBothWays)
{
    EXPECT_EQ(IID_IUnknown.ToString(), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(IID_IClassFactory.ToString(), "{00000001-0000-0000-C000-000000000046}");
    EXPECT_EQ(IID_IDispatch.ToString(), "{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(TestIid.ToString(), "{3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6B7}");

    struct TCase
    {
        const char *Text;
        bool Valid;
    };
    // Lower case, absent braces and surrounding spaces are accepted. An opening brace without its
    // partner, a text one digit short, a letter beyond F and an empty text are refused.
    const TCase cases[] = {
        { "{3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6B7}", true },
        { "{3e4c2a10-0b6d-4f7e-8a91-c2d3e4f5a6b7}", true },
        { "3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6B7", true },
        { " {3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6B7} ", true },
        { "{3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6B7", false },
        { "{3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6B}", false },
        { "{3E4C2A10-0B6D-4F7E-8A91-C2D3E4F5A6BG}", false },
        { "", false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Text);
        // Made anew for each row: a value left from an earlier valid row would equal TestIid and
        // spoil the comparison for a refused text.
        TGuid guid;
        EXPECT_EQ(TGuid::FromString(QString::fromLatin1(row.Text), guid), row.Valid);
        EXPECT_EQ(guid == TestIid, row.Valid);
    }
}

TEST(ComResults, CodesAndTheirTexts)
{
    EXPECT_EQ(HResultText(S_OK), "0x00000000");
    EXPECT_EQ(HResultText(S_FALSE), "0x00000001");
    EXPECT_EQ(HResultText(E_FAIL), "0x80004005");
    EXPECT_EQ(HResultText(SELFREG_E_CLASS), "0x80040201");
    EXPECT_EQ(HResultText(CLASS_E_CLASSNOTAVAILABLE), "0x80040111");
    EXPECT_EQ(HResultText(E_INVALIDARG), "0x80070057");
    // S_FALSE is 1, not 0, yet counts as success, so a result has to be judged with Succeeded or
    // Failed and not by comparing it with S_OK.
    EXPECT_TRUE(Succeeded(S_FALSE));
    EXPECT_TRUE(Failed(E_NOTIMPL));
}

TEST(ComVariants, KindsAreToldApart)
{
    // Adopt takes over the count the new object starts with and adds none, so the object goes when
    // the last holder does.
    TComPtr<IDispatch> object = TComPtr<IDispatch>::Adopt(new TTestObject(1));
    struct TCase
    {
        const char *Name;
        QVariant Value;
        bool Empty, Null, Error, Dispatch, Nothing;
    };
    // The helpers judge by the stored type, not by whether the content is null. A null QObject
    // pointer is therefore neither Null nor a reference to nothing, and 0 and an empty text are
    // ordinary values.
    const TCase cases[] = {
        { "Empty", VarEmpty(), true, false, false, false, false },
        { "Null", VarNull(), false, true, false, false, false },
        { "a number", 0, false, false, false, false, false },
        { "an empty text", QString(), false, false, false, false, false },
        { "an error", VarError(E_FAIL), false, false, true, false, false },
        { "a missing argument", VarMissing(), false, false, true, false, false },
        { "a reference to nothing", VarDispatch(nullptr), false, false, false, true, true },
        { "a reference to an object", VarDispatch(object.Get()), false, false, false, true, false },
        { "an empty reference of another type",
          QVariant::fromValue(static_cast<QObject *>(nullptr)),
          false,
          false,
          false,
          false,
          false },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(VarIsEmpty(row.Value), row.Empty);
        EXPECT_EQ(VarIsNull(row.Value), row.Null);
        EXPECT_EQ(VarIsClear(row.Value), row.Empty || row.Null);
        EXPECT_EQ(VarIsError(row.Value), row.Error);
        EXPECT_EQ(VarIsDispatch(row.Value), row.Dispatch);
        EXPECT_EQ(VarIsNothing(row.Value), row.Nothing);
    }
    EXPECT_EQ(VarErrorCode(VarError(E_FAIL)), E_FAIL);
    // A plain number gives S_OK, just as an error variant holding S_OK would; only VarIsError
    // tells the two apart.
    EXPECT_EQ(VarErrorCode(1), S_OK);
    EXPECT_TRUE(VarIsMissing(VarMissing()));
    EXPECT_FALSE(VarIsMissing(VarError(E_FAIL)));
    // The pointer comes back without a count of its own, and the temporary variant drops its count
    // at the end of the statement. Here object keeps the target alive.
    EXPECT_EQ(VarToDispatch(VarDispatch(object.Get())), object.Get());
}

TEST(ComVariants, AnObjectReferenceHoldsItsObject)
{
    // Counts are compared with this starting value, so objects alive elsewhere do not matter.
    const int before = ComObjectCount();
    QVariant reference;
    {
        TComPtr<IDispatch> object = TComPtr<IDispatch>::Adopt(new TTestObject(1));
        reference = VarDispatch(object.Get());
    }
    // The TComPtr is gone with its block, so the count held by the variant is all that keeps the
    // object.
    EXPECT_EQ(ComObjectCount(), before + 1);
    // Copying the variant makes no second object, and the copy alone is enough to keep the first
    // one alive.
    QVariant copy = reference;
    reference = QVariant();
    EXPECT_EQ(ComObjectCount(), before + 1);
    copy = QVariant();
    EXPECT_EQ(ComObjectCount(), before);
}

TEST(ComVariants, TextsAsWorksheetFunctionsReceiveThem)
{
    TComPtr<IDispatch> cell = TComPtr<IDispatch>::Adopt(new TTestObject(7.25));
    // The default value of nested is a reference to cell. VarToText follows one reference only:
    // cell gives 7.25 and so "7.25", while nested gives another object and so DISP_E_TYPEMISMATCH.
    TComPtr<IDispatch> nested = TComPtr<IDispatch>::Adopt(new TTestObject(VarDispatch(cell.Get())));
    struct TCase
    {
        const char *Name;
        QVariant Value;
        HRESULT Result;
        QString Text;
    };
    const TCase cases[] = {
        { "Empty", VarEmpty(), S_OK, "" },
        { "Null", VarNull(), S_OK, "" },
        { "a text", QStringLiteral("Sales"), S_OK, "Sales" },
        { "True", true, S_OK, "True" },
        { "False", false, S_OK, "False" },
        { "a whole number", 1234567, S_OK, "1234567" },
        { "a negative 64-bit number", qint64(-5000000000), S_OK, "-5000000000" },
        { "a fraction", 0.5, S_OK, "0.5" },
        { "a cell's default value", VarDispatch(cell.Get()), S_OK, "7.25" },
        { "an error", VarError(E_FAIL), DISP_E_TYPEMISMATCH, "" },
        { "a reference to nothing", VarDispatch(nullptr), DISP_E_TYPEMISMATCH, "" },
        { "an object whose value is an object",
          VarDispatch(nested.Get()),
          DISP_E_TYPEMISMATCH,
          "" },
        { "a list", QVariantList { 1, 2 }, DISP_E_TYPEMISMATCH, "" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        // Starts with a text so that the rows expecting "" show that VarToText clears its output
        // even when it fails.
        QString text = QStringLiteral("before");
        // Compared as texts so that a failure shows the codes in hexadecimal.
        EXPECT_EQ(HResultText(VarToText(row.Value, text)), HResultText(row.Result));
        EXPECT_EQ(text, row.Text);
    }
}

TEST(ComVariants, GeneralNumberFormat)
{
    struct TCase
    {
        double Value;
        const char *Point;
        const char *Comma;
    };
    // Halfway values show why GeneralNumberText moves a number before rounding. 11368260721044.25
    // has 16 digits, ends in 5 and is exact; rounding to even would give 11368260721044.2, but the
    // next double outwards gives 11368260721044.3. The choice between fixed and "E" notation
    // follows the rounding: 9.999999999999999e-6 becomes 1.00000000000000e-05, whose exponent -5
    // is still fixed, hence "0.00001". Negative zero compares equal to 0 and so loses its sign.
    const TCase cases[] = {
        { 2, "2", "2" },
        { 2.5, "2.5", "2,5" },
        { -0.5, "-0.5", "-0,5" },
        { 0, "0", "0" },
        { -0.0, "0", "0" },
        { 100, "100", "100" },
        { 1234567.125, "1234567.125", "1234567,125" },
        // 15 significant digits, rounded; the rounding may carry into the next power.
        { 0.1 + 0.2, "0.3", "0,3" },
        { 1.0 / 3, "0.333333333333333", "0,333333333333333" },
        { 123456789.123456789, "123456789.123457", "123456789,123457" },
        { 999999999999999.9, "1E15", "1E15" },
        // Fixed from 1E-5 up to below 1E15.
        { 0.00001, "0.00001", "0,00001" },
        { 0.000012345, "0.000012345", "0,000012345" },
        { 123456789012345, "123456789012345", "123456789012345" },
        { 1E15, "1E15", "1E15" },
        { 1E20, "1E20", "1E20" },
        { -1.5E20, "-1.5E20", "-1,5E20" },
        { 1E-6, "1E-6", "1E-6" },
        { 2.5E-7, "2.5E-7", "2,5E-7" },
        { 1.25E-100, "1.25E-100", "1,25E-100" },
        { std::numeric_limits<double>::infinity(), "INF", "INF" },
        { std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN" },
        // Texts of more than 15 digits and the ends of the double range.
        { 0.1, "0.1", "0,1" },
        { 9007199254740992.0, "9.00719925474099E15", "9,00719925474099E15" },
        { 123456789012345.6, "123456789012346", "123456789012346" },
        { 9.999999999999999e-6, "0.00001", "0,00001" },
        { 9.9999e-6, "9.9999E-6", "9,9999E-6" },
        { 1.7976931348623157e308, "1.79769313486232E308", "1,79769313486232E308" },
        { std::numeric_limits<double>::min(), "2.2250738585072E-308", "2,2250738585072E-308" },
        // Subnormals: 15 digits of their exact value, not their shortest text ("5E-324").
        { std::numeric_limits<double>::denorm_min(),
          "4.94065645841247E-324",
          "4,94065645841247E-324" },
        { -3 * std::numeric_limits<double>::denorm_min(),
          "-1.48219693752374E-323",
          "-1,48219693752374E-323" },
        { 1e-320, "9.99988867182683E-321", "9,99988867182683E-321" },
        { 2.225073858507201e-308, "2.2250738585072E-308", "2,2250738585072E-308" },
        // Exactly halfway between two texts of 15 digits: away from zero.
        { 132789071469374.5, "132789071469375", "132789071469375" },
        { -706005850525936.5, "-706005850525937", "-706005850525937" },
        { 11368260721044.25, "11368260721044.3", "11368260721044,3" },
        { 1234567890123.125, "1234567890123.13", "1234567890123,13" },
        { 3302303757642465, "3.30230375764247E15", "3,30230375764247E15" },
        { 999999999999999.5, "1E15", "1E15" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Point);
        // The separator is a parameter, so these checks do not depend on the current locale.
        EXPECT_EQ(GeneralNumberText(row.Value, QStringLiteral(".")), QLatin1String(row.Point));
        EXPECT_EQ(GeneralNumberText(row.Value, QStringLiteral(",")), QLatin1String(row.Comma));
    }
}

// The general format by a second road: Qt's rounding to 15 significant digits, taken apart.
QString ReferenceGeneralNumberText(double iValue)
{
    // Takes finite numbers only: the texts of infinity and NaN have no exponent to split at, and
    // the caller skips them.
    if (iValue == 0)
        return QStringLiteral("0");
    // One digit before the point and 14 after it make 15. The sign is taken off first so that
    // digits holds nothing but digits: 2.5E-7 gives "2.50000000000000e-07", then "25" and exponent
    // -7.
    const QString scientific = QString::number(std::fabs(iValue), 'e', 14);
    const qsizetype ePos = scientific.indexOf(u'e');
    QString digits = scientific.left(ePos).remove(u'.');
    const int exponent = scientific.mid(ePos + 1).toInt();
    // The last digit stays even if it is a zero, so the text never becomes empty.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString text = iValue < 0 ? QStringLiteral("-") : QString();
    // The exponent is that of the rounded number, so 999999999999999.9 arrives here with 15 and
    // takes the "E" form.
    if (exponent >= -5 && exponent < 15) {
        // For 0.000012345 the exponent is -5, which puts four zeros between the point and "12345".
        if (exponent < 0)
            return text + QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
        const qsizetype whole = exponent + 1;
        // 100 leaves the digit "1" with whole at 3, so two zeros are added back and no point is
        // written.
        if (digits.size() <= whole)
            return text + digits + QString(whole - digits.size(), u'0');
        return text + digits.left(whole) + u'.' + digits.mid(whole);
    }
    text += digits.left(1);
    if (digits.size() > 1)
        text += u'.' + digits.mid(1);
    return text + u'E' + QString::number(exponent);
}

// Random bit patterns (every exponent, subnormals included), random values of the fixed range,
// short decimals, and numbers exactly halfway between two texts of 15 digits.
TEST(ComVariants, GeneralNumberFormatAgreesWithQtRounding)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> fixed(-1e6, 1e6);
    std::uniform_int_distribution<qint64> cents(-10000000000LL, 10000000000LL);
    std::uniform_int_distribution<qint64> fifteen(100000000000000LL, 999999999999999LL);
    int differences = 0;
    // The limit is tested between rounds, so the five values of a round are all compared and
    // slightly more than five differences may be reported.
    for (int i = 0; i < 200000 && differences < 5; ++i) {
        double values[5];
        const quint64 bits = random();
        // Copying the bytes is the defined way to read an integer's bits as a double. Some
        // patterns are infinities or NaN, which the loop below skips.
        std::memcpy(&values[0], &bits, sizeof bits);
        values[1] = fixed(random);
        // At most 11 digits, so these take the path where the shortest text is used without a
        // second rounding.
        values[2] = double(cents(random)) / 100;
        // Halfway cases: 16 digits ending in 5, scaled by powers of two.
        values[3] = double(fifteen(random)) + 0.5;
        // The shift runs from -50 to 29; the remainder becomes an int before the subtraction
        // because an unsigned result would wrap. A shift of -1 turns 1234567890123455 into
        // 617283945061727.5, again 16 digits ending in 5. Other shifts can give longer expansions.
        values[4] = std::ldexp(double(fifteen(random) * 10 + 5), int(random() % 80) - 50);
        for (const double value : values) {
            if (std::isnan(value) || std::isinf(value))
                continue;
            const QString text = GeneralNumberText(value, QStringLiteral("."));
            const QString expected = ReferenceGeneralNumberText(value);
            if (text != expected) {
                // 17 significant digits identify a double uniquely, so the reported value can be
                // used to reproduce the failure.
                ADD_FAILURE() << qPrintable(QString::number(value, 'g', 17)) << ": "
                              << qPrintable(text) << " instead of " << qPrintable(expected);
                ++differences;
            }
        }
    }
}

TEST(ComVariants, NumbersInTheUsersFormat)
{
    struct TCase
    {
        QVariant Value;
        const char *English;
        const char *German;
    };
    // 2 and 2.0 take different branches of VarToText, the integer one and the general format, and
    // must give the same text. 1234567.5 shows that neither locale adds grouping.
    const TCase cases[] = {
        { 2, "2", "2" },
        { 2.0, "2", "2" },
        { 2.5, "2.5", "2,5" },
        { -0.5, "-0.5", "-0,5" },
        { 1234567.5, "1234567.5", "1234567,5" },
        { 1E20, "1E20", "1E20" },
        { 0.00001, "0.00001", "0,00001" },
        { 1E-6, "1E-6", "1E-6" },
        { 2.5E-7, "2.5E-7", "2,5E-7" },
        { qint64(-5000000000), "-5000000000", "-5000000000" },
        { true, "True", "True" },
    };
    for (const char *name : { "en_US", "de_DE" }) {
        // VarToText asks QLocale() for the decimal point at each floating-point value, so the
        // guard has to live through the whole inner loop.
        TLocaleGuard locale { QLocale(QString::fromLatin1(name)) };
        for (const TCase &row : cases) {
            SCOPED_TRACE(std::string(name) + " " + row.English);
            QString text;
            EXPECT_EQ(VarToText(row.Value, text), S_OK);
            // The first letter of the locale name picks the column, so a further locale would need
            // its own column and a different choice here.
            EXPECT_EQ(text, QLatin1String(name[0] == 'e' ? row.English : row.German));
        }
    }
}

TEST(ComDispatch, OmittedArgumentsTakeTheirDefaults)
{
    TComPtr<IDispatch> object = TComPtr<IDispatch>::Adopt(new TTestObject(1));
    // Takes the arguments in declared order, and by value because it reverses them. The list must
    // also outlive the call, since params only points into it.
    const auto echo = [&](QVariantList iArgs, QVariant &oResult) {
        // COM passes arguments last first.
        std::reverse(iArgs.begin(), iArgs.end());
        TDispParams params { iArgs.data(), nullptr, std::uint32_t(iArgs.size()), 0 };
        // 99 is no index these calls could report, so an index that was never written cannot pass
        // for a real one.
        std::uint32_t argError = 99;
        const HRESULT result = object->Invoke(
            1, IID_NULL, 0, DISPATCH_METHOD, &params, &oResult, nullptr, &argError);
        return std::make_pair(result, argError);
    };
    QVariant result;
    EXPECT_EQ(echo({ "a", "b" }, result).first, S_OK);
    EXPECT_EQ(result, "a|b");
    EXPECT_EQ(echo({ "a" }, result).first, S_OK);
    EXPECT_EQ(result, "a|two") << "left out at the end";
    EXPECT_EQ(echo({ "a", VarMissing() }, result).first, S_OK);
    EXPECT_EQ(result, "a|two") << "passed as missing";
    // The reversed list is "b", then the missing argument, so First is found at index 1.
    EXPECT_EQ(echo({ VarMissing(), "b" }, result), std::make_pair(DISP_E_PARAMNOTFOUND, 1u))
        << "the first argument has no default; its index counts from the last argument";
    EXPECT_EQ(echo({}, result).first, DISP_E_PARAMNOTFOUND);
    // A surplus argument is refused outright, not ignored.
    EXPECT_EQ(echo({ 1, 2, 3 }, result).first, DISP_E_BADPARAMCOUNT);
    // Null parameters are an error of their own and do not count as an empty argument list.
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
              E_POINTER);

    void *face = nullptr;
    EXPECT_EQ(object->QueryInterface(TestIid, &face), S_OK);
    EXPECT_EQ(face, object.Get());
    // Gives back the count QueryInterface added for face. Without it the object would outlive the
    // test and stay in ComObjectCount.
    object->Release();
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &face), E_NOINTERFACE);
    // face still held the earlier pointer before the refused call, so null here shows that the
    // output is cleared on failure. No count was added, and nothing has to be released.
    EXPECT_EQ(face, nullptr);
}

} // namespace
