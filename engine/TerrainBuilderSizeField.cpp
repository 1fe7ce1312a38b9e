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
// Threads: every sweep of the growth limit runs along independent lines (rows,
// columns, diagonals or anti-diagonals); bands of adjacent lines go to different
// threads, each line still visited in its sweep's order, so the result is the same
// bit for bit as the plain serial sweep whatever the thread count.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Parallel.h"
#include "SizeField.h"
#include "TerrainBuilder.h"
#include "platform/core/Interface.h"

namespace {

constexpr float kPiF = 3.1415927f;  // single-precision pi

// The destination keeps the smaller of its value and the source's plus d.
// Written as an unconditional select so that a band of independent lines can be
// vectorised; it stores the same value the strict test would keep.
inline void Relax(const float* src, float* dst, float d) {
    float v = *src + d;
    *dst = v < *dst ? v : *dst;
}

// Sweeps +x then -x along one row of n values.
void RowSweeps(float* row, int n, float step) {
    for (int x = 0; x + 1 < n; ++x) Relax(row + x, row + x + 1, step);
    for (int x = n - 1; x >= 1; --x) Relax(row + x, row + x - 1, step);
}

// Sweeps +y then -y along the columns [x0, x1).
void ColumnSweeps(float* S, int n, float step, int x0, int x1) {
    for (int y = 0; y + 1 < n; ++y) {
        const float* src = S + static_cast<size_t>(y) * n;
        float* dst = S + static_cast<size_t>(y + 1) * n;
        for (int x = x0; x < x1; ++x) Relax(src + x, dst + x, step);
    }
    for (int y = n - 1; y >= 1; --y) {
        const float* src = S + static_cast<size_t>(y) * n;
        float* dst = S + static_cast<size_t>(y - 1) * n;
        for (int x = x0; x < x1; ++x) Relax(src + x, dst + x, step);
    }
}

// Sweeps +x+y then -x-y along the diagonals x - y in [c0, c1). In row y these
// diagonals are the contiguous run x in [c0 + y, c1 + y).
void DiagonalSweeps(float* S, int n, float dstep, int c0, int c1) {
    for (int y = 0; y + 1 < n; ++y) {
        int xa = std::max(0, c0 + y), xb = std::min(n - 1, c1 + y);  // sources x <= n - 2
        const float* src = S + static_cast<size_t>(y) * n;
        float* dst = S + static_cast<size_t>(y + 1) * n;
        for (int x = xa; x < xb; ++x) Relax(src + x, dst + (x + 1), dstep);
    }
    for (int y = n - 1; y >= 1; --y) {
        int xa = std::max(1, c0 + y), xb = std::min(n, c1 + y);  // sources x >= 1
        const float* src = S + static_cast<size_t>(y) * n;
        float* dst = S + static_cast<size_t>(y - 1) * n;
        for (int x = xa; x < xb; ++x) Relax(src + x, dst + (x - 1), dstep);
    }
}

// Sweeps -x+y then +x-y along the anti-diagonals x + y in [c0, c1). In row y these
// are the contiguous run x in [c0 - y, c1 - y).
void AntiDiagonalSweeps(float* S, int n, float dstep, int c0, int c1) {
    for (int y = 0; y + 1 < n; ++y) {
        int xa = std::max(1, c0 - y), xb = std::min(n, c1 - y);  // sources x >= 1
        const float* src = S + static_cast<size_t>(y) * n;
        float* dst = S + static_cast<size_t>(y + 1) * n;
        for (int x = xa; x < xb; ++x) Relax(src + x, dst + (x - 1), dstep);
    }
    for (int y = n - 1; y >= 1; --y) {
        int xa = std::max(0, c0 - y), xb = std::min(n - 1, c1 - y);  // sources x <= n - 2
        const float* src = S + static_cast<size_t>(y) * n;
        float* dst = S + static_cast<size_t>(y - 1) * n;
        for (int x = xa; x < xb; ++x) Relax(src + x, dst + (x + 1), dstep);
    }
}

// The diagonal step: step * sqrt(2) with sqrt(2) in double, stored as a float.
float DiagonalStep(float step) { return static_cast<float>(step * std::sqrt(2.0)); }

// Band widths: wide enough to vectorise and to keep a band in cache lines of its
// own, narrow enough to give every thread several bands.
int BandWidth(int lines, int threads) {
    int w = lines / std::max(1, threads * 4);
    return std::max(64, w);
}

// The sweeps across lines (columns, diagonals, anti-diagonals): sweeps 3 to 8 of
// one growth-limit pass. The row sweeps (1 and 2) are done by the caller.
void CrossSweeps(int n, float step, float* S, int threads) {
    float dstep = DiagonalStep(step);
    int cw = BandWidth(n, threads);
    ParallelFor((n + cw - 1) / cw, threads, 1,
                [&](int b) { ColumnSweeps(S, n, step, b * cw, std::min(n, (b + 1) * cw)); });
    // Diagonals x - y run from -(n - 1) to n - 1, anti-diagonals x + y from 0 to 2n - 2.
    int lines = 2 * n - 1;
    int dw = BandWidth(lines, threads);
    int bands = (lines + dw - 1) / dw;
    ParallelFor(bands, threads, 1, [&](int b) {
        int c0 = -(n - 1) + b * dw;
        DiagonalSweeps(S, n, dstep, c0, std::min(n, c0 + dw));
    });
    ParallelFor(bands, threads, 1, [&](int b) {
        int c0 = b * dw;
        AntiDiagonalSweeps(S, n, dstep, c0, std::min(lines, c0 + dw));
    });
}

// 1 / |m * d|; an infinite size where the metric has no length in direction d.
inline float WantedLength(const Matrix2x2& m, const Point2& d) {
    float len = m.RowCombination(d).Length();
    return len > 0.0f ? 1.0f / len : std::numeric_limits<float>::infinity();
}

}  // namespace

void LimitGrowth(int n, float step, float* S, int threads) {
    if (n < 2 || S == nullptr) return;
    ParallelFor(n, threads, 16, [&](int y) { RowSweeps(S + static_cast<size_t>(y) * n, n, step); });
    CrossSweeps(n, step, S, threads);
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
    const int team = std::max(1, threads);
    float r = static_cast<float>(nn) * cell * 0.1f;
    float step = cell * 0.3f;

    // Every array is allocated before the progress bar opens, so that a build
    // short of memory leaves no progress phase behind.
    float inv = 1.0f / r;
    std::vector<Matrix2x2> M(count, Matrix2x2(Point2(inv, 0.0f), Point2(0.0f, inv)));
    std::vector<float> S(count);
    std::vector<Matrix2x2> field(count);

    Interface* ip = GetCOREInterface();
    ip->ProgressStart(_M("Mesh Distortion Building"), TRUE, ProgressNoop, nullptr);
    ip->ProgressUpdate(0);

    if (nn >= 3) {
        ParallelFor(nn - 2, team, 8, [&](int row) {
            int y = row + 1;
            for (int x = 1; x <= nn - 2; ++x) CurvatureMetric(x, y, M[static_cast<size_t>(y) * nn + x]);
        });
    }

    // Direction 0 seeds both rows of every frame; directions 1 to 31 then raise r1
    // where their length vector reaches higher in y. Each row pass below also
    // takes in the previous direction's result, so that every node is visited
    // once per direction outside the growth limit.
    Point2 dir(1.0f, 0.0f), prevDir = dir;
    for (int k = 0; k < 32; ++k) {
        if (k > 0) {
            ip->ProgressUpdate((k * 100) / 32);
            float theta = static_cast<float>(static_cast<double>(k) / 32.0 * static_cast<double>(kPiF));
            dir = Point2(static_cast<float>(std::cos(static_cast<double>(theta))),
                         static_cast<float>(std::sin(static_cast<double>(theta))));
        }
        ParallelFor(nn, team, 16, [&](int y) {
            size_t base = static_cast<size_t>(y) * nn;
            float* row = S.data() + base;
            if (k == 1) {
                for (int x = 0; x < nn; ++x) {
                    Point2 v = Point2(1.0f, 0.0f) * row[x];
                    field[base + x] = Matrix2x2(v, v);
                }
            } else if (k > 1) {
                for (int x = 0; x < nn; ++x) {
                    Matrix2x2& fr = field[base + x];
                    if (fr.r1.y < row[x] * prevDir.y) fr.r1 = prevDir * row[x];
                }
            }
            for (int x = 0; x < nn; ++x) row[x] = WantedLength(M[base + x], dir);
            RowSweeps(row, nn, step);
        });
        CrossSweeps(nn, step, S.data(), team);
        prevDir = dir;
    }
    // Takes in direction 31.
    ParallelFor(nn, team, 16, [&](int y) {
        size_t base = static_cast<size_t>(y) * nn;
        for (int x = 0; x < nn; ++x) {
            Matrix2x2& fr = field[base + x];
            if (fr.r1.y < S[base + x] * prevDir.y) fr.r1 = prevDir * S[base + x];
        }
    });

    ip->ProgressEnd();
    sizeField.swap(field);
}
