// Size field: wanted edge lengths from curvature, the growth limit, the frame per
// node, and the identity of the threaded sweeps with the plain serial order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/SizeField.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPiF = 3.1415927f;

// The growth limit written plainly: eight sweeps over the whole grid in the
// order of its contract. The reference for the banded, threaded sweeps.
void ReferenceLimitGrowth(int n, float step, float* S) {
    float d = static_cast<float>(step * std::sqrt(2.0));
    auto at = [&](int x, int y) -> float& { return S[static_cast<size_t>(y) * n + x]; };
    auto relax = [&](int sx, int sy, int dx, int dy, float s) {
        float v = at(sx, sy) + s;
        if (v < at(dx, dy)) at(dx, dy) = v;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x <= n - 2; ++x) relax(x, y, x + 1, y, step);
    for (int y = 0; y < n; ++y)
        for (int x = n - 1; x >= 1; --x) relax(x, y, x - 1, y, step);
    for (int y = 0; y <= n - 2; ++y)
        for (int x = 0; x < n; ++x) relax(x, y, x, y + 1, step);
    for (int y = n - 1; y >= 1; --y)
        for (int x = 0; x < n; ++x) relax(x, y, x, y - 1, step);
    for (int y = 0; y <= n - 2; ++y)
        for (int x = 0; x <= n - 2; ++x) relax(x, y, x + 1, y + 1, d);
    for (int y = n - 1; y >= 1; --y)
        for (int x = n - 1; x >= 1; --x) relax(x, y, x - 1, y - 1, d);
    for (int y = 0; y <= n - 2; ++y)
        for (int x = n - 1; x >= 1; --x) relax(x, y, x - 1, y + 1, d);
    for (int y = n - 1; y >= 1; --y)
        for (int x = 0; x <= n - 2; ++x) relax(x, y, x + 1, y - 1, d);
}

// The curvature metric of interior node (x, y) written plainly from its nine
// heights: a b c in row y - 1, d e f in row y, g h i in row y + 1.
Matrix2x2 ReferenceCurvatureMetric(const TerrainBuilder& b, int x, int y) {
    auto at = [&](int dx, int dy) { return b.heights[static_cast<size_t>(y + dy) * b.n + (x + dx)]; };
    float a = at(-1, -1), bb = at(0, -1), c = at(1, -1);
    float d = at(-1, 0), e = at(0, 0), f = at(1, 0);
    float g = at(-1, 1), h = at(0, 1), i = at(1, 1);
    float cell = b.cell, c2 = cell * cell;
    float gy = (g + h + i - a - bb - c) / cell / 6.0f;
    float gx = (c + f + i - a - d - g) / cell / 6.0f;
    float gx2 = gx * gx, gy2 = gy * gy;
    float w = std::sqrt(1.0f / (gx2 + gy2 + 1.0f));
    float fxx = (a + d + g + c + f + i - 2.0f * (bb + e + h)) / c2 / 3.0f * w;
    float fxy = (i - g + a - c) / c2 / 4.0f * w;
    float fyy = (a + bb + c + g + h + i - 2.0f * (d + e + f)) / c2 / 3.0f * w;
    float s = cell * 4.0f;
    Matrix2x2 m(Point2(fxx / s, fxy / s), Point2(fxy / s, fyy / s));
    m.ClampPrincipal(1.0f / cell);
    return m.Transpose();
}

// The whole field written plainly, one direction after the other. *ties (when
// given) counts the later directions that reached exactly as high in y as the one
// kept, and so lost.
std::vector<Matrix2x2> ReferenceSizeField(const TerrainBuilder& b, int* ties = nullptr) {
    int n = b.n;
    size_t count = static_cast<size_t>(n) * n;
    float r = static_cast<float>(n) * b.cell * 0.1f;
    float step = b.cell * 0.3f;
    std::vector<Matrix2x2> M(count, Matrix2x2(Point2(1.0f / r, 0.0f), Point2(0.0f, 1.0f / r)));
    for (int y = 1; y <= n - 2; ++y)
        for (int x = 1; x <= n - 2; ++x) M[static_cast<size_t>(y) * n + x] = ReferenceCurvatureMetric(b, x, y);
    std::vector<float> S(count);
    auto sizes = [&](const Point2& d) {
        for (size_t i = 0; i < count; ++i) S[i] = 1.0f / M[i].RowCombination(d).Length();
        ReferenceLimitGrowth(n, step, S.data());
    };
    sizes(Point2(1.0f, 0.0f));
    std::vector<Matrix2x2> field(count);
    for (size_t i = 0; i < count; ++i) field[i].r1 = field[i].r0 = S[i] * Point2(1.0f, 0.0f);
    for (int k = 1; k <= 31; ++k) {
        float theta = static_cast<float>(k / 32.0 * static_cast<double>(kPiF));
        Point2 dir(static_cast<float>(std::cos(static_cast<double>(theta))),
                   static_cast<float>(std::sin(static_cast<double>(theta))));
        sizes(dir);
        for (size_t i = 0; i < count; ++i) {
            if (field[i].r1.y < S[i] * dir.y)
                field[i].r1 = S[i] * dir;
            else if (ties && field[i].r1.y == S[i] * dir.y)
                ++*ties;
        }
    }
    return field;
}

bool SameBits(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// A builder holding only a heightfield: n x n nodes from `origin`, spacing cell.
void SetGrid(TerrainBuilder& b, int n, float cell, const std::vector<float>& heights) {
    b.n = n;
    b.cell = cell;
    b.origin = Point2(0.0f, 0.0f);
    b.extent = static_cast<float>(n - 1) * cell;
    b.heights = heights;
    b.ids.assign(static_cast<size_t>(n) * n, 1);
}

// Rolling ground with a sharp crease and a few bumps: curvature of every size and
// orientation, capped and uncapped.
std::vector<float> BumpyHeights(int n, float cell) {
    std::vector<float> h(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = x * cell, v = y * cell;
            float z = 3.0f * std::sin(u * 0.11f) * std::cos(v * 0.07f) + 0.02f * (u - v) * (u + 0.5f * v) / n;
            z += 8.0f * std::fabs(u - 0.6f * v - 10.0f) / (1.0f + 0.05f * n);  // crease
            h[static_cast<size_t>(y) * n + x] = z;
        }
    return h;
}

// Furrows along x: parabolic across y, the same all along x. The metric has
// length only along y, so a node's wanted length goes as 1 / sin of the
// direction's angle and many directions reach equally high in y, often to the
// last bit (at node (40, 40) of a grid of cell 1.25, k = 12 and its mirror image
// k = 20 share the highest reach).
std::vector<float> FurrowHeights(int n, float cell) {
    std::vector<float> h(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = static_cast<float>(y % 16) * cell;
            h[static_cast<size_t>(y) * n + x] = 0.1f * v * v;
        }
    return h;
}

class SizeFieldTest : public ::testing::Test {
protected:
    void SetUp() override { GetCOREInterface()->Reset(); }
    void TearDown() override { GetCOREInterface()->Reset(); }
};

// Flat ground: no curvature anywhere, so a node's wanted length is the border's r
// grown by one step per cell of its distance to the nearest border node, in every
// direction; r1 is taken by the quarter-turn direction k = 16.
TEST_F(SizeFieldTest, FlatFieldGrowsFromTheBorder) {
    const int n = 17;
    const float cell = 2.0f;
    TerrainBuilder b;
    SetGrid(b, n, cell, std::vector<float>(n * n, 5.0f));
    b.BuildSizeField();
    ASSERT_EQ(b.sizeField.size(), static_cast<size_t>(n * n));

    float r = n * cell * 0.1f, step = cell * 0.3f;
    float theta16 = static_cast<float>(16 / 32.0 * static_cast<double>(kPiF));
    Point2 dir16(static_cast<float>(std::cos(static_cast<double>(theta16))),
                 static_cast<float>(std::sin(static_cast<double>(theta16))));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int d = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
            float S = r;
            for (int i = 0; i < d; ++i) S += step;  // the sweeps add one step per cell
            const Matrix2x2& f = b.sizeField[y * n + x];
            SCOPED_TRACE(testing::Message() << "node " << x << ", " << y);
            EXPECT_EQ(f.r0.x, S);
            EXPECT_EQ(f.r0.y, 0.0f);
            EXPECT_EQ(f.r1.x, S * dir16.x);
            EXPECT_EQ(f.r1.y, S * dir16.y);
            EXPECT_NEAR(f.r1.x, 0.0f, 1e-6f * S);
        }

    // Progress: 0 first, then (k * 100) / 32 for k = 1 .. 31.
    std::vector<int> expected{0};
    for (int k = 1; k <= 31; ++k) expected.push_back(k * 100 / 32);
    EXPECT_EQ(GetCOREInterface()->ProgressUpdatesOf("Mesh Distortion Building"), expected);
    EXPECT_FALSE(GetCOREInterface()->ProgressOpen());
}

// One interior node at 0 among infinite sizes: one pass gives its axis neighbours
// one step and its diagonal neighbours step * sqrt(2), which beats two steps.
TEST_F(SizeFieldTest, LimitGrowthFromOneSeed) {
    float S[9] = {kInf, kInf, kInf, kInf, 0.0f, kInf, kInf, kInf, kInf};
    const float step = 0.5f;
    LimitGrowth(3, step, S);
    float d = static_cast<float>(step * std::sqrt(2.0));
    const float expected[9] = {d, step, d, step, 0.0f, step, d, step, d};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(S[i], expected[i]) << "node " << i;
}

// The wanted length across a parabolic ridge along y: 2 sqrt(cell / (w |k|)),
// never below one cell (the cap), and no length limit along the ridge.
struct RidgeCase {
    const char* name;
    float curvature;  // second derivative across the ridge
    bool capped;
};

class RidgeTest : public SizeFieldTest, public ::testing::WithParamInterface<RidgeCase> {};

TEST_P(RidgeTest, WantedLengthAcrossTheRidge) {
    const RidgeCase& c = GetParam();
    const int n = 5;
    const float cell = 1.5f;
    std::vector<float> h(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = (x - 2) * cell;
            h[y * n + x] = 0.5f * c.curvature * u * u;
        }
    TerrainBuilder b;
    SetGrid(b, n, cell, h);
    Matrix2x2 m;
    b.CurvatureMetric(2, 2, m);
    float across = 1.0f / m.RowCombination(Point2(1.0f, 0.0f)).Length();
    EXPECT_EQ(m.RowCombination(Point2(0.0f, 1.0f)).Length(), 0.0f);
    if (c.capped) {
        EXPECT_FLOAT_EQ(across, cell);
    } else {
        float wanted = 2.0f * std::sqrt(cell / std::fabs(c.curvature));  // w = 1 on the crest
        EXPECT_GT(wanted, cell);
        EXPECT_NEAR(across, wanted, 1e-5f * wanted);
    }
}

INSTANTIATE_TEST_SUITE_P(Curvatures, RidgeTest,
                         ::testing::Values(RidgeCase{"Gentle", 0.05f, false}, RidgeCase{"Valley", 0.3f, false},
                                           RidgeCase{"Crest", -0.3f, false}, RidgeCase{"Sharp", 40.0f, true},
                                           RidgeCase{"SharpCrest", -1000.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The banded, threaded growth limit equals the plain serial sweeps bit for bit,
// on grids with infinite sizes and on the smallest grids, with strips that do not
// divide the rows evenly and, at n = 1100 on two threads, strips tall enough for
// the wider pipeline blocks (whose last block is partial).
TEST_F(SizeFieldTest, ThreadedGrowthLimitMatchesSerialSweeps) {
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    struct GridCase {
        int n;
        std::vector<int> threads;
    };
    const std::vector<GridCase> cases{{1, {1, 2, 3, 8}},   {2, {1, 2, 3, 8}},   {3, {1, 2, 3, 8}},
                                      {5, {1, 2, 3, 8}},   {64, {1, 2, 3, 8}},  {131, {1, 2, 3, 8}},
                                      {300, {1, 2, 3, 8}}, {1100, {2, 7}}};
    for (const GridCase& c : cases) {
        const int n = c.n;
        std::vector<float> S(static_cast<size_t>(n) * n);
        for (float& s : S) s = (next() % 5 == 0) ? kInf : 0.5f + static_cast<float>(next() % 100000) * 0.001f;
        std::vector<float> ref = S;
        ReferenceLimitGrowth(n, 0.3f, ref.data());
        for (int threads : c.threads) {
            std::vector<float> got = S;
            LimitGrowth(n, 0.3f, got.data(), threads);
            EXPECT_TRUE(SameBits(got.data(), ref.data(), got.size() * sizeof(float)))
                << "n = " << n << ", threads = " << threads;
        }
    }
}

// The fused, threaded BuildSizeField equals the plain direction-by-direction
// field, curvature metrics included, bit for bit, for one thread and for several
// (97 rows in 2, 5 and 8 uneven strips). The furrows make directions tie for the
// highest reach, where the earlier one must stay.
TEST_F(SizeFieldTest, BuildSizeFieldMatchesPlainOrderOnAnyThreadCount) {
    const int n = 97;
    const float cell = 1.25f;
    struct Ground {
        const char* name;
        std::vector<float> heights;
        bool ties;
    };
    const Ground grounds[] = {{"bumps", BumpyHeights(n, cell), false}, {"furrows", FurrowHeights(n, cell), true}};
    for (const Ground& g : grounds) {
        SCOPED_TRACE(g.name);
        TerrainBuilder probe;
        SetGrid(probe, n, cell, g.heights);
        int ties = 0;
        std::vector<Matrix2x2> ref = ReferenceSizeField(probe, &ties);
        if (g.ties) {
            EXPECT_GT(ties, 0);
        }
        for (int threads : {1, 2, 5, 8}) {
            TerrainBuilder b;
            SetGrid(b, n, cell, g.heights);
            b.threads = threads;
            b.BuildSizeField();
            ASSERT_EQ(b.sizeField.size(), ref.size());
            EXPECT_TRUE(SameBits(b.sizeField.data(), ref.data(), ref.size() * sizeof(Matrix2x2)))
                << "threads = " << threads;
            // Every frame can be inverted and keeps lengths of at least one cell.
            for (size_t i = 0; i < ref.size(); ++i) {
                const Matrix2x2& f = b.sizeField[i];
                ASSERT_GT(f.r0.x * f.r1.y - f.r0.y * f.r1.x, 0.0f) << "node " << i;
                ASSERT_GE(f.r0.x, cell) << "node " << i;
            }
        }
    }
}

// A grid of three nodes a side: one interior node; the border keeps r.
TEST_F(SizeFieldTest, SmallestGridKeepsBorderSizes) {
    const int n = 3;
    const float cell = 10.0f;
    TerrainBuilder b;
    SetGrid(b, n, cell, {0, 0, 0, 0, 50, 0, 0, 0, 0});
    b.BuildSizeField();
    float r = n * cell * 0.1f;
    for (int i = 0; i < 9; ++i) {
        if (i == 4) continue;
        EXPECT_EQ(b.sizeField[i].r0.x, r) << "node " << i;
        EXPECT_EQ(b.sizeField[i].r0.y, 0.0f) << "node " << i;
    }
    EXPECT_LE(b.sizeField[4].r0.x, r + cell * 0.3f);
}

// Heights that are no finite numbers make no NaN frame: the principal clamp's
// strict tests turn a NaN metric into a flat one, so every frame stays finite,
// invertible and at least a cell long.
TEST_F(SizeFieldTest, NonFiniteHeightsCountAsFlat) {
    const int n = 33;
    const float cell = 1.0f;
    std::vector<float> h = BumpyHeights(n, cell);
    h[10 * n + 12] = std::numeric_limits<float>::quiet_NaN();
    h[20 * n + 5] = kInf;
    TerrainBuilder b;
    SetGrid(b, n, cell, h);
    b.BuildSizeField();
    for (size_t i = 0; i < b.sizeField.size(); ++i) {
        const Matrix2x2& f = b.sizeField[i];
        ASSERT_TRUE(std::isfinite(f.r0.x) && std::isfinite(f.r0.y) && std::isfinite(f.r1.x) && std::isfinite(f.r1.y))
            << "node " << i;
        ASSERT_GT(f.r0.x * f.r1.y - f.r0.y * f.r1.x, 0.0f) << "node " << i;
        ASSERT_GE(f.r0.x, cell) << "node " << i;
    }
}

}  // namespace
