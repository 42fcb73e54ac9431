/*
 * Keeps a window's placement in the registry through the inherited INI calls. LoadForm and
 * SaveForm share the section and five value names, so a renamed value must change in both.
 */
#include "console/UtilRegistryIni.h"

#include "console/UtilVariable.h"

#include <QWidget>

namespace {
const QString FormSection = QStringLiteral("Form");
} // namespace

TRegistryIni::TRegistryIni(const QString &iSection)
    : TRegistryIniFile(RegistryRoot + u'\\' + iSection)
{
}

void TRegistryIni::LoadForm(QWidget *iForm) const
{
    if (ReadBool(FormSection, QStringLiteral("Maximized"), iForm->isMaximized())) {
        iForm->setWindowState(iForm->windowState() | Qt::WindowMaximized);
        return;
    }
    // These states are cleared before the geometry is set, so that move and resize act on a normal
    // window; other state bits stay.
    iForm->setWindowState(iForm->windowState()
                          & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // In Qt, x and y include the window frame as move does, while height and width exclude it as
    // resize does.
    const int top = ReadInteger(FormSection, QStringLiteral("Top"), iForm->y());
    const int left = ReadInteger(FormSection, QStringLiteral("Left"), iForm->x());
    const int height = ReadInteger(FormSection, QStringLiteral("Height"), iForm->height());
    const int width = ReadInteger(FormSection, QStringLiteral("Width"), iForm->width());
    iForm->move(left, top);
    iForm->resize(width, height);
}

void TRegistryIni::SaveForm(const QWidget *iForm)
{
    WriteInteger(FormSection, QStringLiteral("Top"), iForm->y());
    WriteInteger(FormSection, QStringLiteral("Left"), iForm->x());
    WriteInteger(FormSection, QStringLiteral("Height"), iForm->height());
    WriteInteger(FormSection, QStringLiteral("Width"), iForm->width());
    WriteBool(FormSection, QStringLiteral("Maximized"), iForm->isMaximized());
}
