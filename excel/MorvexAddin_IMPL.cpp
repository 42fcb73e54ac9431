#include "excel/MorvexAddin_IMPL.h"

#include "platform/com/ComVariant.h"

namespace {

const QString AddInName = QStringLiteral("MorvexAddin");

// Argument lists of the worksheet functions.
QList<TComArgInfo> Required(const QStringList &iNames)
{
    QList<TComArgInfo> args;
    for (const QString &name : iNames)
        args.append({ name, QString(), true, false });
    return args;
}

TComArgInfo Optional(const QString &iName, const QString &iDefault = QString())
{
    return { iName, iDefault, true, true };
}

// Dimension1, Item1 ... Dimension20, Item20.
QList<TComArgInfo> Pairs()
{
    QList<TComArgInfo> args;
    for (int i = 1; i <= 20; ++i) {
        args.append(Optional(QStringLiteral("Dimension%1").arg(i)));
        args.append(Optional(QStringLiteral("Item%1").arg(i)));
    }
    return args;
}

TComMethodInfo Method(TDispId iDispId, const QString &iName, const QList<TComArgInfo> &iArgs)
{
    return { iDispId, iName, iArgs, QStringLiteral("Out") };
}

TComTypeLibInfo BuildTypeLibrary()
{
    const TComArgInfo aggregation = Optional(QStringLiteral("Aggregation"), QStringLiteral("SUM"));
    const TComArgInfo input = Optional(QStringLiteral("Input"), QStringLiteral("NONE"));
    const TComArgInfo format = Optional(QStringLiteral("Format"), QStringLiteral("CAPTION1"));
    const QStringList wsCons = { "Workspace", "Consolidate", "Field" };
    const QStringList dbTable = { "Table", "Field" };
    const auto number = [](const QStringList &iNames) {
        QList<TComArgInfo> args = Required(iNames);
        args.append({ QStringLiteral("Number"), QStringLiteral("1"), true, false });
        return args;
    };

    TComInterfaceInfo dispatch;
    dispatch.Iid = IID_IcoMorvexAddin;
    dispatch.Name = QStringLiteral("IcoMorvexAddin");
    dispatch.HelpString = QStringLiteral("Dispatch interface for coMorvexAddin Object");
    dispatch.Methods = {
        { 201,
          QStringLiteral("MVX_TEST"),
          { { QStringLiteral("Input"), QString(), false, false } },
          QStringLiteral("Output") },
        Method(202, "MVX_WS_GETCONSVALUE", Required(wsCons) << aggregation << Pairs()),
        Method(203, "MVX_WS_SETCONSVALUE", Required(wsCons) << aggregation << input << Pairs()),
        Method(204, "MVX_WS_FILTERTEXT", Required({ "Workspace", "Filter" })),
        Method(205, "MVX_WS_ITEMBYNAME", Required({ "Workspace", "Items", "Name" }) << format),
        Method(206, "MVX_WS_ITEMBYNUMBER", number({ "Workspace", "Items" }) << format),
        Method(207, "MVX_WS_ITEMSCOUNT", Required({ "Workspace", "Items" })),
        Method(
            208, "MVX_WS_TREEITEMBYNAME", Required({ "Workspace", "TreeItems", "Name" }) << format),
        Method(209,
               "MVX_WS_TREEITEMBYNUMBER",
               number({ "Workspace", "TreeItems" })
                   << format << Optional(QStringLiteral("Indent"), QStringLiteral("FALSE"))),
        Method(210, "MVX_WS_TREEITEMSCOUNT", Required({ "Workspace", "TreeItems" })),
        Method(211, "MVX_DB_GETTABLEVALUE", Required(dbTable) << aggregation << Pairs()),
        Method(212, "MVX_DB_SETTABLEVALUE", Required(dbTable) << aggregation << input << Pairs()),
        Method(213, "MVX_DB_ITEMBYNAME", Required({ "Dimension", "Name" }) << format),
        Method(214, "MVX_DB_TREEITEMBYNAME", Required({ "Dimension", "Tree", "Name" }) << format),
    };

    TComTypeLibInfo library;
    library.LibId = LIBID_MorvexAddin;
    library.Name = AddInName;
    library.HelpString = QStringLiteral("MorvexAddin Library");
    library.MajorVersion = 1;
    library.MinorVersion = 0;
    library.Lcid = 1033;
    library.Interfaces = { dispatch };
    library.Classes = { { CLASS_coMorvexAddin,
                          QStringLiteral("coMorvexAddin"),
                          QStringLiteral("MorvexAddin - Excel"),
                          IID_IcoMorvexAddin } };
    return library;
}

// The class factory of coMorvexAddin, registered when the library loads.
const bool FactoryRegistered = ComRegisterFactory(std::make_unique<TComAddinFactory>(
    MorvexAddinTypeLibrary(),
    CLASS_coMorvexAddin,
    [] { return static_cast<IDispatch *>(new TcoMorvexAddin); },
    AddinModuleSettings()));

} // namespace

const TComTypeLibInfo &MorvexAddinTypeLibrary()
{
    static const TComTypeLibInfo library = BuildTypeLibrary();
    return library;
}

TComAddinSettings AddinModuleSettings()
{
    TComAddinSettings settings;
    settings.AddinKey = QStringLiteral("MorvexAddin.CoMorvexAddin");
    settings.FriendlyName = AddInName;
    settings.Description = AddInName;
    settings.LoadBehavior = 3;
    settings.RegisterForAllUsers = false;
    return settings;
}

TcoMorvexAddin::TcoMorvexAddin()
    : TComDispatchObject(MorvexAddinTypeLibrary(), IID_IcoMorvexAddin)
{
}

HRESULT TcoMorvexAddin::InvokeMethod(const TComMethodInfo &iMethod,
                                     const QVariantList &iArgs,
                                     QVariant &oResult)
{
    if (iMethod.DispId == 201)
        return MVX_TEST(iArgs.value(0), oResult);
    return InvokeFunction(iMethod, iArgs, oResult);
}

HRESULT TcoMorvexAddin::MVX_TEST(const QVariant &iInput, QVariant &oOutput)
{
    QString text;
    const HRESULT result = VarToText(iInput, text);
    if (Failed(result))
        return result;
    oOutput = QStringLiteral("Test:") + text;
    return S_OK;
}
