// A library with the add-in's entry points and factories of its own: an add-in class that
// registers in full, then a factory that writes one key and fails.

#include "platform/com/ComAddin.h"

namespace {

// Static initialisation of Registered hands two factories to ComRegisterFactory, the second only
// if the first call returns true. The add-in factory takes its class description from Library()
// and its names from Settings(). The failing factory uses neither and does its registry work
// itself in UpdateRegistry.
constexpr TGuid FaultLibId = ComGuid("{0C3B0E52-6A0B-4B8E-9D2C-7F1E3A5B9C01}");
constexpr TGuid FaultIid = ComGuid("{0C3B0E52-6A0B-4B8E-9D2C-7F1E3A5B9C02}");
constexpr TGuid FaultAddinClass = ComGuid("{0C3B0E52-6A0B-4B8E-9D2C-7F1E3A5B9C03}");
constexpr TGuid FailingClass = ComGuid("{0C3B0E52-6A0B-4B8E-9D2C-7F1E3A5B9C04}");

const TComTypeLibInfo &Library()
{
    // Built on the first call and kept until exit, so the returned reference stays valid, and the
    // call made while Registered is being initialised finds it complete.
    static const TComTypeLibInfo library = [] {
        TComTypeLibInfo info;
        info.LibId = FaultLibId;
        info.Name = QStringLiteral("FaultAddin");
        info.HelpString = QStringLiteral("FaultAddin Library");
        info.Interfaces = { { FaultIid, QStringLiteral("IcoFaultAddin"), QString(), {} } };
        info.Classes = { { FaultAddinClass,
                           QStringLiteral("coFaultAddin"),
                           QStringLiteral("FaultAddin - Excel"),
                           FaultIid } };
        return info;
    }();
    return library;
}

class TFailingFactory : public TComClassFactory
{
public:
    TFailingFactory()
        : TComClassFactory(FailingClass, nullptr)
    {
    }

    bool UpdateRegistry(bool iRegister, TComRegScope iScope, QString &oError) override
    {
        TComRegWriter writer(TComRegWriter::ClassesRoot(iScope));
        // Shared by both directions, so that unregistering deletes the same key that a failed
        // registration leaves behind.
        const QString key = QStringLiteral("Software\\Classes\\CLSID\\") + FailingClass.ToString();
        if (!iRegister) {
            writer.Delete(key);
            oError = writer.Error();
            return writer.Ok();
        }
        writer.Text(key, QString(), QStringLiteral("Failing"));
        // Registration fails whatever the write did: the writer's own state is not consulted and
        // the key is not rolled back. Only the unregister branch can succeed.
        oError = QStringLiteral("refused half-way");
        return false;
    }
};

TComAddinSettings Settings()
{
    TComAddinSettings settings;
    settings.AddinKey = QStringLiteral("FaultAddin.CoFaultAddin");
    settings.FriendlyName = QStringLiteral("FaultAddin");
    settings.Description = QStringLiteral("FaultAddin");
    return settings;
}

// In this order: the add-in class first, so that the failure comes half-way.
const bool Registered = ComRegisterFactory(std::make_unique<TComAddinFactory>(
                            Library(), FaultAddinClass, nullptr, Settings()))
    && ComRegisterFactory(std::make_unique<TFailingFactory>());

} // namespace
