#pragma once

#include <QString>
#include <QTemporaryDir>

// A private registry folder and data folder for one test: points MORVEX_REGISTRY_DIR,
// MORVEX_DATA_DIR, XDG_CONFIG_HOME, XDG_DATA_HOME, TMPDIR and XDG_RUNTIME_DIR (a folder of mode
// 0700) into a temporary folder and restores them when it goes, so that no test touches the
// real user's files or temporary folder.
class TTestSandbox
{
public:
    TTestSandbox();
    ~TTestSandbox();

    bool IsValid() const { return FDir.isValid(); }
    QString Path() const { return FDir.path(); }
    QString RegistryDir() const;
    QString DataDir() const;
    QString TempDir() const;
    QString RuntimeDir() const;
    // A folder beside the data folder that tests may aim escapes at.
    QString SacrificialDir() const;

private:
    QTemporaryDir FDir;
    QList<QPair<QByteArray, QByteArray>> FSaved;
    QList<QByteArray> FUnset;
};
