/*
 * Moves a view's layout, as one byte array that the view itself writes and reads back, to and from
 * a binary value in the registry. Both save functions go through Store and both load functions
 * through Load, so grid and tree differ only in the type passed.
 */
#include "platform/grid/GridRegistry.h"

#include "platform/grid/GridView.h"
#include "platform/grid/TreeList.h"
#include "platform/registry/Registry.h"

namespace {
// oError is written only on failure and may be null.
bool Store(const QByteArray &iLayout, const QString &iKeyPath, QString *oError)
{
    TRegKey key;
    if (!key.Open(TRegRoot::CurrentUser, iKeyPath, true)
        || !key.WriteBinary(QString::fromLatin1(GridLayoutValueName), iLayout)) {
        if (oError)
            *oError = key.ErrorText();
        return false;
    }
    return true;
}

QByteArray Load(const QString &iKeyPath)
{
    TRegKey key;
    if (!key.Open(TRegRoot::CurrentUser, iKeyPath, false))
        return QByteArray();
    return key.ReadBinary(QString::fromLatin1(GridLayoutValueName));
}
} // namespace

bool SaveGridTableViewLayout(const TGridTableView *iView, const QString &iKeyPath, QString *oError)
{
    return iView && Store(iView->SaveLayout(), iKeyPath, oError);
}

bool LoadGridTableViewLayout(TGridTableView *iView, const QString &iKeyPath)
{
    const QByteArray layout = Load(iKeyPath);
    // Load gives an empty array when the key does not open; the view then keeps its present
    // columns.
    return iView && !layout.isEmpty() && iView->RestoreLayout(layout);
}

bool SaveTreeListLayout(const TTreeList *iTree, const QString &iKeyPath, QString *oError)
{
    return iTree && Store(iTree->SaveLayout(), iKeyPath, oError);
}

bool LoadTreeListLayout(TTreeList *iTree, const QString &iKeyPath)
{
    const QByteArray layout = Load(iKeyPath);
    return iTree && !layout.isEmpty() && iTree->RestoreLayout(layout);
}
