// Loads an add-in library in a bare process (no application object, no display), creates its
// class, calls MVX_TEST and asks whether the library can be unloaded, printing each result.
// Usage: excel_bare_host <library>

#include "platform/com/ComTypes.h"
#include "platform/com/ComVariant.h"

#include <QCoreApplication>

#include <cstdio>
#include <dlfcn.h>

namespace {

constexpr TGuid AddinClass = ComGuid("{60D17853-36A1-4DB7-9608-5EAC8F07F95B}");

using TGetClassObject = HRESULT (*)(const TGuid &, const TGuid &, void **);
using TCanUnloadNow = HRESULT (*)();

void Print(const char *iWhat, HRESULT iResult, const QString &iText = QString())
{
    std::printf("%s %s %s\n", iWhat, qPrintable(HResultText(iResult)), qPrintable(iText));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("dlopen %s\n", dlerror());
        return 3;
    }
    const auto getClassObject
        = reinterpret_cast<TGetClassObject>(dlsym(library, "DllGetClassObject"));
    const auto canUnloadNow = reinterpret_cast<TCanUnloadNow>(dlsym(library, "DllCanUnloadNow"));
    if (!getClassObject || !canUnloadNow)
        return 4;
    std::printf("application %s\n", QCoreApplication::instance() ? "yes" : "none");

    // Each result is taken before it is printed: arguments are evaluated in no fixed order.
    IClassFactory *factory = nullptr;
    HRESULT result
        = getClassObject(AddinClass, IID_IClassFactory, reinterpret_cast<void **>(&factory));
    Print("DllGetClassObject", result);
    if (!factory)
        return 5;
    IDispatch *object = nullptr;
    result = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void **>(&object));
    Print("CreateInstance", result);
    if (!object)
        return 6;
    const QString name = QStringLiteral("MVX_TEST");
    TDispId id = DISPID_UNKNOWN;
    result = object->GetIDsOfNames(IID_NULL, &name, 1, 1033, &id);
    Print("GetIDsOfNames", result, QString::number(id));
    QVariant argument = QStringLiteral("x");
    TDispParams params { &argument, nullptr, 1, 0 };
    QVariant value;
    result = object->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &params, &value, nullptr, nullptr);
    Print("Invoke", result, value.toString());
    Print("DllCanUnloadNow", canUnloadNow());
    object->Release();
    Print("DllCanUnloadNow", canUnloadNow());
    dlclose(library);
    return 0;
}
