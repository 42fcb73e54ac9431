#include "tests/support/TestSandbox.h"

#include <QDir>

namespace {
const char *const SandboxVariables[] = {"MORVEX_REGISTRY_DIR", "MORVEX_DATA_DIR",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
}

TTestSandbox::TTestSandbox()
{
    for (const char *name : SandboxVariables) {
        if (qEnvironmentVariableIsSet(name))
            FSaved.append({name, qgetenv(name)});
        else
            FUnset.append(name);
    }
    QDir root(FDir.path());
    for (const char *sub : {"registry", "data", "config", "share", "sacrificial"})
        root.mkpath(QString::fromLatin1(sub));
    qputenv("MORVEX_REGISTRY_DIR", RegistryDir().toLocal8Bit());
    qputenv("MORVEX_DATA_DIR", DataDir().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("share")).toLocal8Bit());
}

TTestSandbox::~TTestSandbox()
{
    for (const auto &[name, value] : FSaved)
        qputenv(name.constData(), value);
    for (const QByteArray &name : FUnset)
        qunsetenv(name.constData());
}

QString TTestSandbox::RegistryDir() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("registry"));
}

QString TTestSandbox::DataDir() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("data"));
}

QString TTestSandbox::SacrificialDir() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("sacrificial"));
}
