#include "engine/PlatformLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixtures.h"
#include "engine/LandParams.h"
#include "platform/base/MString.h"
#include "platform/core/Interface.h"

namespace {

using enginetest::AddPolylineNode;
using enginetest::AddTriObjectNode;
using enginetest::BlockPtr;
using enginetest::MakeLandBlock;
using enginetest::SceneTest;

constexpr float kFar = 1e30f;

// A flat square pad [x0, x1] x [y0, y1] at height h, two triangles (world units).
INode* AddPad(float x0, float y0, float x1, float y1, float h, const char* name = "Pad") {
    return AddTriObjectNode({Point3(x0, y0, h), Point3(x1, y0, h), Point3(x1, y1, h), Point3(x0, y1, h)},
                            {{{0, 1, 2}}, {{0, 2, 3}}}, Matrix3(), name);
}

// Puts node into Platforms slot `slot` with its three ids and both slope angles.
void SetEntry(IParamBlock2* pb, int slot, INode* node, int platformId, int upId, int downId,
              float slopeUpDeg = 45.0f, float slopeDownDeg = 45.0f) {
    pb->SetValue(kPlatformNode, 0, node, slot);
    pb->SetValue(kPlatformId, 0, platformId, slot);
    pb->SetValue(kSlopeUpId, 0, upId, slot);
    pb->SetValue(kSlopeDownId, 0, downId, slot);
    pb->SetValue(kSlopeUp, 0, slopeUpDeg, slot);
    pb->SetValue(kSlopeDown, 0, slopeDownDeg, slot);
}

struct Layer {
    PlatformLayer layer;
    int n;
    Layer(int n_, float cell, Point2 origin = Point2(0.0f, 0.0f), int threads = 1) : n(n_) {
        layer.threads = threads;
        layer.Init(origin, cell, n, 1);
    }
    ~Layer() { layer.Release(); }
    int K(int x, int y) const { return y * n + x; }
    // Builds every slot of the list, as the build does.
    void BuildAll(IParamBlock2* pb) {
        for (int i = 0; i < kListSlots; ++i) layer.BuildPlatform(pb, i);
    }
};

// The platform phase's tests run on a fresh scene and progress record.
class PlatformLayerTest : public SceneTest {};

bool SameBits(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// --- flat pad -----------------------------------------------------------------------

// Grid: n = 33, cell 2, origin (-10, -10); the pad covers grid nodes 8..20 in x and
// y (world -10 + 2 * g), at height 5. At 45 degrees a slope step equals the cell.
class FlatPadTest : public PlatformLayerTest {
protected:
    void SetUp() override {
        PlatformLayerTest::SetUp();
        pb = MakeLandBlock();
        SetEntry(pb.get(), 0, AddPad(6.0f, 6.0f, 30.0f, 30.0f, 5.0f), 2, 3, 4);
        grid.BuildAll(pb.get());
    }
    BlockPtr pb;
    Layer grid{33, 2.0f, Point2(-10.0f, -10.0f)};
};

// Regression: the diagonal shared by the pad's two triangles lies in the edge bands,
// which hold the pad's height there before the fill; a strict id test left slope
// ids in a stripe across the pad.
TEST_F(FlatPadTest, InsideTheTriangles_BothEnvelopesArePlatformHeightAndId) {
    EXPECT_EQ(grid.layer.upStep, 2.0f);
    EXPECT_EQ(grid.layer.downStep, 2.0f);
    for (int y = 9; y <= 19; ++y) {
        for (int x = 9; x <= 19; ++x) {
            const int k = grid.K(x, y);
            ASSERT_NEAR(grid.layer.upper[k], 5.0f, 1e-5f) << x << "," << y;
            ASSERT_NEAR(grid.layer.lower[k], 5.0f, 1e-5f) << x << "," << y;
            ASSERT_EQ(grid.layer.upperId[k], 2) << x << "," << y;
            ASSERT_EQ(grid.layer.lowerId[k], 2) << x << "," << y;
        }
    }
}

TEST_F(FlatPadTest, TwoStepsOutFromAnEdge_SlopeValuesAndSlopeIds) {
    // Straight out from the middle of each edge: below, left, above, right.
    for (auto [x, y] : {std::pair{14, 6}, std::pair{6, 14}, std::pair{14, 22}, std::pair{22, 14}}) {
        const int k = grid.K(x, y);
        EXPECT_NEAR(grid.layer.upper[k], 5.0f + 2 * 2.0f, 1e-5f) << x << "," << y;
        EXPECT_NEAR(grid.layer.lower[k], 5.0f - 2 * 2.0f, 1e-5f) << x << "," << y;
        EXPECT_EQ(grid.layer.upperId[k], 3) << x << "," << y;
        EXPECT_EQ(grid.layer.lowerId[k], 4) << x << "," << y;
    }
    // Far out, the sweeps carry the slopes: distance 10 steps along a row.
    EXPECT_NEAR(grid.layer.upper[grid.K(30, 14)], 5.0f + 10 * 2.0f, 1e-4f);
    EXPECT_NEAR(grid.layer.lower[grid.K(30, 14)], 5.0f - 10 * 2.0f, 1e-4f);
}

TEST_F(FlatPadTest, OnThePadsBorder_LowAndLeftEdgesKeepSlopeIds) {
    // Nodes on the pad's lowest row and left edge are reached only by the edge
    // bands (the pad's height, no id); its top row and right edge are filled.
    for (int i = 9; i <= 19; ++i) {
        for (int k : {grid.K(i, 8), grid.K(8, i)}) {
            EXPECT_NEAR(grid.layer.upper[k], 5.0f, 1e-5f);
            EXPECT_NEAR(grid.layer.lower[k], 5.0f, 1e-5f);
            EXPECT_EQ(grid.layer.upperId[k], 3);
            EXPECT_EQ(grid.layer.lowerId[k], 4);
        }
        for (int k : {grid.K(i, 20), grid.K(20, i)}) {
            EXPECT_EQ(grid.layer.upperId[k], 2);
            EXPECT_EQ(grid.layer.lowerId[k], 2);
        }
    }
}

TEST_F(FlatPadTest, ApplyPlatforms_CutsAndFillsToTheEnvelopes) {
    const int n = grid.n;
    std::vector<float> high(n * n, 100.0f), low(n * n, -100.0f), within(n * n, 5.5f);
    std::vector<std::int32_t> highIds(n * n, 1), lowIds(n * n, 1), withinIds(n * n, 1);
    grid.layer.ApplyPlatforms(high.data(), highIds.data());
    grid.layer.ApplyPlatforms(low.data(), lowIds.data());
    grid.layer.ApplyPlatforms(within.data(), withinIds.data());

    const int inside = grid.K(14, 14), out = grid.K(14, 6);
    EXPECT_NEAR(high[inside], 5.0f, 1e-5f);
    EXPECT_EQ(highIds[inside], 2);
    EXPECT_NEAR(low[inside], 5.0f, 1e-5f);
    EXPECT_EQ(lowIds[inside], 2);
    EXPECT_NEAR(high[out], 9.0f, 1e-5f);
    EXPECT_EQ(highIds[out], 3);
    EXPECT_NEAR(low[out], 1.0f, 1e-5f);
    EXPECT_EQ(lowIds[out], 4);
    // Between the envelopes a height and its id stay.
    EXPECT_EQ(within[out], 5.5f);
    EXPECT_EQ(withinIds[out], 1);
}

// A pad running into the grid's last row and column: those nodes are never filled
// by a triangle or a band, so they carry the sweeps' values and the slope ids.
TEST_F(PlatformLayerTest, PadOnTheGridsLastRowAndColumn_FilledOnlyBySweeps) {
    BlockPtr pb = MakeLandBlock();
    SetEntry(pb.get(), 0, AddPad(20.0f, 20.0f, 40.0f, 40.0f, 5.0f), 2, 3, 4);
    Layer grid(33, 1.0f);
    grid.BuildAll(pb.get());
    for (int i = 21; i <= 31; ++i) {
        EXPECT_EQ(grid.layer.upperId[grid.K(i, 31)], 2);
        for (int k : {grid.K(32, i), grid.K(i, 32)}) {
            EXPECT_NEAR(grid.layer.upper[k], 6.0f, 1e-5f) << i;
            EXPECT_NEAR(grid.layer.lower[k], 4.0f, 1e-5f) << i;
            EXPECT_EQ(grid.layer.upperId[k], 3) << i;
            EXPECT_EQ(grid.layer.lowerId[k], 4) << i;
        }
    }
}

// --- several entries ------------------------------------------------------------------

// A low pad and a high pad two cells apart: between them the low pad's upper
// envelope lies below the high pad's lower one, and the node ends on the lower
// envelope with the high pad's down-slope id, whatever its height was.
TEST_F(PlatformLayerTest, CrossingEnvelopes_EndOnTheLowerEnvelopeAndItsId) {
    BlockPtr pb = MakeLandBlock();
    SetEntry(pb.get(), 0, AddPad(2.0f, 2.0f, 10.0f, 20.0f, 0.0f, "Low"), 2, 3, 4);
    SetEntry(pb.get(), 3, AddPad(14.0f, 2.0f, 22.0f, 20.0f, 10.0f, "High"), 5, 6, 7);
    Layer grid(25, 1.0f);
    grid.BuildAll(pb.get());

    const int k = grid.K(12, 10);   // 2 steps from each pad
    ASSERT_LT(grid.layer.upper[k], grid.layer.lower[k]);
    EXPECT_EQ(grid.layer.upperId[k], 3);
    EXPECT_EQ(grid.layer.lowerId[k], 7);
    for (float h : {-50.0f, 5.0f, 50.0f}) {
        std::vector<float> heights(25 * 25, h);
        std::vector<std::int32_t> ids(25 * 25, 1);
        grid.layer.ApplyPlatforms(heights.data(), ids.data());
        EXPECT_EQ(heights[k], grid.layer.lower[k]) << h;
        EXPECT_EQ(ids[k], 7) << h;
    }
}

// Two entries with the same pad give equal envelopes everywhere; the strict merge
// keeps the earlier entry's ids on every node.
TEST_F(PlatformLayerTest, EqualEnvelopeValues_KeepTheEarlierEntrysIds) {
    BlockPtr pb = MakeLandBlock();
    SetEntry(pb.get(), 0, AddPad(6.0f, 6.0f, 14.0f, 12.0f, 3.0f, "First"), 2, 3, 4);
    SetEntry(pb.get(), 1, AddPad(6.0f, 6.0f, 14.0f, 12.0f, 3.0f, "Second"), 12, 13, 14);
    Layer both(21, 1.0f), first(21, 1.0f);
    both.BuildAll(pb.get());
    first.layer.BuildPlatform(pb.get(), 0);
    EXPECT_TRUE(SameBits(both.layer.upper.data(), first.layer.upper.data(), 21 * 21 * sizeof(float)));
    EXPECT_TRUE(SameBits(both.layer.lower.data(), first.layer.lower.data(), 21 * 21 * sizeof(float)));
    EXPECT_EQ(both.layer.upperId, first.layer.upperId);
    EXPECT_EQ(both.layer.lowerId, first.layer.lowerId);
    EXPECT_EQ(both.layer.upperId[both.K(10, 9)], 2);
    EXPECT_EQ(both.layer.upperId[both.K(10, 2)], 3);
    EXPECT_EQ(both.layer.lowerId[both.K(10, 2)], 4);
}

TEST_F(PlatformLayerTest, EmptyList_LeavesHeightsAndIdsAlone) {
    BlockPtr pb = MakeLandBlock();
    Layer grid(9, 1.0f);
    for (int i = 0; i < kListSlots; ++i) EXPECT_FALSE(grid.layer.BuildPlatform(pb.get(), i));
    EXPECT_TRUE(GetCOREInterface()->ProgressCalls().empty());
    std::vector<float> heights(81);
    std::vector<std::int32_t> ids(81, 9);
    for (int k = 0; k < 81; ++k) heights[k] = static_cast<float>(k) - 40.0f;
    const std::vector<float> before = heights;
    grid.layer.ApplyPlatforms(heights.data(), ids.data());
    EXPECT_EQ(heights, before);
    EXPECT_EQ(ids, std::vector<std::int32_t>(81, 9));
}

// --- entries that add nothing -----------------------------------------------------------

struct NoMeshCase {
    const char* name;
    INode* (*make)();
};

class NoMeshTest : public PlatformLayerTest, public ::testing::WithParamInterface<NoMeshCase> {};

// A node that no longer converts to a triangle mesh, and a mesh without faces: the
// entry counts (true), runs both progress phases, and changes no envelope.
TEST_P(NoMeshTest, RunsBothPhasesAndChangesNoEnvelope) {
    BlockPtr pb = MakeLandBlock();
    SetEntry(pb.get(), 4, GetParam().make(), 2, 3, 4);
    Layer grid(17, 1.0f);
    EXPECT_TRUE(grid.layer.BuildPlatform(pb.get(), 4));
    EXPECT_EQ(grid.layer.upper, std::vector<float>(17 * 17, kFar));
    EXPECT_EQ(grid.layer.lower, std::vector<float>(17 * 17, -kFar));
    EXPECT_EQ(grid.layer.upperId, std::vector<std::int32_t>(17 * 17, 1));
    EXPECT_EQ(grid.layer.lowerId, std::vector<std::int32_t>(17 * 17, 1));

    Interface* ip = GetCOREInterface();
    std::vector<std::string> starts;
    int ends = 0;
    for (const ProgressCall& c : ip->ProgressCalls()) {
        if (c.kind == ProgressCall::Start) starts.push_back(c.title);
        if (c.kind == ProgressCall::End) ++ends;
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"Platform Building: Thing", "Slope Building: Thing"}));
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(ip->ProgressOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NoMeshTest,
    ::testing::Values(
        NoMeshCase{"SplineShape",
                   [] { return AddPolylineNode({Point3(1, 1, 0), Point3(5, 5, 0)}, false, Matrix3(), "Thing"); }},
        NoMeshCase{"MeshWithoutFaces", [] { return AddTriObjectNode({Point3(1, 1, 0)}, {}, Matrix3(), "Thing"); }}),
    [](const ::testing::TestParamInfo<NoMeshCase>& info) { return std::string(info.param.name); });

// --- progress -------------------------------------------------------------------------

TEST_F(PlatformLayerTest, Progress_TitlesPerFaceAndPerDirectionUpdates) {
    BlockPtr pb = MakeLandBlock();
    // Eight faces: the face percentages 0, 12, 25, ... 87 are sent from 12 on.
    std::vector<Point3> verts;
    std::vector<std::array<int, 3>> faces;
    for (int i = 0; i < 8; ++i) {
        const float x = 2.0f + i;
        verts.insert(verts.end(), {Point3(x, 2.0f, 1.0f), Point3(x + 1, 2.0f, 1.0f), Point3(x, 3.0f, 1.0f)});
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    SetEntry(pb.get(), 7, AddTriObjectNode(verts, faces, Matrix3(), "Pad 7"), 2, 3, 4);
    Layer grid(17, 1.0f);
    ASSERT_TRUE(grid.layer.BuildPlatform(pb.get(), 7));

    Interface* ip = GetCOREInterface();
    const std::vector<ProgressCall>& calls = ip->ProgressCalls();
    std::vector<int> expected;
    for (int f : {1, 2, 3, 4, 5, 6, 7}) expected.push_back(f * 100 / 8);
    EXPECT_EQ(ip->ProgressUpdatesOf("Platform Building: Pad 7"), expected);

    expected.clear();
    for (int i = 0; i < 136; ++i) {
        expected.push_back(static_cast<int>(i * 100.0 / 136));
        expected.push_back(static_cast<int>((i + 0.5) * 100.0 / 136));
    }
    EXPECT_EQ(ip->ProgressUpdatesOf("Slope Building: Pad 7"), expected);
    EXPECT_EQ(expected[1], 0);
    EXPECT_EQ(expected.back(), 99);

    // Order: start, face updates, end, start, direction updates, end.
    ASSERT_EQ(calls.size(), 1 + 7 + 1 + 1 + 272 + 1u);
    EXPECT_EQ(calls[0].kind, ProgressCall::Start);
    EXPECT_TRUE(calls[0].dispBar);
    EXPECT_EQ(calls[8].kind, ProgressCall::End);
    EXPECT_EQ(calls[9].kind, ProgressCall::Start);
    EXPECT_EQ(calls[9].title, "Slope Building: Pad 7");
    EXPECT_EQ(calls.back().kind, ProgressCall::End);
    for (const ProgressCall& c : calls) {
        if (c.kind != ProgressCall::Update) continue;
        EXPECT_TRUE(c.showPercent);
        EXPECT_FALSE(c.hasTitle);
    }
}

TEST_F(PlatformLayerTest, Progress_LongNodeNameIsCutToTheTitleBuffer) {
    BlockPtr pb = MakeLandBlock();
    const std::string name(300, 'n');
    SetEntry(pb.get(), 0, AddPad(1.0f, 1.0f, 3.0f, 3.0f, 0.0f, name.c_str()), 2, 3, 4);
    Layer grid(9, 1.0f);
    ASSERT_TRUE(grid.layer.BuildPlatform(pb.get(), 0));
    std::vector<std::string> starts;
    for (const ProgressCall& c : GetCOREInterface()->ProgressCalls())
        if (c.kind == ProgressCall::Start) starts.push_back(c.title);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], "Platform Building: " + name.substr(0, 255 - 19));
    EXPECT_EQ(starts[1], "Slope Building: " + name.substr(0, 255 - 16));
}

// --- directions and sweeps ---------------------------------------------------------------

TEST(SlopeDirections, The136DirectionsInSweepOrder) {
    std::int32_t steps[289][2];
    const int count = SlopeDirections(steps);
    ASSERT_EQ(count, 136);
    const std::vector<std::pair<int, int>> head = {{-1, -8}, {1, -8}, {-4, -7}, {-3, -7}};
    for (size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(steps[i][0], head[i].first) << i;
        EXPECT_EQ(steps[i][1], head[i].second) << i;
    }
    EXPECT_EQ(steps[134][0], -1);
    EXPECT_EQ(steps[134][1], 8);
    EXPECT_EQ(steps[135][0], 1);
    EXPECT_EQ(steps[135][1], 8);
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < count; ++i) {
        const int dx = steps[i][0], dy = steps[i][1];
        EXPECT_LE(dx * dx + dy * dy, 72);
        EXPECT_EQ(std::gcd(dx, dy), 1) << dx << "," << dy;
        EXPECT_TRUE(seen.insert({dx, dy}).second);
        if (i > 0) {
            EXPECT_TRUE(steps[i - 1][1] < dy || (steps[i - 1][1] == dy && steps[i - 1][0] < dx));
        }
    }
}

// The sweep as described, node by node: rows ascending when dy > 0, descending
// otherwise; columns likewise with dx.
void ReferenceSweep(std::vector<float>& g, int n, float step, int dx, int dy, bool lower) {
    const float s = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) * step;
    for (int r = 0; r < n; ++r) {
        const int y = dy > 0 ? r : n - 1 - r;
        for (int c = 0; c < n; ++c) {
            const int x = dx > 0 ? c : n - 1 - c;
            const int tx = x + dx, ty = y + dy;
            if (tx < 0 || tx >= n || ty < 0 || ty >= n) continue;
            float& t = g[ty * n + tx];
            const float v = lower ? g[y * n + x] - s : g[y * n + x] + s;
            if (lower ? v > t : v < t) t = v;
        }
    }
}

std::vector<float> RandomGrid(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::vector<float> g(n * n);
    for (float& v : g) v = value(rng);
    for (int k = 0; k < n * n; k += 7) g[k] = (k % 2) ? kFar : -kFar;
    return g;
}

// Every direction, both kinds, on grids smaller and larger than the steps: the
// sweep equals the node-by-node order bit for bit.
TEST(Sweeps, EqualTheNodeByNodeOrder) {
    std::int32_t steps[289][2];
    const int count = SlopeDirections(steps);
    std::vector<std::pair<int, int>> dirs;
    for (int i = 0; i < count; ++i) dirs.push_back({steps[i][0], steps[i][1]});
    dirs.insert(dirs.end(), {{0, 0}, {40, 1}, {-3, 40}, {2, -4}});
    for (int n : {1, 5, 97}) {
        for (auto [dx, dy] : dirs) {
            for (bool lower : {true, false}) {
                std::vector<float> ref = RandomGrid(n, 11u + n);
                ReferenceSweep(ref, n, 0.7f, dx, dy, lower);
                std::vector<float> g = RandomGrid(n, 11u + n);
                if (lower)
                    SweepLower(g.data(), n, 0.7f, dx, dy);
                else
                    SweepUpper(g.data(), n, 0.7f, dx, dy);
                ASSERT_TRUE(SameBits(g.data(), ref.data(), g.size() * sizeof(float)))
                    << "n " << n << " d " << dx << "," << dy << " lower " << lower;
            }
        }
    }
}

// The whole propagation on random scratch grids (values everywhere, so every sweep
// changes many nodes), on 1 to 8 threads and grid sizes below and above the sweep
// reach: the same bits, and the same progress updates in the same order.
TEST_F(PlatformLayerTest, PropagateSlopes_ThreadedEqualsSerialBitForBit) {
    for (int n : {3, 9, 130}) {
        std::vector<float> upper, lower;
        std::vector<ProgressCall> serialCalls;
        for (int threads : {1, 2, 3, 8}) {
            GetCOREInterface()->ClearProgressCalls();
            Layer grid(n, 1.0f, Point2(0.0f, 0.0f), threads);
            grid.layer.tmpUpper = RandomGrid(n, 5u);
            grid.layer.tmpLower = RandomGrid(n, 6u);
            grid.layer.upStep = 0.37f;
            grid.layer.downStep = 1.9f;
            grid.layer.PropagateSlopes();
            const std::vector<ProgressCall>& calls = GetCOREInterface()->ProgressCalls();
            if (threads == 1) {
                upper = grid.layer.tmpUpper;
                lower = grid.layer.tmpLower;
                serialCalls = calls;
                ASSERT_EQ(serialCalls.size(), 272u);
                continue;
            }
            ASSERT_TRUE(SameBits(upper.data(), grid.layer.tmpUpper.data(), upper.size() * sizeof(float)))
                << "n " << n << " threads " << threads;
            ASSERT_TRUE(SameBits(lower.data(), grid.layer.tmpLower.data(), lower.size() * sizeof(float)))
                << "n " << n << " threads " << threads;
            ASSERT_EQ(calls.size(), serialCalls.size());
            for (size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i].percent, serialCalls[i].percent) << i;
        }
    }
}

// A whole phase with tilted and steep faces, on 1 and on several threads: the four
// envelope grids are the same bit for bit.
TEST_F(PlatformLayerTest, ThreadedBuild_EqualsSerialBitForBit) {
    BlockPtr pb = MakeLandBlock();
    // A tilted pad, a roof with faces steeper than the slopes, and a sliver.
    SetEntry(pb.get(), 0,
             AddTriObjectNode({Point3(10.3f, 12.1f, 4.0f), Point3(60.7f, 15.9f, 9.5f), Point3(55.2f, 61.4f, 14.0f),
                               Point3(12.8f, 50.6f, 6.0f)},
                              {{{0, 1, 2}}, {{0, 2, 3}}}, Matrix3(), "Tilted"),
             2, 3, 4, 30.0f, 60.0f);
    SetEntry(pb.get(), 1,
             AddTriObjectNode({Point3(70.0f, 70.0f, 0.0f), Point3(120.0f, 70.0f, 0.0f), Point3(95.0f, 80.0f, 60.0f),
                               Point3(95.0f, 110.0f, 0.0f), Point3(96.0f, 20.0f, 3.0f)},
                              {{{0, 1, 2}}, {{1, 3, 2}}, {{3, 0, 2}}, {{0, 4, 1}}}, Matrix3(), "Roof"),
             5, 6, 7, 20.0f, 75.0f);
    const int n = 129;
    Layer serial(n, 1.0f, Point2(-3.5f, -2.25f), 1);
    serial.BuildAll(pb.get());
    for (int threads : {2, 8}) {
        Layer threaded(n, 1.0f, Point2(-3.5f, -2.25f), threads);
        threaded.BuildAll(pb.get());
        const size_t bytes = static_cast<size_t>(n) * n * sizeof(float);
        EXPECT_TRUE(SameBits(serial.layer.upper.data(), threaded.layer.upper.data(), bytes)) << threads;
        EXPECT_TRUE(SameBits(serial.layer.lower.data(), threaded.layer.lower.data(), bytes)) << threads;
        EXPECT_EQ(serial.layer.upperId, threaded.layer.upperId) << threads;
        EXPECT_EQ(serial.layer.lowerId, threaded.layer.lowerId) << threads;
    }
    // The build did something everywhere: every envelope value is finite.
    for (int k = 0; k < n * n; ++k) {
        ASSERT_LT(serial.layer.upper[k], kFar);
        ASSERT_GT(serial.layer.lower[k], -kFar);
    }
}

// --- edges and triangles ------------------------------------------------------------------

// The wedges equal the exact envelopes of the edge: the least q.z + up * |q - p| and
// the greatest q.z - down * |q - p| over the edge's points q, sampled finely here.
TEST(SlopeSegment, WedgesMatchTheEdgesEnvelopes) {
    struct Edge {
        Point3 a, b;
        float down, up;
    };
    const std::vector<Edge> edges = {
        {Point3(0.0f, 0.0f, 0.0f), Point3(6.0f, 0.0f, 0.0f), 1.0f, 1.0f},     // level
        {Point3(1.0f, 2.0f, 0.0f), Point3(5.0f, 7.0f, 3.0f), 1.5f, 0.8f},     // rising, both wedges
        {Point3(1.0f, 2.0f, 5.0f), Point3(5.0f, 4.0f, 0.0f), 0.7f, 2.0f},     // falling, down wedge off
        {Point3(0.0f, 0.0f, 9.0f), Point3(0.5f, 0.5f, 0.0f), 1.0f, 1.0f},     // steeper than both
        {Point3(2.0f, 2.0f, 1.0f), Point3(2.0f, 2.0f, 4.0f), 1.0f, 1.0f},     // no XY length
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-4.0f, 10.0f);
    for (size_t e = 0; e < edges.size(); ++e) {
        const Edge& edge = edges[e];
        const SlopeSegment line(edge.a, edge.b, edge.down, edge.up);
        for (int i = 0; i < 200; ++i) {
            const Point2 p(coord(rng), coord(rng));
            double lo = -1e300, hi = 1e300;
            for (int j = 0; j <= 20000; ++j) {
                const double t = j / 20000.0;
                const double qx = edge.a.x + t * (edge.b.x - edge.a.x), qy = edge.a.y + t * (edge.b.y - edge.a.y);
                const double qz = edge.a.z + t * (edge.b.z - edge.a.z);
                const double d = std::hypot(qx - p.x, qy - p.y);
                lo = std::max(lo, qz - edge.down * d);
                hi = std::min(hi, qz + edge.up * d);
            }
            ASSERT_NEAR(line.LowerAt(p), lo, 2e-3) << "edge " << e << " p " << p.x << "," << p.y;
            ASSERT_NEAR(line.UpperAt(p), hi, 2e-3) << "edge " << e << " p " << p.x << "," << p.y;
        }
    }
}

TEST(SlopeSegment, SteepOrShortEdgesSwitchTheirWedgesOff) {
    const SlopeSegment steep(Point3(0.0f, 0.0f, 0.0f), Point3(1.0f, 0.0f, 1.0f), 1.0f, 2.0f);
    EXPECT_TRUE(steep.downOff);   // |g| = 1 is not below the down step
    EXPECT_FALSE(steep.upOff);
    const SlopeSegment point(Point3(3.0f, 3.0f, 1.0f), Point3(3.0f, 3.0f, 2.0f), 1.0f, 1.0f);
    EXPECT_TRUE(point.downOff);
    EXPECT_TRUE(point.upOff);
    // The lower envelope takes the higher end's cone, the upper the lower end's.
    EXPECT_EQ(point.LowerAt(Point2(3.0f, 5.0f)), 0.0f);
    EXPECT_EQ(point.UpperAt(Point2(3.0f, 5.0f)), 3.0f);
}

// Scan conversion of a square pad: the filled nodes (those that take the platform
// id) are p0.y < y <= p2.y and left < x <= right, never the last row or column.
TEST(FillTriangle, FillsHalfOpenRowsAndColumnsShortOfTheLastRowAndColumn) {
    struct Case {
        float lo, hi;   // the square [lo, hi]^2, grid units
        int first, last;
    };
    for (const Case& c : {Case{2.0f, 10.0f, 3, 10}, Case{2.5f, 9.5f, 3, 9}, Case{2.0f, 16.0f, 3, 15}}) {
        PlatformLayer layer;
        layer.threads = 1;
        const int n = 17;
        layer.Init(Point2(0.0f, 0.0f), 1.0f, n, 1);
        std::fill(layer.tmpUpper.begin(), layer.tmpUpper.end(), kFar);
        std::fill(layer.tmpLower.begin(), layer.tmpLower.end(), -kFar);
        std::fill(layer.tmpUpperId.begin(), layer.tmpUpperId.end(), 0);
        std::fill(layer.tmpLowerId.begin(), layer.tmpLowerId.end(), 0);
        layer.upStep = layer.downStep = 1.0f;
        const Point3 a(c.lo, c.lo, 2.0f), b(c.hi, c.lo, 2.0f), d(c.hi, c.hi, 2.0f), e(c.lo, c.hi, 2.0f);
        layer.FillTriangle(a, b, d, 9);
        layer.FillTriangle(a, d, e, 9);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const bool in = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
                ASSERT_EQ(layer.tmpUpperId[y * n + x] == 9, in) << c.lo << " " << x << "," << y;
                ASSERT_EQ(layer.tmpLowerId[y * n + x] == 9, in) << c.lo << " " << x << "," << y;
                if (in) {
                    ASSERT_NEAR(layer.tmpUpper[y * n + x], 2.0f, 1e-6f);
                }
            }
        }
        // The edge band reaches out from the pad, but never into the last column.
        if (c.hi + 2 < n - 1) {
            EXPECT_LT(layer.tmpUpper[5 * n + static_cast<int>(c.hi) + 2], kFar);
        }
        EXPECT_EQ(layer.tmpUpper[5 * n + (n - 1)], kFar);
        layer.Release();
    }
}

// Far-away and non-finite geometry yields empty ranges: nothing is written, nothing
// crashes, no NaN enters the grids.
TEST(FillTriangle, NonFiniteOrFarCornersWriteNothing) {
    PlatformLayer layer;
    layer.threads = 1;
    const int n = 9;
    layer.Init(Point2(0.0f, 0.0f), 1.0f, n, 1);
    std::fill(layer.tmpUpper.begin(), layer.tmpUpper.end(), kFar);
    std::fill(layer.tmpLower.begin(), layer.tmpLower.end(), -kFar);
    layer.upStep = layer.downStep = 1.0f;
    const float nan = std::nanf("");
    const float inf = INFINITY;
    layer.FillTriangle(Point3(nan, 1.0f, 0.0f), Point3(3.0f, nan, 0.0f), Point3(4.0f, 4.0f, nan), 2);
    layer.FillTriangle(Point3(1e20f, 1e20f, 0.0f), Point3(-1e20f, 2e20f, 0.0f), Point3(3e20f, 4e20f, 0.0f), 2);
    layer.FillTriangle(Point3(inf, 1.0f, 0.0f), Point3(-inf, 2.0f, 0.0f), Point3(2.0f, inf, 0.0f), 2);
    EXPECT_EQ(layer.tmpUpper, std::vector<float>(n * n, kFar));
    EXPECT_EQ(layer.tmpLower, std::vector<float>(n * n, -kFar));
    layer.Release();
}

}  // namespace
