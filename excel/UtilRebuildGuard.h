#pragma once

#include <utility>

// Keeps a control's rebuilds from nesting. A rebuild requested while one runs (a workspace
// loaded during the collection sends a notice that asks for one) only marks one more run,
// which follows when the running one ends; an exception ends the run and drops the mark.
class TRebuildGuard
{
public:
    bool Running() const { return FRunning; }

    // Runs iRebuild, then again as long as a nested call asked for it meanwhile. A nested
    // call returns at once. iRebuild is called with no arguments.
    template <class TRebuild> void Run(TRebuild &&iRebuild)
    {
        if (FRunning) {
            FPending = true;
            return;
        }
        FRunning = true;
        try {
            do {
                FPending = false;
                std::forward<TRebuild>(iRebuild)();
            } while (FPending);
        } catch (...) {
            FRunning = false;
            FPending = false;
            throw;
        }
        FRunning = false;
    }

private:
    bool FRunning = false;
    bool FPending = false;
};
