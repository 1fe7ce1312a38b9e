// The size field: the wanted edge length of the terrain mesh at every grid node
// and in every direction, stored as one metric frame per node.
//
// From the heightfield's 3x3 second differences each interior node gets a
// curvature metric (capped so that no edge is wanted shorter than a cell); the
// border nodes get the isotropic length of a tenth of the grid's side. For each of
// 32 directions over half a turn the wanted lengths are limited so that they grow
// by at most 0.3 cells per cell of distance (eight directional sweeps), and the
// frame keeps the direction whose length vector reaches highest in y.
//
// Threads. Each sweep of the growth limit carries values along independent lines
// (rows, columns, diagonals or anti-diagonals); a line's pairs must be visited in
// the sweep's order, lines in any order. The grid is cut into horizontal strips,
// one per thread, each strip kept by the same thread through the whole phase so
// that its values stay in that core's cache. Rows lie inside a strip. A line
// crossing strips is carried as a pipeline: a strip handles the destination
// columns block by block and starts a block once the strip it reads from has
// finished that block (and the one its lines come from) -- for downward sweeps
// the strip above, for upward ones the strip below:
//
//      strip 0   [b0][b1][b2][b3] ...        block counts per strip, in one
//      strip 1       [b0][b1][b2][b3] ...    counter running through the six
//      strip 2           [b0][b1][b2] ...    cross sweeps of a pass
//
// Every pair is still evaluated after its source's final value and before any
// later reader, so the result is the serial sweep's, bit for bit, whatever the
// number of threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "SizeField.h"
#include "TerrainBuilder.h"
#include "ThreadTeam.h"
#include "UninitializedAllocator.h"
#include "platform/core/Interface.h"

namespace {

constexpr float kPiF = 3.1415927f;  // single-precision pi

// The destination keeps the smaller of its value and the source's plus d.
// Written as an unconditional select so that a row of independent pairs can be
// vectorised; it stores the same value the strict test would keep.
inline void Relax(const float* src, float* dst, float d) {
    float v = *src + d;
    *dst = v < *dst ? v : *dst;
}

// Rows are swept in groups of this many, side by side, so that their independent
// chains of dependent additions overlap.
constexpr int kRowGroup = 8;

// Sweeps +x then -x along the rows [y0, y1) of an n-wide grid whose rows lie
// `stride` floats apart.
void RowSweeps(float* S, int n, size_t stride, float step, int y0, int y1) {
    if (n < 2) return;
    for (int g = y0; g < y1; g += kRowGroup) {
        float* rows[kRowGroup];
        float carry[kRowGroup];
        const int count = std::min(kRowGroup, y1 - g);
        for (int r = 0; r < count; ++r) rows[r] = S + static_cast<size_t>(g + r) * stride;
        for (int r = 0; r < count; ++r) carry[r] = rows[r][0];
        for (int x = 1; x < n; ++x)
            for (int r = 0; r < count; ++r) {
                float v = carry[r] + step;
                float d = rows[r][x];
                carry[r] = rows[r][x] = v < d ? v : d;
            }
        for (int r = 0; r < count; ++r) carry[r] = rows[r][n - 1];
        for (int x = n - 2; x >= 0; --x)
            for (int r = 0; r < count; ++r) {
                float v = carry[r] + step;
                float d = rows[r][x];
                carry[r] = rows[r][x] = v < d ? v : d;
            }
    }
}

// The six sweeps across rows, in their order: (dx, dy) of source to destination.
struct CrossSweep {
    int dx, dy;
    bool diagonal;
};
constexpr CrossSweep kCrossSweeps[6] = {
    {0, 1, false}, {0, -1, false},  // +y, -y
    {1, 1, true},  {-1, -1, true},  // +x+y, -x-y
    {-1, 1, true}, {1, -1, true},   // -x+y, +x-y
};

// Columns per pipeline block for strips of up to kBlockRows rows; taller strips
// take proportionally wider blocks, so that one pass over a block does not touch
// more pages than the address translation caches hold.
constexpr int kBlock = 32;
constexpr int kBlockRows = 256;

// The diagonal step: step * sqrt(2) with sqrt(2) in double, stored as a float.
float DiagonalStep(float step) { return static_cast<float>(step * std::sqrt(2.0)); }

// One cross sweep over the destinations of rows [y0, y1) and columns [x0, x1):
// each destination (x, y) takes its source (x - dx, y - dy), rows in the sweep's
// order.
void SweepBlock(float* S, int n, size_t stride, const CrossSweep& sw, float d, int y0, int y1, int x0, int x1) {
    // Destinations whose source lies inside the grid.
    x0 = std::max(x0, sw.dx > 0 ? 1 : 0);
    x1 = std::min(x1, sw.dx < 0 ? n - 1 : n);
    if (x0 >= x1) return;
    auto row = [&](int y) {
        const float* src = S + static_cast<size_t>(y - sw.dy) * stride;
        float* dst = S + static_cast<size_t>(y) * stride;
        for (int x = x0; x < x1; ++x) Relax(src + (x - sw.dx), dst + x, d);
    };
    if (sw.dy > 0) {
        for (int y = std::max(y0, 1); y < y1; ++y) row(y);
    } else {
        for (int y = std::min(y1, n - 1) - 1; y >= y0; --y) row(y);
    }
}

// The strips of one phase and their pipeline counters.
class Strips {
public:
    Strips(int n, size_t stride, int members)
        : n_(n),
          stride_(stride),
          count_(std::max(1, std::min(members, n / 8))),
          width_(kBlock * std::max(1, (n / count_ + 1) / kBlockRows)),
          done_(new Counter[count_]) {}

    int Count() const { return count_; }
    int Begin(int s) const { return static_cast<int>(static_cast<long long>(n_) * s / count_); }
    int End(int s) const { return Begin(s + 1); }
    void Reset() {
        for (int s = 0; s < count_; ++s) done_[s].v.store(0, std::memory_order_relaxed);
    }

    // The six cross sweeps of one growth-limit pass on strip s.
    void CrossSweeps(float* S, float step, int s) {
        const float dstep = DiagonalStep(step);
        const int blocks = (n_ + width_ - 1) / width_;
        int counted = 0;
        for (const CrossSweep& sw : kCrossSweeps) {
            const int from = sw.dy > 0 ? s - 1 : s + 1;  // the strip whose rows we read
            const bool wait = from >= 0 && from < count_;
            const float d = sw.diagonal ? dstep : step;
            for (int p = 0; p < blocks; ++p) {
                // Lines run toward +x from lower blocks, toward -x from higher ones.
                const int b = sw.dx < 0 ? blocks - 1 - p : p;
                const int need = counted + p + 1;
                if (wait) Await(done_[from].v, need);
                SweepBlock(S, n_, stride_, sw, d, Begin(s), End(s), b * width_, std::min(n_, (b + 1) * width_));
                done_[s].v.store(need, std::memory_order_release);
                done_[s].v.notify_all();
            }
            counted += blocks;
        }
    }

private:
    // Waits until counter reaches need: a short spin for the common case of a
    // neighbour a block ahead, then a blocking wait, so that a strip whose
    // neighbour's thread is not running does not burn the core it needs.
    static void Await(std::atomic<int>& counter, int need) {
        for (int spin = 0; spin < 4096; ++spin) {
            if (counter.load(std::memory_order_acquire) >= need) return;
            if (spin >= 16) std::this_thread::yield();
        }
        for (int seen = counter.load(std::memory_order_acquire); seen < need;
             seen = counter.load(std::memory_order_acquire))
            counter.wait(seen, std::memory_order_acquire);
    }

    struct alignas(64) Counter {
        std::atomic<int> v{0};
    };
    int n_;
    size_t stride_;
    int count_;
    int width_;  // columns per block
    std::unique_ptr<Counter[]> done_;
};

// The row stride of the phase's size array: a few cache lines more than a whole
// number of lines, so that the rows of a column block fall into different cache
// sets even when n is close to a power of two.
size_t PaddedStride(int n) { return (static_cast<size_t>(n) + 15) / 16 * 16 + 16; }

// 1 / |m * d| (the row combination d.x * r0 + d.y * r1 written out); an infinite
// size where the metric has no length in direction d.
inline float WantedLength(const Matrix2x2& m, const Point2& d) {
    float vx = d.x * m.r0.x + d.y * m.r1.x;
    float vy = d.x * m.r0.y + d.y * m.r1.y;
    float len = std::sqrt(vx * vx + vy * vy);
    return len > 0.0f ? 1.0f / len : std::numeric_limits<float>::infinity();
}

}  // namespace

void LimitGrowth(int n, float step, float* S, int threads) {
    if (n < 2 || S == nullptr) return;
    ThreadTeam team(std::max(1, threads));
    Strips strips(n, n, team.Size());
    team.RunEach([&](int s) {
        if (s >= strips.Count()) return;
        RowSweeps(S, n, n, step, strips.Begin(s), strips.End(s));
        strips.CrossSweeps(S, step, s);
    });
}

void TerrainBuilder::CurvatureMetric(int x, int y, Matrix2x2& out) const {
    const float* row0 = heights.data() + static_cast<size_t>(y - 1) * n + x;
    const float* row1 = row0 + n;
    const float* row2 = row1 + n;
    float a = row0[-1], b = row0[0], c = row0[1];
    float d = row1[-1], e = row1[0], f = row1[1];
    float g = row2[-1], h = row2[0], i = row2[1];
    float c2 = cell * cell;

    // Slopes: each the mean of three central differences.
    float gy = (g + h + i - a - b - c) / cell / 6.0f;
    float gx = (c + f + i - a - d - g) / cell / 6.0f;
    float gx2 = gx * gx;
    float gy2 = gy * gy;
    float w = std::sqrt(1.0f / (gx2 + gy2 + 1.0f));

    float fxx = (a + d + g + c + f + i - 2.0f * (b + e + h)) / c2 / 3.0f * w;
    float fxy = (i - g + a - c) / c2 / 4.0f * w;
    float fyy = (a + b + c + g + h + i - 2.0f * (d + e + f)) / c2 / 3.0f * w;

    float s = cell * 4.0f;
    out = Matrix2x2(Point2(fxx / s, fxy / s), Point2(fxy / s, fyy / s));
    // The cap keeps every wanted length at or above one cell.
    out.ClampPrincipal(1.0f / cell);
    out = out.Transpose();
}

void TerrainBuilder::BuildSizeField() {
    const int nn = std::max(0, n);
    const size_t count = static_cast<size_t>(nn) * nn;
    float r = static_cast<float>(nn) * cell * 0.1f;
    float step = cell * 0.3f;

    // Every array is allocated before the progress bar opens, so that a build
    // short of memory leaves no progress phase behind.
    float inv = 1.0f / r;
    // The frames start as the isotropic 1 / r; each strip writes its rows' start
    // values itself (below), so that the threads that use the rows touch them first.
    const Matrix2x2 isotropic(Point2(inv, 0.0f), Point2(0.0f, inv));
    std::vector<Matrix2x2, UninitializedAllocator<Matrix2x2>> M(count);
    const size_t stride = PaddedStride(nn);
    std::vector<float> S(stride * nn);  // wanted lengths, row y at y * stride
    std::vector<Matrix2x2> field(count);
    ThreadTeam team(std::max(1, threads));
    Strips strips(nn, stride, team.Size());

    Interface* ip = GetCOREInterface();
    ip->ProgressStart(_M("Mesh Distortion Building"), TRUE, ProgressNoop, nullptr);
    ip->ProgressUpdate(0);

    team.RunEach([&](int s) {
        if (s >= strips.Count()) return;
        std::fill(M.begin() + static_cast<std::ptrdiff_t>(strips.Begin(s)) * nn,
                  M.begin() + static_cast<std::ptrdiff_t>(strips.End(s)) * nn, isotropic);
        for (int y = std::max(1, strips.Begin(s)); y < std::min(nn - 1, strips.End(s)); ++y)
            for (int x = 1; x <= nn - 2; ++x) CurvatureMetric(x, y, M[static_cast<size_t>(y) * nn + x]);
    });

    // Direction 0 seeds both rows of every frame; directions 1 to 31 then raise r1
    // where their length vector reaches higher in y (ties keep the earlier one).
    // Each strip first takes in the previous direction's limited sizes, then works
    // out and limits the next direction's.
    auto takeIn = [&](int k, const Point2& d, int y) {
        size_t base = static_cast<size_t>(y) * nn;
        const float* sizes = S.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < nn; ++x) {
            float s = sizes[x];
            Matrix2x2& f = field[base + x];
            if (k == 0) {
                Point2 v = Point2(1.0f, 0.0f) * s;
                f = Matrix2x2(v, v);
            } else {
                // Selected rather than branched on: which direction wins varies
                // from node to node without pattern.
                Point2 v = d * s;
                bool higher = f.r1.y < v.y;
                f.r1.x = higher ? v.x : f.r1.x;
                f.r1.y = higher ? v.y : f.r1.y;
            }
        }
    };
    Point2 dir(1.0f, 0.0f), prevDir = dir;
    for (int k = 0; k <= 32; ++k) {
        if (k > 0 && k < 32) {
            ip->ProgressUpdate((k * 100) / 32);
            float theta = static_cast<float>(static_cast<double>(k) / 32.0 * static_cast<double>(kPiF));
            dir = Point2(static_cast<float>(std::cos(static_cast<double>(theta))),
                         static_cast<float>(std::sin(static_cast<double>(theta))));
        }
        strips.Reset();
        team.RunEach([&](int s) {
            if (s >= strips.Count()) return;
            const int y0 = strips.Begin(s), y1 = strips.End(s);
            for (int y = y0; y < y1; ++y) {
                if (k > 0) takeIn(k - 1, prevDir, y);
                if (k == 32) continue;
                size_t base = static_cast<size_t>(y) * nn;
                float* sizes = S.data() + static_cast<size_t>(y) * stride;
                for (int x = 0; x < nn; ++x) sizes[x] = WantedLength(M[base + x], dir);
            }
            if (k == 32) return;
            RowSweeps(S.data(), nn, stride, step, y0, y1);
            strips.CrossSweeps(S.data(), step, s);
        });
        prevDir = dir;
    }

    ip->ProgressEnd();
    sizeField.swap(field);
}
