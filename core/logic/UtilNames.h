#pragma once

#include "core/logic/TypeDeclarations.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QMetaObject>

#include <memory>

// Component names, attribute texts and the name hash.
//
// TComponent is the small owner/name model that workspace objects build on: an owner frees
// the components it owns, keeps them in order of insertion, and finds them by name without
// regard to case; the name setter refuses names that are no identifier or that another
// component of the same owner bears.
//
// Every class from TPersistent down is a gadget and answers MetaObject() with its own
// meta-object, so that "an instance of a class or of a descendant" is QMetaObject::inherits
// (TClassArray holds such class references).

// Whether an object still stands, shared with the guarded pointers that watch it (TGuarded).
struct TLiveness
{
    bool Gone = false;
};

class TPersistent
{
    Q_GADGET

public:
    virtual const QMetaObject *MetaObject() const { return &staticMetaObject; }
    // The object that owns this one: a component's owner, a part's consolidation, an item's
    // collection; null at the top.
    virtual TPersistent *GetOwner() const { return nullptr; }
    // Shared with guarded pointers; gone once the object's teardown has started.
    std::shared_ptr<const TLiveness> Liveness() const;
    // Whether this object is an instance of iClass or of a descendant; false for null.
    bool InheritsFrom(const QMetaObject *iClass) const
    {
        return iClass && MetaObject()->inherits(iClass);
    }

    // Objects of the model are never copied (a gadget would otherwise offer copying).
    TPersistent(const TPersistent &) = delete;
    TPersistent &operator=(const TPersistent &) = delete;

protected:
    TPersistent() = default;
    virtual ~TPersistent();
    // Whether the teardown has started (a component being freed).
    virtual bool IsTearingDown() const { return false; }
    // Tells the guarded pointers that the teardown has started.
    void MarkGone() const;

private:
    mutable std::shared_ptr<TLiveness> FLiveness; // made by the first guard
};

// A pointer to an object of the model that knows when the object goes: it reads null once the
// teardown of the object or of one of its owners (GetOwner) has started, or the object was
// freed alone (a collection item).
template<typename T> class TGuarded
{
public:
    TGuarded() = default;
    explicit TGuarded(T *iObject)
        : FObject(iObject)
    {
        for (const TPersistent *object = iObject; object; object = object->GetOwner())
            FChain.append(object->Liveness());
    }
    // Null when gone.
    T *Get() const
    {
        for (const std::shared_ptr<const TLiveness> &liveness : FChain) {
            if (liveness->Gone)
                return nullptr;
        }
        return FObject;
    }
    bool IsGone() const { return !Get(); }

private:
    T *FObject = nullptr; // Not owned.
    QList<std::shared_ptr<const TLiveness>> FChain; // the object's, then its owners'
};

// A component is freed only through Free (or TOwned, or its owner): a bare delete does not
// compile. Free marks the component and everything it owns as being destroyed, runs the
// virtual BeforeDestruction while the object is whole, frees what it owns (newest first,
// each through Free), and then runs the destructors, which dispatch nothing virtually.
class TComponent : public TPersistent
{
    Q_GADGET

public:
    explicit TComponent(TComponent *iOwner = nullptr);

    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    const QMetaObject *MetaObject() const override { return &staticMetaObject; }
    TPersistent *GetOwner() const override { return FOwner; }

    // The one teardown entry; null does nothing, a component already being freed is left to
    // the call that frees it.
    static void Free(TComponent *iComponent);

    // The class name with its leading "T" ("TItems"): the meta-object's by default.
    virtual QString ClassName() const;

    QString Name() const { return FName; }
    // The name setter. Refuses "''%s'' is not a valid component name" and "A component named %s
    // already exists"; descendants that react to a rename override it and call the base first.
    virtual bool SetName(const QString &iName, QString &oError);

    TComponent *Owner() const { return FOwner; } // Not owned.
    int ComponentCount() const { return FComponents.size(); }
    TComponent *Components(int iIndex) const;
    // The owned component of that name, compared without regard to case; null for "".
    TComponent *FindComponent(const QString &iName) const;

    // Moves iComponent under this owner (away from its previous one). Refused, with the
    // duplicate-name text, when this owner already has a component of its name.
    bool InsertComponent(TComponent *iComponent, QString &oError);
    void RemoveComponent(TComponent *iComponent);

    bool IsLoading() const { return FLoading; }
    void SetLoading(bool iLoading) { FLoading = iLoading; }
    bool IsDestroying() const { return FDestroying; }

    int Tag() const { return FTag; }
    void SetTag(int iTag) { FTag = iTag; }

protected:
    ~TComponent() override;

    bool IsTearingDown() const override { return FDestroying; }

    // Runs once, from Free, after the destroying state is set on this component and all it
    // owns and before anything it owns is freed. Overrides do their part, then call the base.
    virtual void BeforeDestruction() { }

private:
    void Destroying();
    void FreeComponents();

    TComponent *FOwner = nullptr; // Not owned.
    QList<TComponent *> FComponents; // Owned.
    // The named ones among FComponents by case-folded name, so that finding a name or checking
    // a new one does not walk the list (reading a workspace names every object it makes).
    QHash<QString, TComponent *> FNameIndex; // Not owned.
    QString FName;
    int FTag = 0;
    bool FLoading = false;
    bool FDestroying = false;
    bool FFreeing = false;
};

// Frees a component through TComponent::Free.
struct TComponentFree
{
    void operator()(TComponent *iComponent) const { TComponent::Free(iComponent); }
};
template<typename T> using TOwned = std::unique_ptr<T, TComponentFree>;

// Component-library rule: a letter or "_" first, then letters, digits and "_"; the empty
// name is allowed (an unnamed component).
bool IsComponentIdentifier(const QString &iName);

QString CleanComponentName(const QString &iText);
bool IsValidComponentName(const QString &iText);
QString
CreateComponentName(const QString &iClassName, const QString &iText, const TComponent *iOwner);
QString CreateOwnedComponentName(const TComponent *iComponent, const QString &iText);
QString RenameComponentChecked(const TComponent *iComponent, const QString &iText);
bool SetComponentName(TComponent *iControl, const QString &iName, QString &iError);
bool ValidateEditedName(TComponent *iControl,
                        const QVariant &iValue,
                        bool &ioError,
                        QString &ioErrorText);

// Attribute texts: [name].[value],[name].[value]

TAttributeArray ParseAttributes(const QString &iText);
QString AttributeTextToLines(const QString &iText);
QString AttributeLinesToText(const QString &iLines);
bool FindAttributeValue(const QString &iText, const QString &iName, QString &oValue);
QString GetAttributeValue(const QString &iText, const QString &iName);

// A set of names compared upper-cased and trimmed; duplicates are kept.
class TNameHashList
{
public:
    explicit TNameHashList(int iSize);
    ~TNameHashList();

    void Clear();
    void Init(int iSize);
    void Init(int iSize, int iMin);

    bool FindName(const QString &iName) const;
    bool FindName(const QString &iName, int iBucket, int &iIndex) const;
    void AddName(const QString &iName);
    bool DeleteName(const QString &iName);

    int Size() const { return FSize; }
    int BucketCount() const { return FBucketCount; }
    int NameCount() const { return FNameCount; }

    static QString NameKey(const QString &iName);
    static quint32 NameHash(const QString &iKey);
    int BucketOf(const QString &iName) const;

private:
    int FSize = 0;
    int FBucketCount = 0;
    int FNameCount = 0;
    TNameHashBucketArray FList;
};
