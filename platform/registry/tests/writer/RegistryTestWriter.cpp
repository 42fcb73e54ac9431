// Test helper: writes iCount values named <prefix>-<n> into one key of the current user's
// root, each as its own write, and exits non-zero when a write fails.
// Usage: registry_test_writer <prefix> <count>

#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const QString prefix = args[1];
    const int count = args[2].toInt();
    TRegKey key;
    if (!key.Open(TRegRoot::CurrentUser, QStringLiteral("Software\\MorvexTest\\Shared"), true)) {
        QTextStream(stderr) << key.ErrorText() << '\n';
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        if (!key.WriteDword(QStringLiteral("%1-%2").arg(prefix).arg(i), quint32(i))) {
            QTextStream(stderr) << key.ErrorText() << '\n';
            return 1;
        }
    }
    return 0;
}
