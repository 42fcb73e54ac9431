/*
 * Serves the tree views and pickers of the workspace in two ways. TTreeSettings carries the state
 * of a tree list over a rebuild: Walk gives each node a text key, Save collects the keys of the
 * nodes in question, and Load walks the rebuilt tree and applies the state to nodes with the same
 * keys. The free functions describe workspace classes by image, caption and info line, with
 * ClassImages as the shared source for the image lookup and the object kind picker.
 */
#include "workspace/TreeSettings.h"

#include "core/forms/StyleModule.h"
#include "core/logic/UtilTranslate.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "workspace/ConsolidateKinds.h"
#include "workspace/Items.h"
#include "workspace/ItemsFilter.h"
#include "workspace/TableFilter.h"
#include "workspace/TreeFilter.h"
#include "workspace/TreeItems.h"

#include <QComboBox>

TTreeSettings::TTreeSettings(TTreeList *iTree,
                             int iFieldItem,
                             bool iDoExpanded,
                             bool iDoFocused,
                             bool iDoSelected,
                             bool iDoFirst)
    : FTree(iTree)
    , FField(iFieldItem)
    , FDoExpanded(iDoExpanded)
    , FDoFocused(iDoFocused)
    , FDoSelected(iDoSelected)
    , FDoFirst(iDoFirst)
{
    FExpanded.reserve(256);
    FFocused.reserve(256);
    FSelected.reserve(256);
}

// Visits a node before its children, depth first; iParent -1 stands for the top level. Siblings
// with the same value get the same key, so a visitor can meet one key several times.
template<typename TVisit>
void TTreeSettings::Walk(int iParent, const QString &iParentKey, TVisit iVisit)
{
    for (int node : FTree->NodeChildren(iParent)) {
        // The value itself, not its display text, which a format may change.
        const QString value = FTree->Value(node, FField).toString();
        // Skipping the node also skips the recursion, so its children are not visited either.
        if (value.isEmpty())
            continue;
        QString key = QString::number(FTree->NodeLevel(node)) + u'_' + value;
        // A top node has no parent key and starts without a backslash: "0_Europe", then
        // "0_Europe\1_Germany" below it.
        if (iParent >= 0)
            key = iParentKey + u'\\' + key;
        iVisit(node, key);
        Walk(node, key, iVisit);
    }
}

void TTreeSettings::Save()
{
    // Focus, selection and top node are read once before the walk and then compared with each
    // visited node.
    const int focused = FTree->FocusedNode();
    const QList<int> selected = FTree->SelectedNodes();
    const int first = FTree->TopVisibleNode();
    Walk(-1, QString(), [&](int iNode, const QString &iKey) {
        if (FDoExpanded && FTree->IsExpanded(iNode))
            FExpanded.insert(iKey);
        if (FDoFocused && iNode == focused)
            FFocused.insert(iKey);
        if (FDoSelected && selected.contains(iNode))
            FSelected.insert(iKey);
        if (FDoFirst && iNode == first)
            FFirst = iKey;
    });
}

// Only collects nodes during the walk and changes the tree list afterwards. A key without a node
// in the rebuilt tree is passed over. The flags need no test here, since Save leaves the set of a
// switched-off flag untouched.
void TTreeSettings::Load()
{
    QList<int> expanded;
    QList<int> focused;
    QList<int> selected;
    int first = -1;
    Walk(-1, QString(), [&](int iNode, const QString &iKey) {
        if (FExpanded.contains(iKey))
            expanded.append(iNode);
        if (FFocused.contains(iKey))
            focused.append(iNode);
        if (FSelected.contains(iKey))
            selected.append(iNode);
        // With equal keys the first node in walk order wins.
        if (first < 0 && !FFirst.isEmpty() && iKey == FFirst)
            first = iNode;
    });
    // Walk meets parents first, so a parent is expanded before the nodes below it.
    for (int node : std::as_const(expanded))
        FTree->SetExpanded(node, true);
    // Focusing clears the selection: the selection comes after it.
    for (int node : std::as_const(focused))
        FTree->SetFocusedNode(node);
    for (int node : std::as_const(selected))
        FTree->SelectNode(node);
    // Comes last, so none of the calls above can move the top row afterwards. Without a match the
    // view stays where it is.
    if (first >= 0)
        FTree->SetTopVisibleNode(first);
}

namespace {

struct TClassImage
{
    // Compared by address, which works because each class has one staticMetaObject.
    const QMetaObject *Class;
    int Image;
};

// In the order of the kind pickers.
const TClassImage ClassImages[] = {
    { &TConsolidateFormula::staticMetaObject, 335 },
    { &TConsolidateRecords::staticMetaObject, 72 },
    { &TConsolidateRecordsWithTotals::staticMetaObject, 215 },
    { &TConsolidateTree::staticMetaObject, 157 },
    { &TItems::staticMetaObject, 173 },
    { &TItemsFilter::staticMetaObject, 185 },
    { &TTableFilter::staticMetaObject, 341 },
    { &TTreeFilter::staticMetaObject, 185 },
    { &TTreeItems::staticMetaObject, 360 },
};

constexpr int OtherClassImage = 211;

// Replaces the old entries, so a repeated call does not double them. The value goes in as the
// item's user data, apart from the shown text.
void FillCombo(QComboBox *iCombo, const QList<TGridComboItem> &iItems)
{
    iCombo->setIconSize(QSize(16, 16));
    iCombo->clear();
    for (const TGridComboItem &item : iItems) {
        // A negative index means no image, as in FilterKindItems.
        if (item.ImageIndex >= 0)
            iCombo->addItem(SmallImage(item.ImageIndex), item.Description, item.Value);
        else
            iCombo->addItem(item.Description, item.Value);
    }
}

// The value is the C++ class name, such as "TTreeFilter", whereas FilterKindItems gives the design
// name "TreeFilter"; code that reads a chosen value must know which list filled the picker.
QList<TGridComboItem> KindItems()
{
    QList<TGridComboItem> items;
    for (const TClassImage &entry : ClassImages)
        items.append({ QString::fromLatin1(entry.Class->className()),
                       TranslateText(TWorkspaceControl::DesignCaption(entry.Class)),
                       entry.Image });
    return items;
}

QList<TGridComboItem> FilterKindItems()
{
    QList<TGridComboItem> items;
    items.append({ TWorkspaceControl::DesignName(&TItemsFilter::staticMetaObject),
                   TranslateText(QStringLiteral("Items Filter")),
                   -1 });
    items.append({ TWorkspaceControl::DesignName(&TTreeFilter::staticMetaObject),
                   TranslateText(QStringLiteral("Tree Filter")),
                   -1 });
    return items;
}

} // namespace

// Takes the first entry with exactly this class. A null class matches no entry and gets
// OtherClassImage too.
int GetControlClassImageIndex(const QMetaObject *iClass)
{
    for (const TClassImage &entry : ClassImages)
        if (entry.Class == iClass)
            return entry.Image;
    return OtherClassImage;
}

// The casts also accept derived classes, so the TConsolidate test covers its descendants. A null
// object fails each cast and gives the empty text. A tree filter on tree "Main" of "Region" gives
// "Dimension/Tree: Region/Main" when untranslated.
QString GetControlInfoText(const TComponent *iObject)
{
    const auto line = [](const QString &iWord, const QString &iText) {
        return iWord + QStringLiteral(": ") + iText;
    };
    if (const auto *consolidate = dynamic_cast<const TConsolidate *>(iObject))
        return line(TranslateText(QStringLiteral("Table")), consolidate->Table());
    if (const auto *filter = dynamic_cast<const TItemsFilter *>(iObject))
        return line(TranslateText(QStringLiteral("Dimension")), filter->Dimension());
    if (const auto *filter = dynamic_cast<const TTableFilter *>(iObject))
        return line(TranslateText(QStringLiteral("Table")), filter->Table());
    if (const auto *filter = dynamic_cast<const TTreeFilter *>(iObject))
        return line(TranslateText(QStringLiteral("Dimension/Tree")),
                    filter->Dimension() + u'/' + filter->Tree());
    return QString();
}

void LoadKindImageComboBox(TGridEditorProperties &iProperties)
{
    iProperties.Items = KindItems();
}

// A null combo box is ignored.
void LoadKindImageComboBox(QComboBox *iCombo)
{
    if (iCombo)
        FillCombo(iCombo, KindItems());
}

void LoadFilterKinds(TGridEditorProperties &iProperties)
{
    iProperties.Items = FilterKindItems();
}

void LoadFilterKinds(QComboBox *iCombo)
{
    if (iCombo)
        FillCombo(iCombo, FilterKindItems());
}
