#pragma once

class TConsolidate;
class TPersistent;

// The link of a consolidation's part (its layout, field collection and filter collection) to
// the consolidation that owns it, with that consolidation's loading and destroying state;
// False without one.
class TConsolidatePart
{
public:
    explicit TConsolidatePart(TPersistent *iOwner)
        : FOwner(iOwner)
    {
    }

    TPersistent *Owner() const { return FOwner; } // Not owned.
    // The owner when it is a consolidation, else null.
    TConsolidate *Consolidate() const;
    bool IsLoading() const;
    bool IsDestroying() const;
    bool IsLoadingDestroying() const { return IsLoading() || IsDestroying(); }

private:
    TPersistent *FOwner; // Not owned.
};

// The same link one level further down: an item, or a field's groups, reaches the
// consolidation through its collection (or field).
template<typename TUpper> class TConsolidateSubpart
{
public:
    explicit TConsolidateSubpart(TUpper *iUpper)
        : FUpper(iUpper)
    {
    }

    TConsolidate *Consolidate() const { return FUpper ? FUpper->Consolidate() : nullptr; }
    bool IsLoading() const { return FUpper && FUpper->IsLoading(); }
    bool IsDestroying() const { return FUpper && FUpper->IsDestroying(); }
    bool IsLoadingDestroying() const { return IsLoading() || IsDestroying(); }

protected:
    TUpper *FUpper; // Not owned.
};

// The setter rule of the consolidation model: while loading iValue is stored as it comes;
// otherwise a changed value is stored and iPart disconnects its consolidation.
template<typename TPart, typename T> void ChangeValue(TPart &iPart, T &ioField, const T &iValue)
{
    if (iPart.IsLoading()) {
        ioField = iValue;
        return;
    }
    if (ioField == iValue)
        return;
    ioField = iValue;
    iPart.Disconnect();
}
