#pragma once

#include "platform/registry/RegistryIniFile.h"

class QWidget;

// The console's settings store: the registry-as-INI adapter on the key
// RegistryRoot + "\" + section under the current user, created when missing.
class TRegistryIni : public TRegistryIniFile
{
public:
    explicit TRegistryIni(const QString &iSection);

    // Window placement in the subsection "Form". A window stored maximized opens maximized and
    // reads nothing else; otherwise Top, Left, Height and Width, each defaulting to the
    // window's own value.
    void LoadForm(QWidget *iForm) const;
    void SaveForm(const QWidget *iForm);
};
