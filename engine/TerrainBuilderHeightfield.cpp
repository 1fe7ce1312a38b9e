// Spline sampling and the multigrid heightfield.
//
// The height lines become evenly spaced samples (SplineCollector); a square grid
// over them starts at 2 x 2 nodes and is refined level by level (bilinear
// prolongation), each level relaxing the grid towards the samples (a damped
// bilinear back-projection of every sample's misfit, samples visited in order, so
// later samples see earlier corrections) and smoothing it with a second-difference
// filter along rows, columns and both diagonals. This is the coarse-to-fine
// scattered-data gridding of the multilevel B-spline / multigrid family (Lee,
// Wolberg and Shin 1997; Briggs, Henson and McCormick, "A Multigrid Tutorial"),
// reduced to one relaxation rule and one smoother.
//
// Arithmetic is single precision in the textual order throughout; the sampler's
// spacing and running distance are doubles. Grids: n*n floats, row order, y*n + x.
//
// Speed: the grid phases are memory-bound. RefineGrid writes the new grid in one
// pass; SmoothGrid streams the grid once, keeping the second differences of three
// rows in a small ring, and gives every node exactly the sum that the four-pass
// delta-array formulation gives (same terms, same order). On a thread team both
// split the grid into row bands: refinement writes the even rows, then the odd
// ones; a smoothing band reads the old rows beside it from copies taken before any
// band writes. The sampler carries its running distance across the segments first
// and then writes the segments' samples side by side (SplineCollector::SampleEvery).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "GridCell.h"
#include "SplineCollector.h"
#include "TerrainBuilder.h"
#include "ThreadTeam.h"

namespace {

// Throws std::bad_alloc when `bytes` exceed the build's memory budget, before the
// allocation is tried: the system may promise memory it cannot deliver.
void RequireBytes(std::uint64_t bytes) {
    if (bytes > BuildMemoryBudget()) throw std::bad_alloc();
}

std::uint64_t FloatGridBytes(int n) {
    return static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) * sizeof(float);
}

} // namespace

bool TerrainBuilder::SampleSplines(IParamBlock2* pb, int it) {
    if (!pb) return false;
    const auto started = std::chrono::steady_clock::now();
    SplineCollector collector;
    if (!collector.CollectSplineNodes(pb)) return false;
    if (!collector.LengthsFinite()) {
        Fail(BuildFailure::ArithmeticRange, "a height line segment is too long for float "
                                            "arithmetic (its squared length overflows)");
        return false;
    }

    // The domain square, centred on the lines' box, 1.1 times its larger side.
    FBox2 box = collector.Bounds();
    Point2 size = box.pmax - box.pmin;
    float side = size.x;
    if (size.x < size.y) side = size.y;
    side = side * 1.1f;
    Point2 corner = (box.pmax + box.pmin) * 0.5f - Point2(side, side) * 0.5f;

    // Spacing: one eighth of the final cell.
    float c = 8.0f;
    for (int k = 0; k < it; ++k)
        c *= 2.0f;
    const double s = side / c;
    // A domain of zero size (every segment end at one XY point) or one that is no
    // finite number has no spacing to sample with.
    if (!(s > 0.0)) return false;
    if (!std::isfinite(s)) {
        Fail(BuildFailure::ArithmeticRange,
             "the height lines span more than float arithmetic holds");
        return false;
    }

    const std::int32_t count = collector.CountSamples(s);
    // Level L relaxes the positions that are multiples of 2^(it - L), so with a
    // level at all the odd ones are never read.
    const std::int32_t step = it >= 1 ? 2 : 1;
    const std::int32_t kept = count / step + (count % step != 0);
    RequireBytes(static_cast<std::uint64_t>(kept) * sizeof(Point3));
    SampleVector taken(static_cast<size_t>(kept));
    std::unique_ptr<ThreadTeam> team;
    if (threads > 1) team = std::make_unique<ThreadTeam>(threads);
    const std::int32_t written = collector.SampleEvery(s, taken.data(), count, step, team.get());
    taken.resize(static_cast<size_t>(written / step + (written % step != 0)));

    extent = side;
    origin = corner;
    samples = std::move(taken);
    sampleCount = static_cast<int>(samples.size());
    sampleStride = step;
    if (times)
        times->sampling +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return true;
}

void TerrainBuilder::InitGrid() {
    heights.assign(4, 0.0f);
    n = 2;
    cell = extent / static_cast<float>(n - 1);
}

void TerrainBuilder::RefineGrid(ThreadTeam* team) {
    const int m = n;
    const int nn = 2 * (m - 1) + 1;
    RequireBytes(FloatGridBytes(m) + FloatGridBytes(nn) +
                 static_cast<std::uint64_t>(samples.size()) * sizeof(Point3));
    std::vector<float> grid(static_cast<size_t>(nn) * static_cast<size_t>(nn));
    const float* old = heights.data();
    float* g = grid.data();
    // Even rows 2y: old nodes, then the midpoints between them. Odd rows 2y - 1
    // between the even rows 2y - 2 and 2y once both are final.
    auto even = [&](int y) {
        float* row = g + static_cast<size_t>(2 * y) * nn;
        const float* src = old + static_cast<size_t>(y) * m;
        for (int x = 0; x < m; ++x)
            row[2 * x] = src[x];
        for (int x = 0; x + 1 < m; ++x)
            row[2 * x + 1] = (row[2 * x] + row[2 * x + 2]) * 0.5f;
    };
    auto odd = [&](int y) {
        const float* below = g + static_cast<size_t>(2 * y - 2) * nn;
        const float* above = below + 2 * static_cast<size_t>(nn);
        float* mid = g + static_cast<size_t>(2 * y - 1) * nn;
        for (int x = 0; x < nn; ++x)
            mid[x] = (below[x] + above[x]) * 0.5f;
    };
    const int bandRows = 16;
    const int bands = (m + bandRows - 1) / bandRows;
    if (team && team->Size() > 1 && bands > 1) {
        team->Run(bands, [&](int b) {
            for (int y = b * bandRows; y < std::min(m, (b + 1) * bandRows); ++y)
                even(y);
        });
        team->Run(bands, [&](int b) {
            for (int y = std::max(1, b * bandRows); y < std::min(m, (b + 1) * bandRows); ++y)
                odd(y);
        });
    } else {
        for (int y = 0; y < m; ++y) {
            even(y);
            if (y > 0) odd(y);
        }
    }
    cell = cell * 0.5f;
    n = nn;
    heights = std::move(grid);
}

void TerrainBuilder::RelaxGrid(int stride) {
    if (stride < 1) stride = 1;
    if (n < 2 || sampleCount <= 0) return;
    float* h = heights.data();
    const GridFrame frame(origin, cell, n);
    const Point3* s = samples.data();
    const std::int64_t count = sampleCount;
    const std::int64_t step = std::max(1, stride / std::max(1, sampleStride));
    for (int pass = 0; pass < 4; ++pass)
        for (std::int64_t i = 0; i < count; i += step)
            frame.Relax(h, s[i]);
}

// The smoother, node by node. For a middle node m between p and q on a line,
// d = (h[m] - (h[p] + h[q]) * 0.5) * w gives p and q +d and m -2d; a node's delta
// D sums its terms pass by pass (rows w = 0.125, columns 0.125, the diagonal
// (-1,-1)-(+1,+1) 0.0625, the diagonal (-1,+1)-(+1,-1) 0.0625), within a pass in
// the order the row-order visit of middle nodes reaches them:
//
//   rows       +R(x-1,y)     -2R(x,y)  +R(x+1,y)
//   columns    +C(x,y-1)     -2C(x,y)  +C(x,y+1)
//   diagonal   +E(x-1,y-1)   -2E(x,y)  +E(x+1,y+1)
//   diagonal   +F(x+1,y-1)   -2F(x,y)  +F(x-1,y+1)
//
// each term only where its middle node exists (R: 1 <= x <= n-2; C: 1 <= y <= n-2;
// E, F: both). Then h += D * 0.5. D starts at +0 so that signed zeros come out as
// in an accumulated array.
//
// R needs only its own row; C, E, F of row y need the old rows y-1 .. y+1. Row b
// is written after the terms of row b+1 are taken, so the old values they need are
// still in place and no copy of the grid is made. A band of rows [b0, b1) streams
// the same way; the old rows it reads beside it (b0-2, b0-1, b1, b1+1), which the
// neighbouring bands write, come from copies.
namespace {

// Smooths rows [b0, b1) of h in place, with 10 n floats of scratch in buf. old(y)
// gives old row y for every row the band reads outside itself; beforeWrite(y) is
// called before row y is written.
template <class OldRow, class BeforeWrite>
void SmoothBand(float* h, int n, int b0, int b1, float* buf, OldRow&& old,
                BeforeWrite&& beforeWrite) {
    const size_t N = static_cast<size_t>(n);
    auto oldRow = [&](int y) -> const float* {
        return y >= b0 && y < b1 ? h + static_cast<size_t>(y) * N : old(y);
    };
    // Ring of three rows of C, E, F (row y in slot y % 3) and one row of R.
    float* Cr[3] = {buf, buf + N, buf + 2 * N};
    float* Er[3] = {buf + 3 * N, buf + 4 * N, buf + 5 * N};
    float* Fr[3] = {buf + 6 * N, buf + 7 * N, buf + 8 * N};
    float* R = buf + 9 * N;

    auto terms = [&](int y) { // C, E, F of middle row y (1 <= y <= n-2), from old rows
        const float* up = oldRow(y - 1);
        const float* mid = oldRow(y);
        const float* dn = oldRow(y + 1);
        float* C = Cr[y % 3];
        float* E = Er[y % 3];
        float* F = Fr[y % 3];
        for (int x = 0; x < n; ++x) {
            float d = mid[x] - (up[x] + dn[x]) * 0.5f;
            C[x] = d * 0.125f;
        }
        for (int x = 1; x + 1 < n; ++x) {
            float d = mid[x] - (up[x - 1] + dn[x + 1]) * 0.5f;
            E[x] = d * 0.0625f;
            float e = mid[x] - (dn[x - 1] + up[x + 1]) * 0.5f;
            F[x] = e * 0.0625f;
        }
    };

    // The ring holds the terms of rows b - 1 and b when row b is written.
    if (b0 >= 2) terms(b0 - 1);
    if (b0 >= 1 && b0 <= n - 2) terms(b0);
    for (int b = b0; b < b1; ++b) {
        if (b + 1 <= n - 2) terms(b + 1);
        float* row = h + static_cast<size_t>(b) * N;
        for (int x = 1; x + 1 < n; ++x) {
            float d = row[x] - (row[x - 1] + row[x + 1]) * 0.5f;
            R[x] = d * 0.125f;
        }
        beforeWrite(b);
        const bool hasC = b >= 1 && b <= n - 2; // row b holds middle nodes of columns
        const bool hasCm = b >= 2;              // row b-1 does
        const bool hasCp = b <= n - 3;          // row b+1 does
        const float* C0 = Cr[b % 3];
        const float* Cm = Cr[(b + 2) % 3];
        const float* Cp = Cr[(b + 1) % 3];
        const float* E0 = Er[b % 3];
        const float* Em = Er[(b + 2) % 3];
        const float* Ep = Er[(b + 1) % 3];
        const float* F0 = Fr[b % 3];
        const float* Fm = Fr[(b + 2) % 3];
        const float* Fp = Fr[(b + 1) % 3];

        auto general = [&](int a) {
            const bool inA = a >= 1 && a <= n - 2;
            const bool loA = a >= 2;     // a-1 is a middle column
            const bool hiA = a <= n - 3; // a+1 is a middle column
            float D = 0.0f;
            if (loA) D += R[a - 1];
            if (inA) D -= 2.0f * R[a];
            if (hiA) D += R[a + 1];
            if (hasCm) D += Cm[a];
            if (hasC) D -= 2.0f * C0[a];
            if (hasCp) D += Cp[a];
            if (hasCm && loA) D += Em[a - 1];
            if (hasC && inA) D -= 2.0f * E0[a];
            if (hasCp && hiA) D += Ep[a + 1];
            if (hasCm && hiA) D += Fm[a + 1];
            if (hasC && inA) D -= 2.0f * F0[a];
            if (hasCp && loA) D += Fp[a - 1];
            row[a] = row[a] + D * 0.5f;
        };

        if (b < 2 || b > n - 3 || n < 5) {
            for (int a = 0; a < n; ++a)
                general(a);
            continue;
        }
        general(0);
        general(1);
        for (int a = 2; a <= n - 3; ++a) {
            float D = 0.0f;
            D += R[a - 1];
            D -= 2.0f * R[a];
            D += R[a + 1];
            D += Cm[a];
            D -= 2.0f * C0[a];
            D += Cp[a];
            D += Em[a - 1];
            D -= 2.0f * E0[a];
            D += Ep[a + 1];
            D += Fm[a + 1];
            D -= 2.0f * F0[a];
            D += Fp[a - 1];
            row[a] = row[a] + D * 0.5f;
        }
        general(n - 2);
        general(n - 1);
    }
}

// Rows per band of the threaded smoother at least: enough that the four copied rows
// of a band stay a small share of its traffic.
constexpr int kSmoothBandRows = 32;

} // namespace

void SmoothGrid(float* h, int n) {
    SmoothGrid(h, n, nullptr);
}

void SmoothGrid(float* h, int n, ThreadTeam* team) {
    if (!h || n <= 0) return;
    const size_t N = static_cast<size_t>(n);
    if (n < 3) {
        for (size_t i = 0; i < N * N; ++i)
            h[i] = h[i] + 0.0f * 0.5f;
        return;
    }
    const int bands = team && team->Size() > 1 ? std::min(team->Size(), n / kSmoothBandRows) : 1;
    if (bands <= 1) {
        std::vector<float> buf(10 * N);
        SmoothBand(
            h, n, 0, n, buf.data(), [](int) -> const float* { return nullptr; }, [](int) {});
        return;
    }
    // One band per member, in one step: band k (rows [k n / bands, (k + 1) n /
    // bands)) first copies the old rows it reads beside it (b0 - 2, b0 - 1, b1,
    // b1 + 1, those that exist, in slots 0 to 3) and says so; it writes its first
    // two rows only once the band below has copied them, its last two only once the
    // band above has. Everything is allocated here: the team's calls must not throw.
    auto begin = [&](int k) { return static_cast<int>(static_cast<std::int64_t>(k) * n / bands); };
    std::vector<float> buffers(static_cast<size_t>(bands) * 14 * N);
    std::unique_ptr<std::atomic<bool>[]> copied(new std::atomic<bool>[static_cast<size_t>(bands)]);
    for (int k = 0; k < bands; ++k)
        copied[k].store(false, std::memory_order_relaxed);
    auto slot = [&](int k, int y) -> float* {
        const int b0 = begin(k), b1 = begin(k + 1);
        const int i = y < b0 ? y - (b0 - 2) : 2 + (y - b1);
        return buffers.data() + (static_cast<size_t>(k) * 14 + static_cast<size_t>(i)) * N;
    };
    auto await = [&](int k) {
        for (int spin = 0; !copied[k].load(std::memory_order_acquire); ++spin)
            if (spin > 64) std::this_thread::yield();
    };
    team->RunEach([&](int k) {
        if (k >= bands) return;
        const int b0 = begin(k), b1 = begin(k + 1);
        for (int y : {b0 - 2, b0 - 1, b1, b1 + 1})
            if (y >= 0 && y < n)
                std::copy(h + static_cast<size_t>(y) * N, h + static_cast<size_t>(y + 1) * N,
                          slot(k, y));
        copied[k].store(true, std::memory_order_release);
        SmoothBand(
            h, n, b0, b1, buffers.data() + (static_cast<size_t>(k) * 14 + 4) * N,
            [&](int y) -> const float* { return slot(k, y); },
            [&](int y) {
                if (y == b0 && k > 0) await(k - 1);
                if (y == b1 - 2 && k + 1 < bands) await(k + 1);
            });
    });
}

float TerrainBuilder::GridHeight(const Point2& p) const {
    if (!built || n < 2 || heights.size() < static_cast<size_t>(n) * static_cast<size_t>(n))
        return 0.0f;
    const GridFrame frame(origin, cell, n);
    const CellPoint q = frame.Locate(p.x, p.y);
    return q.Blend(heights.data() + q.node, frame.row);
}
