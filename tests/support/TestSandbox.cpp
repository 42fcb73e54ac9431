/*
 * Points six environment variables into a temporary folder for as long as the object lives. The
 * constructor notes the old values before it sets new ones; the destructor puts them back, and
 * FDir, being a member, removes the folder after that. The environment belongs to the whole
 * process, so sandboxes that overlap must end in reverse order.
 */
#include "tests/support/TestSandbox.h"

#include <QDir>
#include <QFile>

namespace {
const char *const SandboxVariables[]
    = { "MORVEX_REGISTRY_DIR", "MORVEX_DATA_DIR", "XDG_CONFIG_HOME",
        "XDG_DATA_HOME",       "TMPDIR",          "XDG_RUNTIME_DIR" };
}

TTestSandbox::TTestSandbox()
{
    // qgetenv gives an empty value for an unset variable too, so the unset ones are listed apart
    // and removed again instead of being set to nothing.
    for (const char *name : SandboxVariables) {
        if (qEnvironmentVariableIsSet(name))
            FSaved.append({ name, qgetenv(name) });
        else
            FUnset.append(name);
    }
    // FDir was made before this body ran, so its place still follows the old TMPDIR.
    QDir root(FDir.path());
    for (const char *sub :
         { "registry", "data", "config", "share", "sacrificial", "tmp", "runtime" })
        root.mkpath(QString::fromLatin1(sub));
    // A runtime folder is private to its user.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("MORVEX_REGISTRY_DIR", RegistryDir().toLocal8Bit());
    qputenv("MORVEX_DATA_DIR", DataDir().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("share")).toLocal8Bit());
    qputenv("TMPDIR", TempDir().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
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

QString TTestSandbox::TempDir() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("tmp"));
}

QString TTestSandbox::RuntimeDir() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("runtime"));
}

QString TTestSandbox::SacrificialDir() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("sacrificial"));
}
