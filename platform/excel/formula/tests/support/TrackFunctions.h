#pragma once

// A stub add-in library for calculation tests: TRACK(label, value) notes the label and gives
// the value's text as a number (a reference passes the range, read through its default value).
// MODAL does the same inside a nested event loop, in which OnModal runs once as a posted call,
// as a modal dialog would run it.

#include "platform/com/ComTypeInfo.h"
#include "platform/com/ComVariant.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QStringList>

#include <functional>
#include <utility>

namespace FormulaTest {

constexpr TGuid TrackIid = ComGuid("{1A2B3C4D-5E6F-4A1B-9C2D-3E4F5A6B7C8D}");

inline const TComTypeLibInfo &TrackLibrary()
{
    static const TComTypeLibInfo library = [] {
        TComInterfaceInfo face { TrackIid, QStringLiteral("ITrack"), QString(), {} };
        const QList<TComArgInfo> args = { { QStringLiteral("Label"), QString(), true, false },
                                          { QStringLiteral("Value"), QString(), true, true } };
        face.Methods = { { 1, QStringLiteral("TRACK"), args, QStringLiteral("Out") },
                         { 2, QStringLiteral("MODAL"), args, QStringLiteral("Out") } };
        TComTypeLibInfo info;
        info.Name = QStringLiteral("Track");
        info.Interfaces = { face };
        return info;
    }();
    return library;
}

class TTracker : public TComDispatchObject
{
public:
    TTracker()
        : TComDispatchObject(TrackLibrary(), TrackIid)
    {
    }

    QStringList Calls;
    std::function<void()> OnModal;

    int CountOf(const QString &iLabel) const { return int(Calls.count(iLabel)); }

protected:
    HRESULT InvokeMethod(const TComMethodInfo &iMethod,
                         const QVariantList &iArgs,
                         QVariant &oResult) override
    {
        QString label;
        QString value;
        if (Failed(VarToText(iArgs.at(0), label)) || Failed(VarToText(iArgs.at(1), value)))
            return DISP_E_TYPEMISMATCH;
        Calls.append(label);
        oResult = value.toDouble();
        if (iMethod.DispId == 2 && OnModal) {
            QEventLoop loop;
            QMetaObject::invokeMethod(
                &loop,
                [this, &loop] {
                    std::exchange(OnModal, nullptr)();
                    loop.quit();
                },
                Qt::QueuedConnection);
            loop.exec();
        }
        return S_OK;
    }
};

} // namespace FormulaTest
