#pragma once

#include "platform/registry/RegistryIniFile.h"

#include <QString>
#include <QStringList>

class QTabWidget;
class QTableView;
class QTreeView;
class QWidget;

// The add-in's settings root below HKEY_CURRENT_USER.
inline const QString AddinRegistryRoot = QStringLiteral("Software\\MorvexAddin");

// The add-in's settings store: one key "Software\MorvexAddin\" + section of the current user,
// read and written like an INI file, plus the placement of forms and the layouts of views
// and page controls. Created, used and freed within one operation of its caller.
class TRegistry : public TRegistryIniFile
{
public:
    // Opens (creating when missing) the key of iSection; backslashes in it nest keys.
    explicit TRegistry(const QString &iSection);
    ~TRegistry() override;

    // Placement in subkey "Form": "Top", "Left", "Height", "Width", "Maximized".
    void LoadForm(QWidget *iForm);
    void SaveForm(QWidget *iForm);
    // Header layout (order, widths, visibility, sorting) in the value "Header" of the subkey
    // named after the view. Other values under that subkey are left alone.
    void LoadGridTableView(QTableView *iGridTableView);
    void SaveGridTableView(QTableView *iGridTableView);
    // "Index" of the active page in the subkey named after the control.
    void LoadPageControl(QTabWidget *iPageControl);
    void SavePageControl(QTabWidget *iPageControl);
    // Header layout as for grids, and the expanded nodes in the value "Expanded".
    void LoadTreeList(QTreeView *iTreeList);
    void SaveTreeList(QTreeView *iTreeList);
    // A stored index into iList: iDefault when absent, 0 when out of range or iList is empty.
    int ReadItemIndex(const QString &iSection,
                      const QString &iIdent,
                      int iDefault,
                      const QStringList &iList);
};
