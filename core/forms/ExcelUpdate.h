#pragma once

// The nestable update guard: only the outermost BeginUpdate/EndUpdate pair suspends the host's
// calculation, events and screen updating and gives back what it found; inner pairs count.
// It works on ExcelApplication as it is at each call; without one it only counts.

#include <exception>

class TExcelUpdate
{
public:
    TExcelUpdate() = default;
    TExcelUpdate(const TExcelUpdate &) = delete;
    TExcelUpdate &operator=(const TExcelUpdate &) = delete;

    // Enters one level. A host call that throws at the outermost level leaves the count as it
    // was, puts back what was already changed and reaches the caller.
    void BeginUpdate();
    // Leaves one level; nothing at level 0. At the outermost level it restores what the first
    // BeginUpdate saved.
    void EndUpdate();

    bool InUpdate() const { return FUpdateCount > 0; }
    int UpdateCount() const { return FUpdateCount; }

private:
    int FUpdateCount = 0;
    int FCalculation = 0;
    bool FEnableEvents = true;
    bool FScreenUpdating = true;
};

// Runs iWork inside one level of iUpdater with every error swallowed, the guard's own included;
// the level is left whatever iWork does. Without an updater nothing runs.
template<typename TWork> void RunInsideExcelUpdate(TExcelUpdate *iUpdater, TWork iWork)
{
    if (!iUpdater)
        return;
    try {
        iUpdater->BeginUpdate();
    } catch (const std::exception &) {
        return;
    }
    // Left on every way out, also one that no catch below stops.
    struct TLeave
    {
        TExcelUpdate *Updater;
        ~TLeave()
        {
            try {
                Updater->EndUpdate();
            } catch (...) {
            }
        }
    } leave { iUpdater };
    try {
        iWork();
    } catch (const std::exception &) {
    }
}
