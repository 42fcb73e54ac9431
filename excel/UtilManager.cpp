/*
 * Describes a connection to the manager program, both as one command line and as an argument list,
 * and finds the program's path in the registry. ManagerItems decides which items are passed and in
 * what order; the two public builders differ just in quoting and joining, so a new item belongs
 * there.
 */
#include "excel/UtilManager.h"

#include "core/logic/UtilConnection.h"
#include "platform/registry/Registry.h"

#include <utility>

namespace {

struct TManagerItem
{
    QString Key;
    QString Value;
    // Read by ManagerCommandLine; ManagerArguments ignores it, since its items are already
    // separate.
    bool Quoted = false;
};

QList<TManagerItem> ManagerItems(const TConnection &iConnection)
{
    QList<TManagerItem> items {
        { QStringLiteral("Host"), iConnection.Host(), true },
        { QStringLiteral("Port"), QString::number(iConnection.Port()), false },
        { QStringLiteral("Tls"),
          iConnection.Tls() ? QStringLiteral("True") : QStringLiteral("False"),
          false },
        { QStringLiteral("Timeout"), QString::number(iConnection.Timeout()), false },
        { QStringLiteral("User"), iConnection.User(), true },
    };
    // Without a saved password the item is left out altogether, not sent empty, and Database
    // follows User directly.
    if (iConnection.SavePassword())
        items.append({ QStringLiteral("Password"), iConnection.Password(), true });
    items.append({ QStringLiteral("Database"), iConnection.Database(), true });
    return items;
}

} // namespace

QString ManagerWindowTitle()
{
    return QStringLiteral("Morvex Manager");
}

QString ManagerRegistryKey()
{
    return QStringLiteral("Software\\MorvexManager\\Startup");
}

QString ManagerRegistryValue()
{
    return QStringLiteral("ExeName");
}

QString ReadManagerPath()
{
    TRegKey key;
    if (!key.Open(TRegRoot::CurrentUser, ManagerRegistryKey(), false))
        return {};
    return key.ReadString(ManagerRegistryValue());
}

QString ManagerCommandLine(const TConnection &iConnection)
{
    QStringList parts;
    // A host srv becomes Host="srv", while port 80 stays Port=80.
    for (const TManagerItem &item : ManagerItems(iConnection))
        parts.append(item.Key + u'=' + (item.Quoted ? u'"' + item.Value + u'"' : item.Value));
    return parts.join(u' ');
}

QStringList ManagerArguments(const TConnection &iConnection)
{
    QStringList arguments;
    for (const TManagerItem &item : ManagerItems(iConnection))
        arguments.append(item.Key + u'=' + item.Value);
    return arguments;
}
