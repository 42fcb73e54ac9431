#pragma once

#include <QSet>
#include <QString>

class QComboBox;
class TComponent;
class TTreeList;
struct QMetaObject;
struct TGridEditorProperties;

// Keeps a tree list's expanded, focused and selected nodes and its first visible node across
// a rebuild: Save before, Load after. A node is known by its level and its value in one
// column, chained to its parent's ("0_Europe\1_Germany"); a node whose value is empty, and
// everything below it, is not kept. The flags choose what Save records; Load restores all
// that was recorded.
class TTreeSettings
{
public:
    TTreeSettings(TTreeList *iTree,
                  int iFieldItem,
                  bool iDoExpanded,
                  bool iDoFocused,
                  bool iDoSelected,
                  bool iDoFirst);

    void Save();
    void Load();

private:
    template<typename TVisit> void Walk(int iParent, const QString &iParentKey, TVisit iVisit);

    TTreeList *FTree; // Not owned.
    int FField;
    bool FDoExpanded;
    bool FDoFocused;
    bool FDoSelected;
    bool FDoFirst;
    QSet<QString> FExpanded;
    QSet<QString> FFocused;
    QSet<QString> FSelected;
    QString FFirst;
};

// The small image of a workspace class; the class itself, not its ancestors, decides (211 for
// any class without its own image).
int GetControlClassImageIndex(const QMetaObject *iClass);
// One line about a workspace object: its table, dimension or dimension and tree; empty for
// other objects.
QString GetControlInfoText(const TComponent *iObject);

// The nine object kinds: value the class name, text the translated design caption, image the
// class's.
void LoadKindImageComboBox(TGridEditorProperties &iProperties);
void LoadKindImageComboBox(QComboBox *iCombo);
// The two filter kinds: value the design name ("ItemsFilter", "TreeFilter"), text translated.
void LoadFilterKinds(TGridEditorProperties &iProperties);
void LoadFilterKinds(QComboBox *iCombo);
