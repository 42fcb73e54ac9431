#pragma once

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QHBoxLayout;
class QToolButton;
class TBreadcrumbEdit;

// One node of a breadcrumb edit: a name used in paths, an optional display name shown on its
// button, an image, and child nodes. Nodes are created and owned by their parent node.
class TBreadcrumbNode
{
public:
    ~TBreadcrumbNode();
    TBreadcrumbNode(const TBreadcrumbNode &) = delete;
    TBreadcrumbNode &operator=(const TBreadcrumbNode &) = delete;

    QString Name() const { return FName; }
    void SetName(const QString &iName);
    // The display name, or the name while there is none.
    QString DisplayName() const { return FDisplayName.isEmpty() ? FName : FDisplayName; }
    void SetDisplayName(const QString &iDisplayName);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int iImageIndex);

    TBreadcrumbNode *Parent() const { return FParent; }
    int Count() const { return int(FChildren.size()); }
    // The child at iIndex; null outside.
    TBreadcrumbNode *Item(int iIndex) const;
    TBreadcrumbNode *AddChild(const QString &iName);
    // Deletes the child nodes with their subtrees. A selection among them moves to this node.
    void DeleteChildren();
    // The first child of that name, compared without regard to case; null when there is none.
    TBreadcrumbNode *FindChild(const QString &iName) const;
    // The names from the root down to this node, joined by "\".
    QString Path() const;

private:
    friend class TBreadcrumbEdit;
    TBreadcrumbNode(TBreadcrumbEdit *iEdit, TBreadcrumbNode *iParent, const QString &iName);
    bool Contains(const TBreadcrumbNode *iNode) const;

    TBreadcrumbEdit *FEdit; // Not owned.
    TBreadcrumbNode *FParent; // Not owned.
    QString FName;
    QString FDisplayName;
    int FImageIndex = -1;
    std::vector<std::unique_ptr<TBreadcrumbNode>> FChildren; // Owned.
};

// A path bar: a tree of nodes below a root of its own, and a row of buttons for the selected
// node and its ancestors, root first. Clicking a button selects its node and emits
// NodeSelected; selecting through the code emits nothing.
class TBreadcrumbEdit : public QFrame
{
    Q_OBJECT

public:
    explicit TBreadcrumbEdit(QWidget *iParent = nullptr);
    ~TBreadcrumbEdit() override;

    TBreadcrumbNode *Root() const { return FRoot.get(); }

    TBreadcrumbNode *Selected() const { return FSelected; }
    // A node of this edit; null selects the root.
    void SetSelected(TBreadcrumbNode *iNode);
    // Selects the node named by iPath: the root's name, then the names of the nodes below it,
    // joined by "\" (names compared without regard to case). False, and the selection
    // unchanged, when there is no such node.
    bool SelectPath(const QString &iPath);
    QString SelectedPath() const { return FSelected->Path(); }

    // Changes between BeginUpdate and EndUpdate rebuild the buttons once, at the end.
    void BeginUpdate();
    void EndUpdate();

    // Images of the nodes by their ImageIndex.
    void SetImages(const QList<QIcon> &iImages);
    QIcon Image(int iIndex) const { return FImages.value(iIndex); }

    // The buttons shown, root first (for tests and for the skin).
    QList<QToolButton *> Buttons() const { return FButtons; }

signals:
    void NodeSelected(TBreadcrumbNode *iNode);

private:
    friend class TBreadcrumbNode;
    void Changed();
    void Rebuild();
    void ButtonClick(TBreadcrumbNode *iNode);

    std::unique_ptr<TBreadcrumbNode> FRoot; // Owned.
    TBreadcrumbNode *FSelected; // Not owned; never null.
    QList<QIcon> FImages;
    QList<QToolButton *> FButtons; // Owned by the widget.
    QHBoxLayout *FLayout;
    int FUpdateCount = 0;
    bool FPending = false;
};
