/*
 * Keeps a tree of named nodes and shows the way to the selected one as a row of buttons. Setters
 * of the nodes and of the edit end in TBreadcrumbEdit::Changed, which rebuilds the row at once or,
 * inside an update, marks it as pending for the last EndUpdate. Rebuild follows the parent links
 * from the selected node up to the root; a click on a button comes back through ButtonClick to
 * SetSelected. The selection is a bare pointer into the tree, so it has to be moved before its
 * node is deleted.
 */
#include "platform/widgets/BreadcrumbEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

// ---- TBreadcrumbNode

TBreadcrumbNode::TBreadcrumbNode(TBreadcrumbEdit *iEdit,
                                 TBreadcrumbNode *iParent,
                                 const QString &iName)
    : FEdit(iEdit)
    , FParent(iParent)
    , FName(iName)
{
}

TBreadcrumbNode::~TBreadcrumbNode() = default;

void TBreadcrumbNode::SetName(const QString &iName)
{
    FName = iName;
    FEdit->Changed();
}

void TBreadcrumbNode::SetDisplayName(const QString &iDisplayName)
{
    FDisplayName = iDisplayName;
    FEdit->Changed();
}

void TBreadcrumbNode::SetImageIndex(int iImageIndex)
{
    FImageIndex = iImageIndex;
    FEdit->Changed();
}

TBreadcrumbNode *TBreadcrumbNode::Item(int iIndex) const
{
    return iIndex >= 0 && iIndex < Count() ? FChildren.at(size_t(iIndex)).get() : nullptr;
}

TBreadcrumbNode *TBreadcrumbNode::AddChild(const QString &iName)
{
    FChildren.push_back(std::unique_ptr<TBreadcrumbNode>(new TBreadcrumbNode(FEdit, this, iName)));
    FEdit->Changed();
    return FChildren.back().get();
}

// Climbs from iNode to the root, so the cost is its depth and not the size of this subtree. A node
// contains itself; null is contained nowhere.
bool TBreadcrumbNode::Contains(const TBreadcrumbNode *iNode) const
{
    for (const TBreadcrumbNode *node = iNode; node; node = node->FParent)
        if (node == this)
            return true;
    return false;
}

void TBreadcrumbNode::DeleteChildren()
{
    if (FChildren.empty())
        return;
    // Must come before the clear, while the parent links of the selected node can still be
    // followed. FSelected is set directly, so that the row is rebuilt only once, after the
    // children are gone.
    if (FEdit->FSelected != this && Contains(FEdit->FSelected))
        FEdit->FSelected = this;
    FChildren.clear();
    FEdit->Changed();
}

TBreadcrumbNode *TBreadcrumbNode::FindChild(const QString &iName) const
{
    for (const auto &child : FChildren)
        if (child->FName.compare(iName, Qt::CaseInsensitive) == 0)
            return child.get();
    return nullptr;
}

QString TBreadcrumbNode::Path() const
{
    QStringList names;
    // Climbs from the node to the root and puts each name in front, which gives for example
    // "Root\A\B" for B.
    for (const TBreadcrumbNode *node = this; node; node = node->FParent)
        names.prepend(node->FName);
    return names.join(u'\\');
}

// ---- TBreadcrumbEdit

TBreadcrumbEdit::TBreadcrumbEdit(QWidget *iParent)
    : QFrame(iParent)
    , FRoot(new TBreadcrumbNode(this, nullptr, QStringLiteral("Root")))
    , FSelected(FRoot.get())
{
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FLayout = new QHBoxLayout(this);
    FLayout->setContentsMargins(2, 1, 2, 1);
    FLayout->setSpacing(0);
    // The stretch pushes the buttons to the left and stays the last item: Rebuild clears and
    // inserts only in front of it.
    FLayout->addStretch(1);
    Rebuild();
}

TBreadcrumbEdit::~TBreadcrumbEdit() = default;

void TBreadcrumbEdit::SetSelected(TBreadcrumbNode *iNode)
{
    // A node of another edit would lead Rebuild up into a foreign tree, so it selects the root
    // just as null does.
    if (!iNode || iNode->FEdit != this)
        iNode = FRoot.get();
    FSelected = iNode;
    Changed();
}

bool TBreadcrumbEdit::SelectPath(const QString &iPath)
{
    const QStringList names = iPath.split(u'\\');
    // Splitting gives at least one name even for an empty path, so first() has something to
    // return.
    if (names.first().compare(FRoot->FName, Qt::CaseInsensitive) != 0)
        return false;
    TBreadcrumbNode *node = FRoot.get();
    // For "Root\A\B" this looks for A below the root, then for B below A. The first name not found
    // makes node null and ends the loop.
    for (qsizetype i = 1; i < names.size() && node; ++i)
        node = node->FindChild(names.at(i));
    if (!node)
        return false;
    SetSelected(node);
    return true;
}

void TBreadcrumbEdit::BeginUpdate()
{
    ++FUpdateCount;
}

void TBreadcrumbEdit::EndUpdate()
{
    // An end without a begin is ignored, so the count stays at zero or above. Without a change in
    // between there is nothing to rebuild.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending)
        Rebuild();
}

void TBreadcrumbEdit::SetImages(const QList<QIcon> &iImages)
{
    FImages = iImages;
    Changed();
}

void TBreadcrumbEdit::Changed()
{
    if (FUpdateCount > 0)
        FPending = true;
    else
        Rebuild();
}

void TBreadcrumbEdit::Rebuild()
{
    FPending = false;
    // The old buttons may be the sender of the click that led here: delete them later.
    while (FLayout->count() > 1) {
        QLayoutItem *item = FLayout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // The widget lives on until the event loop deletes it; hidden, it does not show among
            // the new buttons.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and the item does not own its widget,
        // so both are deleted separately.
        delete item;
    }
    FButtons.clear();

    QList<TBreadcrumbNode *> chain;
    for (TBreadcrumbNode *node = FSelected; node; node = node->FParent)
        chain.prepend(node);
    int position = 0;
    for (TBreadcrumbNode *node : chain) {
        if (position > 0) {
            auto *separator = new QLabel(QStringLiteral("\u203A"), this);
            separator->setObjectName(QStringLiteral("LabelSeparator%1").arg(position));
            separator->setContentsMargins(3, 0, 3, 0);
            FLayout->insertWidget(FLayout->count() - 1, separator);
        }
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("ButtonNode%1").arg(position));
        button->setAutoRaise(true);
        button->setText(node->DisplayName());
        // An index outside the list, such as the default -1, gives a null icon, and the button
        // then shows its text only.
        const QIcon icon = FImages.value(node->FImageIndex);
        button->setIcon(icon);
        button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly
                                                 : Qt::ToolButtonTextBesideIcon);
        connect(button, &QToolButton::clicked, this, [this, node] { ButtonClick(node); });
        // The index of the stretch, so each new button lands behind the earlier ones and before
        // the stretch.
        FLayout->insertWidget(FLayout->count() - 1, button);
        FButtons.append(button);
        ++position;
    }
}

void TBreadcrumbEdit::ButtonClick(TBreadcrumbNode *iNode)
{
    // Select first, so that a receiver of the signal already finds the new node in Selected().
    SetSelected(iNode);
    emit NodeSelected(iNode);
}
