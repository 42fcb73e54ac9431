#pragma once

#include <QString>

class TGridTableView;
class TTreeList;

// Layout storage through the registry layer (root HKEY_CURRENT_USER). The key is the store's
// key + "\" + the view's name; the layout is the binary value "GridLayout" beside whatever
// else lives under that key, which is left as it is.
inline constexpr const char *GridLayoutValueName = "GridLayout";

bool SaveGridTableViewLayout(const TGridTableView *iView,
                             const QString &iKeyPath,
                             QString *oError = nullptr);
bool LoadGridTableViewLayout(TGridTableView *iView, const QString &iKeyPath);
bool SaveTreeListLayout(const TTreeList *iTree, const QString &iKeyPath, QString *oError = nullptr);
bool LoadTreeListLayout(TTreeList *iTree, const QString &iKeyPath);
