// The build driver: progress sequences, cancel in the level loop, the order of
// the phases, failure without change (no lines, no memory), release and reuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/EngineFixtures.h"
#include "engine/PlatformLayer.h"
#include "engine/TerrainBuilder.h"

namespace {

using enginetest::AddPolylineNode;
using enginetest::MakeLandBlock;
using enginetest::SetNodeList;

// Restores the default memory budget when a test ends.
struct BudgetGuard {
    ~BudgetGuard() { SetBuildMemoryBudget(0); }
};

class TerrainBuilderTest : public enginetest::SceneTest {
  protected:
    // A gentle hill of three rings and a cross line over a 100-unit site.
    enginetest::BlockPtr HillBlock(int it) {
        auto pb = MakeLandBlock(it);
        std::vector<INode*> nodes;
        for (int r = 1; r <= 3; ++r) {
            std::vector<Point3> ring;
            for (int k = 0; k < 24; ++k) {
                float a = 6.2831853f * k / 24.0f, rad = 15.0f * r;
                ring.push_back(
                    Point3(50.0f + rad * std::cos(a), 50.0f + rad * std::sin(a), 30.0f - 8.0f * r));
            }
            nodes.push_back(AddPolylineNode(ring, true));
        }
        nodes.push_back(AddPolylineNode({Point3(5, 50, 2), Point3(50, 50, 30), Point3(95, 50, 2)}));
        SetNodeList(pb.get(), kSplineNode, nodes);
        return pb;
    }

    static Interface* Core() { return GetCOREInterface(); }

    // BuildSurface's steps up to the size field, one by one: sampling, the level
    // loop, ids, a full platform layer (grids allocated whatever the list holds) and
    // the five smoothing passes.
    static void ReplayToSizeField(IParamBlock2* pb, int it, int defaultId, TerrainBuilder& r) {
        ASSERT_TRUE(r.SampleSplines(pb, it));
        r.FitHeightfield(it);
        r.defaultId = defaultId;
        r.ids.assign(static_cast<size_t>(r.n) * static_cast<size_t>(r.n), defaultId);
        PlatformLayer layer;
        layer.Init(r.origin, r.cell, r.n, r.defaultId);
        for (int i = 0; i < kListSlots; ++i)
            layer.BuildPlatform(pb, i);
        layer.ApplyPlatforms(r.heights.data(), r.ids.data());
        layer.Release();
        for (int k = 0; k < 5; ++k)
            SmoothGrid(r.heights.data(), r.n);
    }

    static std::vector<std::string> PhaseStarts() {
        std::vector<std::string> s;
        for (const ProgressCall& c : Core()->ProgressCalls())
            if (c.kind == ProgressCall::Start) s.push_back(c.title);
        return s;
    }
};

std::vector<int> Tens(int from, int to) { // from, from + 10, ... below to
    std::vector<int> v;
    for (int p = from; p < to; p += 10)
        v.push_back(p);
    return v;
}

TEST_F(TerrainBuilderTest, OneLevelReportsTenthsAndRunsThePhasesInOrder) {
    auto pb = HillBlock(1);
    TerrainBuilder b;
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    EXPECT_TRUE(b.built);
    EXPECT_EQ(b.n, 3);
    std::vector<int> expected = {0};
    for (int p : Tens(0, 100))
        expected.push_back(p); // 0, 0, 10, ... 90
    EXPECT_EQ(Core()->ProgressUpdatesOf("Surface Building"), expected);
    const std::vector<ProgressCall>& calls = Core()->ProgressCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().kind, ProgressCall::Start);
    EXPECT_EQ(calls.front().title, "Surface Building");
    EXPECT_TRUE(calls.front().dispBar);
    std::vector<std::string> starts = PhaseStarts();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts.front(), "Surface Building");
    EXPECT_EQ(starts[starts.size() - 2], "Mesh Distortion Building");
    EXPECT_EQ(starts.back(), "Mesh Building");
    EXPECT_EQ(calls.back().kind, ProgressCall::End);
    EXPECT_EQ(Core()->ProgressDepth(), 0);
    // Every node starts at the base id (no platforms here).
    for (std::int32_t id : b.ids)
        ASSERT_EQ(id, 1);
}

TEST_F(TerrainBuilderTest, TenLevelsReportEveryPercentBelowAHundred) {
    auto pb = HillBlock(10);
    TerrainBuilder b;
    ASSERT_TRUE(b.SampleSplines(pb.get(), 10));
    b.FitHeightfield(10);
    EXPECT_EQ(b.n, 1025);
    EXPECT_EQ(static_cast<float>(b.n - 1) * b.cell, b.extent);
    std::vector<int> expected = {0};
    for (int p = 0; p < 100; ++p)
        expected.push_back(p);
    EXPECT_EQ(Core()->ProgressUpdatesOf("Surface Building"), expected);
    EXPECT_EQ(Core()->ProgressDepth(), 0);
}

// Cancel during the first level, staying set: each later level refines and runs
// one sweep; the later phases still run and the build succeeds.
TEST_F(TerrainBuilderTest, CancelInTheFirstOfTenLevels) {
    auto pb = HillBlock(10);
    Core()->SetCancelAfterUpdates(3); // set by the update after the second sweep
    TerrainBuilder b;
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    EXPECT_EQ(b.n, 1025);
    std::vector<int> expected = {0, 0, 1};
    for (int p : Tens(10, 100))
        expected.push_back(p);
    EXPECT_EQ(Core()->ProgressUpdatesOf("Surface Building"), expected);
    std::vector<std::string> starts = PhaseStarts();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[starts.size() - 2], "Mesh Distortion Building");
    EXPECT_EQ(starts.back(), "Mesh Building");
    // The front stops after its first step: at most one percentage.
    EXPECT_LE(Core()->ProgressUpdatesOf("Mesh Building").size(), 1u);
    EXPECT_EQ(Core()->ProgressDepth(), 0);
    EXPECT_TRUE(b.built);
    EXPECT_EQ(b.sizeField.size(), static_cast<size_t>(1025 * 1025));
}

// The driver's steps replayed one by one on a second builder give the same grid,
// ids and mesh, and the "Mesh Building" phase sends the front's distance as a
// share of n * cell / sqrt(2), truncated, only when it changes (no opening 0).
// Every update of the build shows its percentage and brings no new title.
TEST_F(TerrainBuilderTest, PhasesRunInOrderAndTheMeshPhaseReportsOnlyChanges) {
    auto pb = HillBlock(4);
    pb->SetValue(kSplineId, 0, 5);
    SetNodeList(pb.get(), kPlatformNode,
                {enginetest::AddTriObjectNode({Point3(40, 40, 25), Point3(60, 40, 25),
                                               Point3(60, 60, 25), Point3(40, 60, 25)},
                                              {{0, 1, 2}, {0, 2, 3}})});
    TerrainBuilder b;
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    const std::vector<int> meshUpdates = Core()->ProgressUpdatesOf("Mesh Building");
    for (const ProgressCall& c : Core()->ProgressCalls()) {
        if (c.kind == ProgressCall::Update) {
            EXPECT_TRUE(c.showPercent);
            EXPECT_FALSE(c.hasTitle);
        } else if (c.kind == ProgressCall::Start) {
            EXPECT_TRUE(c.dispBar) << c.title;
        }
    }

    TerrainBuilder r;
    ReplayToSizeField(pb.get(), 4, 5, r);
    r.BuildSizeField();
    r.built = true;
    r.InitGenerator();
    const float rmax = static_cast<float>(r.n) * r.cell / std::sqrt(2.0f);
    std::vector<int> expected;
    int last = 0;
    while (r.FrontStep()) {
        const int pct = static_cast<int>(r.frontValue * 100.0 / rmax);
        if (pct != last) {
            expected.push_back(pct);
            last = pct;
        }
    }
    r.VoteTriangleIds();
    r.VoteTriangleIds();

    EXPECT_GT(expected.size(), 3u);
    EXPECT_EQ(meshUpdates, expected);
    EXPECT_EQ(b.defaultId, 5);
    EXPECT_EQ(b.heights, r.heights);
    EXPECT_EQ(b.ids, r.ids);
    ASSERT_EQ(b.triangleCount, r.triangleCount);
    for (int t = 0; t < b.triangleCount; ++t) {
        ASSERT_EQ(b.triangles[t].v0, r.triangles[t].v0) << t;
        ASSERT_EQ(b.triangles[t].id, r.triangles[t].id) << t;
    }
}

// A Platforms list whose entries yield no triangle (a shape, a mesh without faces)
// cannot change the grid: the build runs it on a layer without grids, with the
// heights, ids and progress calls of the full layer.
TEST_F(TerrainBuilderTest, PlatformsWithoutTrianglesChangeNothingAndReportAsBefore) {
    auto pb = HillBlock(4);
    SetNodeList(pb.get(), kPlatformNode,
                {AddPolylineNode({Point3(10, 10, 0), Point3(30, 30, 0)}, false, Matrix3(), "Shape"),
                 enginetest::AddTriObjectNode({Point3(1, 1, 0)}, {}, Matrix3(), "Empty")},
                3);
    TerrainBuilder b;
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    const std::vector<ProgressCall> calls = Core()->ProgressCalls();

    Core()->ClearProgressCalls();
    TerrainBuilder r;
    ReplayToSizeField(pb.get(), 4, 1, r);
    EXPECT_EQ(b.heights, r.heights);
    EXPECT_EQ(b.ids, r.ids);
    const std::vector<ProgressCall> replayed = Core()->ProgressCalls();
    ASSERT_GT(calls.size(), replayed.size()); // the build goes on to its later phases
    for (size_t c = 0; c < replayed.size(); ++c) {
        EXPECT_EQ(calls[c].kind, replayed[c].kind) << c;
        EXPECT_EQ(calls[c].title, replayed[c].title) << c;
        EXPECT_EQ(calls[c].percent, replayed[c].percent) << c;
    }
    EXPECT_EQ(PhaseStarts()[1], "Platform Building: Shape");
}

TEST_F(TerrainBuilderTest, EmptyListFailsWithoutProgressOrChange) {
    auto pb = MakeLandBlock(10);
    TerrainBuilder b;
    EXPECT_FALSE(b.BuildSurface(pb.get()));
    EXPECT_FALSE(b.built);
    EXPECT_TRUE(Core()->ProgressCalls().empty());
    EXPECT_TRUE(b.samples.empty());
    EXPECT_TRUE(b.heights.empty());
    EXPECT_EQ(b.n, 0);
    EXPECT_EQ(b.extent, 0.0f);
    EXPECT_FALSE(b.BuildSurface(nullptr));
}

TEST_F(TerrainBuilderTest, SecondBuildReleasesTheFirstAndLeavesContours) {
    auto pb = HillBlock(2);
    TerrainBuilder b;
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    b.contours.emplace_back(3, 2, true, 1, false);
    b.contourCount = 1;
    auto empty = MakeLandBlock(2);
    EXPECT_FALSE(b.BuildSurface(empty.get()));
    EXPECT_FALSE(b.built);
    EXPECT_TRUE(b.samples.empty());
    EXPECT_TRUE(b.heights.empty());
    EXPECT_TRUE(b.ids.empty());
    EXPECT_TRUE(b.sizeField.empty());
    EXPECT_EQ(b.contours.size(), 1u);
    EXPECT_EQ(b.contourCount, 1);
    EXPECT_EQ(b.n, 5); // scalars keep their values
    // And the same builder builds again.
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    EXPECT_EQ(b.n, 5);
}

TEST_F(TerrainBuilderTest, ReleaseOnlyWhenBuilt) {
    TerrainBuilder b;
    b.samples = {Point3(1, 2, 3)};
    b.heights = {1.0f};
    b.ReleaseArrays(); // not built: nothing changes
    EXPECT_EQ(b.samples.size(), 1u);
    EXPECT_EQ(b.heights.size(), 1u);
    b.built = true;
    b.sampleCount = 1;
    b.ReleaseArrays();
    EXPECT_FALSE(b.built);
    EXPECT_TRUE(b.samples.empty());
    EXPECT_TRUE(b.heights.empty());
    EXPECT_EQ(b.sampleCount, 1);
    b.ReleaseArrays(); // and again: nothing
}

TEST_F(TerrainBuilderTest, GridHeightAnswersFromTheGridOnceBuilt) {
    auto pb = HillBlock(3);
    TerrainBuilder b;
    ASSERT_TRUE(b.SampleSplines(pb.get(), 3));
    b.FitHeightfield(3);
    EXPECT_EQ(b.GridHeight(Point2(50.0f, 50.0f)), 0.0f); // not built yet
    Core()->ClearProgressCalls();
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    for (int y = 0; y < b.n; y += 3)
        for (int x = 0; x < b.n; x += 2) {
            Point2 p(b.origin.x + x * b.cell, b.origin.y + y * b.cell);
            ASSERT_EQ(b.GridHeight(p), b.heights[y * b.n + x]) << x << "," << y;
        }
    // The hill's top is near its highest line.
    EXPECT_NEAR(b.GridHeight(Point2(50.0f, 50.0f)), 26.0f, 6.0f);
    b.ReleaseArrays();
    EXPECT_EQ(b.GridHeight(Point2(50.0f, 50.0f)), 0.0f);
}

// Only vertical lines at different places: a domain, but not one sample. The
// sampler used to write the first sample into the empty array.
TEST_F(TerrainBuilderTest, OnlyVerticalLinesBuildAFlatSurface) {
    auto pb = MakeLandBlock(2);
    SetNodeList(pb.get(), kSplineNode,
                {AddPolylineNode({Point3(0, 0, 0), Point3(0, 0, 10)}),
                 AddPolylineNode({Point3(40, 30, 0), Point3(40, 30, 10)})});
    TerrainBuilder b;
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    EXPECT_EQ(b.sampleCount, 0);
    for (float h : b.heights)
        ASSERT_EQ(h, 0.0f);
    EXPECT_EQ(Core()->ProgressDepth(), 0);
}

// "Interations" reaches 16, where the grid's node count overflows 32 bits and its
// memory is far beyond any machine: the build ends with false before it
// allocates or opens a progress phase, whatever the budget.
TEST_F(TerrainBuilderTest, LevelsBeyondTheIndexRangeFailCleanly) {
    BudgetGuard guard;
    SetBuildMemoryBudget(std::numeric_limits<std::uint64_t>::max());
    auto pb = HillBlock(16);
    ASSERT_EQ(pb->GetInt(kInterations), 16);
    TerrainBuilder b;
    EXPECT_FALSE(b.BuildSurface(pb.get()));
    EXPECT_TRUE(Core()->ProgressCalls().empty());
    EXPECT_TRUE(b.samples.empty());
    EXPECT_EQ(TerrainBuilder::GridBytes(16), std::numeric_limits<std::uint64_t>::max());
    EXPECT_LT(TerrainBuilder::GridBytes(15), std::numeric_limits<std::uint64_t>::max());
}

// Memory the budget cannot grant fails the build at each point where it is
// checked, with every progress phase closed and the builder as it was.
TEST_F(TerrainBuilderTest, BuildBeyondTheMemoryBudgetFailsWithoutChange) {
    BudgetGuard guard;
    auto pb = HillBlock(6);
    const std::uint64_t grid = TerrainBuilder::GridBytes(6);

    // The grid does not fit: nothing is read or opened.
    SetBuildMemoryBudget(grid - 1);
    TerrainBuilder b;
    b.extent = 7.0f;
    b.n = 9;
    EXPECT_FALSE(b.BuildSurface(pb.get()));
    EXPECT_TRUE(Core()->ProgressCalls().empty());

    // The grid fits, the samples on top do not.
    SetBuildMemoryBudget(grid + 16);
    EXPECT_FALSE(b.BuildSurface(pb.get()));
    EXPECT_EQ(Core()->ProgressDepth(), 0);
    EXPECT_FALSE(b.built);
    EXPECT_TRUE(b.samples.empty());
    EXPECT_TRUE(b.heights.empty());
    EXPECT_EQ(b.extent, 7.0f);
    EXPECT_EQ(b.n, 9);

    // With room the same builder succeeds.
    SetBuildMemoryBudget(0);
    EXPECT_TRUE(b.BuildSurface(pb.get()));
}

// A level that the budget refuses ends the level loop with std::bad_alloc and
// its progress phase closed (BuildSurface turns that into false).
TEST_F(TerrainBuilderTest, LevelLoopClosesItsPhaseWhenALevelIsRefused) {
    BudgetGuard guard;
    auto pb = HillBlock(8);
    TerrainBuilder b;
    ASSERT_TRUE(b.SampleSplines(pb.get(), 8));
    // Room for the samples and the grids up to 129 x 129, not for 257 x 257.
    const std::uint64_t sampleBytes = b.samples.size() * sizeof(Point3);
    SetBuildMemoryBudget(sampleBytes + (129ull * 129 + 257ull * 257) * 4 - 1);
    EXPECT_THROW(b.FitHeightfield(8), std::bad_alloc);
    EXPECT_EQ(Core()->ProgressDepth(), 0);
    EXPECT_EQ(b.n, 129);
    const std::vector<ProgressCall>& calls = Core()->ProgressCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, ProgressCall::End);
}

// Why a build answered false: no segment, the memory budget.
TEST_F(TerrainBuilderTest, AFailedBuildNamesItsCause) {
    BudgetGuard guard;
    TerrainBuilder b;
    auto empty = MakeLandBlock(4);
    EXPECT_FALSE(b.BuildSurface(empty.get()));
    EXPECT_EQ(b.failure, BuildFailure::NoSegment);
    EXPECT_NE(std::string(b.failureNote).find("no height line"), std::string::npos);
    auto pb = HillBlock(6);
    SetBuildMemoryBudget(TerrainBuilder::GridBytes(6) - 1);
    EXPECT_FALSE(b.BuildSurface(pb.get()));
    EXPECT_EQ(b.failure, BuildFailure::MemoryBudget);
    SetBuildMemoryBudget(0);
    EXPECT_TRUE(b.BuildSurface(pb.get()));
    EXPECT_EQ(b.failure, BuildFailure::None);
    EXPECT_STREQ(b.failureNote, "");
}

// Geometry whose float arithmetic leaves its range: the build answers false,
// names the phase, leaves the builder as it was and closes every progress phase;
// no NaN or infinity reaches a grid, the size field or a vertex.
struct RangeCase {
    const char* name;
    std::vector<std::vector<Point3>> lines; // open lines, or one closed line
    bool closed;
    std::vector<Point3> platform; // one triangle, or none
    int it;
    const char* note;
};

class ArithmeticRangeTest : public TerrainBuilderTest,
                            public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ArithmeticRangeTest, FailsWithoutChangeAndNamesThePhase) {
    const RangeCase& c = GetParam();
    auto pb = MakeLandBlock(c.it);
    std::vector<INode*> nodes;
    for (const std::vector<Point3>& line : c.lines)
        nodes.push_back(AddPolylineNode(line, c.closed));
    SetNodeList(pb.get(), kSplineNode, nodes);
    if (!c.platform.empty())
        SetNodeList(pb.get(), kPlatformNode,
                    {enginetest::AddTriObjectNode(c.platform, {{0, 1, 2}})});
    TerrainBuilder b;
    b.extent = 7.0f;
    b.n = 9;
    EXPECT_FALSE(b.BuildSurface(pb.get()));
    EXPECT_EQ(b.failure, BuildFailure::ArithmeticRange);
    EXPECT_NE(std::string(b.failureNote).find(c.note), std::string::npos) << b.failureNote;
    EXPECT_FALSE(b.built);
    EXPECT_TRUE(b.heights.empty() && b.sizeField.empty() && b.vertices.empty());
    EXPECT_EQ(b.extent, 7.0f);
    EXPECT_EQ(b.n, 9);
    EXPECT_EQ(Core()->ProgressDepth(), 0);
}

constexpr float kMax = std::numeric_limits<float>::max();
Point3 P(float x, float y, float z) {
    return Point3(x, y, z);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArithmeticRangeTest,
    ::testing::Values(RangeCase{"HeightAtTheFloatLimit",
                                {{P(0, 0, 0), P(100, 0, 0), P(100, 100, kMax)}},
                                false,
                                {},
                                4,
                                "heightfield"},
                      RangeCase{"SegmentLongerThanFloatsSquare",
                                {{P(0, 0, 0), P(1e20f, 0, 5)}},
                                false,
                                {},
                                4,
                                "too long"},
                      RangeCase{
                          "SpanBeyondFloatRange",
                          {{P(-3e38f, 0, 0), P(-3e38f, 10, 0)}, {P(3e38f, 0, 1), P(3e38f, 10, 1)}},
                          false,
                          {},
                          4,
                          "span more than"},
                      RangeCase{"PlatformAtTheFloatLimit",
                                {{P(0, 0, 0), P(100, 0, 5), P(100, 100, 10), P(0, 100, 3)}},
                                false,
                                {P(40, 40, kMax), P(60, 40, 5), P(60, 60, 5)},
                                4,
                                "platforms"},
                      // A domain five float steps high at its distance from the origin (a case the
                      // fuzz program found): the front never closes.
                      RangeCase{"DomainFinerThanFloats",
                                {{P(-24.0f, 477.0f, -38.0f), P(-24.000072f, 477.000069f, 2109.48f),
                                  P(-24.000141f, 476.9999975f, -38.0f)}},
                                true,
                                {},
                                4,
                                "does not come to an end"}),
    [](const ::testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

TEST(ProgressNoop, ReturnsZero) {
    int x = 5;
    EXPECT_EQ(ProgressNoop(nullptr), 0u);
    EXPECT_EQ(ProgressNoop(&x), 0u);
    EXPECT_EQ(x, 5);
}

TEST(BuildSettings, ThreadsAndBudget) {
    const int before = DefaultBuildThreads();
    SetDefaultBuildThreads(3);
    EXPECT_EQ(TerrainBuilder().threads, 3);
    SetDefaultBuildThreads(0);
    EXPECT_EQ(DefaultBuildThreads(), 1);
    SetDefaultBuildThreads(before);
    BudgetGuard guard;
    EXPECT_GT(BuildMemoryBudget(), 0u);
    SetBuildMemoryBudget(12345);
    EXPECT_EQ(BuildMemoryBudget(), 12345u);
}

// The heightfield and ids do not depend on the number of threads the phases use.
TEST_F(TerrainBuilderTest, ResultDoesNotDependOnThreads) {
    auto pb = HillBlock(5);
    SetNodeList(pb.get(), kPlatformNode,
                {enginetest::AddTriObjectNode({Point3(40, 40, 25), Point3(60, 40, 25),
                                               Point3(60, 60, 25), Point3(40, 60, 25)},
                                              {{0, 1, 2}, {0, 2, 3}})});
    TerrainBuilder serial, threaded;
    serial.threads = 1;
    threaded.threads = 4;
    ASSERT_TRUE(serial.BuildSurface(pb.get()));
    ASSERT_TRUE(threaded.BuildSurface(pb.get()));
    EXPECT_EQ(serial.heights, threaded.heights);
    EXPECT_EQ(serial.ids, threaded.ids);
    EXPECT_EQ(serial.triangleCount, threaded.triangleCount);
}

} // namespace
