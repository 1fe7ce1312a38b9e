// The relaxation sweep as a task graph of sample runs (see RelaxSchedule.h).
//
// The links are those of a dataflow execution of an in-order loop whose iterations
// conflict through memory: each node's touches form a chain, and a run depends on
// the previous run of every chain it joins (the "last writer" of each node, as in
// the inspector/executor schemes for irregular loops, Saltz, Mirchandaney and
// Crowley 1991). The planner finds them in parallel by node ownership: the nodes
// are cut into the same B x B tiles as the cells, and the tile that owns a node
// scans, in run order, the runs that can touch it (those of its own cell tile and
// of the three cell tiles to its lower left), so every node's chain is walked by one
// member in sequence order. Ready runs are executed by the team with per-member
// stacks and stealing (Blumofe and Leiserson's work stealing, simplified: a member
// continues with a run its last run made ready, idle members take from the others).
#include "RelaxSchedule.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "GridCell.h"
#include "ThreadTeam.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// Grids below this many nodes per side run on one member: their few cache lines
// would move between cores at every step.
constexpr int kParallelNodes = 65;
// Ready runs a lone member keeps open at once, and a member of a team when its own
// stack holds at least kSpare more.
constexpr int kSlots = 4;
constexpr int kTeamSlots = 2;
constexpr int kSpare = 2;
// How many samples ahead of the one it corrects a member of a team asks for the
// nodes of a sample's cell: the lines were mostly last written on another core, and
// fetching them takes far longer than the few updates of a sample that a member can
// look ahead by itself.
constexpr std::int32_t kFetchAhead = 8;
// Samples per item of the planner's parallel scans.
constexpr std::int64_t kChunk = 16384;
// Planned runs must average at least this many samples.
constexpr std::int64_t kMinRunSamples = 16;
// A member finding no work pauses this many times between looks at the others.
constexpr int kIdlePauses = 16;
// Idle rounds after which a member also yields its core at every look.
constexpr int kIdleYield = 256;

inline void Pause() {
#if defined(__SSE2__) || defined(_M_X64)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// A spin lock for the members' stacks, held for a few instructions at a time.
class SpinLock {
  public:
    void lock() {
        while (flag_.exchange(true, std::memory_order_acquire))
            while (flag_.load(std::memory_order_relaxed))
                Pause();
    }
    void unlock() { flag_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> flag_{false};
};

// The first exception thrown on any member of a team step, kept to be thrown again
// on the calling thread afterwards.
class FirstFailure {
  public:
    template <class F> void Guard(F&& f) {
        try {
            f();
        } catch (...) {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!error_) error_ = std::current_exception();
            failed_.store(true, std::memory_order_relaxed);
        }
    }
    bool Failed() const { return failed_.load(std::memory_order_relaxed); }
    const std::atomic<bool>& Flag() const { return failed_; }
    void Rethrow() {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    std::mutex mutex_;
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
};

// Tile side for an n x n grid, 4 to 64 cells, a power of two (log2 returned): about
// an eighth of a grid that a team shares, so that the team finds enough runs to
// work on at once; half of a grid that runs on one member, whose few long runs
// still let it keep several open at once.
int TileShift(int n) {
    const int across = n >= kParallelNodes ? 8 : 2;
    int shift = 2;
    while (shift < 6 && (2 << shift) * across <= n - 1)
        ++shift;
    return shift;
}

// Cell of a sample, packed: column in the low 16 bits, row in the high ones
// (n <= 32769 keeps both below 2^15).
inline std::uint32_t PackCell(int ix, int iy) {
    return static_cast<std::uint32_t>(ix) | (static_cast<std::uint32_t>(iy) << 16);
}
inline int CellX(std::uint32_t c) {
    return static_cast<int>(c & 0xffffu);
}
inline int CellY(std::uint32_t c) {
    return static_cast<int>(c >> 16);
}

// Runs body(item, member) for item in [0, count) on the team (or the caller). An
// exception of a call (exhausted memory) stops the handing out and is thrown again
// on the calling thread once the team is done: the team's calls must not throw.
template <class Body> void ForItems(ThreadTeam* team, std::int64_t count, Body&& body) {
    if (count <= 0) return;
    if (!team || team->Size() == 1 || count == 1) {
        for (std::int64_t i = 0; i < count; ++i)
            body(i, 0);
        return;
    }
    std::atomic<std::int64_t> next{0};
    FirstFailure failure;
    team->RunEach([&](int member) {
        for (;;) {
            const std::int64_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count || failure.Failed()) return;
            failure.Guard([&] { body(i, member); });
        }
    });
    failure.Rethrow();
}

struct Link {
    std::int32_t from, to;
    bool operator<(const Link& o) const { return from != o.from ? from < o.from : to < o.to; }
    bool operator==(const Link& o) const { return from == o.from && to == o.to; }
};

// Successor lists (compressed rows) from links, each list sorted and without
// repeats, and the number of links into each run added to `need`.
void Collect(ThreadTeam* team, std::int32_t runs, const std::vector<std::vector<Link>>& lists,
             std::vector<std::int32_t>& start, std::vector<std::int32_t>& succ,
             std::vector<std::int32_t>& need) {
    std::vector<std::int32_t> all(static_cast<size_t>(runs) + 1, 0);
    size_t total = 0;
    for (const auto& list : lists) {
        total += list.size();
        for (const Link& l : list)
            ++all[static_cast<size_t>(l.from) + 1];
    }
    for (std::int32_t r = 0; r < runs; ++r)
        all[r + 1] += all[r];
    std::vector<std::int32_t> raw(total);
    {
        std::vector<std::int32_t> fill(all.begin(), all.end() - 1);
        for (const auto& list : lists)
            for (const Link& l : list)
                raw[static_cast<size_t>(fill[l.from]++)] = l.to;
    }
    // A link found through several nodes (or owner tiles) counts once.
    std::vector<std::int32_t> kept(static_cast<size_t>(runs) + 1, 0);
    const std::int64_t chunk = 1024;
    ForItems(team, (runs + chunk - 1) / chunk, [&](std::int64_t c, int) {
        const std::int32_t end =
            static_cast<std::int32_t>(std::min<std::int64_t>(runs, (c + 1) * chunk));
        for (std::int32_t r = static_cast<std::int32_t>(c * chunk); r < end; ++r) {
            std::int32_t* b = raw.data() + all[r];
            std::int32_t* e = raw.data() + all[r + 1];
            std::sort(b, e);
            kept[static_cast<size_t>(r) + 1] = static_cast<std::int32_t>(std::unique(b, e) - b);
        }
    });
    for (std::int32_t r = 0; r < runs; ++r)
        kept[r + 1] += kept[r];
    succ.resize(static_cast<size_t>(kept[static_cast<size_t>(runs)]));
    for (std::int32_t r = 0; r < runs; ++r)
        for (std::int32_t k = 0; k < kept[r + 1] - kept[r]; ++k) {
            const std::int32_t to = raw[static_cast<size_t>(all[r] + k)];
            succ[static_cast<size_t>(kept[r] + k)] = to;
            ++need[static_cast<size_t>(to)];
        }
    start = std::move(kept);
}

} // namespace

struct RelaxSchedule::Worker {
    SpinLock lock;
    std::vector<std::int32_t> stack;   // ready runs; the owner pops the back
    size_t head = 0;                   // others steal from here
    std::atomic<std::int32_t> size{0}; // stack.size() - head, for a look without the lock
    std::int64_t done = 0;             // runs this member finished this sweep
    std::int64_t published = 0;        // of those, counted in finished_
    // Planner scratch.
    std::vector<std::int32_t> last;
    std::vector<Link> links, nextLinks, touched;
    char pad[64];
};

RelaxSchedule::RelaxSchedule() = default;
RelaxSchedule::~RelaxSchedule() = default;

void RelaxSchedule::Clear() {
    plain_ = false;
    n_ = 0;
    pts_ = nullptr;
    count_ = 0;
    Buffer<Point3>().swap(copy_);
    runCount_ = 0;
    Buffer<std::uint32_t>().swap(node_);
    Buffer<PlacedSample>().swap(placed_);
    for (auto* v :
         {&runStart_, &linkStart_, &link_, &nextStart_, &next_, &need0_, &needN_, &initial_})
        std::vector<std::int32_t>().swap(*v);
    arrived_.reset();
    sweeps_ = 0;
    workers_.clear();
}

void RelaxSchedule::Plan(const Point3* samples, std::int64_t count, std::int64_t step,
                         const Point2& origin, float cell, int n, ThreadTeam* team) {
    Clear();
    if (!samples || count <= 0 || n < 2 || step < 1) return;
    const int members = team ? team->Size() : 1;
    workers_.resize(static_cast<size_t>(members));
    for (auto& w : workers_)
        w = std::make_unique<Worker>();

    const std::int64_t S = (count + step - 1) / step;
    if (step > 1) {
        copy_.resize(static_cast<size_t>(S));
        ForItems(team, (S + kChunk - 1) / kChunk, [&](std::int64_t c, int) {
            const std::int64_t end = std::min(S, (c + 1) * kChunk);
            for (std::int64_t j = c * kChunk; j < end; ++j)
                copy_[static_cast<size_t>(j)] = samples[j * step];
        });
        pts_ = copy_.data();
    } else {
        pts_ = samples;
    }
    count_ = S;
    n_ = n;
    ox_ = origin.x;
    oy_ = origin.y;
    cell_ = cell;
    const GridFrame frame(origin, cell, n);

    const int shift = TileShift(n);
    const int B = 1 << shift;
    const int tiles = ((n - 2) >> shift) + 1; // cell tiles per side
    auto tileOf = [&](std::uint32_t c) {
        return (CellY(c) >> shift) * tiles + (CellX(c) >> shift);
    };

    // Cells of the samples; a run starts where the tile changes. A grid that runs on
    // one member also keeps the samples located in their cells: its updates are
    // bound by their instructions, not by fetching lines.
    Buffer<std::uint32_t> cells(static_cast<size_t>(S));
    if (!RunsOnTeam(n)) placed_.resize(static_cast<size_t>(S));
    PlacedSample* placed = placed_.empty() ? nullptr : placed_.data();
    const std::int64_t chunks = (S + kChunk - 1) / kChunk;
    std::vector<std::int32_t> chunkRuns(static_cast<size_t>(chunks) + 1, 0);
    ForItems(team, chunks, [&](std::int64_t c, int) {
        const std::int64_t begin = c * kChunk, end = std::min(S, begin + kChunk);
        std::int32_t starts = 0;
        int prev = -1;
        if (begin > 0) {
            const CellPoint q = frame.Locate(pts_[begin - 1].x, pts_[begin - 1].y);
            prev = tileOf(PackCell(q.ix, q.iy));
        }
        for (std::int64_t j = begin; j < end; ++j) {
            const CellPoint q = frame.Locate(pts_[j].x, pts_[j].y);
            const std::uint32_t packed = PackCell(q.ix, q.iy);
            cells[static_cast<size_t>(j)] = packed;
            if (placed) placed[j] = PlacedSample::At(q, pts_[j].z);
            const int t = tileOf(packed);
            starts += t != prev;
            prev = t;
        }
        chunkRuns[static_cast<size_t>(c) + 1] = starts;
    });
    for (std::int64_t c = 0; c < chunks; ++c)
        chunkRuns[c + 1] += chunkRuns[c];
    if (placed) {
        Buffer<Point3>().swap(copy_);
        pts_ = nullptr;
    }
    const std::int32_t R = chunkRuns[static_cast<size_t>(chunks)];
    // Samples that change tile nearly every time would make a plan far larger than
    // the samples (a run costs some 64 bytes) for no gain: such a level runs the
    // plain loop.
    if (R > S / kMinRunSamples + 64) {
        plain_ = true;
        return;
    }
    runCount_ = R;
    runStart_.resize(static_cast<size_t>(R) + 1);
    runStart_[static_cast<size_t>(R)] = static_cast<std::int32_t>(S);
    ForItems(team, chunks, [&](std::int64_t c, int) {
        const std::int64_t begin = c * kChunk, end = std::min(S, begin + kChunk);
        std::int32_t r = chunkRuns[static_cast<size_t>(c)];
        int prev = begin > 0 ? tileOf(cells[static_cast<size_t>(begin) - 1]) : -1;
        for (std::int64_t j = begin; j < end; ++j) {
            const int t = tileOf(cells[static_cast<size_t>(j)]);
            if (t != prev) runStart_[static_cast<size_t>(r++)] = static_cast<std::int32_t>(j);
            prev = t;
        }
    });

    // The runs of every cell tile, in run order.
    std::vector<std::int32_t> tileStart(static_cast<size_t>(tiles) * tiles + 1, 0),
        tileRuns(static_cast<size_t>(R));
    for (std::int32_t r = 0; r < R; ++r)
        ++tileStart[static_cast<size_t>(tileOf(cells[runStart_[r]])) + 1];
    for (size_t t = 0; t + 1 < tileStart.size(); ++t)
        tileStart[t + 1] += tileStart[t];
    {
        std::vector<std::int32_t> fill(tileStart.begin(), tileStart.end() - 1);
        for (std::int32_t r = 0; r < R; ++r)
            tileRuns[static_cast<size_t>(fill[tileOf(cells[runStart_[r]])]++)] = r;
    }

    // Which neighbouring owner tiles each run reaches: bit 0 the one to the right
    // (a sample in its tile's last cell column), bit 1 the one above (last row),
    // bit 2 the one diagonally up and right (the last cell of both).
    std::vector<std::uint8_t> reach(static_cast<size_t>(R));
    ForItems(team, (R + kChunk / 16 - 1) / (kChunk / 16), [&](std::int64_t c, int) {
        const std::int32_t end =
            std::min<std::int32_t>(R, static_cast<std::int32_t>((c + 1) * (kChunk / 16)));
        for (std::int32_t r = static_cast<std::int32_t>(c * (kChunk / 16)); r < end; ++r) {
            unsigned bits = 0;
            for (std::int32_t j = runStart_[r]; j < runStart_[r + 1]; ++j) {
                const std::uint32_t cc = cells[static_cast<size_t>(j)];
                const bool right = (CellX(cc) & (B - 1)) == B - 1,
                           up = (CellY(cc) & (B - 1)) == B - 1;
                bits |= (right ? 1u : 0u) | (up ? 2u : 0u) | (right && up ? 4u : 0u);
            }
            reach[static_cast<size_t>(r)] = static_cast<std::uint8_t>(bits);
        }
    });

    // Links, by the tile that owns each node. Owner tiles cover the nodes, one more
    // per side than the cell tiles when the last node column starts a tile.
    const int owners = ((n - 1) >> shift) + 1;
    ForItems(team, static_cast<std::int64_t>(owners) * owners, [&](std::int64_t o, int member) {
        Worker& w = *workers_[static_cast<size_t>(member)];
        const int tx = static_cast<int>(o % owners), ty = static_cast<int>(o / owners);
        const int x0 = tx << shift, y0 = ty << shift;
        // The cell tiles whose cells have nodes in this tile, with their run lists.
        const std::int32_t* list[4];
        const std::int32_t* listEnd[4];
        unsigned listBit[4]; // the reach bit a run of the list needs (0: its own tile)
        int lists = 0;
        for (int dy = 0; dy <= 1; ++dy)
            for (int dx = 0; dx <= 1; ++dx) {
                const int cx = tx - dx, cy = ty - dy;
                if (cx < 0 || cy < 0 || cx >= tiles || cy >= tiles) continue;
                const size_t t = static_cast<size_t>(cy) * tiles + cx;
                if (tileStart[t] == tileStart[t + 1]) continue;
                list[lists] = tileRuns.data() + tileStart[t];
                listEnd[lists] = tileRuns.data() + tileStart[t + 1];
                listBit[lists] = dx && dy ? 4u : dx ? 1u : dy ? 2u : 0u;
                ++lists;
            }
        // Runs of the neighbours that do not reach this tile.
        auto skip = [&](int l) {
            if (listBit[l])
                while (list[l] != listEnd[l] &&
                       !(reach[static_cast<size_t>(*list[l])] & listBit[l]))
                    ++list[l];
        };
        for (int l = 0; l < lists; ++l)
            skip(l);
        if (lists == 0) return;
        // last: per node of the tile the last run that touched it (-1: none yet);
        // touched: the nodes touched, in the order first touched, with the run
        // that did it.
        if (w.last.size() != static_cast<size_t>(B) * B)
            w.last.assign(static_cast<size_t>(B) * B, -1);
        w.touched.clear();
        for (;;) {
            // The next run in run order among the lists.
            int pick = -1;
            for (int l = 0; l < lists; ++l)
                if (list[l] != listEnd[l] && (pick < 0 || *list[l] < *list[pick])) pick = l;
            if (pick < 0) break;
            const std::int32_t r = *list[pick]++;
            skip(pick);
            std::int32_t seen[8];
            int seenCount = 0;
            std::uint32_t before = ~0u;
            for (std::int32_t j = runStart_[r]; j < runStart_[r + 1]; ++j) {
                const std::uint32_t c = cells[static_cast<size_t>(j)];
                // The same cell as the sample before: its nodes are this run's already.
                if (c == before) continue;
                before = c;
                const int cx = CellX(c) - x0, cy = CellY(c) - y0;
                for (int k = 0; k < 4; ++k) {
                    const int x = cx + (k & 1), y = cy + (k >> 1);
                    if (static_cast<unsigned>(x) >= static_cast<unsigned>(B) ||
                        static_cast<unsigned>(y) >= static_cast<unsigned>(B))
                        continue;
                    std::int32_t& at = w.last[static_cast<size_t>(y) * B + x];
                    const std::int32_t prev = at;
                    if (prev == r) continue;
                    at = r;
                    if (prev < 0) {
                        w.touched.push_back({static_cast<std::int32_t>(y * B + x), r});
                        continue;
                    }
                    bool known = false;
                    for (int s = 0; s < seenCount; ++s)
                        known |= seen[s] == prev;
                    if (!known) {
                        if (seenCount < 8) seen[seenCount++] = prev;
                        w.links.push_back({prev, r});
                    }
                }
            }
        }
        // Into the next pass: the first run that touches a node waits for the last
        // one of the pass before (a repeated pair counts once when collected).
        Link previous{-1, -1};
        for (const Link& t : w.touched) {
            std::int32_t& at = w.last[static_cast<size_t>(t.from)];
            const Link l{at, t.to};
            at = -1;
            if (l == previous) continue;
            previous = l;
            w.nextLinks.push_back(l);
        }
    });

    // A grid that a team shares keeps its samples' cells, as the offsets of their
    // lower-left nodes, for fetching the nodes ahead.
    if (RunsOnTeam(n)) {
        ForItems(team, chunks, [&](std::int64_t c, int) {
            const std::int64_t begin = c * kChunk, end = std::min(S, begin + kChunk);
            for (std::int64_t j = begin; j < end; ++j) {
                const std::uint32_t cc = cells[static_cast<size_t>(j)];
                cells[static_cast<size_t>(j)] =
                    static_cast<std::uint32_t>(CellY(cc)) * static_cast<std::uint32_t>(n) +
                    static_cast<std::uint32_t>(CellX(cc));
            }
        });
        node_ = std::move(cells);
    }

    std::vector<std::vector<Link>> lists, nextLists;
    for (auto& w : workers_) {
        lists.push_back(std::move(w->links));
        nextLists.push_back(std::move(w->nextLinks));
        std::vector<std::int32_t>().swap(w->last);
        std::vector<Link>().swap(w->touched);
    }
    need0_.assign(static_cast<size_t>(R), 0);
    Collect(team, R, lists, linkStart_, link_, need0_);
    needN_ = need0_;
    Collect(team, R, nextLists, nextStart_, next_, needN_);
    for (std::int32_t r = 0; r < R; ++r)
        if (need0_[r] == 0) initial_.push_back(r);
    arrived_ = std::make_unique<std::atomic<std::int32_t>[]>(static_cast<size_t>(R) * 4);
    for (size_t q = 0; q < static_cast<size_t>(R) * 4; ++q)
        arrived_[q].store(0, std::memory_order_relaxed);
    sweeps_ = 0;
}

template <bool kShared> void RelaxSchedule::Complete(int run, int member, int& keep) {
    const std::int32_t R = runCount_;
    const int pass = run / R, r = run % R;
    const std::int32_t round = sweeps_ + 1;
    Worker& me = *workers_[static_cast<size_t>(member)];
    auto arrive = [&](int target, std::int32_t need) {
        std::atomic<std::int32_t>& count = arrived_[static_cast<size_t>(target)];
        // A lone member needs no read-modify-write: nobody else counts.
        const std::int32_t now = kShared ? count.fetch_add(1, std::memory_order_acq_rel) + 1
                                         : count.load(std::memory_order_relaxed) + 1;
        if (!kShared) count.store(now, std::memory_order_relaxed);
        if (static_cast<std::int64_t>(now) != static_cast<std::int64_t>(round) * need) return;
        if (keep < 0) {
            keep = target;
            return;
        }
        if (kShared) {
            std::lock_guard<SpinLock> guard(me.lock);
            me.stack.push_back(target);
            me.size.fetch_add(1, std::memory_order_relaxed);
        } else {
            me.stack.push_back(target);
        }
    };
    const std::vector<std::int32_t>& need = pass == 0 ? need0_ : needN_;
    for (std::int32_t e = linkStart_[r]; e < linkStart_[r + 1]; ++e)
        arrive(pass * R + link_[e], need[link_[e]]);
    if (pass < 3)
        for (std::int32_t e = nextStart_[r]; e < nextStart_[r + 1]; ++e)
            arrive((pass + 1) * R + next_[e], needN_[next_[e]]);
    ++me.done;
}

template <int kOpen, bool kShared> void RelaxSchedule::Work(float* h, int member, int members) {
    Worker& me = *workers_[static_cast<size_t>(member)];
    const std::int64_t total = static_cast<std::int64_t>(runCount_) * 4;
    const GridFrame frame(Point2(ox_, oy_), cell_, n_);
    const Point3* pts = pts_;
    const PlacedSample* placed = placed_.empty() ? nullptr : placed_.data();

    auto pop = [&](Worker& w, bool back) -> int {
        if (!kShared) {
            if (w.stack.empty()) return -1;
            const int q = w.stack.back();
            w.stack.pop_back();
            return q;
        }
        if (w.size.load(std::memory_order_relaxed) <= 0) return -1;
        std::lock_guard<SpinLock> guard(w.lock);
        if (w.stack.size() <= w.head) return -1;
        int q;
        if (back) {
            q = w.stack.back();
            w.stack.pop_back();
        } else {
            q = w.stack[w.head++];
        }
        w.size.fetch_sub(1, std::memory_order_relaxed);
        return q;
    };
    auto spare = [&]() -> int {
        return me.size.load(std::memory_order_relaxed) >= kSpare ? pop(me, true) : -1;
    };
    auto take = [&]() -> int {
        int q = pop(me, true);
        if (q >= 0) return q;
        if (cursor_.load(std::memory_order_relaxed) < static_cast<std::int32_t>(initial_.size())) {
            const std::int32_t c = cursor_.fetch_add(1, std::memory_order_relaxed);
            if (c < static_cast<std::int32_t>(initial_.size()))
                return initial_[static_cast<size_t>(c)];
        }
        for (int d = 1; d < members; ++d) {
            q = pop(*workers_[static_cast<size_t>((member + d) % members)], false);
            if (q >= 0) return q;
        }
        return -1;
    };

    // Asks for the lines of sample j's four nodes, to be written soon.
    const std::uint32_t* nodes = kShared && !node_.empty() ? node_.data() : nullptr;
    const size_t row = static_cast<size_t>(n_);
    auto fetch = [&](std::int32_t j) {
        const float* k = h + nodes[j];
        __builtin_prefetch(k, 1);
        __builtin_prefetch(k + row, 1);
    };

    struct Open {
        int run;
        std::int32_t next, end;
    } open[kOpen];
    int active = 0, keep = -1, idle = 0;
    for (;;) {
        while (active < kOpen) {
            int q = keep;
            keep = -1;
            // With a run open, a member of a team takes more only from its own
            // spare ones, so that the others are not kept waiting.
            if (q < 0) q = !kShared || active == 0 ? take() : spare();
            if (q < 0) break;
            const int r = q % runCount_;
            const std::int32_t first = runStart_[static_cast<size_t>(r)];
            const std::int32_t end = runStart_[static_cast<size_t>(r) + 1];
            open[active++] = {q, first, end};
            if (nodes) {
                // The first cells of the run, each once.
                std::uint32_t before = ~0u;
                for (std::int32_t j = first; j < std::min(end, first + kFetchAhead); ++j)
                    if (nodes[j] != before) {
                        before = nodes[j];
                        fetch(j);
                    }
            }
        }
        if (active == 0) {
            if (failed_ && failed_->load(std::memory_order_relaxed)) return;
            // Out of work: count what this member finished where the others look.
            if (me.done != me.published) {
                finished_.fetch_add(me.done - me.published, std::memory_order_release);
                me.published = me.done;
            }
            if (me.done == total) return;
            if (++idle % kIdlePauses == 0) {
                if (finished_.load(std::memory_order_acquire) == total) return;
                // Long without work: give the core away, in case the machine has
                // more threads than cores.
                if (idle >= kIdleYield) std::this_thread::yield();
            }
            Pause();
            continue;
        }
        idle = 0;
        // Advance the open runs in turn until the shortest is done.
        std::int32_t steps = std::numeric_limits<std::int32_t>::max();
        for (int a = 0; a < active; ++a)
            steps = std::min(steps, open[a].end - open[a].next);
        if (nodes) {
            for (std::int32_t s = 0; s < steps; ++s)
                for (int a = 0; a < active; ++a) {
                    const std::int32_t j = open[a].next++;
                    if (j + kFetchAhead < open[a].end) fetch(j + kFetchAhead);
                    frame.Relax(h, pts[j]);
                }
        } else if (placed) {
            for (std::int32_t s = 0; s < steps; ++s)
                for (int a = 0; a < active; ++a)
                    frame.Relax(h, placed[open[a].next++]);
        } else {
            for (std::int32_t s = 0; s < steps; ++s)
                for (int a = 0; a < active; ++a)
                    frame.Relax(h, pts[open[a].next++]);
        }
        for (int a = 0; a < active;) {
            if (open[a].next == open[a].end) {
                Complete<kShared>(open[a].run, member, keep);
                open[a] = open[--active];
            } else {
                ++a;
            }
        }
    }
}

bool RelaxSchedule::PlannedFor(const Point2& origin, float cell, int n) const {
    const float here[3] = {ox_, oy_, cell_}, there[3] = {origin.x, origin.y, cell};
    return n_ == n && std::memcmp(here, there, sizeof here) == 0;
}

bool RelaxSchedule::RunsOnTeam(int n) {
    return n >= kParallelNodes;
}

void RelaxSchedule::Run(float* h, ThreadTeam* team) {
    if (!h) return;
    if (plain_) {
        const GridFrame frame(Point2(ox_, oy_), cell_, n_);
        for (int pass = 0; pass < 4; ++pass) {
            if (!placed_.empty()) {
                for (const PlacedSample& p : placed_)
                    frame.Relax(h, p);
            } else {
                for (std::int64_t j = 0; j < count_; ++j)
                    frame.Relax(h, pts_[j]);
            }
        }
        return;
    }
    if (runCount_ == 0) return;
    // The counts grow by the runs' links every sweep (a run has at most some 2^15
    // links: four nodes per cell of a tile and their passes); start them over long
    // before they could overflow.
    if (sweeps_ >= (1 << 14)) {
        for (size_t q = 0; q < static_cast<size_t>(runCount_) * 4; ++q)
            arrived_[q].store(0, std::memory_order_relaxed);
        sweeps_ = 0;
    }
    const int members = RunsOnTeam(n_) && team ? team->Size() : 1;
    while (static_cast<int>(workers_.size()) < members)
        workers_.push_back(std::make_unique<Worker>());
    for (auto& w : workers_) {
        w->stack.clear();
        w->head = 0;
        w->size.store(0, std::memory_order_relaxed);
        w->done = 0;
        w->published = 0;
    }
    cursor_.store(0, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    if (members <= 1) {
        Work<kSlots, false>(h, 0, 1);
    } else {
        // A member that fails (a stack cannot grow) stops; the others stop once
        // out of work, and the failure is thrown here: the sweep is lost, as the
        // build that meets it is.
        FirstFailure failure;
        failed_ = &failure.Flag();
        team->RunEach([&](int member) {
            if (member < members)
                failure.Guard([&] { Work<kTeamSlots, true>(h, member, members); });
        });
        failed_ = nullptr;
        failure.Rethrow();
    }
    ++sweeps_;
}
