// The relaxation sweep of one heightfield level (four passes over the level's
// samples, each pulling the grid towards one sample after another), run on several
// threads and interleaved within each thread, with the serial order's result bit
// for bit.
//
// Why an order other than the serial one can give the same bits: a sample reads and
// corrects exactly the four nodes of its cell, so two samples whose cells share no
// node commute. The schedule cuts the sequence of the four passes into runs, the
// maximal stretches of consecutive samples of one pass whose cells lie in one tile
// of B x B cells, and links every run to each earlier run (in its own pass or the
// pass before) that last touched one of its nodes before it. A run started once all
// its links have finished finds every node of its samples as the serial order
// leaves it there; runs that are ready at the same time therefore touch disjoint
// nodes, and any interleaving of them gives the serial result. The links are exact
// (per node, not per tile), so runs of one tile that touch different nodes may also
// overlap.
//
//   pass 0:  r0  r1  r2 ... rR-1     a run of pass p + 1 waits for its links in its
//   pass 1:  r0  r1  r2 ... rR-1     own pass and, node by node, for the last run
//   pass 2:  ...                      of pass p that touched the node
//
// Runs are numbered pass by pass in sequence order; every link points from a lower
// number to a higher one, so the lowest unfinished run is always ready and the
// execution cannot stall.
//
// Execution: the team's members take ready runs from their own stacks (a finished
// run's successors go there, the first one is taken at once, so a member follows a
// line from tile to tile), from the runs ready at the start, or from the other
// members' stacks. A member keeps several ready runs open at once and advances
// them in turn, so that the dependent updates within each run overlap (each update
// waits for the previous one of its run, which corrected the same nodes): a lone
// member four, a member of a team two, the second only from spare runs of its own.
// A member of a team also asks for the grid lines of the cells a few samples ahead
// of the ones it corrects: most were last written on another core, and fetching a
// line from there takes longer than a run spends in a cell.
//
// Planning costs about four scans of the level's samples and runs on the team; a
// plan serves every sweep of its level. A grid too small for a team keeps its
// samples located in their cells (16 bytes each, in place of the copy of strided
// samples): its updates are bound by their own instructions, and locating a sample
// is a third of them. Memory: while planning, four bytes per visited sample; the
// plan, some 64 bytes per run and, on a grid that a team shares, four bytes per
// sample (its cell); with samples that would make runs of fewer than 16 samples on
// average the level runs the plain loop instead, so a plan never holds more than
// about eight bytes per sample besides the copy of strided samples or the located
// ones.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "GridCell.h"
#include "UninitializedAllocator.h"
#include "platform/geom/Point2.h"
#include "platform/geom/Point3.h"

class ThreadTeam;

class RelaxSchedule {
  public:
    RelaxSchedule();
    ~RelaxSchedule();
    RelaxSchedule(const RelaxSchedule&) = delete;
    RelaxSchedule& operator=(const RelaxSchedule&) = delete;

    // Plans the sweep over samples[0], samples[step], samples[2 step], ... below
    // count, on the n x n grid at origin with spacing cell (n >= 2). The samples
    // must stay in place until the plan is replaced or cleared (with step > 1, or
    // on a grid that runs on one member, the plan keeps its own copy of the level's
    // samples). team may be null.
    void Plan(const Point3* samples, std::int64_t count, std::int64_t step, const Point2& origin,
              float cell, int n, ThreadTeam* team);
    // Four passes over the planned samples on h (n*n floats, row order), with the
    // result of the plain serial loop bit for bit, on any number of members.
    void Run(float* h, ThreadTeam* team);
    // Frees the plan.
    void Clear();

    // Whether Run shares the sweep of an n x n grid with a team (smaller grids run
    // on the calling thread alone: their few cache lines would move between cores
    // at every step). A plan made without a team runs on any team.
    static bool RunsOnTeam(int n);

    // Whether the plan was made for this grid (bit for bit the same placement).
    bool PlannedFor(const Point2& origin, float cell, int n) const;

    std::int32_t Runs() const { return runCount_; }
    std::int64_t Samples() const { return count_; }

  private:
    struct Worker;

    template <int kOpen, bool kShared> void Work(float* h, int member, int members);
    template <bool kShared> void Complete(int run, int member, int& keep);

    bool plain_ = false; // runs the plain loop (too many runs for a plan)
    // The level's samples, contiguous.
    const Point3* pts_ = nullptr;
    std::int64_t count_ = 0;
    // Buffers written in full right after they are sized, by the team's members.
    template <class T> using Buffer = std::vector<T, UninitializedAllocator<T>>;

    Buffer<Point3> copy_; // the level's samples when they are strided
    // Per sample of a grid that a team shares: the offset of its cell's lower-left
    // node (empty for the grids that run on one member).
    Buffer<std::uint32_t> node_;
    // Per sample of a grid that runs on one member: the sample in its cell (then
    // the plan keeps no copy of strided samples).
    Buffer<PlacedSample> placed_;
    float ox_ = 0.0f, oy_ = 0.0f, cell_ = 1.0f;
    int n_ = 0;

    std::int32_t runCount_ = 0;          // runs per pass (R)
    std::vector<std::int32_t> runStart_; // R + 1 sample indices
    // Successors of run r in its own pass: link_[linkStart_[r] .. linkStart_[r + 1]);
    // in the next pass: next_[nextStart_[r] .. nextStart_[r + 1]). Numbers within a
    // pass (0 .. R - 1).
    std::vector<std::int32_t> linkStart_, link_, nextStart_, next_;
    std::vector<std::int32_t> need0_;   // per run: links into it within pass 0
    std::vector<std::int32_t> needN_;   // per run: links into it within later passes
    std::vector<std::int32_t> initial_; // pass-0 runs without links, ascending

    // Per sweep: links arrived per run of the four passes, counting up over the
    // plan's sweeps (a run is ready in sweep k when its count reaches k + 1 times
    // its links), so that nothing needs resetting between sweeps.
    std::unique_ptr<std::atomic<std::int32_t>[]> arrived_;
    std::int32_t sweeps_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    const std::atomic<bool>* failed_ = nullptr; // during a team's sweep: a member failed
    std::atomic<std::int32_t> cursor_{0};   // next of initial_ to take
    std::atomic<std::int64_t> finished_{0}; // runs the members have reported done
};
