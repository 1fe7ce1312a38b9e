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
// delta-array formulation gives (same terms, same order).
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "SplineCollector.h"
#include "TerrainBuilder.h"

namespace {

// Index of a computed grid coordinate, for truncation toward zero: clamped to
// [0, maxIndex] in floating point first, so that values that are not numbers or
// lie far outside the grid give a valid index instead of undefined behaviour.
// For coordinates in (-1, maxIndex + 1) the result equals the truncation clamped
// to [0, maxIndex].
inline int CellIndex(float g, float maxIndex) {
    if (!(g >= 0.0f)) return 0;
    if (g > maxIndex) g = maxIndex;
    return static_cast<int>(g);
}

// A world XY point in its grid cell: the offset of the cell's lower-left node in
// the grid array and the point's bilinear weights, fx and fy towards the cell's
// right and upper nodes, ux = 1 - fx and uy = 1 - fy towards its left and lower
// ones. Not clamped: outside the domain the point lies in the nearest border
// cell, its weights beyond [0, 1], so that the cell's plane continues.
struct CellPoint {
    size_t node;
    float fx, fy, ux, uy;

    // The bilinear height at the point; k is the cell's lower-left node of a grid
    // whose rows lie `row` floats apart.
    float Blend(const float* k, size_t row) const {
        return (k[0] * ux + k[1] * fx) * uy + (k[row] * ux + k[row + 1] * fx) * fy;
    }
};

// The placement of an n x n grid (n >= 2), for locating points in its cells.
struct GridFrame {
    float ox, oy, cell, maxIndex;
    size_t row;

    GridFrame(const Point2& origin, float c, int n)
        : ox(origin.x), oy(origin.y), cell(c), maxIndex(static_cast<float>(n - 2)), row(static_cast<size_t>(n)) {}

    CellPoint Locate(float x, float y) const {
        const float gx = (x - ox) / cell;
        const float gy = (y - oy) / cell;
        const int ix = CellIndex(gx, maxIndex);
        const int iy = CellIndex(gy, maxIndex);
        CellPoint q;
        q.fx = gx - static_cast<float>(ix);
        q.fy = gy - static_cast<float>(iy);
        q.ux = 1.0f - q.fx;
        q.uy = 1.0f - q.fy;
        q.node = static_cast<size_t>(iy) * row + static_cast<size_t>(ix);
        return q;
    }
};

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
    RequireBytes(static_cast<std::uint64_t>(count) * sizeof(Point3));
    std::vector<Point3> taken(static_cast<size_t>(count));
    const std::int32_t written = collector.Sample(s, taken.data(), count);

    extent = side;
    origin = corner;
    samples = std::move(taken);
    sampleCount = written;
    return true;
}

void TerrainBuilder::InitGrid() {
    heights.assign(4, 0.0f);
    n = 2;
    cell = extent / static_cast<float>(n - 1);
}

void TerrainBuilder::RefineGrid() {
    const int m = n;
    const int nn = 2 * (m - 1) + 1;
    RequireBytes(FloatGridBytes(m) + FloatGridBytes(nn) +
                 static_cast<std::uint64_t>(samples.size()) * sizeof(Point3));
    std::vector<float> grid(static_cast<size_t>(nn) * static_cast<size_t>(nn));
    const float* old = heights.data();
    float* g = grid.data();
    for (int y = 0; y < m; ++y) {
        // Even row 2y: old nodes, then the midpoints between them.
        float* row = g + static_cast<size_t>(2 * y) * nn;
        const float* src = old + static_cast<size_t>(y) * m;
        for (int x = 0; x < m; ++x)
            row[2 * x] = src[x];
        for (int x = 0; x + 1 < m; ++x)
            row[2 * x + 1] = (row[2 * x] + row[2 * x + 2]) * 0.5f;
        // Odd row 2y - 1 between the even rows 2y - 2 and 2y, now both final.
        if (y > 0) {
            const float* below = row - 2 * static_cast<size_t>(nn);
            float* mid = row - nn;
            for (int x = 0; x < nn; ++x)
                mid[x] = (below[x] + row[x]) * 0.5f;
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
    const size_t row = frame.row;
    const Point3* s = samples.data();
    const std::int64_t count = sampleCount;
    for (int pass = 0; pass < 4; ++pass) {
        for (std::int64_t i = 0; i < count; i += stride) {
            const Point3 p = s[i];
            const CellPoint q = frame.Locate(p.x, p.y);
            float* k = h + q.node;
            const float e = (p.z - q.Blend(k, row)) * 0.3f;
            k[0] += e * q.ux * q.uy;
            k[1] += e * q.fx * q.uy;
            k[row] += e * q.ux * q.fy;
            k[row + 1] += e * q.fx * q.fy;
        }
    }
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
// still in place and no copy of the grid is made.
void SmoothGrid(float* h, int n) {
    if (!h || n <= 0) return;
    const size_t N = static_cast<size_t>(n);
    if (n < 3) {
        for (size_t i = 0; i < N * N; ++i)
            h[i] = h[i] + 0.0f * 0.5f;
        return;
    }
    // Ring of three rows of C, E, F (row y in slot y % 3) and one row of R.
    std::vector<float> buf(10 * N);
    float* Cr[3] = {buf.data(), buf.data() + N, buf.data() + 2 * N};
    float* Er[3] = {buf.data() + 3 * N, buf.data() + 4 * N, buf.data() + 5 * N};
    float* Fr[3] = {buf.data() + 6 * N, buf.data() + 7 * N, buf.data() + 8 * N};
    float* R = buf.data() + 9 * N;

    auto terms = [&](int y) { // C, E, F of middle row y (1 <= y <= n-2), from old rows
        const float* up = h + static_cast<size_t>(y - 1) * N;
        const float* mid = up + N;
        const float* dn = mid + N;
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

    for (int b = 0; b < n; ++b) {
        if (b + 1 <= n - 2) terms(b + 1);
        float* row = h + static_cast<size_t>(b) * N;
        for (int x = 1; x + 1 < n; ++x) {
            float d = row[x] - (row[x - 1] + row[x + 1]) * 0.5f;
            R[x] = d * 0.125f;
        }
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

float TerrainBuilder::GridHeight(const Point2& p) const {
    if (!built || n < 2 || heights.size() < static_cast<size_t>(n) * static_cast<size_t>(n))
        return 0.0f;
    const GridFrame frame(origin, cell, n);
    const CellPoint q = frame.Locate(p.x, p.y);
    return q.Blend(heights.data() + q.node, frame.row);
}
