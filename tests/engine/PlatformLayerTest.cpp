#include "engine/PlatformLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <tuple>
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
class PlatformFlatPadTest : public PlatformLayerTest {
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
TEST_F(PlatformFlatPadTest, InsideTheTriangles_BothEnvelopesArePlatformHeightAndId) {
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

TEST_F(PlatformFlatPadTest, TwoStepsOutFromAnEdge_SlopeValuesAndSlopeIds) {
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

TEST_F(PlatformFlatPadTest, OnThePadsBorder_LowAndLeftEdgesKeepSlopeIds) {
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

TEST_F(PlatformFlatPadTest, ApplyPlatforms_CutsAndFillsToTheEnvelopes) {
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

// A ramp of 60 degrees under slopes of 45 degrees is steeper than its slopes: near
// its foot the up wedge of the foot's edge lies below the ramp's surface, near its
// top the down wedge of the top edge lies above it. Those nodes keep the slope ids
// (the fill gives the platform id only where the plane is better or equal), while
// the flat pad beside it, where plane and wedges tie along its edges and diagonal,
// carries its platform id at every inner node.
TEST_F(PlatformLayerTest, SteepRampKeepsSlopeIdsWhereAWedgeIsStrictlyBetter) {
    BlockPtr pb = MakeLandBlock();
    SetEntry(pb.get(), 0, AddPad(4.0f, 4.0f, 20.0f, 20.0f, 5.0f), 2, 3, 4);
    const float rise = std::tan(60.0f / 180.0f * 3.14159265f); // per unit of x
    const float top = 6.0f * rise;
    INode* ramp = AddTriObjectNode({Point3(30.0f, 10.0f, 0.0f), Point3(36.0f, 10.0f, top),
                                    Point3(36.0f, 40.0f, top), Point3(30.0f, 40.0f, 0.0f)},
                                   {{{0, 1, 2}}, {{0, 2, 3}}}, Matrix3(), "Ramp");
    SetEntry(pb.get(), 1, ramp, 6, 7, 8);
    Layer grid(65, 1.0f);
    grid.BuildAll(pb.get());

    for (int y = 5; y <= 20; ++y)
        for (int x = 5; x <= 20; ++x) {
            ASSERT_EQ(grid.layer.upperId[grid.K(x, y)], 2) << x << "," << y;
            ASSERT_EQ(grid.layer.lowerId[grid.K(x, y)], 2) << x << "," << y;
        }
    // Halfway up the ramp, off its diagonal and within the edge bands: three steps
    // from the foot its up wedge is 3 (the surface about 5.2), two steps from the
    // top edge its down wedge is top - 2 (the surface about 6.9).
    const int up = grid.K(33, 14), down = grid.K(34, 14);
    EXPECT_NEAR(grid.layer.upper[up], 3.0f, 1e-4f);
    EXPECT_LT(grid.layer.upper[up], 3.0f * rise);
    EXPECT_EQ(grid.layer.upperId[up], 7);
    EXPECT_NEAR(grid.layer.lower[down], top - 2.0f, 1e-4f);
    EXPECT_GT(grid.layer.lower[down], 4.0f * rise);
    EXPECT_EQ(grid.layer.lowerId[down], 8);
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

// Up and down slopes of different angles: the band (2 steps out) and the sweeps
// (10 steps out along a row) take each envelope's own step.
TEST_F(PlatformLayerTest, UpAndDownSlopesEachTakeTheirOwnAngle) {
    struct Case {
        float upDeg, downDeg;
    };
    for (const Case& c : {Case{30.0f, 60.0f}, Case{60.0f, 30.0f}, Case{10.0f, 80.0f}}) {
        GetCOREInterface()->Reset();
        BlockPtr pb = MakeLandBlock();
        SetEntry(pb.get(), 0, AddPad(8.0f, 8.0f, 20.0f, 20.0f, 5.0f), 2, 3, 4, c.upDeg, c.downDeg);
        Layer grid(33, 1.0f);
        grid.BuildAll(pb.get());
        const float up = grid.layer.upStep, down = grid.layer.downStep;
        ASSERT_NE(up, down);
        for (auto [x, y, d, tol] : {std::tuple{14, 6, 2.0f, 1e-5f}, std::tuple{30, 14, 10.0f, 1e-4f}}) {
            const int k = grid.K(x, y);
            EXPECT_NEAR(grid.layer.upper[k], 5.0f + d * up, tol) << c.upDeg << " " << x << "," << y;
            EXPECT_NEAR(grid.layer.lower[k], 5.0f - d * down, tol) << c.upDeg << " " << x << "," << y;
            EXPECT_EQ(grid.layer.upperId[k], 3);
            EXPECT_EQ(grid.layer.lowerId[k], 4);
        }
    }
}

// The step per grid node: the angle to radians in double precision with the
// single-precision pi, stored as a float; its tangent in double, stored as a float;
// times the cell in single precision. The angles are chosen so that a double pi, a
// single-precision tangent, radians kept in double or a product in double each give
// other bits for at least one of them; at 45 degrees the step is the cell exactly.
float ExpectedStep(float deg, float cell) {
    const float r = static_cast<float>(deg / 180.0 * 3.1415927410125732);
    return static_cast<float>(std::tan(static_cast<double>(r))) * cell;
}

TEST_F(PlatformLayerTest, SlopeAnglesBecomeStepsPerGridNode) {
    struct Case {
        float upDeg, downDeg;
    };
    const float cell = 0.37f;
    for (const Case& c : {Case{10.0f, 30.0f}, Case{75.0f, 80.0f}, Case{45.0f, 5.0f}, Case{85.0f, 45.0f}}) {
        BlockPtr pb = MakeLandBlock();
        SetEntry(pb.get(), 0, AddPad(0.5f, 0.5f, 2.0f, 2.0f, 1.0f), 2, 3, 4, c.upDeg, c.downDeg);
        Layer grid(9, cell);
        ASSERT_TRUE(grid.layer.BuildPlatform(pb.get(), 0));
        EXPECT_EQ(grid.layer.upStep, ExpectedStep(c.upDeg, cell)) << c.upDeg;
        EXPECT_EQ(grid.layer.downStep, ExpectedStep(c.downDeg, cell)) << c.downDeg;
        if (c.upDeg == 45.0f) {
            EXPECT_EQ(grid.layer.upStep, cell);
        }
        if (c.downDeg == 45.0f) {
            EXPECT_EQ(grid.layer.downStep, cell);
        }
    }
}

// Where the platform lies: its vertices go through the node's object transform into
// world space, and a hidden node counts all the same. A tilted quad given in world
// space, the same quad hidden, and the same quad in local coordinates under a
// scale-and-translate transform (exact in single precision) give the same bits.
struct PlacementCase {
    const char* name;
    INode* (*make)();
};

const std::vector<Point3> kQuadWorld = {Point3(6.5f, 5.25f, 3.0f), Point3(27.75f, 7.5f, 4.5f),
                                        Point3(25.0f, 28.5f, 6.0f), Point3(7.25f, 26.0f, 2.0f)};
const std::vector<std::array<int, 3>> kQuadFaces = {{{0, 1, 2}}, {{0, 2, 3}}};

class PlatformPlacementTest : public PlatformLayerTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlatformPlacementTest, SameEnvelopesAsTheWorldSpaceQuad) {
    BlockPtr reference = MakeLandBlock(), placed = MakeLandBlock();
    SetEntry(reference.get(), 0, AddTriObjectNode(kQuadWorld, kQuadFaces, Matrix3(), "World"), 2, 3, 4, 35.0f, 50.0f);
    SetEntry(placed.get(), 0, GetParam().make(), 2, 3, 4, 35.0f, 50.0f);
    Layer want(33, 1.0f), got(33, 1.0f);
    want.BuildAll(reference.get());
    got.BuildAll(placed.get());
    const size_t bytes = 33 * 33 * sizeof(float);
    EXPECT_TRUE(SameBits(want.layer.upper.data(), got.layer.upper.data(), bytes));
    EXPECT_TRUE(SameBits(want.layer.lower.data(), got.layer.lower.data(), bytes));
    EXPECT_EQ(want.layer.upperId, got.layer.upperId);
    EXPECT_EQ(want.layer.lowerId, got.layer.lowerId);
    EXPECT_EQ(got.layer.upperId[got.K(16, 16)], 2);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, PlatformPlacementTest,
    ::testing::Values(PlacementCase{"Hidden",
                                    [] {
                                        INode* node = AddTriObjectNode(kQuadWorld, kQuadFaces, Matrix3(), "Hidden");
                                        node->Hide(TRUE);
                                        return node;
                                    }},
                      PlacementCase{"LocalUnderTransform",
                                    [] {
                                        // world = (2 x + 1.5, 2 y - 2.25, z + 0.5)
                                        std::vector<Point3> local;
                                        for (const Point3& w : kQuadWorld)
                                            local.push_back(Point3((w.x - 1.5f) / 2, (w.y + 2.25f) / 2, w.z - 0.5f));
                                        const Matrix3 tm(Point3(2.0f, 0.0f, 0.0f), Point3(0.0f, 2.0f, 0.0f),
                                                         Point3(0.0f, 0.0f, 1.0f), Point3(1.5f, -2.25f, 0.5f));
                                        return AddTriObjectNode(local, kQuadFaces, tm, "Local");
                                    }}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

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

class PlatformNoMeshTest : public PlatformLayerTest, public ::testing::WithParamInterface<NoMeshCase> {};

// A node that no longer converts to a triangle mesh, a mesh without faces and a face
// naming a vertex the mesh does not hold: the entry counts (true), runs both
// progress phases, and changes no envelope.
TEST_P(PlatformNoMeshTest, RunsBothPhasesAndChangesNoEnvelope) {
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

    // Such a list yields no triangle, and a layer without grids (which the build
    // then uses) sends the same progress calls.
    EXPECT_FALSE(PlatformLayer::YieldsTriangles(pb.get()));
    const std::vector<ProgressCall> withGrids = ip->ProgressCalls();
    ip->ClearProgressCalls();
    PlatformLayer bare;
    EXPECT_TRUE(bare.BuildPlatform(pb.get(), 4));
    const std::vector<ProgressCall> without = ip->ProgressCalls();
    ASSERT_EQ(without.size(), withGrids.size());
    for (size_t c = 0; c < without.size(); ++c) {
        EXPECT_EQ(without[c].kind, withGrids[c].kind) << c;
        EXPECT_EQ(without[c].title, withGrids[c].title) << c;
        EXPECT_EQ(without[c].percent, withGrids[c].percent) << c;
    }
    std::vector<float> heights(4, 3.0f);
    std::vector<std::int32_t> ids(4, 9);
    bare.ApplyPlatforms(heights.data(), ids.data());
    EXPECT_EQ(heights, std::vector<float>(4, 3.0f));
    EXPECT_EQ(ids, std::vector<std::int32_t>(4, 9));
}

// One face with existing vertices in any slot, hidden node or not, is a triangle.
TEST_F(PlatformLayerTest, YieldsTriangles_OnlyWithAFaceOfExistingVertices) {
    BlockPtr pb = MakeLandBlock();
    EXPECT_FALSE(PlatformLayer::YieldsTriangles(pb.get()));
    SetEntry(pb.get(), 0, AddTriObjectNode({Point3(1, 1, 0)}, {}, Matrix3(), "Empty"), 2, 3, 4);
    EXPECT_FALSE(PlatformLayer::YieldsTriangles(pb.get()));
    INode* pad = AddPad(1.0f, 1.0f, 5.0f, 5.0f, 2.0f);
    pad->Hide(TRUE);
    SetEntry(pb.get(), 199, pad, 2, 3, 4);
    EXPECT_TRUE(PlatformLayer::YieldsTriangles(pb.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlatformNoMeshTest,
    ::testing::Values(
        NoMeshCase{"SplineShape",
                   [] { return AddPolylineNode({Point3(1, 1, 0), Point3(5, 5, 0)}, false, Matrix3(), "Thing"); }},
        NoMeshCase{"MeshWithoutFaces", [] { return AddTriObjectNode({Point3(1, 1, 0)}, {}, Matrix3(), "Thing"); }},
        NoMeshCase{"FaceNamingAMissingVertex",
                   [] {
                       return AddTriObjectNode({Point3(1, 1, 0), Point3(9, 1, 0), Point3(9, 9, 0)}, {{{0, 1, 7}}},
                                               Matrix3(), "Thing");
                   }}),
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

// The face percentage f * 100 / faces (integers) is sent only when it changes, so 0
// never is, and repeated values are sent once.
TEST_F(PlatformLayerTest, Progress_FacePercentagesAreSentWhenTheyChange) {
    struct Case {
        int faces;
        std::vector<int> sent;
    };
    std::vector<int> every;
    for (int p = 1; p <= 99; ++p) every.push_back(p);
    for (const Case& c : {Case{1, {}}, Case{3, {33, 66}}, Case{8, {12, 25, 37, 50, 62, 75, 87}}, Case{250, every}}) {
        GetCOREInterface()->Reset();
        BlockPtr pb = MakeLandBlock();
        std::vector<Point3> verts;
        std::vector<std::array<int, 3>> faces;
        for (int i = 0; i < c.faces; ++i) {
            const float x = 1.0f + 0.05f * i;
            verts.insert(verts.end(), {Point3(x, 1.0f, 0.0f), Point3(x + 0.5f, 1.0f, 0.0f), Point3(x, 1.5f, 0.0f)});
            faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
        }
        SetEntry(pb.get(), 0, AddTriObjectNode(verts, faces, Matrix3(), "Faces"), 2, 3, 4);
        Layer grid(17, 1.0f);
        ASSERT_TRUE(grid.layer.BuildPlatform(pb.get(), 0));
        EXPECT_EQ(GetCOREInterface()->ProgressUpdatesOf("Platform Building: Faces"), c.sent) << c.faces;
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

TEST(PlatformSlopeDirections, The136DirectionsInSweepOrder) {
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
TEST(PlatformSweeps, EqualTheNodeByNodeOrder) {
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

// The whole propagation in its plain order: for each of the 136 directions (dy the
// outer loop from -8, dx the inner, |dx|, |dy| <= 8, dx^2 + dy^2 <= 72, no common
// factor), the lower sweep with the down step, then the upper sweep with the up step.
void PlainPropagation(std::vector<float>& lower, std::vector<float>& upper, int n, float downStep, float upStep) {
    for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -8; dx <= 8; ++dx) {
            if (dx * dx + dy * dy > 72 || std::gcd(dx, dy) != 1) continue;
            ReferenceSweep(lower, n, downStep, dx, dy, true);
            ReferenceSweep(upper, n, upStep, dx, dy, false);
        }
    }
}

// The whole propagation on random scratch grids (values everywhere, so every sweep
// changes many nodes), on 1 to 8 threads (counts that do and do not divide the
// sweeps' groups and rows) and grid sizes below and above the sweep reach: whole
// grids equal the plain order bit for bit, and the progress updates are the same
// values in the same order.
TEST_F(PlatformLayerTest, PropagateSlopes_ThreadedEqualsThePlainOrderBitForBit) {
    std::vector<int> percents;
    for (int i = 0; i < 136; ++i) {
        percents.push_back(static_cast<int>(i * 100.0 / 136));
        percents.push_back(static_cast<int>((i + 0.5) * 100.0 / 136));
    }
    // Dense random values, and far values but for a few seeds (as an entry leaves
    // them), which every sweep carries a long way.
    auto start = [](int n, unsigned seed, bool sparse, float far) {
        std::vector<float> g = RandomGrid(n, seed);
        for (int k = 0; sparse && k < n * n; ++k)
            if (k % 997 != 3) g[k] = far;
        return g;
    };
    for (auto [n, sparse] : {std::pair{3, false}, std::pair{9, false}, std::pair{130, false}, std::pair{130, true},
                             std::pair{257, true}}) {
        std::vector<float> upper = start(n, 5u, sparse, kFar), lower = start(n, 6u, sparse, -kFar);
        PlainPropagation(lower, upper, n, 1.9f, 0.37f);
        for (int threads : {1, 2, 3, 5, 7, 8}) {
            GetCOREInterface()->ClearProgressCalls();
            Layer grid(n, 1.0f, Point2(0.0f, 0.0f), threads);
            grid.layer.tmpUpper = start(n, 5u, sparse, kFar);
            grid.layer.tmpLower = start(n, 6u, sparse, -kFar);
            grid.layer.upStep = 0.37f;
            grid.layer.downStep = 1.9f;
            grid.layer.PropagateSlopes();
            ASSERT_TRUE(SameBits(upper.data(), grid.layer.tmpUpper.data(), upper.size() * sizeof(float)))
                << "n " << n << " threads " << threads;
            ASSERT_TRUE(SameBits(lower.data(), grid.layer.tmpLower.data(), lower.size() * sizeof(float)))
                << "n " << n << " threads " << threads;
            std::vector<int> sent;
            for (const ProgressCall& c : GetCOREInterface()->ProgressCalls()) {
                ASSERT_EQ(c.kind, ProgressCall::Update);
                sent.push_back(c.percent);
            }
            ASSERT_EQ(sent, percents) << "n " << n << " threads " << threads;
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
    // Heights on both sides of the envelopes, so that the clamp cuts and fills.
    std::vector<float> ground(n * n);
    for (int k = 0; k < n * n; ++k) ground[k] = static_cast<float>((k * 37) % 101) - 50.0f;
    Layer serial(n, 1.0f, Point2(-3.5f, -2.25f), 1);
    serial.BuildAll(pb.get());
    std::vector<float> serialHeights = ground;
    std::vector<std::int32_t> serialIds(n * n, 1);
    serial.layer.ApplyPlatforms(serialHeights.data(), serialIds.data());
    for (int threads : {2, 3, 5, 8}) {
        Layer threaded(n, 1.0f, Point2(-3.5f, -2.25f), threads);
        threaded.BuildAll(pb.get());
        const size_t bytes = static_cast<size_t>(n) * n * sizeof(float);
        EXPECT_TRUE(SameBits(serial.layer.upper.data(), threaded.layer.upper.data(), bytes)) << threads;
        EXPECT_TRUE(SameBits(serial.layer.lower.data(), threaded.layer.lower.data(), bytes)) << threads;
        EXPECT_EQ(serial.layer.upperId, threaded.layer.upperId) << threads;
        EXPECT_EQ(serial.layer.lowerId, threaded.layer.lowerId) << threads;
        std::vector<float> heights = ground;
        std::vector<std::int32_t> ids(n * n, 1);
        threaded.layer.ApplyPlatforms(heights.data(), ids.data());
        EXPECT_TRUE(SameBits(serialHeights.data(), heights.data(), bytes)) << threads;
        EXPECT_EQ(serialIds, ids) << threads;
    }
    EXPECT_NE(serialHeights, ground);
    // The build did something everywhere: every envelope value is finite.
    for (int k = 0; k < n * n; ++k) {
        ASSERT_LT(serial.layer.upper[k], kFar);
        ASSERT_GT(serial.layer.lower[k], -kFar);
    }
}

// --- edges and triangles ------------------------------------------------------------------

// The wedges equal the exact envelopes of the edge: the least q.z + up * |q - p| and
// the greatest q.z - down * |q - p| over the edge's points q, sampled finely here.
TEST(PlatformSlopeSegment, WedgesMatchTheEdgesEnvelopes) {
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

TEST(PlatformSlopeSegment, SteepOrShortEdgesSwitchTheirWedgesOff) {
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
TEST(PlatformFillTriangle, FillsHalfOpenRowsAndColumnsShortOfTheLastRowAndColumn) {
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

// A layer whose scratch grids are reset as for an entry: far values, marker ids.
void ResetScratch(PlatformLayer& layer) {
    std::fill(layer.tmpUpper.begin(), layer.tmpUpper.end(), kFar);
    std::fill(layer.tmpLower.begin(), layer.tmpLower.end(), -kFar);
    std::fill(layer.tmpUpperId.begin(), layer.tmpUpperId.end(), 0);
    std::fill(layer.tmpLowerId.begin(), layer.tmpLowerId.end(), 0);
}

// The nodes an edge band reaches, worked out by hand from its rules (n = 17): rows
// trunc(ylo - 3 + 1.0) up to, excluding, trunc(yhi + 3 + 1.0), columns alike from
// the x coordinates, both cut to 0 .. n - 2; on an edge with y extent, in each row,
// the columns from trunc(xc - h + 1.0) up to, excluding, trunc(xc + h + 1.0) within
// that box, xc the edge line's x at the row and h = sqrt(sx^2 + 1) * 3. At those
// nodes the values are the segment's wedges exactly; no id changes; no other node
// is touched.
TEST(PlatformEdgeSlopes, BandNodesAndValues) {
    struct Span {
        int y, x0, x1;   // row y, columns [x0, x1)
    };
    struct Case {
        const char* name;
        Point3 a, b;
        std::vector<Span> spans;
    };
    auto rows = [](int y0, int y1, int x0, int x1) {
        std::vector<Span> s;
        for (int y = y0; y < y1; ++y) s.push_back({y, x0, x1});
        return s;
    };
    const std::vector<Case> cases = {
        {"level in y", Point3(5.5f, 6.0f, 1.0f), Point3(9.25f, 6.0f, 2.0f), rows(4, 10, 3, 13)},
        {"along a column", Point3(7.0f, 3.5f, 0.0f), Point3(7.0f, 10.5f, 1.0f), rows(1, 14, 5, 11)},
        {"diagonal at the far corner",
         Point3(12.5f, 13.0f, 0.0f),
         Point3(15.5f, 16.0f, 2.0f),
         {{11, 10, 15}, {12, 10, 16}, {13, 10, 16}, {14, 10, 16}, {15, 11, 16}}},
        {"falling, cut at the origin",
         Point3(2.5f, 4.25f, 1.0f),
         Point3(0.5f, 0.25f, 3.0f),
         {{0, 0, 4}, {1, 0, 5}, {2, 0, 5}, {3, 0, 6}, {4, 0, 6}, {5, 0, 6}, {6, 1, 6}, {7, 1, 6}}},
    };
    const int n = 17;
    for (const Case& c : cases) {
        PlatformLayer layer;
        layer.threads = 1;
        layer.Init(Point2(0.0f, 0.0f), 1.0f, n, 1);
        ResetScratch(layer);
        layer.upStep = 0.8f;
        layer.downStep = 1.3f;
        layer.EdgeSlopes(c.a, c.b);
        const SlopeSegment line(c.a, c.b, 1.3f, 0.8f);
        std::vector<bool> in(n * n, false);
        for (const Span& s : c.spans)
            for (int x = s.x0; x < s.x1; ++x) in[s.y * n + x] = true;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const int k = y * n + x;
                const Point2 p(static_cast<float>(x), static_cast<float>(y));
                ASSERT_EQ(layer.tmpUpper[k], in[k] ? line.UpperAt(p) : kFar) << c.name << " " << x << "," << y;
                ASSERT_EQ(layer.tmpLower[k], in[k] ? line.LowerAt(p) : -kFar) << c.name << " " << x << "," << y;
                ASSERT_EQ(layer.tmpUpperId[k], 0);
                ASSERT_EQ(layer.tmpLowerId[k], 0);
            }
        }
        layer.Release();
    }
}

// General triangles, their corners handed over in all six orders: the sort by y
// makes the result independent of the order (bits and ids), and the filled nodes
// are p0.y < y <= p2.y and left < x <= right in their row, within 0 .. n - 2. The
// corners are chosen so that no node lies on an edge.
TEST(PlatformFillTriangle, GeneralTrianglesInAnyCornerOrder) {
    const int n = 17;
    const std::vector<std::array<Point3, 3>> triangles = {
        {Point3(3.3f, 2.6f, 1.0f), Point3(12.7f, 7.2f, 4.0f), Point3(5.1f, 13.4f, 2.5f)},    // middle corner right
        {Point3(12.7f, 2.6f, 1.0f), Point3(3.3f, 7.2f, 4.0f), Point3(10.9f, 13.4f, 2.5f)},   // middle corner left
        {Point3(9.1f, 11.3f, 0.5f), Point3(18.4f, 14.7f, 1.5f), Point3(12.2f, 19.6f, 3.0f)},  // past the last row and column
    };
    for (size_t t = 0; t < triangles.size(); ++t) {
        std::array<int, 3> order = {0, 1, 2};
        std::vector<float> firstUpper, firstLower;
        std::vector<std::int32_t> firstIds;
        do {
            PlatformLayer layer;
            layer.threads = 1;
            layer.Init(Point2(0.0f, 0.0f), 1.0f, n, 1);
            ResetScratch(layer);
            layer.upStep = layer.downStep = 1.0f;
            const auto& c = triangles[t];
            layer.FillTriangle(c[order[0]], c[order[1]], c[order[2]], 9);
            if (firstUpper.empty()) {
                firstUpper = layer.tmpUpper;
                firstLower = layer.tmpLower;
                firstIds = layer.tmpUpperId;
                // The filled set, by the edges' crossings of each row (double precision).
                std::array<Point3, 3> p = c;
                std::sort(p.begin(), p.end(), [](const Point3& u, const Point3& v) { return u.y < v.y; });
                auto crossing = [](const Point3& u, const Point3& v, double y) {
                    return u.x + (y - u.y) * (static_cast<double>(v.x) - u.x) / (static_cast<double>(v.y) - u.y);
                };
                int filled = 0;
                for (int y = 0; y < n; ++y) {
                    for (int x = 0; x < n; ++x) {
                        bool in = false;
                        if (y > p[0].y && y <= p[2].y && x < n - 1 && y < n - 1) {
                            const double e02 = crossing(p[0], p[2], y);
                            const double other = y < p[1].y ? crossing(p[0], p[1], y) : crossing(p[1], p[2], y);
                            in = x > std::min(e02, other) && x <= std::max(e02, other);
                        }
                        filled += in;
                        ASSERT_EQ(layer.tmpUpperId[y * n + x] == 9, in) << t << " " << x << "," << y;
                        ASSERT_EQ(layer.tmpLowerId[y * n + x] == 9, in) << t << " " << x << "," << y;
                    }
                }
                EXPECT_GT(filled, 10) << t;
            } else {
                EXPECT_TRUE(SameBits(firstUpper.data(), layer.tmpUpper.data(), n * n * sizeof(float))) << t;
                EXPECT_TRUE(SameBits(firstLower.data(), layer.tmpLower.data(), n * n * sizeof(float))) << t;
                EXPECT_EQ(firstIds, layer.tmpUpperId) << t;
                EXPECT_EQ(firstIds, layer.tmpLowerId) << t;
            }
            layer.Release();
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Far-away and non-finite geometry yields empty ranges: nothing is written, nothing
// crashes, no NaN enters the grids.
TEST(PlatformFillTriangle, NonFiniteOrFarCornersWriteNothing) {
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
