#pragma once

// The add-in object as the host's loader makes it: through the class factory of the COM layer.
// Join it to a formula engine with AddFunctionLibrary and part them again before it goes.

#include "excel/MorvexAddin_IMPL.h"
#include "platform/com/ComServer.h"

// Nothing when the class or the instance cannot be made.
inline TComPtr<IDispatch> CreateAddinObject()
{
    // Asking the type information links the unit whose class factory registers at load.
    if (!MorvexAddinTypeLibrary().FindClass(CLASS_coMorvexAddin))
        return {};
    TComPtr<IClassFactory> factory;
    TComPtr<IDispatch> addin;
    if (Failed(ComGetClassObject(
            CLASS_coMorvexAddin, IID_IClassFactory, reinterpret_cast<void **>(factory.Receive())))
        || Failed(factory->CreateInstance(
            nullptr, IID_IDispatch, reinterpret_cast<void **>(addin.Receive()))))
        return {};
    return addin;
}
