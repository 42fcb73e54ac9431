#pragma once

#include "platform/com/ComAddin.h"
#include "platform/com/ComTypeInfo.h"

// The add-in's COM class coMorvexAddin: the automation object whose dispatch interface
// IcoMorvexAddin carries one method per worksheet function, and the class factory that the
// library registers when it loads.

constexpr TGuid LIBID_MorvexAddin = ComGuid("{FE766F1E-43BC-4BAA-852E-890ABFA9CA2B}");
constexpr TGuid IID_IcoMorvexAddin = ComGuid("{4A429257-DC60-4606-8DBB-C363283186D5}");
constexpr TGuid CLASS_coMorvexAddin = ComGuid("{60D17853-36A1-4DB7-9608-5EAC8F07F95B}");

// The library's type library.
const TComTypeLibInfo &MorvexAddinTypeLibrary();
// The add-in module's settings that its registration uses (AddInName "MorvexAddin",
// LoadBehavior 3, RegisterForAllUsers false).
TComAddinSettings AddinModuleSettings();

class TcoMorvexAddin : public TComDispatchObject
{
public:
    TcoMorvexAddin();

protected:
    HRESULT InvokeMethod(const TComMethodInfo &iMethod,
                         const QVariantList &iArgs,
                         QVariant &oResult) override;

private:
    HRESULT MVX_TEST(const QVariant &iInput, QVariant &oOutput);

    // The worksheet functions 202 to 214 (MorvexAddinFunctions.cpp): every argument in its
    // declared order, omitted ones holding their defaults. Nothing thrown leaves them; an
    // argument with no text fails the call.
    HRESULT
    InvokeFunction(const TComMethodInfo &iMethod, const QVariantList &iArgs, QVariant &oResult);
    static void MVX_WS_GETCONSVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_SETCONSVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_FILTERTEXT(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_ITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_ITEMBYNUMBER(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_ITEMSCOUNT(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_TREEITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_TREEITEMBYNUMBER(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_WS_TREEITEMSCOUNT(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_GETTABLEVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_SETTABLEVALUE(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_ITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
    static void MVX_DB_TREEITEMBYNAME(const QVariantList &iArgs, QVariant &oOut);
};

// Argument conversions of the worksheet functions. Number: a decimal integer with an optional
// sign, else -1. Indent: TextToBool.
int FunctionNumber(const QString &iText);
bool FunctionIndent(const QString &iText);
