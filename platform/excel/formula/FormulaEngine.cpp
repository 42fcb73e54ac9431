/*
 * Keeps parsed formulas by cell, with an index from the cells and ranges they read back to the
 * formulas, and recalculates what a change reaches in dependency order. The public methods store,
 * drop or move formulas in TData at once and, where evaluation is due, hand a TWork to Run. A pass
 * plans an order over the index, evaluates the trees and gives the results to the host. Calls that
 * arrive while a pass runs still change the stored formulas, but their evaluation is merged into
 * Pending and follows as a further pass. Plans therefore name a formula by id and serial, and
 * entries that have gone stale are skipped.
 */
#include "platform/excel/formula/FormulaEngine.h"

#include "platform/com/ComTypeInfo.h"
#include "platform/com/ComVariant.h"
#include "platform/excel/formula/FormulaEval.h"
#include "platform/excel/formula/FormulaParser.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <bit>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A circular reference evaluates to this.
constexpr HRESULT CircularError = XL_ERR_REF;

// Ranges are indexed in buckets of 1,024 rows by 64 columns; a range that would fill more
// buckets than this goes to its sheet's list of wide ranges, which every change looks at.
constexpr int BucketRowShift = 10;
constexpr int BucketColumnShift = 6;
// A whole column of 1,048,576 rows fills 1,024 buckets and counts as wide, while a whole row of
// 16,384 columns fills exactly 256 and still goes into the buckets.
constexpr qint64 MaxBucketsPerRange = 256;

struct TCellHash
{
    size_t operator()(const TCellPos &iPos) const noexcept
    {
        // The row starts at bit 14, so the lowest bits of the product come mostly from the column.
        // The shift brings better mixed bits down, which DepBit needs because it masks off the low
        // end.
        const quint64 key
            = (quint64(iPos.Sheet) << 34) ^ (quint64(iPos.Row) << 14) ^ quint64(iPos.Column);
        return size_t(key * 0x9E3779B97F4A7C15ull >> 16);
    }
};

struct TKeyHash
{
    size_t operator()(quint64 iKey) const noexcept
    {
        return size_t(iKey * 0x9E3779B97F4A7C15ull >> 16);
    }
};

// Blocks are 0-based and get 12 bits each: 1,048,576 rows make row blocks 0 to 1,023 and 16,384
// columns make column blocks 0 to 255. The sheet sits above bit 24, where the rectangle look-up
// reads it back.
quint64 BucketKey(TSheetId iSheet, int iRowBlock, int iColumnBlock)
{
    return (quint64(iSheet) << 24) | (quint64(iColumnBlock) << 12) | quint64(iRowBlock);
}

bool Contains(const TCellRect &iRect, const TCellPos &iPos)
{
    return iRect.Sheet == iPos.Sheet && iPos.Row >= iRect.Top && iPos.Row <= iRect.Bottom
        && iPos.Column >= iRect.Left && iPos.Column <= iRect.Right;
}

bool Intersects(const TCellRect &iLeft, const TCellRect &iRight)
{
    return iLeft.Sheet == iRight.Sheet && iLeft.Top <= iRight.Bottom && iRight.Top <= iLeft.Bottom
        && iLeft.Left <= iRight.Right && iRight.Left <= iLeft.Right;
}

qint64 Area(const TCellRect &iRect)
{
    // Each side is widened before multiplying, because a whole sheet of 1,048,576 by 16,384 cells
    // is 2^34 and does not fit an int.
    return qint64(iRect.Bottom - iRect.Top + 1) * qint64(iRect.Right - iRect.Left + 1);
}

} // namespace

struct TFormulaEngine::TData
{
    explicit TData(IFormulaHost &iHost)
        : Host(iHost)
    {
    }

    // One slot of the Formulas list, whose index is the formula's id. Cells and Ranges must stay
    // as they were when indexed, since Unindex finds the entries to drop through them.
    struct TFormula
    {
        TCellPos Cell;
        std::shared_ptr<TFormulaNode> Root;
        std::vector<TCellPos> Cells; // single-cell precedents
        std::vector<TCellRect> Ranges; // range precedents
        // New for each placement, so a plan made earlier can tell that its slot has been emptied
        // or given to another formula.
        quint32 Serial = 0;
        bool Alive = false;
        bool Unresolved = false; // names a sheet that was not found
        // Scratch of one recalculation pass.
        quint32 Mark = 0;
        // The formula's index in the visit list of Plan, meaningful only while Mark equals the
        // epoch of that plan.
        int Visit = 0;
    };

    // The rectangle is copied into each entry so that a look-up can test it without touching the
    // formula.
    struct TRangeDep
    {
        TCellRect Rect;
        int Id;
    };

    // Work for one recalculation pass.
    struct TWork
    {
        std::vector<TCellPos> Formulas; // evaluated themselves
        std::vector<TCellRect> Changed; // their dependents evaluated
        bool Dependents = true; // also every dependent of the formulas
        bool Full = false;
    };

    IFormulaHost &Host;
    bool Automatic = true;
    bool Evaluating = false;

    std::vector<TFormula> Formulas;
    // Ids of emptied slots, reused last in, first out. Formulas itself never shrinks, so an id
    // held by a plan stays a valid index.
    std::vector<int> Free;
    quint32 NextSerial = 1;
    std::unordered_map<TCellPos, int, TCellHash> ByCell;

    // Most cells have one or two dependents: kept inline, one memory access fewer per lookup.
    using TIds = QVarLengthArray<int, 2>;
    // The key is the cell that is read, not the cell that holds the formula; the ids are the
    // formulas reading it.
    std::unordered_map<TCellPos, TIds, TCellHash> CellDeps;
    std::unordered_map<quint64, std::vector<TRangeDep>, TKeyHash> Buckets;
    std::unordered_map<TSheetId, std::vector<TRangeDep>> Wide;
    std::unordered_set<TSheetId> RemovedSheets;

    TWork Pending; // what writes during an evaluation asked for
    bool HasPending = false;
    quint32 Epoch = 0;

    // Evaluation order of a full calculation, kept while no formula is placed, removed or
    // moved (GraphVersion counts those changes).
    struct TPlan
    {
        std::vector<std::pair<int, quint32>> Order; // formula id and serial
        std::vector<std::pair<int, quint32>> Circular;
    };
    quint64 GraphVersion = 0;
    // Starts at a value GraphVersion does not have, so the first full calculation builds its plan.
    quint64 FullPlanVersion = ~quint64(0);
    TPlan FullPlan;

    std::vector<TComPtr<IDispatch>> Libraries;
    TFormulaFunctions Functions;

    // ---- storage and index

    int FindFormula(const TCellPos &iCell) const
    {
        const auto found = ByCell.find(iCell);
        return found == ByCell.end() ? -1 : found->second;
    }

    template<typename TVisit> static void ForEachBucket(const TCellRect &iRect, TVisit iVisit)
    {
        // Positions are 1-based and blocks 0-based, hence the subtraction: row 1,024 still falls
        // into block 0 and row 1,025 opens block 1.
        for (int column = (iRect.Left - 1) >> BucketColumnShift;
             column <= (iRect.Right - 1) >> BucketColumnShift;
             ++column)
            for (int row = (iRect.Top - 1) >> BucketRowShift;
                 row <= (iRect.Bottom - 1) >> BucketRowShift;
                 ++row)
                iVisit(BucketKey(iRect.Sheet, row, column));
    }

    static qint64 BucketCount(const TCellRect &iRect)
    {
        return qint64(((iRect.Bottom - 1) >> BucketRowShift) - ((iRect.Top - 1) >> BucketRowShift)
                      + 1)
            * qint64(((iRect.Right - 1) >> BucketColumnShift)
                     - ((iRect.Left - 1) >> BucketColumnShift) + 1);
    }

    // A bit per hash slot of the cells that may have single-cell dependents: most formula
    // cells have none, and the bits answer that without a look-up in CellDeps. Bits are set,
    // never cleared, and rebuilt when the table grows.
    std::vector<quint64> DepBits;

    size_t DepBit(const TCellPos &iCell) const
    {
        // The number of bits is a power of two, so the mask acts as a modulo. With an empty table
        // the mask would be all ones, which is why callers make sure that the table exists first.
        return TCellHash()(iCell) & (DepBits.size() * 64 - 1);
    }
    bool MayHaveCellDeps(const TCellPos &iCell) const
    {
        if (DepBits.empty())
            return false;
        const size_t bit = DepBit(iCell);
        // A set bit only means maybe: another cell may share the slot, or the dependents may have
        // been removed since. A clear bit is certain.
        return (DepBits[bit >> 6] >> (bit & 63)) & 1;
    }
    void MarkCellDeps(const TCellPos &iCell)
    {
        // Keeps at least 8 bits per entry of CellDeps. The first table has 1,024 words, or 65,536
        // bits; the 8,193rd entry needs 65,544, so the table is rebuilt with 2,048 words.
        // Rebuilding from CellDeps also drops bits left by cells that no longer have dependents.
        if (DepBits.size() * 64 < CellDeps.size() * 8) {
            DepBits.assign(std::bit_ceil(std::max<size_t>(CellDeps.size() * 16 / 64, 1024)), 0);
            for (const auto &entry : CellDeps)
                SetDepBit(entry.first);
        }
        SetDepBit(iCell);
    }
    void SetDepBit(const TCellPos &iCell)
    {
        const size_t bit = DepBit(iCell);
        DepBits[bit >> 6] |= quint64(1) << (bit & 63);
    }

    void Index(int iId)
    {
        const TFormula &formula = Formulas[size_t(iId)];
        for (const TCellPos &cell : formula.Cells) {
            CellDeps[cell].push_back(iId);
            // Must follow the insertion above: the first table is allocated only when CellDeps is
            // not empty, and a rebuild takes its bits from CellDeps.
            MarkCellDeps(cell);
        }
        for (const TCellRect &rect : formula.Ranges) {
            if (BucketCount(rect) > MaxBucketsPerRange)
                Wide[rect.Sheet].push_back({ rect, iId });
            else
                ForEachBucket(rect, [&](quint64 iKey) { Buckets[iKey].push_back({ rect, iId }); });
        }
    }

    void Unindex(int iId)
    {
        const TFormula &formula = Formulas[size_t(iId)];
        auto dropId = [iId](TIds &ioIds) {
            // Drops every occurrence of the id, so a precedent listed twice is dealt with on its
            // first turn and the second finds nothing left to do.
            ioIds.erase(std::remove(ioIds.begin(), ioIds.end(), iId), ioIds.end());
        };
        auto dropDep = [iId](std::vector<TRangeDep> &ioDeps) {
            ioDeps.erase(std::remove_if(ioDeps.begin(),
                                        ioDeps.end(),
                                        [iId](const TRangeDep &iDep) { return iDep.Id == iId; }),
                         ioDeps.end());
        };
        for (const TCellPos &cell : formula.Cells) {
            const auto found = CellDeps.find(cell);
            if (found == CellDeps.end())
                continue;
            dropId(found->second);
            // Empty lists are erased because the sizes of these maps decide how the rectangle
            // look-up searches, and Wide.empty() is its own shortcut.
            if (found->second.empty())
                CellDeps.erase(found);
        }
        for (const TCellRect &rect : formula.Ranges) {
            // Has to be the same test as in Index, or the entry would be looked for in the wrong
            // place.
            if (BucketCount(rect) > MaxBucketsPerRange) {
                const auto found = Wide.find(rect.Sheet);
                if (found != Wide.end()) {
                    dropDep(found->second);
                    if (found->second.empty())
                        Wide.erase(found);
                }
                continue;
            }
            ForEachBucket(rect, [&](quint64 iKey) {
                const auto found = Buckets.find(iKey);
                if (found == Buckets.end())
                    return;
                dropDep(found->second);
                if (found->second.empty())
                    Buckets.erase(found);
            });
        }
    }

    void Resolve(TFormula &ioFormula)
    {
        // Replaces the precedent lists without touching the index. A formula that is already
        // indexed must be unindexed before this call, while the old lists still tell where its
        // entries are.
        ioFormula.Cells.clear();
        ioFormula.Ranges.clear();
        ioFormula.Unresolved = !ResolveReferences(
            *ioFormula.Root, ioFormula.Cell.Sheet, Host, &ioFormula.Cells, &ioFormula.Ranges);
    }

    void Place(const TCellPos &iCell, std::unique_ptr<TFormulaNode> iRoot)
    {
        // Clears the cell first, so a cell has at most one formula. The slot this frees is the one
        // taken again just below, under a new serial.
        Remove(iCell);
        int id;
        if (!Free.empty()) {
            id = Free.back();
            Free.pop_back();
        } else {
            id = int(Formulas.size());
            Formulas.emplace_back();
        }
        TFormula &formula = Formulas[size_t(id)];
        formula.Cell = iCell;
        formula.Root = std::shared_ptr<TFormulaNode>(std::move(iRoot));
        formula.Serial = NextSerial++;
        formula.Alive = true;
        Resolve(formula);
        Index(id);
        ByCell.emplace(iCell, id);
        ++GraphVersion;
    }

    void Remove(const TCellPos &iCell)
    {
        const int id = FindFormula(iCell);
        if (id < 0)
            return;
        // Comes before the slot is reset, because it reads the precedent lists that the reset
        // throws away.
        Unindex(id);
        ByCell.erase(iCell);
        TFormula &formula = Formulas[size_t(id)];
        formula = TFormula();
        Free.push_back(id);
        ++GraphVersion;
    }

    // ---- dependents

    template<typename TVisit> void ForEachDependent(const TCellPos &iCell, TVisit &&iVisit) const
    {
        // One formula may be visited more than once, for instance when it reads A1 both alone and
        // within A1:A3. Visitors have to cope with that.
        if (MayHaveCellDeps(iCell))
            if (const auto found = CellDeps.find(iCell); found != CellDeps.end())
                for (int id : found->second)
                    iVisit(id);
        const quint64 key = BucketKey(iCell.Sheet,
                                      (iCell.Row - 1) >> BucketRowShift,
                                      (iCell.Column - 1) >> BucketColumnShift);
        if (const auto found = Buckets.find(key); found != Buckets.end())
            for (const TRangeDep &dep : found->second)
                if (Contains(dep.Rect, iCell))
                    iVisit(dep.Id);
        if (Wide.empty())
            return;
        if (const auto found = Wide.find(iCell.Sheet); found != Wide.end())
            for (const TRangeDep &dep : found->second)
                if (Contains(dep.Rect, iCell))
                    iVisit(dep.Id);
    }

    // Every formula with a precedent inside iRect, at a cost bounded by the index, not the rect.
    template<typename TVisit> void ForEachDependent(const TCellRect &iRect, TVisit &&iVisit) const
    {
        // Takes the cheaper side: probing each cell of the rectangle, or walking all of CellDeps.
        // With 500 entries, a 10 by 10 block is probed 100 times, while a whole column walks the
        // 500 entries.
        if (Area(iRect) <= qint64(CellDeps.size())) {
            for (int row = iRect.Top; row <= iRect.Bottom; ++row)
                for (int column = iRect.Left; column <= iRect.Right; ++column)
                    if (const auto found = CellDeps.find({ iRect.Sheet, row, column });
                        found != CellDeps.end())
                        for (int id : found->second)
                            iVisit(id);
        } else {
            for (const auto &[cell, ids] : CellDeps)
                if (Contains(iRect, cell))
                    for (int id : ids)
                        iVisit(id);
        }
        auto visitDeps = [&](const std::vector<TRangeDep> &iDeps) {
            for (const TRangeDep &dep : iDeps)
                if (Intersects(dep.Rect, iRect))
                    iVisit(dep.Id);
        };
        // The same choice for buckets. A range that spans several buckets is reported once for
        // each one looked at, so repeats occur here too.
        if (BucketCount(iRect) <= qint64(Buckets.size())) {
            ForEachBucket(iRect, [&](quint64 iKey) {
                if (const auto found = Buckets.find(iKey); found != Buckets.end())
                    visitDeps(found->second);
            });
        } else {
            for (const auto &[key, deps] : Buckets)
                if (TSheetId(key >> 24) == iRect.Sheet)
                    visitDeps(deps);
        }
        if (const auto found = Wide.find(iRect.Sheet); found != Wide.end())
            visitDeps(found->second);
    }

    // ---- recalculation

    // Runs iWork now, or after the running evaluation when there is one.
    void Run(TWork iWork)
    {
        if (Evaluating) {
            // Everything queued meanwhile runs as one pass, so each formula is evaluated once.
            Pending.Formulas.insert(
                Pending.Formulas.end(), iWork.Formulas.begin(), iWork.Formulas.end());
            Pending.Changed.insert(
                Pending.Changed.end(), iWork.Changed.begin(), iWork.Changed.end());
            // Dependents defaults to true, so the first queued work must set it rather than be
            // combined with it. Otherwise a single formula written in manual mode would pull in
            // its dependents.
            Pending.Dependents
                = HasPending ? Pending.Dependents || iWork.Dependents : iWork.Dependents;
            Pending.Full = Pending.Full || iWork.Full;
            HasPending = true;
            return;
        }
        // Also runs when a pass throws: the engine leaves the evaluating state and the queued work
        // is dropped, so the next call starts afresh.
        struct TGuard
        {
            TData &Data;
            ~TGuard()
            {
                Data.Evaluating = false;
                Data.HasPending = false;
                Data.Pending = TWork();
            }
        } guard { *this };
        Evaluating = true;
        Pass(iWork);
        // A queued pass may queue more work, so this goes on until a pass adds none.
        while (HasPending) {
            const TWork next = std::exchange(Pending, TWork());
            HasPending = false;
            Pass(next);
        }
        // Cleared before the host is called, so that what the host starts from EvaluationsDone
        // runs at once. Queued there, it would be discarded by the guard.
        Evaluating = false;
        Host.EvaluationsDone();
    }

    void Pass(const TWork &iWork)
    {
        if (!iWork.Full) {
            Execute(Plan(iWork));
            return;
        }
        // Looking up the sheets first may change the graph.
        for (int id = 0; id < int(Formulas.size()); ++id) {
            TFormula &formula = Formulas[size_t(id)];
            // A sheet missing when the formula was stored may exist by now, so its references are
            // looked up again. Unindex goes first because it needs the old lists.
            if (formula.Alive && formula.Unresolved) {
                Unindex(id);
                Resolve(formula);
                Index(id);
                ++GraphVersion;
            }
        }
        // The kept plan serves whatever else was merged into this work, since a full plan already
        // holds every live formula.
        if (FullPlanVersion != GraphVersion) {
            FullPlan = Plan(iWork);
            FullPlanVersion = GraphVersion;
        }
        const TPlan plan = FullPlan; // a nested change may replace the kept one
        Execute(plan);
    }

    void Execute(const TPlan &iPlan)
    {
        for (const auto &[id, serial] : iPlan.Order)
            Evaluate(id, serial);
        // Can wait until the end: a formula that depends on one of these is held up as well, so
        // nothing in Order reads their results.
        for (const auto &[id, serial] : iPlan.Circular)
            StoreResult(id, serial, VarError(CircularError));
    }

    // The formulas iWork reaches, each after its precedents; those a cycle holds up apart.
    TPlan Plan(const TWork &iWork)
    {
        // A new epoch makes the marks of earlier plans void without a walk over all formulas to
        // clear them.
        const quint32 epoch = ++Epoch;
        std::vector<int> visit;
        std::vector<quint32> serials;
        // A full pass keeps the visit numbers in one dense list rather than in the formulas.
        const bool full = iWork.Full;
        std::vector<int> visitOf(full ? Formulas.size() : 0, -1);
        auto visited = [&](int iId) {
            if (full)
                return visitOf[size_t(iId)];
            const TFormula &formula = Formulas[size_t(iId)];
            return formula.Mark == epoch ? formula.Visit : -1;
        };
        // Gives a formula its place in the visit list on first sight and ignores repeats, so
        // duplicate cells and overlapping ranges cost no second evaluation.
        auto add = [&](int iId) {
            if (visited(iId) >= 0)
                return;
            TFormula &formula = Formulas[size_t(iId)];
            if (full) {
                visitOf[size_t(iId)] = int(visit.size());
            } else {
                formula.Mark = epoch;
                formula.Visit = int(visit.size());
            }
            visit.push_back(iId);
            serials.push_back(formula.Serial);
        };

        if (iWork.Full) {
            visit.reserve(ByCell.size());
            serials.reserve(ByCell.size());
            for (int id = 0; id < int(Formulas.size()); ++id) {
                if (!Formulas[size_t(id)].Alive)
                    continue;
                add(id);
            }
        }
        for (const TCellPos &cell : iWork.Formulas)
            if (const int id = FindFormula(cell); id >= 0)
                add(id);
        for (const TCellRect &rect : iWork.Changed)
            ForEachDependent(rect, add);

        // Edges from each visited formula to its visited dependents, as offsets into one list.
        std::vector<int> edgeStart;
        std::vector<int> edges;
        edgeStart.reserve(visit.size() + 1);
        edges.reserve(visit.size());
        // The visit list doubles as a work queue: add appends to it while this loop runs, so
        // dependents of dependents are reached too. The size must be read anew each round.
        for (size_t i = 0; i < visit.size(); ++i) {
            edgeStart.push_back(int(edges.size()));
            const TCellPos cell = Formulas[size_t(visit[i])].Cell;
            ForEachDependent(cell, [&](int iId) {
                if (iWork.Dependents)
                    add(iId);
                // Asked after add, so a dependent just found has its index. Without Dependents,
                // only edges among the formulas already listed are kept, which still puts a filled
                // block into the right order.
                if (const int index = visited(iId); index >= 0)
                    edges.push_back(index);
            });
        }
        edgeStart.push_back(int(edges.size()));

        // Each formula after all of its visited precedents; what a cycle holds up stays behind.
        std::vector<int> waiting(visit.size(), 0);
        // An edge recorded twice is counted twice here and taken off twice below, so repeats do no
        // harm.
        for (int target : edges)
            ++waiting[size_t(target)];
        std::vector<int> order;
        order.reserve(visit.size());
        for (size_t i = 0; i < visit.size(); ++i)
            if (waiting[i] == 0)
                order.push_back(int(i));
        // Example: A1 changes, C1 is =A1+B1 and B1 is =A1. If visited as C1, B1, the counts are 1
        // and 0; B1 goes first, its edge brings C1 to 0, and C1 follows with B1 up to date.
        for (size_t next = 0; next < order.size(); ++next) {
            const int from = order[next];
            for (int e = edgeStart[size_t(from)]; e < edgeStart[size_t(from) + 1]; ++e)
                if (--waiting[size_t(edges[size_t(e)])] == 0)
                    order.push_back(edges[size_t(e)]);
        }

        TPlan plan;
        plan.Order.reserve(order.size());
        for (int index : order)
            plan.Order.emplace_back(visit[size_t(index)], serials[size_t(index)]);
        // With A1 =B1, B1 =A1 and C1 =A1+1 no count reaches 0, so all three land here: formulas
        // downstream of a cycle get the error along with its members.
        if (order.size() != visit.size())
            for (size_t i = 0; i < visit.size(); ++i)
                if (waiting[i] > 0)
                    plan.Circular.emplace_back(visit[i], serials[i]);
        return plan;
    }

    void StoreResult(int iId, quint32 iSerial, const QVariant &iValue)
    {
        if (size_t(iId) >= Formulas.size())
            return;
        // Looked up again by id, since evaluation may have grown Formulas and moved its elements.
        // The cell is read only now, so a formula moved meanwhile gets its result at the new
        // place.
        const TFormula &formula = Formulas[size_t(iId)];
        if (!formula.Alive || formula.Serial != iSerial)
            return;
        Host.SetFormulaResult(formula.Cell, iValue);
    }

    void Evaluate(int iId, quint32 iSerial)
    {
        const TFormula &formula = Formulas[size_t(iId)];
        if (!formula.Alive || formula.Serial != iSerial)
            return;
        // The tree stays alive even when a nested write replaces the formula meanwhile.
        const std::shared_ptr<TFormulaNode> root = formula.Root;
        const QVariant result = TFormulaEvaluator(Host, Functions, RemovedSheets).Evaluate(*root);
        StoreResult(iId, iSerial, result);
    }

    // ---- add-in functions

    void RebuildFunctions()
    {
        // Built anew from the list each time, so when a library goes, a method of the same name in
        // a later one comes into use.
        Functions.clear();
        for (const TComPtr<IDispatch> &object : Libraries) {
            TComPtr<ITypeInfo> info;
            if (Failed(object->GetTypeInfo(0, 0, info.Receive())) || !info)
                continue;
            const TComInterfaceInfo *face = info->InterfaceInfo();
            if (!face)
                continue;
            // try_emplace keeps an existing entry, so the library added first wins a shared name.
            // Names are stored in upper case.
            for (const TComMethodInfo &method : face->Methods)
                Functions.try_emplace(method.Name.toUpper(), TAddinFunction { object, method });
        }
    }
};

TFormulaEngine::TFormulaEngine(IFormulaHost &iHost)
    : FData(std::make_unique<TData>(iHost))
{
}

TFormulaEngine::~TFormulaEngine() = default;

void TFormulaEngine::SetFormula(const TCellPos &iCell, const QString &iText)
{
    // Parsing comes before any change, so a syntax error leaves the old formula in place.
    auto root = ParseFormula(iText);
    FData->Place(iCell, std::move(root));
    TData::TWork work;
    work.Formulas.push_back(iCell);
    work.Dependents = FData->Automatic;
    FData->Run(std::move(work));
}

void TFormulaEngine::SetFormulas(const QList<QPair<TCellPos, QString>> &iFormulas)
{
    // All texts are parsed before the first is placed; an error in the last one leaves every cell
    // as it was.
    std::vector<std::unique_ptr<TFormulaNode>> roots;
    roots.reserve(size_t(iFormulas.size()));
    for (const auto &entry : iFormulas)
        roots.push_back(ParseFormula(entry.second));
    TData::TWork work;
    work.Dependents = FData->Automatic;
    work.Formulas.reserve(roots.size());
    // If a cell occurs twice, the later text replaces the earlier one, and Plan lists the cell
    // once.
    for (qsizetype i = 0; i < iFormulas.size(); ++i) {
        FData->Place(iFormulas.at(i).first, std::move(roots[size_t(i)]));
        work.Formulas.push_back(iFormulas.at(i).first);
    }
    FData->Run(std::move(work));
}

bool TFormulaEngine::LoadFormula(const TCellPos &iCell, const QString &iText)
{
    std::unique_ptr<TFormulaNode> root;
    try {
        root = ParseFormula(iText);
    } catch (const TFormulaSyntaxError &) {
        // Only a syntax error becomes false; any other exception passes through to the caller.
        return false;
    }
    FData->Place(iCell, std::move(root));
    return true;
}

void TFormulaEngine::RemoveFormula(const TCellPos &iCell)
{
    // Starts no recalculation. Dependents follow when the change is reported through CellsChanged.
    FData->Remove(iCell);
}

void TFormulaEngine::RemoveFormulas(const TCellRect &iRange)
{
    // Gathered first, because Remove erases from ByCell and would invalidate the iterator of a
    // walk over it.
    std::vector<TCellPos> cells;
    if (Area(iRange) <= qint64(FData->ByCell.size())) {
        for (int row = iRange.Top; row <= iRange.Bottom; ++row)
            for (int column = iRange.Left; column <= iRange.Right; ++column)
                if (FData->ByCell.count({ iRange.Sheet, row, column }))
                    cells.push_back({ iRange.Sheet, row, column });
    } else {
        for (const auto &entry : FData->ByCell)
            if (Contains(iRange, entry.first))
                cells.push_back(entry.first);
    }
    for (const TCellPos &cell : cells)
        FData->Remove(cell);
}

bool TFormulaEngine::HasFormula(const TCellPos &iCell) const
{
    return FData->FindFormula(iCell) >= 0;
}

void TFormulaEngine::MoveFormula(const TCellPos &iFrom, const TCellPos &iTo)
{
    if (iFrom == iTo)
        return;
    const int id = FData->FindFormula(iFrom);
    if (id < 0)
        return;
    // Only a formula already at the target is dropped. The moved one keeps its id, and the index
    // refers to it by id, so its entries stay as they are.
    FData->Remove(iTo);
    FData->ByCell.erase(iFrom);
    FData->ByCell.emplace(iTo, id);
    FData->Formulas[size_t(id)].Cell = iTo;
    // Edges in a plan start from a formula's own cell, so a kept full plan no longer holds after a
    // move.
    ++FData->GraphVersion;
}

void TFormulaEngine::CellsChanged(const TCellRect &iRange)
{
    if (!FData->Automatic)
        return;
    TData::TWork work;
    work.Changed.push_back(iRange);
    FData->Run(std::move(work));
}

void TFormulaEngine::RemoveSheet(TSheetId iSheet)
{
    if (iSheet == 0)
        return;
    // The sheet's own formulas go first, so they are not evaluated as dependents below.
    RemoveFormulas({ iSheet, 1, 1, FormulaMaxRow, FormulaMaxColumn });
    // Has to precede CellsChanged, because the evaluator is given this set. In manual mode that
    // call does nothing, and formulas on other sheets keep their results until they are next
    // calculated.
    FData->RemovedSheets.insert(iSheet);
    CellsChanged({ iSheet, 1, 1, FormulaMaxRow, FormulaMaxColumn });
}

void TFormulaEngine::SetAutomatic(bool iAutomatic)
{
    // Switching to automatic evaluates nothing by itself; results that went stale in manual mode
    // stay until a later calculation reaches them.
    FData->Automatic = iAutomatic;
}

bool TFormulaEngine::Automatic() const
{
    return FData->Automatic;
}

void TFormulaEngine::CalculateFull()
{
    TData::TWork work;
    work.Full = true;
    FData->Run(std::move(work));
}

bool TFormulaEngine::Evaluating() const
{
    // Already false while the host is in EvaluationsDone.
    return FData->Evaluating;
}

void TFormulaEngine::AddFunctionLibrary(IDispatch *iObject)
{
    if (!iObject)
        return;
    // An object is listed once however often it is added, so a single removal takes it out.
    for (const TComPtr<IDispatch> &object : FData->Libraries)
        if (object.Get() == iObject)
            return;
    FData->Libraries.push_back(TComPtr<IDispatch>::Share(iObject));
    FData->RebuildFunctions();
}

void TFormulaEngine::RemoveFunctionLibrary(IDispatch *iObject)
{
    auto &libraries = FData->Libraries;
    libraries.erase(std::remove_if(libraries.begin(),
                                   libraries.end(),
                                   [iObject](const TComPtr<IDispatch> &iHeld) {
                                       return iHeld.Get() == iObject;
                                   }),
                    libraries.end());
    // Formulas are not recalculated when libraries come or go; they keep their results until next
    // evaluated.
    FData->RebuildFunctions();
}
