// A library that a registration may name but that lacks DllGetClassObject.

#include "platform/com/ComTypes.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return S_OK;
}
